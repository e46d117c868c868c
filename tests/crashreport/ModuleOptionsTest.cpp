// The settings object of a module record and its module channel: what the
// reporter's own module publishes, and what a second opening sees.
#include <gtest/gtest.h>

#include <cstring>

#include "crashreport/ModuleOptions.h"
#include "tests/crashreport/ReporterTestSupport.h"

namespace {

// The reporter module's channel as another module sees it: its bytes, or
// nothing when it does not exist.
bool ReadChannel(TBytes& data) {
    const AnsiString name =
        Format("%.8X%.8XMODULE",
               {unsigned(GetCurrentProcessId()), unsigned(reinterpret_cast<uintptr_t>(ReporterModule()))});
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (mapping == nullptr) return false;
    const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    uint32_t total = 0;
    if (view != nullptr) {
        std::memcpy(&total, view, 4);
        data.assign(view + 4, view + total);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return view != nullptr;
}

}  // namespace

TEST(ModuleChannel, TheReporterModulesOptionsAreSeenFromASecondOpening) {
    TTavrinModuleOptionsEx own(ModuleFileName(ReporterModule()), true);
    own.SetSMTPHost("published.example.org");
    TBytes data;
    ASSERT_TRUE(ReadChannel(data));
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data[0], 1);
    TTavrinModuleOptions seen("", false);
    LoadVersion(seen, TBytes(data.begin() + 1, data.end()), TavrinLogCurrentVersion);
    EXPECT_EQ(seen.SMTPHost(), "published.example.org");

    // One disabled section, one publication at its end.
    own.DisableSharedDataWrite();
    own.SetSMTPHost("later.example.org");
    ASSERT_TRUE(ReadChannel(data));
    LoadVersion(seen, TBytes(data.begin() + 1, data.end()), TavrinLogCurrentVersion);
    EXPECT_EQ(seen.SMTPHost(), "published.example.org");
    own.EnableSharedDataWrite();
    own.SaveToSharedData();
    ASSERT_TRUE(ReadChannel(data));
    LoadVersion(seen, TBytes(data.begin() + 1, data.end()), TavrinLogCurrentVersion);
    EXPECT_EQ(seen.SMTPHost(), "later.example.org");
}

TEST(ModuleChannel, OnlyTheReporterModulesStoringOptionsPublish) {
    TLoadedLibrary plain(PlainLibPath());
    TTavrinModuleOptionsEx other(PlainLibPath(), true);
    other.SetSMTPHost("not published");
    TSharedBlock block = CreateSharedBlock(plain.Handle(), ModuleChannelSuffix, 0);
    EXPECT_FALSE(block.Assigned());
    DeleteSharedBlock(block);
}

TEST(ModuleChannel, AnOlderSmallerBlockHeldElsewhereIsNeverOverrun) {
    TTavrinModuleOptionsEx own(ModuleFileName(ReporterModule()), true);
    own.SetFreezeMessage("short");
    TSharedBlock held = CreateSharedBlock(ReporterModule(), ModuleChannelSuffix, 0);
    ASSERT_TRUE(held.Assigned());
    ASSERT_EQ(held.Data[0], 1);
    const uint32_t capacity = held.Capacity;

    // Bigger than the held mapping: it cannot grow while held, so the
    // channel says "no options" rather than holding a cut stream.
    own.SetFreezeMessage(AnsiString(capacity + 100, 'x'));
    EXPECT_EQ(held.Data[0], 0);
    DeleteSharedBlock(held);

    // Released, the next publication makes a block of the right size.
    own.SetFreezeMessage(AnsiString(capacity + 200, 'y'));
    TBytes data;
    ASSERT_TRUE(ReadChannel(data));
    ASSERT_EQ(data[0], 1);
    TTavrinModuleOptions seen("", false);
    LoadVersion(seen, TBytes(data.begin() + 1, data.end()), TavrinLogCurrentVersion);
    EXPECT_EQ(seen.FreezeMessage(), AnsiString(capacity + 200, 'y'));
}

TEST(ModuleChannel, OpeningAMissingBlockGivesNothing) {
    TSharedBlock block = CreateSharedBlock(reinterpret_cast<HMODULE>(0x7FFF0000), ModuleChannelSuffix, 0);
    EXPECT_FALSE(block.Assigned());
}
