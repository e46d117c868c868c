// Crash program (console): a standard library exception, not one of the
// class library's, leaves main. The report names its class and its text at
// the throw's line; the report ends the program (exit code 1).
#include <stdexcept>

#include "crashreport/Installation.h"

namespace {

volatile bool missing = true;

__attribute__((noinline)) void LoadTuningTable() {
    if (missing) throw std::runtime_error("The tuning table is missing");  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    LoadTuningTable();
    return 0;
}
