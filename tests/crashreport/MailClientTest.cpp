// The report mail through the user's mail client: Simple MAPI on Wine's
// own registration, and on a fixture mail-client library; the mailto
// handler with a fixture program. Both are registered in volatile keys of
// the test's own, which this process reads in place of the machine's and the
// classes' keys: the prefix's registry is never changed.
#include <windows.h>

#include <mapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "crashreport/Installation.h"
#include "crashreport/MailClient.h"
#include "crashreport/ReportText.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/crashreport/mapi/MailClientFixture.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"

namespace {

// CreateProcessA refuses command lines of 32,767 characters and more.
constexpr size_t LongestCommandLine = 32766;

AnsiString WithoutFinalBackslash(AnsiString path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// Deletes a key with its subkeys.
void DeleteKeyTree(HKEY parent, const AnsiString& path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &opened) == ERROR_SUCCESS) {
        TRegistryKey key(opened);
        std::vector<AnsiString> subKeys;
        char name[256];
        DWORD size = sizeof name;
        for (DWORD i = 0;
             RegEnumKeyExA(key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, size = sizeof name)
            subKeys.push_back(name);
        for (const AnsiString& subKey : subKeys) DeleteKeyTree(key.Get(), subKey);
    }
    RegDeleteKeyA(parent, path.c_str());
}

// A volatile key under the current user that this process reads in place
// of a predefined key while the object lives; removed afterwards.
class TRegistryOverride {
public:
    TRegistryOverride(HKEY predefined, const AnsiString& name) : predefined_(predefined) {
        path_ = "Software\\TunerTest-" + name + "-" + std::to_string(GetCurrentProcessId());
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        root_.Reset(key);
        EXPECT_EQ(RegOverridePredefKey(predefined_, root_.Get()), ERROR_SUCCESS);
    }
    ~TRegistryOverride() {
        RegOverridePredefKey(predefined_, nullptr);
        root_.Reset();
        DeleteKeyTree(HKEY_CURRENT_USER, path_);
    }
    TRegistryOverride(const TRegistryOverride&) = delete;
    TRegistryOverride& operator=(const TRegistryOverride&) = delete;

    // A text value (name null: the key's default value) of subKey.
    void Set(const AnsiString& subKey, const char* name, const AnsiString& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root_.Get(), subKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        TRegistryKey owner(key);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1)),
                  ERROR_SUCCESS);
    }

private:
    HKEY predefined_;
    AnsiString path_;
    TRegistryKey root_;
};

// Clears the last warning, so that a call that warns nothing leaves it empty.
void ClearWarning() { ReportWarning(eeNone, AnsiString()); }

