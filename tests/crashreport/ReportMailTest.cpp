// The send step: the SMTP recipient loop with its warnings and its progress
// in the progress dialog, and the report mail through the pipeline, against
// SMTP and DNS servers of the test on loopback addresses.
#include "crashreport/ReportMail.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

#include "crashreport/ClientSockets.h"
#include "crashreport/CrashLog.h"
#include "crashreport/ProgressDialog.h"
#include "crashreport/ScreenCapture.h"
#include "crashreport/SmtpClient.h"
#include "crashreport/ReportText.h"
#include "tests/crashreport/LoopbackServers.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "vcl/CommandLine.h"

namespace {

const std::string Boundary = "--=_xcjvnxkbhvfkxzhfdbvzldjhfv";

// Points the MX lookup at a responder of the test for one scope.
class TTestDnsServers {
public:
    explicit TTestDnsServers(uint16_t port) {
        servers_.Servers = {"127.0.0.1"};
        servers_.Port = port;
        DnsServerOverride = &servers_;
    }
    ~TTestDnsServers() { DnsServerOverride = nullptr; }

private:
    TDnsServerOverride servers_;
};

// One part of a received mail: its header lines and its body.
struct TMailPart {
    std::string headers, body;
    std::string FileName() const {
        const size_t at = headers.find("filename=\"");
        if (at == std::string::npos) return std::string();
        return headers.substr(at + 10, headers.find('"', at + 10) - at - 10);
    }
};

// The parts between the boundary lines of a mail, the text part first.
std::vector<TMailPart> MailParts(const std::string& mail) {
    std::vector<size_t> delimiters;
    for (size_t at = mail.find(Boundary); at != std::string::npos; at = mail.find(Boundary, at + 1))
        if (at > 0 && mail[at - 1] == '\n') delimiters.push_back(at);
    std::vector<TMailPart> parts;
    for (size_t i = 0; i + 1 < delimiters.size(); ++i) {
        const size_t start = delimiters[i] + Boundary.size() + 2;
        const std::string part = mail.substr(start, delimiters[i + 1] - start);
        const size_t end = part.find("\r\n\r\n");
        parts.push_back({part.substr(0, end + 2), part.substr(end + 4)});
    }
    return parts;
}

std::string HeaderValue(const std::string& mail, const std::string& name) {
    const size_t at = mail.find("\r\n" + name + ": ");
    if (at == std::string::npos) return std::string();
    const size_t start = at + name.size() + 4;
    return mail.substr(start, mail.find("\r\n", start) - start);
}

// The recipients the server's sessions named.
std::vector<std::string> MailedTo(const SmtpServer& server) {
    std::vector<std::string> to;
    for (const std::string& message : server.messages) to.push_back(HeaderValue("\r\n" + message, "To"));
    return to;
}

// Every line break as CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\r' || text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
    }
    return out;
}

