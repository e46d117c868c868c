// The crash log on real files: its layout, the report count, the
// duplicate test, damaged, locked, read-only and huge logs, report texts
// with long runs of line ends, and the log step through the pipeline with
// its notifications and retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "crashreport/CrashLog.h"
#include "crashreport/ReportText.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

namespace {

// Four line ends mark where one stored report ends and the next begins.
const std::string Sep = "\r\n\r\n\r\n\r\n";

// Another opening of file that lets others read it but not write it (a
// read-only attribute does not stop a process of the superuser here).
HANDLE DenyWriting(const AnsiString& file) {
    // The share mode allows only reading, so any later open for writing fails while this handle
    // stays open, but reads still succeed. The caller owns the handle.
    return CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A report with the four header lines the duplicate test reads.
std::string Report(const std::string& address, const std::string& message, bool withAddress = true) {
    // With withAddress false, the 2.2 line is left out entirely, rather than written with an empty
    // value.
    return "TavrinLog 4.6.6\r\n\r\nException:\r\n---------\r\n" +
           (withAddress ? "  2.2 Address: " + address + "\r\n" : std::string()) +
           "  2.3 Module : a.exe\r\n  2.4 Type   : EConvertError\r\n  2.5 Message: " + message + "\r\n";
}

}  // namespace

TEST(LogFile, LayoutOfNewAndRereadReports) {
    TTempFolder folder;
    const AnsiString file = folder.File("a.tlf");
    {
        TLogFile log(file);
        EXPECT_EQ(log.Reports()->Count(), 0);
        log.AddReport("one\r\n", 32);
        log.Rewrite();
    }
    // The new report, "one\r\n", is followed by the separator and one more line end.
    EXPECT_EQ(ReadFileText(file), "one\r\n" + Sep + "\r\n") << "five empty lines after a new report";
    {
        TLogFile log(file);
        ASSERT_EQ(log.Reports()->Count(), 1);
        log.AddReport("two\r\n", 32);
        log.Rewrite();
    }
    // After a reread, "one" keeps three line ends, and the report added behind it gets the full
    // separator plus one.
    EXPECT_EQ(ReadFileText(file), "one\r\n\r\n\r\n\r\ntwo\r\n" + Sep + "\r\n") << "three after a reread one";
}

TEST(LogFile, TheCountOfReportsKept) {
    struct TRow {
        int stored, maximum;
        int first;  // the oldest report kept
    };
    // Row {40, 32, 9} keeps min(40, 31) + 1 = 32 reports, and the oldest one left is r9, since the
    // first 40 - 31 = 9 are dropped. Row {5, 1, 5} keeps only the new report, so its first value
    // is never checked. Row {3, 32, 0} keeps all four reports.
    const TRow rows[] = {{32, 32, 1}, {40, 32, 9}, {5, 1, 5}, {3, 32, 0}};
    for (const TRow& row : rows) {
        TTempFolder folder;
        const AnsiString file = folder.File("count.tlf");
        std::string text;
        for (int i = 0; i < row.stored; ++i) text += "r" + std::to_string(i) + Sep;
        folder.Write("count.tlf", text);
        {
            TLogFile log(file);
            log.AddReport("new\r\n", row.maximum);
            log.Rewrite();
        }
        TLogFile log(file);
        const int expected = std::min(row.stored, row.maximum - 1) + 1;
        ASSERT_EQ(log.Reports()->Count(), expected) << row.stored << " " << row.maximum;
        if (expected > 1) {
            // A reread report comes back with three line ends, one fewer than the stored
            // separator.
            EXPECT_EQ(log.Reports()->Get(0), "r" + std::to_string(row.first) + "\r\n\r\n\r\n");
        }
        EXPECT_EQ(log.Reports()->Get(expected - 1), "new\r\n\r\n\r\n");
    }
}

TEST(LogFile, ACutOffTailIsLostAndAShorterListCutsTheFile) {
    TTempFolder folder;
    const AnsiString file = folder.File("tail.tlf");
    // The last piece has no separator after it, so it is not counted as a report.
    folder.Write("tail.tlf", "first\r\n" + Sep + std::string(5000, 'x') + Sep + "cut off report");
    {
        TLogFile log(file);
        EXPECT_EQ(log.Reports()->Count(), 2);
        // With a maximum of 1, only the new report stays, and the rewritten file is shorter than
        // the old one.
        log.AddReport("new\r\n", 1);
        log.Rewrite();
    }
    EXPECT_EQ(ReadFileText(file), "new\r\n" + Sep + "\r\n");
    EXPECT_EQ(ReadFileText(file + ".old"),
              "first\r\n" + Sep + std::string(5000, 'x') + Sep + "cut off report")
        << "the tail is kept in a copy of the old file";
}

TEST(LogFile, FindReportMatchesEveryFieldExactly) {
    TTempFolder folder;
    const AnsiString file = folder.File("find.tlf");
    folder.Write("find.tlf",
                 Report("00401000", "Wrong value.") + Sep + Report("", "Hidden address.", false) + Sep);
    TLogFile log(file);
    const std::vector<AnsiString> numbers{"2.2", "2.3", "2.4", "2.5"};
    EXPECT_TRUE(log.FindReport(numbers, {"00401000", "a.exe", "EConvertError", "Wrong value."}));
    // The values are compared case by case: "Value" against "value" is no match.
    EXPECT_FALSE(log.FindReport(numbers, {"00401000", "a.exe", "EConvertError", "Wrong Value."}));
    // An expected empty address does not match a missing 2.2 line.
    EXPECT_FALSE(log.FindReport(numbers, {"", "a.exe", "EConvertError", "Hidden address."}))
        << "a report without its 2.2 line is no duplicate";
    // Only the numbers passed are compared, so a report without a 2.2 line can still be found by
    // its other fields.
    EXPECT_TRUE(log.FindReport({"2.3", "2.5"}, {"a.exe", "Hidden address."}));
}

TEST(LogFile, LongRunsOfLineEndsStayInOneReport) {
    TTempFolder folder;
    const AnsiString file = folder.File("runs.tlf");
    {
        TLogFile log(file);
        // This message holds four line ends in a row, which is the same text as the separator.
        log.AddReport(Report("1", "four\r\n\r\n\r\n\r\nbreaks."), 32);
        log.AddReport(Report("2", "x.") + "Request:\r\n----\r\nstep\r\n\r\n\r\n\r\n\r\nagain\r\n\r\n\r\n",
                      32);
        log.Rewrite();
    }
    TLogFile log(file);
    ASSERT_EQ(log.Reports()->Count(), 2) << ReadFileText(file);
    // Runs of four or more line ends inside a report come back as exactly three, so the separator
    // never appears inside a report and the count stays two.
    EXPECT_NE(log.Reports()->Get(0).find("four\r\n\r\n\r\nbreaks."), AnsiString::npos);
    EXPECT_NE(log.Reports()->Get(1).find("step\r\n\r\n\r\nagain\r\n\r\n\r\n"), AnsiString::npos);
}

TEST(LogFile, BadLogs) {
    const std::string stored = Report("00401000", "Stored.") + Sep;
    const TDuplicateValues same{"00401000", "a.exe", "EConvertError", "Stored."};
    {
        SCOPED_TRACE("may not be written: still read, not written");
        TTempFolder folder;
        const AnsiString file = folder.File("ro.tlf");
        folder.Write("ro.tlf", stored);
        TKernelHandle reader(DenyWriting(file));
        ASSERT_TRUE(bool(reader));
        // The log can still be opened for reading, so the duplicate is found, while the save
        // reports failure instead of raising.
        EXPECT_TRUE(FindLogReport(file, same));
        EXPECT_FALSE(SaveLogFile(file, "new\r\n", 32));
        // CloseLogFile follows each SaveLogFile here, before the file is read back.
        CloseLogFile();
        EXPECT_EQ(ReadFileText(file), stored);
    }
    {
        SCOPED_TRACE("locked without sharing: no duplicate, no write, nothing raised");
        TTempFolder folder;
        const AnsiString file = folder.File("locked.tlf");
        folder.Write("locked.tlf", stored);
        TKernelHandle lock(CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(bool(lock));
        // With share mode 0, even reading is refused, and the search answers no instead of
        // raising.
        EXPECT_FALSE(FindLogReport(file, same));
        EXPECT_FALSE(SaveLogFile(file, "new\r\n", 32));
        CloseLogFile();
        // The exclusive handle would block ReadFileText as well, so it is closed first.
        lock.Reset();
        EXPECT_EQ(ReadFileText(file), stored);
    }
}

// Text that is not read as reports is never written over: the old file is
// kept beside the log first, and the log goes on from what was read.
TEST(LogFile, ALogThatDoesNotParseWholeIsKeptBeforeItIsWritten) {
    // Every seventh byte is set from its index, and the rest stay zero.
    std::string junk(3000, '\0');
    for (size_t i = 0; i < junk.size(); i += 7) junk[i] = char(i);
    // Line ends made of only LF or only CR are not read as separators, so such text does not parse
    // as reports.
    const std::string lfOnly = "one\n\n\n\ntwo\n\n\n\n\n";
    const std::string crOnly = "one\r\r\r\rtwo\r\r\r\r\r";
    const struct {
        const char* name;
        std::string old;
        const char* copyThere;  // a copy of an earlier run, or null
        std::string log;        // after the new report
        const char* kept;       // the copy made ("" for none)
    } rows[] = {
        {"line feeds only", lfOnly, nullptr, "new\r\n" + Sep + "\r\n", ".old"},
        {"carriage returns only", crOnly, nullptr, "new\r\n" + Sep + "\r\n", ".old"},
        {"binary data", junk, nullptr, "new\r\n" + Sep + "\r\n", ".old"},
        {"a report, then text", "one\r\n" + Sep + lfOnly, nullptr,
         "one\r\n\r\n\r\n\r\nnew\r\n" + Sep + "\r\n", ".old"},
        {"an earlier copy stays", lfOnly, "earlier", "new\r\n" + Sep + "\r\n", ".old2"},
        {"a log that parses is written over", "one\r\n" + Sep + "\r\n", nullptr,
         "one\r\n\r\n\r\n\r\nnew\r\n" + Sep + "\r\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTempFolder folder;
        const AnsiString file = folder.Write("bad.tlf", row.old);
        if (row.copyThere) folder.Write("bad.tlf.old", row.copyThere);
        EXPECT_TRUE(SaveLogFile(file, "new\r\n", 32));
        CloseLogFile();
        EXPECT_EQ(ReadFileText(file), row.log);
        if (*row.kept) {
            EXPECT_EQ(ReadFileText(file + row.kept), row.old);
        }
        if (row.copyThere) {
            EXPECT_EQ(ReadFileText(file + ".old"), row.copyThere);
        }
        const char* const copies[] = {".old", ".old2"};
        // No copy may exist other than the one expected and an earlier .old made by the row
        // itself.
        for (const char* copy : copies)
            if (std::string(copy) != row.kept && !(row.copyThere && std::string(copy) == ".old")) {
                EXPECT_EQ(GetFileAttributesA((file + copy).c_str()), INVALID_FILE_ATTRIBUTES) << copy;
            }
    }
}

namespace {

// FNV-1a over bytes, to compare a file's first 100 MB without holding them.
uint64_t Hash(uint64_t hash, const char* bytes, size_t size) {
    // The hash is continued from the value passed in, so hashing in chunks gives the same result
    // as one pass.
    for (size_t i = 0; i < size; ++i) hash = (hash ^ uint8_t(bytes[i])) * 1099511628211ull;
    return hash;
}
const uint64_t HashStart = 14695981039346656037ull;

// The hash of the file's first size bytes.
uint64_t HashOfFile(const AnsiString& file, uint64_t size) {
    std::ifstream in(file.c_str(), std::ios::binary);
    // The file is read in 1 MiB chunks. If the file ends before size bytes, the loop stops, and
    // the hash covers fewer bytes and no longer matches.
    std::string chunk(1 << 20, '\0');
    uint64_t hash = HashStart;
    while (size > 0 && in) {
        in.read(&chunk[0], std::streamsize(std::min<uint64_t>(size, chunk.size())));
        hash = Hash(hash, chunk.data(), size_t(in.gcount()));
        size -= uint64_t(in.gcount());
    }
    return hash;
}

}  // namespace

// On a full disk a new log cannot be written, and it is not left behind
// empty. Run on a small disk of its own (crashreport_log_full_disk:
// tests/support/small_disk.sh).
TEST(LogFile, OnAFullDiskNoEmptyLogIsLeft) {
    // SmallDiskRefused gives a reason to skip, or null. SmallDisk gives an empty path when no
    // separate disk is set up.
    if (const char* refused = SmallDiskRefused()) GTEST_SKIP() << refused;
    const AnsiString disk = SmallDisk();
    if (disk.empty()) GTEST_SKIP() << "the run has no small disk of its own (tests/support/small_disk.sh)";
    const TTempFolder folder(disk);
    FillDisk(folder.File("filler"));
    const AnsiString file = folder.File("new.tlf");
    TLogFile log(file);
    log.AddReport(std::string(10000, 'x'), 32);
    // With the disk filled, the rewrite raises, and the log file must not exist afterwards.
    EXPECT_THROW(log.Rewrite(), Exception);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << "an empty log is left";
}

// A log longer than what is read keeps every byte; the new reports are
// appended after it and read back from there.
TEST(LogFile, AHugeLogGetsItsNewReportsAppended) {
    // Stored reports, as a rewrite leaves them: four line ends after the last line.
    const std::string block = Report("00401000", std::string(20000, 'm') + ".") + "\r\n\r\n\r\n";
    std::string damage;
    while (damage.size() < (1u << 20)) damage += "damaged line, no report\n";
    const struct {
        const char* name;
        uint32_t reportsMB, damageMB;
    } rows[] = {{"40 MB of reports", 40, 0}, {"60 MB of reports, then 40 MB of damage", 60, 40}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTempFolder folder;
        const AnsiString file = folder.File("huge.tlf");
        uint64_t size = 0, hash = HashStart;
        {
            std::ofstream out(file.c_str(), std::ios::binary);
            const auto write = [&](const std::string& bytes) {
                out.write(bytes.data(), std::streamsize(bytes.size()));
                hash = Hash(hash, bytes.data(), bytes.size());
                size += bytes.size();
            };
            while (size < (uint64_t(row.reportsMB) << 20)) write(block);
            for (uint32_t i = 0; i < row.damageMB; ++i) write(damage);
            ASSERT_TRUE(out.good());
        }
        const DWORD start = GetTickCount();
        EXPECT_TRUE(SaveLogFile(file, Report("1", "first new."), 32));
        // The second save comes without CloseLogFile in between, the way a retry arrives, and must
        // still write.
        EXPECT_TRUE(SaveLogFile(file, Report("1", "first new."), 32)) << "a retry writes again";
        CloseLogFile();
        EXPECT_TRUE(SaveLogFile(file, Report("2", "second new."), 32));
        CloseLogFile();
        std::printf("%s: two reports saved in %lu ms\n", row.name,
                    static_cast<unsigned long>(GetTickCount() - start));
        // The first size bytes must hash the same as what was written, so the new reports were
        // only appended.
        EXPECT_EQ(HashOfFile(file, size), hash) << "the old bytes are all there";
        TLogFile log(file);
        const int n = log.Reports()->Count();
        ASSERT_GE(n, 2);
        // Report ends in one line end, and two more follow, which gives the three line ends a
        // reread report carries.
        EXPECT_EQ(log.Reports()->Get(n - 2), Report("1", "first new.") + "\r\n\r\n");
        EXPECT_EQ(log.Reports()->Get(n - 1), Report("2", "second new.") + "\r\n\r\n");
        if (row.damageMB) {
            // With damage at the end, only the two new reports are read back, so the damaged text
            // does not swallow them.
            EXPECT_EQ(n, 2) << "the damage is closed before the new reports";
        }
    }
}

// --- The log step through the pipeline ---------------------------------------------------------

namespace {

// These globals are shared between the handlers below and the fixture. SetUp resets them before
// each test.
int errorNotifications = 0;
bool executeAtSaving = true;
// The handle comes from DenyWriting, so the log cannot be written while it is open.
HANDLE writeLock = nullptr;  // released by the first error notification

std::vector<TTavrinActionType> actionsSeen;

// Every action is recorded. At atSavingLogFile, execute takes executeAtSaving, and false skips the
// save.
void ActionHandler(TTavrinExceptionRecord, TTavrinActionType action, bool& execute) {
    actionsSeen.push_back(action);
    if (action == atSavingLogFile) execute = executeAtSaving;
}

// Every error notification is counted. A retry is asked for only once, only after atSavedLogFile,
// and only while writeLock is held.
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
    // The search resumes one character after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LogStepTest : public ReporterTest {
protected:
    TTempFolder folder;
    AnsiString file;
    // The log steps are wired to the real file functions and to step.tlf. The dialog and mail are
    // turned off, and loAppendReproduceText is added to the log options already set.
    void SetUp() override {
        ReporterTest::SetUp();
        ReportSteps.FindReport = FindLogReport;
        ReportSteps.SaveLog = SaveLogFile;
        file = folder.File("step.tlf");
        Options()->SetOutputPath(file);
        Options()->SetSaveLogFile(true);
        Options()->SetShowExceptionDialog(false);
        Options()->SetEMailSendOptions(esoNoSend);
        Options()->SetLogOptions(Options()->LogOptions().Include(loAppendReproduceText));
        errorNotifications = 0;
        actionsSeen.clear();
        executeAtSaving = true;
        writeLock = nullptr;
        ExceptionActionNotify = ActionHandler;
        ExceptionErrorNotify = ErrorHandler;
    }
    void TearDown() override {
        // The lock is still open here when no error notification came to release it.
        if (writeLock) CloseHandle(writeLock);
        writeLock = nullptr;
        ExceptionErrorNotify = nullptr;
        ReporterTest::TearDown();
    }
    void Report(const char* message) {
        EConvertError e(message);
        // ExceptionManager runs on another thread, and the test stops if RunInThread reports
        // failure.
        ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }));
    }
};

}  // namespace

