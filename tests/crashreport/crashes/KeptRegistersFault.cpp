// Crash program (console): inside the program's own handler of
// EAccessViolation, a library without unwind information faults after it
// has changed the registers that the call must keep. Those cannot be put
// back for the program's frame, so the fault is not handed to the
// program's handler (which would run on the library's register values and
// fault again): it is reported at the fault, in the library, as a fault
// that nothing handles, and the report ends the program (exit code 1).
#include <cstdio>

#include "crashreport/Installation.h"

extern "C" __declspec(dllimport) void ClearStrings(char* strings);

namespace {

char* volatile strings = nullptr;

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    // Kept across the call in a register that the call must keep.
    const char* const commandLine = GetCommandLineA();
    try {
        ClearStrings(strings);  // CALL-LINE
    } catch (const EAccessViolation& e) {
        std::printf("handled in %s: %s\n", commandLine, e.Message.c_str());
        return 3;
    }
    return 0;
}
