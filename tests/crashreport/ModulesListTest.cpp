// The modules list on real modules under Wine, and the reporter data in
// both carriers, whole and damaged.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

#include "crashreport/Compression.h"
#include "crashreport/DebugLookup.h"
#include "crashreport/ReporterData.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/crashreport/testlib/TestLib.h"

namespace {

uint32_t AddressOf(FARPROC code) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code)); }

const TTavrinFunctionInfo* FindFunction(const TTavrinModuleInfo& info, const char* name) {
    for (int i = 0; i < info.Functions->Count(); ++i)
        if (info.Functions->GetItem(i)->Name == name) return info.Functions->GetItem(i);
    return nullptr;
}

int64_t FileSize(const AnsiString& fileName) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data)) return -1;
    return data.nFileSizeLow;
}

}  // namespace

// Every test starts from an empty modules list: a record outlives the
// unloading of its module until the list is rebuilt.
class Modules : public testing::Test {
protected:
    void SetUp() override { FreeTavrinModulesList(); }
    void TearDown() override { FreeTavrinModulesList(); }
};

TEST_F(Modules, TheTestProgramIsTheMainModuleWithItsData) {
    const HMODULE program = GetModuleHandleA(nullptr);
    EXPECT_EQ(ReporterModule(), program);
    TTavrinModuleInfo* info = GetModuleInfo(program);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->FileName, ProgramFolder() + "crashreport_tests.exe");
    EXPECT_EQ(info->Size, FileSize(info->FileName));
    EXPECT_GT(info->FileDate, 40000.0);  // a date after 2009
    EXPECT_EQ(info->Description, "");    // no version resource
    EXPECT_EQ(info->Version, "");
    EXPECT_EQ(info->ModuleType, mtMainModule);
    EXPECT_EQ(info->Functions->Count(), 0);  // the program's exports are not read
    EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
    ASSERT_NE(info->DebugData, nullptr);
    EXPECT_GT(info->DebugData->Size(), 1000);
    EXPECT_TRUE(IsTavrinLogModule(program));
    EXPECT_FALSE(IsDllModule(program));
    EXPECT_EQ(GetModuleInfo(program), info);  // one record per module
}

// What a module's settings alone give (as the reporter reads its own at the
// program's start) is what a full read gives, with the debug tables left
// for the first full query; that query keeps the settings as they stand.
TEST_F(Modules, SettingsAloneLeaveTheDebugTablesToTheFirstFullQuery) {
    const HMODULE program = GetModuleHandleA(nullptr);
    const auto bytesOf = [](TStream* stream) {
        const auto* memory = static_cast<const char*>(static_cast<TMemoryStream*>(stream)->Memory());
        return std::string(memory, memory + stream->Size());
    };
    const auto settingsOf = [&](TTavrinModuleInfo* info) {
        TMemoryStream stream;
        info->Options->SaveToStream(&stream);
        return bytesOf(&stream);
    };
    TTavrinModuleInfo* full = GetModuleInfo(program);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->DebugData, nullptr);
    const std::string tables = bytesOf(full->DebugData.get());
    const std::string settings = settingsOf(full);
    const double date = full->FileDate;
    const uint16_t version = full->DataVersion;
    const auto code = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&FileSize));
    TTavrinDebugInfo before;
    ASSERT_TRUE(FindSourceLine(code, before));
    FreeTavrinModulesList();

    TTavrinModuleInfo* info = GetModuleSettings(program);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DebugData, nullptr);
    EXPECT_TRUE(info->TablesPending);
    EXPECT_EQ(settingsOf(info), settings);
    EXPECT_EQ(info->DataVersion, version);
    EXPECT_EQ(info->FileDate, date);
    EXPECT_EQ(info->ModuleType, mtMainModule);
    EXPECT_EQ(GetModuleSettings(program), info);
    EXPECT_EQ(info->DebugData, nullptr);

    info->Options->SetSMTPHost("changed.example");
    EXPECT_EQ(GetModuleInfo(program), info);
    EXPECT_FALSE(info->TablesPending);
    ASSERT_NE(info->DebugData, nullptr);
    EXPECT_EQ(bytesOf(info->DebugData.get()), tables);
    EXPECT_EQ(info->Options->SMTPHost(), "changed.example");
    TTavrinDebugInfo after;
    ASSERT_TRUE(FindSourceLine(code, after));
    EXPECT_EQ(after.UnitName, before.UnitName);
    EXPECT_EQ(after.LineNumber, before.LineNumber);
}

