// The press states that the speed button and the region speed button share,
// driven through one table by real mouse messages for both classes: a press
// and its release, a drag out and back, a release outside, a capture that
// another window takes, a button disabled during its press, the right
// button, and held-down group members with and without AllowAllUp; and what
// each class's hot flag does through a press.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "ControlFormFixture.h"
#include "controls/RegionControls.h"
#include "controls/SpeedButtons.h"
#include "tests/support/Input.h"
#include "vcl/Forms.h"

namespace {

// What each class calls the press in progress and the hot flag.
bool Pressing(const TepSpeedButton* b) { return b->Dragging(); }
bool Pressing(const TepRegionSpeedButton* b) { return b->Tracking(); }
bool Hot(const TepSpeedButton* b) { return b->Hot(); }
bool Hot(const TepRegionSpeedButton* b) { return b->MouseInControl(); }

struct TClickCount : TObject {
    int Clicks = 0;
    void Clicked(TObject*) { ++Clicks; }
};

enum TAction {
    Press,         // the left button down in the middle
    MoveOut,       // the pointer beside the button, the left button held
    MoveIn,        // back in the middle, the left button held
    ReleaseIn,     // the left button up in the middle
    ReleaseOut,    // the left button up beside the button
    CaptureTaken,  // another window takes the mouse capture
    Disable,       // disabled, then painted
    Enable,        // enabled again, then painted
    RightPress,    // the right button down in the middle
    RightRelease,  // the right button up in the middle
};

// What the button shows after a step, and the clicks so far.
struct TStep {
    TAction action;
    TButtonState state;
    bool pressing;
    int clicks;
};

// How the button stands before the first step.
struct TStart {
    int group;
    bool allowAllUp;
    bool down;
};
constexpr TStart Lone{0, false, false};
constexpr TStart Member{1, false, false};
constexpr TStart HeldDown{1, false, true};
constexpr TStart HeldDownAllowAllUp{1, true, true};

struct TCase {
    const char* name;
    TStart start;
    std::vector<TStep> steps;
    bool down;  // Down after the last step
};

const TCase Cases[] = {
    {"a press and its release inside click once",
     Lone,
     {{Press, bsDown, true, 0}, {ReleaseIn, bsUp, false, 1}},
     false},
    {"dragged out and back in, the release clicks",
     Lone,
     {{Press, bsDown, true, 0},
      {MoveOut, bsUp, true, 0},
      {MoveIn, bsDown, true, 0},
      {ReleaseIn, bsUp, false, 1}},
     false},
    {"released outside: no click",
     Lone,
     {{Press, bsDown, true, 0}, {MoveOut, bsUp, true, 0}, {ReleaseOut, bsUp, false, 0}},
     false},
    {"a capture taken mid-press ends the press without a click, and the next press clicks",
     Lone,
     {{Press, bsDown, true, 0},
      {CaptureTaken, bsUp, false, 0},
      {ReleaseIn, bsUp, false, 0},
      {Press, bsDown, true, 0},
      {ReleaseIn, bsUp, false, 1}},
     false},
    {"disabled mid-press: the press ends without a click",
     Lone,
     {{Press, bsDown, true, 0},
      {Disable, bsDisabled, false, 0},
      {ReleaseIn, bsDisabled, false, 0},
      {Enable, bsUp, false, 0}},
     false},
    {"the right button starts no press",
     Lone,
     {{RightPress, bsUp, false, 0}, {RightRelease, bsUp, false, 0}},
     false},
    {"a group member goes down at the release inside",
     Member,
     {{Press, bsDown, true, 0}, {ReleaseIn, bsExclusive, false, 1}},
     true},
    {"a held-down member dragged out and released outside stays held down",
     HeldDown,
     {{Press, bsExclusive, true, 0}, {MoveOut, bsExclusive, true, 0}, {ReleaseOut, bsExclusive, false, 0}},
     true},
    {"a held-down member without AllowAllUp stays down when clicked",
     HeldDown,
     {{Press, bsExclusive, true, 0}, {ReleaseIn, bsExclusive, false, 1}},
     true},
    {"a held-down member with AllowAllUp comes up when clicked",
     HeldDownAllowAllUp,
     {{Press, bsExclusive, true, 0}, {ReleaseIn, bsUp, false, 1}},
     false},
    {"a held-down member keeps its state when the capture goes",
     HeldDown,
     {{Press, bsExclusive, true, 0}, {CaptureTaken, bsExclusive, false, 0}},
     true},
    {"a held-down member disabled mid-press is held down again when enabled",
     HeldDown,
     {{Press, bsExclusive, true, 0},
      {Disable, bsDisabled, false, 0},
      {ReleaseIn, bsDisabled, false, 0},
      {Enable, bsExclusive, false, 0}},
     true},
};

template <typename TButton>
class PressTrackingTest : public TFormFixture {
protected:
    PressTrackingTest() : TFormFixture(80, 80, 200, 100, clBtnFace) {}

