// Crash program (console): an integer division by zero called from main
// with no handler. The report goes to the standard output and the log, and
// ends the program (exit code 1).
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

volatile int strings = 0;

__attribute__((noinline)) int CentsPerString(int cents) {
    return cents / strings;  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::printf("%d\n", CentsPerString(1200));
    return 0;
}
