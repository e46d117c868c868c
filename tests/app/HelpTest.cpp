// Help on the system's real HTML Help viewer: the help button opens the
// viewer's window on the program's help file, closing the main window closes
// it, and without a help file nothing happens.
#include <gtest/gtest.h>

#include "tests/app/TunerFixture.h"
#include "tests/support/Wait.h"
#include "vcl/SysUtils.h"

namespace {

// The viewer's main window, titled after the help file's title.
HWND HelpWindow() { return FindWindowA("HH Parent", nullptr); }

// First in this program: until the first request nothing of the viewer is
// loaded, and closing the window must not load it either.
TEST(Help, ClosingWithoutAHelpRequestMakesNoHelpCall) {
    ASSERT_EQ(GetModuleHandleA("hhctrl.ocx"), nullptr)
        << "no other test of this program asked for help first";
    TTunerFolder folder;
    TTunerWindow window(folder);
    window.CloseAndDestroy();
    EXPECT_EQ(GetModuleHandleA("hhctrl.ocx"), nullptr);
    EXPECT_TRUE(window.Errors.empty());
}

TEST(Help, TheHelpButtonOpensTheHelpFileAndClosingTheWindowClosesIt) {
    TTunerFolder folder;
    const AnsiString built = ExtractFilePath(Application->ExeName()) + "tuner.chm";
    ASSERT_TRUE(CopyFileA(built.c_str(), folder.Folder().File("tuner.chm").c_str(), FALSE)) << built.c_str();
    TTunerWindow window(folder);
    ASSERT_EQ(HelpWindow(), nullptr);
    window->btnHelpClick(window->btnHelp);
    EXPECT_TRUE(PumpUntil([] { return HelpWindow() != nullptr; }));
    char title[256] = {};
    GetWindowTextA(HelpWindow(), title, sizeof title);
    EXPECT_STREQ(title, "Tuner Help");
    window.CloseAndDestroy();
    EXPECT_TRUE(PumpUntil([] { return HelpWindow() == nullptr; })) << "closing the main window closes help";
    EXPECT_TRUE(window.Errors.empty());
}

TEST(Help, WithoutAHelpFileNothingHappens) {
    TTunerFolder folder;
    TTunerWindow window(folder);
    window->btnHelpClick(window->btnHelp);
    PumpFor(500);
    EXPECT_EQ(HelpWindow(), nullptr);
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

}  // namespace
