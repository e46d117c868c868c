// reporterdata: writes the crash reporter's data of an executable or
// library after it is linked: the default settings stream and the debug
// tables made from the module's own debug information.
//
//   reporterdata embed    <module> <lines.txt> <symbols.txt> <inlined.txt>
//   reporterdata resource <module> <lines.txt> <symbols.txt> <inlined.txt> <out.bin>
//
// Both write the compressed TLDATA resource: "embed" puts it into the module
// file (replacing one that is there already), "resource" writes it to a file
// for a second link. lines.txt is "objdump --dwarf=decodedline --wide",
// symbols.txt "nm -C --defined-only" of the module as linked, with its debug
// information, inlined.txt the program's own calls of library code put in
// place in its functions (see DebugTables.h), from addr2line -i
// (reporterdata.sh runs them, and may strip the module before the resource
// goes in: the code stays where the tables say).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "crashreport/Options.h"
#include "crashreport/Compression.h"
#include "crashreport/DebugLookup.h"
#include "crashreport/ReporterData.h"
#include "tools/reporterdata/DebugTables.h"

namespace {

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// The file name of a path that may use either slash (the build passes
// "Z:/..." paths).
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("/\\:") + 1); }

std::vector<uint8_t> ReadFileBytes(const AnsiString& fileName) {
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(bytes, bytes + stream.Size());
}

std::vector<std::string> ReadTextLines(const AnsiString& fileName) {
    TStringList lines;
    lines.LoadFromFile(fileName);
    std::vector<std::string> result;
    result.reserve(lines.Count());
    for (int i = 0; i < lines.Count(); ++i) result.push_back(lines.Get(i));
    return result;
}