TEST_F(Modules, TheTestLibraryWithVersionExportsAndResourceData) {
    TLoadedLibrary lib(TestLibPath());
    TTavrinModuleInfo* info = GetModuleInfo(lib.Handle());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Description, "Crash reporter test library");
    EXPECT_EQ(info->Version, "1.2.3.4");
    EXPECT_EQ(info->ModuleType, mtRuntimePackage);  // both package resources
    EXPECT_TRUE(IsDllModule(lib.Handle()));
    EXPECT_TRUE(IsTavrinLogModule(lib.Handle()));
    EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
    EXPECT_NE(info->DebugData, nullptr);

    ASSERT_EQ(info->Functions->Count(), 3);
    for (int i = 1; i < info->Functions->Count(); ++i)
        EXPECT_LT(info->Functions->GetItem(i - 1)->Address, info->Functions->GetItem(i)->Address);
    const TTavrinFunctionInfo* plain = FindFunction(*info, "SizeProbePlain");
    const TTavrinFunctionInfo* framed = FindFunction(*info, "SizeProbeFramed");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(plain->Address, AddressOf(GetProcAddress(lib.Handle(), "SizeProbePlain")));
    EXPECT_EQ(plain->Size, 2);   // up to its first return
    EXPECT_EQ(framed->Size, 6);  // past a frame end that no return follows
}

TEST_F(Modules, ExportedFunctionsNameAddressesWithoutSourceLines) {
    TLoadedLibrary lib(TestLibPath());
    const uint32_t plain = AddressOf(GetProcAddress(lib.Handle(), "SizeProbePlain"));
    const uint32_t framed = AddressOf(GetProcAddress(lib.Handle(), "SizeProbeFramed"));
    ASSERT_EQ(framed, plain + 3);  // laid out one behind the other
    const struct {
        uint32_t address;
        const char* procedure;
    } cases[] = {{plain, "SizeProbePlain"},
                 {plain + 2, "SizeProbePlain"},
                 {framed, "SizeProbeFramed"},
                 {framed + 6, "SizeProbeFramed"}};
    for (const auto& c : cases) {
        TTavrinDebugInfo info;
        GetDebugInfo(c.address, info);
        EXPECT_EQ(info.DebugDetail, ddProcedure) << std::hex << c.address;
        EXPECT_EQ(info.ProcedureName, c.procedure) << std::hex << c.address;
        EXPECT_EQ(info.UnitName, "");
        ASSERT_NE(info.ModuleInfo, nullptr);
        EXPECT_EQ(info.ModuleInfo->Handle, lib.Handle());
    }
}

TEST_F(Modules, APlainLibraryAndASystemLibrary) {
    TLoadedLibrary plain(PlainLibPath());
    const TTavrinModuleInfo* info = GetModuleInfo(plain.Handle());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Description, "Plain test library");
    EXPECT_EQ(info->Version, "");              // 0.0.0.0
    EXPECT_EQ(info->ModuleType, mtOSLibrary);  // only one package resource
    EXPECT_FALSE(IsTavrinLogModule(plain.Handle()));
    EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
    EXPECT_EQ(info->DebugData, nullptr);
    EXPECT_NE(FindFunction(*info, "PlainLibValue"), nullptr);

    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    info = GetModuleInfo(kernel);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ModuleType, mtOSLibrary);
    EXPECT_TRUE(IsDllModule(kernel));
    EXPECT_GT(info->Functions->Count(), 100);
    EXPECT_EQ(info->DebugData, nullptr);
}

