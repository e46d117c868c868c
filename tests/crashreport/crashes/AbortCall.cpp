// Crash program (console): the program calls abort, as a failed assert
// does. The report names the call; the program then ends as abort ends,
// with exit code 3.
#include <cstdlib>

#include "crashreport/Installation.h"

namespace {

volatile bool tableBroken = true;

__attribute__((noinline)) void CheckTable() {
    if (tableBroken) std::abort();  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    CheckTable();
    return 0;
}
