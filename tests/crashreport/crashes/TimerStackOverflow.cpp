// Crash program: a timer's handler on the main thread recurses without
// end, with the reporter's default options. The report's dialog shows (the
// suite's watcher presses OK); the main thread has no stack left to go on
// with, so the program then ends (exit code 1) instead of hanging in the
// system's crash handling.
#include "crashreport/Installation.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

volatile int depthSeen = 0;
int Recurse();
// Called through a pointer, so that the recursion stays a recursion.
int (*volatile next)() = Recurse;

// Only the call itself touches the stack (a stored argument would be a
// second place): the overflow faults at the call, in whichever call it
// comes, whatever depth the timer's dispatch starts at.
__attribute__((noinline)) int Recurse() { return next() + 1; }

struct TCrash : TObject {
    void Tick(TObject*) { depthSeen = Recurse(); }
};

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    TForm* form = nullptr;
    Application->CreateForm(form);
    TCrash crash;
    TTimer timer(nullptr);
    timer.SetInterval(100);
    timer.SetOnTimer(TNotifyEvent::Of<&TCrash::Tick>(&crash));
    Application->Run();
    return 0;
}
