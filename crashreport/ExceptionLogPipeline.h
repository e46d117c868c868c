// The crash reporter's report pipeline: the central entry that lets one
// report run at a time (DispatchException), the report's steps in a worker
// thread (ProcessException), the events and notifications run in the
// raising thread, termination or restart, and the reporter's own failure
// reports. The steps that build, show, save and send a report go through
// one table of replaceable calls (ReportSteps).
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/ExceptionLogModules.h"
#include "vcl/Classes.h"
#include "vcl/Threads.h"

enum TRaiserType : uint8_t { rtUnknown, rtLocal, rtWeb };
enum TShowType : uint8_t { stGUI, stConsole, stWeb };
enum TTavrinActionType : uint8_t {
    atShowingExceptionInfo,
    atShowedExceptionInfo,
    atSavingLogFile,
    atSavedLogFile,
    atSendingEmail,
    atSentEmail,
    atTerminating,
};
enum TTavrinLogErrorCode : uint8_t {
    eeNone,
    eeShowError,
    eeLogError,
    eeEmailMAPIError,
    eeEmailShellError,
    eeEmailSMTPError,
};

// One call stack, innermost first.
class TTavrinStackList : public TTavrinOwningList<TTavrinDebugInfo> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
};

// Handed from the raising thread to the report; zero means the default.
struct TExceptNotifyParams {
    const CONTEXT* Context = nullptr;
    uint32_t StackTop = 0;
    uint32_t StackPointer = 0;
    DWORD ThreadID = 0;
    AnsiString FocusedControlClass;
    AnsiString FocusedControlText;
    // The mouse cursor showing when the exception was dispatched (null for
    // none): the screen capture draws that shape.
    HCURSOR Cursor = nullptr;
    // The raising thread's copy of its stack, taken at the raise: the
    // catch has overwritten the live stack since.
    const uint8_t* StackCopy = nullptr;
    uint32_t StackCopyAddress = 0;
    uint32_t StackCopySize = 0;
};

// What every event receives (a copy each time).
struct TTavrinExceptionRecord {
    TObject* ExceptionObject = nullptr;
    uint32_t ExceptionAddress = 0;
    DWORD ThreadID = 0;
    AnsiString LogText;
    TTavrinModulesList* ModulesList = nullptr;
    TTavrinStackList* CallStack = nullptr;
    TTavrinModuleOptions* CurrentModuleOptions = nullptr;
};

using TExceptionNotify = Closure<void(TTavrinExceptionRecord TavrinExceptionRecord, bool& Handled)>;
using TExceptionActionNotify = Closure<void(TTavrinExceptionRecord TavrinExceptionRecord,
                                            TTavrinActionType TavrinAction, bool& Execute)>;
using TExceptionErrorNotify =
    Closure<void(TTavrinExceptionRecord TavrinExceptionRecord, TTavrinActionType TavrinAction, bool& Retry)>;
using TExceptionNotifyProc = void (*)(TTavrinExceptionRecord TavrinExceptionRecord, bool& Handled);
using TExceptionActionProc = void (*)(TTavrinExceptionRecord TavrinExceptionRecord,
                                      TTavrinActionType TavrinAction, bool& Execute);
using TExceptionErrorProc = void (*)(TTavrinExceptionRecord TavrinExceptionRecord,
                                     TTavrinActionType TavrinAction, bool& Retry);

extern TExceptionNotifyProc ExceptionNotify;
extern TExceptionActionProc ExceptionActionNotify;
extern TExceptionErrorProc ExceptionErrorNotify;

// A component whose events see every report. Its constructor puts it in
// the process's list of them; its destructor takes it out.
class TTavrinLog : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TTavrinLog(TComponent* AOwner);
    ~TTavrinLog() override;

    TExceptionNotify OnExceptionNotify;
    TExceptionActionNotify OnExceptionActionNotify;
    TExceptionErrorNotify OnExceptionErrorNotify;
};

