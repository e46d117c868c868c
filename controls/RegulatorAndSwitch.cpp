// The fader and the two-position switch: shaping, drawing through a softened
// off-screen picture, dragging by a timer, and the switch's toggling.
#include "controls/RegulatorAndSwitch.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "controls/EffectBitmap.h"
#include "controls/FaceArea.h"
#include "controls/HitTests.h"
#include "controls/ParentImage.h"
#include "vcl/FormStreams.h"

// Each class record gives the class name, the parent's record, the creation function and the
// publisher that lists the class's streamed properties.
const TClassInfo TepRegulator::ClassInfo{"TepRegulator", &TCustomControl::ClassInfo,
                                         VirtualCreate<TepRegulator>, &TepRegulator::Publish};
const TClassInfo TepSwitch::ClassInfo{"TepSwitch", &TCustomControl::ClassInfo, VirtualCreate<TepSwitch>,
                                      &TepSwitch::Publish};

// The names follow the enum's order: sOff first, then sOn.
const TEnumInfo& EnumInfoOf(TState) {
    static const TEnumInfo info{"TState", {"sOff", "sOn"}};
    return info;
}

namespace {

const TClassRegistration registration{&TepRegulator::ClassInfo, &TepSwitch::ClassInfo};

// Runs once during static initialisation. It registers the same 1..100 range for FrameWidth on
// both classes that SetFrameWidth enforces in code.
const bool ranges = [] {
    RegisterIntegerRange(&TepRegulator::ClassInfo, "FrameWidth", 1, 100);
    RegisterIntegerRange(&TepSwitch::ClassInfo, "FrameWidth", 1, 100);
    return true;
}();

// The one drag timer id. MouseDown passes it to SetTimer, StopDrag to KillTimer, and
// TepRegulator::Dispatch matches it against WM_TIMER's WParam.
constexpr UINT_PTR kDragTimer = 1;
// Extra pixels added to the width and to the height when FaceArea is asked for the off-screen
// picture's area.
constexpr int kPictureMargin = 10;

// Gives the window the rounded plate's region; the window owns it from then
// on, so it is deleted here only when the window refuses it.
void ShapeWindow(HWND window, int width, int height, int radius) {
    // CreateRoundRectRgn takes the corner ellipse's width and height, so 2 * radius gives corners
    // of the full radius. With the regulator's 30 pixel width and radius 15, both ends become half
    // circles.
    HRGN region = CreateRoundRectRgn(0, 0, width, height, 2 * radius, 2 * radius);
    if (!region) return;
    // A zero return means the window did not take the region, so it is still this function's to
    // delete.
    if (!SetWindowRgn(window, region, TRUE)) DeleteObject(region);
}

// The plate, its frame and the sunken slot: the first steps of both faces.
void DrawPlate(TCanvas* canvas, TControl* control, TFont* font, int frameWidth, int r, const TRect& slot) {
    // The plate's corner ellipse is only r across, not 2 * r, so its square-ish corners fall
    // outside the window region and are clipped away.
    const int w = control->Width();
    const int h = control->Height();
    canvas->Font()->Assign(font);
    canvas->Brush()->SetColor(control->Color());
    canvas->Pen()->SetColor(control->Color());
    canvas->Pen()->SetWidth(1);
    canvas->RoundRect(0, 0, w, h, r, r);
    // ColorToRGB turns system colours into plain RGB before RGBChange shifts each channel by 65
    // either way. Passing dark before light for the slot, the reverse of the frame's order, shades
    // the slot the opposite way.
    const TColor plate = ColorToRGB(control->Color());
    const TColor dark = RGBChange(plate, -65, -65, -65);
    const TColor light = RGBChange(plate, 65, 65, 65);
    RndRectFrm3D(canvas, TRect(0, 1, w - 1, h - 1), light, dark, 2 * r - 8, frameWidth + 1);
    Frm3D(canvas, slot, dark, light, 2);
}

// The knob filled and framed, the whole picture softened, the knob's rim
// drawn crisp again, and the picture put on the control.
void DrawKnobAndShow(TBitmap* picture, TCanvas* target, TColor knob, int cx, int y, int r, int f) {
    TCanvas* canvas = picture->Canvas();
    // The knob is the circle of radius r around (cx, y), inset by f + 4. With r 15 and f 0 the
    // rect spans cx - 11 .. cx + 11. PointinBtn tests against this same rect.
    TRect rect(cx - r + f + 4, y - r + f + 4, cx + r - f - 4, y + r - f - 4);
    canvas->Brush()->SetColor(knob);
    canvas->Pen()->SetColor(knob);
    canvas->Pen()->SetWidth(1);
    canvas->Ellipse(rect);
    const TColor rgb = ColorToRGB(knob);
    const TColor light = RGBChange(rgb, 65, 65, 65);
    const TColor dark = RGBChange(rgb, -65, -65, -65);
    RndFrm3D(canvas, light, dark, rect, 2);
    {
        // Scoped so that the blurred copy has been drawn back onto the picture before the rim is
        // redrawn sharp on top of it.
        TEffectBmp soft(picture->Handle());
        soft.SplitBlur(1);
        soft.Draw(canvas->Handle(), picture->Origin().X, picture->Origin().Y);
    }
    // The sharp rim is drawn one pixel higher at the top and one pixel thin, over the blurred one.
    rect.Top -= 1;
    RndFrm3D(canvas, light, dark, rect, 1);
    target->Draw(picture->Origin().X, picture->Origin().Y, picture);
}

}  // namespace