TEST_F(Modules, AddressesAndHandlesOfNoModule) {
    const std::unique_ptr<int> heap(new int(0));
    EXPECT_EQ(GetModuleInfoByAddress(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(heap.get()))),
              nullptr);
    EXPECT_EQ(GetModuleInfoByAddress(0), nullptr);
    EXPECT_EQ(GetModuleInfo(nullptr), nullptr);
    EXPECT_EQ(GetModuleInfo(reinterpret_cast<HMODULE>(heap.get())), nullptr);
    EXPECT_EQ(ModuleFileName(nullptr), "");
    EXPECT_EQ(TavrinModulesList()->Count(), 0);
}

TEST_F(Modules, AnEnumerationMakesLightRecordsThatTheFirstQueryReplaces) {
    TLoadedLibrary lib(TestLibPath());
    BuildModulesList();
    TTavrinModulesList* list = TavrinModulesList();
    ASSERT_NE(list, nullptr);
    const int count = list->Count();
    TTavrinModuleInfo* light = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(list->GetItem(i - 1)->Handle, list->GetItem(i)->Handle);
        }
        if (list->GetItem(i)->Handle == lib.Handle()) light = list->GetItem(i);
    }
    ASSERT_NE(light, nullptr);
    EXPECT_GE(count, 4);  // the program, the library, kernel32, ntdll...
    EXPECT_EQ(light->ModuleType, mtUnknown);
    EXPECT_EQ(light->Functions->Count(), 0);
    EXPECT_EQ(light->DebugData, nullptr);
    EXPECT_EQ(light->Description, "Crash reporter test library");

    const int lightIndex = list->IndexOf(light);
    const TTavrinModuleInfo* full = GetModuleInfo(lib.Handle());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->ModuleType, mtRuntimePackage);
    EXPECT_EQ(full->Functions->Count(), 3);
    EXPECT_NE(full->DebugData, nullptr);
    EXPECT_EQ(list->Count(), count);
    // Filled in where it is: what pointed at the light record still holds.
    EXPECT_EQ(full, light);
    EXPECT_EQ(list->IndexOf(light), lightIndex);
    EXPECT_EQ(GetModuleInfo(lib.Handle()), full);
}

namespace {

// The image signature of a loaded module cleared for one test, so that its
// header reads as no image, and restored before the module is freed.
class TClearedSignature {
public:
    explicit TClearedSignature(HMODULE module) : at_(reinterpret_cast<uint16_t*>(module)) {
        cleared_ = VirtualProtect(at_, sizeof(*at_), PAGE_READWRITE, &protection_) != 0;
        if (cleared_) {
            saved_ = *at_;
            *at_ = 0;
        }
    }
    ~TClearedSignature() {
        if (!cleared_) return;
        *at_ = saved_;
        DWORD ignored;
        VirtualProtect(at_, sizeof(*at_), protection_, &ignored);
    }
    TClearedSignature(const TClearedSignature&) = delete;
    TClearedSignature& operator=(const TClearedSignature&) = delete;
    bool Cleared() const { return cleared_; }

private:
    uint16_t* at_;
    uint16_t saved_ = 0;
    DWORD protection_ = 0;
    bool cleared_;
};

}  // namespace

