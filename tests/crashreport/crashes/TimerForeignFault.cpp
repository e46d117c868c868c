// Crash program: a timer's handler on the main thread gives the C
// run-time's memset a null pointer, which faults inside the run-time
// library. With the reporter's default options the report's dialog shows
// (the suite's watcher presses OK) and the program goes on, with no crash
// handling of the system after it: the next tick ends it (exit code 0).
#include <cstring>

#include "crashreport/Installation.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

void* (*volatile fill)(void*, int, size_t) = std::memset;
char* volatile buffer = nullptr;

struct TCrash : TObject {
    bool Faulted = false;
    void Tick(TObject*) {
        if (Faulted) {
            Application->Terminate();
            return;
        }
        Faulted = true;
        fill(buffer, 0, 64);  // CALL-LINE
    }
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
