// TThread with real threads: start, wait, return value, termination,
// exceptions, self-freeing, priority, and Synchronize served on the main
// (test) thread by WaitFor, by a plain message loop and by CheckSynchronize.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "tests/support/Wait.h"
#include "vcl/Boundary.h"
#include "vcl/Threads.h"

namespace {

const DWORD kLimitMs = 5000;
// This program has no application object, so its waits (PumpUntil) run the
// thread's plain message loop, which calls no CheckSynchronize.

// Runs a body on its own thread.
class TTask : public TThread {
public:
    TTask(bool suspended, std::function<void(TTask&)> body) : TThread(suspended), body_(std::move(body)) {}
    ~TTask() override {
        // Execute uses body_: stop before the members go.
        if (!Finished()) {
            Terminate();
            if (Suspended() && !everResumed) Resume();
            WaitFor();
        }
        if (freedEvent) SetEvent(freedEvent);
    }
    using TThread::SetReturnValue;
    using TThread::Synchronize;
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> everResumed{false};
    HANDLE freedEvent = nullptr;

protected:
    void Execute() override {
        ranOn = GetCurrentThreadId();
        body_(*this);
    }

private:
    std::function<void(TTask&)> body_;
};

// Does as the threads header tells derived classes: stops and waits for
// its thread in its own destructor.
class TStopping : public TThread {
public:
    using TThread::TThread;
    ~TStopping() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {}
};

bool endedWithin(TThread& t) { return WaitForSingleObject(t.Handle(), kLimitMs) == WAIT_OBJECT_0; }

class TObserver : public TObject {
public:
    void Terminated(TObject* sender) {
        sawSender = sender;
        ranOn = GetCurrentThreadId();
    }
    void Wake(TObject* sender) { wokenBy = sender; }
    TObject* sawSender = nullptr;
    TObject* wokenBy = nullptr;
    DWORD ranOn = 0;
};

}  // namespace

TEST(Thread, RunsExecuteOnItsOwnThreadAndWaitForGivesTheReturnValue) {
    TTask* t = TThread::Create<TTask>(false, [](TTask& self) { self.SetReturnValue(42); });
    ASSERT_TRUE(endedWithin(*t));
    EXPECT_EQ(t->WaitFor(), 42);
    EXPECT_EQ(t->ReturnValue(), 42);
    EXPECT_TRUE(t->Finished());
    EXPECT_EQ(t->ranOn, t->ThreadID());
    EXPECT_NE(t->ranOn, GetCurrentThreadId());
    EXPECT_EQ(GetCurrentThreadId(), MainThreadID);
    EXPECT_FALSE(t->FatalException());
    delete t;
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    auto* t = new TTask(true, [&](TTask&) { ran = true; });
    EXPECT_TRUE(t->Suspended());
    Sleep(50);
    EXPECT_FALSE(ran);
    t->everResumed = true;
    t->Resume();
    EXPECT_FALSE(t->Suspended());
    ASSERT_TRUE(endedWithin(*t));
    EXPECT_TRUE(ran);
    delete t;

    // Freed without ever being resumed: ends without running Execute.
    std::atomic<bool> ranNever{false};
    delete new TTask(true, [&](TTask&) { ranNever = true; });
    EXPECT_FALSE(ranNever);
}

TEST(Thread, WaitForOnAThreadThatNeverRanReturnsAtOnce) {
    for (bool inDestructor : {false, true}) {
        SCOPED_TRACE(inDestructor ? "from the destructor" : "called directly");
        auto* t = new TStopping(true);
        // Lets the thread run after a long while, so that a WaitFor that
        // blocks ends (and the rescue shows it) instead of hanging.
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> rescued{false};
        std::thread rescue([t, done, &rescued] {
            if (WaitForSingleObject(done, 4 * kLimitMs) != WAIT_TIMEOUT) return;
            rescued = true;
            t->Resume();
        });
        if (inDestructor)
            delete t;
        else
            EXPECT_EQ(t->WaitFor(), 0);
        SetEvent(done);
        rescue.join();
        CloseHandle(done);
        if (!inDestructor) delete t;
        EXPECT_FALSE(rescued) << "WaitFor waited for a thread that was never resumed";
    }
}

TEST(Thread, TerminateIsSeenByExecuteAndFreeingARunningThreadStopsIt) {
    std::atomic<bool> started{false};
    auto loop = [&](TTask& self) {
        started = true;
        while (!self.Terminated()) Sleep(1);
        self.SetReturnValue(7);
    };
    TTask* t = TThread::Create<TTask>(false, loop);
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }, kLimitMs));
    EXPECT_FALSE(t->Terminated());
    t->Terminate();
    EXPECT_TRUE(t->Terminated());
    ASSERT_TRUE(endedWithin(*t));
    EXPECT_EQ(t->WaitFor(), 7);
    delete t;

    // A destructor that did not terminate would wait for ever: the loop
    // gives up after a long while, and the test shows that it had to.
    started = false;
    std::atomic<bool> gaveUp{false};
    t = TThread::Create<TTask>(false, [&](TTask& self) {
        started = true;
        while (!self.Terminated() && !gaveUp) Sleep(1);
    });
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }, kLimitMs));
    HANDLE freed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread watch([freed, &gaveUp] {
        if (WaitForSingleObject(freed, 4 * kLimitMs) == WAIT_TIMEOUT) gaveUp = true;
    });
    delete t;  // terminates and waits
    SetEvent(freed);
    watch.join();
    CloseHandle(freed);
    EXPECT_FALSE(gaveUp) << "freeing the running thread did not stop it";
}

