// The modules list on real modules under Wine: records made on demand, by
// the walk and for their settings alone, and the records dropped.
#include <gtest/gtest.h>

#include "crashreport/DebugLookup.h"
#include "crashreport/ReporterData.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/crashreport/testlib/TestLib.h"

namespace {

// The reporter's records hold addresses as 32-bit values, so a code pointer is cut to that width
// before it is compared with a record's Address.
uint32_t AddressOf(FARPROC code) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code)); }

// A linear scan of the module's export records by exact name. It returns the first match, or
// nullptr when the name is absent, so callers assert non-null before using the result.
const TTavrinFunctionInfo* FindFunction(const TTavrinModuleInfo& info, const char* name) {
    for (int i = 0; i < info.Functions->Count(); ++i)
        if (info.Functions->GetItem(i)->Name == name) return info.Functions->GetItem(i);
    return nullptr;
}

// Returns -1 when the attributes cannot be read. A missing file then fails the size comparison
// instead of the test reading undefined data. Only the low 32 bits of the size are taken.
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
    // Freeing in SetUp as well as in TearDown means a record made by an earlier test cannot answer
    // a lookup here.
    void SetUp() override { FreeTavrinModulesList(); }
    void TearDown() override { FreeTavrinModulesList(); }
};

TEST_F(Modules, TheTestProgramIsTheMainModuleWithItsData) {
    // A null name gives the handle of the executable itself, which the reporter must treat as its
    // own module.
    const HMODULE program = GetModuleHandleA(nullptr);
    EXPECT_EQ(ReporterModule(), program);
    TTavrinModuleInfo* info = GetModuleInfo(program);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->FileName, ProgramFolder() + "crashreport_tests.exe");
    // The recorded size must match the size of the file on disk at FileName.
    EXPECT_EQ(info->Size, FileSize(info->FileName));
    EXPECT_GT(info->FileDate, 40000.0);  // a date after 2009
    EXPECT_EQ(info->Description, "");    // no version resource
    EXPECT_EQ(info->Version, "");
    EXPECT_EQ(info->ModuleType, mtMainModule);
    EXPECT_EQ(info->Functions->Count(), 0);  // the program's exports are not read
    EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
    // GetModuleInfo is a full read, so the program's debug tables are loaded at once. The size
    // bound shows real tables were read, not an empty stream.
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
    // Copies the whole stream into a string so that contents compare by value. It casts to
    // TMemoryStream, so only memory streams may be passed.
    const auto bytesOf = [](TStream* stream) {
        const auto* memory = static_cast<const char*>(static_cast<TMemoryStream*>(stream)->Memory());
        return std::string(memory, memory + stream->Size());
    };
    // Saves a record's settings into a fresh memory stream, so two records compare byte for byte.
    const auto settingsOf = [&](TTavrinModuleInfo* info) {
        TMemoryStream stream;
        info->Options->SaveToStream(&stream);
        return bytesOf(&stream);
    };
    TTavrinModuleInfo* full = GetModuleInfo(program);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->DebugData, nullptr);
    // These values are taken from the full record before the list is freed: tables, settings,
    // date, version and a source line. They are the reference the settings-only record is checked
    // against.
    const std::string tables = bytesOf(full->DebugData.get());
    const std::string settings = settingsOf(full);
    const double date = full->FileDate;
    const uint16_t version = full->DataVersion;
    // FileSize is code of this program, so FindSourceLine resolves it through the program's own
    // debug tables.
    const auto code = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&FileSize));
    TTavrinDebugInfo before;
    ASSERT_TRUE(FindSourceLine(code, before));
    // Dropping the full record forces the next query to make a new, settings-only one.
    FreeTavrinModulesList();

    // The settings read makes a record with no DebugData and TablesPending set. The tables are
    // loaded later by the first full query.
    TTavrinModuleInfo* info = GetModuleSettings(program);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DebugData, nullptr);
    EXPECT_TRUE(info->TablesPending);
    EXPECT_EQ(settingsOf(info), settings);
    EXPECT_EQ(info->DataVersion, version);
    EXPECT_EQ(info->FileDate, date);
    EXPECT_EQ(info->ModuleType, mtMainModule);
    // Asking for the settings again returns the same record and still leaves the tables unread.
    EXPECT_EQ(GetModuleSettings(program), info);
    EXPECT_EQ(info->DebugData, nullptr);

    info->Options->SetSMTPHost("changed.example");
    // The full query fills in the existing record rather than making a second one, so pointers
    // taken earlier stay valid.
    EXPECT_EQ(GetModuleInfo(program), info);
    EXPECT_FALSE(info->TablesPending);
    ASSERT_NE(info->DebugData, nullptr);
    EXPECT_EQ(bytesOf(info->DebugData.get()), tables);
    EXPECT_EQ(info->Options->SMTPHost(), "changed.example");
    TTavrinDebugInfo after;
    // The lazily loaded tables must resolve FileSize to the same unit and line as the tables read
    // eagerly before the list was freed.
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

    // The test library exports exactly three functions.
    ASSERT_EQ(info->Functions->Count(), 3);
    // Each address is strictly above the one before it, so the export records are sorted ascending
    // and hold no duplicate address.
    for (int i = 1; i < info->Functions->Count(); ++i)
        EXPECT_LT(info->Functions->GetItem(i - 1)->Address, info->Functions->GetItem(i)->Address);
    const TTavrinFunctionInfo* plain = FindFunction(*info, "SizeProbePlain");
    const TTavrinFunctionInfo* framed = FindFunction(*info, "SizeProbeFramed");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(framed, nullptr);
    // The recorded address is the one the loader resolves for the export.
    EXPECT_EQ(plain->Address, AddressOf(GetProcAddress(lib.Handle(), "SizeProbePlain")));
    EXPECT_EQ(plain->Size, 2);   // up to its first return
    EXPECT_EQ(framed->Size, 6);  // past a frame end that no return follows
}

