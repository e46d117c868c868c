// The crash reporter's modules list: the record of every module of the
// process, made on demand or by a walk over the process's modules, with its
// version, exported functions and reporter data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "crashreport/ModuleRecords.h"
#include "vcl/Streams.h"

// A read-only window onto the process's memory from address on.
class THModuleStream : public TMemoryStream {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit THModuleStream(const void* address);
    ~THModuleStream() override;
    // Reads count bytes only when all of them are readable; true when
    // exactly count bytes were read.
    bool ReadChecked(void* buffer, int count);
};

// The process-wide modules list; null until the first query.
TTavrinModulesList* TavrinModulesList();
// Frees the list (the reporter's shutdown).
void FreeTavrinModulesList();

// The record of module, made on demand; null when it is no module. A record
// stays where it is as long as the list keeps it: lookups hand out pointers
// to it.
TTavrinModuleInfo* GetModuleInfo(HMODULE module);
// The record of module as far as its settings go: made, or found, without
// reading the debug tables of the reporter data, which the first
// GetModuleInfo of the module reads. Null when it is no module.
TTavrinModuleInfo* GetModuleSettings(HMODULE module);
// The same, a record made now given options as its settings object (its
// settings are read into it); a record that is there keeps its own.
TTavrinModuleInfo* GetModuleSettings(HMODULE module, std::unique_ptr<TTavrinModuleOptionsEx> options);
// The record of the module that holds address; null when none does.
TTavrinModuleInfo* GetModuleInfoByAddress(uint32_t address);
// Drops records of unloaded modules, adds every module of the process as a
// light record (no exports, no reporter data) and sorts by handle.
void BuildModulesList();
// Drops every record whose file changed since it was read.
void DropChangedModules();
// Makes and appends the record of module; false when it is no module.
bool AddModuleInfo(HMODULE module);
// Whether module's image header marks it as a library.
bool IsDllModule(HMODULE module);
