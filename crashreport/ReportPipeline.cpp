// The report pipeline (see ReportPipeline.h).
#include "crashreport/ReportPipeline.h"

#include <cstdio>
#include <cstring>

#include "crashreport/ReportDialog.h"
#include "crashreport/CrashLog.h"
#include "crashreport/ReportMail.h"
#include "crashreport/RequestDialog.h"
#include "crashreport/ScreenCapture.h"
#include "crashreport/StandInExceptions.h"
#include "crashreport/CallStack.h"
#include "crashreport/ReportText.h"
#include "crashreport/ThreadRecords.h"
#include "crashreport/ReportThreadStart.h"
#include "crashreport/ThreadState.h"
#include "crashreport/WebOutput.h"
#include "crashreport/ReporterData.h"
#include "crashreport/Version.h"
#include "vcl/HandleOwners.h"
#include "vcl/Threads.h"

const TClassInfo TExceptionThread::ClassInfo{"TExceptionThread", &TThread::ClassInfo};

const char* const LogSeparator = "\r\n\r\n\r\n\r\n";

namespace {

AnsiString Hex8(uint32_t v) { return IntToHex(v, 8); }

bool NameMatches(TObject* object, const AnsiString& name) {
    if (!object) return false;
    AnsiString wanted = UpperCase(Trim(name));
    for (TClass c = object->ClassType(); c; c = c->Parent)
        if (UpperCase(Trim(c->Name)) == wanted) return true;
    return false;
}

AnsiString WindowClassOf(HWND wnd) {
    char name[256] = {};
    int n = GetClassNameA(wnd, name, sizeof name);
    return AnsiString(name, n > 0 ? n : 0);
}

// A window's text without sending it a message.
AnsiString WindowTextWithoutMessages(HWND wnd) {
    WCHAR text[256] = {};
    int n = InternalGetWindowText(wnd, text, 256);
    if (n <= 0) return AnsiString();
    char out[512] = {};
    int m = WideCharToMultiByte(CP_ACP, 0, text, n, out, sizeof out, nullptr, nullptr);
    return AnsiString(out, m > 0 ? m : 0);
}

// The main thread's pump while it waits for a report: paint and the
// class library's own deferred messages run, input is dropped with a beep
// for characters and clicks, and every other message stays queued for the
// program's own loop (sound buffers, device notifications). A peek hands
// over WM_QUIT whatever its filter says: it is held and posted again when
// the wait ends.
void PumpWaitingMessages(bool& quitHeld, WPARAM& quitCode) {
    static const UINT painting[] = {WM_SETREDRAW,      WM_PAINT,         WM_ERASEBKGND, WM_PAINTICON,
                                    WM_ICONERASEBKGND, WM_DISPLAYCHANGE, WM_NCPAINT,    WM_PRINT,
                                    WM_PRINTCLIENT,    0x8002,           0x8003,        0xB021};
    static const UINT input[][2] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}};
    int handled = 0;
    MSG msg;
    auto take = [&](UINT first, UINT last) {
        if (handled >= 11 || !PeekMessageA(&msg, nullptr, first, last, PM_REMOVE)) return false;
        ++handled;
        if (msg.message == WM_QUIT) {
            quitHeld = true;
            quitCode = msg.wParam;
            msg.message = 0;
        }
        return true;
    };
    for (const auto& range : input)
        while (take(range[0], range[1]))
            if (msg.message == WM_CHAR || msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                msg.message == WM_MBUTTONDOWN)
                MessageBeep(0);
    for (UINT message : painting)
        while (take(message, message))
            if (msg.message == message) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
}

// The raise's copy of the stack, when the scan starts inside it: where it
// was taken, or at a caller of the raise above that (a report that starts
// at the first caller with source lines). What runs after the raise and
// before the report, such as the cleanups of the frames that the exception
// leaves, reuses the live stack below the callers.
void TakeStackCopy(const TThreadExceptionState* state, TExceptNotifyParams& params) {
    if (state->StackCopy && state->StackCopySize && params.StackPointer &&
        params.StackPointer >= state->StackCopyAddress &&
        params.StackPointer - state->StackCopyAddress < state->StackCopySize) {
        params.StackCopy = state->StackCopy;
        params.StackCopyAddress = state->StackCopyAddress;
        params.StackCopySize = state->StackCopySize;
    }
}

