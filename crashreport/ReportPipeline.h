// The crash reporter's report pipeline: the central entry that lets one
// report run at a time (DispatchException), the report's phases in a
// worker thread (ProcessException), termination or restart, and the
// reporter's own failure reports. It runs the steps that build, show, save
// and send a report through one table of replaceable calls (ReportSteps);
// the steps share the state of SharedState.h with it and run the
// report's events through ReportEvents.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/ReportEvents.h"
#include "crashreport/OwnProcess.h"
#include "crashreport/SharedState.h"
#include "vcl/Threads.h"

// --- The replaceable steps -------------------------------------------------------

// The table in place at start-up: every step as the reporter builds it
// (the scanned call stack, the full report text, the duplicate search and
// the crash log, the screenshot, the dialogs and the mail).
extern const TReportSteps BuiltInReportSteps;

// Plain stand-ins for three of the steps, for tables that replace only
// some.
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
// Starts the program again (restart) and ends this process with exit code 1.
[[noreturn]] void TerminateOrRestart(bool restart);
void ReportInternalError(const AnsiString& section);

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