// A module whose header cannot be read is recorded once: the call stack keeps
// the records of many lookups, and each must stay valid while the list lives.
TEST_F(Modules, AModuleWithAnUnreadableHeaderKeepsOneRecord) {
    TTempFolder temp;
    const AnsiString copy = temp.File("noheader.dll");
    ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), copy.c_str(), FALSE));
    TLoadedLibrary lib(copy);
    ASSERT_NE(lib.Handle(), nullptr);
    const uint32_t code = AddressOf(GetProcAddress(lib.Handle(), "PlainLibValue"));
    ASSERT_NE(code, 0u);
    TClearedSignature signature(lib.Handle());
    ASSERT_TRUE(signature.Cleared());

    TTavrinDebugInfo first;
    GetDebugInfo(code, first);
    ASSERT_NE(first.ModuleInfo, nullptr);
    EXPECT_EQ(first.ModuleInfo->ModuleType, mtUnknown);
    first.ModuleInfo->Description = "marked";  // a record made anew would not carry this
    const int count = TavrinModulesList()->Count();
    for (uint32_t address : {code, code + 1}) {
        TTavrinDebugInfo again;
        GetDebugInfo(address, again);
        EXPECT_EQ(again.ModuleInfo, first.ModuleInfo);
    }
    EXPECT_EQ(GetModuleInfo(lib.Handle()), first.ModuleInfo);
    EXPECT_EQ(GetModuleInfoByAddress(code), first.ModuleInfo);
    EXPECT_EQ(first.ModuleInfo->Description, "marked");
    EXPECT_EQ(TavrinModulesList()->Count(), count);
    EXPECT_GE(TavrinModulesList()->IndexOf(first.ModuleInfo), 0);
}

TEST_F(Modules, UnloadedAndChangedModulesAreDropped) {
    TTempFolder temp;
    const AnsiString unloaded = temp.File("unloaded.dll"), changed = temp.File("changed.dll");
    ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), unloaded.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), changed.c_str(), FALSE));
    HMODULE first = LoadLibraryA(unloaded.c_str());
    ASSERT_NE(GetModuleInfo(first), nullptr);
    FreeLibrary(first);
    BuildModulesList();
    for (int i = 0; i < TavrinModulesList()->Count(); ++i)
        EXPECT_NE(TavrinModulesList()->GetItem(i)->FileName, unloaded);

    TLoadedLibrary second(changed);
    ASSERT_NE(GetModuleInfo(second.Handle()), nullptr);
    const int count = TavrinModulesList()->Count();
    DropChangedModules();
    EXPECT_EQ(TavrinModulesList()->Count(), count);
    HANDLE file = CreateFileA(changed.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    later.dwHighDateTime += 100;  // some days on
    SetFileTime(file, nullptr, nullptr, &later);
    CloseHandle(file);
    DropChangedModules();
    EXPECT_EQ(TavrinModulesList()->Count(), count - 1);
    for (int i = 0; i < TavrinModulesList()->Count(); ++i)
        EXPECT_NE(TavrinModulesList()->GetItem(i)->Handle, second.Handle());
}

TEST(ModuleNames, FileNameAndFolderRules) {
    const struct {
        const char *name, *drivePath;
    } names[] = {
        {"\\??\\C:\\dir\\a.dll", "C:\\dir\\a.dll"},
        {"C:\\dir\\a.dll", "C:\\dir\\a.dll"},
        {"\\??\\UNC\\server\\share", "\\??\\UNC\\server\\share"},
    };
    for (const auto& c : names) EXPECT_EQ(DevicePathToDrivePath(c.name), c.drivePath) << c.name;
    const struct {
        const char *fileName, *folder;
    } folders[] = {
        {"C:\\a.exe", "C:\\"},
        {"C:\\dir\\a.exe", "C:\\dir"},
        {"C:\\dir\\sub\\a.exe", "C:\\dir\\sub"},
        {"a.exe", ""},
    };
    for (const auto& c : folders) EXPECT_EQ(ModuleFolder(c.fileName), c.folder) << c.fileName;
}

