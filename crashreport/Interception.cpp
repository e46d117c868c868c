// Exception interception (see Interception.h).
#include "crashreport/Interception.h"

#include <cxxabi.h>
#include <unwind.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <typeinfo>

#include "crashreport/ReportPipeline.h"
#include "crashreport/ReportThreadStart.h"
#include "crashreport/ThrowFrames.h"
#include "crashreport/ExecuteCall.h"
#include "vcl/Forms.h"

// --- The raise --------------------------------------------------------------------

// The throw wrapper's entry saves the registers as they were at the call
// (pushal, flags) and hands them to the recorder, then leaves the stack as
// it found it and jumps to the run-time's throw: the unwinder starts in the
// throw's own frame and never sees this entry. Its unwind information lets
// the recorder's own walks of the frames above the throw pass it.
//
// TavrinUnwindFromThrow (call, exception, stop) runs the forced unwinding of
// exception as if the run-time's throw had started it at its call: the
// stack pointer goes back to the slot of the call's return address (every
// frame below it is left), the thrower's outgoing arguments become the
// unwinder's, and the registers that the call keeps are put back (call
// holds the slot and them, as TThreadExceptionState::ThrowCall).
//
// The fault thunk: the vectored handler resumes a faulting thread here,
// with the stack pointer at the fault and EAX pointing at the fault's
// registers (EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI, EIP). It copies them
// below the fault's stack pointer and calls the function that throws. Its
// unwind information is a signal frame whose caller is the faulting
// instruction itself, and it restores every general register from the
// copy (the stack pointer too, as the frame's address: DWARF expressions
// on the copy's EBP), so that the faulting function's landing pads see the
// fault's registers. For a fault inside a library the copy names the
// program's call of it instead, and the library's frames below stay as
// they were for the report's stack scan.
asm(R"(
    .text
    .globl ___wrap___cxa_throw
    .def ___wrap___cxa_throw; .scl 2; .type 32; .endef
___wrap___cxa_throw:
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
    call _TavrinRecordThrow
    addl $4, %esp
    popfl
    popal
    popl %ebp
    .cfi_def_cfa %esp, 4
    jmp ___real___cxa_throw
    .cfi_endproc

    .globl _TavrinFaultThunk
    .def _TavrinFaultThunk; .scl 2; .type 32; .endef
_TavrinFaultThunk:
    .cfi_startproc
    .cfi_signal_frame
    subl $64, %esp
    movl 0(%eax), %ecx
    movl %ecx, 0(%esp)
    movl 4(%eax), %ecx
    movl %ecx, 4(%esp)
    movl 8(%eax), %ecx
    movl %ecx, 8(%esp)
    movl 12(%eax), %ecx
    movl %ecx, 12(%esp)
    movl 16(%eax), %ecx
    movl %ecx, 16(%esp)
    movl 20(%eax), %ecx
    movl %ecx, 20(%esp)
    movl 24(%eax), %ecx
    movl %ecx, 24(%esp)
    movl 28(%eax), %ecx
    movl %ecx, 28(%esp)
    movl 32(%eax), %ecx
    movl %ecx, 32(%esp)
    movl %esp, %ebp
    .cfi_escape 0x0f, 0x03, 0x75, 0x10, 0x06
    .cfi_escape 0x10, 0x00, 0x02, 0x75, 0x00
    .cfi_escape 0x10, 0x01, 0x02, 0x75, 0x04
    .cfi_escape 0x10, 0x02, 0x02, 0x75, 0x08
    .cfi_escape 0x10, 0x03, 0x02, 0x75, 0x0c
    .cfi_escape 0x10, 0x05, 0x02, 0x75, 0x14
    .cfi_escape 0x10, 0x06, 0x02, 0x75, 0x18
    .cfi_escape 0x10, 0x07, 0x02, 0x75, 0x1c
    .cfi_escape 0x10, 0x08, 0x02, 0x75, 0x20
    andl $-16, %esp
    call _TavrinThrowFault
    int3
    .cfi_endproc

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

// The program's import symbol of SetUnhandledExceptionFilter points at
// the reporter's hook: a filter that the program sets follows the
// reporter's instead of replacing it.
asm(R"(
    .data
    .globl __imp__SetUnhandledExceptionFilter@4
__imp__SetUnhandledExceptionFilter@4:
    .long _HookedSetUnhandledExceptionFilter@4
    .text
)");

extern "C" void TavrinFaultThunk();
extern "C" [[noreturn]] void TavrinUnwindFromThrow(const uint32_t* call, _Unwind_Exception* exception,
                                                   _Unwind_Stop_Fn stop);
// The run-time's throw (the link's name for it under the wrapper) and its
// call of terminate for an exception that the personality routine ends.
extern "C" void __real___cxa_throw(void*, std::type_info*, void (*)(void*));
extern "C" void __cxa_call_terminate(_Unwind_Exception*);
// The run-time's handler of a pure virtual call (it calls terminate).
// Referring to it links it: the virtual tables' references are weak and
// would leave such a call jumping to address 0.
extern "C" void __cxa_pure_virtual();
// The unwinder's lookup of a code address's unwind information, and its
// registration of another module's.
extern "C" const void* _Unwind_Find_FDE(void* pc, void* bases);
extern "C" void __register_frame_info(const void* begin, void* object);
extern "C" void* __deregister_frame_info(const void* begin);

namespace {

// The registers as the wrapper's entry saved them.
struct TRaiseFrame {
    uint32_t EFlags, Edi, Esi, OwnEbp, PushedEsp, Ebx, Edx, Ecx, Eax, Ebp, ReturnAddress;
    void* Object;  // the thrower's arguments
    std::type_info* Type;
    void (*Destructor)(void*);
};

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The object as a Base, found through its type; null for any other type.
template <typename Base>
Base* AsBase(void* object, const std::type_info* type) {
    void* adjusted = object;
    if (type && typeid(Base).__do_catch(type, &adjusted, 1)) return static_cast<Base*>(adjusted);
    return nullptr;
}

// The module whose code the vectored handler turns faults of into exceptions.
uint32_t moduleStart = 0;
uint32_t moduleEnd = 0;

void* previousFilterProc = nullptr;
bool filterInstalled = false;
PVOID vectoredHandle = nullptr;
std::terminate_handler previousTerminate = nullptr;
void (*previousAbortSignal)(int) = SIG_DFL;
THandleExceptionProc previousHandleException = nullptr;
TShowExceptionProc previousShowException = nullptr;
// The object that the terminate handler last reported.
TObject* lastReportedObject = nullptr;
// The thread support's wrappers, as its installation told them.
TThreadWrapping threadWrapping;

}  // namespace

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
    state->HookStackPosition = context.Esp;
    state->SavedECX = frame->Ecx;
    RecordRaiseContext(state, context, object, frame->ReturnAddress, true);
    state->ThrowCallerCount = FindThrowCallers(context.Esp, state->ThrowCallers);
    ReportAtRaise(state, object, frame);
}

