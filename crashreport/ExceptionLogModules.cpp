// The crash reporter's modules list and the lookup of a code address.
#include "crashreport/ExceptionLogModules.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crashreport/Compression.h"
#include "vcl/HandleOwners.h"

TFreezeWatchdogSwitch FreezeWatchdogSwitch = nullptr;
const char* const ModuleChannelSuffix = "MODULE";
const char* const TavrinDataResourceName = "TLDATA";

const TClassInfo TTavrinModuleOptionsEx::ClassInfo{"TTavrinModuleOptionsEx",
                                                   &TTavrinModuleOptions::ClassInfo};
const TClassInfo TTavrinFunctionsList::ClassInfo{"TTavrinFunctionsList", &TList::ClassInfo};
const TClassInfo TTavrinModulesList::ClassInfo{"TTavrinModulesList", &TList::ClassInfo};
const TClassInfo THModuleStream::ClassInfo{"THModuleStream", &TMemoryStream::ClassInfo};

namespace {

// The process-wide modules list and whether BuildModulesList is walking.
TTavrinModulesList* modulesList = nullptr;
bool enumerating = false;

// The reporter's own module channel, closed when the process ends.
struct TOwnChannel {
    TSharedBlock Block;
    ~TOwnChannel() { DeleteSharedBlock(Block); }
} ownChannel;

bool IsNTPlatform() { return (GetVersion() & 0x80000000u) == 0; }

uint8_t* ModuleBase(HMODULE module) { return reinterpret_cast<uint8_t*>(module); }

}  // namespace

// --- TTavrinModuleOptionsEx ---------------------------------------------------------

TTavrinModuleOptionsEx::TTavrinModuleOptionsEx(const AnsiString& moduleName, bool storeShared)
    : TTavrinModuleOptions(moduleName, storeShared) {
    // The base constructor's publication could not reach this class yet.
    SaveToSharedData();
}

void TTavrinModuleOptionsEx::StoreSharedData() {
    TMemoryStream data;
    const uint8_t published = 1;
    data.WriteBuffer(&published, 1);
    SaveToStream(&data);
    const auto size = static_cast<uint32_t>(data.Size());
    DeleteSharedBlock(ownChannel.Block);
    ownChannel.Block = CreateSharedBlock(ReporterModule(), ModuleChannelSuffix, size);
    TSharedBlock& block = ownChannel.Block;
    if (!block.Assigned()) return;
    if (size > block.Capacity) {
        // Another opening keeps an older, smaller block alive; a cut stream
        // would read as damaged, so publish none until it is released.
        block.Data[0] = 0;
        return;
    }
    std::memcpy(block.Data, data.Memory(), size);
    const uint32_t total = size + 4;
    std::memcpy(block.Data - 4, &total, 4);
}

bool TTavrinModuleOptionsEx::IsReporterModuleOptions() const {
    if (modulesList == nullptr) return false;
    for (int i = 0; i < modulesList->Count(); ++i) {
        const TTavrinModuleInfo* info = modulesList->GetItem(i);
        if (info->Handle == ReporterModule()) return info->Options.get() == this;
    }
    return false;
}

void TTavrinModuleOptionsEx::SetActive(bool value) {
    const bool switchWatchdog = value != Active() && IsReporterModuleOptions();
    TTavrinModuleOptions::SetActive(value);
    if (switchWatchdog && FreezeWatchdogSwitch != nullptr) FreezeWatchdogSwitch(Active() && FreezeActivate());
}

void TTavrinModuleOptionsEx::SetFreezeActivate(bool value) {
    const bool switchWatchdog = value != FreezeActivate() && IsReporterModuleOptions();
    TTavrinModuleOptions::SetFreezeActivate(value);
    if (switchWatchdog && FreezeWatchdogSwitch != nullptr) FreezeWatchdogSwitch(Active() && FreezeActivate());
}

// --- Lists ---------------------------------------------------------------------------

