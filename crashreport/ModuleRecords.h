// The records that the crash reporter keeps of the process's modules: a
// module's version, exported functions, settings and debug tables, and the
// lists that own them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "crashreport/ModuleOptions.h"
#include "vcl/Lists.h"
#include "vcl/Streams.h"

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
