// The report pipeline in this (window) program: the central entry's
// refusals, the custom message box, the events and their thread, which
// steps run for each decision, the clipboard copy, and the main thread's
// waiting pump.
#include <gtest/gtest.h>

#include <vector>

#include <winternl.h>

#include "crashreport/ReportText.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"
#include "vcl/HandleOwners.h"
#include "vcl/TypInfo.h"

namespace {

// Local exception class whose ClassInfo names it, so the entry's refusal can be tested against
// this exact class name.
class EOleSysError : public ExceptionClass<EOleSysError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
// Derives from EOleSysError, so this row shows the refusal also covers descendants and not only
// the exact class.
class EOleFailure : public ExceptionClass<EOleFailure, EOleSysError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
// A descendant of ESafecallException, for the row that refuses that class's descendants.
class ESafecallFailure : public ExceptionClass<ESafecallFailure, ESafecallException> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

}  // namespace

// Each ClassInfo links to its parent's, so EOleFailure's chain runs EOleFailure, EOleSysError,
// Exception.
const TClassInfo EOleSysError::ClassInfo{"EOleSysError", &Exception::ClassInfo};
const TClassInfo EOleFailure::ClassInfo{"EOleFailure", &EOleSysError::ClassInfo};
const TClassInfo ESafecallFailure::ClassInfo{"ESafecallFailure", &ESafecallException::ClassInfo};

namespace {

// Reports e through the common entry on a thread of its own; its answer.
bool ReportInThread(Exception& e) {
    // Stays false if the thread never runs the lambda; RunInThread's failure is only an EXPECT, so
    // the test goes on.
    bool answer = false;
    // The lambda writes the answer through a reference, and it is read only after RunInThread
    // returns.
    EXPECT_TRUE(RunInThread([&] { answer = ExceptionManager(&e, 0, rtUnknown); }));
    return answer;
}

// Thread entry for CreateThread: the bool answer becomes the thread's exit code, 1 or 0.
DWORD WINAPI ReportThread(void* exception) {
    return ExceptionManager(static_cast<Exception*>(exception), 0, rtUnknown);
}

// Global because ReportAgain is a plain function set as ExceptionNotify and can capture nothing.
bool nestedAnswer = false;
// Runs as the global event inside the first report, so the second ExceptionManager call comes from
// a thread that is already reporting.
void ReportAgain(TTavrinExceptionRecord, bool&) {
    EConvertError again("again");
    nestedAnswer = ExceptionManager(&again, 0, rtUnknown);
}

}  // namespace

// --- The central entry -------------------------------------------------------------

