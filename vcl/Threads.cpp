// Worker threads and synchronisation with the main thread (see Threads.h).
#include "vcl/Threads.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

#include "vcl/Boundary.h"
#include "vcl/HiddenWindow.h"

// Static initialisation runs on the thread that starts the program.
const DWORD MainThreadID = GetCurrentThreadId();
TNotifyEvent WakeMainThread;
TSynchronizeReportProc SynchronizeReportProc = nullptr;

const TClassInfo TThread::ClassInfo{"TThread", &TObject::ClassInfo};

namespace {

// The TThread whose ThreadProc runs on this thread, if any.
thread_local TThread* currentThread = nullptr;

// The synchronised methods' exceptions that the main thread reported.
std::mutex& markLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::set<const void*>& reportMarks() {
    static std::set<const void*>* marks = new std::set<const void*>;
    return *marks;
}

// Reports error on the main thread and marks its object as reported.
void ReportOnMainThread(const std::exception_ptr& error) {
    TSynchronizeReportProc report = SynchronizeReportProc;
    if (!report || !report(error)) return;
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        std::lock_guard<std::mutex> guard(markLock());
        reportMarks().insert(static_cast<const void*>(&e));
    } catch (...) {}
}

// One call waiting in Synchronize.
struct SyncRequest {
    std::function<void()> method;
    std::exception_ptr error{};
    bool done = false;
};

const UINT kSyncMessage = WM_USER + 1;

// The queue of waiting calls and the main thread's window that serves it.
class TSyncQueue : public TObject {
public:
    TSyncQueue() : event_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    // Process lifetime (never destroyed): a worker may still synchronise
    // while the program shuts down.
    HANDLE Event() const { return event_; }

    // Queues request, wakes the main thread and waits until it has run.
    void RunOnMainThread(SyncRequest& request, TThread* sender) {
        std::unique_lock<std::mutex> guard(lock_);
        queue_.push_back(&request);
        HWND wnd = window_;
        guard.unlock();
        SetEvent(event_);
        if (wnd) PostMessageA(wnd, kSyncMessage, 0, 0);
        if (WakeMainThread.Assigned()) WakeMainThread(sender);
        guard.lock();
        done_.wait(guard, [&] { return request.done; });
    }

    bool RunQueued() {
        std::deque<SyncRequest*> batch;
        {
            std::lock_guard<std::mutex> guard(lock_);
            batch.swap(queue_);
        }
        for (SyncRequest* r : batch) {
            try {
                r->method();
            } catch (...) {
                r->error = std::current_exception();
                ReportOnMainThread(r->error);
            }
            std::lock_guard<std::mutex> guard(lock_);
            r->done = true;
        }
        if (!batch.empty()) done_.notify_all();
        return !batch.empty();
    }

    // Made on the main thread the first time it creates a thread or checks
    // the queue; it lives as long as the main thread.
    void EnsureWindow() {
        if (GetCurrentThreadId() != MainThreadID) return;
        std::lock_guard<std::mutex> guard(lock_);
        if (window_) return;
        try {
            window_ = AllocateHWnd(TWndMethod::Of<&TSyncQueue::WndProc>(this));
        } catch (...) {
            // No window (no desktop): WakeMainThread and WaitFor still serve
            // the queue.
        }
    }

private:
    void WndProc(TMessage& m) {
        if (m.Msg == kSyncMessage)
            CheckSynchronize();
        else
            DefaultHandling(window_, m);
    }

    std::mutex lock_;
    std::condition_variable done_;
    std::deque<SyncRequest*> queue_;
    HWND window_ = nullptr;
    HANDLE event_;
};

TSyncQueue& syncQueue() {
    static TSyncQueue* queue = new TSyncQueue;
    return *queue;
}

const int kPriorities[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                           THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                           THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                           THREAD_PRIORITY_TIME_CRITICAL};

void checkThreadError(bool ok) {
    if (!ok)
        throw EThread(Format("Thread Error: %s (%d)", SysErrorMessage(GetLastError()), int(GetLastError())));
}

}  // namespace

bool TakeSynchronizeReportMark(const void* Object) {
    std::lock_guard<std::mutex> guard(markLock());
    return reportMarks().erase(Object) > 0;
}

bool CheckSynchronize(int Timeout) {
    if (GetCurrentThreadId() != MainThreadID)
        throw EThread(Format("CheckSynchronize called from thread %u, which is not the main thread",
                             unsigned(GetCurrentThreadId())));
    TSyncQueue& queue = syncQueue();
    queue.EnsureWindow();
    if (Timeout > 0) WaitForSingleObject(queue.Event(), static_cast<DWORD>(Timeout));
    return queue.RunQueued();
}

// --- TThread --------------------------------------------------------------

TThread::TThread(bool CreateSuspended) : createSuspended_(CreateSuspended) {
    syncQueue().EnsureWindow();
    DWORD id = 0;
    // Always created suspended: it starts once construction is over.
    HANDLE h = CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!h) throw EThread(Format("Thread creation error: %s", SysErrorMessage(GetLastError())));
    handle_.Reset(h);
    threadId_ = id;
}

