// Crash program (console): a privileged instruction called from main with
// no handler, reported as EPrivilege at its line. Exit code 1.
#include "crashreport/Installation.h"

namespace {

__attribute__((noinline)) void StopProcessor() {
    asm volatile("hlt" : :);  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    StopProcessor();
    return 0;
}
