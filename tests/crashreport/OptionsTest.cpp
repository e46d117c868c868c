// The reporter's settings: defaults, copying, the versioned stream, the log
// file's place, the module channel, and the small utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "crashreport/Options.h"
#include "crashreport/FixedTexts.h"
#include "crashreport/UserCharSet.h"
#include "crashreport/ModuleOptions.h"
#include "tests/crashreport/ReporterTestSupport.h"

namespace {

// Options that differ from the defaults in every setting.
void SetEverything(TTavrinModuleOptions& o) {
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
    o.ExceptionClassName()->SetCommaText("EFirst,ESecond,EThird");
    o.ExceptionMessage()->Add("first message");
    o.SetCustomizedTexts(mtDialog_Caption, "Fehler.");
    o.SetCustomizedTexts(mtCPU_MemoryDump, "Speicher");
}

// Reads bytes as data of version `version`.
void LoadVersion(TTavrinModuleOptions& options, const TBytes& bytes, uint16_t version) {
    auto stream = MemoryStreamOf(bytes);
    LastTavrinVersion = version;
    options.LoadFromStream(stream.get());
    LastTavrinVersion = TavrinLogCurrentVersion;
    EXPECT_EQ(stream->Position(), stream->Size()) << "version " << version << " left bytes unread";
}

}  // namespace

TEST(OptionsTexts, TablesAreComplete) {
    for (int i = 0; i < MessageTypeCount; ++i) ASSERT_NE(EVals[i], nullptr) << i;
    for (int i = 0; i < EMsgsCount; ++i) ASSERT_NE(EMsgs[i], nullptr) << i;
    for (int i = 0; i < ShowOptionCount; ++i) ASSERT_NE(EShowOptions[i], nullptr) << i;
    EXPECT_STREQ(EVals[mtInformationMsgCaption], "Information.");
    EXPECT_STREQ(EVals[mtDialog_ErrorMsgCaption],
                 "An error has occurred during program execution.\r\n"
                 "Please read the following information for further details.");
    EXPECT_STREQ(EVals[mtCPU_MemoryDump], "Memory Dump");
    EXPECT_STREQ(EMsgs[0], "Texts");
    EXPECT_STREQ(EMsgs[EMsgsCount - 1], "Memory Dump");
    EXPECT_STREQ(EShowOptions[OSLanguage], "Operating System|Language");
}

// The default texts, each at its index.
TEST(OptionsTexts, EveryDefaultTextAtItsIndex) {
    const struct {
        int index;
        TMessageType type;
        const char* text;
    } texts[] = {
        {0, mtInformationMsgCaption, "Information."},
        {1, mtQuestionMsgCaption, "Question."},
        {2, mtDialog_Caption, "Error."},
        {3, mtDialog_ErrorMsgCaption,
         "An error has occurred during program execution.\r\n"
         "Please read the following information for further details."},
        {4, mtDialog_GeneralCaption, "General"},
        {5, mtDialog_GeneralHeader, "General Information"},
        {6, mtDialog_CallStackCaption, "Call Stack"},
        {7, mtDialog_CallStackHeader, "Call Stack Information"},
        {8, mtDialog_ModulesCaption, "Modules"},
        {9, mtDialog_ModulesHeader, "Modules Information"},
        {10, mtDialog_CPUCaption, "CPU"},
        {11, mtDialog_CPUHeader, "CPU Information"},
        {12, mtDialog_OKButtonCaption, "&OK"},
        {13, mtDialog_TerminateButtonCaption, "&Terminate"},
        {14, mtDialog_RestartButtonCaption, "&Restart"},
        {15, mtDialog_DetailsButtonCaption, "&Details"},
        {16, mtDialog_EmailMessage, "&Send this error via Email"},
        {17, mtDialog_ScreenshotMessage, "&Attach a Screenshot image"},
        {18, mtDialog_CopyMessage, "&Copy to Clipboard"},
        {19, mtLog_AppHeader, "Application"},
        {20, mtLog_AppStartDate, "Start Date"},
        {21, mtLog_AppName, "Name/Description"},
        {22, mtLog_AppVersionNumber, "Version Number"},
        {23, mtLog_AppParameters, "Parameters"},
        {24, mtLog_ExcHeader, "Exception"},
        {25, mtLog_ExcDate, "Date"},
        {26, mtLog_ExcAddress, "Address"},
        {27, mtLog_ExcModule, "Module"},
        {28, mtLog_ExcType, "Type"},
        {29, mtLog_ExcMessage, "Message"},
        {30, mtLog_ActCtrlsHeader, "Active Controls"},
        {31, mtLog_ActCtrlsFormClass, "Form Class"},
        {32, mtLog_ActCtrlsFormText, "Form Text"},
        {33, mtLog_ActCtrlsControlClass, "Control Class"},
        {34, mtLog_ActCtrlsControlText, "Control Text"},
        {35, mtLog_CmpHeader, "Computer"},
        {36, mtLog_CmpName, "Name"},
        {37, mtLog_CmpUser, "User"},
        {38, mtLog_CmpTotalMemory, "Total Memory"},
        {39, mtLog_CmpFreeMemory, "Free Memory"},
        {40, mtLog_CmpTotalDisk, "Total Disk"},
        {41, mtLog_CmpFreeDisk, "Free Disk"},
        {42, mtLog_OSHeader, "Operating System"},
        {43, mtLog_OSType, "Type"},
        {44, mtLog_OSBuildN, "Build #"},
        {45, mtLog_OSUpdate, "Update"},
        {46, mtLog_OSLanguage, "Language"},
        {47, mtCallStack_Address, "Address"},
        {48, mtCallStack_Name, "Module"},
        {49, mtCallStack_Unit, "Unit"},
        {50, mtCallStack_Class, "Class"},
        {51, mtCallStack_Procedure, "Procedure/Method"},
        {52, mtCallStack_Line, "Line"},
        {53, mtSMTPDialog_Caption, "SMTP."},
        {54, mtSMTPDialog_Message, "Message"},
        {55, mtSMTPDialog_Resolving, "Resolving MX record..."},
        {56, mtSMTPDialog_Connecting, "Connecting with SMTP server..."},
        {57, mtSMTPDialog_Connected, "Connected with SMTP server."},
        {58, mtSMTPDialog_Sending, "Sending message..."},
        {59, mtReproduceDialog_Caption, "Request"},
        {60, mtReproduceDialog_Request, "Please describe the steps to reproduce the error:"},
        {61, mtReproduceDialog_OKButtonCaption, "&OK"},
        {62, mtModules_Handle, "Handle"},
        {63, mtModules_Name, "Name"},
        {64, mtModules_Description, "Description"},
        {65, mtModules_Version, "Version"},
        {66, mtModules_Size, "Size"},
        {67, mtModules_Path, "Path"},
        {68, mtCPU_Registers, "Registers"},
        {69, mtCPU_Stack, "Stack"},
        {70, mtCPU_MemoryDump, "Memory Dump"},
    };
    ASSERT_EQ(std::size(texts), size_t(MessageTypeCount));
    for (const auto& t : texts) {
        EXPECT_EQ(int(t.type), t.index);
        EXPECT_STREQ(EVals[t.index], t.text) << t.index;
    }
}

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
    EXPECT_EQ(o.ShowOptions().Bits(), 0xFFFFFFFFu);
    EXPECT_EQ(o.OutputPath(), "");
    EXPECT_EQ(o.ExceptionClassName()->Count(), 0);
    EXPECT_EQ(o.ExceptionMessage()->Count(), 0);
    for (int i = 0; i < MessageTypeCount; ++i) EXPECT_EQ(o.GetCustomizedTexts(TMessageType(i)), EVals[i]);
}

