// operator new and delete of a test program that makes allocations fail on
// purpose (see FailingAllocation.h).
#include "tests/support/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Plain data only: operator new runs before any constructor of the program.
const int ListCapacity = 4096;
std::atomic_flag lock = ATOMIC_FLAG_INIT;
bool armed = false;
int callsLeft = 0;  // calls until the failing one, that one included
bool failed = false;
bool overflowed = false;
void* made[ListCapacity];
int madeCount = 0;

class TLock {
public:
    TLock() {
        while (lock.test_and_set(std::memory_order_acquire)) {}
    }
    ~TLock() { lock.clear(std::memory_order_release); }
};

}  // namespace

TAllocationFailure::TAllocationFailure(int failing) {
    TLock guard;
    armed = true;
    callsLeft = failing;
    failed = false;
    overflowed = false;
    madeCount = 0;
}

TAllocationFailure::~TAllocationFailure() {
    TLock guard;
    armed = false;
}

bool TAllocationFailure::Failed() const {
    TLock guard;
    return failed;
}

int TAllocationFailure::LiveBlocks() const {
    TLock guard;
    return overflowed ? -1 : madeCount;
}

void* operator new(size_t size) {
    {
        TLock guard;
        if (armed && !failed && --callsLeft == 0) {
            failed = true;
            throw std::bad_alloc();
        }
    }
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    TLock guard;
    if (armed) {
        if (madeCount < ListCapacity)
            made[madeCount++] = p;
        else
            overflowed = true;
    }
    return p;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    {
        TLock guard;
        for (int i = 0; i < madeCount; ++i) {
            if (made[i] == p) {
                made[i] = made[--madeCount];
                break;
            }
        }
    }
    std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }
