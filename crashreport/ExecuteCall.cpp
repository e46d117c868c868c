// The call of a thread object's Execute that a stack overflow can end (see
// ExecuteCall.h).
#include "crashreport/ExecuteCall.h"

#include <cstdint>

asm(R"(
    .text
    .globl _TavrinCallExecute
    .def _TavrinCallExecute; .scl 2; .type 32; .endef
_TavrinCallExecute:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushl %ebx
    .cfi_offset %ebx, -12
    pushl %esi
    .cfi_offset %esi, -16
    pushl %edi
    .cfi_offset %edi, -20
    movl 8(%ebp), %eax
    movl %ebp, 0(%eax)
    movl %fs:0, %ecx
    movl %ecx, 4(%eax)
    andl $-16, %esp
    movl 16(%ebp), %ecx
    call *12(%ebp)
    xorl %eax, %eax
    jmp 1f
    .globl _TavrinEndExecute
_TavrinEndExecute:
    movl 4(%eax), %ecx
    movl %ecx, %fs:0
    movl 0(%eax), %ebp
    movl $1, %eax
1:
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    .cfi_def_cfa %esp, 4
    ret
    .cfi_endproc
)");

namespace {

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

bool EndOverflowedExecute(CONTEXT* context) {
    TThreadExceptionState* state = ExistingThreadState();
    if (!state || !state->ExecuteCall) return false;
    TExecuteCall* call = state->ExecuteCall;
    context->Eax = AddressOf(call);
    context->Esp = call->Ebp - 12;  // the saved registers of the call
    context->Eip = AddressOf(reinterpret_cast<const void*>(&TavrinEndExecute));
    context->EFlags &= ~0x400u;  // the direction flag, as compiled code expects it
    return true;
}
