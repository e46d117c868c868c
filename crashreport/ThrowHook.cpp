// The throw hook (see ThrowHook.h).
#include "crashreport/ThrowHook.h"

#include <cxxabi.h>

#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "crashreport/CodeReading.h"
#include "crashreport/ReportPipeline.h"
#include "crashreport/ReportingGate.h"
#include "crashreport/ThrowFrames.h"

// A wrapper's entry saves the registers as they were at the call (pushal,
// flags) and hands them to its recorder, then leaves the stack as it found
// it and jumps to the run-time's function: the unwinder starts in that
// function's own frame and never sees this entry. Its unwind information
// lets the recorder's own walks of the frames above the throw pass it. The
// link wraps the throw, and rethrow_exception (which future::get calls too)
// under the names the macro gives them; the rethrow's recorder finds the
// exception_ptr's address where the throw's object is, the argument being
// passed by reference.
asm(R"(
    .macro recording_entry function, recorder
    .text
    .globl ___wrap_\function
    .def ___wrap_\function; .scl 2; .type 32; .endef
___wrap_\function:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushal
    pushfl
    movl %esp, %eax
    pushl %eax
    call \recorder
    addl $4, %esp
    popfl
    popal
    popl %ebp
    .cfi_def_cfa %esp, 4
    jmp ___real_\function
    .cfi_endproc
    .endm

    recording_entry __cxa_throw, _TavrinRecordThrow
    recording_entry _ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE, _TavrinRecordRethrow
)");

// TavrinUnwindFromThrow (call, exception, stop) runs the forced unwinding of
// exception as if the run-time's throw had started it at its call: the
// stack pointer goes back to the slot of the call's return address (every
// frame below it is left), the thrower's outgoing arguments become the
// unwinder's, and the registers that the call keeps are put back (call
// holds the slot and them, as TThreadExceptionState::ThrowCall).
asm(R"(
    .globl _TavrinUnwindFromThrow
    .def _TavrinUnwindFromThrow; .scl 2; .type 32; .endef
_TavrinUnwindFromThrow:
    movl 4(%esp), %eax
    movl 8(%esp), %ecx
    movl 12(%esp), %edx
    movl 0(%eax), %esp
    movl %ecx, 4(%esp)
    movl %edx, 8(%esp)
    movl $0, 12(%esp)
    movl 4(%eax), %ebx
    movl 8(%eax), %esi
    movl 12(%eax), %edi
    movl 16(%eax), %ebp
    jmp __Unwind_ForcedUnwind
)");

namespace {

// The registers as the wrapper's entry saved them.
struct TRaiseFrame {
    uint32_t EFlags, Edi, Esi, OwnEbp, PushedEsp, Ebx, Edx, Ecx, Eax, Ebp, ReturnAddress;
    void* Object;  // the thrower's arguments
    std::type_info* Type;
    void (*Destructor)(void*);
};

// The object as a Base, found through its type; null for any other type.
template <typename Base>
Base* AsBase(void* object, const std::type_info* type) {
    void* adjusted = object;
    if (type && typeid(Base).__do_catch(type, &adjusted, 1)) return static_cast<Base*>(adjusted);
    return nullptr;
}

// The registers as they were at the wrapped call.
CONTEXT ContextAtCall(const TRaiseFrame* frame) {
    CONTEXT context;
    std::memset(&context, 0, sizeof context);
    context.Eax = frame->Eax;
    context.Ebx = frame->Ebx;
    context.Ecx = frame->Ecx;
    context.Edx = frame->Edx;
    context.Esi = frame->Esi;
    context.Edi = frame->Edi;
    context.Ebp = frame->Ebp;
    context.Esp = AddressOf(&frame->Object);  // as at the call
    context.Eip = frame->ReturnAddress - 5;   // the call
    context.EFlags = frame->EFlags;
    return context;
}

}  // namespace

void* ThrownObjectOf(const std::exception_ptr& error) {
    void* object = nullptr;
    static_assert(sizeof error == sizeof object, "an exception_ptr holds the object's address");
    std::memcpy(&object, static_cast<const void*>(&error), sizeof object);
    return object;
}

