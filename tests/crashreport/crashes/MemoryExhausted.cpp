// Crash program (console): the program fills its address space, then asks
// for one more block, and the std::bad_alloc thrown leaves main. The report
// is still made, on the standard output and in the log, from the memory
// that the reporter kept back. Exit code 1.
#include <cstdlib>
#include <new>

#include "crashreport/Installation.h"

namespace {

// The last block taken: kept, so that the compiler keeps the calls.
void* volatile lastBlock = nullptr;

// Blocks of every size from 64 MB down to 4 KB until none is left; never
// freed, never touched (the memory is only reserved by the heap).
__attribute__((noinline)) void FillAddressSpace() {
    for (size_t size = size_t(64) << 20; size >= 4096; size /= 2)
        while ((lastBlock = std::malloc(size)) != nullptr) {}
}

__attribute__((noinline)) char* TableBuffer() {
    return new char[1 << 20];  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    FillAddressSpace();
    char* volatile buffer = TableBuffer();
    buffer[0] = 1;
    return 0;
}
