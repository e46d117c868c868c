// The terminate and abort handlers (see TerminateHandler.h).
#include "crashreport/TerminateHandler.h"

#include <unwind.h>

#include <csignal>
#include <cstdlib>
#include <exception>

#include "crashreport/CodeReading.h"
#include "crashreport/ReportPipeline.h"
#include "crashreport/ReportingGate.h"
#include "crashreport/ThrowHook.h"

// The run-time's call of terminate for an exception that the personality
// routine ends.
extern "C" void __cxa_call_terminate(_Unwind_Exception*);
// The run-time's handler of a pure virtual call (it calls terminate).
// Referring to it links it: the virtual tables' references are weak and
// would leave such a call jumping to address 0.
extern "C" void __cxa_pure_virtual();

namespace {

// The object that the terminate handler last reported.
TObject* lastReportedObject = nullptr;

// Reports an end without an exception object at the call at callAddress,
// the caller's stack scanned from stackPosition; a console program's
// report then ends the process with endCode.
void ReportTermination(const char* message, uint32_t callAddress, uint32_t stackPosition, UINT endCode) {
    EAbnormalTermination object(message);
    object.EndCode = endCode;
    if (!MayReport(&object)) return;
    // The registers here, but the call's address and the caller's stack
    // pointer; given to the report rather than kept in the thread's state,
    // which a caught exception inside the report's start would overwrite.
    CONTEXT context{};
    RtlCaptureContext(&context);
    context.ContextFlags = FullContextFlags;
    context.Eip = callAddress;
    context.Esp = stackPosition;
    DispatchException(&object, callAddress, false, rtUnknown, &context, stackPosition, CurrentStackTop());
}

// The frame that called the run-time's pure virtual handler, or terminate
// itself, found by unwinding from terminate: the first frame beyond it
// with a source line (a caller inside the run-time has none: it is passed
// for the program's line that called it).
struct TTerminateCaller {
    bool InTerminate = false;
    bool PureVirtual = false;
    uint32_t ReturnAddress = 0;
    uint32_t StackPosition = 0;
};

_Unwind_Reason_Code FindTerminateCaller(_Unwind_Context* context, void* param) {
    auto* found = static_cast<TTerminateCaller*>(param);
    const uintptr_t ip = _Unwind_GetIP(context);
    if (!ip) return _URC_NO_REASON;
    const void* function = _Unwind_FindEnclosingFunction(reinterpret_cast<void*>(ip - 1));
    if (function == reinterpret_cast<void*>(&__cxa_pure_virtual)) {
        found->PureVirtual = true;
        found->InTerminate = true;
        return _URC_NO_REASON;
    }
    if (function == reinterpret_cast<void*>(static_cast<void (*)()>(&std::terminate))) {
        found->InTerminate = true;
        return _URC_NO_REASON;
    }
    if (found->InTerminate && HasSourceLine(uint32_t(ip) - 1)) {
        // The calling frame's own slots may hold stale return addresses:
        // the scan starts above them.
        found->ReturnAddress = uint32_t(ip);
        found->StackPosition = uint32_t(_Unwind_GetCFA(context));
        return _URC_END_OF_STACK;
    }
    return _URC_NO_REASON;
}

void ReportTerminateWithoutException() {
    TTerminateCaller caller;
    _Unwind_Backtrace(FindTerminateCaller, &caller);
    const char* message =
        caller.PureVirtual ? "Pure virtual function call" : "Terminate called without an active exception";
    if (caller.ReturnAddress) {
        const uint32_t call = CallEndingAt(caller.ReturnAddress);
        ReportTermination(message, call ? call : caller.ReturnAddress - 1, caller.StackPosition, 1);
    } else {
        ReportTermination(message, 0, CurrentStackPosition(), 1);
    }
}

// A text of the C run-time's failed assert, from the argument slot at
// (narrow or wide), cut short where it is not readable.
AnsiString AssertText(uint32_t at, bool wide) {
    const uint32_t text = DwordAt(at);
    AnsiString result;
    for (uint32_t i = 0; text && i < 512; ++i) {
        const uint32_t c = wide ? (IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(text + 2 * i)), 2)
                                       ? *reinterpret_cast<const uint16_t*>(uintptr_t(text + 2 * i))
                                       : 0u)
                                : (IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(text + i)), 1)
                                       ? *reinterpret_cast<const uint8_t*>(uintptr_t(text + i))
                                       : 0u);
        if (!c) break;
        result += c < 0x100 ? char(c) : '?';
    }
    return result;
}

