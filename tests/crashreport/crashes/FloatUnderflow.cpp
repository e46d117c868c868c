// Crash program (console): an x87 multiplication whose result underflows,
// with that fault unmasked, called from main with no handler: reported as
// EUnderflow at its line. Exit code 1.
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

volatile long double amplitude = 1e-3000L;
volatile long double damping = 1e-3000L;

__attribute__((noinline)) long double DampedAmplitude() {
    // Stored at once: the x87 unit signals the fault at its next
    // instruction, the store, on this line.
    volatile long double damped = amplitude * damping;  // CRASH-LINE
    return damped;
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    unsigned short control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control &= ~0x10;
    asm volatile("fldcw %0" : : "m"(control));
    std::printf("%Lg\n", DampedAmplitude());
    return 0;
}
