// Closing the main window on a full disk: the settings file and the
// description file are either whole and as they were or whole and new, never
// cut, and the user is told of both in one message. The disk is a small
// tmpfs of the run's own (tests/support/small_disk.sh).
#include <gtest/gtest.h>

#include <string>

#include "tests/app/TunerFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

namespace {

// Several whole pages long, with the Custom notes after the tunings: a
// longer note needs a page more.
std::string LargeDescription() {
    std::string text = "[common]\r\nstrings=6\r\n";
    for (int k = 1; k <= 300; ++k)
        text +=
            "[tuning." + std::to_string(k) + "]\r\nname=Tuning " + std::to_string(k) +
            "\r\nstring.1=E2\r\nstring.2=A2\r\nstring.3=D3\r\nstring.4=G3\r\nstring.5=B3\r\nstring.6=E4\r\n";
    text +=
        "[desc.1]\r\nname=Guitar\r\npic.thumb=acoustic-thumb.jpg\r\n"
        "custom.1=E2\r\ncustom.2=A2\r\ncustom.3=D3\r\ncustom.4=G3\r\ncustom.5=B3\r\ncustom.6=E4\r\n";
    const size_t padding = (4096 - (text.size() + 4) % 4096) % 4096;
    return text + "; " + std::string(padding, '-') + "\r\n";
}

void EditAndClose(TTunerWindow& window, const char* note, int volume) {
    CTuning* custom = window->CurrentInstrument()->getCustomTuning();
    ASSERT_EQ(custom->notes.Count(), 6);
    custom->notes.SetStrings(5, note);
    window->sliderLevel->SetValue(volume);
    window.CloseAndDestroy();
}

TEST(FullDisk, ClosingLeavesTheFilesWholeAndOldOrWholeAndNewAndTellsTheUser) {
    if (const char* refused = SmallDiskRefused()) GTEST_SKIP() << refused;
    const AnsiString disk = SmallDisk();
    if (disk.empty()) GTEST_SKIP() << "the run has no small disk of its own (tests/support/small_disk.sh)";

    TTunerFolder folder({"guitar"}, disk);
    const AnsiString description = folder.DataFolder() + "guitar\\descr.txt";
    const std::string oldDescription = LargeDescription();
    folder.Folder().Write("data\\guitar\\descr.txt", oldDescription);
    const std::string oldSettings = "[Tuning]\r\nvolume=4\r\n[analysis]\r\nwindowing=2\r\n";
    folder.WriteSettings(oldSettings);

    const AnsiString filler = disk + "filler";
    {
        SCOPED_TRACE("a full disk");
        TTunerWindow window(folder);
        FillDisk(filler);
        EditAndClose(window, "F#4", 3);
        EXPECT_EQ(window.Errors.size(), 1u) << "the user is told once";
        if (!window.Errors.empty()) {
            EXPECT_EQ(window.Errors[0], "Unable to write to " + folder.SettingsPath() + ", " + description)
                << "every file not written is named";
        }
        const std::string nowDescription = ReadFileText(description);
        EXPECT_TRUE(nowDescription == oldDescription)
            << nowDescription.size() << " bytes of " << oldDescription.size() << " left";
        EXPECT_EQ(folder.ReadSettings(), oldSettings);
    }
    {
        SCOPED_TRACE("room again");
        ASSERT_TRUE(DeleteFileA(filler.c_str()));
        TTunerWindow window(folder);
        EditAndClose(window, "F#4", 3);
        EXPECT_TRUE(window.Errors.empty()) << window.Errors.front().c_str();
        std::string newDescription = oldDescription;
        newDescription.replace(newDescription.rfind("custom.6=E4"), 11, "custom.6=F#4");
        EXPECT_TRUE(ReadFileText(description) == newDescription);
        EXPECT_EQ(folder.SettingsValue("Tuning", "volume"), 3);
        EXPECT_EQ(folder.SettingsValue("analysis", "windowing"), 2);
    }
}

}  // namespace
