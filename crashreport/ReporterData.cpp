// The reporter data of a module read into its record (see ReporterData.h).
#include "crashreport/ReporterData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crashreport/ByteReader.h"
#include "crashreport/Compression.h"
#include "vcl/HandleOwners.h"

const char* const TavrinDataResourceName = "TLDATA";

namespace {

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

// Reads the module's reporter data, or only its settings (the debug tables
// then wait for the first query that wants the whole record, TablesPending).
bool ReadData(TTavrinModuleInfo* info, TDataPart part) {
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

}  // namespace

bool ReadModuleData(TTavrinModuleInfo* info, bool settingsOnly) {
    return ReadData(info, settingsOnly ? TDataPart::Settings : TDataPart::Everything);
}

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

bool LoadModuleData(TTavrinModuleInfo* info) { return ReadModuleData(info, false); }

bool IsTavrinLogModule(HMODULE module) {
    const uint8_t* data;
    size_t size;
    if (FindDataResource(module, data, size)) return true;
    // Only the file's last bytes: the block itself may be megabytes.
    const AnsiString fileName = ModuleFileName(module);
    return !fileName.empty() && ReadAppendedBlock(fileName, nullptr);
}
