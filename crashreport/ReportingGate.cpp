// The reporting gate (see ReportingGate.h).
#include "crashreport/ReportingGate.h"

#include "crashreport/ReportPipeline.h"
#include "crashreport/ThreadState.h"
#include "crashreport/ThrowFrames.h"
#include "crashreport/ThrowHook.h"

namespace {

bool IsReportable(TObject* object) {
    if (!object) return true;  // an object of another type: reported as unknown
    if (!IsReadableMemory(object, sizeof(void*))) return false;
    return !object->InheritsFrom(&EAbort::ClassInfo);
}

bool IsExternal(TObject* object) { return object && object->InheritsFrom(&EExternal::ClassInfo); }

// The thread support's wrappers, as its installation told them.
TThreadWrapping threadWrapping;

}  // namespace

bool MayReport(TObject* object) {
    return Installation().Installed && IsReportable(object) && IsTavrinLogActive() &&
           IsTavrinLogActiveInThread(GetCurrentThreadId());
}

void SetThreadWrapping(const TThreadWrapping& wrapping) { threadWrapping = wrapping; }

const TThreadWrapping& ThreadWrapping() { return threadWrapping; }

bool WillBeHandled(TObject*, uint32_t, bool forced) {
    // Only a throw being raised has frames left to search: where the
    // terminate handler or the filter is reached, no handler took it.
    TThreadExceptionState* state = ExistingThreadState();
    if (!state || !state->RaisingObject) return false;
    // The search ends at the reporter's own thread wrappers, whose
    // catch-all is counted: the outermost handler of a wrapped thread.
    const int handlers = CountEnclosingHandlers(state->RaisingObject, state->RaisingType,
                                                state->RaisingDestructor, state->RaisingStackPointer,
                                                threadWrapping.SearchStops, threadWrapping.SearchStopCount);
    // A single handler is the thread's last resort (the wrapper's, or the
    // class library's): only the program's own handlers, counted beside
    // it, handle the exception.
    if (handlers == 1) return false;
    return forced || handlers > 1;
}

bool NotifyFromHook(TObject* object, uint32_t address, bool fromRaise, bool forced) {
    const DWORD error = GetLastError();
    bool dispatched = false;
    if (MayReport(object) && !WillBeHandled(object, address, forced)) {
        TThreadExceptionState* state = ThreadState();
        if (state && state->ScanStart == 0) state->ScanStart = state->HookStackPosition;
        DispatchException(object, address, fromRaise, rtUnknown, nullptr, 0, 0);
        dispatched = true;
    }
    SetLastError(error);
    return dispatched;
}

bool ExceptionManager(TObject* object, uint32_t address, TRaiserType raiserType) {
    TTavrinInstallation& install = Installation();
    if (!install.Installed) return true;
    EnterProcessLock();
    bool result = true;
    if (MayReport(object)) {
        TThreadExceptionState* state = ThreadState();
        if (state && state->ScanStart == 0) state->ScanStart = CurrentStackPosition();
        result = DispatchException(object, address, !IsExternal(object), raiserType, nullptr, 0, 0);
    }
    LeaveProcessLock();
    return result;
}

namespace {

// The object of error as a std::exception; null when it is none.
const std::exception* AsStdException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return &e;  // the exception_ptr keeps it
    } catch (...) {
        return nullptr;
    }
}

// Whether object is what the class library's translation makes of the
// foreign exception handled.
bool IsTranslationOf(const Exception* object, const std::exception_ptr& handled) {
    const std::exception_ptr translation = TranslateException(handled);
    const Exception* translated = ExceptionObjectOf(translation);
    return translated && translated != object && translated->ClassType() == object->ClassType() &&
           translated->Message == object->Message;
}

// Whether the foreign exception is the one that this thread threw last.
bool IsPendingThrow(const TThreadExceptionState* state, const std::exception_ptr& foreign,
                    const std::exception* asStd) {
    const std::type_info* type = foreign.__cxa_exception_type();
    if (!state->PendingType || !type || *type != *state->PendingType) return false;
    return !asStd || asStd == state->PendingStdException;
}

