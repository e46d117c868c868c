// Crash program: before the message loop, main's handler of a read error
// throws a write error with the read error nested in it, which nothing
// catches. The report and its dialog name the write error at its throw,
// not the read error that the handler was handling (the suite's watcher
// presses OK); the report ends the program (exit code 1).
#include <exception>

#include "crashreport/Installation.h"
#include "vcl/Forms.h"

namespace {

volatile bool fileEndsEarly = true;

__attribute__((noinline)) void LoadTuning() {
    if (fileEndsEarly) throw EReadError("The tuning file ends early");
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    TForm* form = nullptr;
    Application->CreateForm(form);
    try {
        LoadTuning();
    } catch (const EReadError&) {
        std::throw_with_nested(EWriteError("The tuning cannot be written back"));  // CRASH-LINE
    }
    Application->Run();
    return 0;
}