// --- Faults ------------------------------------------------------------------------

namespace {

const DWORD kFloatMultipleFaults = 0xC00002B4;
const DWORD kFloatMultipleTraps = 0xC00002B5;

bool IsFaultCode(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_STACK_CHECK:
        case EXCEPTION_FLT_UNDERFLOW:
        case kFloatMultipleFaults:
        case kFloatMultipleTraps:
            return true;
        default:
            return false;
    }
}

// The SSE control and status register inside a context's extended
// registers (the processor's save-area layout).
uint32_t* Mxcsr(CONTEXT* context) { return reinterpret_cast<uint32_t*>(context->ExtendedRegisters + 24); }

// The x87 code that an SSE fault stands for: the unmasked flag of the
// MXCSR that is set.
DWORD SseFaultCode(const CONTEXT* context) {
    if (!context) return EXCEPTION_FLT_INVALID_OPERATION;
    uint32_t mxcsr = *Mxcsr(const_cast<CONTEXT*>(context));
    uint32_t raised = mxcsr & 0x3F & ~(mxcsr >> 7);
    if (raised & 0x01) return EXCEPTION_FLT_INVALID_OPERATION;
    if (raised & 0x04) return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    if (raised & 0x08) return EXCEPTION_FLT_OVERFLOW;
    if (raised & 0x10) return EXCEPTION_FLT_UNDERFLOW;
    if (raised & 0x02) return EXCEPTION_FLT_DENORMAL_OPERAND;
    if (raised & 0x20) return EXCEPTION_FLT_INEXACT_RESULT;
    return EXCEPTION_FLT_INVALID_OPERATION;
}

