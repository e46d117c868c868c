// Installation, shutdown, the public operations and the freeze watchdog
// (see Installation.h).
#include "crashreport/Installation.h"

#include <atomic>
#include <memory>

#include "crashreport/Interception.h"
#include "crashreport/ReporterData.h"
#include "crashreport/ReportThreadStart.h"
#include "crashreport/ThreadState.h"
#include "crashreport/ThreadHooks.h"
#include "crashreport/WebOutput.h"

const TClassInfo EFrozenApplication::ClassInfo{"EFrozenApplication", &Exception::ClassInfo};
const TClassInfo ETavrinLogGeneralError::ClassInfo{"ETavrinLogGeneralError", &Exception::ClassInfo};

namespace {

// The freeze watchdog: probes the program's main window and reports the
// main thread, suspended, when the window has not answered for
// FreezeTimeout seconds.
class TFreezeThread : public TThread {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TFreezeThread() : TThread(true) {}
    bool Started() const { return started_; }
    ~TFreezeThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override;

private:
    // Timeouts below one second would report every probe as a freeze.
    static uint32_t TimeoutMs() {
        int32_t seconds = CurrentTavrinLogOptions()->FreezeTimeout();
        return uint32_t(seconds < 1 ? 1 : seconds) * 1000;
    }
    void ReportFreeze();

    std::atomic<bool> started_{false};
};

const TClassInfo TFreezeThread::ClassInfo{"TFreezeThread", &TThread::ClassInfo};

// Declared for derived reporter threads; never created.
class TInternalThread : public TThread {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TInternalThread() : TThread(true) {}
};

const TClassInfo TInternalThread::ClassInfo{"TInternalThread", &TThread::ClassInfo};

// The running watchdog. It has the priority of exceptionLogUnit (below) and
// comes before it, so that it is destroyed after that unit's
// DoneExceptionLog has stopped the thread; at the default priority it would
// go first and wait for the thread (or delete it twice).
std::unique_ptr<TFreezeThread> watchdog __attribute__((init_priority(101)));

void TFreezeThread::Execute() {
    TouchReportHeaps();
    started_ = true;
    HWND window = nullptr;
    while (!Terminated() && !(window = FindProcessMainWindow())) Sleep(50);
    while (!Terminated()) {
        uint32_t waited = 0;
        do {
            DWORD_PTR answer = 0;
            if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 50, &answer) && IsWindow(window)) {
                waited += 50;
            } else {
                for (int i = 0; i < 5 && !Terminated(); ++i) Sleep(50);
                waited = 0;
            }
        } while (!Terminated() && waited < TimeoutMs());
        if (!Terminated() && waited >= TimeoutMs()) ReportFreeze();
    }
}

void TFreezeThread::ReportFreeze() {
    TTavrinInstallation& install = Installation();
    if (SuspendThread(install.MainThread) == DWORD(-1)) return;
    try {
        CONTEXT context{};
        context.ContextFlags = FullContextFlags;
        if (GetThreadContext(install.MainThread, &context) && context.Eip && context.Esp) {
            EFrozenApplication frozen(CurrentTavrinLogOptions()->FreezeMessage());
            SetReportingForThread(install.MainThreadID);
            DispatchException(&frozen, context.Eip, false, rtUnknown, &context, context.Esp,
                              install.MainThreadStackTop);
            SetReportingForThread(0);
        }
    } catch (...) {
        SetReportingForThread(0);
    }
    ResumeThread(install.MainThread);
}

// Whether the settings of the reporter's own module switch the watchdog:
// from installation to shutdown.
bool watchdogSwitched = false;

