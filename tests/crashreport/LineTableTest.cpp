// The reporter data of this test program against the compiler's own line
// table: code addresses sampled over the whole table, as the toolchain's
// objdump prints it (the build writes that text beside the program), come
// back from the lookup with the same file and line; code of the library
// headers (the compiler's include folders, which the build names) with
// that line, or with a line of the program's own sources that called it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "crashreport/DebugLookup.h"
#include "tests/crashreport/ReporterTestSupport.h"

namespace {

// The line table's text, written by the build after the program is linked.
AnsiString LineTableFile() { return ProgramFolder() + "crashreport_tests.lines.txt"; }

// Code [Start, End) of one line of one file, as the table states it.
struct TLineRange {
    uint32_t Start;
    uint32_t End;
    int Line;
    std::string File;
    bool Library;  // the file lies in a library header folder
};

// Whether path lies in one of the compiler's include folders.
bool IsLibraryPath(const std::string& path) {
    const std::string folders = TUNER_LIBRARY_HEADER_FOLDERS;
    for (size_t from = 0; from < folders.size();) {
        size_t to = folders.find(':', from);
        if (to == std::string::npos) to = folders.size();
        const std::string folder = folders.substr(from, to - from) + "/";
        if (to > from && path.compare(0, folder.size(), folder) == 0) return true;
        from = to + 1;
    }
    return false;
}

// The blank-separated words of one line of text.
std::vector<std::string> Words(const char* from, const char* to) {
    std::vector<std::string> words;
    while (from < to) {
        while (from < to && (*from == ' ' || *from == '\t' || *from == '\r')) ++from;
        const char* start = from;
        while (from < to && *from != ' ' && *from != '\t' && *from != '\r') ++from;
        if (from > start) words.emplace_back(start, from);
    }
    return words;
}

bool IsDecimal(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool IsHexAddress(const std::string& s) {
    return s.size() > 2 && s.compare(0, 2, "0x") == 0 &&
           s.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
}

// Rows are "file  line  0xaddress  [view]  [x]"; "file  -  0xaddress" ends a
// sequence. A row holds from its address up to the next row's: of several
// rows at one address the last one describes the code there.
std::vector<TLineRange> ReadLineRanges(const TBytes& text) {
    std::vector<TLineRange> ranges;
    bool open = false;  // a row of the current sequence waits for its end
    TLineRange pending{};
    std::string heading;  // the path of the rows that follow
    const char* at = reinterpret_cast<const char*>(text.data());
    const char* const end = at + text.size();
    while (at < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (lineEnd == nullptr) lineEnd = end;
        const std::vector<std::string> words = Words(at, lineEnd);
        at = lineEnd + 1;
        if (!words.empty() && words.back().size() > 1 && words.back().back() == ':' && words.size() <= 2) {
            heading = words.back().substr(0, words.back().size() - 1);
            continue;
        }
        if (words.size() < 3 || !IsHexAddress(words[2]) || !(words[1] == "-" || IsDecimal(words[1])))
            continue;
        const auto address = static_cast<uint32_t>(std::stoul(words[2], nullptr, 16));
        if (open && address > pending.Start) {
            pending.End = address;
            ranges.push_back(pending);
        }
        open = words[1] != "-";
        if (open) {
            const size_t slash = words[0].find_last_of("/\\");
            const std::string file = slash == std::string::npos ? words[0] : words[0].substr(slash + 1);
            const size_t headingSlash = heading.find_last_of("/\\");
            const bool library =
                IsLibraryPath(heading) &&
                heading.substr(headingSlash == std::string::npos ? 0 : headingSlash + 1) == file;
            pending = {address, 0, std::stoi(words[1]), file, library};
        }
    }
    return ranges;
}

// The image base this program was linked for and its code section, from
// the head of its file.
struct TLinkedCode {
    uint32_t ImageBase = 0;
    uint32_t Start = 0;
    uint32_t End = 0;
};

TLinkedCode ReadLinkedCode() {
    char name[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    TFileStream file(name, fmOpenRead | fmShareDenyNone);
    TBytes head(4096);
    file.ReadBuffer(head.data(), int(head.size()));
    TLinkedCode code;
    uint32_t pe;
    std::memcpy(&pe, &head[0x3C], 4);
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, &head[pe], sizeof(nt));
    code.ImageBase = nt.OptionalHeader.ImageBase;
    const size_t sections =
        pe + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    for (int i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        std::memcpy(&section, &head[sections + i * sizeof(section)], sizeof(section));
        if ((section.Characteristics & IMAGE_SCN_CNT_CODE) == 0) continue;
        code.Start = code.ImageBase + section.VirtualAddress;
        code.End = code.Start + section.Misc.VirtualSize;
        break;
    }
    return code;
}

}  // namespace

TEST(LineTable, TheLookupAgreesWithTheCompilersLineTable) {
    const DWORD attributes = GetFileAttributesA(LineTableFile().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << LineTableFile() << " is missing: the build writes it";
    std::vector<TLineRange> ranges = ReadLineRanges(ReadFileBytes(LineTableFile()));
    const TLinkedCode code = ReadLinkedCode();
    ASSERT_GT(code.End, code.Start);
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TLineRange& a, const TLineRange& b) { return a.Start < b.Start; });

    // Only code that one range alone describes: the linker leaves the rows
    // of discarded duplicates behind, on top of other code or outside it.
    std::vector<const TLineRange*> alone;
    uint32_t reach = 0;  // the furthest end of the ranges before
    for (size_t i = 0; i < ranges.size(); ++i) {
        const TLineRange& r = ranges[i];
        const bool overlaps = r.Start < reach || (i + 1 < ranges.size() && ranges[i + 1].Start < r.End);
        reach = std::max(reach, r.End);
        if (!overlaps && r.Start >= code.Start && r.End <= code.End) alone.push_back(&r);
    }
    ASSERT_GT(alone.size(), 10000u) << "the line table reads as almost empty";

    // Both ends of evenly spread ranges, wherever this program was loaded.
    const uint32_t loaded = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    const size_t wanted = 2000, stride = std::max<size_t>(1, alone.size() / wanted);
    int compared = 0, differing = 0, described = 0;  // by the program's call
    for (size_t i = 0; i < alone.size(); i += stride) {
        const TLineRange& r = *alone[i];
        const AnsiString unit = r.File.find('.') == std::string::npos ? r.File + ".cpp" : r.File;
        for (uint32_t address : {r.Start, r.End - 1}) {
            ++compared;
            TTavrinDebugInfo info;
            const bool found = FindSourceLine(address - code.ImageBase + loaded, info);
            if (found && info.UnitName == unit && info.LineNumber == r.Line) continue;
            if (r.Library && found && info.UnitName != unit && info.LineNumber > 0) {
                ++described;
                continue;
            }
            if (++differing <= 10)
                ADD_FAILURE() << std::hex << "0x" << address << std::dec << ": the table says " << unit << ":"
                              << r.Line << ", the lookup "
                              << (found ? info.UnitName + ":" + IntToStr(info.LineNumber)
                                        : AnsiString("nothing"));
        }
    }
    EXPECT_EQ(differing, 0) << "of " << compared << " addresses";
    EXPECT_GT(described, 0) << "no library code described by the program's call";
    EXPECT_GE(compared, 2 * int(wanted));
}
