// For the crash suite: a library made without unwind information, as the
// system's libraries are. Its one function saves the registers that a call
// must keep (EBX, ESI, EDI, EBP), fills them with values of its own, and
// then writes through the pointer it was given: a null pointer faults there,
// with the library's values in those registers.
#include <windows.h>

extern "C" __declspec(dllexport) void ClearStrings(char* strings) {
    asm volatile(
        "pushl %%ebx\n\t"
        "pushl %%esi\n\t"
        "pushl %%edi\n\t"
        "pushl %%ebp\n\t"
        "movl $0x11111111, %%ebx\n\t"
        "movl $0x22222222, %%esi\n\t"
        "movl $0x33333333, %%edi\n\t"
        "movl $0x44444444, %%ebp\n\t"
        "movl $0, (%0)\n\t"
        "popl %%ebp\n\t"
        "popl %%edi\n\t"
        "popl %%esi\n\t"
        "popl %%ebx\n\t"
        :
        : "a"(strings)
        : "memory");
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
