// Crash program: a worker thread keeps the read error that it caught in an
// exception_ptr, and a timer's handler on the main thread rethrows it. The
// report names the read error at the handler's rethrow; the dialog shows
// (the suite's watcher presses OK), then the report ends the program (exit
// code 1).
#include <exception>
#include <thread>
#include <utility>

#include "crashreport/Installation.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

std::exception_ptr failure;

void LoadNotes() {
    try {
        throw EReadError("The note table ends early");
    } catch (...) {
        failure = std::current_exception();
    }
}

struct TCrash : TObject {
    void Tick(TObject*) {
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));  // CRASH-LINE
    }
};

}  // namespace

int main() {
    if (!ForceApplicationTermination(tbTerminate)) return 2;
    std::thread loader(LoadNotes);
    loader.join();
    TForm* form = nullptr;
    Application->CreateForm(form);
    TCrash crash;
    TTimer timer(nullptr);
    timer.SetInterval(100);
    timer.SetOnTimer(TNotifyEvent::Of<&TCrash::Tick>(&crash));
    Application->Run();
    return 0;
}
