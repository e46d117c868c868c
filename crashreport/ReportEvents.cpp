// A report's events in the raising thread (see ReportEvents.h).
#include "crashreport/ReportEvents.h"

#include "crashreport/ReportThreadStart.h"
#include "vcl/HandleOwners.h"

namespace {

TTavrinExceptionRecord RecordCopy() {
    return ReportState().CurrentRecord ? *ReportState().CurrentRecord : TTavrinExceptionRecord();
}

// The events, in the raising thread: components last to first, then the
// global procedure.
void CallNotifyEvents() {
    TTavrinLogList* list = Installation().LogList.get();
    bool handled = ReportState().NotifyHandled;
    if (list)
        for (int i = list->Count() - 1; i >= 0; --i)
            if (list->GetItem(i)->OnExceptionNotify)
                list->GetItem(i)->OnExceptionNotify(RecordCopy(), handled);
    if (ExceptionNotify) ExceptionNotify(RecordCopy(), handled);
    ReportState().NotifyHandled = handled;
}

TTavrinActionType pendingAction;

void CallActionEvents() {
    TTavrinLogList* list = Installation().LogList.get();
    bool execute = ReportState().ExecuteFlag;
    if (list)
        for (int i = list->Count() - 1; i >= 0; --i)
            if (list->GetItem(i)->OnExceptionActionNotify)
                list->GetItem(i)->OnExceptionActionNotify(RecordCopy(), pendingAction, execute);
    if (ExceptionActionNotify) ExceptionActionNotify(RecordCopy(), pendingAction, execute);
    ReportState().ExecuteFlag = execute;
}

void CallErrorEvents() {
    TTavrinLogList* list = Installation().LogList.get();
    bool retry = ReportState().RetryFlag;
    if (list)
        for (int i = list->Count() - 1; i >= 0; --i)
            if (list->GetItem(i)->OnExceptionErrorNotify)
                list->GetItem(i)->OnExceptionErrorNotify(RecordCopy(), pendingAction, retry);
    if (ExceptionErrorNotify) ExceptionErrorNotify(RecordCopy(), pendingAction, retry);
    ReportState().RetryFlag = retry;
}

bool AnyErrorEvent() {
    if (ExceptionErrorNotify) return true;
    TTavrinLogList* list = Installation().LogList.get();
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            if (list->GetItem(i)->OnExceptionErrorNotify) return true;
    return false;
}

bool AnyNotifyEvent() {
    if (ExceptionNotify) return true;
    TTavrinLogList* list = Installation().LogList.get();
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            if (list->GetItem(i)->OnExceptionNotify) return true;
    return false;
}

bool AnyActionEvent() {
    if (ExceptionActionNotify) return true;
    TTavrinLogList* list = Installation().LogList.get();
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            if (list->GetItem(i)->OnExceptionActionNotify) return true;
    return false;
}

}  // namespace

// The raising thread runs the posted call, if any.
void RunPostedCall() {
    TTavrinInstallation& install = Installation();
    EnterCriticalSection(&install.CallLock);
    void (*call)() = ReportState().PostedCall;
    ReportState().PostedCallTaken = call != nullptr;
    LeaveCriticalSection(&install.CallLock);
    if (!call) return;
    try {
        call();
    } catch (...) {}
    EnterCriticalSection(&install.CallLock);
    ReportState().PostedCall = nullptr;
    ReportState().PostedCallTaken = false;
    LeaveCriticalSection(&install.CallLock);
}

void CallInRaisingThread(void (*procedure)()) {
    TReportState& s = ReportState();
    TTavrinInstallation& install = Installation();
    if (s.CurrentRecord && s.RaisingThread && GetCurrentThreadId() != s.RaisingThread) {
        EnterCriticalSection(&install.CallLock);
        s.PostedCall = procedure;
        s.PostedCallTaken = false;
        LeaveCriticalSection(&install.CallLock);
        // A raising thread that does not take the call within the limit
        // (held in a message it dispatches) gets it withdrawn: the report
        // goes on without it. A call it has taken is the program's own code
        // running in that thread, and is waited for, unless the thread
        // ends meanwhile (killed by the program): nobody will finish it.
        TKernelHandle raiser(OpenThread(SYNCHRONIZE, FALSE, s.RaisingThread));
        const DWORD startTicks = GetTickCount();
        for (;;) {
            Sleep(10);
            const bool raiserEnded = raiser.Get() && WaitForSingleObject(raiser.Get(), 0) == WAIT_OBJECT_0;
            EnterCriticalSection(&install.CallLock);
            bool done = s.PostedCall == nullptr;
            if (!done && (raiserEnded ||
                          (!s.PostedCallTaken && GetTickCount() - startTicks >= ReportThreadAnswerLimitMs))) {
                s.PostedCall = nullptr;
                s.PostedCallTaken = false;
                done = true;
            }
            LeaveCriticalSection(&install.CallLock);
            if (done) break;
        }
    } else {
        try {
            procedure();
        } catch (...) {}
    }
    // An event may have changed the options.
    RunDuplicateTest();
}

void CallReportNotifyEvents() {
    if (AnyNotifyEvent()) CallInRaisingThread(CallNotifyEvents);
}

void SendReportAction(TTavrinActionType action) {
    if (!AnyActionEvent()) return;
    pendingAction = action;
    CallInRaisingThread(CallActionEvents);
}

bool NotifyReportAction(TTavrinActionType action, bool execute) {
    ReportState().ExecuteFlag = execute;
    SendReportAction(action);
    return ReportState().ExecuteFlag;
}

// The error notification of a failed action, in the raising thread;
// whether a handler asks to try again.
bool AskReportRetry(TTavrinActionType action) {
    if (!AnyErrorEvent()) return false;
    ReportState().RetryFlag = false;
    pendingAction = action;
    CallInRaisingThread(CallErrorEvents);
    return ReportState().RetryFlag;
}

void RunDuplicateTest() {
    TReportState& s = ReportState();
    TTavrinModuleOptions* options = PipelineOptions();
    s.Duplicate = false;
    if (!options || !options->LogOptions().Contains(loNoDuplicateErrors)) return;
    s.LogFilePath = options->OutputLogFile();
    try {
        s.Duplicate = ReportSteps.FindReport && ReportSteps.FindReport(s.LogFilePath, s.DuplicateValues);
    } catch (...) {
        s.Duplicate = false;
    }
}
