// The reporter's settings: defaults, copying, the versioned stream, the log
// file's place, and the small utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "crashreport/Options.h"
#include "crashreport/FixedTexts.h"
#include "crashreport/UserCharSet.h"
#include "tests/crashreport/ReporterTestSupport.h"

namespace {

// Options that differ from the defaults in every setting.
void SetEverything(TTavrinModuleOptions& o) {
    // Each setter below is given a value that differs from the default asserted in the Defaults
    // test.
    o.SetActivateLog(false);
    o.SetActivateHandle(false);
    o.SetLogOptions({loNoDuplicateErrors, loAppendReproduceText});
    o.SetShowExceptionDialog(false);
    o.SetAppendLogs(true);
    o.SetSendEntireLog(true);
    o.SetAttachScreenshot(true);
    o.SetSMTPShowDialog(false);
    o.SetSaveLogFile(false);
    o.SetForegroundTab(ftCPU);
    o.SetTavrinLogLook(false);
    o.SetFreezeActivate(true);
    o.SetFreezeTimeout(17);
    o.SetFreezeMessage("Stuck.");
    o.SetSMTPFrom("from@example.org");
    o.SetSMTPHost("smtp.example.org");
    o.SetSMTPPort(2525);
    o.SetSMTPUserID("user");
    o.SetSMTPPassword("secret");
    o.SetTerminateBtnOperation(tbTerminate);
    o.SetShowTerminateBtn(false);
    o.SetErrorsNumberToSave(5);
    o.SetErrorsNumberToShowTerminateBtn(9);
    o.SetEMailAddresses("a@example.org");
    o.SetEMailSubject("Crash");
    o.SetEMailMessage("Body");
    o.SetEMailSendOptions(esoSMTPServer);
    o.SetShowOptions(TShowOptions{AppName, OSLanguage});
    o.SetOutputPath("D:\\logs");
    // Three class names but only one message. The round trip relies on this to show that the
    // shorter, parallel list is padded.
    o.ExceptionClassName()->SetCommaText("EFirst,ESecond,EThird");
    o.ExceptionMessage()->Add("first message");
    // One customized text from the dialog group and one from the CPU group, so texts from both
    // parts of the table are stored.
    o.SetCustomizedTexts(mtDialog_Caption, "Fehler.");
    o.SetCustomizedTexts(mtCPU_MemoryDump, "Speicher");
}

}  // namespace

TEST(Options, Defaults) {
    TTavrinModuleOptions o("C:\\app\\tuner.exe", false);
    EXPECT_TRUE(o.Active());
    EXPECT_EQ(o.ModuleName(), "C:\\app\\tuner.exe");
    EXPECT_TRUE(o.ActivateLog());
    EXPECT_TRUE(o.ActivateHandle());
    EXPECT_TRUE(o.LogOptions().Empty());
    EXPECT_TRUE(o.ShowExceptionDialog());
    EXPECT_FALSE(o.AppendLogs());
    EXPECT_FALSE(o.SendEntireLog());
    EXPECT_FALSE(o.AttachScreenshot());
    EXPECT_TRUE(o.SMTPShowDialog());
    EXPECT_TRUE(o.SaveLogFile());
    EXPECT_EQ(o.ForegroundTab(), ftGeneral);
    EXPECT_TRUE(o.TavrinLogLook());
    EXPECT_FALSE(o.FreezeActivate());
    EXPECT_EQ(o.FreezeTimeout(), 60);
    EXPECT_EQ(o.FreezeMessage(), "The application seems to be frozen.");
    EXPECT_EQ(o.SMTPFrom(), DefaultSMTPFrom);
    EXPECT_EQ(o.SMTPHost(), "");
    EXPECT_EQ(o.SMTPPort(), 25);
    EXPECT_EQ(o.SMTPUserID(), "");
    EXPECT_EQ(o.SMTPPassword(), "");
    EXPECT_EQ(o.TerminateBtnOperation(), tbRestart);
    EXPECT_TRUE(o.ShowTerminateBtn());
    EXPECT_EQ(o.ErrorsNumberToSave(), 32);
    EXPECT_EQ(o.ErrorsNumberToShowTerminateBtn(), 3);
    EXPECT_EQ(o.EMailAddresses(), "");
    EXPECT_EQ(o.EMailSubject(), "");
    EXPECT_EQ(o.EMailMessage(), "");
    EXPECT_EQ(o.EMailSendOptions(), esoNoSend);
    // By default every show-option bit is set.
    EXPECT_EQ(o.ShowOptions().Bits(), 0xFFFFFFFFu);
    EXPECT_EQ(o.OutputPath(), "");
    EXPECT_EQ(o.ExceptionClassName()->Count(), 0);
    EXPECT_EQ(o.ExceptionMessage()->Count(), 0);
    // By default every customized text equals its EVals entry, indexed by message type.
    for (int i = 0; i < MessageTypeCount; ++i) EXPECT_EQ(o.GetCustomizedTexts(TMessageType(i)), EVals[i]);
}

