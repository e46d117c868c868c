// The crash reporter's view of the process: the modules list
// with each module's version, exported functions and reporter data (its
// settings and debug tables), and the lookup that names the unit,
// procedure and source line of a code address.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "crashreport/ReporterOptions.h"
#include "vcl/Lists.h"
#include "vcl/Streams.h"

// --- Settings of a module ----------------------------------------------------

// Starts (true) or stops (false) the freeze watchdog. Empty until the
// watchdog installs itself.
using TFreezeWatchdogSwitch = void (*)(bool start);
extern TFreezeWatchdogSwitch FreezeWatchdogSwitch;

// The settings object of a module record: publishes into the module
// channel and, as the reporter's own module's settings, switches the freeze
// watchdog with Active and FreezeActivate.
class TTavrinModuleOptionsEx : public TTavrinModuleOptions {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TTavrinModuleOptionsEx(const AnsiString& moduleName, bool storeShared);

    // Publishes the byte 1 and the options stream in the shared block of
    // the reporter's module. When another opening holds an older block too
    // small for the stream, the block says "no options" (byte 0) instead.
    void StoreSharedData() override;
    void SetActive(bool value) override;
    void SetFreezeActivate(bool value) override;

private:
    bool IsReporterModuleOptions() const;
};

// The suffix of a module channel's name.
extern const char* const ModuleChannelSuffix;

// --- Modules ------------------------------------------------------------------

enum TTavrinModuleType : uint8_t { mtUnknown, mtMainModule, mtRuntimePackage, mtOSLibrary };

struct TTavrinFunctionInfo {
    AnsiString Name;
    uint32_t Address = 0;
    int32_t Size = 0;  // estimated from the code, bytes
};

// A list that owns its records: Delete and Clear free them.
template <typename T>
class TTavrinOwningList : public TList {
public:
    ~TTavrinOwningList() override { Clear(); }
    void Clear() override {
        while (Count() > 0) Delete(0);
        TList::Clear();
    }
    void Delete(int index) override {
        T* item = GetItem(index);
        TList::Delete(index);
        delete item;
    }
    T* GetItem(int index) const { return static_cast<T*>(Get(index)); }
};

// Kept ascending by address.
class TTavrinFunctionsList : public TTavrinOwningList<TTavrinFunctionInfo> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // The function whose range (address to address + size, both included)
    // holds address, found by binary search over the starts: the last one
    // that starts at or below address, or, when the ones before it hold
    // address as well, the first of those. Null when that last one does not.
    TTavrinFunctionInfo* FindByAddress(uint32_t address) const;
};

// Where the units of a module's debug tables lie: a lookup finds the one
// unit that holds an address by binary search and reads only its records,
// instead of walking every unit before it. Made by the first lookup, and made
// anew when DebugData or DataVersion changes (another stream, buffer, size or
// version than it was made of).
struct TTavrinDebugIndex {
    struct TUnit {
        int64_t Start;  // first and last code offset of the unit
        int64_t Last;
        uint32_t Position;  // of the unit's name in the tables; in table order
    };
    // The tables it was made of.
    const TMemoryStream* Data = nullptr;
    const void* Memory = nullptr;
    int64_t Size = -1;
    uint16_t Version = 0;
    // Ascending by Start. Units that hold no code are left out, and so are
    // those behind damage in the tables: a walk from the start fails there.
    std::vector<TUnit> Units;
    std::vector<int64_t> Reach;  // Reach[i]: the highest Last of Units[0] to Units[i]
};

// What the reporter knows of one loaded module.
struct TTavrinModuleInfo {
    HMODULE Handle = nullptr;
    AnsiString FileName;
    AnsiString Description;  // FileDescription of the version resource
    AnsiString Version;      // "a.b.c.d", empty when absent or 0.0.0.0
    int32_t Size = 0;        // file size, low 32 bits
    std::unique_ptr<TTavrinFunctionsList> Functions;
    TTavrinModuleType ModuleType = mtUnknown;
    uint16_t DataVersion = 0;  // of the reporter data; TavrinLogCurrentVersion without
    uint8_t Reserved[8] = {};  // copied from the reporter data, not interpreted
    std::unique_ptr<TTavrinModuleOptionsEx> Options;
    std::unique_ptr<TMemoryStream> DebugData;  // absent without debug tables
    double FileDate = 0;                       // last write time, local, as a class-library date-time
    // Made during an enumeration: no exports, type or reporter data yet. The
    // first query outside one fills the record in where it is.
    bool Light = false;
    // Made for its settings alone (GetModuleSettings): DebugData is read by
    // the first query that wants the whole record.
    bool TablesPending = false;
    TTavrinDebugIndex DebugIndex;  // of DebugData, made by the first lookup
};

// The process's modules.
class TTavrinModulesList : public TTavrinOwningList<TTavrinModuleInfo> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
};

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
// The record of the module that holds address; null when none does.
TTavrinModuleInfo* GetModuleInfoByAddress(uint32_t address);
// Drops records of unloaded modules, adds every module of the process as a
// light record (no exports, no reporter data) and sorts by handle.
void BuildModulesList();
// Drops every record whose file changed since it was read.
void DropChangedModules();
// Makes and appends the record of module; false when it is no module.
bool AddModuleInfo(HMODULE module);
// Reads the module's reporter data (resource or appended block) into the
// record. False, with default options and no debug data, when there is none,
// it is damaged, or it would inflate beyond MaxInflatedDataSize.
bool LoadModuleData(TTavrinModuleInfo* info);
// Whether module carries reporter data (either carrier).
bool IsTavrinLogModule(HMODULE module);
// Whether module's image header marks it as a library.
bool IsDllModule(HMODULE module);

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

// --- Debug information -------------------------------------------------------------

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