// The settings object of the reporter's own module record: a change of
// Active or FreezeActivate starts or stops the watchdog.
class TReporterModuleOptions : public TTavrinModuleOptionsEx {
public:
    using TTavrinModuleOptionsEx::TTavrinModuleOptionsEx;
    void SetActive(bool value) override {
        const bool changed = value != Active();
        TTavrinModuleOptionsEx::SetActive(value);
        if (changed) SwitchWatchdog();
    }
    void SetFreezeActivate(bool value) override {
        const bool changed = value != FreezeActivate();
        TTavrinModuleOptionsEx::SetFreezeActivate(value);
        if (changed) SwitchWatchdog();
    }

private:
    void SwitchWatchdog() {
        if (!watchdogSwitched) return;
        if (Active() && FreezeActivate())
            StartFreezeWatchdog();
        else
            StopFreezeWatchdog();
    }
};

}  // namespace

void StartFreezeWatchdog() {
    if (IntoIDE() || watchdog || !Installation().Installed) return;
    TTavrinModuleOptions* options = CurrentTavrinLogOptions();
    if (!options->FreezeActivate() || !options->Active()) return;
    watchdog = std::make_unique<TFreezeThread>();
    watchdog->SetPriority(tpNormal);
    watchdog->Resume();
    // Started before the program runs: a thread being started holds the
    // loader's lock while it waits for the heap, which a program that
    // faults inside the heap would hold for good.
    const DWORD startTicks = GetTickCount();
    while (!watchdog->Started() && GetTickCount() - startTicks < ReportThreadStartLimitMs) Sleep(1);
}

bool StopFreezeWatchdog() {
    if (IntoIDE() || !watchdog) return true;
    std::unique_ptr<TFreezeThread> stopping = std::move(watchdog);
    stopping->Terminate();
    if (IsDllModule(ReporterModule())) {
        TerminateThread(stopping->Handle(), 1);
        WaitForSingleObject(stopping->Handle(), ReportThreadAnswerLimitMs);
    } else if (WaitForSingleObject(stopping->Handle(), ReportThreadAnswerLimitMs) != WAIT_OBJECT_0) {
        // Held in a freeze report (a dialog, an event that does not
        // return): it is left to end on its own, with what it uses, so its
        // object is never freed.
        stopping.release();
        return false;
    }
    return true;
}

// --- Installation -------------------------------------------------------------------

namespace {

// The reporter starts the program's first threads. Wine links a thread to
// the display at its first use of it, and then reads the input-method
// tables a character at a time; once a process has a second thread, every
// such read takes the run-time library's lock, which makes the main
// thread's link several times slower. The main thread links first, while
// it is still alone, by asking where the pointer is. A library leaves the
// display to its program.
void ConnectToDisplayBeforeThreads() {
    if (IsDllModule(ReporterModule())) return;
    POINT pointer;
    GetCursorPos(&pointer);
}

}  // namespace

void InitExceptionLog() {
    static bool done = false;
    if (done) return;
    done = true;
    TTavrinInstallation& install = Installation();
    HMODULE own = ReporterModule();
    HMODULE main = GetModuleHandleA(nullptr);
    install.LibraryWithMain = main != own && IsTavrinLogModule(main);
    install.HooksHere = !install.LibraryWithMain;
    install.Installed = true;
    install.SharedBlock = CreateSharedBlock(own, ModuleChannelSuffix, 1);
    if (install.SharedBlock.Assigned()) install.SharedBlock.Data[0] = 0;
    install.WorkingFolder = GetCurrentDir();  // for a restart
    ResetPipelineState();
    ClearWebState();
    if (TThreadExceptionState* state = ThreadState()) state->Context.ContextFlags = 0;
    // The other modules are listed, and the debug tables read, when a
    // report is made: the program's start needs only the settings.
    // A module without the reporter's data stays uninstalled for good.
    TTavrinModuleInfo* info =
        GetModuleSettings(own, std::make_unique<TReporterModuleOptions>(ModuleFileName(own), true));
    if (!IntoIDE() && (!info || !IsTavrinLogModule(own))) {
        FreeTavrinModulesList();
        install.Installed = false;
        return;
    }
    install.MainThreadStackTop = CurrentStackTop();
    install.LogList = std::make_unique<TTavrinLogList>();
    install.CurrentOptions = std::make_unique<TTavrinModuleOptionsEx>(AnsiString(), false);
    ResetPipelineState();
    InitializeCriticalSection(&install.CallLock);
    InitializeCriticalSection(&install.DisabledThreadsLock);
    install.DisabledThreads = std::make_unique<TList>();
    install.Active = true;
    install.ProcessLock = CreateMutexA(nullptr, FALSE, nullptr);
    KeepMemoryReserve();
    install.LocksMade = true;
    install.StartTime = ReporterLocalTime();
    watchdogSwitched = true;
    ConnectToDisplayBeforeThreads();
    if (!IntoIDE() && install.HooksHere) InstallInterception();
    InstallThreadHooks();
    HookHttpExtensionProc();
    // A real handle of the main thread, for the freeze watchdog.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &install.MainThread,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
    install.MainThreadID = GetCurrentThreadId();
    StartFreezeWatchdog();
}

