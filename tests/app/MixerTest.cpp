// The mixer button: without the system volume control (Wine has none) there
// is no icon and a click does nothing; with a stand-in "sndvol32.exe" that
// carries an icon on the PATH, the hidden picture gets its small icon and a
// click starts it.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/TunerFixture.h"
#include "tests/support/Pixels.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "vcl/SysUtils.h"

namespace {

bool FileExists(const AnsiString& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(Mixer, WithoutTheVolumeControlThereIsNoIconAndAClickDoesNothing) {
    char found[MAX_PATH] = {};
    ASSERT_EQ(SearchPathA(nullptr, "sndvol32.exe", nullptr, MAX_PATH, found, nullptr), 0u)
        << "this machine has a volume control: " << found;
    TTunerFolder folder;
    TTunerWindow window(folder);
    TGraphic* graphic = window->imgMixerLogo->Picture()->Graphic();
    EXPECT_TRUE(!graphic || graphic->Empty());
    EXPECT_FALSE(window->imgMixerLogo->Visible());
    window->sbMixerClick(window->btnParam);
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

TEST(Mixer, TheVolumeControlOnThePathGivesItsIconAndAClickStartsIt) {
    TTempFolder tools;
    const AnsiString built = ExtractFilePath(Application->ExeName()) + "mixer-probe\\sndvol32.exe";
    ASSERT_TRUE(CopyFileA(built.c_str(), tools.File("sndvol32.exe").c_str(), FALSE)) << built.c_str();
    char path[32768] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    const std::string before = path;
    SetEnvironmentVariableA("PATH", (std::string(tools.Path().c_str()) + ";" + before).c_str());

    TTunerFolder folder;
    {
        TTunerWindow window(folder);
        TGraphic* graphic = window->imgMixerLogo->Picture()->Graphic();
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->Width(), 16);
        EXPECT_EQ(graphic->Height(), 16);
        EXPECT_FALSE(window->imgMixerLogo->Visible()) << "the picture stays hidden";
        // The icon's red loudspeaker on the button face.
        auto* bitmap = dynamic_cast<TBitmap*>(graphic);
        ASSERT_NE(bitmap, nullptr);
        const TPixelImage pixels = CaptureBitmap(bitmap);
        EXPECT_GT(CountColor(pixels, TRect(0, 0, 16, 16), clRed, 8), 10);
        EXPECT_GT(CountColor(pixels, TRect(0, 0, 16, 16), ColorToRGB(clBtnFace), 0), 10);

        window->sbMixerClick(window->btnParam);
        EXPECT_TRUE(SleepUntil([&] { return FileExists(tools.File("started.txt")); }, 15000))
            << "the volume control was started";
        window.CloseAndDestroy();
        EXPECT_TRUE(window.Errors.empty());
    }
    SetEnvironmentVariableA("PATH", before.c_str());
}

}  // namespace
