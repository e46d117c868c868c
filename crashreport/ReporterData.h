// The reporter data that a module carries: where it lies (a resource or a
// block appended to the file), its settings and debug tables read into the
// module's record, and the settings another module published for it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/ModuleRecords.h"

// The reporter data: a resource "TLDATA" of type RCDATA (magic, version,
// reserved, payload; compressed from version 450), or a block appended to
// the file (version, reserved, payload, length, magic).
extern const char* const TavrinDataResourceName;
constexpr uint32_t TavrinDataMagic = 0x000FAB10;
constexpr uint16_t FirstCompressedDataVersion = 450;
constexpr int TavrinDataHeaderSize = 14;  // resource: magic, version, reserved
// The most that a compressed resource may inflate to: many times the largest
// real block, and little enough that a damaged or hostile resource cannot
// exhaust the process's memory.
constexpr uint32_t MaxInflatedDataSize = 64u << 20;

// Reads the module's reporter data into the record, or with settingsOnly
// only its settings (the debug tables then wait for LoadPendingTables,
// TablesPending). False, with default options and no debug data, when there
// is none, it is damaged, or it would inflate beyond MaxInflatedDataSize.
// Settings that another module published for this one override its own.
bool ReadModuleData(TTavrinModuleInfo* info, bool settingsOnly);
// Reads the debug tables that a record's settings were read without. The
// settings as they stand now stay; tables that cannot be read leave the
// record without any, as damaged data does.
void LoadPendingTables(TTavrinModuleInfo& info);
// Reads the module's reporter data (resource or appended block) into the
// record. False, with default options and no debug data, when there is none,
// it is damaged, or it would inflate beyond MaxInflatedDataSize.
bool LoadModuleData(TTavrinModuleInfo* info);
// Whether module carries reporter data (either carrier).
bool IsTavrinLogModule(HMODULE module);
