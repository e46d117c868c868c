// Crash program (console): the program puts its own terminate handler in
// place, which calls abort, and then leaves an EReadError uncaught. The
// report names the read error at its throw, not the handler's abort, and
// ends the program as a report of the main thread of a console program
// does (exit code 1).
#include <cstdlib>
#include <exception>

#include "crashreport/Installation.h"

namespace {

volatile bool truncated = true;

[[noreturn]] void LastWords() { std::abort(); }

__attribute__((noinline)) void ReadTuning() {
    if (truncated) throw EReadError("The tuning file ends early");  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::set_terminate(LastWords);
    ReadTuning();
    return 0;
}
