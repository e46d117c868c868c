// The crash reporter's state of each thread: where the last exception was
// raised (its register context, its pending object and a copy of the stack
// above it), whether the thread is reporting, and the fault being turned
// into an exception. One block per thread, reached through a TLS slot.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <typeinfo>

#include "crashreport/ThrowFrames.h"

class Exception;

// The most that a stack scan reads above its start, and so the most of a
// raising thread's stack that is copied.
constexpr uint32_t MaxStackScanSize = 100 * 1024;

// Context flags of a full 32-bit context (control, integer and segment
// registers).
constexpr DWORD FullContextFlags = 0x10007;

// Where a thread object's Execute was called (TavrinCallExecute): the
// frame of the call and the thread's chain of structured exception
// handlers then.
struct TExecuteCall {
    uint32_t Ebp;
    uint32_t HandlerChain;
};

struct TThreadExceptionState {
    uint32_t ScanStart;          // where the next report's stack scan begins; 0 = none
    uint32_t HookStackPosition;  // the stack pointer as the raise hook was called
    uint32_t SavedECX;           // ECX at the raise hook
    CONTEXT Context;             // of the last exception; ContextFlags 0 = none
    uint8_t Busy;                // a report of this thread runs
    // The last object raised in this thread (null when it was no Exception)
    // and the address behind its raise (the fault's address for a fault).
    Exception* PendingObject;
    uint32_t PendingAddress;
    bool PendingFromRaise;
    // The class of the last object thrown in this thread, of any class, and
    // that object as a std::exception (null when it is none): what tells a
    // foreign object's own throw.
    const std::type_info* PendingType;
    const std::exception* PendingStdException;
    // Whether the last throw came while another exception was in flight,
    // and what the last object thrown while none was (the one such a throw
    // interrupts) said, copied at its throw: its class (the class library's
    // name, else its C++ type) and its message (cut to the buffer; empty
    // when it had none).
    bool PendingWhileUnwinding;
    const std::type_info* InterruptedType;
    const char* InterruptedClassName;
    bool InterruptedHasMessage;
    char InterruptedMessage[512];
    EXCEPTION_POINTERS* LastFilteredRecord;
    // The callers of the last throw's frame (the report starts at the first
    // with source lines when the throw's own code has none), and the object
    // that was reported as it was raised (not reported again when it ends
    // the thread).
    TThrowCaller ThrowCallers[MaxThrowCallers];
    int ThrowCallerCount;
    Exception* ReportedAtRaise;
    // The throw being raised, while the raise asks whether its handlers
    // will take it: its object, type, destructor and stack pointer.
    void* RaisingObject;
    std::type_info* RaisingType;
    void (*RaisingDestructor)(void*);
    uint32_t RaisingStackPointer;

    // A fault being turned into an exception: set by the vectored handler,
    // ended by the raise hook once the fault has become a throw.
    bool InRedirect;
    EXCEPTION_RECORD FaultRecord;
    CONTEXT FaultContext;
    // The fault's general registers for the fault thunk, in its order: EAX,
    // ECX, EDX, EBX, ESP, EBP, ESI, EDI, EIP.
    uint32_t FaultRegisters[9];

    // The stack above the last raise, copied before the catch overwrites
    // it: StackCopySize bytes that lay at StackCopyAddress.
    uint8_t* StackCopy;  // MaxStackScanSize bytes, made by the first raise
    uint32_t StackCopyAddress;
    uint32_t StackCopySize;

    // While a thread object's Execute runs on its own thread: where the
    // call ends when its stack overflows.
    TExecuteCall* ExecuteCall;

    // The call of the run-time's throw by the last throw: the stack slot of
    // its return address and the registers that the call keeps (EBX, ESI,
    // EDI, EBP), in this order; and whether the cleanups of the frames
    // above it are being run after the run-time found no handler for it
    // (a throw then counts as one made while it unwinds).
    uint32_t ThrowCall[5];
    bool CompletingUnwind;

    // The last object thrown in this thread itself, as the run-time holds it.
    void* PendingThrown;
    // The last rethrow in this thread of an object that it did not throw
    // last (an exception kept in an exception_ptr on another thread and
    // rethrown here, by future::get or rethrow_exception): the object,
    // held (made by the first such rethrow) so that its address names it
    // until another rethrow replaces it, and its type, the registers at the
    // call of the rethrow, its callers and the stack above it, in a copy of
    // its own. A report of that object takes it as the object's raise
    // (TakeRethrowAsRaise).
    std::exception_ptr* RethrownError;
    const std::type_info* RethrownType;
    CONTEXT RethrowContext;
    TThrowCaller RethrowCallers[MaxThrowCallers];
    int RethrowCallerCount;
    uint8_t* RethrowStackCopy;  // MaxStackScanSize bytes, made by the first such rethrow
    uint32_t RethrowCopyAddress;
    uint32_t RethrowCopySize;
};

// This thread's block, made when it has none; null when it cannot be made.
TThreadExceptionState* ThreadState();
// This thread's block when it has one; never allocates (exception handlers).
TThreadExceptionState* ExistingThreadState();

// The highest address of this thread's stack.
uint32_t CurrentStackTop();
// The stack pointer of the caller.
uint32_t CurrentStackPosition();

// Copies the stack from address up to the thread's stack top, at most
// MaxStackScanSize bytes, into the state's copy.
void CopyStackAbove(TThreadExceptionState* state, uint32_t address);
// The same into the copy of the last rethrow.
void CopyStackAboveRethrow(TThreadExceptionState* state, uint32_t address);