// A warning as "code: message".
AnsiString LastWarning() {
    const char* const names[] = {"eeNone",           "eeShowError",       "eeLogError",
                                 "eeEmailMAPIError", "eeEmailShellError", "eeEmailSMTPError"};
    return AnsiString(names[LastInternalErrorCode()]) + ": " + LastInternalErrorMessage();
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

// --- Simple MAPI ----------------------------------------------------------------------

// On the prefix as it is, the registered client's library lacks
// MAPIFreeBuffer.
TEST(SimpleMapi, WinesRegisteredClientLacksAFunction) {
    ClearWarning();
    EXPECT_FALSE(InternalSendMail("a@example.com", "Subject", "Body", {}));
    EXPECT_EQ(LastWarning(), "eeEmailMAPIError: Cannot found the MAPI functions.");
}

// With neither the registered library nor the system's. Wine takes its
// library switches from the environment it was started with, so this runs
// as a ctest entry of its own that switches the system's library off
// (crashreport_mapi_nolibrary); elsewhere it is skipped.
TEST(SimpleMapi, NoLibraryLoads) {
    char marker[8] = {};
    if (!GetEnvironmentVariableA("MAPI_TEST_NO_LIBRARY", marker, sizeof marker))
        GTEST_SKIP() << "runs as crashreport_mapi_nolibrary";
    TLibraryHandle system(LoadLibraryA("mapi32.dll"));
    ASSERT_FALSE(system) << "the system's library is switched off";
    TRegistryOverride machine(HKEY_LOCAL_MACHINE, "nolibrary");
    machine.Set("SOFTWARE\\Clients\\Mail", nullptr, "Gone");
    machine.Set("SOFTWARE\\Clients\\Mail\\Gone", "DLLPath", "C:\\no-such-folder\\gone.dll");
    ClearWarning();
    EXPECT_FALSE(InternalSendMail("a@example.com", "Subject", "Body", {}));
    EXPECT_EQ(LastWarning(), "eeEmailMAPIError: Cannot open the MAPI dll.");
}

// The fixture library registered as the default mail client, through a
// DLLPath that holds an environment variable. The test holds its own
// reference, so the library keeps its record across the calls.
class MapiClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("MAPI_FIXTURE_DIR", WithoutFinalBackslash(ProgramFolder()).c_str());
        library_ = std::make_unique<TLoadedLibrary>(ProgramFolder() + "MailClientFixture.dll");
        ASSERT_NE(library_->Handle(), nullptr);
        auto state = entryPoint<TMapiFixtureProc>("MapiFixture");
        reset_ = entryPoint<TMapiFixtureResetProc>("MapiFixtureReset");
        ASSERT_TRUE(state && reset_);
        reset_();
        fixture_ = state();
        machine_ = std::make_unique<TRegistryOverride>(HKEY_LOCAL_MACHINE, "mapi");
        machine_->Set("SOFTWARE\\Clients\\Mail", nullptr, "Fixture Mail");
        machine_->Set("SOFTWARE\\Clients\\Mail\\Fixture Mail", "DLLPath",
                      "%MAPI_FIXTURE_DIR%\\MailClientFixture.dll");
        ClearWarning();
    }
    void TearDown() override {
        machine_.reset();
        SetEnvironmentVariableA("MAPI_FIXTURE_DIR", nullptr);
    }

    TMapiFixture& Fixture() { return *fixture_; }
    // A fresh record and answers, and no warning, for the next row.
    void NextRow() {
        reset_();
        ClearWarning();
    }
    const TFixtureMessage& SentMessage() {
        static const TFixtureMessage none;
        EXPECT_EQ(fixture_->Sent.size(), 1u);
        return fixture_->Sent.empty() ? none : fixture_->Sent.front();
    }

    TTempFolder folder_;

private:
    // The fixture library's function name, as type T.
    template <typename T>
    T entryPoint(const char* name) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library_->Handle(), name)));
    }

    std::unique_ptr<TLoadedLibrary> library_;
    std::unique_ptr<TRegistryOverride> machine_;
    TMapiFixture* fixture_ = nullptr;
    TMapiFixtureResetProc reset_ = nullptr;
};