AnsiString Hex8(uint32_t v) { return IntToHex(v, 8); }

AnsiString ModuleNameAt(uint32_t address) {
    // Only an image holds a module: the lookup would answer the program
    // itself for address 0.
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(reinterpret_cast<LPCVOID>(uintptr_t(address)), &region, sizeof region) ||
        region.State != MEM_COMMIT || region.Type != MEM_IMAGE)
        return AnsiString();
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(uintptr_t(address)), &module))
        return AnsiString();
    return ExtractFileName(ModuleFileName(module));
}

// Calls make with an object of the class that the record's code stands
// for: one table for the fault thunk (which throws it) and the filter
// (which reports it).
template <typename F>
void WithExternalObject(const EXCEPTION_RECORD& record, const CONTEXT* context, F&& make) {
    const uint32_t address = AddressOf(record.ExceptionAddress);
    DWORD code = record.ExceptionCode;
    if (code == kFloatMultipleTraps || code == kFloatMultipleFaults) code = SseFaultCode(context);
    auto finish = [&](auto object) {
        object.ExceptionRecord = const_cast<PEXCEPTION_RECORD>(&record);
        make(object);
    };
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: {
            const bool write = record.NumberParameters >= 2 && record.ExceptionInformation[0] == 1;
            const uint32_t target =
                record.NumberParameters >= 2 ? uint32_t(record.ExceptionInformation[1]) : 0;
            finish(EAccessViolation("Access violation at address " + Hex8(address) + " in module '" +
                                    ModuleNameAt(address) + "'. " + (write ? "Write" : "Read") +
                                    " of address " + Hex8(target)));
            break;
        }
        // Integer faults are the integer classes (EIntError), so that a
        // handler of those takes them; the floating-point ones EMathError's.
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            finish(EDivByZero("Division by zero"));
            break;
        case EXCEPTION_INT_OVERFLOW:
            finish(EIntOverflow("Integer overflow"));
            break;
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
            finish(ERangeError("Range check error"));
            break;
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
            finish(EZeroDivide("Floating point division by zero"));
            break;
        case EXCEPTION_FLT_OVERFLOW:
            finish(EOverflow("Floating point overflow"));
            break;
        case EXCEPTION_FLT_UNDERFLOW:
            finish(EUnderflow("Floating point underflow"));
            break;
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_STACK_CHECK:
            finish(EInvalidOp("Invalid floating point operation"));
            break;
        case EXCEPTION_PRIV_INSTRUCTION:
            finish(EPrivilege("Privileged instruction"));
            break;
        case EXCEPTION_STACK_OVERFLOW:
            finish(EStackOverflow("Stack overflow"));
            break;
        default:
            finish(EExternalException("External exception " + IntToHex(unsigned(code), 8)));
            break;
    }
}

}  // namespace

std::unique_ptr<Exception> HookedExceptObjProc(const EXCEPTION_RECORD& record, const CONTEXT* context) {
    std::unique_ptr<Exception> result;
    WithExternalObject(record, context,
                       [&](auto& object) { result.reset(new std::decay_t<decltype(object)>(object)); });
    return result;
}

std::exception_ptr ExternalExceptionFor(DWORD code) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    std::exception_ptr result;
    WithExternalObject(record, nullptr, [&](auto& object) {
        auto kept = object;
        kept.ExceptionRecord = nullptr;
        result = std::make_exception_ptr(kept);
    });
    return result;
}

// Called by the fault thunk on the faulting thread: throws the fault's
// exception, which the wrapper records with the fault's own context.
extern "C" [[noreturn]] void TavrinThrowFault() {
    TThreadExceptionState* state = ExistingThreadState();
    WithExternalObject(state->FaultRecord, &state->FaultContext, [](auto& object) { throw object; });
    throw EExternalException("External exception");
}

