// DebugTables: the crash reporter's debug tables of one executable, made from
// the compiler's own debug information as the MinGW binutils print it:
// "objdump --dwarf=decodedline --wide" (source lines) and "nm -C --defined-only"
// (procedure names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The code that the tables may describe: [Start, End) as loaded addresses.
struct TCodeRange {
    uint32_t ImageBase = 0;
    uint32_t Start = 0;
    uint32_t End = 0;
};

// A procedure's display name: "Class.Method" or the bare function name, from
// a demangled C++ name ("ns::TFoo::Bar(int) const" gives "ns::TFoo.Bar").
std::string ProcedureName(const std::string& demangled);

struct TDebugTables {
    std::vector<uint8_t> Block;  // procedure table, unit count, units
    int Units = 0;
    int LineRecords = 0;
    int Procedures = 0;
};

// Builds the tables from the text of the two tools. Raises std::runtime_error
// when the text holds no source line inside the code range.
//
// inlinedCalls names, for code whose line lies in a library header (the
// C++ library's or the system's) put in place inside the program's own
// functions, the program's innermost call of it, one line each:
// "<address> <file> <line> <demangled function>" (reporterdata.sh makes
// them with addr2line -i). The code of such an address is described as
// that line of that file, in that function.
TDebugTables BuildDebugTables(const std::vector<std::string>& decodedLines,
                              const std::vector<std::string>& symbols, const TCodeRange& code,
                              const std::vector<std::string>& inlinedCalls = {});
