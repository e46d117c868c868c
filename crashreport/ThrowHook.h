// The throw hook: the link wraps the run-time's throw, and every throw of the
// program is recorded in its thread's state (its registers, the stack above
// it, its callers) before it unwinds; outside the main thread it is
// reported there unless the program's own handlers will take it.
#pragma once

#include <windows.h>
#include <unwind.h>

#include <cstdint>
#include <exception>
#include <typeinfo>

#include "crashreport/ThreadState.h"

// The program's throw (the link wraps __cxa_throw): records the raise in
// the thread's state, then throws.
extern "C" void __wrap___cxa_throw(void* object, std::type_info* type, void (*destructor)(void*));
// The raise hook's record of one raise or fault (called by the wrapper's
// entry and by the fault thunk's throw).
void RecordRaiseContext(TThreadExceptionState* state, const CONTEXT& context, Exception* object,
                        uint32_t pendingAddress, bool fromRaise);

// The rethrow wrapper (the link wraps rethrow_exception): records the
// rethrow of an object that this thread did not throw last, then rethrows.
extern "C" void __wrap__ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE(std::exception_ptr error);
// The object that error holds, as the run-time holds it (an exception_ptr's
// only member).
void* ThrownObjectOf(const std::exception_ptr& error);
// When error is the object of this thread's last recorded rethrow (an
// exception from another thread), makes that rethrow the thread's raise of
// it: its place, registers, callers and stack become the report's.
void TakeRethrowAsRaise(const std::exception_ptr& error);

// Runs the forced unwinding of exception as if the run-time's throw had
// started it at its call (call as TThreadExceptionState::ThrowCall).
extern "C" [[noreturn]] void TavrinUnwindFromThrow(const uint32_t* call, _Unwind_Exception* exception,
                                                   _Unwind_Stop_Fn stop);
// The run-time's throw (the link's name for it under the wrapper).
extern "C" void __real___cxa_throw(void*, std::type_info*, void (*)(void*));
