// Crash program (console): a TThread's Execute gives the C run-time's
// strlen a null pointer, which faults inside the run-time library. The
// report is made in that thread; the fault then ends the thread as its
// FatalException and the program goes on. Exit code 0 when all of that
// holds, 3 otherwise.
#include <cstdio>
#include <cstring>

#include "crashreport/Installation.h"

namespace {

size_t (*volatile length)(const char*) = std::strlen;
const char* volatile name = nullptr;

class TWorker : public TThread {
public:
    TWorker() : TThread(true) {}
    size_t Length = 0;

protected:
    void Execute() override {
        Length = length(name);  // CALL-LINE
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
    } catch (const EAccessViolation&) {
        return 0;
    } catch (...) {}
    std::printf("FatalException does not hold the access violation\n");
    return 3;
}
