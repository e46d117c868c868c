// Keyboard routing through the application's message loop: with KeyPreview
// the form sees a key before the focused control and may use it up; dialog
// keys the control does not want go to the form (Tab moves the focus, with
// OnExit / OnEnter and CM_FOCUSCHANGED); characters pass CM_DIALOGCHAR
// first, where a control may take them as its accelerator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/vcl/FormTestSupport.h"

namespace {

using Log = std::vector<std::string>;

// A focusable window that writes down its keys, focus changes and the
// focus notifications it hears.
class TKeyProbe : public TCustomControl {
public:
    TKeyProbe(TComponent* owner, const char* name, Log& log) : TCustomControl(owner), log_(log) {
        SetName(name);
        SetTabStop(true);
        OnKeyDown = TKeyEvent::Of<&TKeyProbe::Down>(this);
        OnKeyPress = TKeyPressEvent::Of<&TKeyProbe::Press>(this);
        OnEnter = TNotifyEvent::Of<&TKeyProbe::Entered>(this);
        OnExit = TNotifyEvent::Of<&TKeyProbe::Exited>(this);
    }
    void Dispatch(TMessage& m) override {
        if (m.Msg == CM_FOCUSCHANGED) FocusNotice = reinterpret_cast<TWinControl*>(m.LParam);
        TCustomControl::Dispatch(m);
    }
    void Down(TObject*, WORD& key, TShiftState) { log_.push_back(Name() + " down " + std::to_string(key)); }
    void Press(TObject*, char& key) { log_.push_back(Name() + " press " + std::string(1, key)); }
    void Entered(TObject*) { log_.push_back(Name() + " enter"); }
    void Exited(TObject*) { log_.push_back(Name() + " exit"); }
    TWinControl* FocusNotice = nullptr;

private:
    Log& log_;
};

// Takes the character 'k' as its accelerator.
class TAccelerator : public TGraphicControl {
public:
    explicit TAccelerator(TComponent* owner) : TGraphicControl(owner) {}
    void Dispatch(TMessage& m) override {
        if (m.Msg == CM_DIALOGCHAR && m.WParam == 'k') {
            ++Used;
            m.Result = 1;
            return;
        }
        TGraphicControl::Dispatch(m);
    }
    int Used = 0;
};

Log keyLog;

// Its handlers write to the same log; F6 it uses up.
class TKeyForm : public TForm {
public:
    explicit TKeyForm(TComponent* owner) : TForm(owner) {
        OnKeyDown = TKeyEvent::Of<&TKeyForm::FormDown>(this);
        OnKeyPress = TKeyPressEvent::Of<&TKeyForm::FormPress>(this);
    }
    void FormDown(TObject*, WORD& key, TShiftState) {
        keyLog.push_back("form down " + std::to_string(key));
        if (key == VK_F6) key = 0;
    }
    void FormPress(TObject*, char& key) { keyLog.push_back("form press " + std::string(1, key)); }
};

class KeyRouting : public testing::Test {
protected:
    static void SetUpTestSuite() {
        form_ = NewTestForm<TKeyForm>(320, 200, 200, 100, clWhite);
        first_ = new TKeyProbe(form_, "first", log_);
        first_->SetBounds(10, 10, 50, 50);
        first_->SetParent(form_);
        second_ = new TKeyProbe(form_, "second", log_);
        second_->SetBounds(80, 10, 50, 50);
        second_->SetParent(form_);
        accel_ = new TAccelerator(form_);
        accel_->SetParent(form_);
        ShowAndPaint(form_);
    }
    static void TearDownTestSuite() {
        delete form_;
        form_ = nullptr;
    }
    void SetUp() override {
        form_->SetKeyPreview(true);
        first_->SetFocus();
        PumpUntil([] { return first_->Focused(); });
        PumpFor(20);
        log_.clear();
    }