TEST(FunctionsList, AnAddressFindsTheFirstFunctionWhoseRangeHoldsIt) {
    TTavrinFunctionsList functions;
    const struct {
        const char* name;
        uint32_t address;
        int32_t size;
    } entries[] = {{"A", 0x100, 0x10}, {"B", 0x108, 0x2}, {"C", 0x200, 0}, {"D", 0x300, 0x20}};
    for (const auto& e : entries) functions.Add(new TTavrinFunctionInfo{e.name, e.address, e.size});
    const struct {
        uint32_t address;
        const char* found;  // "": none
    } cases[] = {
        {0xFF, ""},   {0x100, "A"}, {0x109, "A"},  // A and B both hold it: the first
        {0x10A, "A"}, {0x200, "C"}, {0x201, ""},
        {0x2FF, ""},  {0x300, "D"}, {0x320, "D"},  // both ends belong to the range
        {0x321, ""},
    };
    for (const auto& c : cases) {
        const TTavrinFunctionInfo* f = functions.FindByAddress(c.address);
        EXPECT_EQ(f == nullptr ? AnsiString() : f->Name, c.found) << std::hex << c.address;
    }
}

// --- Reporter data in both carriers ----------------------------------------------------

namespace {

// Settings stream, the debug length and the debug tables.
TBytes Payload(const TBytes& settings, const TBytes& debug, uint32_t debugLength) {
    TBytes payload = settings;
    PutDWord(payload, debugLength);
    PutBytes(payload, debug);
    return payload;
}

TBytes SettingsWithTimeout(int32_t seconds) {
    TTavrinModuleOptions options("", false);
    options.SetFreezeTimeout(seconds);
    return OptionsStream(options);
}

const TBytes Reserved = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
const TBytes SomeTables = {1, 2, 3, 4, 5, 6, 7, 8};

// Version, reserved, payload, the length L and the magic.
TBytes AppendedBlock(const TBytes& payload, uint32_t length) {
    TBytes block;
    PutWord(block, TavrinLogCurrentVersion);
    PutBytes(block, Reserved);
    PutBytes(block, payload);
    PutDWord(block, length);
    PutDWord(block, TavrinDataMagic);
    return block;
}
TBytes AppendedBlock(const TBytes& payload) { return AppendedBlock(payload, uint32_t(10 + payload.size())); }

struct TLoadOutcome {
    bool carriesData;
    bool loaded;
};

// Loads a copy of the plain library with a tail or a TLDATA resource of
// its own, and checks what the module record got.
void ExpectLoad(const TTempFolder& temp, const AnsiString& name, const TLoadOutcome& expected,
                int32_t timeout) {
    SCOPED_TRACE(name.c_str());
    // The copies load one after the other at the same address.
    FreeTavrinModulesList();
    TLoadedLibrary lib(temp.File(name));
    ASSERT_NE(lib.Handle(), nullptr);
    EXPECT_EQ(IsTavrinLogModule(lib.Handle()), expected.carriesData);
    const TTavrinModuleInfo* info = GetModuleInfo(lib.Handle());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DebugData != nullptr, expected.loaded);
    EXPECT_EQ(info->Options->FreezeTimeout(), expected.loaded ? timeout : 60);
    if (expected.loaded) {
        EXPECT_EQ(TBytes(info->Reserved, info->Reserved + 8), Reserved);
        EXPECT_EQ(info->DebugData->Size(), int64_t(SomeTables.size()));
    } else {
        EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
        EXPECT_TRUE(std::all_of(info->Reserved, info->Reserved + 8, [](uint8_t b) { return b == 0; }));
    }
}

// Replaces the plain library copy's resources with a TLDATA resource.
bool AddDataResource(const AnsiString& fileName, const TBytes& resource) {
    HANDLE update = BeginUpdateResourceA(fileName.c_str(), FALSE);
    if (update == nullptr) return false;
    const bool added =
        UpdateResourceA(update, RT_RCDATA, TavrinDataResourceName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                        const_cast<uint8_t*>(resource.data()), DWORD(resource.size()));
    return EndUpdateResourceA(update, !added) && added;
}

}  // namespace