TEST(Options, ErrorsNumberToSaveKeepsAtLeastOne) {
    // Values below 1 are stored as 1; others are kept as given. For example, 0 and -5 both become
    // 1, while 7 stays 7.
    const struct { int32_t set, stored; } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}};
    TTavrinModuleOptions o("", false);
    for (const auto& c : cases) {
        o.SetErrorsNumberToSave(c.set);
        EXPECT_EQ(o.ErrorsNumberToSave(), c.stored) << c.set;
    }
}

TEST(Options, AssignCopiesEverySettingButActiveAndModuleName) {
    TTavrinModuleOptions source("C:\\source.exe", false), target("C:\\target.exe", false);
    SetEverything(source);
    source.SetActive(false);
    target.Assign(&source);
    // Equal serialized bytes mean that every setting held in the stream was copied.
    EXPECT_EQ(OptionsStream(target), OptionsStream(source));
    // Active and ModuleName are outside the stream, and target keeps its own values for them.
    EXPECT_TRUE(target.Active());
    EXPECT_EQ(target.ModuleName(), "C:\\target.exe");

    const TBytes before = OptionsStream(target);
    // Assigning an object to itself leaves its stream unchanged.
    target.Assign(&target);
    EXPECT_EQ(OptionsStream(target), before);
    // A null source must raise EConvertError with this exact message.
    try {
        target.Assign(nullptr);
        FAIL() << "assigning nil must raise";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "Impossible to assign nil as TTavrinModuleOptions.");
    }
}

TEST(OptionsStream, RoundTripKeepsEverySettingAndScramblesTexts) {
    TTavrinModuleOptions source("", false), copy("", false);
    SetEverything(source);
    const TBytes bytes = OptionsStream(source);
    // The bytes are read back as the current version, as a module's stored settings would be.
    LoadVersion(copy, bytes, TavrinLogCurrentVersion);
    // Saving the copy again reproduces the same bytes, so nothing is lost or changed in the round
    // trip.
    EXPECT_EQ(OptionsStream(copy), bytes);
    EXPECT_EQ(copy.SMTPPassword(), "secret");
    EXPECT_EQ(copy.GetCustomizedTexts(mtCPU_MemoryDump), "Speicher");
    // The parallel lists come back equally long, the missing messages empty.
    ASSERT_EQ(copy.ExceptionMessage()->Count(), 3);
    EXPECT_EQ(copy.ExceptionMessage()->Get(0), "first message");
    EXPECT_EQ(copy.ExceptionMessage()->Get(2), "");
    // Neither the password text nor the host text appears in the raw bytes, so texts are stored
    // scrambled.
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(raw.find("secret"), std::string::npos);
    EXPECT_EQ(raw.find("smtp.example.org"), std::string::npos);
}

TEST(OptionsStream, ATextEndingInItsFirstLineEndLosesIt) {
    const struct {
        const char *set, *read;
    } cases[] = {
        {"Frozen.\r\n", "Frozen."},
        {"Line one\r\nline two", "Line one\r\nline two"},
        {"Line one\r\nline two\r\n", "Line one\r\nline two\r\n"},
        {"\r\n", ""},
        {"No line end", "No line end"},
    };
    // Each case gets a fresh pair of objects, so no text carries over from one case to the next.
    for (const auto& c : cases) {
        TTavrinModuleOptions source("", false), copy("", false);
        source.SetFreezeMessage(c.set);
        LoadVersion(copy, OptionsStream(source), TavrinLogCurrentVersion);
        EXPECT_EQ(copy.FreezeMessage(), c.read) << c.set;
    }
}

