// Crash program (console): endless recursion on the main thread. Exit
// code 1.
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

volatile int depthSeen = 0;
int Recurse(int depth);
// Called through a pointer, so that the recursion stays a recursion.
int (*volatile next)(int) = Recurse;

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[256];
    frame[0] = char(depth);
    depthSeen = depth;
    return next(depth + 1) + frame[0];
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::printf("%d\n", Recurse(0));
    return 0;
}
