// Crash program (console): a call through a null function pointer. The
// fault lies at address 0, in no module; the caller's line comes first in
// the call stack. Exit code 1.
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

int (*volatile tuningRule)(int) = nullptr;

__attribute__((noinline)) int ApplyRule(int cents) {
    return tuningRule(cents) + 1;  // CALL-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::printf("%d\n", ApplyRule(12));
    return 0;
}
