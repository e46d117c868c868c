// Crash program (console): the program sets a top-level exception filter of
// its own, then raises a system exception that no handler takes. The
// reporter's filter still reports it. Exit code 1.
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

LONG WINAPI ProgramFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

__attribute__((noinline)) void SignalBrokenTable() {
    RaiseException(0xE0000001, 0, 0, nullptr);  // CALL-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    SetUnhandledExceptionFilter(ProgramFilter);
    SignalBrokenTable();
    return 0;
}
