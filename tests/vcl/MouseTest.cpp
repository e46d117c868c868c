// Mouse routing to graphic controls through their parent's window: the
// topmost control under the point gets the message in its own coordinates,
// a press captures the mouse for the control, a click needs the release
// inside it, and CM_MOUSEENTER / CM_MOUSELEAVE follow the mouse (only the
// captured control hears of it while it holds the capture).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/Input.h"
#include "tests/vcl/FormTestSupport.h"

namespace {

// Writes down what reaches it.
class TProbe : public TGraphicControl {
public:
    TProbe(TComponent* owner, const char* name, std::vector<std::string>& log)
        : TGraphicControl(owner), log_(log) {
        SetName(name);
        OnClick = TNotifyEvent::Of<&TProbe::Clicked>(this);
        OnDblClick = TNotifyEvent::Of<&TProbe::DoubleClicked>(this);
        OnMouseDown = TMouseEvent::Of<&TProbe::Down>(this);
        OnMouseUp = TMouseEvent::Of<&TProbe::Up>(this);
        OnMouseMove = TMouseMoveEvent::Of<&TProbe::Moved>(this);
    }
    void Dispatch(TMessage& m) override {
        if (m.Msg == CM_MOUSEENTER) log_.push_back(Name() + " enter");
        if (m.Msg == CM_MOUSELEAVE) log_.push_back(Name() + " leave");
        TGraphicControl::Dispatch(m);
    }
    void Clicked(TObject*) { log_.push_back(Name() + " click"); }
    void DoubleClicked(TObject*) { log_.push_back(Name() + " dblclick"); }
    void Down(TObject*, TMouseButton, TShiftState shift, int x, int y) {
        log_.push_back(Name() + " down " + std::to_string(x) + "," + std::to_string(y) +
                       (shift.Contains(ssDouble) ? " double" : ""));
    }
    void Up(TObject*, TMouseButton, TShiftState, int x, int y) {
        log_.push_back(Name() + " up " + std::to_string(x) + "," + std::to_string(y));
    }
    void Moved(TObject*, TShiftState, int x, int y) { LastMove = TPoint(x, y); }
    TPoint LastMove{-1, -1};

private:
    std::vector<std::string>& log_;
};

// Two overlapping probes on a form: a (10,10)-(60,60), b above it at
// (40,40)-(90,90).
class MouseRouting : public testing::Test {
protected:
    static void SetUpTestSuite() {
        form_ = NewTestForm(200, 200, 150, 120, clWhite);
        ShowAndPaint(form_);
    }
    static void TearDownTestSuite() {
        delete form_;
        form_ = nullptr;
    }
    void SetUp() override {
        a_ = new TProbe(form_, "a", log_);
        a_->SetBounds(10, 10, 50, 50);
        a_->SetParent(form_);
        b_ = new TProbe(form_, "b", log_);
        b_->SetBounds(40, 40, 50, 50);
        b_->SetParent(form_);
        Move(120, 100);  // start outside both
        log_.clear();
    }
    void TearDown() override {
        ReleaseCapture();
        delete b_;
        delete a_;
    }
    // The real cursor goes along, so that what the system reports agrees.
    void Move(int x, int y, WPARAM keys = 0) {
        POINT p{x, y};
        ClientToScreen(form_->Handle(), &p);
        SetCursorPos(p.x, p.y);
        SendMouse(form_->Handle(), WM_MOUSEMOVE, x, y, keys);
    }
    HWND wnd() const { return form_->Handle(); }

    static TForm* form_;
    TProbe* a_ = nullptr;
    TProbe* b_ = nullptr;
    std::vector<std::string> log_;
};
TForm* MouseRouting::form_ = nullptr;

using Log = std::vector<std::string>;

TEST_F(MouseRouting, TopmostControlGetsTheMessageInItsOwnCoordinates) {
    Move(50, 50);  // both lie here; b is above
    EXPECT_EQ(b_->LastMove, TPoint(10, 10));
    EXPECT_EQ(a_->LastMove, TPoint(-1, -1));
    Move(20, 25);
    EXPECT_EQ(a_->LastMove, TPoint(10, 15));

    b_->SetEnabled(false);  // a disabled control lets the mouse through
    Move(50, 50);
    EXPECT_EQ(a_->LastMove, TPoint(40, 40));
}

TEST_F(MouseRouting, ClickNeedsPressAndReleaseInsideTheCapturingControl) {
    Move(20, 20);
    SendMouse(wnd(), WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_EQ(GetCaptureControl(), a_);
    EXPECT_EQ(GetCapture(), wnd());
    // While captured, messages outside the control still reach it.
    Move(100, 90, MK_LBUTTON);
    EXPECT_EQ(a_->LastMove, TPoint(90, 80));
    EXPECT_EQ(b_->LastMove, TPoint(-1, -1));
    SendMouse(wnd(), WM_LBUTTONUP, 100, 90);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(log_, (Log{"a enter", "a down 10,10", "a leave", "a up 90,80"}))
        << "released outside: no click";

    log_.clear();
    Click(wnd(), 20, 20);
    EXPECT_EQ(log_, (Log{"a enter", "a down 10,10", "a click", "a up 10,10"}));

    // The second press of a double click: OnDblClick and a press with
    // ssDouble, and no click on its release.
    log_.clear();
    SendMouse(wnd(), WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
    SendMouse(wnd(), WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(log_, (Log{"a dblclick", "a down 10,10 double", "a up 10,10"}));
}

TEST_F(MouseRouting, EnterAndLeaveFollowTheMouseAcrossControls) {
    Move(20, 20);
    Move(25, 25);
    Move(70, 70);
    Move(120, 100);
    EXPECT_EQ(log_, (Log{"a enter", "a leave", "b enter", "b leave"}));

    // Leaving the window altogether: the system's leave notification.
    log_.clear();
    Move(20, 20);
    SetCursorPos(2, 2);
    EXPECT_TRUE(PumpUntil([&] { return log_.size() == 2; }, 3000));
    EXPECT_EQ(log_, (Log{"a enter", "a leave"}));
}

TEST_F(MouseRouting, OnlyTheCapturingControlHearsOfEnterAndLeave) {
    Move(20, 20);
    SendMouse(wnd(), WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Move(70, 70, MK_LBUTTON);  // over b, but a holds the capture
    Move(20, 20, MK_LBUTTON);
    SendMouse(wnd(), WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(log_, (Log{"a enter", "a down 10,10", "a leave", "a enter", "a click", "a up 10,10"}));
}

TEST_F(MouseRouting, FreedControlIsForgottenAsMouseAndCaptureControl) {
    Move(70, 70);
    SendMouse(wnd(), WM_LBUTTONDOWN, 70, 70, MK_LBUTTON);
    ASSERT_EQ(GetCaptureControl(), b_);
    delete b_;
    b_ = nullptr;
    EXPECT_EQ(GetCaptureControl(), nullptr);
    SendMouse(wnd(), WM_LBUTTONUP, 70, 70);
    Move(20, 20);
    EXPECT_EQ(log_, (Log{"b enter", "b down 30,30", "a enter"}));
}

}  // namespace