std::string WindowText(HWND wnd) {
    char text[512] = {};
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

// The SMTP template as a modeless dialog of this thread, standing where the
// progress dialog stands when none is shown: the mail step writes to its
// items and ends it the same way.
int endMessages = 0;
INT_PTR CALLBACK StandInProc(HWND wnd, UINT message, WPARAM, LPARAM) {
    if (message == SmtpDialogEndMessage) {
        ++endMessages;
        DestroyWindow(wnd);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

// The progress dialog for a test: the real one when ShowSMTPDialog shows
// it, otherwise the stand-in.
HWND StartProgressDialog(TTavrinModuleOptions* options, bool& real) {
    options->SetSMTPShowDialog(true);
    options->SetEMailSendOptions(esoSMTPClient);
    ShowSMTPDialog(options);
    real = SmtpProgressState().Dialog != nullptr;
    if (!real) {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&classes);
        SmtpProgressState().Dialog =
            CreateDialogParamA(GetModuleHandleA(nullptr), "SMTP", nullptr, StandInProc, 0);
        ShowWindow(SmtpProgressState().Dialog, SW_SHOWNA);
    }
    return SmtpProgressState().Dialog;
}

// Runs body on a thread of its own while this thread's messages run.
class TBackground {
public:
    explicit TBackground(std::function<void()> body)
        : body_(std::move(body)), thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
    ~TBackground() {
        if (thread_) {
            Join();
            CloseHandle(thread_);
        }
    }
    // False when the body did not end within timeoutMs.
    bool Join(DWORD timeoutMs = 60000) {
        if (!thread_) return false;
        return PumpUntilSignalled(thread_, timeoutMs);
    }

private:
    static DWORD WINAPI Run(void* self) {
        static_cast<TBackground*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    HANDLE thread_;
};

// Closes every "Error." box of this process as it appears, keeping its
// text: a failed send shows one while the progress dialog is open, and the
// report waits for it.
class TErrorBoxCloser {
public:
    TErrorBoxCloser()
        : thread_([this] {
              while (!stop_) {
                  if (HWND box = FindWindowA("#32770", "Error.")) {
                      texts.push_back(WindowText(GetDlgItem(box, 0xFFFF)));
                      PostMessageA(box, WM_COMMAND, IDOK, 0);
                      for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(20);
                  }
                  Sleep(30);
              }
          }) {}
    ~TErrorBoxCloser() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> texts;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// --- The recipient loop ----------------------------------------------------------------

class SmtpRecipients : public ReporterTest {
protected:
    void SetUp() override {
        ReporterTest::SetUp();
        ClearReportWarning();
        SmtpProgressState() = TSmtpProgressState();
    }
    void TearDown() override {
        SmtpProgressState() = TSmtpProgressState();
        ReporterTest::TearDown();
    }
};

TEST_F(SmtpRecipients, EachRecipientHasItsOwnSession) {
    struct {
        const char* name;
        const char* addresses;
        bool result;
        std::vector<std::string> served;
        const char* warning;  // in the last warning; null: none
    } rows[] = {
        {"the first refused, the second served",
         "refused@x.test; served@y.test",
         true,
         {"<served@y.test>"},
         "[SMTP] Connected to 127.0.0.1 port "},
        {"both refused",
         "refused@x.test,refused@x.test",
         false,
         {},
         "RCPT TO:<refused@x.test>\r\n550 no such user"},
        {"two served, a final separator",
         " a@x.test ; b@y.test, ",
         true,
         {"<a@x.test>", "<b@y.test>"},
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClearReportWarning();
        SmtpServer server(Replies{{"RCPT TO:<refused@x.test>", "550 no such user\r\n"}});
        const bool result = SmtpSendToRecipients(false, "reporter@tuner.test", "127.0.0.1", server.Port(), "",
                                                 "", row.addresses, "Crash report", "The text", {});
        server.Join();
        EXPECT_EQ(row.result, result);
        EXPECT_EQ(row.served, MailedTo(server));
        if (row.warning) {
            EXPECT_EQ(eeEmailSMTPError, LastInternalErrorCode());
            EXPECT_NE(std::string::npos, LastInternalErrorMessage().find(row.warning))
                << LastInternalErrorMessage();
            EXPECT_NE(std::string::npos,
                      LastInternalErrorMessage().find("RCPT TO:<refused@x.test>\r\n550 no such user"));
            EXPECT_EQ(0u, LastInternalErrorMessage().find("[SMTP] ")) << LastInternalErrorMessage();
        } else {
            EXPECT_EQ(eeNone, LastInternalErrorCode()) << LastInternalErrorMessage();
        }
    }
}

// Settings no session can use fail their recipient before any connection,
// each with its warning.
TEST_F(SmtpRecipients, UnusableSettingsAreWarningsBeforeAnyConnection) {
    struct {
        const char* name;
        const char* user;
        const char* password;
        const char* addresses;
        const char* warning;
    } rows[] = {
        {"a user name without a password", "user", "", "support@tuner.test",
         "[SMTP] Empty SMTP user name or password."},
        {"a password without a user name", "", "secret", "support@tuner.test",
         "[SMTP] Empty SMTP user name or password."},
        {"a recipient carrying a command", "", "", "a@x.test>\r\nRCPT TO:<b@y.test",
         "[SMTP] Invalid e-mail address: \"a@x.test>\r\nRCPT TO:<b@y.test\"."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClearReportWarning();
        SmtpServer server;
        EXPECT_FALSE(SmtpSendToRecipients(false, "reporter@tuner.test", "127.0.0.1", server.Port(), row.user,
                                          row.password, row.addresses, "Crash report", "The text", {}));
        server.Join();
        EXPECT_FALSE(server.connected);
        EXPECT_EQ(eeEmailSMTPError, LastInternalErrorCode());
        EXPECT_EQ(row.warning, LastInternalErrorMessage());
    }
}

// Each domain's exchanger is another loopback address, all on one port.
TEST_F(SmtpRecipients, ALookupThatFailsCostsOnlyItsOwnRecipient) {
    SmtpServer first;
    SmtpServer third(Replies{}, "127.0.0.3", first.Port());
    DnsResponder dns([](const std::string& query) {
        const std::string domain = dnswire::QueryDomain(query);
        return dnswire::MXAnswer(query, domain == "a.test"   ? "127.0.0.1"
                                        : domain == "c.test" ? "127.0.0.3"
                                                             : "");
    });
    TTestDnsServers servers(dns.Port());
    const bool result =
        SmtpSendToRecipients(true, "reporter@tuner.test", "not.used.test", first.Port(), "", "",
                             "one@a.test,two@b.test;three@c.test", "Crash report", "The text", {});
    first.Join();
    third.Join();
    EXPECT_TRUE(result);
    EXPECT_EQ(std::vector<std::string>{"<one@a.test>"}, MailedTo(first));
    EXPECT_EQ(std::vector<std::string>{"<three@c.test>"}, MailedTo(third));
    EXPECT_EQ(1, first.sessions);
    EXPECT_EQ(1, third.sessions);
    EXPECT_EQ(eeEmailSMTPError, LastInternalErrorCode());
    EXPECT_EQ("[SMTP] Cannot resolve the \"b.test\" MX record.", LastInternalErrorMessage());
    std::vector<std::string> asked;
    for (const std::string& query : dns.Received()) asked.push_back(dnswire::QueryDomain(query));
    EXPECT_EQ(1, std::count(asked.begin(), asked.end(), "a.test"));
    EXPECT_EQ(5, std::count(asked.begin(), asked.end(), "b.test")) << "five passes";
    EXPECT_EQ(1, std::count(asked.begin(), asked.end(), "c.test"));
}

// The first message is held part-way by its server, so the client's sends
// block with the bar between its ends; the screenshot is taken then.
TEST_F(SmtpRecipients, TheProgressDialogFollowsTheSend) {
    TTempFolder folder;
    std::string bytes(5 << 20, '\0');
    uint32_t seed = 12345;
    for (char& c : bytes) c = char((seed = seed * 1103515245 + 12345) >> 24);
    const AnsiString big = folder.Write("big.bin", bytes);
    SmtpServer server;
    server.HoldMessageAfter(200000);
    endMessages = 0;
    bool real = false;
    const DWORD start = GetTickCount();
    HWND dialog = StartProgressDialog(Options(), real);
    printf("[ figure ] the progress dialog came up in %lu ms\n", GetTickCount() - start);
    ASSERT_NE(nullptr, dialog);
    bool result = false;
    TBackground sender([&] {
        result = SmtpSendToRecipients(false, "reporter@tuner.test", "127.0.0.1", server.Port(), "", "",
                                      "first@x.test;second@y.test", "Crash report", "The text", {big});
    });
    ASSERT_TRUE(PumpPollUntil([&] { return server.Holding(); }, 20000));
    PumpFor(300);  // the client fills the socket's buffers meanwhile
    const std::string expected = Options()->GetCustomizedTexts(mtSMTPDialog_Message) +
                                 " 1/2: " + Options()->GetCustomizedTexts(mtSMTPDialog_Sending);
    EXPECT_EQ(1, SmtpProgressState().Recipient);
    EXPECT_EQ(2, SmtpProgressState().Recipients);
    EXPECT_EQ(expected, WindowText(GetDlgItem(dialog, SmtpDialogTextId)));
    const int position = int(SendMessageA(GetDlgItem(dialog, SmtpDialogBarId), PBM_GETPOS, 0, 0));
    printf("[ figure ] the bar while the first message is held: %d%%\n", position);
    EXPECT_GT(position, 0);
    EXPECT_LT(position, 100);
    if (real) {
        // The whole dialog with its caption, as the screen shows it.
        RECT r{};
        GetWindowRect(dialog, &r);
        HDC screen = GetDC(nullptr);
        const TPixelImage image = CaptureDC(screen, TRect(r.left, r.top, r.right, r.bottom));
        ReleaseDC(nullptr, screen);
        EXPECT_TRUE(SavePng(image, ScreenshotPath("smtp-progress.png")));
    }
    server.Release();
    ASSERT_TRUE(sender.Join());
    server.Join();
    EXPECT_TRUE(result);
    EXPECT_EQ(2u, server.messages.size());
    EXPECT_EQ(2, SmtpProgressState().Recipient);
    EXPECT_TRUE(PumpPollUntil([&] { return !IsWindow(dialog); }, 5000))
        << "the end message closes the dialog";
    if (!real) {
        EXPECT_EQ(1, endMessages);
    }
}

// While the dialog shows, a failed recipient is also a message box, and
// the send waits until it is closed.
TEST_F(SmtpRecipients, AFailureShowsTheErrorBoxWithoutCredentials) {
    const AnsiString user = "the-user", password = "secret-word";
    SmtpServer server(Replies{{"PASS", "535 bad credentials\r\n"}});
    bool real = false;
    HWND dialog = StartProgressDialog(Options(), real);
    ASSERT_NE(nullptr, dialog);
    bool result = true;
    TBackground sender([&] {
        result = SmtpSendToRecipients(false, "reporter@tuner.test", "127.0.0.1", server.Port(), user,
                                      password, "support@tuner.test", "Crash report", "The text", {});
    });
    HWND box = nullptr;
    ASSERT_TRUE(PumpPollUntil([&] { return (box = FindWindowA("#32770", "Error.")) != nullptr; }, 10000));
    const std::string text = WindowText(GetDlgItem(box, 0xFFFF));
    EXPECT_EQ(0u, text.find("[SMTP] ")) << text;
    EXPECT_NE(std::string::npos, text.find("(password)\r\n535 bad credentials")) << text;
    for (const AnsiString& secret : {user, password, EncodeBase64(user), EncodeBase64(password)})
        EXPECT_EQ(std::string::npos, text.find(secret)) << text;
    EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays while the box shows";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(sender.Join(10000));
    server.Join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(PumpPollUntil([&] { return !IsWindow(dialog); }, 5000));
}

// --- The send step through the pipeline -------------------------------------------------

// What the handlers saw, in the raising thread.
struct TMailEvents {
    std::vector<std::pair<TTavrinActionType, bool>> actions;
    bool veto = false;
    int retries = 0;  // how many retries the error handler asks for
    int errorCalls = 0;
    bool logCopyAtSending = false;
    bool logCopyAtSent = false, screenshotAtSent = false;
    std::string logCopy, screenshot;  // their bytes at atSentEmail
    AnsiString logCopyPath, screenshotPath;
};
TMailEvents events;

void MailAction(TTavrinExceptionRecord, TTavrinActionType action, bool& execute) {
    if (action == atSendingEmail) {
        events.logCopyAtSending = FileExists(events.logCopyPath);
        if (events.veto) execute = false;
    }
    if (action == atSentEmail) {
        events.logCopyAtSent = FileExists(events.logCopyPath);
        events.screenshotAtSent = FileExists(events.screenshotPath);
        events.logCopy = ReadFileText(events.logCopyPath);
        events.screenshot = ReadFileText(events.screenshotPath);
    }
    if (action == atSendingEmail || action == atSentEmail) events.actions.push_back({action, execute});
}

void MailError(TTavrinExceptionRecord, TTavrinActionType action, bool& retry) {
    ++events.errorCalls;
    EXPECT_EQ(atSentEmail, action);
    if (events.retries > 0) {
        --events.retries;
        retry = true;
    }
}

AnsiString EnvironmentValue(const char* name) {
    char value[MAX_PATH + 1] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n && n < sizeof value ? AnsiString(value) : AnsiString();
}

// The real send step and screen capture in the recording table, a
// temporary folder of the test's own (so the log copy and the screenshot
// are this test's), and the options of a report sent without a dialog.
class MailStep : public ReporterTest {
protected:
    void SetUp() override {
        ReporterTest::SetUp();
        savedTmp_ = EnvironmentValue("TMP");
        savedTemp_ = EnvironmentValue("TEMP");
        SetEnvironmentVariableA("TMP", temp_.Path().c_str());
        SetEnvironmentVariableA("TEMP", temp_.Path().c_str());
        ReportSteps.SendReportMail = SendReportMail;
        ReportSteps.CaptureScreen = CaptureScreen;
        ReportSteps.WritePngFile = WritePngFile;
        ReportSteps.ReleaseCapture = ReleaseScreenCapture;
        TTavrinModuleOptions* o = Options();
        o->SetShowExceptionDialog(false);
        o->SetLogOptions(TLogOptions{});
        o->SetSaveLogFile(false);
        o->SetAppendLogs(false);
        o->SetSendEntireLog(false);
        o->SetAttachScreenshot(true);
        o->SetSMTPShowDialog(true);
        o->SetEMailSendOptions(esoSMTPClient);
        o->SetSMTPHost("127.0.0.1");
        o->SetSMTPFrom("reporter@tuner.test");
        o->SetSMTPUserID("");
        o->SetSMTPPassword("");
        o->SetEMailAddresses("support@tuner.test");
        o->SetEMailSubject("Crash report");
        o->SetEMailMessage("Please look at this crash.");
        o->SetOutputPath(logs_.Path());
        events = TMailEvents();
        ExceptionActionNotify = MailAction;
        ExceptionErrorNotify = MailError;
    }
    void TearDown() override {
        ExceptionErrorNotify = nullptr;
        SetEnvironmentVariableA("TMP", savedTmp_.empty() ? nullptr : savedTmp_.c_str());
        SetEnvironmentVariableA("TEMP", savedTemp_.empty() ? nullptr : savedTemp_.c_str());
        ReporterTest::TearDown();
    }
    // Reports an exception with the options set; the paths of the two
    // temporary files are known once the options are.
    void Report(const char* message = "the mail step") {
        events.logCopyPath = temp_.File(LogCopyName());
        events.screenshotPath = temp_.File("Screenshot.png");
        EWriteError e(message);
        TErrorBoxCloser boxes;
        const DWORD start = GetTickCount();
        EXPECT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }, 60000));
        spentMs = GetTickCount() - start;
        errorBoxes = boxes.texts;
    }
    // Reports through a mail server of the test's own; the parts of the one
    // mail it received.
    std::vector<TMailPart> ReportMailed() {
        SmtpServer server;
        Options()->SetSMTPPort(server.Port());
        Report();
        server.Join();
        EXPECT_EQ(1u, server.messages.size());
        return server.messages.size() == 1 ? MailParts(server.message) : std::vector<TMailPart>();
    }
    // The log file's name, which the log copy takes: the program's own.
    static std::string LogCopyName() { return ChangeFileExt(ExtractFileName(ParamStr(0)), ".tlf"); }

    TTempFolder temp_, logs_;
    DWORD spentMs = 0;
    std::vector<std::string> errorBoxes;

private:
    AnsiString savedTmp_, savedTemp_;
};

// The report as the step mails it: its text part, the log copy and the
// screenshot, both files gone afterwards.
TEST_F(MailStep, OneMailWithTheLogCopyAndTheScreenshot) {
    SmtpServer server;
    Options()->SetSMTPPort(server.Port());
    Report();
    server.Join();
    ASSERT_EQ(1u, server.messages.size());
    const std::string& mail = server.message;
    EXPECT_EQ("<support@tuner.test>", HeaderValue("\r\n" + mail, "To"));
    EXPECT_EQ("Crash report", HeaderValue("\r\n" + mail, "Subject"));
    const std::vector<TMailPart> parts = MailParts(mail);
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ("Please look at this crash.\r\n\r\n", parts[0].body);
    EXPECT_EQ(LogCopyName(), parts[1].FileName());
    EXPECT_NE(std::string::npos, parts[1].headers.find("Content-Type: application/octet-stream;"));
    EXPECT_EQ("Screenshot.png", parts[2].FileName());
    EXPECT_NE(std::string::npos, parts[2].headers.find("Content-Type: image/png;"));

    // The files as they were while the mail went, byte for byte.
    ASSERT_TRUE(events.logCopyAtSent);
    ASSERT_TRUE(events.screenshotAtSent);
    const std::string report = Recording().Text;
    EXPECT_EQ(report, events.logCopy);
    EXPECT_TRUE(Base64Decode(parts[1].body) == events.logCopy);
    EXPECT_EQ(0u, events.screenshot.find("\x89PNG\r\n\x1A\n"));
    EXPECT_TRUE(Base64Decode(parts[2].body) == events.screenshot);
    EXPECT_FALSE(FileExists(events.logCopyPath)) << "the log copy is deleted";
    EXPECT_FALSE(FileExists(events.screenshotPath)) << "the screenshot is deleted";
    EXPECT_EQ((std::vector<std::pair<TTavrinActionType, bool>>{{atSendingEmail, true}, {atSentEmail, true}}),
              events.actions);
    EXPECT_EQ(0, events.errorCalls);

    // The mail as received, for a person to read.
    const AnsiString folder = ExpandFileName(ProgramFolder() + "..\\..\\mail");
    ForceDirectories(folder);
    std::ofstream(IncludeTrailingBackslash(folder) + "report-mail.eml", std::ios::binary) << mail;
    printf("[ figure ] report mail: %u bytes, log copy %u bytes, screenshot %u bytes\n",
           unsigned(mail.size()), unsigned(events.logCopy.size()), unsigned(events.screenshot.size()));
}

// A temporary folder whose name the code page cannot hold (a user name in
// Cyrillic): the log copy and the screenshot are still written there,
// mailed, and deleted.
TEST_F(MailStep, TheFilesGoThroughATemporaryFolderOutsideTheCodePage) {
    const std::wstring folder = MakeForeignFolder(temp_.Path());
    ASSERT_FALSE(folder.empty());
    TScopedVariable tmp("TMP", folder), tempVariable("TEMP", folder);
    const std::vector<TMailPart> parts = ReportMailed();
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ(LogCopyName(), parts[1].FileName());
    EXPECT_TRUE(Base64Decode(parts[1].body) == Recording().Text);
    EXPECT_EQ("Screenshot.png", parts[2].FileName());
    EXPECT_EQ(0u, Base64Decode(parts[2].body).find("\x89PNG\r\n\x1A\n"));
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str())) << "the files are deleted (error " << GetLastError() << ")";
}

TEST_F(MailStep, TheTextToSendGoesInTheBodyOrInTheLogCopy) {
    // A log that already holds a report written with bare line feeds.
    const AnsiString logFile = logs_.File(LogCopyName());
    const std::string older = "An older report\nwritten with line feeds\n\r\n\r\n\r\n\r\n";
    struct {
        const char* name;
        bool appendLogs, sendEntireLog;
    } rows[] = {
        {"appended to the body", true, false},
        {"the whole log in the copy", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        events = TMailEvents();
        Recording() = TStepRecording();
        Options()->SetAppendLogs(row.appendLogs);
        Options()->SetSendEntireLog(row.sendEntireLog);
        Options()->SetSaveLogFile(row.sendEntireLog);
        Options()->SetAttachScreenshot(false);
        Options()->SetSMTPShowDialog(false);
        ReportSteps.SaveLog = SaveLogFile;
        std::ofstream(std::string(logFile), std::ios::binary) << older;
        const std::vector<TMailPart> parts = ReportMailed();
        if (row.appendLogs) {
            ASSERT_EQ(1u, parts.size()) << "no attachment";
            EXPECT_FALSE(events.logCopyAtSending) << "no log copy is written";
            EXPECT_FALSE(events.logCopyAtSent);
            EXPECT_EQ("Please look at this crash.\r\n\r\n\r\n" + std::string(Recording().Text) + "\r\n",
                      parts[0].body);
        } else {
            ASSERT_EQ(2u, parts.size());
            EXPECT_EQ(LogCopyName(), parts[1].FileName());
            EXPECT_TRUE(events.logCopyAtSending);
            // The whole log as the log step left it, every line break CR LF.
            const std::string log = ReadFileText(logFile);
            ASSERT_EQ(0u, log.find(older.substr(0, older.size() - 8)));
            EXPECT_EQ(WithCrLf(log), events.logCopy);
            EXPECT_EQ(0u, events.logCopy.find("An older report\r\nwritten with line feeds\r\n\r\n"));
            EXPECT_NE(std::string::npos, events.logCopy.find(std::string(Recording().Text)));
            EXPECT_TRUE(Base64Decode(parts[1].body) == events.logCopy);
        }
        EXPECT_FALSE(FileExists(events.logCopyPath));
        DeleteFileA(logFile.c_str());
    }
}

TEST_F(MailStep, AVetoSendsNothing) {
    SmtpServer server;
    Options()->SetSMTPPort(server.Port());
    events.veto = true;
    Report();
    server.Join();
    EXPECT_FALSE(server.connected);
    EXPECT_TRUE(events.logCopyAtSending) << "the copy was written before the question";
    EXPECT_EQ((std::vector<std::pair<TTavrinActionType, bool>>{{atSendingEmail, false}}), events.actions)
        << "no atSentEmail";
    EXPECT_FALSE(FileExists(events.logCopyPath)) << "the log copy is deleted";
    EXPECT_EQ(0, events.errorCalls);
}

TEST_F(MailStep, ARetryAfterARefusalSendsOneMail) {
    SmtpServer server(Replies{{"1:RCPT", "450 try again later\r\n"}});
    Options()->SetSMTPPort(server.Port());
    Options()->SetAttachScreenshot(false);
    Options()->SetSMTPUserID("the-user");
    Options()->SetSMTPPassword("secret-word");
    events.retries = 1;
    Report();
    server.Join();
    EXPECT_EQ(2, server.sessions);
    EXPECT_EQ(1u, server.messages.size()) << "exactly one mail";
    EXPECT_EQ(1, events.errorCalls) << "the error handler runs for the failed try only";
    EXPECT_EQ((std::vector<std::pair<TTavrinActionType, bool>>{{atSendingEmail, true}, {atSentEmail, true}}),
              events.actions);
    EXPECT_TRUE(events.logCopyAtSent) << "the copy stays for the retry";
    EXPECT_FALSE(FileExists(events.logCopyPath));
    // The failed try, while the progress dialog showed.
    ASSERT_EQ(1u, errorBoxes.size());
    EXPECT_NE(std::string::npos, errorBoxes[0].find("RCPT TO:<support@tuner.test>\r\n450 try again later"))
        << errorBoxes[0];
    for (const char* secret : {"the-user", "secret-word", "dGhlLXVzZXI=", "c2VjcmV0LXdvcmQ="})
        EXPECT_EQ(std::string::npos, errorBoxes[0].find(secret)) << errorBoxes[0];
}

// A closed port fails at once, and the user's mail client is not tried.
TEST_F(MailStep, AFailedSmtpSendTriesNothingElse) {
    uint16_t closed = 0;
    {
        SmtpServer gone;
        closed = gone.Port();
    }
    Options()->SetSMTPPort(closed);
    Options()->SetAttachScreenshot(false);
    Report();
    EXPECT_EQ(1, events.errorCalls);
    EXPECT_EQ((std::vector<std::pair<TTavrinActionType, bool>>{{atSendingEmail, true}, {atSentEmail, false}}),
              events.actions);
    EXPECT_EQ(eeEmailSMTPError, LastInternalErrorCode()) << "no mail-client warning followed";
    EXPECT_EQ(0u, LastInternalErrorMessage().find("[SMTP] Connection error: ")) << LastInternalErrorMessage();
    EXPECT_LT(spentMs, 15000u);
    EXPECT_FALSE(FileExists(events.logCopyPath));
    ASSERT_EQ(1u, errorBoxes.size());
    EXPECT_EQ(0u, errorBoxes[0].find("[SMTP] Connection error: ")) << errorBoxes[0];
}

TEST_F(MailStep, StraightToTheExchanger) {
    SmtpServer exchanger(Replies{}, "127.0.0.2");
    DnsResponder dns([](const std::string& query) {
        return dnswire::MXAnswer(query, dnswire::QueryDomain(query) == "tuner.test" ? "127.0.0.2" : "");
    });
    TTestDnsServers servers(dns.Port());
    Options()->SetEMailSendOptions(esoSMTPServer);
    Options()->SetSMTPHost("not.used.test");
    Options()->SetSMTPPort(exchanger.Port());
    Options()->SetAttachScreenshot(false);
    Options()->SetSMTPShowDialog(false);
    Report();
    exchanger.Join();
    EXPECT_EQ(std::vector<std::string>{"<support@tuner.test>"}, MailedTo(exchanger));
    ASSERT_EQ(1u, dns.Received().size());
    EXPECT_EQ("tuner.test", dnswire::QueryDomain(dns.Received()[0]));
    EXPECT_EQ(0, events.errorCalls);
}

}  // namespace