TEST_F(Modules, AppendedBlocksWholeAndDamaged) {
    const TBytes plain = ReadFileBytes(PlainLibPath());
    const TBytes settings = SettingsWithTimeout(77);
    const TBytes payload = Payload(settings, SomeTables, uint32_t(SomeTables.size()));
    TBytes hugeText = settings;
    hugeText[16 + 3] = 0x7F;  // FreezeMessage's length, behind 12 flags and FreezeTimeout
    const struct {
        const char* name;
        TBytes tail;
        TLoadOutcome outcome;
    } cases[] = {
        {"whole.dll", AppendedBlock(payload), {true, true}},
        {"no-magic.dll", TBytes(12, 0x5A), {false, false}},
        {"length-beyond-file.dll", AppendedBlock(payload, 0x7FFFFFF0), {true, false}},
        {"length-below-header.dll", AppendedBlock(payload, 4), {true, false}},
        {"debug-length-beyond.dll", AppendedBlock(Payload(settings, SomeTables, 100000)), {true, false}},
        {"settings-cut.dll", AppendedBlock(TBytes(settings.begin(), settings.begin() + 20)), {true, false}},
        {"text-beyond.dll",
         AppendedBlock(Payload(hugeText, SomeTables, uint32_t(SomeTables.size()))),
         {true, false}},
    };
    TTempFolder temp;
    for (const auto& c : cases) {
        TBytes file = plain;
        PutBytes(file, c.tail);
        WriteFileBytes(temp.File(c.name), file);
        ExpectLoad(temp, c.name, c.outcome, 77);
    }
}

TEST_F(Modules, ResourceBlocksPlainBefore450AndCompressedFrom450) {
    const TBytes payload450 = Payload(SettingsWithTimeout(88), SomeTables, uint32_t(SomeTables.size()));
    const TBytes payload449 = Payload(OptionsStreamOfVersion(449), SomeTables, uint32_t(SomeTables.size()));
    const auto resource = [](uint16_t version, const TBytes& body) {
        TBytes r;
        PutDWord(r, TavrinDataMagic);
        PutWord(r, version);
        PutBytes(r, Reserved);
        PutBytes(r, body);
        return r;
    };
    const std::vector<uint8_t> packed = ZCompress(payload450.data(), payload450.size());
    const std::vector<uint8_t> packedNothing = ZCompress(nullptr, 0);
    TBytes wrongMagic = resource(450, packed);
    wrongMagic[0] ^= 1;
    const struct {
        const char* name;
        TBytes resource;
        TLoadOutcome outcome;
        int32_t timeout;
    } cases[] = {
        {"v450.dll", resource(450, packed), {true, true}, 88},
        {"v466.dll", resource(466, packed), {true, true}, 88},
        {"v449.dll", resource(449, payload449), {true, true}, 60000},
        {"v450-uncompressed.dll", resource(450, payload450), {true, false}, 0},
        {"v450-cut.dll", resource(450, TBytes(packed.begin(), packed.end() - 6)), {true, false}, 0},
        {"v450-empty.dll", resource(450, packedNothing), {true, false}, 0},
        {"wrong-magic.dll", wrongMagic, {false, false}, 0},
    };
    TTempFolder temp;
    for (const auto& c : cases) {
        ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), temp.File(c.name).c_str(), FALSE));
        ASSERT_TRUE(AddDataResource(temp.File(c.name), c.resource)) << c.name;
        ExpectLoad(temp, c.name, c.outcome, c.timeout);
    }
}

