// The crash reporter's debug tables of one executable, from its debug information.
#include "tools/reporterdata/DebugTables.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include "crashreport/DebugLookup.h"

namespace {

// --- Reading the tools' text -----------------------------------------------------------

// One row of the decoded line table; Line < 0 ends a sequence at Address.
struct TLineRow {
    uint32_t Address;
    int Line;
    std::string File;
};

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParseNumber(const std::string& text, int base, unsigned long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, base);
    return *end == '\0';
}

// Rows look like "file.cpp   42   0x401a2c   [view] [x]", an end of sequence
// like "file.cpp   -   0x401b00". The row names its file itself: a heading
// "path/of/file.cpp:" is not repeated where a new sequence begins. File
// names with blanks are not supported.
std::vector<TLineRow> ParseDecodedLines(const std::vector<std::string>& text) {
    std::vector<TLineRow> rows;
    for (const std::string& line : text) {
        std::istringstream fields(line);
        std::string name, number, address;
        fields >> name >> number >> address;
        unsigned long lineNumber = 0, at = 0;
        const bool isEnd = number == "-";
        if (!address.empty() && (isEnd || ParseNumber(number, 10, lineNumber)) &&
            ParseNumber(address, 16, at)) {
            rows.push_back(
                {static_cast<uint32_t>(at), isEnd ? -1 : static_cast<int>(lineNumber), BaseName(name)});
        }
    }
    return rows;
}

// Code symbols of "nm -C": "0040150c T TFoo::Bar(int)".
std::map<uint32_t, std::string> ParseSymbols(const std::vector<std::string>& text, const TCodeRange& code) {
    std::map<uint32_t, std::string> procedures;
    for (const std::string& line : text) {
        const size_t typeAt = line.find(' ');
        if (typeAt == std::string::npos || line.size() < typeAt + 4 || line[typeAt + 2] != ' ') continue;
        const char type = line[typeAt + 1];
        const std::string name = line.substr(typeAt + 3);
        unsigned long address;
        if ((type != 'T' && type != 't') || name.empty() || name[0] == '.' ||
            !ParseNumber(line.substr(0, typeAt), 16, address) || address < code.Start || address >= code.End)
            continue;
        procedures.emplace(static_cast<uint32_t>(address), ProcedureName(name));  // first name of an address
    }
    return procedures;
}

// The program's own call of inlined library code: where, and in what.
struct TInlinedCall {
    std::string File;
    int Line;
    std::string Procedure;  // display name
};

// Lines "0x401a2c Tuner.cpp 42 TTuner::Step(int)".
std::map<uint32_t, TInlinedCall> ParseInlinedCalls(const std::vector<std::string>& text) {
    std::map<uint32_t, TInlinedCall> calls;
    for (const std::string& line : text) {
        std::istringstream fields(line);
        std::string address, file, number, function;
        fields >> address >> file >> number;
        std::getline(fields >> std::ws, function);
        unsigned long at = 0, lineNumber = 0;
        if (function.empty() || !ParseNumber(address, 16, at) || !ParseNumber(number, 10, lineNumber) ||
            lineNumber == 0)
            continue;
        calls[static_cast<uint32_t>(at)] = {BaseName(file), static_cast<int>(lineNumber),
                                            ProcedureName(function)};
    }
    return calls;
}

// --- Source ranges ---------------------------------------------------------------------------

// Code [Start, End) that belongs to one line of one file. Procedure, when
// set, names the function that the code was put in place for (inlined
// library code described by the program's call of it).
struct TSegment {
    uint32_t Start;
    uint32_t End;
    int Line;
    const std::string* File;
    const std::string* Procedure = nullptr;
};

