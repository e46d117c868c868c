// Crash program (console): the C run-time's memset and strlen given a null
// pointer fault inside the run-time library, each inside the program's own
// handler of EAccessViolation, which takes it: nothing is reported. Exit
// code 0 when both handlers ran, 3 otherwise.
#include <cstdio>
#include <cstring>

#include "crashreport/Installation.h"
#include "tests/crashreport/crashes/CleanupMark.h"

namespace {

void* (*volatile fill)(void*, int, size_t) = std::memset;
size_t (*volatile length)(const char*) = std::strlen;
char* volatile buffer = nullptr;

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    int taken = 0;
    try {
        fill(buffer, 0, 64);
    } catch (const EAccessViolation& e) {
        taken += e.Message.find("in module 'msvcrt.dll'") != AnsiString::npos;
    }
    try {
        std::printf("%u\n", unsigned(length(buffer)));
    } catch (const EAccessViolation&) {
        ++taken;
    }
    if (taken == 2) return 0;
    std::printf("%d of the two faults reached the program's handler\n", taken);
    return 3;
}