void RecordRaiseContext(TThreadExceptionState* state, const CONTEXT& context, Exception* object,
                        uint32_t pendingAddress, bool fromRaise) {
    state->Context = context;
    state->Context.ContextFlags = FullContextFlags;
    state->ScanStart = context.Esp;
    state->PendingObject = object;
    state->PendingAddress = pendingAddress;
    state->PendingFromRaise = fromRaise;
    CopyStackAbove(state, context.Esp);
}

namespace {

// Whether object, about to be thrown, is the class library's translation of
// the foreign exception that the thread handles and threw last (its own
// throw, made as the translation wraps it in an exception_ptr): the record
// of the foreign throw stays, as the one that reports name.
bool IsTranslationThrow(const TThreadExceptionState* state, const Exception* object) {
    if (!object || state->PendingObject || !state->PendingType || state->InRedirect) return false;
    const std::type_info* handled = abi::__cxa_current_exception_type();
    if (!handled || *handled != *state->PendingType) return false;
    if (object->ClassType() == &EOutOfMemory::ClassInfo) return *handled == typeid(std::bad_alloc);
    if (object->ClassType() != &Exception::ClassInfo || !state->PendingStdException) return false;
    const char* what = state->PendingStdException->what();
    return object->Message == (what ? what : "");
}

// Outside the main thread, a class library exception (a fault's too) is
// reported as it is raised, unless the handlers of the frames above it
// will take it (WillBeHandled). While a report runs in another thread,
// nothing is reported here: that report may be waiting for this thread.
void ReportAtRaise(TThreadExceptionState* state, Exception* object, const TRaiseFrame* frame) {
    TTavrinInstallation& install = Installation();
    if (!object || !install.Installed || GetCurrentThreadId() == MainThreadID) return;
    if (!TryEnterProcessLock()) return;
    state->RaisingObject = frame->Object;
    state->RaisingType = frame->Type;
    state->RaisingDestructor = frame->Destructor;
    state->RaisingStackPointer = state->HookStackPosition;
    try {
        if (NotifyFromHook(object, state->PendingAddress, state->PendingFromRaise, false))
            state->ReportedAtRaise = object;
    } catch (...) {}
    state->RaisingObject = nullptr;
    LeaveProcessLock();
}

}  // namespace

extern "C" void TavrinRecordThrow(const TRaiseFrame* frame) noexcept {
    TThreadExceptionState* state = ThreadState();
    if (!state) return;
    // While a report of this thread is made, its record (context, scan
    // start, stack copy) is the reported exception's: what the thread
    // raises and handles meanwhile (the making of the report's worker, the
    // windows it restores and paints, its events) leaves it as it is.
    if (state->Busy) {
        state->InRedirect = false;
        return;
    }
    Exception* object = AsBase<Exception>(frame->Object, frame->Type);
    if (IsTranslationThrow(state, object)) return;
    state->PendingThrown = frame->Object;
    state->PendingType = frame->Type;
    state->PendingStdException = AsBase<std::exception>(frame->Object, frame->Type);
    // A throw while another exception is in flight (from a destructor that
    // runs as it unwinds) remembers the object of the last throw made while
    // none was: the one it interrupts.
    state->PendingWhileUnwinding = std::uncaught_exceptions() > 0 || state->CompletingUnwind;
    if (!state->PendingWhileUnwinding) {
        state->InterruptedType = frame->Type;
        state->InterruptedClassName = object ? object->ClassType()->Name : nullptr;
        const char* message = object                       ? object->Message.c_str()
                              : state->PendingStdException ? state->PendingStdException->what()
                                                           : nullptr;
        state->InterruptedHasMessage = message != nullptr;
        lstrcpynA(state->InterruptedMessage, message ? message : "", sizeof state->InterruptedMessage);
    }
    state->ReportedAtRaise = nullptr;
    state->ThrowCallerCount = 0;
    state->ThrowCall[0] = AddressOf(&frame->ReturnAddress);
    state->ThrowCall[1] = frame->Ebx;
    state->ThrowCall[2] = frame->Esi;
    state->ThrowCall[3] = frame->Edi;
    state->ThrowCall[4] = frame->Ebp;
    if (state->InRedirect) {
        // A fault become a throw: the fault's own address and registers.
        RecordRaiseContext(state, state->FaultContext, object, state->FaultContext.Eip, false);
        state->HookStackPosition = state->FaultContext.Esp;
        state->InRedirect = false;
        ReportAtRaise(state, object, frame);
        return;
    }
    const CONTEXT context = ContextAtCall(frame);
    state->HookStackPosition = context.Esp;
    state->SavedECX = frame->Ecx;
    RecordRaiseContext(state, context, object, frame->ReturnAddress, true);
    state->ThrowCallerCount = FindThrowCallers(context.Esp, state->ThrowCallers);
    ReportAtRaise(state, object, frame);
}