// The segments of every sequence inside the code range, ascending and
// without overlaps (the linker's discarded duplicates sit outside the code
// or on top of code already described).
std::vector<TSegment> BuildSegments(const std::vector<TLineRow>& rows, const TCodeRange& code,
                                    const std::map<uint32_t, TInlinedCall>& inlined) {
    std::vector<TSegment> segments;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const TLineRow& row = rows[i];
        const TLineRow& next = rows[i + 1];
        // Several rows of one address: the last one describes its code.
        if (row.Line < 0 || next.Address <= row.Address) continue;
        if (row.Address < code.Start || next.Address > code.End) continue;
        const auto call = inlined.find(row.Address);
        if (call != inlined.end())
            segments.push_back(
                {row.Address, next.Address, call->second.Line, &call->second.File, &call->second.Procedure});
        else
            segments.push_back({row.Address, next.Address, row.Line, &row.File});
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const TSegment& a, const TSegment& b) { return a.Start < b.Start; });
    std::vector<TSegment> kept;
    for (const TSegment& s : segments)
        if (kept.empty() || s.Start >= kept.back().End) kept.push_back(s);
    return kept;
}

// --- Writing the tables ----------------------------------------------------------------------

class TBlockWriter {
public:
    std::vector<uint8_t> Bytes;

    void Byte(uint8_t v) { Bytes.push_back(v); }
    void Word(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void DWord(uint32_t v) {
        Word(uint16_t(v));
        Word(uint16_t(v >> 16));
    }
    void Name(const std::string& name) {
        const size_t length = std::min<size_t>(name.size(), 255);
        Byte(uint8_t(length));
        for (size_t i = 0; i < length; ++i) Byte(uint8_t(name[i]) ^ DebugNameKey);
    }
    void PatchDWord(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) Bytes[at + i] = uint8_t(v >> (8 * i));
    }
};

// The 4-byte record fields u: bits 16-27 address step (0xFFF for none),
// bits 0-15 line step, both less one. This value announces the 8-byte form.
constexpr uint32_t WideRecord = 0x0FFEFFFE;

// A record: the next addressStep bytes belong to the current line, then
// the line moves by lineStep. The smallest form that holds both is used.
void WriteStep(TBlockWriter& out, uint32_t addressStep, int lineStep) {
    const uint32_t a = addressStep - 1, s = uint32_t(lineStep - 1);
    if (addressStep >= 1 && addressStep <= 32 && lineStep >= 1 && lineStep <= 4) {
        out.Byte(uint8_t(a << 1 | s << 6));
    } else if (addressStep >= 1 && addressStep <= 128 && lineStep >= 1 && lineStep <= 32) {
        out.Word(uint16_t(0x3 | a << 4 | s << 11));
    } else {
        const uint32_t u = (a & 0xFFF) << 16 | (s & 0xFFFF);
        if (addressStep >= 1 && addressStep <= 4095 && u != WideRecord) {
            out.DWord(u << 4 | 0xB);
        } else {
            out.DWord(WideRecord << 4 | 0xB);
            out.Word(uint16_t(s));
            out.Word(uint16_t(a));
        }
    }
}

// A record of no code that names the procedure of the records after it.
void WriteNameRecord(TBlockWriter& out, const std::string& name) {
    out.DWord(0xFFFFFFFF);  // 4-byte form, name follows, address step 0, line step 0
    out.Name(name);
}

// The longest address step of one record.
constexpr uint32_t MaxAddressStep = 0x10000;

struct TUnit {
    std::vector<TSegment> Segments;
};

std::vector<TUnit> GroupUnits(const std::vector<TSegment>& segments) {
    std::vector<TUnit> units;
    for (const TSegment& s : segments) {
        const TSegment* last = units.empty() ? nullptr : &units.back().Segments.back();
        const bool joins = last != nullptr && *last->File == *s.File && last->End == s.Start &&
                           s.Line - last->Line >= -32768 && s.Line - last->Line <= 32767;
        if (!joins) units.emplace_back();
        units.back().Segments.push_back(s);
    }
    return units;
}

