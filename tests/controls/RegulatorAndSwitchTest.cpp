// The fader and the switch: dragging by real mouse messages with the timer
// ticked by the test, presses off the knob, values beyond the range, equal
// bounds, no travel, capture loss, loading a form text, the window regions,
// the knob read from pixels, and the switch's size, clicks, states and its
// height under alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFormFixture.h"
#include "controls/RegulatorAndSwitch.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

// Tests a vertical fader and a two-state switch placed on a fixture form painted in kBack. The
// fader is driven by real mouse messages, and the test sends WM_TIMER id 1 itself, so each drag
// step is applied exactly when asked; OnChange values are collected in a TSeen sink. Other tests
// cover clamping, bound changes, knob placement without travel, capture loss, frame-width limits,
// regions and screen pixels, GDI objects across resizes, and loading from form text through a
// published demo form. The switch tests cover its width-driven size, toggling and alignment.
constexpr TColor kBack = static_cast<TColor>(0x806020);

// A form to load regulators into, with a handler the stream can name.
class TfrmRegulatorDemo : public TForm {
public:
    // Lets the form reader create this class by name and find its published handler.
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TForm::TForm;

    // Counts OnChange events that reach the form through the handler named in the stream.
    int Changes = 0;
    void regChange(TObject*) { ++Changes; }

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TfrmRegulatorDemo> p(info);
        // Publishing the method by name is what lets "OnChange = regChange" in the form text bind.
        p.Method<&TfrmRegulatorDemo::regChange>("regChange");
    }
};
const TClassInfo TfrmRegulatorDemo::ClassInfo{"TfrmRegulatorDemo", &TForm::ClassInfo,
                                              VirtualCreate<TfrmRegulatorDemo>, &TfrmRegulatorDemo::Publish};

// What the events report.
struct TSeen : TObject {
    std::vector<int> values;
    std::string events;
    int downs = 0;
    // Records the fader's Value at the moment OnChange fires; the sender must be a TepRegulator.
    void Changed(TObject* sender) { values.push_back(static_cast<TepRegulator*>(sender)->Value()); }
    void On(TObject*) { events.push_back('1'); }
    void Off(TObject*) { events.push_back('0'); }
    // Counts OnMouseDown calls only; the arguments are ignored.
    void Down(TObject*, TMouseButton, TShiftState, int, int) { ++downs; }
};

// Does the window's region cover exactly the rounded rectangle of the
// plate? Compared by their difference: Wine's EqualRgn also compares how the
// bands are split.
bool HasPlateRegion(HWND window, int w, int h) {
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(window, actual) != ERROR;
    // The corner ellipse is w by w, so both ends of the plate are half-circles.
    HRGN expected = CreateRoundRectRgn(0, 0, w, h, w, w);
    // The XOR of the two regions is empty only when they cover the same pixels; the result is
    // false when the window has no region.
    const bool same = has && CombineRgn(expected, expected, actual, RGN_XOR) == NULLREGION;
    DeleteObject(actual);
    DeleteObject(expected);
    return same;
}

class RegulatorTest : public TFormFixture {
protected:
    RegulatorTest() : TFormFixture(60, 60, 300, 260, kBack) {}

    // The default 30×150 gives radius 15 and knob travel from y 135 to y 15, which is 120 pixels
    // for values 0..100.
    TepRegulator* Regulator(int w = 30, int h = 150) {
        auto* r = Place<TepRegulator>(10, 10, w, h);
        r->OnChange = TNotifyEvent::Of<&TSeen::Changed>(&seen);
        return r;
    }
    // A pointer move with the left button held, then one timer tick.
    static void MoveAndTick(TepRegulator* r, int x, int y) {
        SendMouse(r->Handle(), WM_MOUSEMOVE, x, y, MK_LBUTTON);
        // The knob moves only on this tick, not on the pointer move itself.
        SendMessageA(r->Handle(), WM_TIMER, 1, 0);
    }