// ---------------------------------------------------------------------------
// TepRegulator
// ---------------------------------------------------------------------------

TepRegulator::TepRegulator(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque, together with WM_ERASEBKGND being swallowed in Dispatch, leaves every pixel to
    // Paint.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    // A 30 x 150 control gives r_ 15, and the knob starts at the bottom end, y 135.
    SetBounds(Left(), Top(), 30, 150);
    r_ = Width() / 2;
    PlaceKnob(Height() - r_);
}

// The window keeps its region.
TepRegulator::~TepRegulator() = default;

// lastPos_ is set along with btnPos_ so that Tick's "no move" check compares against the position
// last placed or drawn.
void TepRegulator::PlaceKnob(int Y) {
    btnPos_ = Y;
    lastPos_ = Y;
}

// Maps value_ into [r_, Height - r_], with the minimum at the bottom. Example: Height 150 and r_
// 15 give travel 120. With range 0..100 and value 25, share is 0.25 and y = 135 - 30 = 105.
void TepRegulator::CalcBtnPos() {
    const int travel = Travel();
    if (travel <= 0) {
        // No travel: the knob sits in the middle and nothing is divided.
        PlaceKnob(Height() / 2);
        return;
    }
    // Equal bounds would divide by zero, so the knob goes to the bottom end instead.
    if (maxValue_ == minValue_) {
        PlaceKnob(Height() - r_);
        return;
    }
    // Computed in double so that maxValue_ - minValue_ cannot overflow int, even for the widest
    // ranges.
    const double share = (double(value_) - minValue_) / (double(maxValue_) - minValue_);
    int y = Height() - r_ - static_cast<int>(std::trunc(travel * share));
    PlaceKnob(std::max(r_, std::min(y, Height() - r_)));
}

// The inverse of CalcBtnPos. With btnPos_ 105, r_ 15 and travel 120: 1 - 90 / 120 = 0.25, so 0 +
// trunc(100 * 0.25) = 25. The result is clamped between the two bounds whichever of them is
// larger.
void TepRegulator::CalcValue() {
    const int travel = Travel();
    if (travel <= 0) return;
    const double range = double(maxValue_) - minValue_;
    const double v = minValue_ + std::trunc(range * (1.0 - double(btnPos_ - r_) / travel));
    const double lo = std::min(minValue_, maxValue_);
    const double hi = std::max(minValue_, maxValue_);
    value_ = static_cast<int>(std::max(lo, std::min(v, hi)));
}