namespace {

uint32_t DwordAt(uint32_t at);
uint32_t CallEndingAt(uint32_t r);

// The unwind information of the libraries that faulted (the C run-time's
// own, as its compiler left it in the library's ".eh_frame" section), told
// to the unwinder so that it unwinds their frames with their registers.
// Each slot holds the unwinder's record of one section.
struct TForeignFrames {
    const void* Section;
    alignas(8) unsigned char Record[64];
};
TForeignFrames foreignFrames[16];
volatile LONG foreignFrameCount = 0;
volatile LONG foreignFramesLock = 0;

// The ".eh_frame" section of the module at address, when it ends in
// memory that reads as the zero word that ends such a section (the
// section's own pages are filled with zeros behind it). Its name is too
// long for the section table, which names it through the file's string
// table, never loaded: the section is known by its first entry, a CIE
// (a length, the id 0, version 1 or 3).
const void* UnwindSectionOf(uint32_t address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(uintptr_t(address)), &module) ||
        !module)
        return nullptr;
    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const uint32_t start = AddressOf(base + section->VirtualAddress);
        const uint32_t end = start + section->Misc.VirtualSize;
        const uint32_t length = DwordAt(start);
        if (section->Name[0] != '/' || section->Misc.VirtualSize < 16 || length < 8 || length > 256 ||
            DwordAt(start + 4) != 0 ||
            !IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(start + 8)), 1))
            continue;
        const uint8_t version = *reinterpret_cast<const uint8_t*>(uintptr_t(start + 8));
        if (version != 1 && version != 3) continue;
        if ((end & 0xFFF) == 0 || (end & 3) || DwordAt(end) != 0) return nullptr;
        return reinterpret_cast<const void*>(uintptr_t(start));
    }
    return nullptr;
}

// Whether the unwinder knows the code at address, after telling it the
// unwind information of that code's module when it did not.
bool HasUnwindInformation(uint32_t address) {
    void* bases[3];
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(uintptr_t(address)), bases)) return true;
    const void* section = UnwindSectionOf(address);
    if (!section) return false;
    while (InterlockedCompareExchange(&foreignFramesLock, 1, 0) != 0) Sleep(0);
    bool known = false;
    for (LONG i = 0; i < foreignFrameCount; ++i) known = known || foreignFrames[i].Section == section;
    if (!known && foreignFrameCount < LONG(std::size(foreignFrames))) {
        TForeignFrames& slot = foreignFrames[foreignFrameCount];
        slot.Section = section;
        __register_frame_info(section, slot.Record);
        ++foreignFrameCount;
    }
    InterlockedExchange(&foreignFramesLock, 0);
    return _Unwind_Find_FDE(reinterpret_cast<void*>(uintptr_t(address)), bases) != nullptr;
}

void ForgetForeignFrames() {
    for (LONG i = 0; i < foreignFrameCount; ++i) __deregister_frame_info(foreignFrames[i].Section);
    foreignFrameCount = 0;
}

// For a fault inside another module (the C run-time, a system library)
// that the program called: the return slot of the program's call, the
// first one above the fault's stack pointer that returns behind a call
// into the program's code with unwind information; 0 when there is none,
// or when the library guards its own code with a handler of its own below
// that slot, which is then left to take its fault.
uint32_t ProgramCallSlot(const CONTEXT* context) {
    const uint32_t top = CurrentStackTop();
    uint32_t handlers = 0;  // the thread's innermost structured handler record
    asm("movl %%fs:0, %0" : "=r"(handlers));
    for (uint32_t at = context->Esp; at + 4 <= top && at - context->Esp < 65536; at += 4) {
        const uint32_t value = DwordAt(at);
        if (value < moduleStart || value >= moduleEnd || !CallEndingAt(value)) continue;
        void* bases[3];
        if (!_Unwind_Find_FDE(reinterpret_cast<void*>(uintptr_t(value - 1)), bases)) continue;
        if (handlers != 0xFFFFFFFFu && handlers >= context->Esp && handlers < at) return 0;
        return at;
    }
    return 0;
}

}  // namespace