    TSeen seen;
    std::vector<int>& values = seen.values;
};

TEST_F(RegulatorTest, DragFromBottomToTopRunsTheWholeRange) {
    TepRegulator* r = Regulator();
    Show();
    ASSERT_EQ(r->Radius(), 15);
    ASSERT_EQ(r->KnobY(), 135);
    // Pressing on the knob's centre starts the drag with no offset between the pointer and the
    // knob.
    SendMouse(r->Handle(), WM_LBUTTONDOWN, 15, 135, MK_LBUTTON);
    ASSERT_TRUE(r->Dragging());
    int ticks = 0;
    for (int y = 135; y >= -20; y -= 7) {
        MoveAndTick(r, 15, y);
        // A tick without a pointer change moves nothing and raises nothing.
        SendMessageA(r->Handle(), WM_TIMER, 1, 0);
        ++ticks;
        EXPECT_GE(r->KnobY(), 15);
        EXPECT_LE(r->KnobY(), 135);
        if (y == 75) {
            EXPECT_EQ(r->Value(), 50);  // half the travel, half the range
        }
    }
    EXPECT_EQ(r->KnobY(), 15);
    EXPECT_EQ(r->Value(), 100);
    ASSERT_FALSE(values.empty());
    // Each step sends two ticks, but only pointer changes raise OnChange, so there are fewer
    // values than ticks.
    EXPECT_LT(values.size(), size_t(2 * ticks));
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]) << "change " << i;
    EXPECT_EQ(values.back(), 100);

    // Held at the top: the knob moves again only once the pointer comes back
    // past y 9, where the knob reached the limit.
    const size_t before = values.size();
    // y 5 is above y 9, where the knob hit the top, so nothing moves and no event is raised.
    MoveAndTick(r, 15, 5);
    EXPECT_EQ(r->KnobY(), 15);
    EXPECT_EQ(values.size(), before);
    // Measured from y 9, y 19 is 10 pixels down: the knob goes to 15 + 10 = 25, and Value becomes
    // (135 - 25) * 100 / 120 = 91.67, kept as 91.
    MoveAndTick(r, 15, 19);
    EXPECT_EQ(r->KnobY(), 25);
    EXPECT_EQ(r->Value(), 91);

    SendMouse(r->Handle(), WM_LBUTTONUP, 15, 19);
    EXPECT_FALSE(r->Dragging());
    // KillTimer fails when the timer no longer exists, so false shows that the release ended timer
    // 1.
    EXPECT_FALSE(KillTimer(r->Handle(), 1)) << "the release stops the timer";
}