// "Class.Method" with the class left out when the records before already
// named it (".Method").
std::string RecordName(const std::string& procedure, std::string& rememberedClass) {
    const size_t dot = procedure.find('.');
    if (dot == std::string::npos) return procedure;
    const std::string cls = procedure.substr(0, dot);
    if (cls == rememberedClass) return procedure.substr(dot);
    rememberedClass = cls;
    return procedure;
}

// Where the function that holds a lambda ends in a demangled name: before
// its first "::{lambda" outside brackets; the whole name for other code.
size_t EnclosingFunctionEnd(const std::string& name) {
    const std::string lambda = "::{lambda";
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (depth == 0 && name.compare(i, lambda.size(), lambda) == 0) return i;
        if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
        if (c == '>' || c == ')' || c == ']' || c == '}') --depth;
    }
    return name.size();
}

}  // namespace

std::string ProcedureName(const std::string& demangled) {
    std::string name = demangled;
    // Mangled names that the tool could not read stay as they are.
    if (name.compare(0, 2, "_Z") == 0) return name;
    // A lambda's code ("Run(int)::{lambda(int)#1}::operator()(int) const",
    // or "::_FUN(int)" for the plain function it converts to) is named for
    // the function that holds it, whose source lines it shares.
    name = name.substr(0, EnclosingFunctionEnd(name));
    for (const char* prefix : {"non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ",
                               "transaction clone for "})
        if (name.compare(0, std::strlen(prefix), prefix) == 0) name.erase(0, std::strlen(prefix));
    for (size_t clone; (clone = name.rfind(" [clone ")) != std::string::npos && name.back() == ']';)
        name.erase(clone);
    // stdcall functions carry "@" and the byte count of their arguments.
    const size_t decoration = name.rfind('@');
    if (decoration != std::string::npos && decoration + 1 < name.size() &&
        name.find_first_not_of("0123456789", decoration + 1) == std::string::npos)
        name.erase(decoration);
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const char* suffix : {" const", " volatile", " &&", " &", " noexcept"}) {
            const size_t n = std::strlen(suffix);
            if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
                name.erase(name.size() - n);
                trimmed = true;
            }
        }
    }
    // The parameter list.
    if (!name.empty() && name.back() == ')') {
        int depth = 0;
        for (size_t i = name.size(); i-- > 0;) {
            depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
            if (depth == 0) {
                name.erase(i);
                break;
            }
        }
    }
    // Split at "::" outside brackets; a return type ends at a blank outside
    // them. "operator" takes the rest of the name, whatever it holds.
    std::vector<std::string> parts(1);
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (depth == 0 && parts.back().empty() && name.compare(i, 8, "operator") == 0 &&
            (i + 8 == name.size() ||
             !(std::isalnum(static_cast<unsigned char>(name[i + 8])) || name[i + 8] == '_'))) {
            parts.back() = name.substr(i);
            break;
        }
        if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
        if (c == '>' || c == ')' || c == ']' || c == '}') --depth;
        if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            parts.emplace_back();
            ++i;
        } else if (depth == 0 && c == ' ') {
            parts.assign(1, std::string());  // what came before was the return type
        } else {
            parts.back() += c;
        }
    }
    std::string cls;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "(anonymous namespace)" || parts[i].empty()) continue;
        cls += (cls.empty() ? "" : "::") + parts[i];
    }
    std::string procedure = parts.back();
    const size_t tag = procedure.find("[abi:");
    if (tag != std::string::npos) procedure.erase(tag, procedure.find(']', tag) - tag + 1);
    // The reporter splits names at dots.
    std::replace(cls.begin(), cls.end(), '.', '_');
    std::replace(procedure.begin(), procedure.end(), '.', '_');
    if (cls.empty()) return procedure;
    // Long template classes give way to the procedure within the 255 bytes
    // of a stored name; their end says most.
    const size_t room = procedure.size() < 254 ? 254 - procedure.size() : 0;
    if (cls.size() > room) cls.erase(0, cls.size() - room);
    return cls.empty() ? procedure : cls + "." + procedure;
}

