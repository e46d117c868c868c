// Closing the main window on a full disk: the settings file and the
// description file are either whole and as they were or whole and new, never
// cut, and the user is told. The disk is a small tmpfs of the run's own
// (tests/support/small_disk.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/app/TunerFixture.h"
#include "tests/support/TempFolder.h"
#include "vcl/HandleOwners.h"

namespace {

// The small disk as a Windows path, or "" when the run has none.
AnsiString SmallDisk() {
    const char* path = std::getenv("TUNER_SMALL_DISK");
    if (!path || !*path) return "";
    AnsiString disk = AnsiString("Z:") + path + "\\";
    for (char& c : disk)
        if (c == '/') c = '\\';
    return disk;
}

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

// Fills the disk that holds path to the last byte. Writing stops at 64 MB,
// so that a disk that is not the small one is never filled.
void FillDisk(const AnsiString& path) {
    const TKernelHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << path.c_str();
    const std::string chunk(1 << 16, 'x');
    size_t total = 0;
    for (DWORD size = DWORD(chunk.size()); size > 0; size /= 4) {
        DWORD written = 0;
        while (total < (64u << 20) && WriteFile(file.Get(), chunk.data(), size, &written, nullptr) &&
               written == size)
            total += written;
    }
    ASSERT_LT(total, 64u << 20) << "the disk did not fill";
}

void EditAndClose(TTunerWindow& window, const char* note, int volume) {
    CTuning* custom = window->CurrentInstrument()->getCustomTuning();
    ASSERT_EQ(custom->notes.Count(), 6);
    custom->notes.SetStrings(5, note);
    window->sliderLevel->SetValue(volume);
    window.CloseAndDestroy();
}

TEST(FullDisk, ClosingLeavesTheFilesWholeAndOldOrWholeAndNewAndTellsTheUser) {
    if (const char* refused = std::getenv("TUNER_SMALL_DISK_REFUSED")) GTEST_SKIP() << refused;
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
        EXPECT_FALSE(window.Errors.empty()) << "the user is not told";
        if (!window.Errors.empty()) {
            EXPECT_NE(window.Errors[0].find("tuner.ini"), std::string::npos) << window.Errors[0].c_str();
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