    // Mouse messages to the form at a point of the 40 x 30 button at (20, 20).
    void Mouse(UINT message, int x, int y, WPARAM keys = 0) {
        SendMouse(form->Handle(), message, 20 + x, 20 + y, keys);
    }

    void Do(TButton* b, TAction action) {
        switch (action) {
            case Press:
                Mouse(WM_MOUSEMOVE, 20, 15);
                Mouse(WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
                break;
            case MoveOut:
                Mouse(WM_MOUSEMOVE, 70, 15, MK_LBUTTON);
                break;
            case MoveIn:
                Mouse(WM_MOUSEMOVE, 20, 15, MK_LBUTTON);
                break;
            case ReleaseIn:
                Mouse(WM_LBUTTONUP, 20, 15);
                break;
            case ReleaseOut:
                Mouse(WM_LBUTTONUP, 70, 15);
                break;
            case CaptureTaken:
                SetCapture(other_);
                ReleaseCapture();
                break;
            case Disable:
                b->SetEnabled(false);
                PaintOf(b);
                break;
            case Enable:
                b->SetEnabled(true);
                PaintOf(b);
                break;
            case RightPress:
                Mouse(WM_MOUSEMOVE, 20, 15);
                Mouse(WM_RBUTTONDOWN, 20, 15, MK_RBUTTON);
                break;
            case RightRelease:
                Mouse(WM_RBUTTONUP, 20, 15);
                break;
        }
    }

    void Run(const TCase& c) {
        SCOPED_TRACE(c.name);
        auto* b = Place<TButton>(20, 20, 40, 30);
        // A second member for the group to broadcast to.
        auto* peer = Place<TButton>(120, 20, 40, 30);
        b->SetGroupIndex(c.start.group);
        peer->SetGroupIndex(c.start.group);
        b->SetAllowAllUp(c.start.allowAllUp);
        b->SetDown(c.start.down);
        TClickCount count;
        b->OnClick = TNotifyEvent::Of<&TClickCount::Clicked>(&count);
        Show();
        if (!other_) other_ = (new TForm(form))->Handle();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const TStep& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            Do(b, step.action);
            EXPECT_EQ(b->State(), step.state);
            EXPECT_EQ(Pressing(b), step.pressing);
            EXPECT_EQ(count.Clicks, step.clicks);
        }
        EXPECT_EQ(b->Down(), c.down);
        EXPECT_FALSE(peer->Down());
        delete b;
        delete peer;
    }

private:
    HWND other_ = nullptr;
};

using ButtonClasses = ::testing::Types<TepSpeedButton, TepRegionSpeedButton>;
TYPED_TEST_SUITE(PressTrackingTest, ButtonClasses);

TYPED_TEST(PressTrackingTest, PressTable) {
    for (const TCase& c : Cases) this->Run(c);
}

// The hot flag through a press of a button that is not flat: the speed
// button's follows the pointer, pressed or not; the region button's is a
// flat button's hover only and stays off.
TYPED_TEST(PressTrackingTest, HotFlagThroughAPress) {
    const bool follows = std::is_same<TypeParam, TepSpeedButton>::value;
    auto* b = this->template Place<TypeParam>(20, 20, 40, 30);
    this->Show();
    const struct {
        TAction action;
        bool hot;
    } steps[] = {{Press, follows}, {MoveOut, false}, {MoveIn, follows}, {ReleaseIn, follows}};
    for (const auto& step : steps) {
        this->Do(b, step.action);
        EXPECT_EQ(Hot(b), step.hot) << "after action " << step.action;
    }
}

}  // namespace
