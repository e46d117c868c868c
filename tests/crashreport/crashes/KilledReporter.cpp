// Crash program (console): a thread's report is held in the program's
// notify procedure when the program kills that thread. The next error, on
// the main thread, is still reported, after the killed thread's report has
// ended, instead of waiting for ever for the lock that the dead thread
// held. Exit code 1.
#include "crashreport/Installation.h"

namespace {

HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
volatile DWORD workerID = 0;

void HoldWorkersReport(TTavrinExceptionRecord, bool&) {
    if (GetCurrentThreadId() != workerID) return;
    SetEvent(held);
    Sleep(INFINITE);
}

class TWorker : public TThread {
public:
    TWorker() : TThread(true) {}

protected:
    void Execute() override {
        workerID = GetCurrentThreadId();
        throw EReadError("The tuning file ends early");
    }
};

volatile bool broken = true;

__attribute__((noinline)) void CheckTable() {
    if (broken) throw EConvertError("'4x0' is not a valid frequency");  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    ExceptionNotify = HoldWorkersReport;
    TWorker worker;
    worker.Resume();
    if (WaitForSingleObject(held, 10000) != WAIT_OBJECT_0) return 3;
    TerminateThread(worker.Handle(), 1);
    if (WaitForSingleObject(worker.Handle(), 10000) != WAIT_OBJECT_0) return 4;
    CheckTable();
    return 0;
}