// Addresses split at "," and ";", each trimmed, empty ones kept: an empty
// one does not resolve, so nothing is sent, and that is no warning (the
// mailto way follows).
TEST_F(MapiClientTest, ResolvesEachSplitAddressInOrder) {
    struct Row {
        const char* addresses;
        std::vector<std::string> asked;
        bool sent;
    };
    const Row rows[] = {
        {"a@x.test; b@y.test,", {"a@x.test", "b@y.test"}, true},
        {"a@x.test,,b@y.test", {"a@x.test", ""}, false},
        {"  solo@x.test  ", {"solo@x.test"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.addresses);
        NextRow();
        EXPECT_EQ(InternalSendMail(row.addresses, "S", "B", {}), row.sent);
        EXPECT_EQ(Fixture().AskedNames, row.asked);
        EXPECT_EQ(Fixture().Sent.size(), row.sent ? 1u : 0u);
        if (row.sent) {
            EXPECT_EQ(Fixture().Sent.front().RecipCount, row.asked.size());
        }
        EXPECT_EQ(LastWarning(), "eeNone: ");
    }
}

// What the client receives: the session opened with its dialog allowed;
// each recipient resolved in that session, copied, then released (the
// fixture spoils the released record, so the identifiers sent must be
// copies); the message sent without the session; the files with their full
// paths; the session closed last.
TEST_F(MapiClientTest, SendsTheMessageWithCopiesOfTheResolvedRecipients) {
    const AnsiString first = folder_.Write("Report.log", std::string("log"));
    folder_.Write("Screenshot.png", std::string("png"));
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.Path().c_str()));
    // Empty and missing paths are left out; a relative path is made full.
    const bool result = InternalSendMail("a@x.test;b@y.test", "Crash report", "Body text\r\nline 2",
                                         {first, "", folder_.File("missing.txt"), "Screenshot.png"});
    SetCurrentDirectoryA(saved);
    EXPECT_TRUE(result);
    EXPECT_EQ(LastWarning(), "eeNone: ");

    const TMapiFixture& f = Fixture();
    EXPECT_EQ(Joined(f.Calls), "Logon,Resolve,Free,Resolve,Free,Send,Logoff");
    EXPECT_EQ(f.LogonUIParam, 0u);
    EXPECT_FALSE(f.LogonProfile);
    EXPECT_FALSE(f.LogonPassword);
    EXPECT_EQ(f.LogonFlags, ULONG(MAPI_LOGON_UI));
    EXPECT_EQ(f.LogonReserved, 0u);
    EXPECT_EQ(f.ResolveSession, f.Session);
    EXPECT_EQ(f.ResolveFlags, 0u);
    EXPECT_EQ(f.LogoffSession, f.Session);

    const TFixtureMessage& m = SentMessage();
    EXPECT_EQ(m.Session, 0u) << "sent without the session";
    EXPECT_EQ(m.UIParam, 0u);
    EXPECT_EQ(m.Flags, ULONG(MAPI_LOGON_UI));
    EXPECT_EQ(m.Reserved, 0u);
    EXPECT_TRUE(m.OtherFieldsZero);
    EXPECT_EQ(m.Subject, "Crash report");
    EXPECT_EQ(m.NoteText, "Body text\r\nline 2");
    ASSERT_EQ(m.RecipCount, 2u);
    const char* const names[] = {"a@x.test", "b@y.test"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const TFixtureRecipient& r = m.Recips[i];
        EXPECT_EQ(r.Class, ULONG(MAPI_TO));
        EXPECT_TRUE(r.HasName);
        EXPECT_EQ(r.Name, names[i]);
        EXPECT_EQ(r.Address, std::string("SMTP:") + names[i]);
        EXPECT_EQ(r.EntryId, std::string("EID:") + names[i]);
        EXPECT_EQ(r.EntryIdSize, r.EntryId.size());
    }
    ASSERT_EQ(m.FileCount, 2u);
    ASSERT_TRUE(m.HasFileList);
    const AnsiString paths[] = {first, folder_.File("Screenshot.png")};
    const char* const fileNames[] = {"Report.log", "Screenshot.png"};
    for (int i = 0; i < 2; ++i) {
        const TFixtureFile& file = m.Files[i];
        EXPECT_EQ(file.Reserved, 0u);
        EXPECT_EQ(file.Flags, 0u);
        EXPECT_EQ(file.Position, 0xFFFFFFFFu) << "not placed in the text";
        EXPECT_EQ(UpperCase(file.PathName), UpperCase(paths[i]));
        EXPECT_EQ(file.FileName, fileNames[i]);
        EXPECT_FALSE(file.HasFileType);
    }
}

// No file list without files; at most 32 files, the first ones.
TEST_F(MapiClientTest, FileListIsLeftOutOrCutAt32) {
    EXPECT_TRUE(InternalSendMail("a@x.test", "S", "B", {"", folder_.File("none.txt")}));
    EXPECT_EQ(SentMessage().FileCount, 0u);
    EXPECT_FALSE(SentMessage().HasFileList);

    NextRow();
    std::vector<AnsiString> files;
    for (int i = 0; i < 33; ++i)
        files.push_back(folder_.Write("f" + std::to_string(i) + ".txt", std::string("x")));
    EXPECT_TRUE(InternalSendMail("a@x.test", "S", "B", files));
    const TFixtureMessage& m = SentMessage();
    ASSERT_EQ(m.FileCount, 32u);
    ASSERT_EQ(m.Files.size(), 32u);
    EXPECT_EQ(m.Files.front().FileName, "f0.txt");
    EXPECT_EQ(m.Files.back().FileName, "f31.txt");
}

