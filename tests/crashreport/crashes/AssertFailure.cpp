// Crash program (console): a failed assert. The report gives the
// assertion's expression, file and line at the assert's own address; the
// program then ends as abort ends, with exit code 3.
#undef NDEBUG
#include <cassert>

#include "crashreport/Installation.h"

namespace {

volatile int strings = 0;

__attribute__((noinline)) void CheckStrings() {
    assert(strings > 0);  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    CheckStrings();
    return 0;
}