TEST_F(LogStepTest, NoExecuteAtSavingKeepsTheFileAndTheErrorNotificationFollows) {
    folder.Write("step.tlf", "old\r\n" + Sep);
    Options()->SetSendEntireLog(true);
    executeAtSaving = false;
    // Refusing execution at atSavingLogFile leaves the file unchanged, yet it still counts as an
    // error notification.
    Report("not saved");
    EXPECT_EQ(ReadFileText(file), "old\r\n" + Sep);
    EXPECT_EQ(errorNotifications, 1);
    const std::string send = CurrentReportTexts().SendText;
    // With SendEntireLog, the send text starts with the stored log and includes the report that
    // was not saved.
    EXPECT_EQ(send.compare(0, 5, "old\r\n"), 0) << "the whole log is sent, the report added: " << send;
    EXPECT_NE(send.find("not saved"), std::string::npos) << send;
}

TEST_F(LogStepTest, ADuplicateIsNotAddedAndItsStepIsNotified) {
    Options()->SetLogOptions(Options()->LogOptions().Include(loNoDuplicateErrors));
    Report("same error");
    const std::string once = ReadFileText(file);
    ASSERT_EQ(Occurrences(once, "same error"), 1u) << once;
    actionsSeen.clear();
    // The same message again is found by the duplicate search. Both log actions are still notified
    // once each, but no error follows.
    Report("same error");
    EXPECT_EQ(ReadFileText(file), once);
    EXPECT_EQ(std::count(actionsSeen.begin(), actionsSeen.end(), atSavingLogFile), 1);
    EXPECT_EQ(std::count(actionsSeen.begin(), actionsSeen.end(), atSavedLogFile), 1);
    EXPECT_EQ(errorNotifications, 0);
}