extern "C" void TavrinRecordRethrow(const TRaiseFrame* frame) noexcept {
    TThreadExceptionState* state = ThreadState();
    if (!state || state->Busy) return;
    // The rethrow of the thread's own last throw (its handlers' and the
    // class library's look at what they hold) keeps that throw's place.
    const auto* error = static_cast<const std::exception_ptr*>(frame->Object);
    void* object = ThrownObjectOf(*error);
    if (!object || object == state->PendingThrown) return;
    // Rethrows of the same object that follow, and any rethrow while the
    // thread handles the exception that it threw or rethrew last (the class
    // library's translation of it and the looks of the class library and the
    // reporter at what they hold), keep that exception's place.
    void* const rethrown = state->RethrownError ? ThrownObjectOf(*state->RethrownError) : nullptr;
    void* const handled = ThrownObjectOf(std::current_exception());
    if (object == rethrown || (handled && (handled == state->PendingThrown || handled == rethrown))) return;
    if (!state->RethrownError) state->RethrownError = new (std::nothrow) std::exception_ptr;
    if (!state->RethrownError) return;
    *state->RethrownError = *error;
    state->RethrownType = error->__cxa_exception_type();
    state->RethrowContext = ContextAtCall(frame);
    state->RethrowContext.ContextFlags = FullContextFlags;
    state->RethrowCallerCount = FindThrowCallers(state->RethrowContext.Esp, state->RethrowCallers);
    CopyStackAboveRethrow(state, state->RethrowContext.Esp);
}

void TakeRethrowAsRaise(const std::exception_ptr& error) {
    TThreadExceptionState* state = ExistingThreadState();
    void* thrown = ThrownObjectOf(error);
    if (!state || !thrown || !state->RethrownError || thrown != ThrownObjectOf(*state->RethrownError) ||
        thrown == state->PendingThrown)
        return;
    auto* type = const_cast<std::type_info*>(state->RethrownType);
    *state->RethrownError = nullptr;
    state->PendingThrown = thrown;
    state->PendingType = type;
    state->PendingStdException = AsBase<std::exception>(thrown, type);
    state->PendingWhileUnwinding = false;
    state->ReportedAtRaise = nullptr;
    state->ThrowCall[0] = 0;
    std::swap(state->StackCopy, state->RethrowStackCopy);
    std::swap(state->StackCopyAddress, state->RethrowCopyAddress);
    std::swap(state->StackCopySize, state->RethrowCopySize);
    const CONTEXT& context = state->RethrowContext;
    state->Context = context;
    state->ScanStart = context.Esp;
    state->HookStackPosition = context.Esp;
    state->PendingObject = AsBase<Exception>(thrown, type);
    state->PendingAddress = context.Eip + 5;  // behind the call, as a throw's
    state->PendingFromRaise = true;
    std::memcpy(state->ThrowCallers, state->RethrowCallers, sizeof state->ThrowCallers);
    state->ThrowCallerCount = state->RethrowCallerCount;
}