TEST_F(RegulatorTest, PressesOffTheKnobStartNothing) {
    TepRegulator* r = Regulator();
    int& downs = seen.downs;
    r->OnMouseDown = TMouseEvent::Of<&TSeen::Down>(&seen);
    Show();
    struct Case {
        UINT message;
        int x, y;
    } cases[] = {
        {WM_LBUTTONDOWN, 15, 20},   // on the slot, far above the knob
        {WM_LBUTTONDOWN, 2, 122},   // beside the knob's circle
        {WM_RBUTTONDOWN, 15, 135},  // the right button on the knob
    };
    for (const Case& c : cases) {
        // Each case presses, tries to drag to y 40 and releases; the knob must stay at the bottom.
        SendMouse(r->Handle(), c.message, c.x, c.y, c.message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
        EXPECT_FALSE(r->Dragging()) << c.x << "," << c.y;
        MoveAndTick(r, 15, 40);
        EXPECT_EQ(r->KnobY(), 135);
        SendMouse(r->Handle(), c.message == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, 15, 40);
    }
    EXPECT_EQ(downs, 0) << "other presses are ignored entirely";
    EXPECT_TRUE(values.empty());
    // On the knob's rim still counts.
    SendMouse(r->Handle(), WM_LBUTTONDOWN, 15, 135 - 10, MK_LBUTTON);
    EXPECT_TRUE(r->Dragging());
    EXPECT_EQ(downs, 1);
    SendMouse(r->Handle(), WM_LBUTTONUP, 15, 125);
}

TEST_F(RegulatorTest, SetValueLimitsAndPlacesTheKnob) {
    TepRegulator* r = Regulator();
    Show();
    struct Case {
        int value, expectValue, expectKnob;
        bool change;
    } cases[] = {
        {250, 100, 15, true}, {100, 100, 15, false}, {50, 50, 75, true},
        {25, 25, 105, true},  {-7, 0, 135, true},    {0, 0, 135, false},
    };
    // The cases run in order on one fader: 250 clamps to 100, repeating 100 raises nothing, 50 and
    // 25 put the knob 60 and 30 pixels up from 135, and -7 clamps to 0.
    for (const Case& c : cases) {
        values.clear();
        r->SetValue(c.value);
        EXPECT_EQ(r->Value(), c.expectValue) << c.value;
        EXPECT_EQ(r->KnobY(), c.expectKnob) << c.value;
        EXPECT_EQ(values.size(), c.change ? 1u : 0u) << c.value;
    }
    // Moving a bound raises OnChange even when Value stays.
    values.clear();
    // The maximum goes from 100 to 200 while Value stays 0, and one OnChange is still raised.
    r->SetMaxValue(200);
    EXPECT_EQ(values, std::vector<int>{0});
    r->SetMaxValue(200);
    EXPECT_EQ(values.size(), 1u);
    // A new minimum above Value pulls Value up to 10.
    r->SetMinValue(10);
    EXPECT_EQ(r->Value(), 10);
    EXPECT_EQ(values.size(), 2u);
}

TEST_F(RegulatorTest, EqualBoundsPutTheKnobAtTheBottom) {
    TepRegulator* r = Regulator();
    Show();
    r->SetValue(50);
    // Minimum 40 and then maximum 40 squeeze Value from 50 down to 40.
    r->SetMinValue(40);
    r->SetMaxValue(40);
    EXPECT_EQ(r->Value(), 40);
    r->SetBounds(r->Left(), r->Top(), 30, 120);  // the size change places the knob
    // With no range the knob sits at the bottom: 120 - 15 = 105.
    EXPECT_EQ(r->KnobY(), 105);
    values.clear();
    SendMouse(r->Handle(), WM_LBUTTONDOWN, 15, 105, MK_LBUTTON);
    ASSERT_TRUE(r->Dragging());
    MoveAndTick(r, 15, 50);
    // The knob still follows the pointer, while the value cannot change.
    EXPECT_EQ(r->KnobY(), 50);
    EXPECT_EQ(r->Value(), 40);
    EXPECT_TRUE(values.empty());
    SendMouse(r->Handle(), WM_LBUTTONUP, 15, 50);
}

TEST_F(RegulatorTest, NoTravelKeepsTheKnobInTheMiddle) {
    struct Case {
        int w, h, knob;
    } cases[] = {{30, 30, 15}, {40, 30, 15}, {30, 20, 10}};
    for (const Case& c : cases) {
        TepRegulator* r = Regulator(c.w, c.h);
        Show();
        EXPECT_EQ(r->KnobY(), c.knob) << c.w << "x" << c.h;
        r->SetValue(60);
        EXPECT_EQ(r->KnobY(), c.knob);
        values.clear();
        // Presses on the knob and then drags 6 pixels each way.
        SendMouse(r->Handle(), WM_LBUTTONDOWN, c.w / 2, c.knob, MK_LBUTTON);
        MoveAndTick(r, c.w / 2, c.knob - 6);
        MoveAndTick(r, c.w / 2, c.knob + 6);
        EXPECT_EQ(r->Value(), 60);
        EXPECT_TRUE(values.empty());
        SendMouse(r->Handle(), WM_LBUTTONUP, c.w / 2, c.knob);
        // Deleted so that the next case places a fresh fader at the same spot.
        delete r;
    }
}

TEST_F(RegulatorTest, LosingTheCaptureEndsTheDrag) {
    TepRegulator* r = Regulator();
    Show();
    SendMouse(r->Handle(), WM_LBUTTONDOWN, 15, 135, MK_LBUTTON);
    ASSERT_TRUE(r->Dragging());
    ASSERT_EQ(GetCapture(), r->Handle());
    // Taking the capture away from the fader ends its drag.
    SetCapture(form->Handle());
    EXPECT_FALSE(r->Dragging());
    EXPECT_FALSE(KillTimer(r->Handle(), 1)) << "timer 1 still runs";
    ReleaseCapture();
    // Ticks after the drag has ended move nothing.
    MoveAndTick(r, 15, 60);
    EXPECT_EQ(r->KnobY(), 135);
}

TEST_F(RegulatorTest, FrameWidthOutsideItsRangeIsRefused) {
    TepRegulator* r = Regulator();
    // 0, -1 and 101 fall outside 1..100 and leave the width at its starting 1.
    for (int bad : {0, -1, 101}) {
        r->SetFrameWidth(bad);
        EXPECT_EQ(r->FrameWidth(), 1) << bad;
    }
    r->SetFrameWidth(100);
    EXPECT_EQ(r->FrameWidth(), 100);
}

TEST_F(RegulatorTest, RegionAndKnobOnScreen) {
    TepRegulator* r = Regulator(31, 150);  // an odd width loses a pixel
    r->SetBtnColor(clRed);
    r->SetColor(clSilver);
    Show();
    EXPECT_EQ(r->Width(), 30);
    // The region is the 30×150 rounded plate.
    EXPECT_TRUE(HasPlateRegion(r->Handle(), 30, 150));
    auto shot = CaptureWindow(form->Handle());
    // Form point (10,10) is the fader's own (0,0), which lies outside the rounded top.
    EXPECT_TRUE(SameColor(shot.At(10, 10), kBack)) << "the corner outside the plate shows the form";
    // The knob centre is at fader (15,135); the tolerance of 40 allows for shading.
    EXPECT_TRUE(SameColor(shot.At(10 + 15, 10 + 135), clRed, 40)) << "knob at the bottom";
    EXPECT_FALSE(SameColor(shot.At(10 + 15, 10 + 15), clRed, 40));
    r->SetValue(100);
    // Lets the repaint happen before the screen is captured.
    PumpFor(30);
    shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(SameColor(shot.At(10 + 15, 10 + 15), clRed, 40)) << "knob at the top";
    EXPECT_FALSE(SameColor(shot.At(10 + 15, 10 + 135), clRed, 40));

    // Every size message hands the window a new region and keeps none.
    int step = 0;
    // Twenty runs over widths 30, 32 and 34 and heights 146..150; the count of GDI objects left
    // behind must not grow.
    const int kept = GdiObjectsKeptBy(20, [&] {
        r->SetBounds(r->Left(), r->Top(), 30 + 2 * (step % 3), 150 - (step % 5));
        ++step;
        r->Repaint();
    });
    EXPECT_LE(kept, 0);
}

TEST(RegulatorLoading, RangeAbove100KeptWhateverTheOrder) {
    struct Case {
        const char* props;
        int value, minValue, maxValue, knob;
    } cases[] = {
        {"Value = 500\n MinValue = 200\n MaxValue = 1000\n", 500, 200, 1000, 90},
        {"MaxValue = 1000\n Value = 5000\n MinValue = 200\n", 1000, 200, 1000, 15},
        {"Value = 150\n MaxValue = 300\n", 150, 0, 300, 75},
        {"MinValue = 200\n MaxValue = 1000\n", 200, 200, 1000, 135},
    };
    // The property order varies between cases: Value 500 in 200..1000 is 300/800 of the range, 45
    // of 120 pixels, so the knob is at 135 - 45 = 90; 5000 clamps to 1000; with no Value set,
    // Value is the minimum, 200.
    for (const Case& c : cases) {
        TfrmRegulatorDemo form(Application);
        // The form text names the demo class and wires OnChange to regChange, so Changes counts
        // the events raised through the stream.
        ReadFormText(&form,
                     AnsiString("object frmRegulatorDemo: TfrmRegulatorDemo\n"
                                " object reg: TepRegulator\n Left = 4\n Top = 4\n Width = 30\n Height = 150\n"
                                " OnChange = regChange\n") +
                         c.props + " end\nend\n",
                     "TfrmRegulatorDemo");
        auto* reg = dynamic_cast<TepRegulator*>(form.FindComponent("reg"));
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->Value(), c.value) << c.props;
        EXPECT_EQ(reg->MinValue(), c.minValue) << c.props;
        EXPECT_EQ(reg->MaxValue(), c.maxValue) << c.props;
        EXPECT_EQ(reg->KnobY(), c.knob) << c.props;
        EXPECT_EQ(form.Changes, 0) << "loading raises no OnChange";
        ASSERT_TRUE(reg->OnChange);
        // One step above the minimum is always a real change, so exactly one event is raised.
        reg->SetValue(c.minValue + 1);
        EXPECT_EQ(form.Changes, 1);
    }
    for (const char* bad : {"FrameWidth = 0\n", "FrameWidth = 101\n"}) {
        TfrmRegulatorDemo form(Application);
        // A FrameWidth outside 1..100 in form text fails the read with EReadError.
        EXPECT_THROW(
            ReadFormText(
                &form,
                AnsiString("object frmRegulatorDemo: TfrmRegulatorDemo\n object reg: TepRegulator\n") + bad +
                    " end\nend\n",
                "TfrmRegulatorDemo"),
            EReadError)
            << bad;
    }
}

