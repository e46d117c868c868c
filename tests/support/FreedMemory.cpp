// operator new and delete of a test program that watches freed memory
// (see FreedMemory.h).
#include "tests/support/FreedMemory.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// In front of every block: its size and where it came from.
struct alignas(8) TBlockHeader {
    size_t Size;
    bool OwnPages;
};

// Plain data only: operator new runs before any constructor of the program.
const size_t ClosedCapacity = 8192;
std::atomic_flag lock = ATOMIC_FLAG_INIT;
bool watching = false;
TBlockHeader* closed[ClosedCapacity];
size_t closedCount = 0;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

class TLock {
public:
    TLock() {
        while (lock.test_and_set(std::memory_order_acquire)) {}
    }
    ~TLock() { lock.clear(std::memory_order_release); }
};

void releasePages(TBlockHeader* h) { VirtualFree(h, 0, MEM_RELEASE); }

// A fault while watching is most likely a touch of freed memory: the
// program says so and ends at once rather than waiting for a debugger.
LONG WINAPI reportFault(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    const ULONG_PTR address = record->NumberParameters > 1 ? record->ExceptionInformation[1] : 0;
    std::fprintf(stderr, "Fault %08lX at %p touching %08lX while freed memory was closed\n",
                 record->ExceptionCode, record->ExceptionAddress, static_cast<unsigned long>(address));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void* operator new(size_t size) {
    const size_t total = sizeof(TBlockHeader) + (size ? size : 1);
    bool ownPages;
    {
        TLock guard;
        ownPages = watching;
    }
    void* memory = ownPages ? VirtualAlloc(nullptr, total, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                            : std::malloc(total);
    if (!memory) throw std::bad_alloc();
    auto* h = static_cast<TBlockHeader*>(memory);
    h->Size = size;
    h->OwnPages = ownPages;
    return h + 1;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    TBlockHeader* h = static_cast<TBlockHeader*>(p) - 1;
    if (!h->OwnPages) {
        std::free(h);
        return;
    }
    {
        TLock guard;
        if (watching && closedCount < ClosedCapacity) {
            DWORD old;
            VirtualProtect(h, sizeof(TBlockHeader) + h->Size, PAGE_NOACCESS, &old);
            closed[closedCount++] = h;
            return;
        }
    }
    releasePages(h);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

TFreedMemoryWatch::TFreedMemoryWatch() {
    previousFilter = SetUnhandledExceptionFilter(reportFault);
    TLock guard;
    watching = true;
}

TFreedMemoryWatch::~TFreedMemoryWatch() {
    SetUnhandledExceptionFilter(previousFilter);
    TLock guard;
    watching = false;
    for (size_t i = 0; i < closedCount; ++i) releasePages(closed[i]);
    closedCount = 0;
}