    // Posts a key to the focused window and handles it as the loop does.
    static void Post(UINT msg, WPARAM key) {
        PostMessageA(GetFocus(), msg, key, 1 | (MapVirtualKeyA(static_cast<UINT>(key), 0) << 16));
        PumpFor(30);
    }

    static TKeyForm* form_;
    static TKeyProbe* first_;
    static TKeyProbe* second_;
    static TAccelerator* accel_;
    static Log& log_;
};
TKeyForm* KeyRouting::form_ = nullptr;
TKeyProbe* KeyRouting::first_ = nullptr;
TKeyProbe* KeyRouting::second_ = nullptr;
TAccelerator* KeyRouting::accel_ = nullptr;
Log& KeyRouting::log_ = keyLog;

TEST_F(KeyRouting, FormWithKeyPreviewSeesKeysFirstAndMayUseThemUp) {
    ASSERT_EQ(GetFocus(), first_->Handle());
    Post(WM_KEYDOWN, VK_F5);
    Post(WM_CHAR, 'a');
    Post(WM_KEYDOWN, VK_F6);
    EXPECT_EQ(log_,
              (Log{"form down 116", "first down 116", "form press a", "first press a", "form down 117"}));

    log_.clear();
    form_->SetKeyPreview(false);
    Post(WM_KEYDOWN, VK_F6);
    Post(WM_CHAR, 'b');
    EXPECT_EQ(log_, (Log{"first down 117", "first press b"}));
}

TEST_F(KeyRouting, TabMovesTheFocusToTheNextControlWithEnterAndExit) {
    Post(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), second_->Handle());
    EXPECT_EQ(form_->ActiveControl(), second_);
    EXPECT_EQ(first_->FocusNotice, second_) << "CM_FOCUSCHANGED reaches every control";
    // The tab key itself is used up on the way: no key event.
    EXPECT_EQ(log_, (Log{"first exit", "second enter"}));

    log_.clear();
    second_->SetTabOrder(0);  // now first in the tab order
    Post(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), first_->Handle());
    second_->SetTabOrder(1);
}

TEST_F(KeyRouting, DialogCharacterTakenByAControlNeverReachesTheKeyHandlers) {
    int before = accel_->Used;
    Post(WM_CHAR, 'k');
    Post(WM_CHAR, 'j');
    EXPECT_EQ(accel_->Used, before + 1);
    EXPECT_EQ(log_, (Log{"form press j", "first press j"}));
}

TEST_F(KeyRouting, SelectFirstFocusesTheFirstTabStopInTabOrder) {
    second_->SetFocus();
    PumpUntil([] { return second_->Focused(); });
    EXPECT_TRUE(form_->SelectFirst());
    EXPECT_EQ(GetFocus(), first_->Handle());

    // Without a tab stop the first control is passed over.
    first_->SetTabStop(false);
    second_->SetFocus();
    EXPECT_TRUE(form_->SelectFirst());
    EXPECT_EQ(GetFocus(), second_->Handle());
    first_->SetTabStop(true);

    // A control without focusable children focuses nothing.
    EXPECT_FALSE(first_->SelectFirst());
    EXPECT_EQ(GetFocus(), second_->Handle());
}

TEST(Accelerators, TheCharacterAfterASingleAmpersandInAnyCase) {
    struct Case {
        const char* caption;
        WPARAM key;
        bool accel;
    } cases[] = {
        {"&Open", 'O', true},   {"&Open", 'o', true},   {"Op&en", 'E', true},   {"Open", 'O', false},
        {"&&Open", 'O', false}, {"&&Open", '&', false}, {"a && &b", 'B', true}, {"&a &b", 'b', false},
        {"Open&", 'O', false},  {"", 'O', false},       {"&1", '1', true},      {"&O", 'O' + 0x100, false},
        {"&\xe4", 0xC4, true},  // ANSI letters in either case
    };
    for (const Case& c : cases) EXPECT_EQ(IsAccel(c.key, c.caption), c.accel) << c.caption << " " << c.key;
}

}  // namespace