TEST(Thread, ExceptionEscapingExecuteIsKeptAsFatalException) {
    int handled = 0;
    TBoundaryHandler previous = SetBoundaryHandler([&](const std::exception_ptr&) { ++handled; });
    TTask* t = TThread::Create<TTask>(false, [](TTask&) { throw EConvertError("bad frame"); });
    ASSERT_TRUE(endedWithin(*t));
    t->WaitFor();
    ASSERT_TRUE(t->FatalException());
    TExceptionDescription d = DescribeException(t->FatalException());
    EXPECT_EQ(d.ClassName, "EConvertError");
    EXPECT_EQ(d.Message, "bad frame");
    delete t;
    SetBoundaryHandler(previous);
    EXPECT_EQ(handled, 0);  // kept for the owner, not reported
}

TEST(Thread, FreeOnTerminateFreesTheObjectWhenTheThreadEnds) {
    HANDLE freed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto* t = new TTask(true, [](TTask&) {});
    t->SetFreeOnTerminate(true);
    t->freedEvent = freed;
    t->everResumed = true;
    t->Resume();
    EXPECT_EQ(WaitForSingleObject(freed, kLimitMs), WAIT_OBJECT_0);
    CloseHandle(freed);
}

TEST(Thread, ResumeCountsTheSuspensions) {
    std::atomic<bool> ran{false};
    auto* t = new TTask(true, [&](TTask&) { ran = true; });
    t->everResumed = true;
    t->Suspend();  // suspended twice now: created so, and here
    t->Resume();
    EXPECT_TRUE(t->Suspended());
    Sleep(50);
    EXPECT_FALSE(ran);
    t->Resume();
    EXPECT_FALSE(t->Suspended());
    ASSERT_TRUE(endedWithin(*t));
    EXPECT_TRUE(ran);
    delete t;
}

TEST(Thread, PriorityIsSetOnTheSystemThread) {
    auto* t = new TTask(true, [](TTask&) {});
    for (TThreadPriority p : {tpIdle, tpLower, tpNormal, tpHighest, tpTimeCritical}) {
        t->SetPriority(p);
        EXPECT_EQ(t->Priority(), p);
        EXPECT_NE(GetThreadPriority(t->Handle()), THREAD_PRIORITY_ERROR_RETURN);
    }
    delete t;
}

TEST(Synchronize, ServedOnTheMainThreadByAPlainMessageLoop) {
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> after{false};
    TTask* t = TThread::Create<TTask>(false, [&](TTask& self) {
        self.Synchronize([&] { ranOn = GetCurrentThreadId(); });
        after = true;  // the worker waited for the call
    });
    ASSERT_TRUE(PumpUntil([&] { return after.load(); }, kLimitMs));
    EXPECT_EQ(ranOn, MainThreadID);
    ASSERT_TRUE(endedWithin(*t));
    delete t;
}

TEST(Synchronize, ExceptionOfTheCallIsRaisedAgainInTheWorker) {
    AnsiString caught;
    TTask* t = TThread::Create<TTask>(false, [&](TTask& self) {
        try {
            self.Synchronize([] { throw EConvertError("on main"); });
        } catch (const EConvertError& e) {
            caught = e.Message;
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(t->Handle(), 0) == WAIT_OBJECT_0; }, kLimitMs));
    EXPECT_EQ(caught, "on main");
    EXPECT_FALSE(t->FatalException());
    delete t;
}

TEST(Synchronize, OnTerminateRunsOnTheMainThreadWhileWaitForWaits) {
    TObserver observer;
    auto* t = new TTask(true, [](TTask&) {});
    t->OnTerminate = TNotifyEvent::Of<&TObserver::Terminated>(&observer);
    t->everResumed = true;
    t->Resume();
    t->WaitFor();  // serves the OnTerminate call, else it would never return
    EXPECT_EQ(observer.sawSender, t);
    EXPECT_EQ(observer.ranOn, MainThreadID);
    delete t;
}

TEST(Synchronize, WakeMainThreadHookIsCalledAndCheckSynchronizeRunsTheQueue) {
    TObserver observer;
    WakeMainThread = TNotifyEvent::Of<&TObserver::Wake>(&observer);
    std::atomic<bool> ran{false};
    TTask* t = TThread::Create<TTask>(false, [&](TTask& self) { self.Synchronize([&] { ran = true; }); });
    DWORD end = GetTickCount() + kLimitMs;
    while (!ran && static_cast<LONG>(end - GetTickCount()) > 0) CheckSynchronize(20);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(endedWithin(*t));
    WakeMainThread = nullptr;
    EXPECT_EQ(observer.wokenBy, t);
    delete t;
}

TEST(Synchronize, CheckSynchronizeAndSelfWaitAreRefusedOnWorkers) {
    TTask* t = TThread::Create<TTask>(false, [](TTask&) { CheckSynchronize(); });
    ASSERT_TRUE(endedWithin(*t));
    EXPECT_EQ(DescribeException(t->FatalException()).ClassName, "EThread");
    delete t;

    t = TThread::Create<TTask>(false, [](TTask& self) { self.WaitFor(); });
    ASSERT_TRUE(endedWithin(*t));
    EXPECT_EQ(DescribeException(t->FatalException()).Message, "A thread cannot wait for itself");
    delete t;
}
