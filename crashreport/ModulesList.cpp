// The crash reporter's modules list (see ModulesList.h).
#include "crashreport/ModulesList.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crashreport/ReporterData.h"
#include "vcl/HandleOwners.h"

const TClassInfo THModuleStream::ClassInfo{"THModuleStream", &TMemoryStream::ClassInfo};

namespace {

// The process-wide modules list and whether BuildModulesList is walking.
TTavrinModulesList* modulesList = nullptr;
bool enumerating = false;

bool IsNTPlatform() { return (GetVersion() & 0x80000000u) == 0; }

uint8_t* ModuleBase(HMODULE module) { return reinterpret_cast<uint8_t*>(module); }

}  // namespace

// --- THModuleStream ------------------------------------------------------------------

THModuleStream::THModuleStream(const void* address) { SetPointer(const_cast<void*>(address), 0x7FFFFFFF); }

THModuleStream::~THModuleStream() { SetPointer(nullptr, 0); }

bool THModuleStream::ReadChecked(void* buffer, int count) {
    if (count < 0) return false;
    const auto* at = static_cast<const uint8_t*>(Memory()) + Position();
    if (!IsReadableMemory(at, static_cast<size_t>(count))) return false;
    return Read(buffer, count) == count;
}

namespace {

// --- Image headers ------------------------------------------------------------------

// The PE header's offset and file header of a module image in memory.
bool ReadImageFileHeader(HMODULE module, uint32_t& peOffset, IMAGE_FILE_HEADER& fileHeader) {
    THModuleStream image(module);
    uint16_t mz = 0;
    uint32_t signature = 0;
    if (!image.ReadChecked(&mz, 2) || mz != IMAGE_DOS_SIGNATURE) return false;
    image.SetPosition(0x3C);
    if (!image.ReadChecked(&peOffset, 4) || peOffset == 0) return false;
    image.SetPosition(peOffset);
    if (!image.ReadChecked(&signature, 4) || signature != IMAGE_NT_SIGNATURE) return false;
    return image.ReadChecked(&fileHeader, sizeof(fileHeader));
}

bool HasRCData(HMODULE module, const char* name) { return FindResourceA(module, name, RT_RCDATA) != nullptr; }

TTavrinModuleType ReadModuleType(HMODULE module, const AnsiString& fileName) {
    uint32_t peOffset;
    IMAGE_FILE_HEADER fileHeader;
    if (!ReadImageFileHeader(module, peOffset, fileHeader)) return mtUnknown;
    if ((fileHeader.Characteristics & IMAGE_FILE_DLL) == 0) return mtMainModule;
    TLibraryHandle data(LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (data && HasRCData(data.Get(), "PACKAGEINFO") && HasRCData(data.Get(), "PACKAGEOPTIONS"))
        return mtRuntimePackage;
    return mtOSLibrary;
}

// --- Exported functions ------------------------------------------------------------

bool IsReturnByte(uint8_t b) { return b == 0xC2 || b == 0xC3 || b == 0xCA || b == 0xCB; }

// The function's size guessed from its code: up to its first return, or,
// for a function that sets up a frame (push ebp), up to the return behind
// the frame's end (pop ebp or leave).
int32_t EstimateFunctionSize(const uint8_t* function, const uint8_t* codeStart, const uint8_t* codeLast) {
    if (IntoIDE() || function < codeStart) return 1;
    if (function <= codeLast && *function == 0x55) {
        for (const uint8_t* p = function + 1; p < codeLast; ++p)
            if ((*p == 0x5D || *p == 0xC9) && IsReturnByte(p[1]))
                return static_cast<int32_t>(p + 1 - function);
        return 1;
    }
    for (const uint8_t* p = function; p <= codeLast; ++p)
        if (IsReturnByte(*p)) return static_cast<int32_t>(p - function);
    return 1;
}

// A NUL-terminated name of at most 255 characters in module memory.
AnsiString ReadImageName(const uint8_t* at) {
    // Usually all 256 bytes are readable; near the end of the image the name
    // is read up to the first byte that is not.
    const bool whole = IsReadableMemory(at, 256);
    AnsiString name;
    while (name.size() < 255 && (whole || IsReadableMemory(at + name.size(), 1)) && at[name.size()] != 0)
        name += static_cast<char>(at[name.size()]);
    return name;
}

void ReadExportedFunctions(HMODULE module, TTavrinFunctionsList& functions) {
    uint8_t* base = ModuleBase(module);
    THModuleStream image(module);
    uint32_t peOffset = 0;
    image.SetPosition(0x3C);
    if (!image.ReadChecked(&peOffset, 4)) return;
    IMAGE_NT_HEADERS32 headers;
    if (!IsReadableMemory(base + peOffset, 248)) return;
    std::memcpy(&headers, base + peOffset, sizeof(headers));
    const uint8_t* codeStart = base + headers.OptionalHeader.BaseOfCode;
    const uint32_t codeSize = headers.OptionalHeader.SizeOfCode;
    if (codeSize == 0 || !IsReadableMemory(codeStart, codeSize)) return;
    const uint8_t* codeLast = codeStart + codeSize - 1;

    const uint32_t exportRva =
        headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
    bool inSection = false;
    for (int i = 0; i < headers.FileHeader.NumberOfSections && !inSection; ++i) {
        IMAGE_SECTION_HEADER section;
        image.SetPosition(peOffset + 248 + 40 * i);
        if (!image.ReadChecked(&section, sizeof(section))) return;
        inSection = section.VirtualAddress <= exportRva &&
                    exportRva < section.VirtualAddress + section.Misc.VirtualSize;
    }
    if (!inSection) return;

    IMAGE_EXPORT_DIRECTORY directory;
    image.SetPosition(exportRva);
    if (!image.ReadChecked(&directory, sizeof(directory)) || directory.Characteristics != 0) return;
    const uint32_t count = std::min(directory.NumberOfFunctions, directory.NumberOfNames);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameRva;
        image.SetPosition(directory.AddressOfNames + 4 * i);
        if (!image.ReadChecked(&nameRva, 4)) break;
        const AnsiString name = ReadImageName(base + nameRva);
        auto* address = reinterpret_cast<const uint8_t*>(GetProcAddress(module, name.c_str()));
        if (name.empty() || address == nullptr) continue;
        // Outside NT an export may be a stub that pushes the real address and
        // jumps to a thunk.
        if (!IsNTPlatform() && IsReadableMemory(address, 6) && address[0] == 0x68 && address[5] == 0xE9) {
            uint32_t pushed;
            std::memcpy(&pushed, address + 1, 4);
            address = reinterpret_cast<const uint8_t*>(pushed);
        }
        auto* function = new TTavrinFunctionInfo;
        function->Name = name;
        function->Address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
        function->Size = EstimateFunctionSize(address, codeStart, codeLast);
        functions.Add(function);
    }
    functions.Sort([](void* a, void* b) {
        const uint32_t x = static_cast<TTavrinFunctionInfo*>(a)->Address;
        const uint32_t y = static_cast<TTavrinFunctionInfo*>(b)->Address;
        return x < y ? -1 : x > y ? 1 : 0;
    });
}

// --- Files ------------------------------------------------------------------------------

// Days from 1601-01-01 (file times) to 1899-12-30 (class-library dates).
constexpr double FileTimeDaysToDateTime = 109205.0;

// Last write time (local, at DOS resolution) and size of a file; false when
// the file is not found.
bool ReadFileDateAndSize(const AnsiString& fileName, double& date, int32_t& size) {
    WIN32_FIND_DATAA data;
    // Only the first entry is wanted: the search closes at once.
    if (!TFindHandle(FindFirstFileA(fileName.c_str(), &data))) return false;
    size = static_cast<int32_t>(data.nFileSizeLow);
    FILETIME local, dosRounded;
    WORD dosDate, dosTime;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, &dosDate, &dosTime) ||
        !DosDateTimeToFileTime(dosDate, dosTime, &dosRounded))
        return false;
    const uint64_t ticks = (uint64_t(dosRounded.dwHighDateTime) << 32) | dosRounded.dwLowDateTime;
    date = static_cast<double>(ticks) / 864000000000.0 - FileTimeDaysToDateTime;
    return true;
}

