// Crash program (console): the program's notify procedure gives the C
// run-time's strlen a null pointer while a report runs, a second fault
// inside a library. It ends the procedure as a fault of the program's own
// code there does; the report is still saved and ends the program (exit
// code 1).
#include <cstring>

#include "crashreport/Installation.h"

namespace {

size_t (*volatile length)(const char*) = std::strlen;
const char* volatile name = nullptr;
volatile size_t seen = 0;

void MeasureName(TTavrinExceptionRecord, bool&) { seen = length(name); }

volatile bool broken = true;

__attribute__((noinline)) void CheckTable() {
    if (broken) throw EConvertError("'4x0' is not a valid frequency");  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    ExceptionNotify = MeasureName;
    CheckTable();
    return 0;
}