TTavrinFunctionInfo* TTavrinFunctionsList::FindByAddress(uint32_t address) const {
    // The last function that starts at or below address...
    int low = 0, high = Count() - 1, found = -1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (GetItem(mid)->Address <= address) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    const auto holds = [&](int i) {
        const TTavrinFunctionInfo* f = GetItem(i);
        return f->Address <= address && uint64_t(address) <= uint64_t(f->Address) + uint32_t(f->Size);
    };
    if (found < 0 || !holds(found)) return nullptr;
    // ...or the first of those before it that hold address as well.
    while (found > 0 && holds(found - 1)) --found;
    return GetItem(found);
}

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

// --- Reporter data -----------------------------------------------------------------------

// A bounds-checked little-endian reader over bytes it does not own; reading
// past the end raises EReadError.
class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }
    const uint8_t* Current() const { return data_ + position_; }
    void Skip(size_t count) {
        Need(count);
        position_ += count;
    }
    uint8_t Byte() { return static_cast<uint8_t>(Value(1)); }
    uint16_t Word() { return static_cast<uint16_t>(Value(2)); }
    uint32_t DWord() { return Value(4); }
    int32_t Int() { return static_cast<int32_t>(Value(4)); }
    // A length byte and that many scrambled bytes.
    AnsiString Name() {
        const uint8_t length = Byte();
        Need(length);
        AnsiString name(reinterpret_cast<const char*>(Current()), length);
        for (char& c : name) c = static_cast<char>(c ^ DebugNameKey);
        position_ += length;
        return name;
    }

