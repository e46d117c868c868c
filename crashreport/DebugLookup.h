// The debug lookup: the unit, class, procedure and source line of a code
// address from the debug tables of its module's reporter data, else the
// module's exported function that holds it.
#pragma once

#include <cstdint>

#include "crashreport/ModulesList.h"

// Code offsets in the debug tables count from here (the image base plus the
// standard section alignment).
constexpr uint32_t TavrinCodeOffsetBase = 0x1000;
// Names in the debug tables are stored with each byte xor'ed with it.
constexpr uint8_t DebugNameKey = 0x3C;

enum TTavrinDebugDetail : uint8_t { ddNone, ddModule, ddProcedure, ddUnitAndProcedure, ddSourceCode };

// What is known of one code address.
struct TTavrinDebugInfo {
    TTavrinDebugDetail DebugDetail = ddNone;
    TTavrinModuleInfo* ModuleInfo = nullptr;  // not owned
    uint32_t Address = 0;
    AnsiString UnitName;
    AnsiString ClassName;
    AnsiString ProcedureName;
    int32_t LineNumber = 0;
};

// Unit, class, procedure and line from the debug tables of the address's
// module. False when they do not cover it, or when they are damaged.
bool FindSourceLine(uint32_t address, TTavrinDebugInfo& info);
// The address of a procedure ("Unit.Class.Method") of the reporter's
// module by the debug tables' procedure table; 0 when unknown.
uint32_t FindProcedureAddress(const AnsiString& name);
// Everything known of address: source position, else the module and the
// exported function that holds it.
void GetDebugInfo(uint32_t address, TTavrinDebugInfo& info);
// Unit, class and procedure from an exported function's name; false (info
// untouched) when the name tells nothing.
bool ParseExportedName(const AnsiString& name, TTavrinDebugInfo& info);