TEST_F(ReporterTest, TheEntryRefusesWithoutAReport) {
    // One refusal per row: arrange sets the condition, make builds the exception, and answer is
    // the expected return.
    struct TRow {
        const char* name;
        std::function<void()> arrange;
        std::function<std::unique_ptr<Exception>()> make;
        bool answer;
    };
    // A plain EConvertError for rows whose refusal comes from state rather than from the
    // exception's class.
    auto plain = [] { return std::unique_ptr<Exception>(new EConvertError("refused")); };
    // The switched-off rows expect true, which hands the exception back; the OLE and safecall
    // class rows expect false.
    const TRow rows[] = {
        {"not installed", [] { Installation().Installed = false; }, plain, true},
        {"class EOleSysError", [] {}, [] { return std::unique_ptr<Exception>(new EOleSysError("ole")); },
         false},
        {"descendant of EOleSysError", [] {},
         [] { return std::unique_ptr<Exception>(new EOleFailure("ole")); }, false},
        {"descendant of ESafecallException", [] {},
         [] { return std::unique_ptr<Exception>(new ESafecallFailure("safecall")); }, false},
        {"Active off", [this] { Options()->SetActive(false); }, plain, true},
        {"reporter switched off", [] { SetTavrinLogState(false); }, plain, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset before each row so the counts below belong to this row only.
        Recording() = TStepRecording();
        row.arrange();
        std::unique_ptr<Exception> e = row.make();
        const bool answer = ReportInThread(*e);
        // All three switches are restored after every report, so each row starts installed, active
        // and switched on whichever one it changed.
        Installation().Installed = true;
        Options()->SetActive(true);
        SetTavrinLogState(true);
        EXPECT_EQ(answer, row.answer);
        // Bodies counts built report bodies, so zero means no report was made.
        EXPECT_EQ(Recording().Bodies, 0) << "no report";
        EXPECT_EQ(Recording().Saves, 0);
    }
}

TEST_F(ReporterTest, ADisabledThreadReportsAgainAfterOneSwitchOn) {
    EConvertError e("in a disabled thread");
    // Filled inside the worker thread and checked only after it has been joined.
    int reportsSeen[3] = {};
    ASSERT_TRUE(RunInThread([&] {
        const DWORD self = GetCurrentThreadId();
        // Two switch-offs and then a single switch-on: the thread reports again, so the
        // switch-offs do not stack like a counter.
        SetTavrinLogInThread(self, false);
        SetTavrinLogInThread(self, false);
        ExceptionManager(&e, 0, rtUnknown);
        reportsSeen[0] = Recording().Bodies;
        EXPECT_FALSE(IsTavrinLogActiveInThread(self));
        SetTavrinLogInThread(self, true);
        EXPECT_TRUE(IsTavrinLogActiveInThread(self));
        ExceptionManager(&e, 0, rtUnknown);
        // Recording counts are cumulative, so 1 here means only the second call built a report.
        reportsSeen[1] = Recording().Bodies;
    }));
    EXPECT_EQ(reportsSeen[0], 0);
    EXPECT_EQ(reportsSeen[1], 1);
}

TEST_F(ReporterTest, AReportWhileTheThreadReportsGoesToTheStandardHandling) {
    // The global event raises a second exception during the first report on the same thread.
    ExceptionNotify = ReportAgain;
    nestedAnswer = false;
    EConvertError e("first");
    ReportInThread(e);
    // True means the nested report was handed back to the standard handling.
    EXPECT_TRUE(nestedAnswer);
    EXPECT_EQ(Recording().Bodies, 1) << "the nested exception made no report";
}

TEST_F(ReporterTest, ACustomMessageReplacesTheReport) {
    // Class names and messages pair by index: EConvertError at index 0 with an empty message means
    // handled quietly, with neither a box nor a report.
    Options()->SetActivateHandle(true);
    Options()->ExceptionClassName()->Add("EConvertError");
    Options()->ExceptionMessage()->Add("");
    EConvertError quiet("no box");
    EXPECT_FALSE(ReportInThread(quiet));
    EXPECT_EQ(Recording().Bodies, 0);

    // With a text, the box appears: this thread finds it and closes it.
    Options()->ExceptionMessage()->SetStrings(0, "Please check the tuning file.");
    // The caption is read first so the box can be found by its window title.
    const AnsiString caption = Options()->GetCustomizedTexts(mtInformationMsgCaption);
    EConvertError boxed("box");
    bool closed = false;
    // A raw thread instead of RunInThread, because this thread must keep pumping and searching
    // while the reporter blocks in the box.
    HANDLE reporter = CreateThread(nullptr, 0, ReportThread, &boxed, 0, nullptr);
    ASSERT_NE(reporter, nullptr);
    // The predicate is polled for up to 5000 ms; "#32770" is the window class of standard dialog
    // boxes, message boxes included.
    EXPECT_TRUE(PumpUntil(
        [&] {
            HWND box = FindWindowA("#32770", caption.c_str());
            if (!box) return false;
            // Posted rather than sent, so this thread never blocks on the reporter thread; IDOK
            // closes the box as a click on OK would.
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            closed = true;
            return true;
        },
        5000));
    // The reporter thread must end once its box is closed, and its handle is released after the
    // wait.
    EXPECT_EQ(WaitForSingleObject(reporter, 5000), WAIT_OBJECT_0);
    CloseHandle(reporter);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Recording().Bodies, 0) << "a custom message makes no report";
}

// --- Events ---------------------------------------------------------------------------------

namespace {

// Parallel logs: each event call appends "name:ClassName" here and its thread id to eventThreads.
std::vector<AnsiString> eventOrder;
std::vector<DWORD> eventThreads;
// What every probe and GlobalNotify writes into handled; false makes a report hand the exception
// back.
bool handledAnswer = true;

class TEventProbe : public TObject {
public:
    explicit TEventProbe(const char* name) : name_(name) {}
    // A null ExceptionObject records the name followed by a bare colon.
    void Notify(TTavrinExceptionRecord record, bool& handled) {
        eventOrder.push_back(name_ + ":" +
                             (record.ExceptionObject ? record.ExceptionObject->ClassName() : ""));
        eventThreads.push_back(GetCurrentThreadId());
        handled = handledAnswer;
    }

private:
    AnsiString name_;
};

// The global event logs just "global", with no class name.
void GlobalNotify(TTavrinExceptionRecord, bool& handled) {
    eventOrder.push_back("global");
    eventThreads.push_back(GetCurrentThreadId());
    handled = handledAnswer;
}

}  // namespace

