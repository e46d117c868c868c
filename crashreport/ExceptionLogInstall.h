// Installing and removing the crash reporter, the operations that the
// program can call, the process-wide state that installation makes, and
// the freeze watchdog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/ExceptionLogPipeline.h"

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

bool IsTavrinLogInstalled();
// The options of the reporter's own module. Raises EAssertionFailed when
// the reporter is not installed.
TTavrinModuleOptions* CurrentTavrinLogOptions();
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
bool IsTavrinLogActiveInThread(DWORD threadId);
void SetTavrinLogInThread(DWORD threadId, bool on);
void SetTavrinLogState(bool on);
bool IsTavrinLogActive();

// Installation and shutdown: run once, from the reporter's static
// initializer and finalizer.
void InitExceptionLog();
void DoneExceptionLog();

// --- Process-wide state (the reporter's own units) ------------------------------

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
    CRITICAL_SECTION ProcessLock;
    CRITICAL_SECTION CallLock;
    CRITICAL_SECTION DisabledThreadsLock;
    bool LocksMade = false;
    TList* DisabledThreads = nullptr;
    TTavrinModuleOptionsEx* CurrentOptions = nullptr;
    TTavrinLogList* LogList = nullptr;
    TSharedBlock SharedBlock;
};
TTavrinInstallation& Installation();

// The watchdog: started and stopped with the options of the reporter's
// module (Active and FreezeActivate). The stop waits a limited time for the
// watchdog to end; false when it was left running (held in a report).
void StartFreezeWatchdog();
bool StopFreezeWatchdog();