void DoneExceptionLog() {
    TTavrinInstallation& install = Installation();
    DeleteSharedBlock(install.SharedBlock);
    if (!install.Installed) return;
    const bool watchdogEnded = StopFreezeWatchdog();
    install.Installed = false;
    watchdogSwitched = false;
    if (install.MainThread) CloseHandle(install.MainThread);
    install.MainThread = nullptr;
    if (!IntoIDE() && install.HooksHere) RemoveInterception();
    RemoveThreadHooks();
    UnhookHttpExtensionProc();
    // The locks stay: a thread that still runs may pass a hook. A
    // watchdog that did not end still reports with the rest.
    if (!watchdogEnded) return;
    install.DisabledThreads.reset();
    FreeTavrinModulesList();
    install.CurrentOptions.reset();
    install.LogList.reset();
}

namespace {

// Installs the reporter before the program's other static objects are made
// and removes it after they are gone.
struct TExceptionLogUnit {
    TExceptionLogUnit() { InitExceptionLog(); }
    ~TExceptionLogUnit() { DoneExceptionLog(); }
};
TExceptionLogUnit exceptionLogUnit __attribute__((init_priority(101)));

}  // namespace

// --- Public operations -------------------------------------------------------------

bool IsTavrinLogInstalled() { return Installation().Installed; }

bool StandardTavrinNotify(TObject* object, uint32_t address) {
    if (!Installation().Installed) return false;
    if (TThreadExceptionState* state = ThreadState()) {
        state->ScanStart = CurrentStackPosition();
        state->Context.ContextFlags = 0;
    }
    DispatchException(object, address, !(object && object->InheritsFrom(&EExternal::ClassInfo)), rtUnknown,
                      nullptr, 0, 0);
    return true;
}

bool StandardTavrinError(const AnsiString& message) {
    ETavrinLogGeneralError error(message);
    return StandardTavrinNotify(&error, 0);
}

bool ForceApplicationTermination(TTerminateBtnOperation operation) {
    if (!Installation().Installed) return false;
    SetTerminateAsked();
    if (TTavrinModuleOptions* running = RunningReportOptions())
        running->SetTerminateBtnOperation(operation);
    else
        CurrentTavrinLogOptions()->SetTerminateBtnOperation(operation);
    return true;
}

TTavrinLogErrorCode GetLastTavrinLogErrorCode() { return LastInternalErrorCode(); }
AnsiString GetLastTavrinLogErrorMsg() { return LastInternalErrorMessage(); }

TTavrinStackList* GetCurrentCallStack() {
    auto list = std::make_unique<TTavrinStackList>();
    const uint32_t position = CurrentStackPosition();
    const uint32_t caller = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    ReportSteps.BuildCallStack(list.get(), caller, position, CurrentStackTop(), nullptr, 0, 0);
    return list.release();
}