LONG CALLBACK HookedVectoredHandler(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    CONTEXT* context = pointers->ContextRecord;
    if (!IsFaultCode(record->ExceptionCode) || (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE))
        return EXCEPTION_CONTINUE_SEARCH;
    TThreadExceptionState* state = ExistingThreadState();
    if (!state || state->InRedirect) return EXCEPTION_CONTINUE_SEARCH;
    uint32_t eip = context->Eip;
    uint32_t esp = context->Esp;
    if (eip < moduleStart || eip >= moduleEnd) {
        // A fault inside a library that the program called becomes the
        // exception at that call, in the program's own frame, so that the
        // program's handlers take it as a fault of its own code. The
        // report still names the fault's own address and module.
        if (!Installation().Installed) return EXCEPTION_CONTINUE_SEARCH;
        const uint32_t slot = ProgramCallSlot(context);
        if (!slot) return EXCEPTION_CONTINUE_SEARCH;
        // With the library's own unwind information its frames unwind with
        // their registers; without it the call is the fault's place, with
        // the registers as the library left them.
        if (!HasUnwindInformation(eip)) {
            eip = DwordAt(slot) - 1;  // inside the call instruction
            esp = slot + 4;           // as before the call
        }
    } else {
        void* bases[3];
        if (!_Unwind_Find_FDE(reinterpret_cast<void*>(uintptr_t(eip)), bases))
            return EXCEPTION_CONTINUE_SEARCH;
    }
    state->InRedirect = true;
    state->FaultRecord = *record;
    state->FaultRecord.ExceptionRecord = nullptr;
    state->FaultContext = *context;
    uint32_t* r = state->FaultRegisters;
    r[0] = context->Eax;
    r[1] = context->Ecx;
    r[2] = context->Edx;
    r[3] = context->Ebx;
    r[4] = esp;
    r[5] = context->Ebp;
    r[6] = context->Esi;
    r[7] = context->Edi;
    r[8] = eip;
    // The pending floating-point flags would fault again in the next
    // floating-point instruction.
    context->FloatSave.StatusWord &= ~0x80BFu;
    *Mxcsr(context) &= ~0x3Fu;
    context->Eax = AddressOf(r);
    context->Eip = AddressOf(reinterpret_cast<const void*>(&TavrinFaultThunk));
    context->EFlags &= ~0x400u;  // the direction flag, as compiled code expects it
    return EXCEPTION_CONTINUE_EXECUTION;
}

// --- The gate --------------------------------------------------------------------

namespace {

bool IsReportable(TObject* object) {
    if (!object) return true;  // an object of another type: reported as unknown
    if (!IsReadableMemory(object, sizeof(void*))) return false;
    return !object->InheritsFrom(&EAbort::ClassInfo);
}

bool IsExternal(TObject* object) { return object && object->InheritsFrom(&EExternal::ClassInfo); }

bool MayReport(TObject* object) {
    return Installation().Installed && IsReportable(object) && IsTavrinLogActive() &&
           IsTavrinLogActiveInThread(GetCurrentThreadId());
}

}  // namespace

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

bool HasSourceLine(uint32_t address) {
    TTavrinDebugInfo info;
    return FindSourceLine(address, info) && info.LineNumber > 0;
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

bool IsReportedAtRaise(const std::exception_ptr& error) {
    TThreadExceptionState* state = ExistingThreadState();
    Exception* object = ExceptionObjectOf(error);
    return state && object && object == state->ReportedAtRaise && object == state->PendingObject;
}

TReportedException ReportedException(const std::exception_ptr& error) {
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

// --- Run-time and system hooks --------------------------------------------------

namespace {

// The start of the call instruction that returns to r (a direct call, an
// indirect one through memory or a register), or 0.
uint32_t CallEndingAt(uint32_t r) {
    if (r < 8 || !IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(r - 7)), 7)) return 0;
    auto before = [r](uint32_t k) { return *reinterpret_cast<const uint8_t*>(uintptr_t(r - k)); };
    if (before(5) == 0xE8) return r - 5;
    if (before(6) == 0xFF && (before(5) & 0xF8) == 0x90) return r - 6;  // [reg + disp32]
    if (before(6) == 0xFF && before(5) == 0x15) return r - 6;           // [address]
    if (before(3) == 0xFF && (before(2) & 0xF8) == 0x50) return r - 3;  // [reg + disp8]
    if (before(2) == 0xFF && ((before(1) & 0xF8) == 0x10 || (before(1) & 0xF8) == 0xD0)) return r - 2;
    return 0;
}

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

}  // namespace