// ---------------------------------------------------------------------------
// The switch
// ---------------------------------------------------------------------------

class SwitchTest : public TFormFixture {
protected:
    SwitchTest() : TFormFixture(60, 60, 300, 260, kBack) {}

    TepSwitch* Switch(int w = 35, int h = 70) {
        auto* s = Place<TepSwitch>(10, 10, w, h);
        s->OnOn = TNotifyEvent::Of<&TSeen::On>(&seen);
        s->OnOff = TNotifyEvent::Of<&TSeen::Off>(&seen);
        return s;
    }
    TSeen seen;
    std::string& events = seen.events;
};

TEST_F(SwitchTest, SizeFollowsTheWidth) {
    TepSwitch* s = Switch();
    EXPECT_EQ(s->Width(), 35) << "no window, no reshaping";
    EXPECT_EQ(s->Height(), 70);
    Show();
    // Once shown, width 35 drops to the even 34, and height becomes 34 * 3 / 2 = 51.
    EXPECT_EQ(s->Width(), 34);
    EXPECT_EQ(s->Height(), 51);
    EXPECT_TRUE(HasPlateRegion(s->Handle(), 34, 51));
    struct Case {
        int width, w, h;
    } cases[] = {{40, 40, 60}, {41, 40, 60}, {21, 20, 30}, {2, 2, 3}};
    // Each case asks for height 200, which is ignored: width rounds down to even (41 to 40), and
    // height is width * 3 / 2, so width 2 gives 3.
    for (const Case& c : cases) {
        s->SetBounds(s->Left(), s->Top(), c.width, 200);
        EXPECT_EQ(s->Width(), c.w) << c.width;
        EXPECT_EQ(s->Height(), c.h) << c.width;
        EXPECT_TRUE(HasPlateRegion(s->Handle(), c.w, c.h)) << c.width;
    }
    // Resizing raises neither OnOn nor OnOff.
    EXPECT_TRUE(events.empty());
}