TEST_F(LogStepTest, ARetriedWriteStoresTheReportAndItsRequestOnce) {
    folder.Write("step.tlf", "old\r\n" + Sep);
    // The first save fails on this lock. ErrorHandler then closes the lock and asks for a retry,
    // so the second attempt succeeds.
    writeLock = DenyWriting(file);
    ASSERT_TRUE(IsKernelHandle(writeLock));
    Report("saved on the second try");
    const std::string text = ReadFileText(file);
    EXPECT_EQ(errorNotifications, 1);
    // The retry must write the report and its appended request text once each, not twice.
    EXPECT_EQ(Occurrences(text, "saved on the second try"), 1u) << text;
    EXPECT_EQ(Occurrences(text, "Pressed the button twice."), 1u) << text;
    EXPECT_EQ(text.compare(0, 5, "old\r\n"), 0);
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeNone);
}

TEST_F(LogStepTest, AFailedWriteLeavesTheLogWarning) {
    folder.Write("step.tlf", "old\r\n" + Sep);
    TKernelHandle reader(DenyWriting(file));
    Report("never saved");
    reader.Reset();
    EXPECT_EQ(ReadFileText(file), "old\r\n" + Sep);
    EXPECT_EQ(errorNotifications, 1);
    // With no retry, the failure is kept as eeLogError, with a message that begins "[Log] ".
    EXPECT_EQ(GetLastTavrinLogErrorCode(), eeLogError);
    EXPECT_EQ(GetLastTavrinLogErrorMsg().find("[Log] "), 0u) << GetLastTavrinLogErrorMsg();
}

TEST_F(LogStepTest, SendEntireLogMakesTheSendTextTheWholeLog) {
    folder.Write("step.tlf", "old\r\n" + Sep);
    Options()->SetSendEntireLog(true);
    Report("sent with the log");
    const std::string send = CurrentReportTexts().SendText;
    // The send text is the whole log, starting with the stored report, and the new report is in
    // it.
    EXPECT_EQ(send.compare(0, 5, "old\r\n"), 0) << send;
    EXPECT_NE(send.find("sent with the log"), std::string::npos);
}
