// Per-thread state of the crash reporter (see ThreadState.h).
//
// The blocks live in a TLS slot rather than in thread_local variables: this
// compiler emulates thread_local with storage allocated on first use, which
// an exception handler running on a faulting thread must not do. A TLS
// callback makes each thread's block as the thread starts and frees it as
// the thread ends.
#include "crashreport/ThreadState.h"

#include <cstring>

namespace {

DWORD volatile stateSlot = TLS_OUT_OF_INDEXES;

DWORD Slot() {
    if (stateSlot != TLS_OUT_OF_INDEXES) return stateSlot;
    DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) return slot;
    DWORD previous = InterlockedCompareExchange(reinterpret_cast<LONG volatile*>(&stateSlot), LONG(slot),
                                                LONG(TLS_OUT_OF_INDEXES));
    if (previous != TLS_OUT_OF_INDEXES) {
        TlsFree(slot);
        return previous;
    }
    return slot;
}

void FreeState() {
    if (stateSlot == TLS_OUT_OF_INDEXES) return;
    auto* state = static_cast<TThreadExceptionState*>(TlsGetValue(stateSlot));
    if (!state) return;
    TlsSetValue(stateSlot, nullptr);
    if (state->StackCopy) HeapFree(GetProcessHeap(), 0, state->StackCopy);
    if (state->RethrowStackCopy) HeapFree(GetProcessHeap(), 0, state->RethrowStackCopy);
    delete state->RethrownError;
    HeapFree(GetProcessHeap(), 0, state);
}

void NTAPI StateCallback(PVOID, DWORD reason, PVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
        case DLL_THREAD_ATTACH:
            ThreadState();
            break;
        case DLL_THREAD_DETACH:
            FreeState();
            break;
        default:
            break;
    }
}

}  // namespace

// The loader calls the callbacks of this section for every thread that
// starts and ends, the program's first thread included.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK TavrinThreadStateCallback =
    StateCallback;

TThreadExceptionState* ExistingThreadState() {
    DWORD slot = stateSlot;
    if (slot == TLS_OUT_OF_INDEXES) return nullptr;
    DWORD error = GetLastError();
    auto* state = static_cast<TThreadExceptionState*>(TlsGetValue(slot));
    SetLastError(error);
    return state;
}

TThreadExceptionState* ThreadState() {
    if (TThreadExceptionState* state = ExistingThreadState()) return state;
    DWORD slot = Slot();
    if (slot == TLS_OUT_OF_INDEXES) return nullptr;
    DWORD error = GetLastError();
    auto* state = static_cast<TThreadExceptionState*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(TThreadExceptionState)));
    if (state && !TlsSetValue(slot, state)) {
        HeapFree(GetProcessHeap(), 0, state);
        state = nullptr;
    }
    SetLastError(error);
    return state;
}

uint32_t CurrentStackTop() {
    // The thread information block's StackBase, at FS:[4].
    uint32_t top;
    asm("movl %%fs:4, %0" : "=r"(top));
    return top;
}

__attribute__((noinline)) uint32_t CurrentStackPosition() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_frame_address(0))) + 8;
}

namespace {

// Copies the stack from address up to the thread's stack top into copy,
// made on first use.
void CopyStack(uint8_t*& copy, uint32_t& copyAddress, uint32_t& copySize, uint32_t address) {
    copySize = 0;
    copyAddress = address;
    uint32_t top = CurrentStackTop();
    if (address == 0 || address >= top) return;
    if (!copy) {
        copy = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, MaxStackScanSize));
        if (!copy) return;
    }
    uint32_t size = top - address;
    if (size > MaxStackScanSize) size = MaxStackScanSize;
    std::memcpy(copy, reinterpret_cast<const void*>(uintptr_t(address)), size);
    copySize = size;
}

}  // namespace

void CopyStackAbove(TThreadExceptionState* state, uint32_t address) {
    if (state) CopyStack(state->StackCopy, state->StackCopyAddress, state->StackCopySize, address);
}

void CopyStackAboveRethrow(TThreadExceptionState* state, uint32_t address) {
    if (state) CopyStack(state->RethrowStackCopy, state->RethrowCopyAddress, state->RethrowCopySize, address);
}
