// Crash program: the main window is minimised and a timer handler on the
// main thread never returns. The freeze watchdog (one second) reports the
// main thread, which stays suspended while the report's dialog shows (the
// suite's watcher presses OK); then the report ends the program (exit
// code 1).
#include "crashreport/Installation.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

volatile unsigned spins = 0;

struct TCrash : TObject {
    void Tick(TObject*) {
        for (;;) spins = spins + 1;  // CRASH-LINE
    }
};

}  // namespace

int main() {
    if (!ForceApplicationTermination(tbTerminate)) return 2;
    TTavrinModuleOptions* options = CurrentTavrinLogOptions();
    options->SetFreezeTimeout(1);
    options->SetFreezeActivate(true);
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->Show();
    ShowWindow(form->Handle(), SW_MINIMIZE);
    TCrash crash;
    TTimer timer(nullptr);
    timer.SetInterval(200);
    timer.SetOnTimer(TNotifyEvent::Of<&TCrash::Tick>(&crash));
    Application->Run();
    return 0;
}
