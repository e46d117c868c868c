// Crash program: a paint box's OnPaint writes through a null pointer while
// its window is painted. The report's dialog shows (the suite's watcher
// presses OK), then the report ends the program (exit code 1).
#include "crashreport/Installation.h"
#include "tests/crashreport/crashes/CleanupMark.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

int* volatile target = nullptr;

struct TCrash : TObject {
    void Paint(TObject*) {
        TCleanupMark mark;
        *target = 2;  // CRASH-LINE
    }
};

}  // namespace

int main() {
    if (!ForceApplicationTermination(tbTerminate)) return 2;
    TForm* form = nullptr;
    Application->CreateForm(form);
    TCrash crash;
    auto* box = new TPaintBox(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 100, 100);
    box->OnPaint = TNotifyEvent::Of<&TCrash::Paint>(&crash);
    Application->Run();
    return 0;
}