namespace {

uint32_t DwordAt(uint32_t at) {
    return IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(at)), 4)
               ? *reinterpret_cast<const uint32_t*>(uintptr_t(at))
               : 0u;
}

// A routine's address behind an import jump (jmp [slot]) that leads to it.
uint32_t BehindImportJump(uint32_t address) {
    auto* code = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    if (address && IsReadableMemory(code, 6) && code[0] == 0xFF && code[1] == 0x25)
        return DwordAt(DwordAt(address + 2));
    return address;
}

// Whether the call at call (ending at r) goes to one of targets, directly,
// through an import jump or through an import slot.
bool CallsOneOf(uint32_t call, uint32_t r, const uint32_t (&targets)[3]) {
    auto* code = reinterpret_cast<const uint8_t*>(uintptr_t(call));
    uint32_t target = 0;
    if (code[0] == 0xE8)
        target = BehindImportJump(r + DwordAt(r - 4));
    else if (code[0] == 0xFF && code[1] == 0x15)
        target = DwordAt(DwordAt(call + 2));
    for (uint32_t t : targets)
        if (target && BehindImportJump(t) == target) return true;
    return false;
}

}  // namespace

namespace {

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
        if (value < moduleStart || value >= moduleEnd) continue;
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

// Reports the exception with which terminate was called (the one being
// handled), unless it was reported as it was raised.
void ReportTerminate() {
    // Naming the exception may need memory that a program out of it no
    // longer has.
    ReleaseMemoryReserve();
    try {
        std::exception_ptr error = std::current_exception();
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
// before the object, which an exception_ptr holds as its only member.
_Unwind_Exception* HandledExceptionHeader() {
    std::exception_ptr error = std::current_exception();
    void* object = nullptr;
    static_assert(sizeof error == sizeof object, "an exception_ptr holds the object's address");
    std::memcpy(&object, static_cast<const void*>(&error), sizeof object);
    return static_cast<_Unwind_Exception*>(object) - 1;
}

// The forced unwinding's word at each frame: at the end of the stack no
// cleanup threw, and the exception that found no handler is reported.
_Unwind_Reason_Code StopAtStackEnd(int, _Unwind_Action actions, _Unwind_Exception_Class, _Unwind_Exception*,
                                   _Unwind_Context*, void*) {
    if (actions & _UA_END_OF_STACK) {
        if (TThreadExceptionState* state = ExistingThreadState()) state->CompletingUnwind = false;
        ReportTerminate();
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
            state->CompletingUnwind = true;
            InterlockedDecrement(&terminateEntered);
            TavrinUnwindFromThrow(state->ThrowCall, header, StopAtStackEnd);
        }
        if (state) state->CompletingUnwind = false;
        ReportTerminate();
    }
    InterlockedDecrement(&terminateEntered);
    EndTerminated();
}

// --- Stack overflow ------------------------------------------------------------------

namespace {

// The overflowed thread hands its fault over and waits: a report needs far
// more stack than the few kilobytes that remain to it.
struct TOverflowRequest {
    DWORD ThreadID;
    EXCEPTION_RECORD Record;
    CONTEXT Context;
    uint32_t StackTop;
};
TOverflowRequest overflowRequest;
HANDLE overflowAsked = nullptr;
HANDLE overflowStarted = nullptr;  // the helper can allocate: the report runs
HANDLE overflowDone = nullptr;
HANDLE overflowThread = nullptr;
volatile LONG overflowStop = 0;
CRITICAL_SECTION overflowLock;  // one overflow report at a time

DWORD WINAPI OverflowHelper(void*) {
    // Started: the loader has given this thread what it needs from the
    // heap, under the loader's lock, which a fault that holds the heap's
    // lock would otherwise leave this thread holding.
    TouchReportHeaps();
    SetEvent(overflowStarted);
    for (;;) {
        WaitForSingleObject(overflowAsked, INFINITE);
        if (overflowStop) return 0;
        TouchReportHeaps();
        SetEvent(overflowStarted);
        try {
            std::unique_ptr<Exception> object =
                HookedExceptObjProc(overflowRequest.Record, &overflowRequest.Context);
            if (MayReport(object.get())) {
                SetReportingForThread(overflowRequest.ThreadID);
                DispatchException(object.get(), overflowRequest.Context.Eip, false, rtUnknown,
                                  &overflowRequest.Context, overflowRequest.Context.Esp,
                                  overflowRequest.StackTop);
                SetReportingForThread(0);
            }
        } catch (...) {
            SetReportingForThread(0);
        }
        SetEvent(overflowDone);
    }
}

void ReportOverflow(EXCEPTION_POINTERS* pointers) {
    if (!overflowThread) return;
    EnterCriticalSection(&overflowLock);
    overflowRequest.ThreadID = GetCurrentThreadId();
    overflowRequest.Record = *pointers->ExceptionRecord;
    overflowRequest.Record.ExceptionRecord = nullptr;
    overflowRequest.Context = *pointers->ContextRecord;
    overflowRequest.Context.ContextFlags = FullContextFlags;
    overflowRequest.StackTop = CurrentStackTop();
    ResetEvent(overflowStarted);
    SetEvent(overflowAsked);
    // A helper that cannot allocate (the overflow came inside the heap,
    // whose lock this thread holds) never reports: end unreported.
    if (WaitForSingleObject(overflowStarted, ReportThreadStartLimitMs) != WAIT_OBJECT_0)
        EndUnreported(nullptr, EXCEPTION_STACK_OVERFLOW);
    WaitForSingleObject(overflowDone, INFINITE);
    LeaveCriticalSection(&overflowLock);
}

}  // namespace

void StartOverflowHelper() {
    if (overflowThread) return;
    InitializeCriticalSection(&overflowLock);
    overflowStop = 0;
    overflowAsked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    overflowStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    overflowDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    overflowThread = CreateThread(nullptr, 0, OverflowHelper, nullptr, 0, nullptr);
    if (overflowThread) WaitForSingleObject(overflowStarted, ReportThreadStartLimitMs);
}

void StopOverflowHelper() {
    if (!overflowThread) return;
    overflowStop = 1;
    ResetEvent(overflowStarted);
    SetEvent(overflowAsked);
    // A helper still busy with a report (or blocked) is left to the
    // process's end rather than waited for without limit.
    WaitForSingleObject(overflowThread, ReportThreadStartLimitMs);
    CloseHandle(overflowThread);
    CloseHandle(overflowAsked);
    CloseHandle(overflowStarted);
    CloseHandle(overflowDone);
    overflowThread = overflowAsked = overflowStarted = overflowDone = nullptr;
    DeleteCriticalSection(&overflowLock);
}

LONG WINAPI HookedUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
    TThreadExceptionState* state = ExistingThreadState();
    if (Installation().Installed && state && pointers != state->LastFilteredRecord) {
        state->LastFilteredRecord = pointers;
        if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
            ReportOverflow(pointers);
            // A thread object's Execute ends there, its stack pointer back at
            // the call: the thread then ends as after any other exception.
            if (threadWrapping.EndsOverflowedExecute && EndOverflowedExecute(pointers->ContextRecord))
                return EXCEPTION_CONTINUE_EXECUTION;
            // Any other thread (the main thread too) has no stack left to go
            // on with: once reported, the program ends, rather than in the
            // system's crash handling, which would hang it.
            if (overflowThread) TerminateProcess(GetCurrentProcess(), 1);
        } else {
            try {
                // The object of this record, never an earlier pending one.
                std::unique_ptr<Exception> object =
                    HookedExceptObjProc(*pointers->ExceptionRecord, pointers->ContextRecord);
                state->Context = *pointers->ContextRecord;
                state->Context.ContextFlags = FullContextFlags;
                state->ScanStart = state->Context.Esp;
                state->HookStackPosition = state->Context.Esp;
                CopyStackAbove(state, state->Context.Esp);
                NotifyFromHook(object.get(), AddressOf(pointers->ExceptionRecord->ExceptionAddress), false,
                               false);
            } catch (...) {}
        }
    }
    auto previous = reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previousFilterProc);
    return previous ? previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