double FileDate(const AnsiString& fileName) {
    double date = 0;
    int32_t size = 0;
    return ReadFileDateAndSize(fileName, date, size) ? date : 0;
}

void ReadVersionInfo(TTavrinModuleInfo& info) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(info.FileName.c_str(), &handle);
    if (size == 0) return;
    std::vector<uint8_t> data(size);
    if (!GetFileVersionInfoA(info.FileName.c_str(), 0, size, data.data())) return;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        const auto* translation = static_cast<const WORD*>(value);
        const AnsiString key = "\\StringFileInfo\\" + IntToHex(translation[0], 4) +
                               IntToHex(translation[1], 4) + "\\FileDescription";
        // Bounded by the value's length: a damaged resource may lack the NUL.
        if (VerQueryValueA(data.data(), key.c_str(), &value, &length) && length > 1) {
            const auto* text = static_cast<const char*>(value);
            info.Description = AnsiString(text, strnlen(text, length));
        }
    }
    if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        const AnsiString version =
            Format("%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                   HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        if (version != "0.0.0.0") info.Version = version;
    }
}

}  // namespace

// --- Modules list ------------------------------------------------------------------------

TTavrinModulesList* TavrinModulesList() { return modulesList; }

void FreeTavrinModulesList() { FreeAndNil(modulesList); }

