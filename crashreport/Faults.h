// Hardware faults: the exception object that a system exception record
// stands for, and the vectored handler that turns a fault in the program's
// code (or in a library that the program called) into a C++ exception at
// the faulting line, thrown by the fault thunk on the faulting thread.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>

#include "crashreport/StandInExceptions.h"

// Makes the exception object of a system exception record: the class of
// its code (EAccessViolation, EDivByZero, EIntOverflow, ERangeError,
// EZeroDivide, EOverflow, EUnderflow, EInvalidOp, EPrivilege,
// EStackOverflow, else EExternalException).
std::unique_ptr<Exception> HookedExceptObjProc(const EXCEPTION_RECORD& record, const CONTEXT* context);
// The same object for a code alone, without a throw and without a record
// (none would outlive its thread).
std::exception_ptr ExternalExceptionFor(DWORD code);
LONG CALLBACK HookedVectoredHandler(EXCEPTION_POINTERS* pointers);
// Tells the unwinder to forget the unwind information of the libraries that
// faulted (see HookedVectoredHandler).
void ForgetForeignFrames();
