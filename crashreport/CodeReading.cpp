// Code and stack words of the running process (see CodeReading.h).
#include "crashreport/CodeReading.h"

#include "crashreport/Options.h"

namespace {

// The module image as [start, end). Both are 0 until SetProgramCode runs, so IsProgramCode is
// false for every address.
uint32_t moduleStart = 0;
uint32_t moduleEnd = 0;

}  // namespace

void SetProgramCode(HMODULE module) {
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
    // The handle is the image base and SizeOfImage is the image's length. For example, base
    // 0x400000 with size 0x200000 gives the range up to 0x600000.
    moduleStart = AddressOf(module);
    moduleEnd = moduleStart + nt->OptionalHeader.SizeOfImage;
}

bool IsProgramCode(uint32_t address) { return address >= moduleStart && address < moduleEnd; }

uint32_t DwordAt(uint32_t at) {
    return IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(at)), 4)
               ? *reinterpret_cast<const uint32_t*>(uintptr_t(at))
               : 0u;
}

uint32_t BehindImportJump(uint32_t address) {
    auto* code = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    // FF 25 disp32 is jmp [slot]: the dword after the opcode is the slot's address, and the slot
    // holds the routine's address.
    if (address && IsReadableMemory(code, 6) && code[0] == 0xFF && code[1] == 0x25)
        return DwordAt(DwordAt(address + 2));
    return address;
}

bool CallsOneOf(uint32_t call, uint32_t r, const uint32_t (&targets)[3]) {
    auto* code = reinterpret_cast<const uint8_t*>(uintptr_t(call));
    uint32_t target = 0;
    // A relative call's target is the return address plus the displacement stored in the four
    // bytes just before it.
    if (code[0] == 0xE8)
        target = BehindImportJump(r + DwordAt(r - 4));
    else if (code[0] == 0xFF && code[1] == 0x15)
        target = DwordAt(DwordAt(call + 2));
    for (uint32_t t : targets)
        if (target && BehindImportJump(t) == target) return true;
    return false;
}

uint32_t CallEndingAt(uint32_t r) {
    if (r < 8 || !IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(r - 7)), 7)) return 0;
    auto before = [r](uint32_t k) { return *reinterpret_cast<const uint8_t*>(uintptr_t(r - k)); };
    if (before(5) == 0xE8) return r - 5;
    // The ModRM tests pick out the call /2 forms: mod 10 (0x90) takes disp32, mod 01 (0x50) takes
    // disp8, mod 00 (0x10) is a plain register in memory and mod 11 (0xD0) is a register.
    if (before(6) == 0xFF && (before(5) & 0xF8) == 0x90) return r - 6;  // [reg + disp32]
    if (before(6) == 0xFF && before(5) == 0x15) return r - 6;           // [address]
    if (before(3) == 0xFF && (before(2) & 0xF8) == 0x50) return r - 3;  // [reg + disp8]
    if (before(2) == 0xFF && ((before(1) & 0xF8) == 0x10 || (before(1) & 0xF8) == 0xD0)) return r - 2;
    return 0;
}
