// The crash reporter's shared state: what installation sets up (locks,
// current options, the live TTavrinLog components and the switches), the
// state of the running report with the reporter's last warning, and the
// types that the pipeline and its steps hand each other. It depends on the
// options and modules records only: the steps use it, the pipeline uses
// the steps.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "crashreport/DebugLookup.h"
#include "vcl/Classes.h"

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
    // Publishes the three events, so that a form text can set them.
    static void Publish(TClassInfo& info);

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

// --- What the steps are given and the table of replaceable steps ------------------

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

// The table in use; tests may put their own in and must put it back. The
// pipeline defines it with the real steps.
extern TReportSteps ReportSteps;

// --- The installation's state -------------------------------------------------------

struct TTavrinInstallation {
    bool Installed = false;
    bool Active = false;
    bool LibraryWithMain = false;
    bool HooksHere = true;
    AnsiString WorkingFolder;
    double StartTime = 0;
    HANDLE MainThread = nullptr;  // suspend, resume and read its context
    DWORD MainThreadID = 0;
    uint32_t MainThreadStackTop = 0;
    // A mutex rather than a critical section: a thread that ends holding it
    // (killed while its report shows) leaves it to the next one that asks.
    HANDLE ProcessLock = nullptr;
    CRITICAL_SECTION CallLock;
    CRITICAL_SECTION DisabledThreadsLock;
    bool LocksMade = false;
    // Made by installation and freed by shutdown, in the reverse order,
    // once neither the hooks nor the watchdog can use them: this state
    // lives to the process's end and never frees them itself.
    std::unique_ptr<TList> DisabledThreads;
    std::unique_ptr<TTavrinModuleOptionsEx> CurrentOptions;
    std::unique_ptr<TTavrinLogList> LogList;
    TSharedBlock SharedBlock;
};
TTavrinInstallation& Installation();

// The process lock, entered again by the thread that holds it. A lock left
// by a thread that ended holding it is taken over.
void EnterProcessLock();
bool TryEnterProcessLock();
void LeaveProcessLock();
// Whether the lock was last taken over from a thread that ended holding
// it (asked once: the answer is then cleared).
bool ProcessLockWasAbandoned();

// Address space kept back for a report: a program that has used up its
// memory still gets its report (the worker's stack, the debug tables, the
// text and the log). Kept at installation and after each report, given
// back as a report starts.
void KeepMemoryReserve();
void ReleaseMemoryReserve();

// The options of the reporter's own module. Raises EAssertionFailed when
// the reporter is not installed.
TTavrinModuleOptions* CurrentTavrinLogOptions();

// The switches that the program can set: the reporter as a whole, and per
// thread.
bool IsTavrinLogActiveInThread(DWORD threadId);
void SetTavrinLogInThread(DWORD threadId, bool on);
void SetTavrinLogState(bool on);
bool IsTavrinLogActive();

// --- The running report's state -----------------------------------------------------

// The step that the running report is in. A failure of the reporter itself
// names the step by its number, in the debugger line and in the failure
// file, so each number stays as it is: a step within another carries the
// outer step's number with a digit or two added.
enum TReportStepCode : int {
    rsNone = 0,
    // One report, in the order its steps run.
    rsTakeExceptionTime = 1,
    rsFindRaisingModule = 101,
    rsFallBackToReporterModule = 102,
    rsFallBackToMainModule = 103,
    rsTakeModuleOptions = 104,
    rsCheckClassMessages = 2,
    rsFindClassMessage = 201,
    rsCompleteParameters = 3,
    rsBuildCallStack = 4,
    rsAppendCreatorStack = 5,
    rsBuildModulesList = 6,
    rsRecordStackAndOptions = 7,
    rsRecordException = 701,
    rsBuildReportText = 702,
    rsRecordModulesList = 703,
    rsTestForDuplicate = 704,
    rsClearLastError = 705,
    rsCaptureScreen = 706,
    rsCheckNotifyHandled = 8,
    rsCountReport = 9,
    rsMakeDisplayMessage = 10,
    rsShowReport = 11,
    rsAnnounceShowing = 12,
    rsShowByType = 13,
    rsAnnounceShown = 14,
    rsSaveReport = 15,
    rsSendReport = 16,
    rsFreeCallStack = 17,
    rsCheckTermination = 18,
    rsTerminateOrRestart = 19,
    // The report text, within rsBuildReportText.
    rsTextErrorCaption = 7021,
    rsTextModule = 7024,
    rsTextAddress = 70241,
    rsTextType = 70242,
    rsTextMessage = 70243,
    rsTextHeader = 7022,
    rsTextCPU = 7023,
    rsTextStackTitles = 7025,
    rsTextStackRows = 7029,
    rsTextStackWidths = 7026,
    rsTextModulesTitles = 7030,
    rsTextHandleDigits = 7032,
    rsTextModulesRows = 7036,
    rsTextJoin = 7037,
    // The header's sections and fields, within rsTextHeader.
    rsHeaderProgramSection = 70220,
    rsHeaderProgramName = 70221,
    rsHeaderProgramVersion = 70222,
    rsHeaderParameters = 70223,
    rsHeaderException = 70224,
    rsHeaderActiveControls = 70225,
    rsHeaderComputer = 70226,
    rsHeaderSystem = 70227,
};

// One report at a time, so one of each.
struct TReportState {
    TTavrinExceptionRecord* CurrentRecord = nullptr;
    DWORD RaisingThread = 0;                  // the thread that waits in the central entry
    HANDLE Worker = nullptr;                  // the report's worker thread while it runs
    void (*volatile PostedCall)() = nullptr;  // under the call lock
    bool PostedCallTaken = false;             // the raising thread runs it; under the call lock
    bool NotifyHandled = true;
    bool ExecuteFlag = true;
    bool RetryFlag = false;
    AnsiString ReportText;
    AnsiString DisplayMessage;
    AnsiString ReproduceText;
    bool Duplicate = false;
    int ReportCount = 0;
    bool TerminateAsked = false;
    uint32_t LastReportedAddress = 0;
    TDialogChoices Choices;
    TTavrinLogErrorCode LastErrorCode = eeNone;
    AnsiString LastErrorMessage;
    TObject* CurrentObject = nullptr;
    uint32_t CurrentAddress = 0;
    volatile DWORD ReportingFor = 0;  // a thread reported for by another
    bool Running = false;
    TDuplicateValues DuplicateValues;
    AnsiString LogFilePath;
    // The step of the running report, which an internal failure names.
    TReportStepCode Step = rsNone;
};
TReportState& ReportState();

// Clears the state at installation: no report, no termination asked, no
// internal error, no global notify procedures.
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
// The process-wide current options.
TTavrinModuleOptionsEx* PipelineOptions();
// A thread that reports for another thread (the freeze watchdog for the
// main thread, the stack-overflow helper) names that thread here before it
// calls DispatchException, and clears it afterwards.
void SetReportingForThread(DWORD threadId);
// The step of the running report, which a failure of the reporter names.
void SetReportStep(TReportStepCode step);
TReportStepCode ReportStep();

// The reporter's warning about one of its own steps: kept as the last
// internal error and written to the debugger output.
void ReportWarning(TTavrinLogErrorCode code, const AnsiString& message);
// With a section word: "[section] message" of the exception being handled,
// or "General 'section' error." outside a handler.
void ReportWarning(TTavrinLogErrorCode code, const AnsiString& section, bool withSection);
void ClearReportWarning();
