// Crash program (console): main's handler of a read error throws a write
// error, which nothing catches. The report names the write error at its
// throw, not the read error that the handler was handling; the report ends
// the program (exit code 1).
#include "crashreport/Installation.h"

namespace {

volatile bool fileEndsEarly = true;

__attribute__((noinline)) void LoadTuning() {
    if (fileEndsEarly) throw EReadError("The tuning file ends early");
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    try {
        LoadTuning();
    } catch (const EReadError&) {
        throw EWriteError("The backup of the tuning cannot be written");  // CRASH-LINE
    }
    return 0;
}