// The exception that terminate was called for, when the program's own
// terminate handler called abort for it: the one to report.
bool ReportUncaughtAtAbort();

}  // namespace

void HookedAbortSignal(int) {
    // The program put a terminate handler of its own in place of the
    // reporter's, and it ends in abort: the report names the exception that
    // was left uncaught, at its raise, rather than the handler's abort.
    if (ReportUncaughtAtAbort()) TerminateProcess(GetCurrentProcess(), 3);
    // The run-time's abort and raise lie between here and the program's
    // call, without unwind information: the caller is the first return
    // address above this frame behind a call of abort or of the failed
    // assert's routine (older slots of those frames hold stale values).
    // Their addresses are looked up in the run-time itself, behind the
    // import jump that the program calls.
    HMODULE runtime = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(uintptr_t(
                           BehindImportJump(AddressOf(reinterpret_cast<const void*>(&std::abort))))),
                       &runtime);
    const uint32_t assertNarrow =
        AddressOf(reinterpret_cast<const void*>(GetProcAddress(runtime, "_assert")));
    const uint32_t assertWide = AddressOf(reinterpret_cast<const void*>(GetProcAddress(runtime, "_wassert")));
    const uint32_t ends[3] = {AddressOf(reinterpret_cast<const void*>(&std::abort)), assertNarrow,
                              assertWide};
    const uint32_t from = AddressOf(__builtin_frame_address(0)) + 8;
    const uint32_t top = CurrentStackTop();
    uint32_t call = 0, position = from;
    // The failed assert's routine formats its message in a buffer of some
    // kilobytes on the stack: the search reaches past it.
    for (uint32_t at = from; at + 4 <= top && at - from < 65536 && !call; at += 4) {
        const uint32_t value = *reinterpret_cast<const uint32_t*>(uintptr_t(at));
        if (!IsProgramCode(value)) continue;
        const uint32_t candidate = CallEndingAt(value);
        if (candidate && CallsOneOf(candidate, value, ends)) {
            call = candidate;
            position = at + 4;
        }
    }
    // A failed assert: its expression, file and line, which its routine
    // was given on the stack (position holds its first argument).
    AnsiString message = "Abnormal program termination";
    if (call) {
        const uint32_t narrowCalls[3] = {assertNarrow, 0, 0};
        const uint32_t wideCalls[3] = {assertWide, 0, 0};
        const uint32_t returned = DwordAt(position - 4);
        const bool narrow = assertNarrow && CallsOneOf(call, returned, narrowCalls);
        const bool wide = !narrow && assertWide && CallsOneOf(call, returned, wideCalls);
        if (narrow || wide)
            message = "Assertion failed: " + AssertText(position, wide) + ", file " +
                      AssertText(position + 4, wide) + ", line " + IntToStr(int(DwordAt(position + 8)));
    }
    try {
        ReportTermination(message.c_str(), call, position, 3);
    } catch (...) {}
    TerminateProcess(GetCurrentProcess(), 3);
}

namespace {

LONG terminateEntered = 0;
// The exception that found no handler, held while the cleanups of the
// frames above its throw run: one of them may end the handling of another
// exception (a throw inside a catch handler leaves the handler's end
// behind it), after which the run-time's record of the exceptions being
// handled no longer names it.
std::exception_ptr unwoundError;

// Reports error, the exception with which terminate was called, unless it
// was reported as it was raised.
void ReportTerminate(std::exception_ptr error) {
    // Naming the exception may need memory that a program out of it no
    // longer has.
    ReleaseMemoryReserve();
    try {
        const bool active = error != nullptr;
        // An exception that was reported as it was raised is not reported again.
        if (IsReportedAtRaise(error)) error = nullptr;
        TReportedException reported = ReportedException(error);
        TObject* object = reported.StandIn ? nullptr : reported.Object;
        // Only the exception already reported is skipped.
        if (error && (object == nullptr || object != lastReportedObject)) {
            lastReportedObject = object;
            NotifyFromHook(reported.Object, reported.Address, reported.FromRaise, false);
        } else if (!active) {
            ReportTerminateWithoutException();
        }
    } catch (...) {}
}

// Terminate ends the whole process, from any thread: ending only this
// thread would leave its locks held and its waiters waiting. No static
// destructor runs after a fatal error.
[[noreturn]] void EndTerminated() {
    TerminateProcess(GetCurrentProcess(), 1);
    for (;;) Sleep(INFINITE);
}

// The thread whose terminate ends the process (0 until one comes).
volatile LONG terminateOwner = 0;

// The first thread to reach terminate reports and ends the process; one
// that comes while it does waits for that end rather than ending the
// process under the first one's report. The first thread keeps its turn
// when terminate comes back to it (a cleanup's throw).
void WaitForTerminateTurn() {
    const LONG self = LONG(GetCurrentThreadId());
    const LONG owner = InterlockedCompareExchange(&terminateOwner, self, 0);
    if (owner == 0 || owner == self) return;
    // The owner's thread ends only with the process, after its report; a
    // thread that cannot be waited for ends the process at once, as before.
    if (HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, DWORD(owner))) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    EndTerminated();
}

