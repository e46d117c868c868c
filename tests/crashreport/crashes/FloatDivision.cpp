// Crash program (console): a floating-point division by zero with that
// fault unmasked, called from main with no handler. Exit code 1.
#include <xmmintrin.h>

#include <cstdio>

#include "crashreport/Installation.h"

namespace {

volatile double period = 0;

__attribute__((noinline)) double Frequency() {
    return 1.0 / period;  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    _mm_setcsr(_mm_getcsr() & ~_MM_MASK_DIV_ZERO);
    std::printf("%f\n", Frequency());
    return 0;
}
