// The debug lookup over the modules' debug tables (see DebugLookup.h).
#include "crashreport/DebugLookup.h"

#include <algorithm>
#include <vector>

#include "crashreport/ByteReader.h"

namespace {

// A length byte and that many scrambled bytes.
AnsiString ReadName(TByteReader& reader) {
    const uint8_t length = reader.Byte();
    reader.Skip(length);
    AnsiString name(reinterpret_cast<const char*>(reader.Current() - length), length);
    for (char& c : name) c = static_cast<char>(c ^ DebugNameKey);
    return name;
}

// One line record: A bytes of code belong to the current line, then the
// line moves by S; a procedure name may follow.
struct TLineRecord {
    uint32_t AddressStep;
    int16_t LineStep;
    bool NameFollows;
};

TLineRecord ReadLineRecord(TByteReader& reader, uint16_t version) {
    const uint8_t first = reader.Byte();
    if ((first & 1) == 0) return {((first >> 1) & 0x1Fu) + 1, int16_t(((first >> 6) & 3) + 1), false};
    if ((first & 3) == 1) return {((first >> 2) & 7u) + 1, int16_t(((first >> 5) & 7) + 1), true};
    const bool name = (first & 4) != 0;
    if ((first & 8) == 0) {
        const uint32_t w = first | (uint32_t(reader.Byte()) << 8);
        return {((w >> 4) & 0x7Fu) + 1, int16_t(((w >> 11) & 0x1F) + 1), name};
    }
    uint32_t v = first;
    for (int shift = 8; shift < 32; shift += 8) v |= uint32_t(reader.Byte()) << shift;
    const uint32_t u = v >> 4;
    if (u == 0x0FFEFFFE && version >= 423) {
        const uint16_t lineField = reader.Word();
        const uint16_t addressField = reader.Word();
        return {uint32_t(addressField) + 1, int16_t(uint16_t(lineField + 1)), name};
    }
    const uint32_t addressField = (u >> 16) & 0xFFF;
    return {addressField == 0xFFF ? 0 : addressField + 1, int16_t(uint16_t((u & 0xFFFF) + 1)), name};
}

// The class and procedure that a record's name gives.
struct TProcedureNames {
    AnsiString Class;
    AnsiString RememberedClass;
    AnsiString Procedure;  // the name that applies to the current record
    AnsiString LastRead;
};

void ApplyRecordName(TProcedureNames& names, const AnsiString& name) {
    AnsiString procedure;
    if (!name.empty() && name[0] == '.') {
        names.Class = names.RememberedClass;
        procedure = name.substr(1);
    } else {
        const size_t dot = name.find('.');
        names.Class = dot == AnsiString::npos ? AnsiString() : name.substr(0, dot);
        procedure = dot == AnsiString::npos ? name : name.substr(dot + 1);
    }
    if (!procedure.empty() && procedure[0] == '@') procedure[0] = '_';
    if (!names.Class.empty()) names.RememberedClass = names.Class;
    if (names.Procedure.empty()) names.Procedure = procedure;
    names.LastRead = procedure;
}

// The debug tables of a module of data version version, positioned at the
// unit count (behind the procedure table from version 405).
TByteReader UnitTables(const TTavrinModuleInfo& info) {
    TByteReader reader(static_cast<const uint8_t*>(info.DebugData->Memory()),
                       static_cast<size_t>(info.DebugData->Size()));
    if (info.DataVersion >= 405) reader.Skip(reader.DWord());
    return reader;
}

// The index of the module's tables, made when there is none yet or when the
// tables were replaced since. Every unit's head is read once, as a walk from
// the start reads them.
const TTavrinDebugIndex& DebugIndexOf(TTavrinModuleInfo& module) {
    TTavrinDebugIndex& index = module.DebugIndex;
    TMemoryStream* data = module.DebugData.get();
    if (index.Data == data && index.Memory == data->Memory() && index.Size == data->Size() &&
        index.Version == module.DataVersion)
        return index;
    index = TTavrinDebugIndex();
    index.Data = data;
    index.Memory = data->Memory();
    index.Size = data->Size();
    index.Version = module.DataVersion;
    try {
        TByteReader reader = UnitTables(module);
        const uint32_t units = reader.DWord();
        // A unit's head takes 17 bytes at least: a damaged count reserves no more.
        index.Units.reserve(std::min<size_t>(units, reader.Remaining() / 17));
        for (uint32_t unit = 0; unit < units; ++unit) {
            const auto position = static_cast<uint32_t>(reader.Position());
            reader.Skip(reader.Byte());  // the name
            reader.Int();                // the first line
            const int64_t start = reader.Int();
            const int64_t size = reader.Int();
            reader.Skip(reader.DWord());  // checks that the records are all there
            if (size > 0) index.Units.push_back({start, start + size - 1, position});
        }
    } catch (const EReadError&) {
        // The units behind the damage stay out.
    }
    std::stable_sort(index.Units.begin(), index.Units.end(),
                     [](const TTavrinDebugIndex::TUnit& a, const TTavrinDebugIndex::TUnit& b) {
                         return a.Start < b.Start;
                     });
    index.Reach.resize(index.Units.size());
    for (size_t i = 0; i < index.Units.size(); ++i)
        index.Reach[i] = i == 0 ? index.Units[i].Last : std::max(index.Reach[i - 1], index.Units[i].Last);
    return index;
}

// The position of the first unit in the tables whose range holds target;
// false when none does.
bool FindUnit(const TTavrinDebugIndex& index, int64_t target, uint32_t& position) {
    const auto& units = index.Units;
    // The units that start at or below target, from the last one back while
    // any of them still reaches it; with tables that a build writes, that is
    // one unit.
    size_t i =
        size_t(std::upper_bound(units.begin(), units.end(), target,
                                [](int64_t t, const TTavrinDebugIndex::TUnit& u) { return t < u.Start; }) -
               units.begin());
    bool found = false;
    while (i-- > 0 && index.Reach[i] >= target) {
        if (units[i].Last >= target && (!found || units[i].Position < position)) {
            position = units[i].Position;
            found = true;
        }
    }
    return found;
}

bool FindInDebugTables(TTavrinModuleInfo& module, uint32_t address, TTavrinDebugInfo& info) {
    // Offsets of the tables count from the image base plus 0x1000.
    const int64_t target = int64_t(address) - int64_t(uintptr_t(module.Handle)) - TavrinCodeOffsetBase;
    uint32_t position = 0;
    if (!FindUnit(DebugIndexOf(module), target, position)) return false;
    TByteReader reader(static_cast<const uint8_t*>(module.DebugData->Memory()),
                       static_cast<size_t>(module.DebugData->Size()));
    reader.Skip(position);
    AnsiString unitName = ReadName(reader);
    if (unitName.find('.') == AnsiString::npos) unitName += ".cpp";
    // Wide enough that damaged records cannot overflow it.
    int64_t line = reader.Int();
    const int64_t start = reader.Int();
    const int64_t size = reader.Int();
    const uint32_t recordBytes = reader.DWord();
    reader.Skip(recordBytes);  // checks that the records are all there
    TByteReader records(reader.Current() - recordBytes, recordBytes);
    TProcedureNames names;
    int64_t offset = start;
    const auto found = [&](int64_t last) {
        if (target < offset || target > last) return false;
        info.DebugDetail = ddSourceCode;
        info.ModuleInfo = &module;
        info.Address = address;
        info.UnitName = unitName;
        info.ClassName = names.Class;
        info.ProcedureName = names.Procedure;
        info.LineNumber = static_cast<int32_t>(line);
        return true;
    };
    while (records.Remaining() > 0) {
        const TLineRecord record = ReadLineRecord(records, module.DataVersion);
        if (record.NameFollows) ApplyRecordName(names, ReadName(records));
        if (found(offset + int64_t(record.AddressStep) - 1)) return true;
        names.Procedure = names.LastRead;
        line += record.LineStep;
        offset += record.AddressStep;
    }
    return found(start + size - 1);
}

// Splits "Unit.Proc" or "Unit.Class.Proc" of an exported name.
bool SplitExportedName(const AnsiString& name, TTavrinDebugInfo& info) {
    std::vector<AnsiString> parts(1);
    for (char c : name) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 2 && parts.size() != 3) return false;
    info.DebugDetail = ddUnitAndProcedure;
    info.UnitName = parts[0] + ".pas";
    info.ClassName = parts.size() == 3 ? parts[1] : AnsiString();
    info.ProcedureName = parts.back();
    return true;
}

}  // namespace