TReportInput currentInput;

bool WriteToStandardOutput(const AnsiString& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    return WriteFile(out, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
}

}  // namespace

// --- The minimal stand-ins for some steps, and the table in use --------------------

void MinimalBuildCallStack(TTavrinStackList* list, uint32_t address, uint32_t, uint32_t, const uint8_t*,
                           uint32_t, uint32_t) {
    if (!address) return;
    auto* info = new TTavrinDebugInfo;
    GetDebugInfo(address, *info);
    list->Add(info);
}

AnsiString MinimalBuildLogBody(const TReportInput& input, TDuplicateValues& values) {
    TTavrinModuleOptions* o = input.Options;
    auto caption = [&](TMessageType t) { return o ? o->GetCustomizedTexts(t) : AnsiString(); };
    auto clean = [](AnsiString text) {
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        return text;
    };
    values.Address = input.Address ? Hex8(input.Address) : AnsiString();
    TTavrinModuleInfo* module = input.Address ? GetModuleInfoByAddress(input.Address) : nullptr;
    values.Module = module ? ExtractFileName(module->FileName) : AnsiString();
    auto* e = dynamic_cast<Exception*>(input.ExceptionObject);
    values.Type =
        input.ExceptionObject ? input.ExceptionObject->ClassName() : AnsiString("Unknown exception type.");
    AnsiString message = e ? e->Message : AnsiString("Unknown error message.");
    if (!message.empty() && message.back() != '.') message += '.';
    values.Message = clean(message);

    AnsiString text = TavrinLogNameAndVersion() + "\r\n\r\n";
    text +=
        caption(mtLog_ExcHeader) + ":\r\n" + AnsiString(caption(mtLog_ExcHeader).size() + 1, '-') + "\r\n";
    text += "  2.2 " + caption(mtLog_ExcAddress) + ": " + values.Address + "\r\n";
    text += "  2.3 " + caption(mtLog_ExcModule) + ": " + values.Module + "\r\n";
    text += "  2.4 " + caption(mtLog_ExcType) + ": " + values.Type + "\r\n";
    text += "  2.5 " + caption(mtLog_ExcMessage) + ": " + values.Message + "\r\n";
    text += "\r\n" + caption(mtDialog_CallStackHeader) + ":\r\n";
    AnsiString titles = "|" + caption(mtCallStack_Address) + "|" + caption(mtCallStack_Name) + "|" +
                        caption(mtCallStack_Unit) + "|" + caption(mtCallStack_Class) + "|" +
                        caption(mtCallStack_Procedure) + "|" + caption(mtCallStack_Line) + "|";
    AnsiString dashes(titles.size(), '-');
    text += dashes + "\r\n" + titles + "\r\n" + dashes + "\r\n";
    if (input.CallStack)
        for (int i = 0; i < input.CallStack->Count(); ++i) {
            const TTavrinDebugInfo* d = input.CallStack->GetItem(i);
            if (d->DebugDetail < ddProcedure) continue;
            text += "|" + Hex8(d->Address) + "|" +
                    (d->ModuleInfo ? ExtractFileName(d->ModuleInfo->FileName) : AnsiString()) + "|" +
                    d->UnitName + "|" + d->ClassName + "|" + d->ProcedureName + "|" +
                    (d->LineNumber ? IntToStr(d->LineNumber) : AnsiString()) + "|\r\n";
        }
    text += dashes + "\r\n";
    return text;
}