namespace {

// The record of module, light during an enumeration; null when it is no
// module. With settingsOnly its debug tables wait (TablesPending).
std::unique_ptr<TTavrinModuleInfo> MakeModuleInfo(HMODULE module, bool settingsOnly = false,
                                                  std::unique_ptr<TTavrinModuleOptionsEx> options = nullptr) {
    const AnsiString fileName = ModuleFileName(module);
    if (fileName.empty()) return nullptr;
    auto info = std::make_unique<TTavrinModuleInfo>();
    info->Handle = module;
    info->FileName = fileName;
    info->Light = enumerating;
    ReadFileDateAndSize(fileName, info->FileDate, info->Size);
    ReadVersionInfo(*info);
    info->Functions = std::make_unique<TTavrinFunctionsList>();
    if (!enumerating) {
        if (module != GetModuleHandleA(nullptr)) ReadExportedFunctions(module, *info->Functions);
        info->ModuleType = ReadModuleType(module, fileName);
    }
    info->Options = options ? std::move(options) : std::make_unique<TTavrinModuleOptionsEx>(fileName, true);
    const bool loaded = !enumerating && ReadModuleData(info.get(), settingsOnly);
    if (!loaded) {
        info->DataVersion = TavrinLogCurrentVersion;
        std::fill(std::begin(info->Reserved), std::end(info->Reserved), 0);
        info->DebugData.reset();
    }
    return info;
}

// The record of module, made or filled in on demand; with settingsOnly a
// record is neither given its debug tables nor made with them.
TTavrinModuleInfo* FindModuleInfo(HMODULE module, bool settingsOnly,
                                  std::unique_ptr<TTavrinModuleOptionsEx> options = nullptr) {
    if (modulesList == nullptr) modulesList = new TTavrinModulesList;
    for (int i = 0; i < modulesList->Count(); ++i) {
        TTavrinModuleInfo* info = modulesList->GetItem(i);
        if (info->Handle != module) continue;
        // A full record is kept even when the module's header could not be
        // read: reading it again would give the same.
        if (!info->Light || enumerating) {
            if (info->TablesPending && !enumerating && !settingsOnly) LoadPendingTables(*info);
            return info;
        }
        // A light record is filled in where it is, so that what points at it
        // stays valid. A module unloaded since gets none; the next
        // BuildModulesList drops its record.
        std::unique_ptr<TTavrinModuleInfo> full = MakeModuleInfo(module, settingsOnly, std::move(options));
        if (full == nullptr) return nullptr;
        *info = std::move(*full);
        return info;
    }
    if (enumerating) return nullptr;
    std::unique_ptr<TTavrinModuleInfo> info = MakeModuleInfo(module, settingsOnly, std::move(options));
    if (info == nullptr) return nullptr;
    modulesList->Add(info.release());
    return modulesList->GetItem(modulesList->Count() - 1);
}

}  // namespace

TTavrinModuleInfo* GetModuleInfo(HMODULE module) { return FindModuleInfo(module, false); }

TTavrinModuleInfo* GetModuleSettings(HMODULE module) { return FindModuleInfo(module, true); }

TTavrinModuleInfo* GetModuleSettings(HMODULE module, std::unique_ptr<TTavrinModuleOptionsEx> options) {
    return FindModuleInfo(module, true, std::move(options));
}