// The live TTavrinLog components, oldest first.
class TTavrinLogList : public TList {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TTavrinLog* GetItem(int index) const { return static_cast<TTavrinLog*>(Get(index)); }
};

// --- The replaceable steps -------------------------------------------------------

// What the steps that build a report are given.
struct TReportInput {
    TObject* ExceptionObject = nullptr;  // an Exception, or null for an object of another type
    uint32_t Address = 0;
    double ExceptionTime = 0;
    const CONTEXT* Context = nullptr;
    uint32_t StackPointer = 0;
    uint32_t StackTop = 0;
    DWORD ThreadID = 0;
    // A report made for another thread (the frozen main thread, an
    // overflowed stack): nothing may be sent to that thread's windows, and
    // their texts are read without messages.
    bool ForOtherThread = false;
    AnsiString FocusedControlClass;
    AnsiString FocusedControlText;
    HCURSOR Cursor = nullptr;  // as in TExceptNotifyParams
    TTavrinModuleOptions* Options = nullptr;
    TTavrinStackList* CallStack = nullptr;
    TTavrinModulesList* Modules = nullptr;
    // The raising thread's copy of its stack (see TExceptNotifyParams).
    const uint8_t* StackCopy = nullptr;
    uint32_t StackCopyAddress = 0;
    uint32_t StackCopySize = 0;
};

// The header values that tell two reports apart: the report's fields
// numbered 2.2 to 2.5 (address, module, type and message).
struct TDuplicateValues {
    AnsiString Address, Module, Type, Message;
};

// The dialog's answers (RunExceptionDialog).
struct TDialogChoices {
    bool Send = false;
    bool AttachScreenshot = false;
    bool CopyToClipboard = false;
    bool Terminate = false;
};

struct TReportSteps {
    // Fills list with the stack from address, scanning from stackPointer to
    // stackTop; a stack copy (bytes that lay at copyAddress) stands in for
    // memory that has been overwritten since.
    void (*BuildCallStack)(TTavrinStackList* list, uint32_t address, uint32_t stackPointer, uint32_t stackTop,
                           const uint8_t* copy, uint32_t copyAddress, uint32_t copySize);
    // The report text; fills the duplicate-test values.
    AnsiString (*BuildLogBody)(const TReportInput& input, TDuplicateValues& values);
    // Whether the log holds a report with the same values. A log that
    // cannot be opened or read holds none.
    bool (*FindReport)(const AnsiString& logFile, const TDuplicateValues& values);
    // Appends the report to the log, keeping at most maximum reports, and
    // writes the log when write is set; false when it could not.
    bool (*SaveLog)(const AnsiString& logFile, const AnsiString& text, int maximum, bool write);
    // A capture of the screen (null for none), its PNG file, its release.
    void* (*CaptureScreen)(const TReportInput& input);
    bool (*WritePngFile)(void* capture, const AnsiString& fileName);
    void (*ReleaseCapture)(void* capture);
    // Shows the report; false when it could not. Sets the choices.
    bool (*RunExceptionDialog)(const TReportInput& input, const AnsiString& text, TDialogChoices& choices);
    // Asks how the error came about; the answer (may be empty).
    AnsiString (*ShowRequestDialog)(const TReportInput& input);
    // Mails the report; false when it could not.
    bool (*SendReportMail)(const TReportInput& input, const AnsiString& text, bool attachScreenshot);
};

// The table in use; tests may put their own in and must put it back.
extern TReportSteps ReportSteps;
// The table in place at start-up: the scanned call stack and the full
// report text; the steps not built yet are the minimal ones.
extern const TReportSteps MinimalReportSteps;

// The minimal steps, for tables that replace only some.
void MinimalBuildCallStack(TTavrinStackList* list, uint32_t address, uint32_t stackPointer, uint32_t stackTop,
                           const uint8_t* copy, uint32_t copyAddress, uint32_t copySize);