// Each version's stream is built by OptionsStreamOfVersion with the same values, and fields that a
// version lacks must keep their defaults.
TEST(OptionsStream, OlderVersionsReadTheFieldsTheyHad) {
    for (uint16_t v : {400, 401, 403, 420, 421, 422, 449, 450, 466}) {
        SCOPED_TRACE(v);
        TTavrinModuleOptions o("", false);
        LoadVersion(o, OptionsStreamOfVersion(v), v);
        EXPECT_FALSE(o.ActivateHandle());
        EXPECT_TRUE(o.LogOptions().Contains(loAppendReproduceText));
        // Before 450 the stored switch meant the opposite.
        EXPECT_EQ(o.ShowExceptionDialog(), v < 450);
        EXPECT_EQ(o.SendEntireLog(), v >= 450);
        EXPECT_EQ(o.SaveLogFile(), v < 401);
        EXPECT_EQ(o.ForegroundTab(), v >= 401 ? ftModules : ftGeneral);
        EXPECT_EQ(o.TavrinLogLook(), v < 403);
        EXPECT_EQ(o.FreezeActivate(), v >= 420);
        // Milliseconds before 422.
        EXPECT_EQ(o.FreezeTimeout(), v < 420 ? 60 : v < 422 ? 60 : 60000);
        EXPECT_EQ(o.SMTPFrom(), v >= 450 ? "from@example.org" : DefaultSMTPFrom);
        EXPECT_EQ(o.SMTPHost(), v >= 420 ? "smtp.example.org" : "");
        EXPECT_EQ(o.SMTPPort(), v >= 450 ? 2525 : 25);
        EXPECT_EQ(o.SMTPPassword(), v >= 421 ? "secret" : "");
        EXPECT_EQ(o.TerminateBtnOperation(), v >= 421 ? tbTerminate : tbRestart);
        // Before 450 one switch said "send"; the host chose the way.
        EXPECT_EQ(o.EMailSendOptions(), v >= 420 && v < 450 ? esoSMTPClient : esoEmailClient);
        // These fields are read the same way in every version tested.
        EXPECT_EQ(o.ErrorsNumberToSave(), 9);
        EXPECT_EQ(o.ShowOptions().Bits(), 0x1234u);
        EXPECT_EQ(o.OutputPath(), "D:\\logs");
        EXPECT_EQ(o.ExceptionMessage()->Text(), "Foo failed.\r\n");
        EXPECT_EQ(o.EMailMessage(), "Body");
        EXPECT_EQ(o.GetCustomizedTexts(mtInformationMsgCaption), "T0");
        // Texts added in later versions keep their defaults when read from older streams.
        EXPECT_EQ(o.GetCustomizedTexts(mtDialog_RestartButtonCaption), v >= 421 ? "T14" : "&Restart");
        EXPECT_EQ(o.GetCustomizedTexts(mtDialog_DetailsButtonCaption), v >= 420 ? "T15" : "&Details");
        EXPECT_EQ(o.GetCustomizedTexts(mtLog_CmpUser), v >= 450 ? "T37" : "User");
        EXPECT_EQ(o.GetCustomizedTexts(mtLog_OSLanguage), "T46");
        EXPECT_EQ(o.GetCustomizedTexts(mtCPU_MemoryDump), v >= 450 ? "T70" : "Memory Dump");
    }
}

