// Crash program: a timer's handler on the main thread writes through a
// null pointer. The report's dialog shows (the suite's watcher presses
// OK), then the report ends the program (exit code 1).
#include "crashreport/Installation.h"
#include "tests/crashreport/crashes/CleanupMark.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

int* volatile target = nullptr;

struct TCrash : TObject {
    void Tick(TObject*) {
        TCleanupMark mark;
        *target = 1;  // CRASH-LINE
    }
};

}  // namespace

int main() {
    if (!ForceApplicationTermination(tbTerminate)) return 2;
    TForm* form = nullptr;
    Application->CreateForm(form);
    TCrash crash;
    TTimer timer(nullptr);
    timer.SetInterval(100);
    timer.SetOnTimer(TNotifyEvent::Of<&TCrash::Tick>(&crash));
    Application->Run();
    return 0;
}
