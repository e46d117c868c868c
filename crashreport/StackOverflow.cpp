// The stack-overflow helper (see StackOverflow.h).
#include "crashreport/StackOverflow.h"

#include <memory>

#include "crashreport/Faults.h"
#include "crashreport/ReportPipeline.h"
#include "crashreport/ReportThreadStart.h"
#include "crashreport/ReportingGate.h"
#include "crashreport/ThreadState.h"

namespace {

// The overflowed thread hands its fault over and waits: a report needs far
// more stack than the few kilobytes that remain to it.
struct TOverflowRequest {
    DWORD ThreadID;
    EXCEPTION_RECORD Record;
    CONTEXT Context;
    uint32_t StackTop;
};
TOverflowRequest overflowRequest;
HANDLE overflowAsked = nullptr;
HANDLE overflowStarted = nullptr;  // the helper can allocate: the report runs
HANDLE overflowDone = nullptr;
HANDLE overflowThread = nullptr;
volatile LONG overflowStop = 0;
CRITICAL_SECTION overflowLock;  // one overflow report at a time

DWORD WINAPI OverflowHelper(void*) {
    // Started: the loader has given this thread what it needs from the
    // heap, under the loader's lock, which a fault that holds the heap's
    // lock would otherwise leave this thread holding.
    TouchReportHeaps();
    SetEvent(overflowStarted);
    for (;;) {
        WaitForSingleObject(overflowAsked, INFINITE);
        if (overflowStop) return 0;
        TouchReportHeaps();
        SetEvent(overflowStarted);
        try {
            std::unique_ptr<Exception> object =
                HookedExceptObjProc(overflowRequest.Record, &overflowRequest.Context);
            if (MayReport(object.get())) {
                SetReportingForThread(overflowRequest.ThreadID);
                DispatchException(object.get(), overflowRequest.Context.Eip, false, rtUnknown,
                                  &overflowRequest.Context, overflowRequest.Context.Esp,
                                  overflowRequest.StackTop);
                SetReportingForThread(0);
            }
        } catch (...) {
            SetReportingForThread(0);
        }
        SetEvent(overflowDone);
    }
}

}  // namespace

void ReportOverflow(EXCEPTION_POINTERS* pointers) {
    if (!overflowThread) return;
    EnterCriticalSection(&overflowLock);
    overflowRequest.ThreadID = GetCurrentThreadId();
    overflowRequest.Record = *pointers->ExceptionRecord;
    overflowRequest.Record.ExceptionRecord = nullptr;
    overflowRequest.Context = *pointers->ContextRecord;
    overflowRequest.Context.ContextFlags = FullContextFlags;
    overflowRequest.StackTop = CurrentStackTop();
    ResetEvent(overflowStarted);
    SetEvent(overflowAsked);
    // A helper that cannot allocate (the overflow came inside the heap,
    // whose lock this thread holds) never reports: end unreported.
    if (WaitForSingleObject(overflowStarted, ReportThreadStartLimitMs) != WAIT_OBJECT_0)
        EndUnreported(nullptr, EXCEPTION_STACK_OVERFLOW);
    WaitForSingleObject(overflowDone, INFINITE);
    LeaveCriticalSection(&overflowLock);
}

bool IsOverflowHelperRunning() { return overflowThread != nullptr; }

void StartOverflowHelper() {
    if (overflowThread) return;
    InitializeCriticalSection(&overflowLock);
    overflowStop = 0;
    overflowAsked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    overflowStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    overflowDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    overflowThread = CreateThread(nullptr, 0, OverflowHelper, nullptr, 0, nullptr);
    if (overflowThread) WaitForSingleObject(overflowStarted, ReportThreadStartLimitMs);
}

void StopOverflowHelper() {
    if (!overflowThread) return;
    overflowStop = 1;
    ResetEvent(overflowStarted);
    SetEvent(overflowAsked);
    // A helper still busy with a report (or blocked) is left to the
    // process's end rather than waited for without limit.
    WaitForSingleObject(overflowThread, ReportThreadStartLimitMs);
    CloseHandle(overflowThread);
    CloseHandle(overflowAsked);
    CloseHandle(overflowStarted);
    CloseHandle(overflowDone);
    overflowThread = overflowAsked = overflowStarted = overflowDone = nullptr;
    DeleteCriticalSection(&overflowLock);
}