// When the thread's last throw came while another exception unwound (a
// destructor's throw, which ends in the run-time's terminate), the report
// keeps naming the last throw, with a message that names the interrupted
// exception too.
void NameInterrupted(TThreadExceptionState* state, TReportedException& result) {
    if (!state->PendingWhileUnwinding || !state->InterruptedType || !result.Object) return;
    const AnsiString interruptedClass = state->InterruptedClassName
                                            ? AnsiString(state->InterruptedClassName)
                                            : AnsiString(DemangledTypeName(*state->InterruptedType));
    const AnsiString interruptedMessage =
        state->InterruptedHasMessage ? state->InterruptedMessage : "Unknown error message.";
    const auto* reported = dynamic_cast<const Exception*>(result.Object);
    result.StandIn = InterruptingStandIn(result.Object->ClassName(), result.Object->ClassType(),
                                         reported ? reported->Message : AnsiString("Unknown error message."),
                                         interruptedClass, interruptedMessage);
    result.Object = result.StandIn.get();
}

// A throw whose own code has no source lines (one of the run-time's throw
// helpers, which vector::at and the like call) is reported from the first
// of its callers that has them: where the program raised. The thread's
// context and stack scan then start there.
void StartAtFirstSourceLine(TThreadExceptionState* state, TReportedException& result) {
    if (!state || !result.FromRaise || result.Address != state->PendingAddress ||
        HasSourceLine(result.Address - 1))
        return;
    for (int i = 0; i < state->ThrowCallerCount; ++i) {
        const TThrowCaller& caller = state->ThrowCallers[i];
        if (!HasSourceLine(caller.ReturnAddress - 1)) continue;
        CONTEXT& context = state->Context;
        context.Eip = caller.ReturnAddress - 5;  // the call
        context.Esp = caller.Esp;
        context.Ebp = caller.Ebp;
        context.Ebx = caller.Ebx;
        context.Esi = caller.Esi;
        context.Edi = caller.Edi;
        state->ScanStart = caller.Esp;
        state->HookStackPosition = caller.Esp;
        state->PendingAddress = caller.ReturnAddress;
        state->ThrowCallerCount = 0;
        result.Address = caller.ReturnAddress;
        return;
    }
}

}  // namespace

bool HasSourceLine(uint32_t address) {
    TTavrinDebugInfo info;
    return FindSourceLine(address, info) && info.LineNumber > 0;
}

bool IsReportedAtRaise(const std::exception_ptr& error) {
    TThreadExceptionState* state = ExistingThreadState();
    Exception* object = ExceptionObjectOf(error);
    return state && object && object == state->ReportedAtRaise && object == state->PendingObject;
}

TReportedException ReportedException(const std::exception_ptr& error) {
    TakeRethrowAsRaise(error);
    TReportedException result;
    Exception* object = ExceptionObjectOf(error);
    std::exception_ptr foreign;
    if (error && !object) {
        foreign = error;
    } else if (object && !IsPendingObject(object)) {
        // Handlers get the class library's translation of a foreign
        // exception; the original is the one that the thread handles.
        std::exception_ptr handled = std::current_exception();
        if (handled && !ExceptionObjectOf(handled) && IsTranslationOf(object, handled)) foreign = handled;
    }
    // A translation's foreign exception may have been rethrown here from
    // another thread.
    if (foreign && foreign != error) TakeRethrowAsRaise(foreign);
    if (!foreign) {
        result.Object = object;
        result.Address = PendingAddressFor(object, result.FromRaise);
        if (object && IsPendingObject(object)) {
            NameInterrupted(ThreadState(), result);
            StartAtFirstSourceLine(ThreadState(), result);
        }
        return result;
    }
    const std::exception* asStd = AsStdException(foreign);
    result.StandIn = ForeignStandIn(*foreign.__cxa_exception_type(), asStd);
    result.Object = result.StandIn.get();
    TThreadExceptionState* state = ThreadState();
    if (state && IsPendingThrow(state, foreign, asStd)) {
        result.Address = state->PendingAddress;
        result.FromRaise = state->PendingFromRaise;
        NameInterrupted(state, result);
        StartAtFirstSourceLine(state, result);
    } else {
        result.Address = PendingAddressFor(nullptr, result.FromRaise);
    }
    return result;
}

bool IsPendingObject(TObject* object) {
    TThreadExceptionState* state = ExistingThreadState();
    return state && object && state->PendingObject == object;
}

uint32_t PendingAddressFor(TObject* object, bool& fromRaise) {
    fromRaise = false;
    TThreadExceptionState* state = ThreadState();
    if (!state) return 0;
    if (object && state->PendingObject == object) {
        fromRaise = state->PendingFromRaise;
        return state->PendingAddress;
    }
    // Another object than the last raise's: its raise is unknown.
    state->Context.ContextFlags = 0;
    state->ScanStart = 0;
    return 0;
}