// Each way out: its answer, its warning, and the session closed whenever it
// was opened.
TEST_F(MapiClientTest, EachFailureWarnsAndClosesTheSession) {
    struct Row {
        const char* name;
        ULONG logonAnswer, sendAnswer;
        const char* addresses;
        bool result;
        const char* warning;
        const char* calls;
    };
    const Row rows[] = {
        {"sent", 0, 0, "a@x.test", true, "eeNone: ", "Logon,Resolve,Free,Send,Logoff"},
        {"logon refused", MAPI_E_LOGIN_FAILURE, 0, "a@x.test", false,
         "eeEmailMAPIError: Cannot LogOn into the MAPI service.", "Logon"},
        {"send refused", 0, MAPI_E_FAILURE, "a@x.test", false,
         "eeEmailMAPIError: Cannot send the MAPI message.", "Logon,Resolve,Free,Send,Logoff"},
        {"second address unresolved", 0, 0, "a@x.test;;c@x.test", false,
         "eeNone: ", "Logon,Resolve,Free,Resolve,Logoff"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NextRow();
        Fixture().LogonAnswer = row.logonAnswer;
        Fixture().SendAnswer = row.sendAnswer;
        EXPECT_EQ(InternalSendMail(row.addresses, "S", "B", {}), row.result);
        EXPECT_EQ(LastWarning(), row.warning);
        EXPECT_EQ(Joined(Fixture().Calls), row.calls);
    }
}

// Resolved names and addresses of any length arrive whole; a recipient
// resolved without an address is sent with its name as the address.
TEST_F(MapiClientTest, LongNamesArriveWholeAndANameStandsInForAMissingAddress) {
    for (size_t length : {300u, 5000u}) {
        SCOPED_TRACE(length);
        NextRow();
        const std::string address = std::string(length - 7, 'n') + "@x.test";
        EXPECT_TRUE(InternalSendMail(address, "S", "B", {}));
        ASSERT_EQ(SentMessage().Recips.size(), 1u);
        const TFixtureRecipient& r = SentMessage().Recips.front();
        EXPECT_EQ(r.Name, address);
        EXPECT_EQ(r.Address, "SMTP:" + address);
        EXPECT_EQ(r.EntryId, "EID:" + address);
    }
    NextRow();
    Fixture().ResolveWithoutAddress = true;
    EXPECT_TRUE(InternalSendMail("a@x.test", "S", "B", {}));
    ASSERT_EQ(SentMessage().Recips.size(), 1u);
    EXPECT_EQ(SentMessage().Recips.front().Address, "a@x.test");
}

// --- The mailto handler --------------------------------------------------------------

const char* const FixtureProgram = "MailtoFixture.exe";

// Ends, by id, every fixture handler that this program started.
void EndFixtureHandlers() {
    TKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.Get(), &entry); more;
         more = Process32Next(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId() ||
            lstrcmpiA(entry.szExeFile, FixtureProgram) != 0)
            continue;
        TKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) continue;
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), 5000);
    }
}

struct THandlerStart {
    bool Result = false;
    DWORD Milliseconds = 0;
    bool Started = false;  // the handler wrote its record
    DWORD ProcessId = 0;
    HWND Window = nullptr;
    AnsiString CommandLine;
};

// The fixture handler registered for "mailto:" links in the test's own
// classes key, and a report text of the test's own.
class MailtoTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedReport_ = CurrentReportTexts().ReportText;
        record_ = folder_.File("handler.txt");
        SetEnvironmentVariableA("MAILTO_FIXTURE_RECORD", record_.c_str());
        classes_ = std::make_unique<TRegistryOverride>(HKEY_CLASSES_ROOT, "mailto");
        ClearWarning();
    }
    void TearDown() override {
        EndFixtureHandlers();
        classes_.reset();
        SetEnvironmentVariableA("MAILTO_FIXTURE_RECORD", nullptr);
        CurrentReportTexts().ReportText = savedReport_;
    }

    static AnsiString Program() { return ProgramFolder() + FixtureProgram; }
    void Register(const AnsiString& command) {
        classes_->Set("mailto\\shell\\open\\command", nullptr, command);
    }

    THandlerStart Send(const AnsiString& addresses, const AnsiString& subject, const AnsiString& body,
                       const AnsiString& report) {
        DeleteFileA(record_.c_str());
        CurrentReportTexts().ReportText = report;
        THandlerStart start;
        const DWORD begin = GetTickCount();
        start.Result = SendByMailto(addresses, subject, body);
        start.Milliseconds = GetTickCount() - begin;
        std::string text;
        if (start.Result) SleepUntil([&] { return !(text = ReadFileText(record_)).empty(); }, 5000);
        const std::string::size_type end = text.find('\n');
        if (end == std::string::npos) return start;
        start.Started = true;
        unsigned long pid = 0, window = 0;
        sscanf(text.c_str(), "%lu %lu", &pid, &window);
        start.ProcessId = pid;
        start.Window = reinterpret_cast<HWND>(uintptr_t(window));
        start.CommandLine = text.substr(end + 1);
        return start;
    }

    TTempFolder folder_;