TEST_F(ReporterTest, EventsRunLastComponentFirstThenTheGlobalOneInTheRaisingThread) {
    eventOrder.clear();
    eventThreads.clear();
    handledAnswer = true;
    TEventProbe firstProbe("first"), secondProbe("second");
    // Both components have no owner; unique_ptr frees them. Created first, then second, yet the
    // expected order is second, first.
    std::unique_ptr<TTavrinLog> first(new TTavrinLog(nullptr)), second(new TTavrinLog(nullptr));
    // Of binds the member function to this probe instance.
    first->OnExceptionNotify = TExceptionNotify::Of<&TEventProbe::Notify>(&firstProbe);
    second->OnExceptionNotify = TExceptionNotify::Of<&TEventProbe::Notify>(&secondProbe);
    ExceptionNotify = GlobalNotify;
    EReadError e("event");
    DWORD raising = 0;
    ASSERT_TRUE(RunInThread([&] {
        raising = GetCurrentThreadId();
        ExceptionManager(&e, 0, rtUnknown);
    }));
    // The last-created component runs first, then the first one, then the global event.
    EXPECT_EQ(eventOrder, (std::vector<AnsiString>{"second:EReadError", "first:EReadError", "global"}));
    for (DWORD id : eventThreads) EXPECT_EQ(id, raising);
    // With handled left true the report goes on: one dialog and one save.
    EXPECT_EQ(Recording().Dialogs, 1);
    EXPECT_EQ(Recording().Saves, 1);
}

namespace {

// A form that holds a TTavrinLog whose three events its form text sets.
class TEventsForm : public TComponent {
public:
    // The class info carries a factory and Publish, so a form text can create this class and
    // resolve method names on it.
    static const TClassInfo ClassInfo;
    // Returns this class's own info, so lookups by class find the methods that Publish registered.
    TClass ClassType() const override { return &ClassInfo; }
    using TComponent::TComponent;
    // What the form's handlers saw, in call order.
    std::vector<AnsiString> Calls;

    void CrashNotify(TTavrinExceptionRecord record, bool&) {
        Calls.push_back(AnsiString("notify:") + record.ExceptionObject->ClassName());
    }
    void CrashAction(TTavrinExceptionRecord, TTavrinActionType action, bool&) {
        // Other action types are passed over, so each report adds at most one "action" entry.
        if (action == atShowingExceptionInfo) Calls.push_back("action");
    }
    // Empty: the test only checks that a form text can assign this event.
    void CrashError(TTavrinExceptionRecord, TTavrinActionType, bool&) {}

private:
    // Registers the three methods under the names the form text uses on the right of each event
    // line.
    static void Publish(TClassInfo& info) {
        TPublisher<TEventsForm> p(info);
        p.Method<&TEventsForm::CrashNotify>("CrashNotify");
        p.Method<&TEventsForm::CrashAction>("CrashAction");
        p.Method<&TEventsForm::CrashError>("CrashError");
    }
};
const TClassInfo TEventsForm::ClassInfo{"TEventsForm", &TComponent::ClassInfo, VirtualCreate<TEventsForm>,
                                        &TEventsForm::Publish};

}  // namespace

// The component's events are published: a form text binds them to the
// form's methods, which then see the report.
TEST_F(ReporterTest, AFormTextSetsTheComponentsEvents) {
    const struct {
        const char* name;
        const char* type;
    } events[] = {{"OnExceptionNotify", "TExceptionNotify"},
                  {"OnExceptionActionNotify", "TExceptionActionNotify"},
                  {"OnExceptionErrorNotify", "TExceptionErrorNotify"}};
    for (const auto& event : events) {
        // Each event must be a published property of method kind with the given type name.
        TPropInfo* prop = GetPropInfo(&TTavrinLog::ClassInfo, event.name);
        ASSERT_NE(prop, nullptr) << event.name;
        EXPECT_EQ(prop->Kind, tkMethod);
        EXPECT_EQ(prop->TypeName, event.type);
    }
    TEventsForm form(nullptr);
    // The form text nests a TTavrinLog named Log and binds its three events to the form's methods
    // by name.
    ReadFormText(&form,
                 "object EventsForm1: TEventsForm\n  object Log: TTavrinLog\n"
                 "    OnExceptionNotify = CrashNotify\n    OnExceptionActionNotify = CrashAction\n"
                 "    OnExceptionErrorNotify = CrashError\n  end\nend\n",
                 "TEventsForm");
    // The Log component that the form text created, found by name; the cast checks its class.
    auto* log = dynamic_cast<TTavrinLog*>(form.FindComponent("Log"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->OnExceptionErrorNotify.Assigned());
    EReadError e("seen by the form");
    ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }));
    // The notify handler runs before the action handler, and the error handler adds nothing.
    EXPECT_EQ(form.Calls, (std::vector<AnsiString>{"notify:EReadError", "action"}));
}

