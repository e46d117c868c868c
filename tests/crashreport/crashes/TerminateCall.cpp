// Crash program (console): the program calls std::terminate itself, with
// no exception active. The report names the call. Exit code 1.
#include <exception>

#include "crashreport/Installation.h"

namespace {

volatile bool broken = true;

__attribute__((noinline)) void CheckState() {
    if (broken) std::terminate();  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    CheckState();
    return 0;
}