AnsiString MinimalBuildLogBody(const TReportInput& input, TDuplicateValues& values);
bool MinimalSaveLog(const AnsiString& logFile, const AnsiString& text, int maximum, bool write);

// The separator that follows each report in the log.
extern const char* const LogSeparator;

// --- The pipeline -------------------------------------------------------------------

// The central entry: true when the caller's standard handling must go on,
// false when the reporter has dealt with the exception. fromRaise: the
// address lies just behind the call of the raise.
bool DispatchException(TObject* object, uint32_t address, bool fromRaise, TRaiserType raiserType,
                       const CONTEXT* context, uint32_t stackPointer, uint32_t stackTop);
// One report; same meaning of the result.
bool ProcessException(TObject* object, uint32_t address, bool fromRaise, TRaiserType raiserType,
                      TExceptNotifyParams params);
// Runs procedure in the thread that waits for the running report (directly
// when there is none, or when this is that thread).
void CallInRaisingThread(void (*procedure)());
// Starts the program again (restart) and ends this process with exit code 1.
[[noreturn]] void TerminateOrRestart(bool restart);
void ReportWarning(TTavrinLogErrorCode code, const AnsiString& message);
// With a section word: "[section] message" of the exception being handled,
// or "General 'section' error." outside a handler.
void ReportWarning(TTavrinLogErrorCode code, const AnsiString& section, bool withSection);
void ReportInternalError(const AnsiString& section);
// The step of the running report that a failure of the reporter names.
void SetReportStep(int step);
// For the steps outside this file: the action notification in the raising
// thread (when a handler exists), answering the Execute flag the handlers
// leave, starting from execute; the error notification of a failed action,
// answering whether a handler asks to try again; clearing the last warning.
bool NotifyReportAction(TTavrinActionType action, bool execute);
bool AskReportRetry(TTavrinActionType action);
void ClearReportWarning();

// A thread that reports for another thread (the freeze watchdog for the
// main thread, the stack-overflow helper) names that thread here before it
// calls DispatchException, and clears it afterwards.
void SetReportingForThread(DWORD threadId);

// Whether the program's main module is a console program.
bool IsConsoleApplication();
// The first visible top-level window of this process without owner that is
// no tool window (unless it is an application window); null when none.
HWND FindProcessMainWindow();
// The same for the process processId.
HWND FindProcessMainWindow(DWORD processId);

// The worker of one report.
class TExceptionThread : public TThread {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TExceptionThread(TObject* object, uint32_t address, bool fromRaise, TRaiserType raiserType,
                     const TExceptNotifyParams& params);
    ~TExceptionThread() override;
    bool Running() const { return running_; }
    // Set once the worker runs and the heaps answer it.
    bool Started() const { return started_; }
    bool Result() const { return result_; }

protected:
    void Execute() override;

private:
    std::atomic<bool> running_{true};
    std::atomic<bool> started_{false};
    bool result_ = false;
    TObject* object_;
    uint32_t address_;
    bool fromRaise_;
    TExceptNotifyParams params_;
    TRaiserType raiserType_;
};

// --- The pipeline's process-wide state (installation and public operations) ---------

// Clears the state at installation: no report, no termination asked, no
// internal error, start time now.
void ResetPipelineState();
// The termination request of ForceApplicationTermination and the dialog.
void SetTerminateAsked();
bool TerminateAsked();
// The options of the running report; null between reports.
TTavrinModuleOptions* RunningReportOptions();
TTavrinLogErrorCode LastInternalErrorCode();
AnsiString LastInternalErrorMessage();
// Reports made since start-up.
int ReportCount();
// Whether the running report is a duplicate of one in the log, and the
// message that its dialog shows (control characters but CR and LF blanked).
bool ReportIsDuplicate();
AnsiString ReportDisplayMessage();
// The local time as the class library counts dates (days since 30
// December 1899).
double ReporterLocalTime();
// The process-wide current options and the log-file path last opened.
TTavrinModuleOptionsEx* PipelineOptions();