private:
    std::unique_ptr<TRegistryOverride> classes_;
    AnsiString record_, savedReport_;
};

// The link: letters, digits, "-" and bytes from 0x80 kept, every other byte
// "%XX"; the body is followed by three line breaks and the report text. The
// handler's window is found, made topmost and maximised.
TEST_F(MailtoTest, StartsTheHandlerWithTheEncodedLinkAndRaisesItsWindow) {
    Register("\"" + Program() + "\" \"%1\"");
    const THandlerStart start =
        Send("a@x.test;b@y.test", "Crash report. v1-2 \xE9\xFF_~*", "Line one\r\nTwo", "Report 7.");
    ASSERT_TRUE(start.Result) << LastWarning();
    ASSERT_TRUE(start.Started);
    const AnsiString link =
        "mailto:a@x.test;b@y.test?Subject=Crash%20report%2E%20v1-2%20\xE9\xFF%5F%7E%2A"
        "&Body=Line%20one%0D%0ATwo%0D%0A%0D%0A%0D%0AReport%207%2E";
    EXPECT_EQ(start.CommandLine, "\"" + Program() + "\" \"" + link + "\"");
    EXPECT_GE(start.Milliseconds, 2000u) << "waits 2 s after the handler is idle";
    ASSERT_TRUE(IsWindow(start.Window));
    EXPECT_TRUE(GetWindowLongA(start.Window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsZoomed(start.Window));
    EXPECT_EQ(LastWarning(), "eeNone: ");
}

// Bytes of an address that would end the quoted argument or add fields to
// the link are encoded; the rest stays as it is.
TEST_F(MailtoTest, AddressesCannotAddArgumentsOrLinkFields) {
    Register("\"" + Program() + "\" \"%1\"");
    const THandlerStart start =
        Send("x\"y@a.test?bcc=spy@b.test&attach=C:\\f#frag%41 b@c.test,\td@e.test", "S", "B", "R");
    ASSERT_TRUE(start.Started) << LastWarning();
    const AnsiString link =
        "mailto:x%22y@a.test%3Fbcc=spy@b.test%26attach=C:\\f%23frag%2541%20b@c.test,%09d@e.test"
        "?Subject=S&Body=B%0D%0A%0D%0A%0D%0AR";
    EXPECT_EQ(start.CommandLine, "\"" + Program() + "\" \"" + link + "\"");
    // The handler sees its program and one argument, the whole link.
    std::wstring wide(start.CommandLine.size() + 1, L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, start.CommandLine.c_str(), -1, &wide[0], int(wide.size())));
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(wide.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(count, 2);
    LocalFree(arguments);
}

// "%1" is replaced once per place in the registered command, never inside
// the link ("%1B" is an encoded byte); environment variables are expanded
// in the command.
TEST_F(MailtoTest, CommandTakesTheLinkAtEachPlaceAndExpandsVariables) {
    SetEnvironmentVariableA("MAILTO_FIXTURE_DIR", ProgramFolder().c_str());
    const AnsiString program = "\"" + Program() + "\"";
    const AnsiString link = "mailto:to@x.test?Subject=S%1B&Body=B%0D%0A%0D%0A%0D%0AR";
    struct Row {
        const char* name;
        AnsiString command, expected;
    };
    const Row rows[] = {
        {"no %1", program + " /compose", program + " /compose"},
        {"%1 twice", program + " \"%1\" --copy \"%1\"",
         program + " \"" + link + "\" --copy \"" + link + "\""},
        {"a variable", "\"%MAILTO_FIXTURE_DIR%MailtoFixture.exe\" \"%1\"", program + " \"" + link + "\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Register(row.command);
        const THandlerStart start = Send("to@x.test", "S\x1B", "B", "R");
        EXPECT_TRUE(start.Started) << LastWarning();
        EXPECT_EQ(start.CommandLine, row.expected);
        EndFixtureHandlers();
    }
    SetEnvironmentVariableA("MAILTO_FIXTURE_DIR", nullptr);
}

// A program that cannot start: false, and the system's message for the
// error with eeEmailShellError.
TEST_F(MailtoTest, AProgramThatCannotStartWarnsWithTheSystemsMessage) {
    const AnsiString missing = "\"C:\\no-such-folder\\missing-mail.exe\" \"%1\"";
    AnsiString line = missing;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_FALSE(
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    const DWORD error = GetLastError();
    ASSERT_FALSE(SysErrorMessage(error).empty());

    Register(missing);
    const THandlerStart start = Send("to@x.test", "S", "B", "R");
    EXPECT_FALSE(start.Result);
    EXPECT_EQ(LastWarning(), "eeEmailShellError: " + SysErrorMessage(error));
}

// A report far longer than a command line may be: the body is cut at a
// whole encoded byte, as long as the line can be, and the handler starts.
TEST_F(MailtoTest, ALongReportIsCutAtAWholeEncodedByte) {
    Register("\"" + Program() + "\" \"%1\"");
    // Every byte of the report takes three characters; the message's length
    // is chosen so that a cut by characters alone would split one.
    const AnsiString report(100 * 1024, '.');
    const AnsiString head = "\"" + Program() + "\" \"mailto:to@x.test?Subject=Report&Body=";
    const size_t fixed = head.size() + 1 + 18;  // the closing quote, three "%0D%0A"
    AnsiString message = "M";
    while ((LongestCommandLine - fixed - message.size()) % 3 == 0) message += "M";
    const size_t uncut = fixed + message.size() + 3 * report.size();
    const size_t expected = fixed + message.size() + (LongestCommandLine - fixed - message.size()) / 3 * 3;

    const THandlerStart start = Send("to@x.test", "Report", message, report);
    ASSERT_TRUE(start.Started) << LastWarning();
    EXPECT_EQ(start.CommandLine.substr(0, head.size() + message.size() + 18),
              head + message + "%0D%0A%0D%0A%0D%0A");
    EXPECT_EQ(start.CommandLine.size(), expected);
    EXPECT_EQ(start.CommandLine.substr(start.CommandLine.size() - 4), "%2E\"");
    std::cout << "mailto command line for a " << report.size() << "-byte report: " << uncut
              << " characters uncut, " << start.CommandLine.size() << " as started" << std::endl;
}

// This program's report of an ordinary exception fits: it goes whole.
TEST_F(MailtoTest, AnOrdinaryReportThatFitsGoesWhole) {
    Register("\"" + Program() + "\" \"%1\"");
    static EConvertError error("Wrong value");
    TTavrinModuleOptions options(AnsiString(), false);
    options.Assign(CurrentTavrinLogOptions());
    TReportInput input;
    input.ExceptionObject = &error;
    input.Address = uint32_t(reinterpret_cast<uintptr_t>(&EndFixtureHandlers));
    input.ExceptionTime = 46000.5;
    input.Options = &options;
    input.Modules = TavrinModulesList();
    BuildModulesList();
    TDuplicateValues values;
    const AnsiString report = BuildLogBody(input, values);
    const AnsiString body = "Message\r\n\r\n\r\n" + report;

    const THandlerStart start = Send("to@x.test", "Report", "Message", report);
    ASSERT_TRUE(start.Started) << LastWarning();
    const AnsiString head = "\"" + Program() + "\" \"mailto:to@x.test?Subject=Report&Body=";
    ASSERT_EQ(start.CommandLine.compare(0, head.size(), head), 0);
    ASSERT_EQ(start.CommandLine.back(), '"');
    // The body as sent, decoded.
    const AnsiString sent = start.CommandLine.substr(head.size(), start.CommandLine.size() - head.size() - 1);
    AnsiString decoded;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] != '%') {
            decoded += sent[i];
            continue;
        }
        ASSERT_LE(i + 3, sent.size());
        ASSERT_TRUE(isxdigit(uint8_t(sent[i + 1])) && isxdigit(uint8_t(sent[i + 2])));
        decoded += char(std::stoi(sent.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    EXPECT_EQ(decoded, body);
    std::cout << "mailto command line for this program's report of " << report.size()
              << " bytes: " << start.CommandLine.size() << " characters, not cut" << std::endl;
}

}  // namespace
