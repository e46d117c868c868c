// The crash log on real files: its layout, the report count, the
// duplicate test, damaged, locked, read-only and huge logs, report texts
// with long runs of line ends, and the log step through the pipeline with
// its notifications and retry.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "crashreport/ExceptionLogFile.h"
#include "crashreport/ExceptionLogText.h"
#include "tests/crashreport/ReporterFixture.h"

namespace {

// A fresh folder under the temporary one, removed with its files.
struct TTempFolder {
    // The temporary path plus the process id and the tick count keeps folders of parallel runs and
    // of successive tests apart. The trailing backslash lets file names be appended directly.
    AnsiString Path;
    TTempFolder() {
        char base[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, base);
        Path = AnsiString(base) + "tavrinlog-" + IntToStr(int(GetCurrentProcessId())) + "-" +
               IntToStr(int(GetTickCount())) + "\\";
        CreateDirectoryA(Path.c_str(), nullptr);
    }
    ~TTempFolder() {
        // Deletes every entry the "*" pattern finds. Each file's attributes are reset first, so
        // read-only files can be deleted too. "." and ".." simply fail to delete, and the folder
        // is removed last.
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((Path + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const AnsiString file = Path + found.cFileName;
                SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(file.c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(Path.c_str());
    }
};

std::string ReadAll(const AnsiString& file) {
    std::ifstream in(file.c_str(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const AnsiString& file, const std::string& text) {
    std::ofstream out(file.c_str(), std::ios::binary | std::ios::trunc);
    out << text;
}

// Four CRLF pairs, the run that ends a report in the log.
const std::string Sep = "\r\n\r\n\r\n\r\n";

// Another opening of file that lets others read it but not write it (a
// read-only attribute does not stop a process of the superuser here).
HANDLE DenyWriting(const AnsiString& file) {
    // This handle shares only reading, so any later open that asks for write access fails while
    // readers still succeed.
    return CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A report with the four header lines the duplicate test reads.
std::string Report(const std::string& address, const std::string& message, bool withAddress = true) {
    // withAddress false drops the 2.2 line, for the duplicate test's case of a missing field.
    return "TavrinLog 4.6.6\r\n\r\nException:\r\n---------\r\n" +
           (withAddress ? "  2.2 Address: " + address + "\r\n" : std::string()) +
           "  2.3 Module : a.exe\r\n  2.4 Type   : EConvertError\r\n  2.5 Message: " + message + "\r\n";
}

}  // namespace

TEST(LogFile, LayoutOfNewAndRereadReports) {
    TTempFolder folder;
    const AnsiString file = folder.Path + "a.tlf";
    {
        TLogFile log(file);
        EXPECT_EQ(log.Reports()->Count(), 0);
        log.AddReport("one\r\n", 32);
        log.Rewrite();
    }
    EXPECT_EQ(ReadAll(file), "one\r\n" + Sep + "\r\n") << "five empty lines after a new report";
    {
        TLogFile log(file);
        ASSERT_EQ(log.Reports()->Count(), 1);
        log.AddReport("two\r\n", 32);
        log.Rewrite();
    }
    EXPECT_EQ(ReadAll(file), "one\r\n\r\n\r\n\r\ntwo\r\n" + Sep + "\r\n") << "three after a reread one";
}

TEST(LogFile, TheCountOfReportsKept) {
    struct TRow {
        int stored, maximum;
        int first;  // the oldest report kept
    };
    // Worked rows follow expected = min(stored, maximum - 1) + 1. For {40,32,9}, 31 old reports
    // stay (r9 to r39) plus the new one, so the oldest is r9. For {3,32,0}, all three stay plus
    // the new one. For {5,1,5}, only the new report is left, so first goes unused.
    const TRow rows[] = {{32, 32, 1}, {40, 32, 9}, {5, 1, 5}, {3, 32, 0}};
    for (const TRow& row : rows) {
        TTempFolder folder;
        const AnsiString file = folder.Path + "count.tlf";
        std::string text;
        // Each stored report is "r<i>" followed directly by Sep.
        for (int i = 0; i < row.stored; ++i) text += "r" + std::to_string(i) + Sep;
        WriteAll(file, text);
        {
            TLogFile log(file);
            log.AddReport("new\r\n", row.maximum);
            log.Rewrite();
        }
        TLogFile log(file);
        const int expected = std::min(row.stored, row.maximum - 1) + 1;
        ASSERT_EQ(log.Reports()->Count(), expected) << row.stored << " " << row.maximum;
        if (expected > 1) {
            // A reread report comes back with three of its four separator line ends after its
            // text.
            EXPECT_EQ(log.Reports()->Get(0), "r" + std::to_string(row.first) + "\r\n\r\n\r\n");
        }
        EXPECT_EQ(log.Reports()->Get(expected - 1), "new\r\n\r\n\r\n");
    }
}

TEST(LogFile, ACutOffTailIsLostAndAShorterListCutsTheFile) {
    TTempFolder folder;
    const AnsiString file = folder.Path + "tail.tlf";
    // Two whole reports and a tail with no closing separator. The count of 2 shows the tail is
    // dropped, and maximum 1 then leaves only the new report, so the rewrite must shorten the
    // file.
    WriteAll(file, "first\r\n" + Sep + std::string(5000, 'x') + Sep + "cut off report");
    {
        TLogFile log(file);
        EXPECT_EQ(log.Reports()->Count(), 2);
        log.AddReport("new\r\n", 1);
        log.Rewrite();
    }
    EXPECT_EQ(ReadAll(file), "new\r\n" + Sep + "\r\n");
}

TEST(LogFile, FindReportMatchesEveryFieldExactly) {
    TTempFolder folder;
    const AnsiString file = folder.Path + "find.tlf";
    WriteAll(file, Report("00401000", "Wrong value.") + Sep + Report("", "Hidden address.", false) + Sep);
    TLogFile log(file);
    const std::vector<AnsiString> numbers{"2.2", "2.3", "2.4", "2.5"};
    EXPECT_TRUE(log.FindReport(numbers, {"00401000", "a.exe", "EConvertError", "Wrong value."}));
    // Values compare exactly, case included: only the capital V differs here.
    EXPECT_FALSE(log.FindReport(numbers, {"00401000", "a.exe", "EConvertError", "Wrong Value."}));
    EXPECT_FALSE(log.FindReport(numbers, {"", "a.exe", "EConvertError", "Hidden address."}))
        << "a report without its 2.2 line is no duplicate";
    // The report without a 2.2 line is still found once that field is not asked for.
    EXPECT_TRUE(log.FindReport({"2.3", "2.5"}, {"a.exe", "Hidden address."}));
}

TEST(LogFile, LongRunsOfLineEndsStayInOneReport) {
    TTempFolder folder;
    const AnsiString file = folder.Path + "runs.tlf";
    {
        TLogFile log(file);
        // A run of four line ends inside a message would look like Sep. Read back, it holds three
        // there and the count stays 2; the request part below has a run of five.
        log.AddReport(Report("1", "four\r\n\r\n\r\n\r\nbreaks."), 32);
        log.AddReport(Report("2", "x.") + "Request:\r\n----\r\nstep\r\n\r\n\r\n\r\n\r\nagain\r\n\r\n\r\n",
                      32);
        log.Rewrite();
    }
    TLogFile log(file);
    ASSERT_EQ(log.Reports()->Count(), 2) << ReadAll(file);
    EXPECT_NE(log.Reports()->Get(0).find("four\r\n\r\n\r\nbreaks."), AnsiString::npos);
    EXPECT_NE(log.Reports()->Get(1).find("step\r\n\r\n\r\nagain\r\n\r\n\r\n"), AnsiString::npos);
}

TEST(LogFile, BadLogs) {
    const std::string stored = Report("00401000", "Stored.") + Sep;
    const TDuplicateValues same{"00401000", "a.exe", "EConvertError", "Stored."};
    {
        SCOPED_TRACE("may not be written: still read, not written");
        TTempFolder folder;
        const AnsiString file = folder.Path + "ro.tlf";
        WriteAll(file, stored);
        // A handle that denies write sharing lets the duplicate search read the file, makes the
        // save fail, and leaves the file as stored.
        TKernelHandle reader(DenyWriting(file));
        ASSERT_TRUE(bool(reader));
        EXPECT_TRUE(FindLogReport(file, same));
        EXPECT_FALSE(SaveLogFile(file, "new\r\n", 32));
        CloseLogFile();
        EXPECT_EQ(ReadAll(file), stored);
    }
    {
        SCOPED_TRACE("locked without sharing: no duplicate, no write, nothing raised");
        TTempFolder folder;
        const AnsiString file = folder.Path + "locked.tlf";
        WriteAll(file, stored);
        // Share mode 0 denies every other open, reads included, so even the duplicate search finds
        // nothing, and neither call may throw.
        TKernelHandle lock(CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(bool(lock));
        EXPECT_FALSE(FindLogReport(file, same));
        EXPECT_FALSE(SaveLogFile(file, "new\r\n", 32));
        CloseLogFile();
        // The lock is released first, because ReadAll could not open the file while it is held.
        lock.Reset();
        EXPECT_EQ(ReadAll(file), stored);
    }
    {
        SCOPED_TRACE("binary junk without a separator");
        TTempFolder folder;
        const AnsiString file = folder.Path + "junk.tlf";
        // 3000 bytes, every seventh one set to its index cut to a char, and no Sep anywhere. No
        // report is read, and the save leaves only the new one.
        std::string junk(3000, '\0');
        for (size_t i = 0; i < junk.size(); i += 7) junk[i] = char(i);
        WriteAll(file, junk);
        EXPECT_FALSE(FindLogReport(file, same));
        EXPECT_TRUE(SaveLogFile(file, "new\r\n", 32));
        CloseLogFile();
        EXPECT_EQ(ReadAll(file), "new\r\n" + Sep + "\r\n");
    }
}

TEST(LogFile, AHugeLogIsReadFromItsLastPart) {
    TTempFolder folder;
    const AnsiString file = folder.Path + "huge.tlf";
    // Stored reports, as a rewrite leaves them: four line ends after the last line.
    const std::string block = Report("00401000", std::string(1000, 'm') + ".") + "\r\n\r\n\r\n";
    std::string text;
    text.reserve(41u << 20);
    while (text.size() < (40u << 20)) text += block;
    WriteAll(file, text);
    const DWORD start = GetTickCount();
    // A maximum of 100000 keeps the count limit out of play, so only the read size
    // (MaxLogReadSize) decides how much of the old log stays.
    EXPECT_TRUE(SaveLogFile(file, "new\r\n", 100000));
    CloseLogFile();
    const DWORD elapsed = GetTickCount() - start;
    const std::string after = ReadAll(file);
    EXPECT_LE(after.size(), size_t(MaxLogReadSize) + 16);
    // The part kept must begin at a report's start, not in the middle of one.
    EXPECT_EQ(after.compare(0, 17, "TavrinLog 4.6.6\r\n"), 0) << "begins with a whole report";
    // The last 15 bytes are the new report plus its trailer: 5 + 8 + 2.
    EXPECT_EQ(after.substr(after.size() - 15), "new\r\n" + Sep + "\r\n");
    // The time is printed for information only; no limit is asserted on it.
    std::printf("40 MB log saved in %lu ms\n", static_cast<unsigned long>(elapsed));
}

// --- The log step through the pipeline ---------------------------------------------------------

namespace {

// Globals, because the handlers are plain functions with no context. SetUp resets all three for
// each test.
int errorNotifications = 0;
bool executeAtSaving = true;
HANDLE writeLock = nullptr;  // released by the first error notification

void ActionHandler(TTavrinExceptionRecord, TTavrinActionType action, bool& execute) {
    // Only the saving action is answered; every other action keeps its execute value.
    if (action == atSavingLogFile) execute = executeAtSaving;
}

void ErrorHandler(TTavrinExceptionRecord, TTavrinActionType action, bool& retry) {
    ++errorNotifications;
    // The first failure: the log becomes writable and the write is tried again.
    if (action == atSavedLogFile && errorNotifications == 1 && writeLock) {
        CloseHandle(writeLock);
        writeLock = nullptr;
        retry = true;
    }
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character past each hit, so overlapping matches are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LogStepTest : public ReporterTest {
protected:
    TTempFolder folder;
    AnsiString file;
    void SetUp() override {
        ReporterTest::SetUp();
        // The real file steps replace the recording ones for finding and saving; every other step
        // still records.
        ReportSteps.FindReport = FindLogReport;
        ReportSteps.SaveLog = SaveLogFile;
        file = folder.Path + "step.tlf";
        Options()->SetOutputPath(file);
        Options()->SetSaveLogFile(true);
        Options()->SetShowExceptionDialog(false);
        Options()->SetEMailSendOptions(esoNoSend);
        // loAppendReproduceText adds the request step's text to the report, which the retry test
        // counts.
        Options()->SetLogOptions(Options()->LogOptions().Include(loAppendReproduceText));
        errorNotifications = 0;
        executeAtSaving = true;
        writeLock = nullptr;
        ExceptionActionNotify = ActionHandler;
        ExceptionErrorNotify = ErrorHandler;
    }
    void TearDown() override {
        if (writeLock) CloseHandle(writeLock);
        writeLock = nullptr;
        ExceptionErrorNotify = nullptr;
        ReporterTest::TearDown();
    }
    void Report(const char* message) {
        EConvertError e(message);
        // ExceptionManager runs on its own thread while this one keeps running its messages.
        ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }));
    }
};

}  // namespace

TEST_F(LogStepTest, NoExecuteAtSavingKeepsTheFileAndTheErrorNotificationFollows) {
    WriteAll(file, "old\r\n" + Sep);
    executeAtSaving = false;
    Report("not saved");
    EXPECT_EQ(ReadAll(file), "old\r\n" + Sep);
    EXPECT_EQ(errorNotifications, 1);
}

TEST_F(LogStepTest, ARetriedWriteStoresTheReportAndItsRequestOnce) {
    WriteAll(file, "old\r\n" + Sep);
    // While writeLock is held the first write fails. ErrorHandler then closes it and asks for a
    // retry, so the second write stores everything: one notification, the report and its request
    // once each, the old report still first, and no last error.
    writeLock = DenyWriting(file);
    ASSERT_TRUE(IsKernelHandle(writeLock));
    Report("saved on the second try");
    const std::string text = ReadAll(file);
    EXPECT_EQ(errorNotifications, 1);
    EXPECT_EQ(Occurrences(text, "saved on the second try"), 1u) << text;
    EXPECT_EQ(Occurrences(text, "Pressed the button twice."), 1u) << text;
    EXPECT_EQ(text.compare(0, 5, "old\r\n"), 0);
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeNone);
}

TEST_F(LogStepTest, AFailedWriteLeavesTheLogWarning) {
    WriteAll(file, "old\r\n" + Sep);
    // The reader is held until the report is done, so every try fails. The result is a log error
    // code and a message starting with "[Log] ".
    TKernelHandle reader(DenyWriting(file));
    Report("never saved");
    reader.Reset();
    EXPECT_EQ(ReadAll(file), "old\r\n" + Sep);
    EXPECT_EQ(errorNotifications, 1);
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeLogError);
    EXPECT_EQ(GetLastTavrinLogErrorMsg().find("[Log] "), 0u) << GetLastTavrinLogErrorMsg();
}

TEST_F(LogStepTest, SendEntireLogMakesTheSendTextTheWholeLog) {
    WriteAll(file, "old\r\n" + Sep);
    Options()->SetSendEntireLog(true);
    Report("sent with the log");
    // With SendEntireLog set, the send text begins with the old report, so it is the whole file
    // rather than only the new report.
    const std::string send = CurrentReportTexts().SendText;
    EXPECT_EQ(send.compare(0, 5, "old\r\n"), 0) << send;
    EXPECT_NE(send.find("sent with the log"), std::string::npos);
}