TEST_F(ReporterTest, AnEventThatClearsHandledHandsTheExceptionBack) {
    eventOrder.clear();
    // GlobalNotify now clears handled, so the report stops after the event.
    handledAnswer = false;
    ExceptionNotify = GlobalNotify;
    // Sending by SMTP is on, so a mail would be counted if the report went on.
    Options()->SetEMailSendOptions(esoSMTPClient);
    EReadError e("handled elsewhere");
    // True: the exception is handed back to the standard handling.
    EXPECT_TRUE(ReportInThread(e));
    EXPECT_EQ(eventOrder.size(), 1u);
    EXPECT_EQ(Recording().Dialogs, 0);
    EXPECT_EQ(Recording().Saves, 0);
    EXPECT_EQ(Recording().Mails, 0);
    // Whatever was captured is released even though the report stopped; this also holds when both
    // counts are zero.
    EXPECT_EQ(Recording().Releases, Recording().Captures) << "the capture is freed";
    handledAnswer = true;
}

// --- The steps --------------------------------------------------------------------------------

TEST_F(ReporterTest, WhichStepsRunForEachDecision) {
    // Five decision inputs, the send option, and the expected number of times each step ran.
    struct TRow {
        const char* name;
        bool noDuplicates, duplicate, showDialog, attachScreenshot, sendChoice;
        bool logUnreadable;
        TEmailSendOptions send;
        int dialogs, requests, saves, pngFiles, mails;
    };
    // In "a duplicate" the dialog still shows once, but request, save, PNG and mail are skipped;
    // with no dialog the unticked send choice is not consulted and a mail still goes.
    const TRow rows[] = {
        // name, no-duplicates option, duplicate, dialog, screenshot, send choice, unreadable log, sending;
        // then how often: dialog, request, save, PNG file, mail
        {"a first report", true, false, true, true, true, false, esoSMTPClient, 1, 1, 1, 1, 1},
        {"a duplicate", true, true, true, true, true, false, esoSMTPClient, 1, 0, 0, 0, 0},
        {"no screenshot", false, false, true, false, true, false, esoSMTPClient, 1, 1, 1, 0, 1},
        {"no sending", false, false, true, true, true, false, esoNoSend, 1, 1, 1, 0, 0},
        {"the user unticked sending", false, false, true, true, false, false, esoSMTPClient, 1, 1, 1, 0, 0},
        {"no dialog: sent without asking", false, false, false, true, false, false, esoSMTPClient, 0, 1, 1, 1,
         1},
        {"an unreadable log: no duplicate", true, false, true, true, true, true, esoSMTPClient, 1, 1, 1, 1,
         1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Recording() = TStepRecording();
        Recording().Duplicate = row.duplicate;
        Recording().LogUnreadable = row.logUnreadable;
        Recording().Choices.Send = row.sendChoice;
        // loAppendReproduceText is set in every row; only loNoDuplicateErrors changes.
        Options()->SetLogOptions(row.noDuplicates ? TLogOptions{loNoDuplicateErrors, loAppendReproduceText}
                                                  : TLogOptions{loAppendReproduceText});
        Options()->SetShowExceptionDialog(row.showDialog);
        Options()->SetAttachScreenshot(row.attachScreenshot);
        Options()->SetEMailSendOptions(row.send);
        EWriteError e("steps");
        // False: the reporter handled the exception itself.
        EXPECT_FALSE(ReportInThread(e));
        EXPECT_EQ(Recording().Bodies, 1);
        EXPECT_EQ(Recording().DuplicateQuestions, row.noDuplicates ? 1 : 0)
            << "asked only with loNoDuplicateErrors";
        // One capture and one release in every row, the duplicate included.
        EXPECT_EQ(Recording().Captures, 1);
        EXPECT_EQ(Recording().Releases, 1);
        EXPECT_EQ(Recording().Dialogs, row.dialogs);
        EXPECT_EQ(Recording().Requests, row.requests);
        EXPECT_EQ(Recording().Saves, row.saves);
        // In every row a PNG file is written exactly when a mail goes out with a screenshot
        // attached.
        EXPECT_EQ(Recording().PngFiles, row.pngFiles);
        EXPECT_EQ(Recording().Mails, row.mails);
    }
}

// The reporter's own failure, with a debugger present: the file named like
// the program holds the date, the system and the development environment.
AnsiString BrokenBody(const TReportInput&, TDuplicateValues&) { throw EConvertError("the step broke"); }

// The process's environment block, read from the thread's information
// block; NtCurrentTeb's read of the same segment trips the compiler's
// bounds check.
PEB* ProcessEnvironmentBlock() {
    PEB* peb;
    // On 32-bit Windows, fs:0x30 in the thread information block holds the process environment
    // block's address.
    asm("movl %%fs:0x30, %0" : "=r"(peb));
    return peb;
}

TEST_F(ReporterTest, AnInternalErrorFileNamesItsDateSystemAndEnvironment) {
    // One byte longer than the size passed and zeroed, so even a truncated path stays terminated.
    char program[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    // The program's path with a .log extension; it is deleted first so a leftover file cannot pass
    // the test.
    const AnsiString file = ChangeFileExt(program, ".log");
    DeleteFileA(file.c_str());
    // The body step now throws, which sends the reporter down its own failure path.
    ReportSteps.BuildLogBody = BrokenBody;
    // What IsDebuggerPresent reads.
    BYTE& debugged = ProcessEnvironmentBlock()->BeingDebugged;
    // Saved and restored around the report, so the process's flag is left as it was found.
    const BYTE was = debugged;
    debugged = 1;
    EConvertError e("reported");
    ReportInThread(e);
    debugged = was;
    // Read before the delete below removes the file.
    const std::string text = ReadFileText(file);
    DeleteFileA(file.c_str());
    // Finds "\r\nName: " and returns the text up to the next CRLF; the +4 skips the CRLF and ": ",
    // so for "OS     " the value starts 11 characters after the match.
    const auto field = [&](const std::string& name) {
        const size_t at = text.find("\r\n" + name + ": ");
        if (at == std::string::npos) return std::string("<none>");
        const size_t from = at + name.size() + 4;
        return text.substr(from, text.find("\r\n", from) - from);
    };
    // "Version: 4.6.6\r\n" is 16 characters, so the file must begin with exactly that line.
    EXPECT_EQ(text.compare(0, 16, "Version: 4.6.6\r\n"), 0) << text;
    const std::string date = field("Date   ");
    const double now = ReporterLocalTime();
    bool dated = false;
    // Times are in days, so one second is 1/86400 day; dates up to three seconds before now are
    // accepted, which covers a clock tick during the report.
    for (int seconds = 0; seconds <= 3; ++seconds)
        dated = dated || date == FormatReportDate(now - seconds / 86400.0, LocalZoneMinutes());
    EXPECT_TRUE(dated) << text;
    EXPECT_EQ(field("OS     "), CurrentSystemName());
    // The system name must also begin with "Microsoft Windows ".
    EXPECT_EQ(field("OS     ").compare(0, 18, "Microsoft Windows "), 0) << text;
    EXPECT_EQ(field("RAD    "), "Tavrin Studio 5.0");
    EXPECT_NE(text.find("\r\nMessage: the step broke"), std::string::npos) << text;
}

// Also for a report made for another thread (a frozen main thread, an
// overflowed stack), which copies through a window of its own.
TEST_F(ReporterTest, TheCopyChoicePutsTheReportOnTheClipboard) {
    // A shown form owned by Application, freed after both passes.
    TForm* form = new TForm(Application);
    form->Show();
    // The first pass reports for the raising thread; the second marks the report as made for the
    // main thread.
    for (const bool forMainThread : {false, true}) {
        SCOPED_TRACE(forMainThread ? "made for the main thread" : "made for the raising thread");
        // The clipboard is emptied first so that old text cannot pass the comparison.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        Recording() = TStepRecording();
        Recording().Choices.CopyToClipboard = true;
        EConvertError e("copied");
        const DWORD mainThread = GetCurrentThreadId();
        ASSERT_TRUE(RunInThread([&] {
            // Set before the report and reset to 0 after it, inside the worker.
            if (forMainThread) SetReportingForThread(mainThread);
            ExceptionManager(&e, 0, rtUnknown);
            SetReportingForThread(0);
        }));
        // The report text must not be empty, or the clipboard comparison would prove nothing.
        ASSERT_FALSE(Recording().Text.empty());
        EXPECT_EQ(Recording().ForOtherThread, forMainThread);
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(CF_TEXT);
        // CF_TEXT is read through a lock and unlocked at once; missing data gives empty text,
        // which fails the comparison.
        AnsiString text = data ? static_cast<const char*>(GlobalLock(data)) : "";
        if (data) GlobalUnlock(data);
        CloseClipboard();
        EXPECT_EQ(text, Recording().Text);
    }
    form->Free();
}

// --- The main thread's waiting pump ----------------------------------------------------

namespace {

// Counts paints and left clicks before the normal handling, so the test can see what the waiting
// pump dispatched.
class TPumpForm : public TForm {
public:
    using TForm::TForm;
    int Paints = 0;
    int Clicks = 0;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_PAINT) ++Paints;
        if (Message.Msg == WM_LBUTTONDOWN) ++Clicks;
        TForm::WndProc(Message);
    }
};

}  // namespace