namespace {

// A zlib stream of prefix followed by zeros zero bytes, made without
// compressing them all: a megabyte of zeros that ends in a full flush
// depends on nothing before it and repeats as it is; only the check sum at
// the end covers the whole.
TBytes PrefixAndZeros(const TBytes& prefix, size_t zeros) {
    const size_t megabyte = size_t(1) << 20;
    const TBytes none(megabyte, 0);
    z_stream stream = {};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    const auto pump = [&stream](const uint8_t* data, size_t size, int flush) {
        TBytes piece(deflateBound(&stream, uLong(size)) + 64);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = uInt(size);
        stream.next_out = piece.data();
        stream.avail_out = uInt(piece.size());
        EXPECT_GE(deflate(&stream, flush), Z_OK);
        EXPECT_EQ(stream.avail_in, 0u);
        piece.resize(piece.size() - stream.avail_out);
        return piece;
    };
    TBytes out = pump(prefix.data(), prefix.size(), Z_FULL_FLUSH);
    const TBytes zeroBlock = pump(none.data(), megabyte, Z_FULL_FLUSH);
    for (size_t i = 0; i < zeros / megabyte; ++i) PutBytes(out, zeroBlock);
    TBytes tail = pump(none.data(), zeros % megabyte, Z_FINISH);
    deflateEnd(&stream);
    // Zeros leave the first sum alone and add it to the second once per byte.
    const uLong sum = adler32(adler32(0, nullptr, 0), prefix.data(), uInt(prefix.size()));
    const uLong low = sum & 0xFFFF, high = ((sum >> 16) + (zeros % 65521) * low) % 65521;
    const uLong whole = high << 16 | low;
    tail.resize(tail.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) PutByte(tail, uint8_t(whole >> shift));
    PutBytes(out, tail);
    return out;
}

}  // namespace

// A compressed resource is inflated up to a limit: one that would grow
// beyond it gives no reporter data, and one far beyond it must not exhaust
// the memory on its way there.
TEST_F(Modules, CompressedResourcesInflateToNoMoreThanTheLimit) {
    const TBytes settings = SettingsWithTimeout(88);
    const struct {
        const char* name;
        size_t payloadSize;  // settings, debug length, debug tables of zeros
        bool loaded;
    } cases[] = {
        {"at-limit.dll", MaxInflatedDataSize, true},
        {"beyond-limit.dll", size_t(MaxInflatedDataSize) + 1, false},
        {"far-beyond.dll", size_t(512) << 20, false},
    };
    TTempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes prefix = settings;
        const uint32_t debugSize = uint32_t(c.payloadSize - settings.size() - 4);
        PutDWord(prefix, debugSize);
        TBytes resource;
        PutDWord(resource, TavrinDataMagic);
        PutWord(resource, 450);
        PutBytes(resource, Reserved);
        PutBytes(resource, PrefixAndZeros(prefix, debugSize));
        ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), temp.File(c.name).c_str(), FALSE));
        ASSERT_TRUE(AddDataResource(temp.File(c.name), resource));
        FreeTavrinModulesList();
        TLoadedLibrary lib(temp.File(c.name));
        ASSERT_NE(lib.Handle(), nullptr);
        const TTavrinModuleInfo* info = GetModuleInfo(lib.Handle());
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->DebugData != nullptr, c.loaded);
        EXPECT_EQ(info->Options->FreezeTimeout(), c.loaded ? 88 : 60);
        if (c.loaded) {
            EXPECT_EQ(info->DebugData->Size(), int64_t(debugSize));
        } else {
            EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
        }
        FreeTavrinModulesList();  // before the library goes
    }
}

TEST_F(Modules, SettingsPublishedInTheModuleChannelOverrideTheLibrarysOwn) {
    TLoadedLibrary lib(TestLibPath());
    TTavrinModuleOptions published("", false);
    published.SetSMTPHost("channel.example.org");
    TBytes data = {1};
    PutBytes(data, OptionsStream(published));
    TSharedBlock channel = CreateSharedBlock(lib.Handle(), ModuleChannelSuffix, uint32_t(data.size()));
    ASSERT_TRUE(channel.Assigned());
    std::copy(data.begin(), data.end(), channel.Data);
    const TTavrinModuleInfo* info = GetModuleInfo(lib.Handle());
    DeleteSharedBlock(channel);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->DebugData, nullptr);
    EXPECT_EQ(info->Options->SMTPHost(), "channel.example.org");
}
