// Reading code and stack words of the running process for the interception:
// the program's own code range, a dword read that tolerates unreadable
// memory, and the call instructions that end at a return address.
#pragma once

#include <windows.h>

#include <cstdint>

inline uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The module whose code the vectored handler turns faults of into
// exceptions (the reporter's module), set as the interception is installed.
void SetProgramCode(HMODULE module);
bool IsProgramCode(uint32_t address);

// The dword at at; 0 where it is not readable.
uint32_t DwordAt(uint32_t at);

// The start of the call instruction that returns to r (a direct call, an
// indirect one through memory or a register), or 0.
uint32_t CallEndingAt(uint32_t r);
// A routine's address behind an import jump (jmp [slot]) that leads to it.
uint32_t BehindImportJump(uint32_t address);
// Whether the call at call (ending at r) goes to one of targets, directly,
// through an import jump or through an import slot.
bool CallsOneOf(uint32_t call, uint32_t r, const uint32_t (&targets)[3]);