// --- Debug information ----------------------------------------------------------------------

bool FindSourceLine(uint32_t address, TTavrinDebugInfo& info) {
    TTavrinModuleInfo* module = GetModuleInfoByAddress(address);
    if (module == nullptr || module->DebugData == nullptr) return false;
    try {
        return FindInDebugTables(*module, address, info);
    } catch (const EReadError&) {
        return false;  // damaged tables: less detail, not a failed report
    }
}

uint32_t FindProcedureAddress(const AnsiString& name) {
    const TTavrinModuleInfo* module = GetModuleInfo(ReporterModule());
    if (module == nullptr || module->DebugData == nullptr || module->DataVersion < 405) return 0;
    try {
        TByteReader reader(static_cast<const uint8_t*>(module->DebugData->Memory()),
                           static_cast<size_t>(module->DebugData->Size()));
        const uint32_t tableBytes = reader.DWord();
        reader.Skip(tableBytes);
        TByteReader table(reader.Current() - tableBytes, tableBytes);
        while (table.Remaining() > 0) {
            const AnsiString entry = ReadName(table);
            const uint32_t offset = table.DWord();
            table.DWord();  // the procedure's size: not needed here
            if (entry == name)
                return static_cast<uint32_t>(uintptr_t(module->Handle)) + TavrinCodeOffsetBase + offset;
        }
    } catch (const EReadError&) {}
    return 0;
}