namespace {

// The system's own SetUnhandledExceptionFilter, looked up by name.
LPTOP_LEVEL_EXCEPTION_FILTER SystemSetFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    static decltype(&SetUnhandledExceptionFilter) system = nullptr;
    if (!system)
        system = reinterpret_cast<decltype(&SetUnhandledExceptionFilter)>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetUnhandledExceptionFilter")));
    return system ? system(filter) : nullptr;
}

}  // namespace

extern "C" LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
HookedSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    // While the reporter's filter is in place, the program's becomes the
    // one that the reporter's calls after its report; the program gets
    // back the filter it would have replaced.
    if (!filterInstalled) return SystemSetFilter(filter);
    auto previous = reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previousFilterProc);
    previousFilterProc = reinterpret_cast<void*>(filter);
    return previous;
}

// --- The application object's hook points -----------------------------------------

void HookedHandleException(TApplication* app, TObject* sender, const std::exception_ptr& error) {
    TReportedException reported = ReportedException(error);
    if (ExceptionManager(reported.Object, reported.Address, rtLocal))
        (previousHandleException ? previousHandleException : StandardHandleException)(app, sender, error);
}

void HookedShowException(TApplication* app, Exception* e) {
    bool standard = true;
    if (MayReport(e)) {
        bool fromRaise = false;
        const uint32_t address = PendingAddressFor(e, fromRaise);
        standard = ExceptionManager(e, address, rtLocal);
    }
    if (standard) (previousShowException ? previousShowException : StandardShowException)(app, e);
}