TTavrinModuleInfo* GetModuleInfoByAddress(uint32_t address) {
    MEMORY_BASIC_INFORMATION memory;
    if (VirtualQuery(reinterpret_cast<const void*>(uintptr_t(address)), &memory, sizeof(memory)) == 0 ||
        memory.State != MEM_COMMIT || memory.AllocationBase == nullptr)
        return nullptr;
    return GetModuleInfo(static_cast<HMODULE>(memory.AllocationBase));
}

bool AddModuleInfo(HMODULE module) {
    std::unique_ptr<TTavrinModuleInfo> info = MakeModuleInfo(module);
    if (info == nullptr) return false;
    if (modulesList == nullptr) modulesList = new TTavrinModulesList;
    modulesList->Add(info.release());
    return true;
}

bool IsDllModule(HMODULE module) {
    uint32_t peOffset;
    IMAGE_FILE_HEADER fileHeader;
    if (!ReadImageFileHeader(module, peOffset, fileHeader)) {
        // The question then is whether this code itself lives in a library.
        return module != ReporterModule() && IsDllModule(ReporterModule());
    }
    return (fileHeader.Characteristics & IMAGE_FILE_DLL) != 0;
}

namespace {

// Hands every module of the process to add; a missing library or function
// ends the walk silently.
template <typename TAdd>
void WalkProcessModules(const TAdd& add) {
    if (IsNTPlatform()) {
        using TEnumProcessModules = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
        TLibraryHandle psapi(LoadLibraryA("PSAPI.DLL"));
        auto enumModules = psapi ? reinterpret_cast<TEnumProcessModules>(reinterpret_cast<void*>(
                                       GetProcAddress(psapi.Get(), "EnumProcessModules")))
                                 : nullptr;
        TKernelHandle process(
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId()));
        DWORD needed = 0;
        if (enumModules == nullptr || !process || !enumModules(process.Get(), nullptr, 0, &needed)) return;
        std::vector<HMODULE> modules(needed / sizeof(HMODULE));
        if (modules.empty() ||
            !enumModules(process.Get(), modules.data(), DWORD(modules.size() * sizeof(HMODULE)), &needed))
            return;
        modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
        for (HMODULE module : modules) add(module);
    } else {
        using TSnapshot = HANDLE(WINAPI*)(DWORD, DWORD);
        using TModuleWalk = BOOL(WINAPI*)(HANDLE, MODULEENTRY32*);
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        auto snapshot = reinterpret_cast<TSnapshot>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "CreateToolhelp32Snapshot")));
        auto first =
            reinterpret_cast<TModuleWalk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Module32First")));
        auto next =
            reinterpret_cast<TModuleWalk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Module32Next")));
        if (snapshot == nullptr || first == nullptr || next == nullptr) return;
        TKernelHandle modules(snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId()));
        if (!modules) return;
        static_assert(sizeof(MODULEENTRY32) == 548, "the walk functions want the ANSI entry");
        MODULEENTRY32 entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = first(modules.Get(), &entry); more; more = next(modules.Get(), &entry))
            add(entry.hModule);
    }
}

}  // namespace

void BuildModulesList() {
    if (modulesList == nullptr) modulesList = new TTavrinModulesList;
    for (int i = modulesList->Count() - 1; i >= 0; --i)
        if (ModuleFileName(modulesList->GetItem(i)->Handle).empty()) modulesList->Delete(i);

    {
        struct TEnumerating {
            TEnumerating() { enumerating = true; }
            ~TEnumerating() { enumerating = false; }
        } walking;
        WalkProcessModules([](HMODULE module) {
            for (int i = 0; i < modulesList->Count(); ++i)
                if (modulesList->GetItem(i)->Handle == module) return;
            AddModuleInfo(module);
        });
    }
    // Sorted even when the walk ended early: records made on demand were
    // appended in any order.
    modulesList->Sort([](void* a, void* b) {
        const auto x = reinterpret_cast<uintptr_t>(static_cast<TTavrinModuleInfo*>(a)->Handle);
        const auto y = reinterpret_cast<uintptr_t>(static_cast<TTavrinModuleInfo*>(b)->Handle);
        return x < y ? -1 : x > y ? 1 : 0;
    });
}

void DropChangedModules() {
    if (modulesList == nullptr) return;
    for (int i = modulesList->Count() - 1; i >= 0; --i) {
        const TTavrinModuleInfo* info = modulesList->GetItem(i);
        if (FileDate(info->FileName) != info->FileDate) modulesList->Delete(i);
    }
}