TEST(OptionsStream, DamagedStreamsRaiseAReadError) {
    TTavrinModuleOptions source("", false);
    const TBytes good = OptionsStream(source);
    // Where fields of the default stream lie: 12 flag bytes and FreezeTimeout
    // come first; the list count comes before EMailMessage and the texts.
    const size_t freezeMessageAt = 12 + 4;
    size_t listCountAt = good.size() - 4 - 4;
    for (const char* text : EVals) listCountAt -= 4 + strlen(text);
    ASSERT_EQ(good[listCountAt], 0);

    // Copies the good stream and changes a single byte, so each case has exactly one fault.
    const auto damaged = [&good](size_t at, uint8_t value) {
        TBytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const struct {
        const char* what;
        TBytes bytes;
    } cases[] = {
        {"cut short", TBytes(good.begin(), good.begin() + good.size() / 2)},
        {"text longer than the stream", damaged(freezeMessageAt + 3, 0x7F)},
        {"negative text length", damaged(freezeMessageAt + 3, 0x80)},
        {"enumeration out of range", damaged(9, 200)},  // ForegroundTab
        {"a list count beyond the stream", damaged(listCountAt + 3, 0x10)},
    };
    for (const auto& c : cases) {
        TTavrinModuleOptions o("", false);
        auto stream = MemoryStreamOf(c.bytes);
        // Each damaged stream must raise EReadError rather than read past its end or accept a bad
        // value.
        EXPECT_THROW(o.LoadFromStream(stream.get()), EReadError) << c.what;
    }
}

TEST(Options, OutputFileAndLogFile) {
    const struct {
        const char *outputPath, *fileName, *file, *logFile;
    } cases[] = {
        {"", "C:\\app\\tuner.exe", "C:\\app\\tuner.exe", "C:\\app\\tuner.tlf"},
        {"D:\\logs", "C:\\app\\tuner.exe", "D:\\logs\\tuner.exe", "D:\\logs\\tuner.tlf"},
        {"D:\\logs\\", "C:\\app\\tuner.exe", "D:\\logs\\tuner.exe", "D:\\logs\\tuner.tlf"},
        {"D:\\logs\\all.tlf", "C:\\app\\tuner.exe", "D:\\logs\\all.tlf", "D:\\logs\\all.tlf"},
        {"D:\\logs\\All.TLF", "C:\\app\\tuner.exe", "D:\\logs\\All.TLF", "D:\\logs\\All.TLF"},
        {"D:\\logs.old", "C:\\app\\tuner.exe", "D:\\logs.old\\tuner.exe", "D:\\logs.old\\tuner.tlf"},
        {"", "tuner.exe", "\\tuner.exe", "\\tuner.tlf"},
    };
    for (const auto& c : cases) {
        TTavrinModuleOptions o(c.fileName, false);
        o.SetOutputPath(c.outputPath);
        EXPECT_EQ(o.OutputFile(c.fileName), c.file) << c.outputPath;
        EXPECT_EQ(o.OutputLogFile(), c.logFile) << c.outputPath;
    }
}

// Every non-overlapping match is replaced from the left: "aaaa" gives "bb" and "aaa" gives "ba".
// Matching is case-sensitive, an empty old text changes nothing, and an empty new text deletes the
// match.
TEST(CoreUtilities, QuickStringReplace) {
    const struct {
        const char *text, *oldText, *newText, *result;
    } cases[] = {
        {"a-b-c", "-", "--", "a--b--c"}, {"aaaa", "aa", "b", "bb"},      {"aaa", "aa", "b", "ba"},
        {"abc", "x", "y", "abc"},        {"Abc", "a", "x", "Abc"},       {"", "a", "b", ""},
        {"abc", "", "x", "abc"},         {"one two", "two", "", "one "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickStringReplace(c.text, c.oldText, c.newText), c.result) << c.text << " " << c.oldText;
}

TEST(CoreUtilities, ReadKey) {
    const char* key = "Software\\TunerTests\\CrashReport";
    HKEY created;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // Six bytes: the five characters plus the terminating zero that REG_SZ data includes.
    RegSetValueExA(created, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("Value"), 6);
    RegCloseKey(created);
    // A leading backslash on the key path is accepted. A missing value or key gives an empty
    // string.
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, std::string("\\") + key, "Name"), "Value");
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, key, "Name"), "Value");
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, key, "Missing"), "");
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, "Software\\TunerTests\\NoSuchKey", "Name"), "");
    // Only the creation is asserted, so a failed expectation still reaches this cleanup.
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

TEST(CoreUtilities, SystemFacts) {
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    // Bias is in minutes west of UTC, plus the daylight bias while daylight time is in effect.
    // GetGMT must equal its negation in whole hours; for example, a bias of -60 gives 1.
    const LONG bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    EXPECT_EQ(GetGMT(), std::lround(-bias / 60.0));
    EXPECT_FALSE(IntoIDE());
    // The project's Wine prefix uses code page 1252.
    EXPECT_EQ(UserCharSet(), ANSI_CHARSET);
    // Only the first 16 characters of the label are checked.
    EXPECT_EQ(GetTavrinLogLabel().compare(0, 16, "TavrinLog 4.6.6 "), 0);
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
    // A folder at the drive root keeps its backslash and deeper folders drop theirs. A bare file
    // name has no folder, so the result is an empty string.
    for (const auto& c : folders) EXPECT_EQ(ModuleFolder(c.fileName), c.folder) << c.fileName;
}