template <typename T>
T At(const std::vector<uint8_t>& file, size_t offset) {
    if (offset + sizeof(T) > file.size()) Fail("the file is no complete PE image");
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// The code range of a 32-bit PE image. The reporter counts code offsets from
// the image base plus 0x1000, so the code must start there.
TCodeRange ReadCodeRange(const std::vector<uint8_t>& file) {
    if (At<uint16_t>(file, 0) != IMAGE_DOS_SIGNATURE) Fail("no MZ header");
    const uint32_t pe = At<uint32_t>(file, 0x3C);
    if (At<uint32_t>(file, pe) != IMAGE_NT_SIGNATURE) Fail("no PE header");
    const auto header = At<IMAGE_FILE_HEADER>(file, pe + 4);
    const auto optional = At<IMAGE_OPTIONAL_HEADER32>(file, pe + 4 + sizeof(IMAGE_FILE_HEADER));
    if (header.Machine != IMAGE_FILE_MACHINE_I386 || optional.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        Fail("not a 32-bit x86 image");
    const size_t sections = pe + 4 + sizeof(IMAGE_FILE_HEADER) + header.SizeOfOptionalHeader;
    for (int i = 0; i < header.NumberOfSections; ++i) {
        const auto section = At<IMAGE_SECTION_HEADER>(file, sections + i * sizeof(IMAGE_SECTION_HEADER));
        if ((section.Characteristics & IMAGE_SCN_CNT_CODE) == 0) continue;
        if (section.VirtualAddress != TavrinCodeOffsetBase)
            Fail(Format(
                "the first code section starts at 0x%x, not at 0x%x: the crash reporter's code offsets "
                "would be wrong",
                {section.VirtualAddress, TavrinCodeOffsetBase}));
        TCodeRange code;
        code.ImageBase = optional.ImageBase;
        code.Start = optional.ImageBase + section.VirtualAddress;
        code.End = code.Start + section.Misc.VirtualSize;
        return code;
    }
    Fail("no code section");
}

void WriteDWord(TStream& stream, uint32_t v) { stream.WriteBuffer(&v, 4); }

// Settings stream (the defaults), then the debug tables with their length.
std::vector<uint8_t> BuildPayload(const TDebugTables& tables) {
    TMemoryStream payload;
    TTavrinModuleOptions options(AnsiString(), false);
    options.SaveToStream(&payload);
    WriteDWord(payload, static_cast<uint32_t>(tables.Block.size()));
    payload.WriteBuffer(tables.Block.data(), static_cast<int>(tables.Block.size()));
    const auto* bytes = static_cast<const uint8_t*>(payload.Memory());
    return std::vector<uint8_t>(bytes, bytes + payload.Size());
}

// The block's head: data version and the reserved bytes.
void WriteDataHeader(TStream& stream) {
    const uint16_t version = TavrinLogCurrentVersion;
    const uint8_t reserved[8] = {};
    stream.WriteBuffer(&version, 2);
    stream.WriteBuffer(reserved, 8);
}

// Magic, version, reserved, then the compressed payload.
std::vector<uint8_t> ResourceBytes(const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> packed = ZCompress(payload.data(), payload.size());
    TMemoryStream stream;
    WriteDWord(stream, TavrinDataMagic);
    WriteDataHeader(stream);
    stream.WriteBuffer(packed.data(), static_cast<int>(packed.size()));
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(bytes, bytes + stream.Size());
}

size_t WriteResource(const AnsiString& fileName, const std::vector<uint8_t>& resource) {
    TFileStream stream(fileName, fmCreate);
    stream.WriteBuffer(resource.data(), static_cast<int>(resource.size()));
    return resource.size();
}

// Where the file header keeps the COFF symbol table's file position.
size_t SymbolTablePointerAt(const std::vector<uint8_t>& file) { return At<uint32_t>(file, 0x3C) + 4 + 8; }

// The raw bytes of the first code section.
std::vector<uint8_t> CodeBytes(const std::vector<uint8_t>& file) {
    const uint32_t pe = At<uint32_t>(file, 0x3C);
    const auto header = At<IMAGE_FILE_HEADER>(file, pe + 4);
    const size_t sections = pe + 4 + sizeof(IMAGE_FILE_HEADER) + header.SizeOfOptionalHeader;
    for (int i = 0; i < header.NumberOfSections; ++i) {
        const auto section = At<IMAGE_SECTION_HEADER>(file, sections + i * sizeof(IMAGE_SECTION_HEADER));
        if ((section.Characteristics & IMAGE_SCN_CNT_CODE) == 0) continue;
        if (size_t(section.PointerToRawData) + section.SizeOfRawData > file.size()) Fail("the code is cut");
        const auto* first = file.data() + section.PointerToRawData;
        return std::vector<uint8_t>(first, first + section.SizeOfRawData);
    }
    Fail("no code section");
}

// Puts the resource into the module file through the system's resource
// update. When the module has resources already, the update moves the
// sections behind them and carries the bytes behind the last section along,
// but leaves the file header's pointer to those bytes (the COFF symbol and
// string tables, where the binutils read long section names) where it was:
// it is set to where they went. A module without resources gets a new last
// section, and the tables stay in place.
size_t EmbedResource(const AnsiString& fileName, const std::vector<uint8_t>& before,
                     const std::vector<uint8_t>& resource) {
    const uint32_t symbols = At<uint32_t>(before, SymbolTablePointerAt(before));
    if (symbols > before.size()) Fail("the symbol table lies beyond the file's end");
    HANDLE update = BeginUpdateResourceA(fileName.c_str(), FALSE);
    if (update == nullptr)
        Fail(Format("cannot open the module for a resource update (error %u)", {uint32_t(GetLastError())}));
    const bool added =
        UpdateResourceA(update, RT_RCDATA, TavrinDataResourceName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                        const_cast<uint8_t*>(resource.data()), DWORD(resource.size()));
    if (!EndUpdateResourceA(update, !added) || !added)
        Fail(Format("the resource update failed (error %u)", {uint32_t(GetLastError())}));
    const std::vector<uint8_t> after = ReadFileBytes(fileName);
    if (CodeBytes(after) != CodeBytes(before)) Fail("the resource update changed the code");
    if (symbols == 0) return resource.size();
    const size_t tail = before.size() - symbols;
    const auto tablesAt = [&](size_t at) {
        return at + tail <= after.size() &&
               std::equal(before.begin() + symbols, before.end(), after.begin() + at);
    };
    if (tablesAt(symbols)) return resource.size();
    if (after.size() < tail || !tablesAt(after.size() - tail))
        Fail("the resource update lost the symbol table");
    TFileStream stream(fileName, fmOpenReadWrite | fmShareExclusive);
    stream.Seek(static_cast<int64_t>(SymbolTablePointerAt(after)), soFromBeginning);
    WriteDWord(stream, static_cast<uint32_t>(after.size() - tail));
    return resource.size();
}

int Run(const std::vector<AnsiString>& args) {
    const bool embed = args.size() == 5 && args[0] == "embed";
    const bool resource = args.size() == 6 && args[0] == "resource";
    if (!embed && !resource) {
        std::fprintf(
            stderr,
            "usage: reporterdata embed <module> <lines.txt> <symbols.txt> <inlined.txt>\n"
            "       reporterdata resource <module> <lines.txt> <symbols.txt> <inlined.txt> <out.bin>\n");
        return 2;
    }
    const AnsiString& module = args[1];
    const std::vector<uint8_t> file = ReadFileBytes(module);
    const TCodeRange code = ReadCodeRange(file);
    const TDebugTables tables =
        BuildDebugTables(ReadTextLines(args[2]), ReadTextLines(args[3]), code, ReadTextLines(args[4]));
    const std::vector<uint8_t> resourceBytes = ResourceBytes(BuildPayload(tables));
    const size_t written =
        embed ? EmbedResource(module, file, resourceBytes) : WriteResource(args[5], resourceBytes);
    std::printf("reporterdata: %s: %d units, %d line records, %d procedures; TLDATA resource of %u bytes%s\n",
                FileNameOf(module).c_str(), tables.Units, tables.LineRecords, tables.Procedures,
                static_cast<unsigned>(written), embed ? " in the module" : "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<AnsiString>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reporterdata: %s: %s\n", argc > 2 ? FileNameOf(argv[2]).c_str() : "", e.what());
        return 1;
    }
}
