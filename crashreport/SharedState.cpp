// The crash reporter's shared state (see SharedState.h).
#include "crashreport/SharedState.h"

#include "crashreport/StandInExceptions.h"
#include "vcl/TypInfo.h"

// Class records holding name and parent. TTavrinLog's record also carries a factory and Publish,
// so it can be made and its events set by name.
const TClassInfo TTavrinStackList::ClassInfo{"TTavrinStackList", &TList::ClassInfo};
const TClassInfo TTavrinLog::ClassInfo{"TTavrinLog", &TComponent::ClassInfo, VirtualCreate<TTavrinLog>,
                                       &TTavrinLog::Publish};
const TClassInfo TTavrinLogList::ClassInfo{"TTavrinLogList", &TList::ClassInfo};

// Program-wide procedures, null until the program sets them; ResetPipelineState clears them again.
TExceptionNotifyProc ExceptionNotify = nullptr;
TExceptionActionProc ExceptionActionNotify = nullptr;
TExceptionErrorProc ExceptionErrorNotify = nullptr;

namespace {

// FILETIME counts 100-nanosecond ticks, so dividing by 864000000000 (ticks per day) gives days.
// The subtraction then moves the origin to the class library's.
double LocalTimeNow() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    FILETIME f;
    SystemTimeToFileTime(&t, &f);
    const uint64_t ticks = (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    // Days since 30 December 1899, as the class library counts dates.
    return double(ticks) / 864000000000.0 - 109205.0;
}

// Indexed by TTavrinLogErrorCode in ReportWarning, so the order must follow the enum's six values.
const char* const ErrorCodeNames[] = {"eeNone",           "eeShowError",       "eeLogError",
                                      "eeEmailMAPIError", "eeEmailShellError", "eeEmailSMTPError"};

}  // namespace

// Made on first use: installation runs before the program's ordinary
// static objects are initialised.
TTavrinInstallation& Installation() {
    // Never deleted, so the state stays usable while other static objects are destroyed.
    static TTavrinInstallation* state = new TTavrinInstallation;
    return *state;
}

namespace {

// Set (under the lock) when a wait for the lock ended abandoned.
bool processLockAbandoned = false;

}  // namespace

// A wait that ends abandoned owns the mutex all the same: its owner ended
// without leaving it.
void EnterProcessLock() {
    if (WaitForSingleObject(Installation().ProcessLock, INFINITE) == WAIT_ABANDONED)
        processLockAbandoned = true;
}

// Uses a zero timeout and answers true when the lock is now held, including an abandoned lock that
// was taken over.
bool TryEnterProcessLock() {
    const DWORD result = WaitForSingleObject(Installation().ProcessLock, 0);
    if (result == WAIT_ABANDONED) processLockAbandoned = true;
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

// Reads and clears the flag, so a second call answers false until the next abandoned wait.
bool ProcessLockWasAbandoned() {
    const bool abandoned = processLockAbandoned;
    processLockAbandoned = false;
    return abandoned;
}

void LeaveProcessLock() { ReleaseMutex(Installation().ProcessLock); }

namespace {

// Reserved, never committed: it costs no memory, only addresses.
const SIZE_T MemoryReserveSize = 16 * 1024 * 1024;
void* volatile memoryReserve = nullptr;

}  // namespace

// The first call's block is kept, and later calls do nothing while one is held.
void KeepMemoryReserve() {
    if (memoryReserve) return;
    void* block = VirtualAlloc(nullptr, MemoryReserveSize, MEM_RESERVE, PAGE_NOACCESS);
    // If another thread stored its block first, the compare-exchange fails and this block is
    // freed, so at most one reservation is kept.
    if (block && InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&memoryReserve), block,
                                                   nullptr) != nullptr)
        VirtualFree(block, 0, MEM_RELEASE);
}

void ReleaseMemoryReserve() {
    // The exchange takes the block and leaves null, so two releasing threads cannot free it twice.
    void* block = InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&memoryReserve), nullptr);
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

TTavrinModuleOptions* CurrentTavrinLogOptions() {
    TTavrinModuleInfo* info = TavrinModulesList() ? GetModuleSettings(ReporterModule()) : nullptr;
    // Raises when the modules list, the reporter module's entry or its options are missing, or
    // when installation has not run.
    if (!Installation().Installed || !info || !info->Options)
        throw EAssertionFailed("Cannot use 'CurrentTavrinLogOptions' function without TavrinLog activate.");
    return info->Options.get();
}

bool IsTavrinLogActiveInThread(DWORD threadId) {
    // Without the list (before installation or after shutdown), every thread counts as active.
    // Thread ids are kept as pointer values in the TList.
    if (!Installation().DisabledThreads) return true;
    EnterCriticalSection(&Installation().DisabledThreadsLock);
    bool active = Installation().DisabledThreads->IndexOf(reinterpret_cast<void*>(uintptr_t(threadId))) < 0;
    LeaveCriticalSection(&Installation().DisabledThreadsLock);
    return active;
}

