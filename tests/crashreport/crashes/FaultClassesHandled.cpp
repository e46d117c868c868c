// Crash program (console): an integer division by zero, an overflow trap,
// a bounds trap, a privileged instruction and an x87 underflow, each inside
// a handler of the class library's class for its fault (EIntError for the
// first three, EPrivilege, EUnderflow). Each handler takes its fault, so
// nothing is reported. Exit code 0 when every handler ran with its class;
// 3 when a fault reached another handler.
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

volatile int strings = 0;
volatile long double tiny = 1e-4000L;

__attribute__((noinline)) int CentsPerString(int cents) { return cents / strings; }

__attribute__((noinline)) void OverflowTrap() {
    asm volatile("movl $0x7fffffff, %%eax; addl $1, %%eax; into" : : : "eax", "cc");
}

volatile int fretBounds[2] = {0, 24};

__attribute__((noinline)) void BoundsTrap(int fret) {
    asm volatile("bound %0, %1" : : "r"(fret), "m"(fretBounds));
}

__attribute__((noinline)) void Halt() { asm volatile("hlt"); }

// The x87 unit with its underflow unmasked for the product of two tiny
// values; its control word is put back before the result is used.
__attribute__((noinline)) long double TinyProduct() {
    unsigned short saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved));
    const unsigned short unmasked = saved & ~0x10;
    asm volatile("fldcw %0" : : "m"(unmasked));
    long double product = 0;
    try {
        product = tiny * tiny;
        asm volatile("fwait");
    } catch (...) {
        asm volatile("fnclex; fldcw %0" : : "m"(saved));
        throw;
    }
    asm volatile("fldcw %0" : : "m"(saved));
    return product;
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    int taken = 0;
    try {
        std::printf("%d\n", CentsPerString(1200));
    } catch (const EIntError& e) {
        taken += e.ClassType() == &EDivByZero::ClassInfo;
    } catch (...) {}
    try {
        OverflowTrap();
    } catch (const EIntError& e) {
        taken += e.ClassType() == &EIntOverflow::ClassInfo;
    } catch (...) {}
    try {
        BoundsTrap(30);
    } catch (const EIntError& e) {
        taken += e.ClassType() == &ERangeError::ClassInfo;
    } catch (...) {}
    try {
        Halt();
    } catch (const EPrivilege&) {
        ++taken;
    } catch (...) {}
    try {
        std::printf("%Lg\n", TinyProduct());
    } catch (const EUnderflow&) {
        ++taken;
    } catch (...) {}
    if (taken == 5) return 0;
    std::printf("%d of the five faults reached their class's handler\n", taken);
    return 3;
}