TEST_F(SwitchTest, ClickTogglesWithOneEvent) {
    TepSwitch* s = Switch();
    s->SetOnBtnColor(clLime);
    s->SetOffBtnColor(clRed);
    Show();
    const int cx = s->Width() / 2;
    // Pumps messages, captures the form and checks the pixel at row y on the switch's vertical
    // centre line.
    auto knobAt = [&](int y, TColor color) {
        PumpFor(20);
        auto shot = CaptureWindow(form->Handle());
        return SameColor(shot.At(10 + cx, 10 + y), color, 40);
    };
    // In the off state the knob shows at 51 - 17 - 1 = 33, where 17 is 34 / 2.
    EXPECT_TRUE(knobAt(51 - 17 - 1, clRed));
    // A left click inside the shape toggles the state and raises exactly one event.
    Click(s->Handle(), cx, 25);
    EXPECT_EQ(s->State(), sOn);
    EXPECT_EQ(events, "1");
    EXPECT_TRUE(knobAt(17 + 2, clLime));
    EXPECT_FALSE(knobAt(51 - 17 - 1, clRed));
    Click(s->Handle(), cx, 25);
    EXPECT_EQ(s->State(), sOff);
    EXPECT_EQ(events, "10");
    // Outside the rounded shape, and the right button, do nothing.
    Click(s->Handle(), 0, 0);
    Click(s->Handle(), 33, 50);
    SendMouse(s->Handle(), WM_RBUTTONDOWN, cx, 25, MK_RBUTTON);
    SendMouse(s->Handle(), WM_RBUTTONUP, cx, 25);
    EXPECT_EQ(s->State(), sOff);
    EXPECT_EQ(events, "10");
}

