// Every control class of the library under hostile handlers and a hostile
// window: a control that its own mouse or click handler frees touches
// nothing of itself afterwards (the control is made and freed under a
// freed-memory watch, tests/support/FreedMemory, so a use after free faults
// every time), and a press whose capture another window takes ends without
// a click.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ControlFormFixture.h"
#include "controls/AnimatedControls.h"
#include "controls/BitmapButtons.h"
#include "controls/BitmapSlider.h"
#include "controls/ControlBases.h"
#include "controls/EffectButtons.h"
#include "controls/FlatComboBox.h"
#include "controls/FocusButtons.h"
#include "controls/Gauges.h"
#include "controls/GroupBoxes.h"
#include "controls/IndicatorControls.h"
#include "controls/LabelButtons.h"
#include "controls/Labels.h"
#include "controls/LedMeter.h"
#include "controls/MediaButtons.h"
#include "controls/MediaLibrary.h"
#include "controls/RegionControls.h"
#include "controls/RegionForm.h"
#include "controls/RegulatorAndSwitch.h"
#include "controls/RotatedLabel.h"
#include "controls/RunningLabel.h"
#include "controls/ShapedPanels.h"
#include "controls/SimpleControls.h"
#include "controls/SkinnedBoxes.h"
#include "controls/SpeedButtons.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/Input.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"

namespace {

// Every control class the library registers.
const TClass ControlClasses[] = {
    &TepAniImage::ClassInfo,
    &TepRunPanel::ClassInfo,
    &TepRunStr::ClassInfo,
    &TepBitmapButton::ClassInfo,
    &TepRealTimeButton::ClassInfo,
    &TepBlurButton::ClassInfo,
    &TepSphereButton::ClassInfo,
    &TepBadgeButton::ClassInfo,
    &TepBMPSlider::ClassInfo,
    &TEffectGControl::ClassInfo,
    &TEffectCControl::ClassInfo,
    &TButtonGControl::ClassInfo,
    &TButtonGTControl::ClassInfo,
    &TButtonCControl::ClassInfo,
    &TepEfRndBtn::ClassInfo,
    &TepEfBtn::ClassInfo,
    &TepEfTrBtn::ClassInfo,
    &TepEfTrRndBtn::ClassInfo,
    &TFlatComboBox::ClassInfo,
    &TepTransparentBtn::ClassInfo,
    &TepFocusButton::ClassInfo,
    &TepGauge::ClassInfo,
    &TepEffectGauge::ClassInfo,
    &TepGroupBox::ClassInfo,
    &TepOpenBox::ClassInfo,
    &TepIndiButton::ClassInfo,
    &TepNumPanel::ClassInfo,
    &TepIndiGauge::ClassInfo,
    &TepLabelButton::ClassInfo,
    &TepEfButton::ClassInfo,
    &TepColorButton::ClassInfo,
    &TepShadowBtn::ClassInfo,
    &TepCustomLabel::ClassInfo,
    &TepLabel::ClassInfo,
    &TepShadowLabel::ClassInfo,
    &TepTextLabel::ClassInfo,
    &TepBitLabel::ClassInfo,
    &TepWaveLabel::ClassInfo,
    &TLEDMeter::ClassInfo,
    &TepMediaButton::ClassInfo,
    &TepCustomButton::ClassInfo,
    &TepLightLabelButton::ClassInfo,
    &TepMediaPanel::ClassInfo,
    &TepMediaBevel::ClassInfo,
    &TepTracker::ClassInfo,
    &TepMorphing::ClassInfo,
    &TepRegionGraphicControl::ClassInfo,
    &TepRegionSpeedButton::ClassInfo,
    &TepRegionForm::ClassInfo,
    &TepRegulator::ClassInfo,
    &TepSwitch::ClassInfo,
    &TOrLabel::ClassInfo,
    &TRunLabel::ClassInfo,
    &TepImagePanel::ClassInfo,
    &TepRndPanel::ClassInfo,
    &TepEffectRndPanel::ClassInfo,
    &TepShadowPanel::ClassInfo,
    &TepBevel::ClassInfo,
    &TepImage::ClassInfo,
    &TepMoveForm::ClassInfo,
    &TepSplitter::ClassInfo,
    &TepListBox::ClassInfo,
    &TepComboBox::ClassInfo,
    &TepSpeedButton::ClassInfo,
};

// The handlers a press and release raise, by published name: the mouse and
// click events, and what the switch, the open box and the slider's track
// raise on a press.
const char* const MouseEvents[] = {"OnMouseDown", "OnMouseUp", "OnClick", "OnOn", "OnCloseBox", "OnChange"};

// Published handlers of those names that a press does not raise: the list
// and combo boxes click and change on a choice from their lists, the colour
// button's press runs its dialog, which changes it; the LED meter and the
// regulator change with their values.
const struct {
    TClass Class;
    const char* Event;
} NotRaisedByPress[] = {
    {&TFlatComboBox::ClassInfo, "OnClick"},   {&TFlatComboBox::ClassInfo, "OnChange"},
    {&TepListBox::ClassInfo, "OnClick"},      {&TepComboBox::ClassInfo, "OnClick"},
    {&TepComboBox::ClassInfo, "OnChange"},    {&TepColorButton::ClassInfo, "OnMouseDown"},
    {&TepColorButton::ClassInfo, "OnChange"}, {&TLEDMeter::ClassInfo, "OnChange"},
    {&TepRegulator::ClassInfo, "OnChange"},
};

bool RaisedByPress(TClass cls, const char* event) {
    for (const auto& n : NotRaisedByPress)
        if (n.Class == cls && std::string(n.Event) == event) return false;
    return true;
}

// Handlers that free the control that raised them.
class THostileHandlers : public TObject {
public:
    void FreeSender(TObject* Sender) {
        ++Fired;
        Sender->Free();
    }
    void FreeSenderOnMouse(TObject* Sender, TMouseButton, TShiftState, int, int) { FreeSender(Sender); }

