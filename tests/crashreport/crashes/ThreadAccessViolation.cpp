// Crash program (console): a TThread's Execute writes through a null
// pointer. The report is made in that thread; the exception then ends the
// thread as its FatalException and WaitFor returns. Exit code 0 when all of
// that holds, 3 otherwise.
#include <cstdio>

#include "crashreport/Installation.h"
#include "tests/crashreport/crashes/CleanupMark.h"

namespace {

int* volatile target = nullptr;

class TWorker : public TThread {
public:
    TWorker() : TThread(true) {}

protected:
    void Execute() override {
        TCleanupMark mark;
        *target = 3;  // CRASH-LINE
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
