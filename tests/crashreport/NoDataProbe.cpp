// A program linked with the crash reporter but without reporter data: the
// reporter must stay uninstalled. Exit code 0 when it does; 1 to 4 name
// the check that failed.
#include "crashreport/Installation.h"
#include "vcl/Forms.h"

int main() {
    if (IsTavrinLogInstalled()) return 1;
    try {
        CurrentTavrinLogOptions();
        return 2;
    } catch (const EAssertionFailed& e) {
        if (e.Message != "Cannot use 'CurrentTavrinLogOptions' function without TavrinLog activate.")
            return 3;
    }
    // Nothing of the reporter holds the application's handling.
    if (HandleExceptionProc != StandardHandleException) return 4;
    return 0;
}
