// Crash program (window): reports an error explicitly on the main thread.
// Started as a WinCGI program, the report becomes the error page in the
// request's output file. Exit code 0 after the report.
#include "crashreport/Installation.h"

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    StandardTavrinError("The tuning page <failed> & stopped");
    return 0;
}