// --- Entries of frameworks this program does not have ------------------------------

bool HookedCGIServerException(TObject* object, uint32_t address) {
    return ExceptionManager(object, address, rtWeb);
}

bool HookedISAPIServerException(TObject* object, uint32_t address) {
    return ExceptionManager(object, address, rtWeb);
}

bool HookedIWDoException(TObject*, Exception* e) {
    bool fromRaise = false;
    return ExceptionManager(e, PendingAddressFor(e, fromRaise), rtWeb);
}

bool HookedServiceLogMessage(const AnsiString&) {
    std::exception_ptr error = std::current_exception();
    if (!error) return true;
    Exception* e = ExceptionObjectOf(error);
    bool fromRaise = false;
    return ExceptionManager(e, PendingAddressFor(e, fromRaise), rtUnknown);
}

bool HookedIdThreadDoException(Exception* e) {
    bool fromRaise = false;
    return ExceptionManager(e, PendingAddressFor(e, fromRaise), rtUnknown);
}

void HookedRtlUnwind() {}

// --- Installation --------------------------------------------------------------------

void InstallInterception() {
    HMODULE module = ReporterModule();
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
    moduleStart = AddressOf(module);
    moduleEnd = moduleStart + nt->OptionalHeader.SizeOfImage;
    previousTerminate = std::set_terminate(HookedExceptProc);
    previousAbortSignal = std::signal(SIGABRT, HookedAbortSignal);
    vectoredHandle = AddVectoredExceptionHandler(1, HookedVectoredHandler);
    previousFilterProc = reinterpret_cast<void*>(SystemSetFilter(HookedUnhandledExceptionFilter));
    filterInstalled = true;
    previousHandleException = HandleExceptionProc;
    previousShowException = ShowExceptionProc;
    HandleExceptionProc = HookedHandleException;
    ShowExceptionProc = HookedShowException;
    StartOverflowHelper();
}

void RemoveInterception() {
    StopOverflowHelper();
    ForgetForeignFrames();
    if (HandleExceptionProc == HookedHandleException) HandleExceptionProc = previousHandleException;
    if (ShowExceptionProc == HookedShowException) ShowExceptionProc = previousShowException;
    filterInstalled = false;
    SystemSetFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previousFilterProc));
    if (vectoredHandle) RemoveVectoredExceptionHandler(vectoredHandle);
    vectoredHandle = nullptr;
    std::set_terminate(previousTerminate);
    if (previousAbortSignal != SIG_ERR) std::signal(SIGABRT, previousAbortSignal);
}

void SetThreadWrapping(const TThreadWrapping& wrapping) { threadWrapping = wrapping; }
