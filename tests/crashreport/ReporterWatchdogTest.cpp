// The freeze watchdog in this program: a main window that does not answer
// is reported once per period, a destroyed one never, and a time-out of 0
// reports nothing while the window answers.
#include <gtest/gtest.h>

#include "tests/crashreport/ReporterFixture.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"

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

TEST_F(WatchdogTest, AFreezeOfTwoPeriodsGivesTwoReports) {
    Watch(1);
    Sleep(2600);  // the main thread answers nothing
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
