// Crash program (console): a TThread's Execute raises a class library
// exception. The report is made in that thread; the exception then ends
// the thread as its FatalException. Exit code 0 when all of that holds.
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

class TWorker : public TThread {
public:
    TWorker() : TThread(true) {}

protected:
    void Execute() override {
        throw EReadError("The tuning file ends early");  // CRASH-LINE
    }
};

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    TWorker worker;
    worker.Resume();
    worker.WaitFor();
    try {
        if (worker.FatalException()) std::rethrow_exception(worker.FatalException());
    } catch (const EReadError&) {
        return 0;
    } catch (...) {}
    std::printf("FatalException does not hold the read error\n");
    return 3;
}