private:
    void Need(size_t count) const {
        if (count > Remaining()) throw EReadError("Stream read error");
    }
    uint32_t Value(int bytes) {
        Need(bytes);
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data_[position_ + i];
        position_ += bytes;
        return v;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// A read-only stream over bytes it does not own.
class TReadOnlyStream : public TCustomMemoryStream {
public:
    TReadOnlyStream(const void* data, size_t size) {
        SetPointer(const_cast<void*>(data), static_cast<int32_t>(size));
    }
    int Write(const void*, int) override { return 0; }
};

// What a read of the reporter data takes from it.
enum class TDataPart { Everything, Settings, Tables };

// Settings stream, then a length D and D bytes of debug tables. Reading
// only the tables passes the settings by without changing the record's.
void ReadPayload(TTavrinModuleInfo& info, const uint8_t* payload, size_t size, TDataPart part) {
    TReadOnlyStream stream(payload, size);
    LastTavrinVersion = info.DataVersion;
    if (part == TDataPart::Tables) {
        TTavrinModuleOptions passed(AnsiString(), false);
        passed.LoadFromStream(&stream);
    } else {
        info.Options->LoadFromStream(&stream);
    }
    if (part == TDataPart::Settings) return;
    TByteReader rest(payload + stream.Position(), size - static_cast<size_t>(stream.Position()));
    const uint32_t debugSize = rest.DWord();
    rest.Skip(debugSize);  // checks that the tables are all there
    auto debug = std::make_unique<TMemoryStream>();
    debug->WriteBuffer(rest.Current() - debugSize, static_cast<int>(debugSize));
    debug->SetPosition(0);
    info.DebugData = std::move(debug);
}

void ReadDataHeader(TTavrinModuleInfo& info, TByteReader& header) {
    info.DataVersion = header.Word();
    for (uint8_t& b : info.Reserved) b = header.Byte();
}

// The TLDATA resource's bytes, when the module has it and it starts with the
// magic.
bool FindDataResource(HMODULE module, const uint8_t*& data, size_t& size) {
    HRSRC resource = FindResourceA(module, TavrinDataResourceName, RT_RCDATA);
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    data = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    size = resource != nullptr ? SizeofResource(module, resource) : 0;
    uint32_t magic = 0;
    if (data == nullptr || size < 4) return false;
    std::memcpy(&magic, data, 4);
    return magic == TavrinDataMagic;
}

// The settings of a compressed block are read from the start of what it
// inflates to: this much first, more when they reach further.
constexpr size_t SettingsStartSize = 64u << 10;

bool LoadResourceData(TTavrinModuleInfo& info, TDataPart part) {
    const uint8_t* data;
    size_t size;
    if (!FindDataResource(info.Handle, data, size)) return false;
    TByteReader reader(data, size);
    reader.Skip(4);
    ReadDataHeader(info, reader);
    if (info.DataVersion < FirstCompressedDataVersion) {
        ReadPayload(info, reader.Current(), reader.Remaining(), part);
        return true;
    }
    if (part == TDataPart::Settings) {
        for (size_t count = SettingsStartSize;; count *= 4) {
            const std::vector<uint8_t> start = ZDecompressStart(reader.Current(), reader.Remaining(),
                                                                std::min<size_t>(count, MaxInflatedDataSize));
            if (start.empty()) return false;
            try {
                ReadPayload(info, start.data(), start.size(), part);
                return true;
            } catch (const EReadError&) {
                // Settings cut off by the end of what was inflated are read
                // again from more; those cut off by the stream's end are damaged.
                if (start.size() < count || count >= MaxInflatedDataSize) throw;
            }
        }
    }
    const std::vector<uint8_t> payload =
        ZDecompress(reader.Current(), reader.Remaining(), MaxInflatedDataSize);
    if (payload.empty()) return false;
    ReadPayload(info, payload.data(), payload.size(), part);
    return true;
}

// Whether a module file ends with the magic of an appended block; then,
// when block is given, the block's L bytes, L checked against the file (a
// cut block comes back empty).
bool ReadAppendedBlock(const AnsiString& fileName, std::vector<uint8_t>* block) {
    TKernelHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart < 8) return false;
    const auto readAt = [&](int64_t offset, void* buffer, DWORD count) {
        LARGE_INTEGER at;
        at.QuadPart = offset;
        DWORD read = 0;
        return SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) &&
               ReadFile(file.Get(), buffer, count, &read, nullptr) && read == count;
    };
    uint32_t tail[2];  // length, magic
    if (!readAt(size.QuadPart - 8, tail, 8) || tail[1] != TavrinDataMagic) return false;
    if (block == nullptr) return true;
    block->clear();
    if (uint64_t(tail[0]) + 8 > uint64_t(size.QuadPart)) return true;  // carries data, but it is cut
    block->resize(tail[0]);
    return block->empty() || readAt(size.QuadPart - 8 - tail[0], block->data(), tail[0]);
}

bool LoadAppendedData(TTavrinModuleInfo& info, TDataPart part) {
    std::vector<uint8_t> block;
    if (!ReadAppendedBlock(info.FileName, &block)) return false;
    TByteReader reader(block.data(), block.size());
    ReadDataHeader(info, reader);
    ReadPayload(info, reader.Current(), reader.Remaining(), part);
    return true;
}

// Settings that another module published for this one override its own.
void LoadPublishedOptions(TTavrinModuleInfo& info) {
    TSharedBlock block = CreateSharedBlock(info.Handle, ModuleChannelSuffix, 0);
    if (!block.Assigned()) return;
    uint32_t total = 0;
    std::memcpy(&total, block.Data - 4, 4);
    const uint32_t size = std::min(total - 4, block.Capacity);
    if (total >= 5 && block.Data[0] != 0) {
        TReadOnlyStream stream(block.Data + 1, size - 1);
        // Read into a copy: a damaged block must not leave half-read settings.
        TTavrinModuleOptions published(AnsiString(), false);
        LastTavrinVersion = TavrinLogCurrentVersion;
        try {
            published.LoadFromStream(&stream);
            info.Options->Assign(&published);
        } catch (const Exception&) {}
    }
    DeleteSharedBlock(block);
}

