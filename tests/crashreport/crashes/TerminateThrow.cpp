// Crash program (console): an exception leaves a noexcept function, which
// ends in std::terminate. Exit code 1.
#include "crashreport/Installation.h"

namespace {

volatile bool locked = true;

__attribute__((noinline)) void CheckUnlocked() {
    if (locked) throw EInvalidOperation("The tuning table is locked");  // CRASH-LINE
}

__attribute__((noinline)) void SelectTuning() noexcept { CheckUnlocked(); }

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    SelectTuning();
    return 0;
}
