// Modal forms, closed by their own timers: ShowModal answers ModalResult,
// disables the other windows meanwhile and enables them afterwards; Close
// gives mrCancel; OnClose with caNone keeps the form open; a visible form
// cannot be made modal; Release frees a form once its messages are done.
#include <gtest/gtest.h>

#include <memory>

#include "tests/vcl/forms_support.h"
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