TEST_F(ReporterTest, TheWaitingMainThreadPaintsDropsInputAndKeepsEverythingElse) {
    auto* form = new TPumpForm(Application);
    form->SetBounds(50, 50, 200, 150);
    form->Show();
    // Flushes the messages from showing the form; Paints is reset afterwards so that only paints
    // during the report count.
    PumpPending();
    const UINT userMessage = WM_USER + 42;
    HWND wnd = form->Handle();
    form->Paints = 0;
    // A program message, a click, an invalidation and a quit with code 7 are all queued before the
    // report runs on the main thread.
    PostMessageA(wnd, userMessage, 0, 0);
    PostMessageA(wnd, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    InvalidateRect(wnd, nullptr, TRUE);
    PostQuitMessage(7);
    // The recorded dialog step lasts 300 ms, which gives the waiting pump time to run.
    Recording().DialogMs = 300;  // the report takes a while: the pump runs
    EConvertError e("on the main thread");
    // Called directly on the main thread, so the waiting pump is what handles the queue.
    EXPECT_FALSE(ExceptionManager(&e, 0, rtUnknown));
    EXPECT_GT(form->Paints, 0) << "painting went on";
    EXPECT_EQ(form->Clicks, 0);
    // A peek hands over WM_QUIT whatever its filter: it goes first.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT)) << "WM_QUIT stays";
    // The quit code 7 survives the pump.
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_TRUE(PeekMessageA(&msg, wnd, userMessage, userMessage, PM_REMOVE) && msg.message == userMessage)
        << "the program's message stays";
    // The click no longer sits in the queue: it was removed without being dispatched.
    EXPECT_FALSE(PeekMessageA(&msg, wnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) << "input was dropped";
    form->Free();
}

namespace {

// The main thread held in a paint while the report runs: the worker's
// first step makes the form paint and waits until the paint holds; the
// paint holds until the report has been saved, or for a minute, far beyond
// the reporter's limit for an answer on any load. A raising thread that
// does not answer the calls posted to it.
const DWORD PaintHoldLimitMs = 60000;
// Shared by the test, the form's WndProc on the main thread and the replaced call-stack step on
// the worker.
HWND heldWindow = nullptr;
HANDLE paintHeld = nullptr;
// Set by the worker and read by the main thread inside WndProc.
volatile bool paintArmed = false;
bool savedWhileHeld = false;

class THeldPaintForm : public TForm {
public:
    using TForm::TForm;

protected:
    void WndProc(TMessage& Message) override {
        // Only the first paint after arming holds; the flag is cleared before signalling, so later
        // paints pass straight through.
        if (Message.Msg == WM_PAINT && paintArmed) {
            paintArmed = false;
            SetEvent(paintHeld);
            // Blocks the main thread inside the paint until a save is recorded or the limit
            // passes; the result says whether the save came first.
            savedWhileHeld = SleepUntil([] { return Recording().Saves > 0; }, PaintHoldLimitMs);
        }
        TForm::WndProc(Message);
    }
};

// Replacement call-stack step: it arms the paint, invalidates the form so the main thread paints,
// waits for the hold, then runs the recording step with the same arguments.
void CallStackWhileThePaintHolds(TTavrinStackList* list, uint32_t address, uint32_t stackPointer,
                                 uint32_t stackTop, const uint8_t* copy, uint32_t copyAddress,
                                 uint32_t copySize) {
    paintArmed = true;
    InvalidateRect(heldWindow, nullptr, TRUE);
    // Bounded at 10 s, so a paint that never comes cannot stall the worker for good.
    WaitForSingleObject(paintHeld, 10000);
    RecordingSteps.BuildCallStack(list, address, stackPointer, stackTop, copy, copyAddress, copySize);
}

// Counts global event calls; the event must never run, not even late.
int notifyCalls = 0;
void CountNotify(TTavrinExceptionRecord, bool&) { ++notifyCalls; }

}  // namespace

TEST_F(ReporterTest, AnEventTheRaisingThreadDoesNotTakeInTimeIsWithdrawnAndTheReportGoesOn) {
    auto* form = new THeldPaintForm(Application);
    form->SetBounds(50, 50, 200, 150);
    form->Show();
    PumpPending();
    // Manual-reset and initially unsignalled: SetEvent leaves it set, so the zero-timeout check
    // after the report still sees it.
    TKernelHandle held(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    paintHeld = held.Get();
    heldWindow = form->Handle();
    savedWhileHeld = false;
    notifyCalls = 0;
    ExceptionNotify = CountNotify;
    ReportSteps.BuildCallStack = CallStackWhileThePaintHolds;
    EConvertError e("while a paint holds the main thread");
    // GetTickCount difference in unsigned arithmetic, which stays correct across a wraparound.
    const DWORD start = GetTickCount();
    ExceptionManager(&e, 0, rtUnknown);
    const DWORD took = GetTickCount() - start;
    // A zero timeout only tests whether the paint signalled.
    EXPECT_EQ(WaitForSingleObject(paintHeld, 0), WAIT_OBJECT_0) << "the paint held the main thread";
    EXPECT_EQ(Recording().Saves, 1) << "the report went on without the event";
    EXPECT_TRUE(savedWhileHeld) << "the worker waited for the held thread";
    // Well short of the hold, which a report that waits at its end for the
    // held thread would last.
    EXPECT_LT(took, PaintHoldLimitMs * 3 / 4);
    EXPECT_EQ(notifyCalls, 0) << "the withdrawn event does not run late";
    form->Free();
}

// --- Restart -----------------------------------------------------------------------------

TEST(ReporterRestart, TheNewProcessGetsTheCommandLineAndTheFolderOfTheStart) {
    // The folder's path minus its last character, the trailing separator, serves as both an
    // argument and the working directory.
    TTempFolder folder;
    AnsiString path = folder.Path().substr(0, folder.Path().size() - 1);
    // The program and the folder are quoted so that spaces survive; "second" is a further
    // argument.
    AnsiString command = "\"" + ProgramFolder() + "crash_RestartChain.exe\" \"" + path + "\" second";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable buffer, so a copy is passed and command stays intact for the
    // comparison at the end.
    AnsiString line = command;
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, path.c_str(), &startup,
                               &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    // Starts at 99 so that a failed GetExitCodeProcess cannot pass as exit code 1.
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 1u) << "the old process ends with 1";
    const AnsiString result = folder.File("restarted.txt");
    // A file is no message: polled, at most 20 seconds.
    bool written = false;
    // 400 polls of 50 ms each make the 20-second limit.
    for (int i = 0; i < 400 && !written; ++i) {
        // An existing but empty file does not count as written yet.
        written = FileExists(result) && !ReadFileBytes(result).empty();
        if (!written) Sleep(50);
    }
    ASSERT_TRUE(written) << "the restarted process wrote nothing";
    TBytes bytes = ReadFileBytes(result);
    AnsiString text(bytes.begin(), bytes.end());
    // The first line holds the folder, and the rest holds the command line.
    AnsiString::size_type end = text.find('\n');
    ASSERT_NE(end, AnsiString::npos) << text;
    // The folder is compared without regard to case.
    EXPECT_EQ(UpperCase(text.substr(0, end)), UpperCase(path)) << "the folder of the start";
    EXPECT_EQ(Trim(text.substr(end + 1)), command) << "the same command line";
}
