// The freeze watchdog in this program: started and stopped by the reporter
// module's settings, a main window that does not answer is reported once
// per period, a destroyed one never, and a time-out of 0 reports nothing
// while the window answers.
#include <gtest/gtest.h>

#include <atomic>

#include "crashreport/ThreadRecords.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"
#include "vcl/HandleOwners.h"

namespace {

volatile LONG freezes = 0;

void CountFreeze(TTavrinExceptionRecord record, bool& handled) {
    if (record.ExceptionObject && record.ExceptionObject->InheritsFrom(&EFrozenApplication::ClassInfo))
        InterlockedIncrement(&freezes);
    handled = false;  // nothing shown, saved or sent
}

class WatchdogTest : public ReporterTest {
protected:
    void SetUp() override {
        ReporterTest::SetUp();
        freezes = 0;
        ExceptionNotify = CountFreeze;
        form_ = new TForm(Application);
        form_->SetBounds(100, 100, 200, 120);
        form_->Show();
        PumpPending();
    }
    void TearDown() override {
        Options()->SetFreezeActivate(false);
        if (form_) form_->Free();
        ReporterTest::TearDown();
    }
    void Watch(int seconds) {
        Options()->SetFreezeTimeout(seconds);
        Options()->SetFreezeActivate(true);
        PumpFor(200);  // the watchdog finds the window
    }
    TForm* form_ = nullptr;
};

}  // namespace

namespace {

// Whether the watchdog's thread runs: the thread records keep every
// thread object the program started.
bool WatchdogRuns() {
    TTavrinThreadsList* list = TavrinThreadsList();
    if (!list) return false;
    bool found = false;
    list->Lock();
    for (int i = 0; i < list->Count(); ++i) {
        const TThread* thread = list->GetItem(i)->ThreadObject;
        if (thread && thread->ClassName() == "TFreezeThread") found = true;
    }
    list->Unlock();
    return found;
}

}  // namespace

TEST_F(WatchdogTest, TheReporterModulesActiveAndFreezeActivateStartAndStopIt) {
    Options()->SetFreezeTimeout(60);
    ASSERT_FALSE(WatchdogRuns());
    Options()->SetFreezeActivate(true);
    EXPECT_TRUE(WatchdogRuns());
    Options()->SetActive(false);
    EXPECT_FALSE(WatchdogRuns());
    Options()->SetActive(true);
    EXPECT_TRUE(WatchdogRuns());
    // Settings of no module record switch nothing.
    TTavrinModuleOptionsEx other("", false);
    other.SetFreezeActivate(true);
    other.SetActive(false);
    EXPECT_TRUE(WatchdogRuns());
    Options()->SetFreezeActivate(false);
    EXPECT_FALSE(WatchdogRuns());
}

TEST_F(WatchdogTest, AFreezeOfTwoPeriodsGivesTwoReports) {
    Watch(1);
    // The main thread answers nothing until the second report has come;
    // a watchdog that reports a freeze only once never gets there.
    EXPECT_TRUE(SleepUntil([] { return freezes >= 2; }, 10 * WaitLimitMs));
    PumpFor(100);
    EXPECT_EQ(freezes, 2);
}

TEST_F(WatchdogTest, ADestroyedMainWindowGivesNone) {
    Watch(1);
    form_->Free();
    form_ = nullptr;
    Sleep(1600);
    PumpFor(100);
    EXPECT_EQ(freezes, 0);
}

TEST_F(WatchdogTest, ATimeoutOfZeroReportsNothingWhileTheWindowAnswers) {
    Watch(0);
    PumpFor(1500);
    EXPECT_EQ(freezes, 0);
}

namespace {

HANDLE freezeHeld = nullptr;      // the watchdog is in its report's event
HANDLE freezeReleased = nullptr;  // the event may return
// Far beyond the stop's own limit on any load.
const DWORD FreezeHoldLimitMs = 60000;
std::atomic<bool> freezeLetGo{false};
std::atomic<bool> stoppedWhileHeld{false};

// An event that holds the watchdog in its report until released (at most
// FreezeHoldLimitMs).
void HoldFreeze(TTavrinExceptionRecord, bool& handled) {
    SetEvent(freezeHeld);
    WaitForSingleObject(freezeReleased, FreezeHoldLimitMs);
    freezeLetGo = true;
    handled = false;
}

DWORD WINAPI StopWhileHeld(void*) {
    if (WaitForSingleObject(freezeHeld, 20000) != WAIT_OBJECT_0) return 1;
    StopFreezeWatchdog();
    stoppedWhileHeld = !freezeLetGo;
    SetEvent(freezeReleased);
    return 0;
}

}  // namespace

TEST_F(WatchdogTest, AStopDoesNotWaitWithoutLimitForAWatchdogHeldInItsReport) {
    TKernelHandle held(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    TKernelHandle released(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    freezeHeld = held.Get();
    freezeReleased = released.Get();
    freezeLetGo = false;
    stoppedWhileHeld = false;
    ExceptionNotify = HoldFreeze;
    // The stop comes from a thread of its own: the report suspends this one.
    TKernelHandle stopper(CreateThread(nullptr, 0, StopWhileHeld, nullptr, 0, nullptr));
    Watch(1);
    // This thread answers nothing meanwhile, and is suspended by the report.
    ASSERT_EQ(WaitForSingleObject(stopper.Get(), 2 * FreezeHoldLimitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(stopper.Get(), &code);
    ASSERT_EQ(code, 0u) << "no freeze report came";
    EXPECT_TRUE(stoppedWhileHeld) << "the stop waited for the held watchdog";
    PumpFor(300);  // the watchdog left behind ends on its own
}