TDebugTables BuildDebugTables(const std::vector<std::string>& decodedLines,
                              const std::vector<std::string>& symbols, const TCodeRange& code,
                              const std::vector<std::string>& inlinedCalls) {
    const std::vector<TLineRow> rows = ParseDecodedLines(decodedLines);
    const std::map<uint32_t, TInlinedCall> inlined = ParseInlinedCalls(inlinedCalls);
    const std::vector<TSegment> segments = BuildSegments(rows, code, inlined);
    if (segments.empty()) throw std::runtime_error("no source line information inside the code");
    const std::map<uint32_t, std::string> procedures = ParseSymbols(symbols, code);
    const std::vector<TUnit> units = GroupUnits(segments);
    const uint32_t offsetBase = code.ImageBase + TavrinCodeOffsetBase;

    TDebugTables tables;
    TBlockWriter out;
    // Procedure table: every procedure that starts on a source line.
    out.DWord(0);
    for (const TUnit& unit : units) {
        const std::string unitBase = BaseName(*unit.Segments.front().File);
        const std::string unitPrefix = unitBase.substr(0, unitBase.rfind('.')) + ".";
        for (const TSegment& s : unit.Segments) {
            const auto procedure = procedures.find(s.Start);
            if (procedure == procedures.end()) continue;
            const auto next = std::next(procedure);
            const uint32_t end = next == procedures.end() ? code.End : next->first;
            out.Name(unitPrefix + procedure->second);
            out.DWord(s.Start - offsetBase);
            out.DWord(end - s.Start);  // the procedure's size
            ++tables.Procedures;
        }
    }
    out.PatchDWord(0, uint32_t(out.Bytes.size() - 4));

    out.DWord(uint32_t(units.size()));
    for (const TUnit& unit : units) {
        const std::vector<TSegment>& s = unit.Segments;
        out.Name(BaseName(*s.front().File));
        out.DWord(uint32_t(s.front().Line));
        out.DWord(s.front().Start - offsetBase);
        out.DWord(s.back().End - s.front().Start);
        const size_t countAt = out.Bytes.size();
        out.DWord(0);
        std::string rememberedClass;
        // The procedure that the unit's code begins in, then each one that
        // begins inside it, and the functions that inlined code is
        // described in, with the procedure again after it.
        auto enclosing = procedures.upper_bound(s.front().Start);
        const std::string* current = nullptr;
        if (enclosing != procedures.begin()) current = &std::prev(enclosing)->second;
        if (s.front().Procedure) current = s.front().Procedure;
        if (current) {
            WriteNameRecord(out, RecordName(*current, rememberedClass));
            ++tables.LineRecords;
        }
        for (size_t i = 0; i < s.size(); ++i) {
            const auto procedure = procedures.find(s[i].Start);
            if (i > 0 && procedure != procedures.end()) current = nullptr;  // a new procedure begins
            const std::string* name = s[i].Procedure;
            if (!name) {
                enclosing = procedures.upper_bound(s[i].Start);
                name = enclosing != procedures.begin() ? &std::prev(enclosing)->second : nullptr;
            }
            if (i > 0 && name && (!current || *name != *current)) {
                WriteNameRecord(out, RecordName(*name, rememberedClass));
                ++tables.LineRecords;
                current = name;
            }
            if (i + 1 == s.size()) break;  // the unit's last range needs no record
            uint32_t length = s[i].End - s[i].Start;
            for (; length > MaxAddressStep; length -= MaxAddressStep, ++tables.LineRecords)
                WriteStep(out, MaxAddressStep, 0);
            WriteStep(out, length, s[i + 1].Line - s[i].Line);
            ++tables.LineRecords;
        }
        out.PatchDWord(countAt, uint32_t(out.Bytes.size() - countAt - 4));
    }
    tables.Units = int(units.size());
    tables.Block = std::move(out.Bytes);
    return tables;
}