bool MinimalSaveLog(const AnsiString& logFile, const AnsiString& text, int, bool write) {
    if (!write) return true;
    TKernelHandle file(CreateFileW(WideFileName(logFile).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE || !file.Get()) return false;
    AnsiString data = text + LogSeparator;
    DWORD written = 0;
    return WriteFile(file.Get(), data.data(), DWORD(data.size()), &written, nullptr) &&
           written == data.size();
}

namespace {

// Constant, so that the table is in place before any static object runs.
constexpr TReportSteps BuiltInSteps{
    ScanCallStack, BuildLogBody,         FindLogReport,      SaveLogFile,       CaptureScreen,
    WritePngFile,  ReleaseScreenCapture, RunExceptionDialog, ShowRequestDialog, SendReportMail};

}  // namespace

const TReportSteps BuiltInReportSteps = BuiltInSteps;
TReportSteps ReportSteps = BuiltInSteps;

// --- The central entry -----------------------------------------------------------------

namespace {

// Neither reported nor handed back to the caller's standard handling.
bool IsNeverReported(TObject* object) {
    return NameMatches(object, "ESafecallException") || NameMatches(object, "EOleSysError");
}

// The program's window to the front for a report shown in it; never for a
// report made for another thread, whose windows cannot answer.
void BringProgramToFront(TRaiserType raiserType, bool forOtherThread) {
    const bool console = IsConsoleApplication();
    if (forOtherThread ||
        !(raiserType == rtLocal || (raiserType == rtUnknown && !IsWebApplication() && !console)))
        return;
    HWND wnd = FindProcessMainWindow();
    if (!wnd) return;
    if (IsIconic(wnd)) {
        SendMessageA(wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        ShowWindow(wnd, SW_SHOW);
        SetForegroundWindow(wnd);
    } else {
        HWND popup = GetLastActivePopup(wnd);
        if (popup && popup != GetForegroundWindow()) SetForegroundWindow(popup);
    }
}

// What the raising thread hands to the report: the stack range, the
// reported thread, its focused window (a password shown as stars) and the
// cursor showing now.
TExceptNotifyParams CollectNotifyParams(const CONTEXT* context, uint32_t stackPointer, uint32_t stackTop,
                                        DWORD reportingFor, bool forOtherThread) {
    TExceptNotifyParams params;
    params.Context = context;
    params.StackPointer = stackPointer;
    params.StackTop = stackTop;
    params.ThreadID = forOtherThread ? reportingFor : GetCurrentThreadId();
    HWND focus = nullptr;
    if (forOtherThread) {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(reportingFor, &info)) focus = info.hwndFocus;
    } else {
        focus = GetFocus();
    }
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    if (GetCursorInfo(&cursor) && (cursor.flags & CURSOR_SHOWING)) params.Cursor = cursor.hCursor;
    if (focus) {
        params.FocusedControlClass = WindowClassOf(focus);
        params.FocusedControlText = WindowTextWithoutMessages(focus);
        if (UpperCase(Trim(params.FocusedControlClass)).find("EDIT") != AnsiString::npos &&
            (GetWindowLongA(focus, GWL_STYLE) & ES_PASSWORD))
            params.FocusedControlText = AnsiString(params.FocusedControlText.size(), '*');
    }
    return params;
}

// A worker makes the report while this thread waits, runs the events
// posted to it and keeps windows painted. A worker that cannot start or
// allocate within its limit never will: this thread holds what it waits
// for (the heap's lock after a fault inside the heap), and the process
// ends unreported rather than hang.
bool ReportInWorker(TObject* object, uint32_t address, bool fromRaise, TRaiserType raiserType,
                    const TExceptNotifyParams& params) {
    ReportState().RaisingThread = GetCurrentThreadId();
    const DWORD startTicks = GetTickCount();
    std::unique_ptr<TExceptionThread> worker(
        new TExceptionThread(object, address, fromRaise, raiserType, params));
    ReportState().Worker = worker->Handle();
    const bool mainThread = GetCurrentThreadId() == MainThreadID;
    bool quitHeld = false;
    WPARAM quitCode = 0;
    do {
        // Not before the worker runs: the pump's first call may load a
        // library, and a thread being started holds the loader's lock while
        // it waits for the heap.
        if (mainThread && worker->Started()) PumpWaitingMessages(quitHeld, quitCode);
        RunPostedCall();
        Sleep(10);
        if (ReportThreadStartOverdue(worker->Started(), startTicks)) EndUnreported(object, 1);
    } while (worker->Running());
    ReportState().Worker = nullptr;
    if (quitHeld) PostQuitMessage(int(quitCode));
    const bool result = worker->Result();
    // The worker has finished its report; a thread that does not end after
    // it is left behind rather than waited for.
    if (WaitForSingleObject(worker->Handle(), ReportThreadStartLimitMs) != WAIT_OBJECT_0) worker.release();
    return result;
}

// The lock was left by a thread that ended while it reported (the program
// killed it): its worker may still show or save that report, and this one
// waits for it as the lock would have, its windows painted.
void WaitForAbandonedReport() {
    HANDLE worker = ReportState().Worker;
    ReportState().Worker = nullptr;
    if (!worker) return;
    const bool mainThread = GetCurrentThreadId() == MainThreadID;
    bool quitHeld = false;
    WPARAM quitCode = 0;
    while (WaitForSingleObject(worker, 10) == WAIT_TIMEOUT)
        if (mainThread) PumpWaitingMessages(quitHeld, quitCode);
    if (quitHeld) PostQuitMessage(int(quitCode));
}

// After a report: no current record, and the raise's saved scan start and
// context are used up.
void ForgetReport(TThreadExceptionState* state) {
    ReportState().CurrentRecord = nullptr;
    ReportState().RaisingThread = 0;
    if (state) {
        state->ScanStart = 0;
        state->Context.ContextFlags = 0;
    }
}

}  // namespace

bool DispatchException(TObject* object, uint32_t address, bool fromRaise, TRaiserType raiserType,
                       const CONTEXT* context, uint32_t stackPointer, uint32_t stackTop) {
    TTavrinInstallation& install = Installation();
    if (!install.Installed) return true;
    ReleaseMemoryReserve();
    // One report at a time in the whole process.
    EnterProcessLock();
    if (ProcessLockWasAbandoned()) WaitForAbandonedReport();
    // An exception raised while this thread is already reporting goes to
    // the standard handling.
    TThreadExceptionState* state = ThreadState();
    if (state && state->Busy) {
        LeaveProcessLock();
        return true;
    }
    if (state) state->Busy = 1;
    const DWORD reportingFor = ReportState().ReportingFor;
    const bool forOtherThread = reportingFor != 0 && reportingFor != GetCurrentThreadId();
    bool result = true;
    bool reported = false;
    try {
        if (IsNeverReported(object)) {
            result = false;
        } else if (CurrentTavrinLogOptions()->Active()) {
            BringProgramToFront(raiserType, forOtherThread);
            const TExceptNotifyParams params =
                CollectNotifyParams(context, stackPointer, stackTop, reportingFor, forOtherThread);
            reported = true;
            // A reporter inside a library reports in the raising thread.
            if (IsDllModule(ReporterModule()))
                result = ProcessException(object, address, fromRaise, raiserType, params);
            else
                result = ReportInWorker(object, address, fromRaise, raiserType, params);
        }
    } catch (...) {}
    if (reported) ForgetReport(state);
    if (state) state->Busy = 0;
    KeepMemoryReserve();
    LeaveProcessLock();
    return result;
}

TExceptionThread::TExceptionThread(TObject* object, uint32_t address, bool fromRaise, TRaiserType raiserType,
                                   const TExceptNotifyParams& params)
    : TThread(true),
      object_(object),
      address_(address),
      fromRaise_(fromRaise),
      params_(params),
      raiserType_(raiserType) {
    // Defaults from the raising thread, whose state the worker cannot see.
    TThreadExceptionState* state = ThreadState();
    if (!params_.StackTop) params_.StackTop = CurrentStackTop();
    if (state) {
        if (!params_.StackPointer) params_.StackPointer = state->ScanStart;
        if (!params_.Context && state->Context.ContextFlags) params_.Context = &state->Context;
        TakeStackCopy(state, params_);
    }
    SetPriority(tpHighest);
    Resume();
}

TExceptionThread::~TExceptionThread() { WaitFor(); }

void TExceptionThread::Execute() {
    TouchReportHeaps();
    started_ = true;
    try {
        result_ = ProcessException(object_, address_, fromRaise_, raiserType_, params_);
    } catch (...) {}
    running_ = false;
}

// --- One report ------------------------------------------------------------------------------
//
// Each phase names the step it is in (SetReportStep): an internal failure
// names that step's number, which the failure file and the debugger output
// show.

namespace {

// What one report carries from phase to phase.
struct TReportRun {
    TObject* Object = nullptr;
    uint32_t Address = 0;
    TRaiserType RaiserType = rtUnknown;
    TExceptNotifyParams Params;
    bool ForOtherThread = false;
    double ExceptionTime = 0;
    TTavrinModuleOptionsEx* Options = nullptr;
    std::unique_ptr<TTavrinStackList> CallStack;
    TTavrinExceptionRecord Record;  // the current record while the report runs
    void* Capture = nullptr;
    bool Console = false;
    bool Web = false;
};

// The exception time, and the address of the raise's call rather than
// the one behind it.
void StartReport(TReportRun& run, bool fromRaise) {
    TReportState& s = ReportState();
    SetReportStep(rsTakeExceptionTime);
    run.ExceptionTime = ReporterLocalTime();
    s.ReproduceText.clear();
    s.LastReportedAddress = run.Address;
    if (fromRaise && run.Address) run.Address -= 5;
}

// The module whose options the report follows: the one that raised, else
// the reporter's own, else the main module (the first that carries the
// reporter's data).
TTavrinModuleInfo* ReportingModule(uint32_t address) {
    SetReportStep(rsFindRaisingModule);
    TTavrinModuleInfo* module = address ? GetModuleInfoByAddress(address) : nullptr;
    if (!module || !module->Options || !IsTavrinLogModule(module->Handle)) {
        SetReportStep(rsFallBackToReporterModule);
        module = GetModuleInfo(ReporterModule());
        if (!module || !IsTavrinLogModule(module->Handle)) {
            SetReportStep(rsFallBackToMainModule);
            module = GetModuleInfo(GetModuleHandleA(nullptr));
        }
    }
    return module;
}

// The module's options become the current options; the dialog's send and
// screenshot choices start from them.
void TakeModuleOptions(TReportRun& run, TTavrinModuleInfo* module) {
    TReportState& s = ReportState();
    SetReportStep(rsTakeModuleOptions);
    TTavrinModuleOptionsEx* options = Installation().CurrentOptions.get();
    if (module && module->Options) options->Assign(module->Options.get());
    if (IntoIDE()) options->SetTavrinLogLook(false);
    if (module) options->SetModuleName(module->FileName);
    s.Running = true;
    s.Choices.Send = options->EMailSendOptions() != esoNoSend;
    s.Choices.AttachScreenshot = options->AttachScreenshot();
    run.Options = options;
}

// An exception class that the options list gets its message (when it has
// one) in a box instead of a report; true when that is so.
bool ShowsClassMessageInstead(const TReportRun& run) {
    TTavrinModuleOptionsEx* options = run.Options;
    SetReportStep(rsCheckClassMessages);
    if (!options->ActivateHandle()) return false;
    SetReportStep(rsFindClassMessage);
    int found = -1;
    TStringList* names = options->ExceptionClassName();
    for (int i = 0; i < names->Count() && found < 0; ++i)
        if (NameMatches(run.Object, names->Get(i))) found = i;
    if (found < 0) return false;
    TStringList* messages = options->ExceptionMessage();
    AnsiString text = found < messages->Count() ? messages->Get(found) : AnsiString();
    if (!text.empty())
        MessageBoxA(nullptr, text.c_str(), options->GetCustomizedTexts(mtInformationMsgCaption).c_str(),
                    0x00242040);
    return true;
}

// Defaults from this thread's saved state for what the raise did not give;
// an unreadable context is dropped.
void CompleteParameters(TExceptNotifyParams& params) {
    SetReportStep(rsCompleteParameters);
    TThreadExceptionState* state = ThreadState();
    if (!params.StackTop) params.StackTop = CurrentStackTop();
    if (state && !params.StackPointer) params.StackPointer = state->ScanStart;
    if (state && !params.Context && state->Context.ContextFlags) params.Context = &state->Context;
    if (state && !params.StackCopy) TakeStackCopy(state, params);
    if (params.Context && !IsReadableMemory(params.Context, sizeof(CONTEXT))) params.Context = nullptr;
}

// The call stack of the raise, followed by the stack of the thread's
// creator where the thread records keep one.
void BuildCallStacks(TReportRun& run) {
    const TExceptNotifyParams& params = run.Params;
    SetReportStep(rsBuildCallStack);
    run.CallStack.reset(new TTavrinStackList);
    ReportSteps.BuildCallStack(run.CallStack.get(), run.Address, params.StackPointer, params.StackTop,
                               params.StackCopy, params.StackCopyAddress, params.StackCopySize);
    SetReportStep(rsAppendCreatorStack);
    AppendCreatorStack(run.CallStack.get(), params.ThreadID, &TExceptionThread::ClassInfo);
}

// The exception record and the steps' input, the report text with its
// duplicate-test values, and the duplicate test.
void FillExceptionRecord(TReportRun& run) {
    TReportState& s = ReportState();
    const TExceptNotifyParams& params = run.Params;
    TTavrinExceptionRecord& record = run.Record;
    SetReportStep(rsRecordStackAndOptions);
    record.CallStack = run.CallStack.get();
    record.CurrentModuleOptions = run.Options;
    SetReportStep(rsRecordException);
    record.ExceptionAddress = run.Address;
    record.ExceptionObject = run.Object;
    record.ThreadID = params.ThreadID;
    SetReportStep(rsBuildReportText);
    currentInput = TReportInput();
    currentInput.ExceptionObject = run.Object;
    currentInput.Address = run.Address;
    currentInput.ExceptionTime = run.ExceptionTime;
    currentInput.Context = params.Context;
    currentInput.StackPointer = params.StackPointer;
    currentInput.StackTop = params.StackTop;
    currentInput.ThreadID = params.ThreadID;
    currentInput.ForOtherThread = run.ForOtherThread;
    currentInput.FocusedControlClass = params.FocusedControlClass;
    currentInput.Cursor = params.Cursor;
    currentInput.FocusedControlText = params.FocusedControlText;
    currentInput.Options = run.Options;
    currentInput.CallStack = run.CallStack.get();
    currentInput.Modules = TavrinModulesList();
    currentInput.StackCopy = params.StackCopy;
    currentInput.StackCopyAddress = params.StackCopyAddress;
    currentInput.StackCopySize = params.StackCopySize;
    s.CurrentObject = run.Object;
    s.CurrentAddress = run.Address;
    s.ReportText = ReportSteps.BuildLogBody(currentInput, s.DuplicateValues);
    record.LogText = s.ReportText;
    SetReportStep(rsRecordModulesList);
    record.ModulesList = TavrinModulesList();
    SetReportStep(rsTestForDuplicate);
    s.CurrentRecord = &record;
    RunDuplicateTest();
}

// The message that the dialog shows: a full stop at its end, control
// characters but CR and LF blanked.
AnsiString DisplayMessageOf(TObject* object) {
    auto* e = dynamic_cast<Exception*>(object);
    AnsiString message = e ? e->Message : AnsiString("Unknown error message.");
    if (message.empty() || message.back() != '.') message += '.';
    for (char& c : message)
        if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';
    return message;
}

TShowType ShowTypeFor(const TReportRun& run) {
    switch (run.RaiserType) {
        case rtWeb:
            return stWeb;
        case rtLocal:
            return run.Console ? stConsole : stGUI;
        case rtUnknown:
            return run.Web ? stWeb : (run.Console ? stConsole : stGUI);
    }
    return stGUI;
}

// The exception dialog; its choices are taken when it showed. False when
// it could not show.
bool ShowInDialog() {
    TReportState& s = ReportState();
    TDialogChoices choices = s.Choices;
    bool shown = false;
    try {
        shown = ReportSteps.RunExceptionDialog(currentInput, s.ReportText, choices);
        // A dialog that could not show may have said why.
        if (!shown && s.LastErrorCode == eeNone) ReportWarning(eeShowError, "GUI", true);
    } catch (...) {
        ReportWarning(eeShowError, "GUI", true);
    }
    if (shown) {
        s.Choices = choices;
        if (choices.Terminate) s.TerminateAsked = true;
    }
    return shown;
}

// The report shown on the console, as the web error page or in the
// exception dialog, between its two action notifications. Without the
// dialog a web program still gets the message as its error page.
void ShowReport(const TReportRun& run) {
    TReportState& s = ReportState();
    SetReportStep(rsShowReport);
    if (!run.Options->ShowExceptionDialog()) {
        if (run.Web) ShowWebReport(s.DisplayMessage);
        return;
    }
    SetReportStep(rsAnnounceShowing);
    s.ExecuteFlag = true;
    s.LastErrorCode = eeNone;
    s.LastErrorMessage.clear();
    SendReportAction(atShowingExceptionInfo);
    if (!s.ExecuteFlag) return;
    SetReportStep(rsShowByType);
    switch (ShowTypeFor(run)) {
        case stConsole:
            if (!WriteToStandardOutput(s.ReportText)) {
                ReportWarning(eeShowError, "Console", true);
                s.ExecuteFlag = false;
            }
            break;
        case stWeb:
            s.ExecuteFlag = ShowWebReport(s.ReportText);
            break;
        case stGUI:
            if (!ShowInDialog()) s.ExecuteFlag = false;
            break;
    }
    SetReportStep(rsAnnounceShown);
    SendReportAction(atShowedExceptionInfo);
}

// How the error came about, asked when the options append it, in a window
// program, of a report that is no duplicate and is saved or may be sent.
void AskStepsToReproduce(const TReportRun& run) {
    TReportState& s = ReportState();
    const TTavrinModuleOptionsEx* options = run.Options;
    const bool windowProgram = !run.Console && !run.Web;
    const bool noSend = options->EMailSendOptions() == esoNoSend;
    if (options->LogOptions().Contains(loAppendReproduceText) && windowProgram && !s.Duplicate &&
        (!noSend || options->SaveLogFile()))
        s.ReproduceText = ReportSteps.ShowRequestDialog(currentInput);
}

// The report goes by mail when the options send, it is no duplicate, and
// the dialog chose to send or there was no dialog.
bool IsToBeSent(const TTavrinModuleOptionsEx* options) {
    const TReportState& s = ReportState();
    return options->EMailSendOptions() != esoNoSend && !s.Duplicate &&
           (s.Choices.Send || !options->ShowExceptionDialog());
}

// The log step: the report added once, a retry only writes again. A
// duplicate is not added again; a vetoed save is added (the whole log's
// text has it) but not written.
void SaveToLog(const TTavrinModuleOptionsEx* options, const AnsiString& text) {
    TReportState& s = ReportState();
    s.ExecuteFlag = true;
    s.LastErrorCode = eeNone;
    s.LastErrorMessage.clear();
    SendReportAction(atSavingLogFile);
    const bool execute = s.ExecuteFlag;
    bool retry = false;
    do {
        s.LastErrorCode = eeNone;
        s.LastErrorMessage.clear();
        const bool saved = (s.Duplicate || ReportSteps.SaveLog(options->OutputLogFile(), text,
                                                               options->ErrorsNumberToSave(), execute)) &&
                           execute;
        retry = !saved && AskReportRetry(atSavedLogFile);
    } while (retry);
    CloseLogFile();
    SendReportAction(atSavedLogFile);
}

// The steps to reproduce join the report once, before any try to save it:
// the log, the clipboard and the mail (or the whole log that it sends) see
// the same text. Then the log and the clipboard.
void SaveReport(TReportRun& run) {
    TReportState& s = ReportState();
    SetReportStep(rsSaveReport);
    const AnsiString withRequest = WithReproduceText(s.ReportText, run.Options, s.Duplicate, s.ReproduceText);
    s.ReportText = withRequest;
    run.Record.LogText = withRequest;
    CurrentReportTexts().ReportText = withRequest;
    CurrentReportTexts().SendText = withRequest;
    if (run.Options->SaveLogFile()) SaveToLog(run.Options, withRequest);
    if (s.Choices.CopyToClipboard) CopyReportToClipboard(s.ReportText, run.ForOtherThread);
}

void ReleaseScreen(TReportRun& run) {
    if (run.Capture) ReportSteps.ReleaseCapture(run.Capture);
    run.Capture = nullptr;
}

// The report from its call stack to its mail. True when a notify event
// handed the exception back to the standard handling: nothing is then
// shown, saved or sent.
bool MakeReport(TReportRun& run) {
    TReportState& s = ReportState();
    CompleteParameters(run.Params);
    BuildCallStacks(run);
    SetReportStep(rsBuildModulesList);
    s.NotifyHandled = true;
    BuildModulesList();
    FillExceptionRecord(run);
    SetReportStep(rsClearLastError);
    s.LastErrorCode = eeNone;
    s.LastErrorMessage.clear();
    SetReportStep(rsCaptureScreen);
    run.Capture = ReportSteps.CaptureScreen(currentInput);
    CallReportNotifyEvents();
    SetReportStep(rsCheckNotifyHandled);
    if (!s.NotifyHandled) {
        ReleaseScreen(run);
        return true;
    }
    SetReportStep(rsCountReport);
    ++s.ReportCount;
    SetReportStep(rsMakeDisplayMessage);
    s.DisplayMessage = DisplayMessageOf(run.Object);
    run.Console = IsConsoleApplication();
    run.Web = IsWebApplication();
    ShowReport(run);
    AskStepsToReproduce(run);
    const bool send = IsToBeSent(run.Options);
    const AnsiString screenshot = TempFolder() + "Screenshot.png";
    if (send && run.Options->AttachScreenshot() && run.Capture)
        ReportSteps.WritePngFile(run.Capture, screenshot);
    ReleaseScreen(run);
    SaveReport(run);
    SetReportStep(rsSendReport);
    if (send) ReportSteps.SendReportMail(currentInput, s.ReportText, s.Choices.AttachScreenshot);
    if (run.Options->AttachScreenshot()) DeleteFileW(WideFileName(screenshot).c_str());
    return false;
}

// Termination or restart when the dialog or the program asked for it; a
// console program ends after a report of its main thread.
void EndProgramIfAsked(const TReportRun& run) {
    SetReportStep(rsCheckTermination);
    if (ReportState().TerminateAsked) {
        SetReportStep(rsTerminateOrRestart);
        TerminateOrRestart(PipelineOptions()->TerminateBtnOperation() == tbRestart);
    }
    if (IsConsoleApplication() && run.Params.ThreadID == MainThreadID)
        TerminateProcess(GetCurrentProcess(), EndCodeOf(run.Object));
}

}  // namespace

bool ProcessException(TObject* object, uint32_t address, bool fromRaise, TRaiserType raiserType,
                      TExceptNotifyParams params) {
    TReportState& s = ReportState();
    TReportRun run;
    run.Object = object;
    run.Address = address;
    run.RaiserType = raiserType;
    run.Params = params;
    run.ForOtherThread = s.ReportingFor != 0;
    bool result = false;
    try {
        StartReport(run, fromRaise);
        // The re-raise in Synchronize's caller of what the main thread has
        // already reported.
        if (object && TakeSynchronizeReportMark(object)) return false;
        DropChangedModules();
        TakeModuleOptions(run, ReportingModule(run.Address));
        if (!ShowsClassMessageInstead(run)) {
            result = MakeReport(run);
            SetReportStep(rsFreeCallStack);
            run.CallStack.reset();
        }
        EndProgramIfAsked(run);
    } catch (...) {
        ReportInternalError(IntToStr(int(ReportStep())));
    }
    ReleaseScreen(run);
    s.Running = false;
    return result;
}

// --- Ending and the reporter's own failures ---------------------------------------------------

void TerminateOrRestart(bool restart) {
    if (restart) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        GetStartupInfoA(&startup);
        PROCESS_INFORMATION process{};
        AnsiString commandLine = GetCommandLineA();
        AnsiString folder = Installation().WorkingFolder;
        if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0x220, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    TerminateProcess(GetCurrentProcess(), 1);
    for (;;) Sleep(INFINITE);
}

void ReportInternalError(const AnsiString& section) {
    std::exception_ptr error = std::current_exception();
    Exception* e = ExceptionObjectOf(error);
    if (e && e->InheritsFrom(&EAbort::ClassInfo)) return;
    if (!IntoIDE() && !IsDebuggerPresent()) return;
    const uint32_t address = ReportState().CurrentAddress;
    AnsiString message = e ? e->Message : AnsiString("General internal error.");
    AnsiString line =
        "[ERROR] - Section: " + section + " - Address: " + Hex8(address) + " - Message: \"" + message + "\"";
    OutputDebugStringA(line.c_str());
    AnsiString dump;
    if (address && IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(address)), 32))
        for (int i = 0; i < 32; ++i)
            dump +=
                "$" + IntToHex(unsigned(reinterpret_cast<const uint8_t*>(uintptr_t(address))[i]), 2) + " ";
    AnsiString text = "Version: " + AnsiString(TavrinLogVersion) +
                      "\r\nDate   : " + FormatReportDate(ReporterLocalTime(), LocalZoneMinutes()) +
                      "\r\nOS     : " + CurrentSystemName() + "\r\nRAD    : " + RADNameAndVersion() +
                      "\r\nDump   : " + dump + "\r\nSection: " + section + "\r\nAddress: $" + Hex8(address) +
                      "\r\nMessage: " + message;
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    AnsiString file = ChangeFileExt(path, ".log");
    TKernelHandle out(CreateFileW(WideFileName(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.Get() != INVALID_HANDLE_VALUE && out.Get()) {
        DWORD written = 0;
        WriteFile(out.Get(), text.data(), DWORD(text.size()), &written, nullptr);
    }
}
