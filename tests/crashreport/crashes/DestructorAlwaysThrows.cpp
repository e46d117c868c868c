// Crash program (console): a guard's destructor throws whenever it runs, and
// the function that holds the guard raises a read error that its caller
// would catch. Since every exception that leaves the function ends the
// program in that destructor, the compiler drops the caller's handler, and
// the run-time finds none for the read error. The report names the
// destructor's exception at its line, and the read error in its message;
// the report ends the program (exit code 1).
#include "crashreport/Installation.h"

namespace {

const char* const closeFailure = "The tuning file cannot be closed";

struct TCloseGuard {
    ~TCloseGuard() noexcept(false) {
        throw EWriteError(closeFailure);  // CRASH-LINE
    }
};

__attribute__((noinline)) void Save() {
    TCloseGuard guard;
    throw EReadError("The tuning file ends early");  // FIRST-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    try {
        Save();
    } catch (const EReadError&) {
        return 3;
    }
    return 0;
}