void TepRegulator::SetValue(int Value) {
    if (Loading()) {
        // Stored as read: the range may still come; Loaded limits it.
        value_ = Value;
        return;
    }
    Value = std::max(std::min(Value, maxValue_), minValue_);
    // An unchanged value neither repaints nor raises OnChange.
    if (Value == value_) return;
    value_ = Value;
    // The ends are placed exactly, without arithmetic. Only inner values go through CalcBtnPos.
    if (Travel() <= 0)
        PlaceKnob(Height() / 2);
    else if (Value == minValue_)
        PlaceKnob(Height() - r_);
    else if (Value == maxValue_)
        PlaceKnob(r_);
    else
        CalcBtnPos();
    // Repaint draws at once, so OnChange handlers already see the new knob.
    Repaint();
    if (OnChange) OnChange(this);
}

void TepRegulator::SetMinValue(int Value) {
    if (Loading()) {
        minValue_ = Value;
        return;
    }
    // value_ is pulled into the new range without moving the knob. OnChange fires even when value_
    // did not change.
    if (Value == minValue_) return;
    minValue_ = Value;
    value_ = std::max(std::min(value_, maxValue_), minValue_);
    Repaint();
    if (OnChange) OnChange(this);
}

void TepRegulator::SetMaxValue(int Value) {
    if (Loading()) {
        maxValue_ = Value;
        return;
    }
    if (Value == maxValue_) return;
    maxValue_ = Value;
    value_ = std::max(std::min(value_, maxValue_), minValue_);
    Repaint();
    if (OnChange) OnChange(this);
}

// Once every streamed property is in, the value is clamped and the knob placed once, whatever
// order Value, MinValue and MaxValue were read in.
void TepRegulator::Loaded() {
    TCustomControl::Loaded();
    // Placed directly: loading raises no OnChange.
    value_ = std::max(std::min(value_, maxValue_), minValue_);
    CalcBtnPos();
    Invalidate();
}

void TepRegulator::SetBtnColor(TColor Value) {
    btnColor_ = Value;
    Invalidate();
}

void TepRegulator::SetFrameWidth(int Value) {
    // Out-of-range widths are dropped silently and the old one stays.
    if (Value < 1 || Value > 100) return;
    frameWidth_ = Value;
    Invalidate();
}

// The hit circle is the knob rect's inscribed circle. With Width 30, r_ 15 and frameWidth_ 1 (f
// 0): left 4, half 11, centre (15, btnPos_). The squares are taken in int64 so that far-off
// pointer coordinates cannot overflow.
bool TepRegulator::PointinBtn(int X, int Y) const {
    const int f = frameWidth_ / 2;
    const int cx = Width() / 2;
    const int left = cx - r_ + f + 4;
    const int top = btnPos_ - r_ + f + 4;
    const int half = (cx + r_ - f - 4 - left) / 2;
    const int dx = X - (left + half);
    const int dy = Y - (top + half);
    return int64_t(dx) * dx + int64_t(dy) * dy <= int64_t(half) * half;
}

// Redraws the whole face with the knob at Y, not only the knob. Paint passes btnPos_; Tick passes
// the new drag position.
void TepRegulator::DrawBtn(int Y) {
    const int w = Width();
    const int h = Height();
    if (w <= 0 || h <= 0) return;
    const TRect area = FaceArea(Canvas(), w + kPictureMargin, h + kPictureMargin);
    // An empty area draws nothing at all.
    if (AreaEmpty(area)) return;
    TBitmap picture;
    SizeToArea(&picture, area);
    const int cx = w / 2;
    // The slot is 5 pixels wide and runs from r_ to h - r_, the span the knob's centre can travel.
    DrawPlate(picture.Canvas(), this, Font(), frameWidth_, r_, TRect(cx - 2, r_, cx + 3, h - r_));
    DrawKnobAndShow(&picture, Canvas(), btnColor_, cx, Y, r_, frameWidth_ / 2);
}

void TepRegulator::Paint() { DrawBtn(btnPos_); }

void TepRegulator::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Any other press is ignored entirely.
    if (Button != mbLeft || !PointinBtn(X, Y)) return;
    dragging_ = true;
    prevY_ = Y;
    curY_ = Y;
    // TimeInt is read only here, so changing it during a drag takes effect on the next drag.
    SetTimer(Handle(), kDragTimer, TimeInt, nullptr);
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TepRegulator::MouseMove(TShiftState Shift, int X, int Y) {
    // Only records the pointer; Tick applies the movement on the next timer tick.
    if (dragging_) curY_ = Y;
    TCustomControl::MouseMove(Shift, X, Y);
}