TEST_F(SwitchTest, StateAssignmentsRaiseTheirEvent) {
    TepSwitch* s = Switch();
    Show();
    struct Case {
        TState state;
        const char* after;
    } cases[] = {{sOff, "0"}, {sOn, "01"}, {sOn, "011"}, {sOff, "0110"}};
    for (const Case& c : cases) {
        // Each assignment raises its event even when the state is unchanged, as the repeated sOn
        // shows.
        s->SetState(c.state);
        EXPECT_EQ(s->State(), c.state);
        EXPECT_EQ(events, c.after);
    }
    // Frame widths 0 and 101 are refused, and the width stays at 1.
    for (int bad : {0, 101}) {
        s->SetFrameWidth(bad);
        EXPECT_EQ(s->FrameWidth(), 1);
    }
}

TEST_F(SwitchTest, HeightSettlesUnderAlign) {
    struct Case {
        TAlign align;
        int width, expectW;
    } cases[] = {{alLeft, 40, 40}, {alRight, 31, 30}, {alClient, 0, 300}};
    for (const Case& c : cases) {
        // A width of 0 in the table means the default 35, which alClient overrides anyway.
        TepSwitch* s = Switch(c.width ? c.width : 35);
        s->SetAlign(c.align);
        Show();
        // Lets pending alignment and size messages settle before the checks.
        PumpPending();
        EXPECT_EQ(s->Width(), c.expectW) << c.align;
        // Height follows width * 3 / 2 even under alignment: 40 gives 60 and 30 gives 45.
        EXPECT_EQ(s->Height(), c.expectW * 3 / 2) << c.align;
        // The parent grows: alignment and the snap-back must agree again.
        form->SetBounds(form->Left(), form->Top(), 300, 320);
        PumpPending();
        EXPECT_EQ(s->Width(), c.expectW) << c.align;
        EXPECT_EQ(s->Height(), c.expectW * 3 / 2) << c.align;
        EXPECT_TRUE(HasPlateRegion(s->Handle(), c.expectW, c.expectW * 3 / 2)) << c.align;
        // Restored so that the next case starts from the same form size.
        form->SetBounds(form->Left(), form->Top(), 300, 260);
        // Deleted so that the next case places a fresh switch.
        delete s;
    }
}

}  // namespace
