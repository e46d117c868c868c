// Crash program (console): a fault while the thread holds the process
// heap's lock, as a fault inside the heap's own functions does. No other
// thread can allocate until the process ends, so the report cannot be made:
// the program must still end within its limit, with the fault's code.
#include "crashreport/Installation.h"

namespace {

int* volatile target = nullptr;

__attribute__((noinline)) void WriteThroughNull() {
    *target = 1;  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    HeapLock(GetProcessHeap());
    WriteThroughNull();
    HeapUnlock(GetProcessHeap());
    return 0;
}