void TepRegulator::StopDrag() {
    dragging_ = false;
    // Checked first so that no window handle is asked for during teardown.
    if (HandleAllocated()) KillTimer(Handle(), kDragTimer);
}

void TepRegulator::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A release of any button ends the drag.
    StopDrag();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Moves the knob by the pointer's travel since the last applied tick. Example: btnPos_ 105, prevY_
// 50 and curY_ 40 give 95, clamped into [r_, Height - r_].
void TepRegulator::Tick() {
    // Without travel a drag moves nothing.
    if (!dragging_ || Travel() <= 0) return;
    // Added in int64 so that a pointer far outside the control cannot overflow the sum.
    const int64_t moved = int64_t(btnPos_) + curY_ - prevY_;
    const int y = static_cast<int>(std::max<int64_t>(r_, std::min<int64_t>(moved, Height() - r_)));
    btnPos_ = y;
    if (y == lastPos_) return;  // held at a limit: the pointer must come back first
    DrawBtn(y);
    const int old = value_;
    CalcValue();
    // prevY_ advances only when a move is applied, so pointer travel absorbed at a limit is not
    // lost.
    prevY_ = curY_;
    lastPos_ = y;
    // Small moves can leave value_ unchanged after truncation, and then no OnChange is raised.
    if (value_ != old && OnChange) OnChange(this);
}

// The width is made even so that r_ is exactly half of it. A width of 31 becomes 30, with r_ 15.
void TepRegulator::CreateR() {
    if (!HandleAllocated()) return;
    int w = Width();
    if (w % 2 != 0) {
        --w;
        // SetBounds re-enters through WM_SIZE. If the new width took, that nested call has already
        // shaped the window and placed the knob.
        SetBounds(Left(), Top(), w, Height());
        // The size message of that change shaped the window.
        if (Width() == w) return;
    }
    r_ = w / 2;
    ShapeWindow(Handle(), w, Height(), r_);
    // While loading, Loaded places the knob once the range is known.
    if (!Loading()) CalcBtnPos();
}

void TepRegulator::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE:
            CreateR();
            break;
        case WM_TIMER:
            // Other timer ids go on to the base class.
            if (Message.WParam == kDragTimer) {
                Tick();
                return;
            }
            break;
        case WM_CAPTURECHANGED:
            // Losing the capture ends a drag as a release does.
            if (dragging_ && reinterpret_cast<HWND>(Message.LParam) != Handle()) StopDrag();
            break;
        case WM_ERASEBKGND:
            // Reporting the background as erased avoids a fill that Paint would cover anyway.
            Message.Result = 1;
            return;
    }
    TCustomControl::Dispatch(Message);
}

void TepRegulator::Publish(TClassInfo& info) {
    TControlPublisher<TepRegulator> p(info);
    p.Field<&TepRegulator::TimeInt>("TimeInt");
    p.Field<&TepRegulator::OnChange>("OnChange");
    p.Prop<&TepRegulator::Value, &TepRegulator::SetValue>("Value");
    // The defaults match the field initialisers, 0 and 100.
    p.Prop<&TepRegulator::MinValue, &TepRegulator::SetMinValue>("MinValue").Default(0);
    p.Prop<&TepRegulator::MaxValue, &TepRegulator::SetMaxValue>("MaxValue").Default(100);
    p.Prop<&TepRegulator::BtnColor, &TepRegulator::SetBtnColor>("BtnColor").Type("TColor");
    p.Prop<&TepRegulator::FrameWidth, &TepRegulator::SetFrameWidth>("FrameWidth").Type("TSmType");
    p.Color();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.Font();
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Visible();
}

// ---------------------------------------------------------------------------
// TepSwitch
// ---------------------------------------------------------------------------

TepSwitch::TepSwitch(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    // Once a window exists, CreateR evens the width and ties the height to it: 35 x 70 becomes 34
    // x 51, with r_ 17.
    SetBounds(Left(), Top(), 35, 70);
    r_ = Width() / 2;
}

// The window keeps its region.
TepSwitch::~TepSwitch() = default;