TEST_F(Modules, ExportedFunctionsNameAddressesWithoutSourceLines) {
    TLoadedLibrary lib(TestLibPath());
    // Both addresses come from the loader, so the expected names do not depend on how the records
    // were built.
    const uint32_t plain = AddressOf(GetProcAddress(lib.Handle(), "SizeProbePlain"));
    const uint32_t framed = AddressOf(GetProcAddress(lib.Handle(), "SizeProbeFramed"));
    ASSERT_EQ(framed, plain + 3);  // laid out one behind the other
    // Each probe is looked up at its start and at its start plus its recorded size (2 and 6, from
    // the previous test). Both ends must resolve to the probe's own name; plain + 2 lies one byte
    // before framed.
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
        // The address is streamed in hex into each failure message so the failing case can be told
        // apart.
        EXPECT_EQ(info.DebugDetail, ddProcedure) << std::hex << c.address;
        EXPECT_EQ(info.ProcedureName, c.procedure) << std::hex << c.address;
        // Exports give procedure names but no units, so the unit stays empty while the detail is
        // at procedure level.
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

    // kernel32 stands for a system library: many exports but no debug tables.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    info = GetModuleInfo(kernel);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ModuleType, mtOSLibrary);
    EXPECT_TRUE(IsDllModule(kernel));
    EXPECT_GT(info->Functions->Count(), 100);
    EXPECT_EQ(info->DebugData, nullptr);
}

TEST_F(Modules, AddressesAndHandlesOfNoModule) {
    // A live heap block gives an address and a fake handle that lie inside no module image.
    const std::unique_ptr<int> heap(new int(0));
    EXPECT_EQ(GetModuleInfoByAddress(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(heap.get()))),
              nullptr);
    EXPECT_EQ(GetModuleInfoByAddress(0), nullptr);
    EXPECT_EQ(GetModuleInfo(nullptr), nullptr);
    EXPECT_EQ(GetModuleInfo(reinterpret_cast<HMODULE>(heap.get())), nullptr);
    EXPECT_EQ(ModuleFileName(nullptr), "");
    // No failed lookup adds a record, so the list is still as empty as SetUp left it.
    EXPECT_EQ(TavrinModulesList()->Count(), 0);
}

