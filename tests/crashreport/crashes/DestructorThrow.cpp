// Crash program (console): a destructor raises while an exception that the
// program would catch unwinds its frame, and the run-time terminates. The
// report names the destructor's exception at its line, and the first one
// in its message; the report ends the program (exit code 1).
#include "crashreport/Installation.h"

namespace {

volatile bool diskFull = true;
const char* const closeFailure = "The tuning file cannot be closed";

struct TTuningFile {
    ~TTuningFile() noexcept(false) {
        if (diskFull) throw EWriteError(closeFailure);  // CRASH-LINE
    }
};

__attribute__((noinline)) void SaveTuning() {
    TTuningFile file;
    if (diskFull) throw EConvertError("'4x0' is not a valid frequency");  // FIRST-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    try {
        SaveTuning();
    } catch (const EConvertError&) {
        return 3;
    }
    return 0;
}
