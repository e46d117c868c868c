// Modal forms, closed by their own timers: ShowModal answers ModalResult,
// disables the other windows meanwhile and enables them afterwards; Close
// gives mrCancel; OnClose with caNone keeps the form open; a visible form
// cannot be made modal; Release frees a form once its messages are done,
// and a form released inside its own modal loop ends the loop as a cancel
// and is freed only after ShowModal has returned.
#include <gtest/gtest.h>

#include <memory>

#include "tests/vcl/FormTestSupport.h"
#include "vcl/ExtCtrls.h"

namespace {

// A dialog that acts from its own timer, as a user would: each tick runs
// Step with the tick's number.
class TDialog : public TForm {
public:
    explicit TDialog(TComponent* owner) : TForm(owner), timer_(new TTimer(this)) {
        SetBorderStyle(bsNone);
        SetBounds(400, 300, 120, 80);
        timer_->SetInterval(30);
        timer_->SetEnabled(false);
        timer_->SetOnTimer(TNotifyEvent::Of<&TDialog::Tick>(this));
        OnClose = TCloseEvent::Of<&TDialog::Closing>(this);
    }
    int Run() {
        timer_->SetEnabled(true);
        int result = ShowModal();
        timer_->SetEnabled(false);
        return result;
    }
    void Tick(TObject*) {
        ++ticks;
        if (ticks == 1) ownerEnabledWhileModal = owner && IsWindowEnabled(owner->Handle()) != FALSE;
        if (Step) Step(this, ticks);
    }
    void Closing(TObject*, TCloseAction& action) {
        ++closes;
        if (keepOpenOnce) {
            keepOpenOnce = false;
            action = caNone;
        }
    }

    void (*Step)(TDialog* self, int tick) = nullptr;
    TForm* owner = nullptr;
    bool ownerEnabledWhileModal = true;
    bool keepOpenOnce = false;
    int ticks = 0;
    int closes = 0;

private:
    TTimer* timer_;
};

TEST(ModalForm, ModalResultEndsTheLoopAndOtherWindowsAreDisabledMeanwhile) {
    std::unique_ptr<TForm> other(NewTestForm(100, 100, 80, 60));
    ShowAndPaint(other.get());
    std::unique_ptr<TDialog> dialog(new TDialog(Application));
    dialog->owner = other.get();
    dialog->keepOpenOnce = true;
    dialog->Step = [](TDialog* self, int tick) {
        if (tick == 2 || tick == 4) self->SetModalResult(mrOk);
    };

    EXPECT_EQ(dialog->Run(), mrOk);
    EXPECT_FALSE(dialog->ownerEnabledWhileModal);
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
    EXPECT_FALSE(dialog->Visible());
    EXPECT_GE(dialog->ticks, 4) << "OnClose with caNone kept the form open after the first result";
    EXPECT_EQ(dialog->closes, 2);
    EXPECT_FALSE(dialog->Modal());

    // Close on a modal form cancels it; the form can be shown again.
    dialog->ticks = 0;
    dialog->Step = [](TDialog* self, int tick) {
        if (tick == 1) self->Close();
    };
    EXPECT_EQ(dialog->Run(), mrCancel);
    EXPECT_EQ(dialog->closes, 3);
}

// Ends the application's loops after a time limit, for a modal loop that
// the code under test would never end; Fired tells whether it had to.
class TLoopWatchdog {
public:
    explicit TLoopWatchdog(UINT limitMs) {
        fired_ = false;
        timer_ = SetTimer(nullptr, 0, limitMs, &TLoopWatchdog::Fire);
    }
    ~TLoopWatchdog() { KillTimer(nullptr, timer_); }
    bool Fired() const { return fired_; }

private:
    static void CALLBACK Fire(HWND, UINT, UINT_PTR, DWORD) {
        fired_ = true;
        Application->Terminate();
    }
    static bool fired_;
    UINT_PTR timer_;
};
bool TLoopWatchdog::fired_ = false;

TEST(ModalForm, FormReleasedDuringItsModalLoopEndsItAsACancelAndIsFreedAfterwards) {
    struct Case {
        const char* when;
        bool before;  // released just before ShowModal, else from its own timer
    };
    for (const Case& c : {Case{"from a handler while modal", false}, Case{"just before ShowModal", true}}) {
        SCOPED_TRACE(c.when);
        std::unique_ptr<TForm> other(NewTestForm(100, 100, 80, 60));
        ShowAndPaint(other.get());
        auto* dialog = new TDialog(Application);
        dialog->Step = [](TDialog* self, int tick) {
            if (tick == 2) self->Release();
        };
        if (c.before) {
            dialog->Step = nullptr;
            dialog->Release();
        }
        int result;
        bool hung;
        {
            TLoopWatchdog watchdog(3000);
            result = dialog->Run();
            hung = watchdog.Fired();
        }
        ASSERT_FALSE(hung) << "the modal loop did not end";
        EXPECT_EQ(result, mrCancel);
        EXPECT_TRUE(IsWindowEnabled(other->Handle()));
        EXPECT_TRUE(Screen->HasForm(dialog)) << "freed only once ShowModal has returned";
        EXPECT_FALSE(dialog->Modal());
        EXPECT_TRUE(PumpUntil([dialog] { return !Screen->HasForm(dialog); }));
    }
}

TEST(ModalForm, VisibleFormCannotBeMadeModal) {
    std::unique_ptr<TForm> form(NewTestForm(100, 100, 80, 60));
    form->Show();
    EXPECT_THROW(form->ShowModal(), EInvalidOperation);
    form->Hide();
}

TEST(ModalForm, ReleaseFreesTheFormAfterItsPendingMessages) {
    struct TRecorder : TObject {
        void Destroyed(TObject*) { ++destroyed; }
        int destroyed = 0;
    } recorder;
    TForm* form = new TForm(Application);
    form->OnDestroy = TNotifyEvent::Of<&TRecorder::Destroyed>(&recorder);
    form->HandleNeeded();
    int count = Screen->FormCount();
    form->Release();
    EXPECT_TRUE(Screen->HasForm(form));
    EXPECT_TRUE(PumpUntil([form] { return !Screen->HasForm(form); }));
    EXPECT_EQ(recorder.destroyed, 1);
    EXPECT_EQ(Screen->FormCount(), count - 1);
}

}  // namespace