// --- Debug tables ----------------------------------------------------------------------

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
    AnsiString unitName = reader.Name();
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
        if (record.NameFollows) ApplyRecordName(names, records.Name());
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

// --- Modules list ------------------------------------------------------------------------

TTavrinModulesList* TavrinModulesList() { return modulesList; }

void FreeTavrinModulesList() { FreeAndNil(modulesList); }

namespace {

// Reads the module's reporter data, or only its settings (the debug tables
// then wait for the first query that wants the whole record, TablesPending).
bool ReadModuleData(TTavrinModuleInfo* info, TDataPart part) {
    bool loaded = false;
    info->TablesPending = false;
    try {
        loaded = LoadResourceData(*info, part) || LoadAppendedData(*info, part);
    } catch (...) {
        // A damaged block, or one that no memory holds: the module counts as
        // one without reporter data.
        loaded = false;
    }
    if (!loaded) {
        info->DebugData.reset();
        info->Options->SetToDefaultOptions();
        return false;
    }
    info->TablesPending = part == TDataPart::Settings;
    if (info->Handle != ReporterModule()) LoadPublishedOptions(*info);
    return true;
}

// Reads the debug tables that a record's settings were read without. The
// settings as they stand now stay; tables that cannot be read leave the
// record without any, as damaged data does.
void LoadPendingTables(TTavrinModuleInfo& info) {
    info.TablesPending = false;
    const uint16_t lastVersion = LastTavrinVersion;
    try {
        if (!LoadResourceData(info, TDataPart::Tables) && !LoadAppendedData(info, TDataPart::Tables))
            info.DebugData.reset();
    } catch (...) {
        info.DebugData.reset();
    }
    LastTavrinVersion = lastVersion;
}

// The record of module, light during an enumeration; null when it is no
// module. With settingsOnly its debug tables wait (TablesPending).
std::unique_ptr<TTavrinModuleInfo> MakeModuleInfo(HMODULE module, bool settingsOnly = false) {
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
    info->Options = std::make_unique<TTavrinModuleOptionsEx>(fileName, true);
    const bool loaded = !enumerating && ReadModuleData(info.get(), settingsOnly ? TDataPart::Settings
                                                                                : TDataPart::Everything);
    if (!loaded) {
        info->DataVersion = TavrinLogCurrentVersion;
        std::fill(std::begin(info->Reserved), std::end(info->Reserved), 0);
        info->DebugData.reset();
    }
    return info;
}

// The record of module, made or filled in on demand; with settingsOnly a
// record is neither given its debug tables nor made with them.
TTavrinModuleInfo* FindModuleInfo(HMODULE module, bool settingsOnly) {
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
        std::unique_ptr<TTavrinModuleInfo> full = MakeModuleInfo(module, settingsOnly);
        if (full == nullptr) return nullptr;
        *info = std::move(*full);
        return info;
    }
    if (enumerating) return nullptr;
    std::unique_ptr<TTavrinModuleInfo> info = MakeModuleInfo(module, settingsOnly);
    if (info == nullptr) return nullptr;
    modulesList->Add(info.release());
    return modulesList->GetItem(modulesList->Count() - 1);
}

}  // namespace

TTavrinModuleInfo* GetModuleInfo(HMODULE module) { return FindModuleInfo(module, false); }

TTavrinModuleInfo* GetModuleSettings(HMODULE module) { return FindModuleInfo(module, true); }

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

bool LoadModuleData(TTavrinModuleInfo* info) { return ReadModuleData(info, TDataPart::Everything); }

bool IsTavrinLogModule(HMODULE module) {
    const uint8_t* data;
    size_t size;
    if (FindDataResource(module, data, size)) return true;
    // Only the file's last bytes: the block itself may be megabytes.
    const AnsiString fileName = ModuleFileName(module);
    return !fileName.empty() && ReadAppendedBlock(fileName, nullptr);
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
            const AnsiString entry = table.Name();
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