TEST(Options, ErrorsNumberToSaveKeepsAtLeastOne) {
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
    EXPECT_EQ(OptionsStream(target), OptionsStream(source));
    EXPECT_TRUE(target.Active());
    EXPECT_EQ(target.ModuleName(), "C:\\target.exe");

    const TBytes before = OptionsStream(target);
    target.Assign(&target);
    EXPECT_EQ(OptionsStream(target), before);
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
    LoadVersion(copy, bytes, TavrinLogCurrentVersion);
    EXPECT_EQ(OptionsStream(copy), bytes);
    EXPECT_EQ(copy.SMTPPassword(), "secret");
    EXPECT_EQ(copy.GetCustomizedTexts(mtCPU_MemoryDump), "Speicher");
    // The parallel lists come back equally long, the missing messages empty.
    ASSERT_EQ(copy.ExceptionMessage()->Count(), 3);
    EXPECT_EQ(copy.ExceptionMessage()->Get(0), "first message");
    EXPECT_EQ(copy.ExceptionMessage()->Get(2), "");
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
    for (const auto& c : cases) {
        TTavrinModuleOptions source("", false), copy("", false);
        source.SetFreezeMessage(c.set);
        LoadVersion(copy, OptionsStream(source), TavrinLogCurrentVersion);
        EXPECT_EQ(copy.FreezeMessage(), c.read) << c.set;
    }
}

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
        EXPECT_EQ(o.ErrorsNumberToSave(), 9);
        EXPECT_EQ(o.ShowOptions().Bits(), 0x1234u);
        EXPECT_EQ(o.OutputPath(), "D:\\logs");
        EXPECT_EQ(o.ExceptionMessage()->Text(), "Foo failed.\r\n");
        EXPECT_EQ(o.EMailMessage(), "Body");
        EXPECT_EQ(o.GetCustomizedTexts(mtInformationMsgCaption), "T0");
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
    RegSetValueExA(created, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("Value"), 6);
    RegCloseKey(created);
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, std::string("\\") + key, "Name"), "Value");
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, key, "Name"), "Value");
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, key, "Missing"), "");
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, "Software\\TunerTests\\NoSuchKey", "Name"), "");
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

TEST(CoreUtilities, SystemFacts) {
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    const LONG bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    EXPECT_EQ(GetGMT(), std::lround(-bias / 60.0));
    EXPECT_FALSE(IntoIDE());
    // The project's Wine prefix uses code page 1252.
    EXPECT_EQ(UserCharSet(), ANSI_CHARSET);
    EXPECT_EQ(GetTavrinLogLabel().compare(0, 16, "TavrinLog 4.6.6 "), 0);
}
