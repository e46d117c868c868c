// Hardware faults (see Faults.h).
#include "crashreport/Faults.h"

#include <iterator>

#include "crashreport/CodeReading.h"
#include "crashreport/ReportPipeline.h"
#include "crashreport/ThreadState.h"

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
)");

extern "C" void TavrinFaultThunk();
// The unwinder's lookup of a code address's unwind information, and its
// registration of another module's.
extern "C" const void* _Unwind_Find_FDE(void* pc, void* bases);
extern "C" void __register_frame_info(const void* begin, void* object);
extern "C" void* __deregister_frame_info(const void* begin);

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
        if (!IsProgramCode(value) || !CallEndingAt(value)) continue;
        void* bases[3];
        if (!_Unwind_Find_FDE(reinterpret_cast<void*>(uintptr_t(value - 1)), bases)) continue;
        if (handlers != 0xFFFFFFFFu && handlers >= context->Esp && handlers < at) return 0;
        return at;
    }
    return 0;
}

}  // namespace

void ForgetForeignFrames() {
    for (LONG i = 0; i < foreignFrameCount; ++i) __deregister_frame_info(foreignFrames[i].Section);
    foreignFrameCount = 0;
}

LONG CALLBACK HookedVectoredHandler(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    CONTEXT* context = pointers->ContextRecord;
    if (!IsFaultCode(record->ExceptionCode) || (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE))
        return EXCEPTION_CONTINUE_SEARCH;
    TThreadExceptionState* state = ExistingThreadState();
    if (!state || state->InRedirect) return EXCEPTION_CONTINUE_SEARCH;
    uint32_t eip = context->Eip;
    uint32_t esp = context->Esp;
    if (!IsProgramCode(eip)) {
        // A fault inside a library that the program called becomes the
        // exception at that call, in the program's own frame, so that the
        // program's handlers take it as a fault of its own code. The
        // report still names the fault's own address and module.
        if (!Installation().Installed) return EXCEPTION_CONTINUE_SEARCH;
        const uint32_t slot = ProgramCallSlot(context);
        if (!slot) return EXCEPTION_CONTINUE_SEARCH;
        // With the library's own unwind information its frames unwind with
        // their registers. Without it nothing tells where the library keeps
        // the registers that the call must keep (EBX, ESI, EDI, EBP) nor
        // whether it changed them, and the program's frame would go on with
        // the library's values: only a fault before the library put anything
        // on the stack (its stack pointer still at the program's return
        // slot, as in a call of a null function pointer) leaves them the
        // program's, and the call becomes the fault's place. Any other
        // fault stays where it is, for the filter to report as one that
        // nothing handles.
        if (!HasUnwindInformation(eip)) {
            if (context->Esp != slot) return EXCEPTION_CONTINUE_SEARCH;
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
