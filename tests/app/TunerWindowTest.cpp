// The main window's start and close against its settings file: a table of
// settings files, each with the state after start and the file after close,
// and the closing steps' order and independence.
#include <gtest/gtest.h>

#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/TunerFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WinMMRecorder.h"
#include "vcl/HandleOwners.h"
#include "vcl/IniFiles.h"

namespace {

// The window's design position: the cases expect it when no file gives a position or the saved one
// falls off the screen.
constexpr int DesignLeft = 297;
constexpr int DesignTop = 117;

// True when part occurs anywhere in text; the tests check the written files by substring, not by
// parsing them.
bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One settings file: what the window shows after start, and what the file
// holds after close (-99999: the key is absent).
struct TSettingsCase {
    // Shown by SCOPED_TRACE, so a failing check names its settings file.
    const char* name;
    const char* settings;  // nullptr: no file
    // Copies the language library into the folder first; without it the language list stays empty,
    // and with it the cases expect two languages.
    bool languageLibrary;
    // Runs its checks on the started form, before the close writes anything.
    std::function<void(TfrmTuner*)> started;
    // Each tuple is section, key and the value expected in the file after close; Absent means the
    // key must not be there.
    std::vector<std::tuple<const char*, const char*, int>> written;
};

// The value that folder.SettingsValue is compared against for a key the file must not hold.
const int Absent = -99999;

std::vector<TSettingsCase> SettingsCases() {
    return {
        {"no file: defaults, and the file is made at close",
         nullptr,
         false,
         [](TfrmTuner* f) {
             EXPECT_FALSE(f->Notation());
             EXPECT_EQ(f->btnFrenchEnglish->Caption(), "A/La");
             EXPECT_EQ(f->sliderPitch->Value(), 0);
             EXPECT_EQ(f->sliderLevel->Value(), 10);
             EXPECT_EQ(f->Instruments()->getSelected(), 0);
             ASSERT_NE(f->CurrentInstrument(), nullptr);
             EXPECT_EQ(f->CurrentInstrument()->selectedTuning, 0);
             EXPECT_EQ(f->Left(), DesignLeft);
             EXPECT_EQ(f->Top(), DesignTop);
             // The fixture folder gets no language library unless a case asks for one.
             EXPECT_EQ(f->cbxLanguage->Items()->Count(), 0) << "no language library in the folder";
         },
         {{"Form.Position", "top", DesignTop},
          {"Form.Position", "left", DesignLeft},
          {"Tuning", "instrument", 0},
          {"Tuning", "tuning", 0},
          {"Tuning", "tone.shift", 0},
          {"Tuning", "volume", 10},
          {"Tuning", "notation", 0},
          {"Custom", "language", -1},
          {"sampling", "rate", Absent},
          {"spectrum", "order", Absent},
          {"analysis", "windowing", Absent}}},
        {"analysis keys are read once and never written",
         "[spectrum]\r\norder=12\r\n[smoothing]\r\nshiftratio=4\r\n",
         false,
         [](TfrmTuner* f) {
             // The settings file sets these two; the expected written values below check that
             // close leaves them and adds no sampling rate.
             EXPECT_EQ(f->Workspace()->getSettings().order, 12);
             EXPECT_EQ(f->Workspace()->getSettings().shiftRatio, 4);
         },
         {{"spectrum", "order", 12}, {"smoothing", "shiftratio", 4}, {"sampling", "rate", Absent}}},
        {"notation 1: French",
         "[Tuning]\r\nnotation=1\r\n",
         false,
         [](TfrmTuner* f) {
             EXPECT_TRUE(f->Notation());
             EXPECT_EQ(f->btnFrenchEnglish->Caption(), "La/A");
         },
         {{"Tuning", "notation", 1}}},
        {"notation 7: French, written back as 1",
         "[Tuning]\r\nnotation=7\r\n",
         false,
         [](TfrmTuner* f) {
             // Any non-zero notation counts as French, and close writes it back as 1.
             EXPECT_TRUE(f->Notation());
             EXPECT_EQ(f->btnFrenchEnglish->Caption(), "La/A");
         },
         {{"Tuning", "notation", 1}}},
        {"language -1 leaves the library's language",
         "[Custom]\r\nlanguage=-1\r\n",
         true,
         [](TfrmTuner* f) {
             ASSERT_EQ(f->cbxLanguage->Items()->Count(), 2);
             EXPECT_EQ(f->btnEarMode->Caption(), "Ear mode");
             EXPECT_EQ(f->btnPlayMode->Caption(), "Manual");
         },
         {{"Custom", "language", 0}}},
        {"language at the count is ignored",
         "[Custom]\r\nlanguage=2\r\n",
         true,
         [](TfrmTuner* f) {
             // Language 2 is one past the last of the two entries, so the saved index is not used
             // and the first entry stays selected.
             EXPECT_EQ(f->cbxLanguage->ItemIndex(), 0);
             EXPECT_EQ(f->btnEarMode->Caption(), "Ear mode");
         },
         {{"Custom", "language", 0}}},
        {"language 1 applies the French texts",
         "[Custom]\r\nlanguage=1\r\n",
         true,
         [](TfrmTuner* f) {
             EXPECT_EQ(f->cbxLanguage->ItemIndex(), 1);
             EXPECT_NE(f->btnEarMode->Caption(), "Ear mode");
             // The French text of standard string 6 replaces the default text; the next check
             // makes sure the two differ.
             EXPECT_EQ(f->btnPlayMode->Caption(), StdText(6, "1 Note"));
             EXPECT_NE(f->btnPlayMode->Caption(), "1 Note") << "standard string 6 in French";
         },
         {{"Custom", "language", 1}}},
        {"instrument and tuning beyond the lists",
         "[Tuning]\r\ninstrument=5\r\ntuning=99\r\n",
         false,
         [](TfrmTuner* f) {
             // Out-of-range indexes fall back to instrument 0 and tuning 0, and close writes those
             // back.
             EXPECT_EQ(f->Instruments()->getSelected(), 0);
             ASSERT_NE(f->CurrentInstrument(), nullptr);
             EXPECT_EQ(f->CurrentInstrument(), f->Instruments()->getInstrument(0));
             EXPECT_EQ(f->CurrentInstrument()->selectedTuning, 0);
         },
         {{"Tuning", "instrument", 0}, {"Tuning", "tuning", 0}}},
        {"negative instrument and tuning",
         "[Tuning]\r\ninstrument=-1\r\ntuning=-2\r\n",
         false,
         [](TfrmTuner* f) {
             EXPECT_EQ(f->Instruments()->getSelected(), 0);
             ASSERT_NE(f->CurrentInstrument(), nullptr);
             EXPECT_EQ(f->CurrentInstrument()->selectedTuning, 0);
         },
         {{"Tuning", "instrument", 0}, {"Tuning", "tuning", 0}}},
        {"a saved instrument and tuning",
         "[Tuning]\r\ninstrument=2\r\ntuning=3\r\n",
         false,
         [](TfrmTuner* f) {
             EXPECT_EQ(f->CurrentInstrument(), f->Instruments()->getInstrument(2));
             ASSERT_NE(f->CurrentTuning(), nullptr);
             EXPECT_EQ(f->CurrentTuning(), f->CurrentInstrument()->tunings[3]);
         },
         {{"Tuning", "instrument", 2}, {"Tuning", "tuning", 3}}},
        {"tone shift 7 and volume -3 are limited by the sliders",
         "[Tuning]\r\ntone.shift=7\r\nvolume=-3\r\n",
         false,
         [](TfrmTuner* f) {
             // Out-of-range values are limited to the sliders' ends, 5 and 0 here, and written
             // back that way.
             EXPECT_EQ(f->sliderPitch->Value(), 5);
             EXPECT_EQ(f->sliderLevel->Value(), 0);
         },
         {{"Tuning", "tone.shift", 5}, {"Tuning", "volume", 0}}},
        {"a position off the screen gives the design position",
         "[Form.Position]\r\nleft=-5000\r\ntop=-4000\r\n",
         false,
         [](TfrmTuner* f) {
             EXPECT_EQ(f->Left(), DesignLeft);
             EXPECT_EQ(f->Top(), DesignTop);
         },
         {{"Form.Position", "left", DesignLeft}, {"Form.Position", "top", DesignTop}}},
        {"a position past the right edge gives the design position",
         "[Form.Position]\r\nleft=5000\r\ntop=10\r\n",
         false,
         [](TfrmTuner* f) {
             // Only left lies off the screen, yet both coordinates go back to the design position.
             EXPECT_EQ(f->Left(), DesignLeft);
             EXPECT_EQ(f->Top(), DesignTop);
         },
         {{"Form.Position", "left", DesignLeft}}},
        {"a position on the screen is kept",
         "[Form.Position]\r\nleft=40\r\ntop=30\r\n",
         false,
         [](TfrmTuner* f) {
             EXPECT_EQ(f->Left(), 40);
             EXPECT_EQ(f->Top(), 30);
         },
         {{"Form.Position", "left", 40}, {"Form.Position", "top", 30}}},
    };
}

TEST(TunerWindow, SettingsFileAtStartAndClose) {
    for (const TSettingsCase& c : SettingsCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so no file from one case reaches the next.
        TTunerFolder folder;
        if (c.languageLibrary) folder.CopyLanguageLibrary();
        if (c.settings) folder.WriteSettings(c.settings);
        TTunerWindow window(folder);
        c.started(window.Form());
        // Close writes the settings file that the loop below reads back.
        window.CloseAndDestroy();
        EXPECT_TRUE(window.Errors.empty()) << window.Errors.front().c_str();
        for (const auto& [section, key, value] : c.written)
            EXPECT_EQ(folder.SettingsValue(section, key), value) << section << " " << key;
    }
}

// Writes down what the files hold at the moment capture stops.
class TCaptureStopWatch : public TWinMMRecorder {
public:
    // Only a reference is kept: the folder must outlive this recorder.
    explicit TCaptureStopWatch(const TTunerFolder& folder) : folder_(folder) {}
    MMRESULT waveInReset(HWAVEIN handle) override {
        // Only the first reset takes the snapshot; later resets leave it.
        if (SettingsAtStop.empty()) {
            SettingsAtStop = folder_.ReadSettings();
            DescriptionAtStop = ReadFileText(folder_.DataFolder() + "guitar\\descr.txt");
        }
        // Passes the call on so the recorder still counts it for driver.Count.
        return TWinMMRecorder::waveInReset(handle);
    }
    std::string SettingsAtStop;
    std::string DescriptionAtStop;

private:
    const TTunerFolder& folder_;
};

// The Custom tuning of the current instrument gets a note of its own, as
// the Custom editing would give it.
void EditCustomTuning(TfrmTuner* f) {
    // The guitar is the current instrument in these tests; its descr.txt later shows whether the
    // edit was saved.
    CTuning* custom = f->CurrentInstrument()->getCustomTuning();
    ASSERT_NE(custom, nullptr);
    ASSERT_GT(custom->notes.Count(), 0);
    // After a save the description file holds custom.1=F2, the mark the tests look for.
    custom->notes.SetStrings(0, "F2");
}

TEST(TunerWindow, ClosingInTunerModeSavesEverythingBeforeCaptureStops) {
    TTunerFolder folder;
    folder.WriteSettings("[Tuning]\r\ntone.shift=2\r\n");
    // Declared before the window, so it is destroyed after it.
    TCaptureStopWatch driver(folder);
    TTunerWindow window(folder);
    EditCustomTuning(window.Form());
    // Enters tuner mode directly through the handler, so close must stop a running capture.
    window->modeChangeClick(window->btnTunerMode);
    ASSERT_EQ(window->Mode(), tmTuner);
    ASSERT_EQ(driver.Count("waveInStart"), 1);
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
    EXPECT_EQ(driver.Count("waveInReset"), 1) << "capture stops at close";
    // volume=10 is the default and not in the file written before start, so finding it in the
    // snapshot shows the settings were written before the capture reset.
    EXPECT_TRUE(Holds(driver.SettingsAtStop, "tone.shift=2")) << driver.SettingsAtStop;
    EXPECT_TRUE(Holds(driver.SettingsAtStop, "volume=10")) << driver.SettingsAtStop;
    EXPECT_TRUE(Holds(driver.DescriptionAtStop, "custom.1=F2")) << driver.DescriptionAtStop;
}

// Holds a file open with no sharing, so that nobody else can write it
// (the tests run as root, for whom a read-only attribute stops nothing).
class TLockedFile {
public:
    // Share mode 0 makes every other open of the file fail while this handle is held.
    explicit TLockedFile(const AnsiString& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_TRUE(handle_.Get()) << path.c_str();
    }
    // Closes the handle, so the test can read the file afterwards.
    void Unlock() { handle_.Reset(); }

private:
    TKernelHandle handle_;
};

// A settings file that cannot be written costs neither the Custom tunings
// nor the capture stop; the failure is reported once, after the window has
// gone from the screen.
TEST(TunerWindow, ASettingsFileThatCannotBeWrittenStillSavesTheCustomTunings) {
    TTunerFolder folder;
    folder.WriteSettings("[Tuning]\r\nvolume=4\r\n");
    TWinMMRecorder driver;
    TTunerWindow window(folder);
    EditCustomTuning(window.Form());
    window->modeChangeClick(window->btnTunerMode);
    // Taken before close, since the handle is needed after the form is gone.
    HWND handle = window->Handle();
    bool visibleWhenReported = true;
    // Records, at the moment the error is reported, whether the window is still visible.
    window.OnError = [&] { visibleWhenReported = IsWindowVisible(handle) != FALSE; };
    // Locked only after start, so the settings load normally and only the write at close fails.
    TLockedFile locked(folder.SettingsPath());
    window.CloseAndDestroy();
    locked.Unlock();
    ASSERT_EQ(window.Errors.size(), 1u);
    EXPECT_TRUE(Holds(window.Errors[0].c_str(), "tuner.ini")) << window.Errors[0].c_str();
    EXPECT_FALSE(visibleWhenReported);
    EXPECT_EQ(driver.Count("waveInReset"), 1);
    EXPECT_TRUE(Holds(ReadFileText(folder.DataFolder() + "guitar\\descr.txt"), "custom.1=F2"));
    // The write failed, so the file keeps the volume it had before start.
    EXPECT_EQ(folder.SettingsValue("Tuning", "volume"), 4) << "the file is unchanged";
}

// Description files that cannot be written (one held by another program,
// one the user made read-only) are reported by name, once, and the
// settings and the other files are written all the same.
TEST(TunerWindow, ADescriptionFileThatCannotBeWrittenIsReportedAndTheSettingsAreWritten) {
    // Three instruments: guitar gets locked, violin made read-only, bass left writable.
    TTunerFolder folder({"guitar", "bass", "violin"});
    const AnsiString description = folder.DataFolder() + "guitar\\descr.txt";
    const AnsiString readOnly = folder.DataFolder() + "violin\\descr.txt";
    const AnsiString written = folder.DataFolder() + "bass\\descr.txt";
    const std::string readOnlyBefore = ReadFileText(readOnly);
    // Clears any read-only attribute so the handle below can be opened to change the file time.
    SetFileAttributesA(written.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The last write time is set back to this value so that any rewrite at close shows as a
    // different time at the end.
    const FILETIME old{0, 0x01000000};  // long before this run
    {
        const TKernelHandle file(
            CreateFileA(written.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file) << written.c_str();
        // The null arguments leave the creation and access times unchanged; only the last write
        // time moves.
        SetFileTime(file.Get(), nullptr, nullptr, &old);
    }
    TTunerWindow window(folder);
    EditCustomTuning(window.Form());
    window->sliderLevel->SetValue(3);
    // Made read-only after the window has loaded it, so only the save at close meets the
    // attribute.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    TLockedFile locked(description);
    window.CloseAndDestroy();
    locked.Unlock();
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Both failing files are named in a single report.
    ASSERT_EQ(window.Errors.size(), 1u);
    EXPECT_TRUE(Holds(window.Errors[0].c_str(), description.c_str())) << window.Errors[0].c_str();
    EXPECT_TRUE(Holds(window.Errors[0].c_str(), readOnly.c_str())) << window.Errors[0].c_str();
    // The writable file must not be named as a failure.
    EXPECT_FALSE(Holds(window.Errors[0].c_str(), written.c_str())) << window.Errors[0].c_str();
    EXPECT_EQ(folder.SettingsValue("Tuning", "volume"), 3);
    // The locked guitar file was not replaced, so the Custom edit is missing from it.
    EXPECT_FALSE(Holds(ReadFileText(description), "custom.1=F2"));
    EXPECT_EQ(ReadFileText(readOnly), readOnlyBefore) << "a read-only file is not replaced";
    WIN32_FILE_ATTRIBUTE_DATA after{};
    GetFileAttributesExA(written.c_str(), GetFileExInfoStandard, &after);
    // A different time than the one set above shows that bass's file was rewritten even though the
    // other two failed.
    EXPECT_NE(CompareFileTime(&after.ftLastWriteTime, &old), 0) << "the other files are written";
}

// A program whose path is from 240 to 270 characters long (its description
// files' paths and the temporary files' names are longer still) finds its
// instruments, and saves its settings and the Custom tunings.
TEST(TunerWindow, ProgramPathsOf240To270CharactersLoadAndSave) {
    TTempFolder base;
    // The program folder is "tuner_test_<process>_<serial>" in the padding.
    const size_t made =
        Format("tuner_test_%u_10\\tuner.exe", {static_cast<unsigned>(GetCurrentProcessId())}).size();
    for (size_t length : {240, 252, 258, 270}) {
        // The padding's length is chosen so that base, padding, separator and the program's folder
        // and name add up to about length; for example a 40-character base and a 28-character tail
        // give 171 'p's for 240.
        const AnsiString padding =
            base.Path() + AnsiString(length - base.Path().size() - made - 1, 'p') + "\\";
        ASSERT_TRUE(CreateDir(padding)) << padding.c_str();
        TTunerFolder folder({"guitar"}, padding);
        SCOPED_TRACE(folder.ProgramPath().size());
        // The bounds allow the real folder name to come out a little shorter or longer than the
        // estimate.
        EXPECT_LE(folder.ProgramPath().size(), length + 2);
        EXPECT_GE(folder.ProgramPath().size(), length - 1);
        {
            TTunerWindow window(folder);
            ASSERT_NE(window->CurrentInstrument(), nullptr) << "no instrument was found";
            EditCustomTuning(window.Form());
            window->sliderLevel->SetValue(3);
            window.CloseAndDestroy();
            EXPECT_TRUE(window.Errors.empty()) << window.Errors.front().c_str();
        }
        EXPECT_TRUE(Holds(ReadFileText(folder.DataFolder() + "guitar\\descr.txt"), "custom.1=F2"));
        // A default of -1 keeps a missing key from passing as 3.
        EXPECT_EQ(TIniFile(folder.SettingsPath()).ReadInteger("Tuning", "volume", -1), 3);
    }
}

}  // namespace
