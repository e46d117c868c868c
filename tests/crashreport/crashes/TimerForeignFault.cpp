// Crash program: a timer's handler on the main thread gives the C
// run-time's memset a null pointer, which faults inside the run-time
// library. The report's dialog shows (the suite's watcher presses OK), then
// the report ends the program as its options say (exit code 1), with no
// crash handling of the system after it.
#include <cstring>

#include "crashreport/ExceptionLogInstall.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

void* (*volatile fill)(void*, int, size_t) = std::memset;
char* volatile buffer = nullptr;

struct TCrash : TObject {
    void Tick(TObject*) {
        fill(buffer, 0, 64);  // CALL-LINE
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