void TepSwitch::SetOnBtnColor(TColor Value) {
    onBtnColor_ = Value;
    Invalidate();
}

void TepSwitch::SetOffBtnColor(TColor Value) {
    offBtnColor_ = Value;
    Invalidate();
}

void TepSwitch::SetState(TState Value) {
    state_ = Value;
    // Repainted before the event, so handlers see the new face.
    Repaint();
    if (Value == sOn) {
        if (OnOn) OnOn(this);
    } else if (OnOff) {
        OnOff(this);
    }
}

void TepSwitch::SetFrameWidth(int Value) {
    if (Value < 1 || Value > 100) return;
    frameWidth_ = Value;
    Invalidate();
}

// The knob rests near the top when on and near the bottom when off. At 34 x 51 with r_ 17, its
// centre y is 19 when on and 33 when off. The slot is 7 pixels wide and runs 2 pixels past h - r_.
void TepSwitch::DrawRndSwitch() {
    const int w = Width();
    const int h = Height();
    if (w <= 0 || h <= 0) return;
    const TRect area = FaceArea(Canvas(), w + kPictureMargin, h + kPictureMargin);
    if (AreaEmpty(area)) return;
    TBitmap picture;
    SizeToArea(&picture, area);
    const int cx = w / 2;
    DrawPlate(picture.Canvas(), this, Font(), frameWidth_, r_, TRect(cx - 3, r_, cx + 4, h - r_ + 2));
    const bool on = state_ == sOn;
    DrawKnobAndShow(&picture, Canvas(), on ? onBtnColor_ : offBtnColor_, cx, on ? r_ + 2 : h - r_ - 1, r_,
                    frameWidth_ / 2);
}

void TepSwitch::Paint() { DrawRndSwitch(); }

void TepSwitch::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Watches whether OnOn or OnOff frees the control before the base MouseDown would touch it.
    const TControlGuard alive(this);
    // A left press anywhere on the rounded plate toggles the switch, not just a press on the knob.
    if (Button == mbLeft && PointinRndRect(X, Y, Width() / 2, TRect(0, 0, Width(), Height()))) {
        if (state_ == sOn) {
            state_ = sOff;
            Repaint();
            if (OnOff) OnOff(this);
        } else {
            state_ = sOn;
            Repaint();
            if (OnOn) OnOn(this);
        }
        if (!alive.Alive()) return;  // freed by OnOn or OnOff
    }
    // Every press, toggling or not, reaches the base class.
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TepSwitch::CreateR() {
    if (!HandleAllocated()) return;
    int w = Width();
    if (w % 2 != 0) --w;
    // The height is 1.5 times the even width, so it is always a whole number: 34 gives 51.
    const int h = static_cast<int>(std::nearbyint(w * 1.5));
    if (w != Width() || h != Height()) {
        // The nested WM_SIZE from this call shapes the window when the new size took.
        SetBounds(Left(), Top(), w, h);
        // The size message of that change shaped the window.
        if (Width() == w && Height() == h) return;
    }
    r_ = w / 2;
    ShapeWindow(Handle(), w, Height(), r_);
}

void TepSwitch::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SIZE:
            CreateR();
            break;
        case WM_ERASEBKGND:
            // The switch paints every pixel itself, so erasing is skipped as for the fader.
            Message.Result = 1;
            return;
    }
    TCustomControl::Dispatch(Message);
}

void TepSwitch::Publish(TClassInfo& info) {
    TControlPublisher<TepSwitch> p(info);
    p.Prop<&TepSwitch::OnBtnColor, &TepSwitch::SetOnBtnColor>("OnBtnColor").Type("TColor");
    p.Prop<&TepSwitch::OffBtnColor, &TepSwitch::SetOffBtnColor>("OffBtnColor").Type("TColor");
    p.Prop<&TepSwitch::State, &TepSwitch::SetState>("State");
    p.Prop<&TepSwitch::FrameWidth, &TepSwitch::SetFrameWidth>("FrameWidth").Type("TSmType");
    p.Field<&TepSwitch::OnOn>("OnOn");
    p.Field<&TepSwitch::OnOff>("OnOff");
    p.Color();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.Font();
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Visible();
}