void SetTavrinLogInThread(DWORD threadId, bool on) {
    if (!Installation().DisabledThreads) return;
    void* id = reinterpret_cast<void*>(uintptr_t(threadId));
    EnterCriticalSection(&Installation().DisabledThreadsLock);
    // Switching on removes the id. Switching off adds it only once, so the list holds no
    // duplicates.
    if (on)
        Installation().DisabledThreads->Remove(id);
    else if (Installation().DisabledThreads->IndexOf(id) < 0)
        Installation().DisabledThreads->Add(id);
    LeaveCriticalSection(&Installation().DisabledThreadsLock);
}

void SetTavrinLogState(bool on) { Installation().Active = on; }
bool IsTavrinLogActive() { return Installation().Active; }

TReportState& ReportState() {
    // Made on the heap and never freed, like Installation.
    static TReportState* state = new TReportState;
    return *state;
}

TTavrinLog::TTavrinLog(TComponent* AOwner) : TComponent(AOwner) {
    // Without a list, a component made before installation or after shutdown is not tracked.
    if (TTavrinLogList* list = Installation().LogList.get()) list->Add(this);
}

TTavrinLog::~TTavrinLog() {
    if (TTavrinLogList* list = Installation().LogList.get()) list->Remove(this);
}

namespace {

// A form text may hold the component.
const TClassRegistration registration{&TTavrinLog::ClassInfo};

}  // namespace

void TTavrinLog::Publish(TClassInfo& info) {
    // Records the three event fields under their names, with their closure type names.
    TPublisher<TTavrinLog> p(info);
    p.Field<&TTavrinLog::OnExceptionNotify>("OnExceptionNotify").Type("TExceptionNotify");
    p.Field<&TTavrinLog::OnExceptionActionNotify>("OnExceptionActionNotify").Type("TExceptionActionNotify");
    p.Field<&TTavrinLog::OnExceptionErrorNotify>("OnExceptionErrorNotify").Type("TExceptionErrorNotify");
}

void ResetPipelineState() {
    TReportState& s = ReportState();
    // Assigning a fresh TReportState zeroes the report count and resets the step to rsNone.
    s = TReportState();
    ExceptionNotify = nullptr;
    ExceptionActionNotify = nullptr;
    ExceptionErrorNotify = nullptr;
}

void SetTerminateAsked() { ReportState().TerminateAsked = true; }
bool TerminateAsked() { return ReportState().TerminateAsked; }
// Null between reports; during one, these are the process-wide options.
TTavrinModuleOptions* RunningReportOptions() { return ReportState().Running ? PipelineOptions() : nullptr; }
TTavrinLogErrorCode LastInternalErrorCode() { return ReportState().LastErrorCode; }
AnsiString LastInternalErrorMessage() { return ReportState().LastErrorMessage; }
int ReportCount() { return ReportState().ReportCount; }
bool ReportIsDuplicate() { return ReportState().Duplicate; }
AnsiString ReportDisplayMessage() { return ReportState().DisplayMessage; }
double ReporterLocalTime() { return LocalTimeNow(); }
TTavrinModuleOptionsEx* PipelineOptions() { return Installation().CurrentOptions.get(); }
void SetReportingForThread(DWORD threadId) { ReportState().ReportingFor = threadId; }
void SetReportStep(TReportStepCode step) { ReportState().Step = step; }
TReportStepCode ReportStep() { return ReportState().Step; }

void ReportWarning(TTavrinLogErrorCode code, const AnsiString& message) {
    TReportState& s = ReportState();
    s.LastErrorCode = code;
    s.LastErrorMessage = message;
    // For example, code eeLogError at address 0x401234 with message m gives [WARNING] - Code:
    // eeLogError - Address: 00401234 - Message: "m".
    AnsiString line = "[WARNING] - Code: " + AnsiString(ErrorCodeNames[code]) +
                      " - Address: " + IntToHex(s.CurrentAddress, 8) + " - Message: \"" + message + "\"";
    OutputDebugStringA(line.c_str());
}

void ReportWarning(TTavrinLogErrorCode code, const AnsiString& section, bool) {
    // The exception being handled (the step's own failure), not the one
    // being reported.
    Exception* e = ExceptionObjectOf(std::current_exception());
    // With section Log and an Exception whose message is Disk full, the warning reads [Log] Disk
    // full. When no Exception is found it reads General 'Log' error. The bool argument is not
    // read.
    ReportWarning(code, e ? "[" + section + "] " + e->Message : "General '" + section + "' error.");
}

void ClearReportWarning() {
    // Clears the code and message together, so LastInternalErrorCode reads eeNone again.
    ReportState().LastErrorCode = eeNone;
    ReportState().LastErrorMessage.clear();
}