    int Fired = 0;
};

TMethod FreeingHandler(THostileHandlers* handlers, const TPropInfo* event) {
    if (event->TypeName == "TMouseEvent")
        return TMouseEvent::Of<&THostileHandlers::FreeSenderOnMouse>(handlers).ToMethod();
    return TNotifyEvent::Of<&THostileHandlers::FreeSender>(handlers).ToMethod();
}

// Where a press lands on the control: on the open box's button, on the
// regulator's knob, in the middle elsewhere.
TPoint PressPoint(TControl* control) {
    if (control->InheritsFrom(&TepOpenBox::ClassInfo)) return TPoint(12, 12);
    return TPoint(control->Width() / 2, control->Height() / 2);
}

class ControlEventsTest : public TFormFixture, public ::testing::WithParamInterface<TClass> {
protected:
    ControlEventsTest() : TFormFixture(120, 120, 200, 160, clBtnFace) {}

    TControl* Create() {
        auto* control = static_cast<TControl*>(GetParam()->Create(form));
        control->SetParent(form);
        control->SetBounds(20, 20, 60, 40);
        return control;
    }

    // Where real mouse messages at the control's press point go: taken
    // before the messages, which may free the control.
    struct TPressTarget {
        HWND Window;
        int X, Y;
        void Send(UINT message, WPARAM keys = 0) const { SendMouse(Window, message, X, Y, keys); }
    };
    TPressTarget TargetOf(TControl* control) {
        const TPoint at = PressPoint(control);
        if (auto* window = dynamic_cast<TWinControl*>(control)) return {window->Handle(), at.X, at.Y};
        return {form->Handle(), control->Left() + at.X, control->Top() + at.Y};
    }
    void PressAndRelease(TControl* control) {
        const TPressTarget target = TargetOf(control);
        target.Send(WM_MOUSEMOVE);
        target.Send(WM_LBUTTONDOWN, MK_LBUTTON);
        target.Send(WM_LBUTTONUP);
    }
};

std::string ClassNameOf(const ::testing::TestParamInfo<TClass>& info) { return info.param->Name; }

TEST_P(ControlEventsTest, ControlFreedByItsOwnMouseHandlerTouchesNothingOfItselfAfterwards) {
    Show();
    THostileHandlers handlers;
    for (const char* name : MouseEvents) {
        const TPropInfo* event = GetPropInfo(GetParam(), name);
        if (!event || !RaisedByPress(GetParam(), name)) continue;
        SCOPED_TRACE(name);
        const int fired = handlers.Fired;
        TControl* control;
        {
            TFreedMemoryWatch watch;
            control = Create();
            PumpFor(20);
            SetMethodProp(control, event, FreeingHandler(&handlers, event));
            PressAndRelease(control);
            PumpFor(20);
        }
        if (handlers.Fired == fired) {
            ADD_FAILURE() << "the press did not raise " << name;
            control->Free();
        }
    }
}

// Counts the clicks of a control.
class TClickCount : public TObject {
public:
    void Clicked(TObject*) { ++Clicks; }
    int Clicks = 0;
};

TEST_P(ControlEventsTest, PressWhoseCaptureAnotherWindowTakesEndsWithoutAClick) {
    const TPropInfo* event = GetPropInfo(GetParam(), "OnClick");
    if (!event || !RaisedByPress(GetParam(), "OnClick")) GTEST_SKIP() << "a press does not click it";
    Show();
    TControl* control = Create();
    TClickCount count;
    SetMethodProp(control, event, TNotifyEvent::Of<&TClickCount::Clicked>(&count).ToMethod());
    HWND other = (new TForm(form))->Handle();
    PumpFor(20);

    const TPressTarget target = TargetOf(control);
    target.Send(WM_MOUSEMOVE);
    target.Send(WM_LBUTTONDOWN, MK_LBUTTON);
    SetCapture(other);
    ReleaseCapture();
    target.Send(WM_LBUTTONUP);
    EXPECT_EQ(count.Clicks, 0) << "the press ended when the capture went";

    // The press is over, not stuck: a whole click clicks once.
    PressAndRelease(control);
    EXPECT_EQ(count.Clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ControlEventsTest, ::testing::ValuesIn(ControlClasses), ClassNameOf);

}  // namespace
