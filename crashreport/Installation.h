// Installing and removing the crash reporter, the operations that the
// program can call, the process-wide state that installation makes, and
// the freeze watchdog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/ReportPipeline.h"

// Raised by the freeze watchdog for a main window that stopped answering;
// its message is the FreezeMessage option.
class EFrozenApplication : public ExceptionClass<EFrozenApplication, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
// Reported by StandardTavrinError.
class ETavrinLogGeneralError : public ExceptionClass<ETavrinLogGeneralError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

// With the installation's state (SharedState.h) the program also
// finds CurrentTavrinLogOptions and the switches IsTavrinLogActive,
// SetTavrinLogState, IsTavrinLogActiveInThread and SetTavrinLogInThread.
bool IsTavrinLogInstalled();
// Reports object explicitly; true when installed (whatever the report's
// answer), false otherwise.
bool StandardTavrinNotify(TObject* object, uint32_t address);
bool StandardTavrinError(const AnsiString& message);
// The current (or next) report ends with termination or restart.
bool ForceApplicationTermination(TTerminateBtnOperation operation);
TTavrinLogErrorCode GetLastTavrinLogErrorCode();
AnsiString GetLastTavrinLogErrorMsg();
// The call stack from the caller up; the caller frees it.
TTavrinStackList* GetCurrentCallStack();

// Installation and shutdown: run once, from the reporter's static
// initializer and finalizer.
void InitExceptionLog();
void DoneExceptionLog();

// The watchdog: started and stopped with the options of the reporter's
// module (Active and FreezeActivate). The stop waits a limited time for the
// watchdog to end; false when it was left running (held in a report).
void StartFreezeWatchdog();
bool StopFreezeWatchdog();