void GetDebugInfo(uint32_t address, TTavrinDebugInfo& info) {
    if (FindSourceLine(address, info)) return;
    info = TTavrinDebugInfo();
    info.Address = address;
    TTavrinModuleInfo* module = GetModuleInfoByAddress(address);
    if (module == nullptr) return;
    info.DebugDetail = ddModule;
    info.ModuleInfo = module;
    if (module->Functions == nullptr) return;
    if (const TTavrinFunctionInfo* function = module->Functions->FindByAddress(address))
        ParseExportedName(function->Name, info);
}

bool ParseExportedName(const AnsiString& name, TTavrinDebugInfo& info) {
    if (name.empty()) return false;
    TTavrinDebugInfo parsed = info;
    if (name[0] == '@') {
        const size_t dollar = name.find('$');
        if (name.size() < 2 || name[1] == '$' || dollar == AnsiString::npos) return false;
        AnsiString s = name.substr(0, dollar);
        if (s.back() == '@') s.pop_back();
        s.erase(0, 1);
        const size_t pair = s.find("@@");
        if (pair != AnsiString::npos) s[pair + 1] = '_';
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '@') s[i++] = '.';  // the character after it is not examined
        if (!SplitExportedName(s, parsed)) return false;
    } else if (name[0] == '?') {
        return false;
    } else if (name.find('.') != AnsiString::npos) {
        if (!SplitExportedName(name.substr(0, name.find('@')), parsed)) return false;
    } else {
        parsed.DebugDetail = ddProcedure;
        parsed.UnitName.clear();
        parsed.ClassName.clear();
        parsed.ProcedureName = name;
    }
    if (!parsed.ProcedureName.empty() && parsed.ProcedureName[0] == '@') parsed.ProcedureName[0] = '_';
    info = parsed;
    return true;
}
