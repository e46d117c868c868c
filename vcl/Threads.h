// Threads: TThread, a worker thread as an object (Execute, termination
// request, priority, waiting, freeing itself), and Synchronize, which runs
// a call on the user-interface (main) thread while the worker waits.
// Wraps CreateThread, ResumeThread/SuspendThread, SetThreadPriority and
// the wait functions.
//
// Synchronize queues the call and wakes the main thread in two ways: it
// posts to a hidden window of the main thread (so any message loop that
// dispatches messages serves it, modal ones included) and calls the
// WakeMainThread hook when one is set. The main thread runs the queued
// calls in CheckSynchronize, which the application's message loop, the
// synchronisation window and TThread::WaitFor call.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <utility>

#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The thread that initialised the program: the user-interface thread.
extern const DWORD MainThreadID;

// Called (from the synchronising worker, with the TThread as Sender) after
// a call has been queued; the windowing layer points it at the application
// object so that its message loop wakes up and calls CheckSynchronize.
extern TNotifyEvent WakeMainThread;

// Runs the calls queued by Synchronize, after waiting up to Timeout ms for
// one to arrive; true when it ran any. Main thread only (EThread elsewhere).
bool CheckSynchronize(int Timeout = 0);

// Reports, on the main thread, the exception that a synchronised method
// raised there, before Synchronize raises it again in the waiting thread;
// answers whether it was reported. Empty: nothing reports. The crash
// reporter sets it.
using TSynchronizeReportProc = bool (*)(const std::exception_ptr& Error);
extern TSynchronizeReportProc SynchronizeReportProc;
// Whether object is the exception of a synchronised method that was
// reported on the main thread and is being raised again in its waiting
// thread. Answers true once per such raise.
bool TakeSynchronizeReportMark(const void* Object);

// A worker thread. Derive, override Execute, and start it:
//   - created suspended: new TWorker(true, ...) then Resume();
//   - created running: TThread::Create<TWorker>(false, ...). C++ has no hook
//     after the most-derived constructor, and a thread must never run
//     Execute on a half-built object, so the start comes from Create (or
//     from AfterConstruction, called once construction is over).
// An exception escaping Execute ends the thread and is kept in
// FatalException, as is one raised by DoTerminate (OnTerminate) or one that
// reaches the application's handling on the thread: a worker never shows
// errors itself. With FreeOnTerminate the object frees itself when the
// thread ends; nobody may use or wait for it afterwards.
//
// Freeing a thread object that still runs terminates it and waits for it.
// C++ destroys a derived class's members before this class's destructor
// runs, so a class whose Execute uses its own members calls Terminate and
// WaitFor in its own destructor (or before freeing it).
class TThread : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TThread(bool CreateSuspended);
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Constructs T and starts it unless it was created suspended.
    template <typename T, typename... Args>
    static T* Create(Args&&... args) {
        T* thread = new T(std::forward<Args>(args)...);
        try {
            thread->AfterConstruction();
        } catch (...) {
            delete thread;
            throw;
        }
        return thread;
    }
    // Starts the thread unless it was created suspended.
    void AfterConstruction();

    // With FreeOnTerminate the object may be gone by the time Resume
    // returns, when this was the resume that let the thread run.
    void Resume();
    void Suspend();
    bool Suspended() const { return suspended_; }
    // Asks Execute to stop: it polls Terminated.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Waits until the thread has ended and returns its ReturnValue. On the
    // main thread it keeps serving Synchronize and sent messages meanwhile.
    // A thread that was never resumed has nothing to wait for: the answer
    // comes at once. EThread when a thread waits for itself.
    int WaitFor();
    bool Finished() const { return finished_; }

    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool Value) { freeOnTerminate_ = Value; }
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority Value);
    HANDLE Handle() const { return handle_.Get(); }
    DWORD ThreadID() const { return threadId_; }
    int ReturnValue() const { return returnValue_; }
    // The first exception that ended the thread's work (see the class
    // comment), translated (TranslateException), or null.
    std::exception_ptr FatalException() const { return fatalException_; }

    // For the application's exception handling: on a TThread's own thread
    // keeps Error as that thread's FatalException (unless it already has
    // one) and answers true; false on any other thread.
    static bool KeepOnCurrentThread(const std::exception_ptr& Error);

    // The thread procedure of every TThread (its parameter is the object),
    // and the slot of Execute in a thread class's virtual-method table.
    static LPTHREAD_START_ROUTINE ThreadProcedure() { return &TThread::ThreadProc; }
    static int ExecuteSlot();

    // Runs when the thread ends, on the main thread (through Synchronize).
    TNotifyEvent OnTerminate;

    // Runs method on the main thread and waits for it; an exception that it
    // raises is raised again here. On the main thread it simply calls it.
    void Synchronize(const std::function<void()>& method);

protected:
    virtual void Execute() = 0;
    // Calls OnTerminate through Synchronize.
    virtual void DoTerminate();
    void SetReturnValue(int Value) { returnValue_ = Value; }

private:
    static DWORD WINAPI ThreadProc(void* param);
    bool Keep(const std::exception_ptr& error);

    TKernelHandle handle_;
    DWORD threadId_ = 0;
    bool createSuspended_;
    std::atomic<bool> started_{false};    // resumed at least once
    std::atomic<bool> abandoned_{false};  // freed before it ever ran
    std::atomic<bool> suspended_{true};
    std::atomic<int> suspendCount_{1};  // the system's count, kept here: see Resume
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<int> returnValue_{0};
    std::exception_ptr fatalException_;
};