struct TTerminateOrigin {
    bool FromThrow = false;  // the run-time's throw called terminate itself
    bool Done = false;
};

_Unwind_Reason_Code FindTerminateOrigin(_Unwind_Context* context, void* param) {
    auto* found = static_cast<TTerminateOrigin*>(param);
    const uintptr_t ip = _Unwind_GetIP(context);
    void* function = ip ? _Unwind_FindEnclosingFunction(reinterpret_cast<void*>(ip - 1)) : nullptr;
    if (function == reinterpret_cast<void*>(&__cxa_call_terminate)) {
        found->Done = true;
    } else if (function == reinterpret_cast<void*>(&__real___cxa_throw)) {
        found->FromThrow = true;
        found->Done = true;
    }
    return found->Done ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// Whether terminate was called because the run-time's search found no
// handler at all for the exception being handled, which is this thread's
// last throw, made while no other one unwound: nothing above it has been
// unwound then.
bool NoHandlerWasFound(const TThreadExceptionState* state) {
    std::exception_ptr error = std::current_exception();
    if (!state || !error || IsReportedAtRaise(error) || state->PendingWhileUnwinding ||
        state->CompletingUnwind || !state->PendingType || !state->ThrowCall[0])
        return false;
    const std::type_info* type = error.__cxa_exception_type();
    if (!type || *type != *state->PendingType) return false;
    TTerminateOrigin caller;
    _Unwind_Backtrace(FindTerminateOrigin, &caller);
    return caller.FromThrow;
}

// The run-time's record of the exception being handled: it lies just
// before the object.
_Unwind_Exception* HandledExceptionHeader() {
    return static_cast<_Unwind_Exception*>(ThrownObjectOf(std::current_exception())) - 1;
}

// The forced unwinding's word at each frame: at the end of the stack no
// cleanup threw, and the exception that found no handler is reported.
_Unwind_Reason_Code StopAtStackEnd(int, _Unwind_Action actions, _Unwind_Exception_Class, _Unwind_Exception*,
                                   _Unwind_Context*, void*) {
    if (actions & _UA_END_OF_STACK) {
        if (TThreadExceptionState* state = ExistingThreadState()) state->CompletingUnwind = false;
        ReportTerminate(unwoundError);
        EndTerminated();
    }
    return _URC_NO_REASON;
}

bool ReportUncaughtAtAbort() {
    if (std::get_terminate() == HookedExceptProc) return false;
    std::exception_ptr error = std::current_exception();
    if (!error) return false;
    try {
        // An exception that was reported as it was raised is not reported again.
        if (!IsReportedAtRaise(error)) {
            TReportedException reported = ReportedException(error);
            NotifyFromHook(reported.Object, reported.Address, reported.FromRaise, false);
        }
    } catch (...) {}
    return true;
}

}  // namespace

void HookedExceptProc() {
    WaitForTerminateTurn();
    TThreadExceptionState* state = ExistingThreadState();
    if (InterlockedIncrement(&terminateEntered) == 1) {
        // The compiler drops a handler that no exception can reach: one
        // above a function whose every cleanup ends the program (a
        // destructor that can only end by throwing, which then throws while
        // the exception unwinds). The run-time then finds no handler and
        // ends here before anything has unwound, with the first exception,
        // while the program ends with the one that such a cleanup throws.
        // The cleanups run as the run-time's unwinding would have run them:
        // a throw in one of them comes back here with its own exception;
        // when none throws, the first exception is reported at the stack's
        // end.
        if (NoHandlerWasFound(state)) {
            _Unwind_Exception* header = HandledExceptionHeader();
            unwoundError = std::current_exception();
            state->CompletingUnwind = true;
            InterlockedDecrement(&terminateEntered);
            TavrinUnwindFromThrow(state->ThrowCall, header, StopAtStackEnd);
        }
        if (state) state->CompletingUnwind = false;
        ReportTerminate(std::current_exception());
    }
    InterlockedDecrement(&terminateEntered);
    EndTerminated();
}
