// Crash program: a timer's handler on the main thread reads past the end of
// a vector with at(), whose std::out_of_range the class library's boundary
// turns into its own exception. The report names std::out_of_range with its
// text where the handler's code calls the run-time's throw (at()'s check,
// put in place in the handler); the dialog shows (the suite's watcher
// presses OK), then the report ends the program (exit code 1).
#include <vector>

#include "crashreport/Installation.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

volatile size_t nextString = 6;

struct TCrash : TObject {
    std::vector<double> frequencies{82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    double shown = 0;

    void Tick(TObject*) {
        shown = frequencies.at(nextString);  // CRASH-LINE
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
