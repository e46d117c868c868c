// lookup_bench: what one debug-information lookup costs on a module that
// carries reporter data: the median and the 99th percentile over a few
// thousand code addresses of that module, and what the first lookup (the one
// that meets the tables first) cost on its own.
//
//   lookup_bench [module] [addresses]
//
// The module (by default crashreport_tests.exe beside this program) is
// mapped without running any of its code.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crashreport/DebugLookup.h"
#include "vcl/HandleOwners.h"

namespace {

double Microseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return 1e6 * double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

double Percentile(std::vector<double> values, double share) {
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[at];
}

AnsiString DefaultModule() {
    char name[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    return ExtractFilePath(name) + "crashreport_tests.exe";
}

// The unit count of the tables, behind the procedure table.
uint32_t UnitCount(const TTavrinModuleInfo& info) {
    const auto* bytes = static_cast<const uint8_t*>(info.DebugData->Memory());
    const auto size = uint32_t(info.DebugData->Size());
    uint32_t at = 0, value = 0;
    if (info.DataVersion >= 405) {
        if (size < 4) return 0;
        std::memcpy(&value, bytes, 4);
        at = 4 + value;
    }
    if (at > size || size - at < 4) return 0;
    std::memcpy(&value, bytes + at, 4);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const AnsiString moduleName = argc > 1 ? AnsiString(argv[1]) : DefaultModule();
    const int count = argc > 2 ? std::atoi(argv[2]) : 4000;
    if (count < 1) {
        std::fprintf(stderr, "usage: lookup_bench [module] [addresses]\n");
        return 2;
    }
    // Freed last, after the modules list that describes it.
    const TLibraryHandle library(LoadLibraryExA(moduleName.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    const HMODULE module = library.Get();
    if (module == nullptr) {
        std::fprintf(stderr, "lookup_bench: cannot map %s (error %lu)\n", moduleName.c_str(), GetLastError());
        return 1;
    }
    const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
    const uint32_t codeStart = base + nt->OptionalHeader.BaseOfCode;
    const uint32_t codeSize = nt->OptionalHeader.SizeOfCode;

    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    const TTavrinModuleInfo* info = GetModuleInfo(module);
    QueryPerformanceCounter(&t1);
    if (info == nullptr || info->DebugData == nullptr) {
        std::fprintf(stderr, "lookup_bench: %s carries no debug tables\n", moduleName.c_str());
        return 1;
    }
    std::printf("module %s: %u bytes of debug tables, %u units, %u bytes of code; record made in %.1f ms\n",
                ExtractFileName(moduleName).c_str(), unsigned(info->DebugData->Size()),
                unsigned(UnitCount(*info)), unsigned(codeSize), Microseconds(t0, t1, frequency) / 1000);

    // Addresses spread over the whole code, the same ones on every run.
    std::vector<uint32_t> addresses(static_cast<size_t>(count));
    uint32_t seed = 2024;
    for (uint32_t& a : addresses) {
        seed = seed * 1103515245u + 12345u;
        a = codeStart + uint32_t((uint64_t(seed) * codeSize) >> 32);
    }

    TTavrinDebugInfo result;
    QueryPerformanceCounter(&t0);
    GetDebugInfo(addresses[0], result);
    QueryPerformanceCounter(&t1);
    const double first = Microseconds(t0, t1, frequency);

    // Addresses outside every unit cost most when the tables are walked.
    std::vector<double> costs, withLine, withoutLine;
    costs.reserve(addresses.size());
    uint32_t digest = 2166136261u;  // of every answer, to compare two builds' lookups
    const auto mix = [&digest](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            digest = (digest ^ static_cast<const uint8_t*>(data)[i]) * 16777619u;
    };
    for (uint32_t address : addresses) {
        QueryPerformanceCounter(&t0);
        GetDebugInfo(address, result);
        QueryPerformanceCounter(&t1);
        const double cost = Microseconds(t0, t1, frequency);
        costs.push_back(cost);
        (result.DebugDetail == ddSourceCode ? withLine : withoutLine).push_back(cost);
        mix(&result.DebugDetail, 1);
        mix(&result.LineNumber, 4);
        for (const AnsiString* text : {&result.UnitName, &result.ClassName, &result.ProcedureName})
            mix(text->c_str(), text->size() + 1);
    }
    std::printf("first lookup %.1f us; answers digest %08x\n", first, unsigned(digest));
    std::printf("%-22s %8s %12s %12s\n", "lookups", "count", "median_us", "p99_us");
    const auto row = [](const char* what, const std::vector<double>& values) {
        if (values.empty()) return;
        std::printf("%-22s %8u %12.2f %12.2f\n", what, unsigned(values.size()), Percentile(values, 0.5),
                    Percentile(values, 0.99));
    };
    row("all", costs);
    row("with a source line", withLine);
    row("outside every unit", withoutLine);
    FreeTavrinModulesList();
    return 0;
}