TThread::~TThread() {
    if (!finished_) {
        if (!started_) {
            // It never ran: let it end at once without touching this object.
            abandoned_ = true;
            ResumeThread(handle_.Get());
            WaitForSingleObject(handle_.Get(), INFINITE);
        } else {
            Terminate();
            if (suspended_) {
                DWORD previous;
                do previous = ResumeThread(handle_.Get());
                while (previous != DWORD(-1) && previous > 1);
                suspendCount_ = 0;
                suspended_ = false;
            }
            try {
                WaitFor();
            } catch (...) {
                // Waiting for itself: a thread freeing its own object.
            }
        }
    }
}

void TThread::AfterConstruction() {
    if (!createSuspended_) Resume();
}

void TThread::Resume() {
    started_ = true;
    // The last resume lets the thread run, and with FreeOnTerminate it may
    // end and free this object before ResumeThread returns: the state is
    // settled first, and nothing of the object is touched afterwards.
    int count = suspendCount_.load();
    while (count > 0 && !suspendCount_.compare_exchange_weak(count, count - 1)) {}
    if (count <= 1) suspended_ = false;
    checkThreadError(ResumeThread(handle_.Get()) != DWORD(-1));
}

void TThread::Suspend() {
    ++suspendCount_;
    suspended_ = true;
    checkThreadError(SuspendThread(handle_.Get()) != DWORD(-1));
}

int TThread::WaitFor() {
    if (GetCurrentThreadId() == threadId_) throw EThread("A thread cannot wait for itself");
    // Never resumed, it will not end by itself: derived destructors wait
    // for threads that may never have been started.
    if (!started_) return returnValue_;
    if (GetCurrentThreadId() == MainThreadID) {
        HANDLE handles[2] = {handle_.Get(), syncQueue().Event()};
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_SENDMESSAGE);
            checkThreadError(r != WAIT_FAILED);
            if (r == WAIT_OBJECT_0) break;
            if (r == WAIT_OBJECT_0 + 1) {
                CheckSynchronize();
            } else {
                // A message sent by another thread (perhaps the one we wait
                // for): peeking delivers it.
                MSG msg;
                PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            }
        }
    } else {
        checkThreadError(WaitForSingleObject(handle_.Get(), INFINITE) != WAIT_FAILED);
    }
    DWORD code = 0;
    checkThreadError(GetExitCodeThread(handle_.Get(), &code) != 0);
    return static_cast<int>(code);
}

TThreadPriority TThread::Priority() const {
    int p = GetThreadPriority(handle_.Get());
    for (int i = 0; i < 7; ++i)
        if (kPriorities[i] == p) return static_cast<TThreadPriority>(i);
    return tpNormal;
}

void TThread::SetPriority(TThreadPriority Value) {
    checkThreadError(SetThreadPriority(handle_.Get(), kPriorities[Value]) != 0);
}

void TThread::Synchronize(const std::function<void()>& method) {
    if (GetCurrentThreadId() == MainThreadID) {
        method();
        return;
    }
    SyncRequest request{method};
    syncQueue().RunOnMainThread(request, this);
    if (request.error) std::rethrow_exception(request.error);
}

void TThread::DoTerminate() {
    if (OnTerminate.Assigned()) Synchronize([this] { OnTerminate(this); });
}

bool TThread::Keep(const std::exception_ptr& error) {
    if (!error) return true;
    if (fatalException_) return false;
    fatalException_ = TranslateException(error);
    return true;
}

bool TThread::KeepOnCurrentThread(const std::exception_ptr& Error) {
    return currentThread && currentThread->Keep(Error);
}

int TThread::ExecuteSlot() {
    // A pointer to a virtual member holds 1 + the slot's byte offset.
    void (TThread::*execute)() = &TThread::Execute;
    uintptr_t raw = 0;
    std::memcpy(&raw, &execute, sizeof raw);
    return static_cast<int>((raw - 1) / sizeof(void*));
}

DWORD WINAPI TThread::ThreadProc(void* param) {
    TThread* thread = static_cast<TThread*>(param);
    if (thread->abandoned_) return 0;
    currentThread = thread;
    // Nothing may unwind into the system's thread start code, and what
    // goes wrong here is the owner's to see, never shown from this thread.
    if (!thread->Terminated()) {
        try {
            thread->Execute();
        } catch (...) {
            if (!thread->Keep(std::current_exception())) DefaultBoundaryHandler(std::current_exception());
        }
    }
    bool freeIt = thread->freeOnTerminate_;
    DWORD result = static_cast<DWORD>(thread->returnValue_);
    try {
        thread->DoTerminate();
    } catch (...) {
        if (!thread->Keep(std::current_exception())) DefaultBoundaryHandler(std::current_exception());
    }
    currentThread = nullptr;
    thread->finished_ = true;
    if (freeIt) thread->Free();
    return result;
}