TEST_F(Modules, AnEnumerationMakesLightRecordsThatTheFirstQueryReplaces) {
    TLoadedLibrary lib(TestLibPath());
    // The walk makes a record for each loaded module it finds, but only a light one.
    BuildModulesList();
    TTavrinModulesList* list = TavrinModulesList();
    ASSERT_NE(list, nullptr);
    const int count = list->Count();
    TTavrinModuleInfo* light = nullptr;
    // Checks that the list is in strictly ascending handle order and picks out the test library's
    // record.
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(list->GetItem(i - 1)->Handle, list->GetItem(i)->Handle);
        }
        if (list->GetItem(i)->Handle == lib.Handle()) light = list->GetItem(i);
    }
    ASSERT_NE(light, nullptr);
    EXPECT_GE(count, 4);  // the program, the library, kernel32, ntdll...
    // The light record has no type, no exports and no tables, yet its description is already
    // filled in.
    EXPECT_EQ(light->ModuleType, mtUnknown);
    EXPECT_EQ(light->Functions->Count(), 0);
    EXPECT_EQ(light->DebugData, nullptr);
    EXPECT_EQ(light->Description, "Crash reporter test library");

    // The index is kept to show that the full query leaves the record where it is in the list.
    const int lightIndex = list->IndexOf(light);
    const TTavrinModuleInfo* full = GetModuleInfo(lib.Handle());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->ModuleType, mtRuntimePackage);
    EXPECT_EQ(full->Functions->Count(), 3);
    EXPECT_NE(full->DebugData, nullptr);
    // The count is unchanged, so the full query added no second record.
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
    // at_ points at the first two bytes of the module's image, where its header signature lies.
    // VirtualProtect makes them writable and keeps the old protection for the destructor. If that
    // fails, nothing is written and Cleared() reports false.
    explicit TClearedSignature(HMODULE module) : at_(reinterpret_cast<uint16_t*>(module)) {
        cleared_ = VirtualProtect(at_, sizeof(*at_), PAGE_READWRITE, &protection_) != 0;
        if (cleared_) {
            saved_ = *at_;
            *at_ = 0;
        }
    }
    // Restores the saved word and the old protection. The test declares signature after lib, so
    // this runs before the library is freed.
    ~TClearedSignature() {
        if (!cleared_) return;
        *at_ = saved_;
        DWORD ignored;
        VirtualProtect(at_, sizeof(*at_), protection_, &ignored);
    }
    // Copying is deleted so that only one object ever restores and reprotects these bytes.
    TClearedSignature(const TClearedSignature&) = delete;
    TClearedSignature& operator=(const TClearedSignature&) = delete;
    bool Cleared() const { return cleared_; }

private:
    uint16_t* at_;
    // saved_ holds the original word and has meaning only when cleared_ is true.
    uint16_t saved_ = 0;
    DWORD protection_ = 0;
    bool cleared_;
};

}  // namespace

// A module whose header cannot be read is recorded once: the call stack keeps
// the records of many lookups, and each must stay valid while the list lives.
TEST_F(Modules, AModuleWithAnUnreadableHeaderKeepsOneRecord) {
    // A private copy, so the cleared header belongs to a module that no other test has loaded.
    TTempFolder temp;
    const AnsiString copy = temp.File("noheader.dll");
    ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), copy.c_str(), FALSE));
    TLoadedLibrary lib(copy);
    ASSERT_NE(lib.Handle(), nullptr);
    // The export address is taken before the header is cleared, since GetProcAddress reads exports
    // through the header.
    const uint32_t code = AddressOf(GetProcAddress(lib.Handle(), "PlainLibValue"));
    ASSERT_NE(code, 0u);
    TClearedSignature signature(lib.Handle());
    ASSERT_TRUE(signature.Cleared());

    TTavrinDebugInfo first;
    // The first lookup makes the record for the unreadable module, with no known type.
    GetDebugInfo(code, first);
    ASSERT_NE(first.ModuleInfo, nullptr);
    EXPECT_EQ(first.ModuleInfo->ModuleType, mtUnknown);
    first.ModuleInfo->Description = "marked";  // a record made anew would not carry this
    // The count is taken once the first record exists; the lookups that follow must not add to it.
    const int count = TavrinModulesList()->Count();
    // Both addresses fall inside the module, and each lookup must return the very same record.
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
    // Loaded without TLoadedLibrary so that it can be freed partway through the test.
    HMODULE first = LoadLibraryA(unloaded.c_str());
    ASSERT_NE(GetModuleInfo(first), nullptr);
    FreeLibrary(first);
    // Rebuilding after FreeLibrary must leave out the freed module.
    BuildModulesList();
    // The freed module is identified by its file name, the path of its private copy.
    for (int i = 0; i < TavrinModulesList()->Count(); ++i)
        EXPECT_NE(TavrinModulesList()->GetItem(i)->FileName, unloaded);

    TLoadedLibrary second(changed);
    ASSERT_NE(GetModuleInfo(second.Handle()), nullptr);
    const int count = TavrinModulesList()->Count();
    // With the file untouched, dropping changed modules keeps every record.
    DropChangedModules();
    EXPECT_EQ(TavrinModulesList()->Count(), count);
    // Opened only to write attributes, with full sharing, so its time can be set while the library
    // is still mapped.
    HANDLE file = CreateFileA(changed.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    later.dwHighDateTime += 100;  // some days on
    SetFileTime(file, nullptr, nullptr, &later);
    CloseHandle(file);
    // The later write time marks the copy as changed, so exactly its record is dropped and no
    // other.
    DropChangedModules();
    EXPECT_EQ(TavrinModulesList()->Count(), count - 1);
    for (int i = 0; i < TavrinModulesList()->Count(); ++i)
        EXPECT_NE(TavrinModulesList()->GetItem(i)->Handle, second.Handle());
}
