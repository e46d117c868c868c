// The LED bar graph.
#include "controls/LedMeter.h"

#include <algorithm>
#include <cmath>

#include "controls/ShadeColors.h"
#include "vcl/FormStreams.h"

// Class record for form streaming: the parent class record is TGraphicControl's, and it holds a
// factory for a new meter and Publish to list the meter's properties.
const TClassInfo TLEDMeter::ClassInfo{"TLEDMeter", &TGraphicControl::ClassInfo, VirtualCreate<TLEDMeter>,
                                      &TLEDMeter::Publish};

// The names must keep the enum's order (mdDown, mdLeft, mdRight, mdUp), so that a name's index is
// the value it stands for.
const TEnumInfo& EnumInfoOf(TMeterDirection) {
    static const TEnumInfo info{"TMeterDirection", {"mdDown", "mdLeft", "mdRight", "mdUp"}};
    return info;
}

namespace {

const TClassRegistration registration{&TLEDMeter::ClassInfo};

// A meter has one LED per few pixels; 255, as the cell gauge's cells, is
// far more than a real meter shows (the main window's has 10) and still
// paints at once. A form stating more is refused.
const bool ranges = [] {
    // Runs once during static initialization, before any code in this file can read a form.
    RegisterIntegerRange(&TLEDMeter::ClassInfo, "NumDigits", 0, TLEDMeter::MaxNumDigits);
    return true;
}();

// The constructor's shades use this step, whatever LEDContrast says: forms
// that store the constructor's colours and contrast keep these shades.
constexpr int kInitialShadeStep = 4;

// How many of digits LEDs value covers on a scale of range, scaled from 0:
// digits / (range / value) rounded (halves to even); 0 for an empty range
// or a value of 0 or less. Kept within digits + 1, which still lies past
// the last LED, so that no range or value can overflow the conversion.
int LedCount(int digits, double range, double value) {
    // A zero or negative span (Max not above Min), no LEDs, or a value at or below 0 all give no
    // LED, and the division below never sees a zero range.
    if (range <= 0 || value <= 0 || digits < 1) return 0;
    // Example: 20 LEDs, range 100 and value 75 give 20 / (100 / 75) = 15.
    const double count = digits / (range / value);
    // The negated comparison also catches a NaN count, so lrint never gets a value it cannot
    // convert.
    if (!(count < digits + 1.0)) return digits + 1;
    return static_cast<int>(std::lrint(count));
}

}  // namespace

TLEDMeter::TLEDMeter(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Every zone's shade is set here, so Paint never reads an unset shade.
    for (int zone = 0; zone < 3; ++zone) shadeLED_[zone] = CalcLEDShades(colorLED_[zone], kInitialShadeStep);
    // Only the size changes: 143 by 16 pixels fits the default 20 LEDs of 7 pixels each inside a
    // 1-pixel bevel.
    SetBounds(Left(), Top(), 143, 16);
}

void TLEDMeter::PaintNow() {
    if (!Showing()) return;
    Paint();
}

void TLEDMeter::SetBevelStyle(TBevelCut Value) {
    if (Value == bevelStyle_) return;
    bevelStyle_ = Value;
    PaintNow();
}

void TLEDMeter::SetColorLED(int Zone, TColor Value) {
    if (Value == colorLED_[Zone]) return;
    colorLED_[Zone] = Value;
    // Only this zone's shade is recomputed, with the current contrast.
    shadeLED_[Zone] = CalcLEDShades(Value, ledContrast_);
    PaintNow();
}

void TLEDMeter::SetColorSeperator(TColor Value) {
    if (Value == colorSeperator_) return;
    colorSeperator_ = Value;
    PaintNow();
}

void TLEDMeter::SetDirection(TMeterDirection Value) {
    if (Value == direction_) return;
    direction_ = Value;
    PaintNow();
}

void TLEDMeter::SetLEDContrast(TContrast Value) {
    // A negative step would take a shade's luminance past 1.
    if (Value == ledContrast_ || Value < 0 || Value > 9) return;
    ledContrast_ = Value;
    // A new contrast changes all three shades, because each is derived from its zone colour.
    for (int zone = 0; zone < 3; ++zone) shadeLED_[zone] = CalcLEDShades(colorLED_[zone], ledContrast_);
    Invalidate();
}

void TLEDMeter::SetMax(int Value) {
    if (Value == max_) return;
    max_ = Value;
    // Example: with Max set to 50, the defaults 75 and 90 both become 50; Min is not checked
    // against the new Max.
    startColor2_ = std::min(startColor2_, max_);
    startColor3_ = std::min(startColor3_, max_);
    PaintNow();
}

void TLEDMeter::SetMin(int Value) {
    if (Value == min_) return;
    min_ = Value;
    // Zone starts below the new Min are raised to it; Position is not moved.
    startColor2_ = std::max(startColor2_, min_);
    startColor3_ = std::max(startColor3_, min_);
    PaintNow();
}

void TLEDMeter::SetNumDigits(int Value) {
    // Clamped before the comparison, so 300 and 255 count as the same value.
    Value = std::max(0, std::min(Value, MaxNumDigits));
    if (Value == numDigits_) return;
    numDigits_ = Value;
    PaintNow();
}

void TLEDMeter::SetPosition(int Value) {
    if (Value == position_) return;
    // Clamped to Max first and then to Min, so Min wins when Min is above Max.
    position_ = std::max(std::min(Value, max_), min_);
    PaintNow();
    // OnChange is raised after the meter is repainted, so a handler sees the new state on screen.
    Change();
}

void TLEDMeter::SetSingleLED(bool Value) {
    if (Value == singleLED_) return;
    singleLED_ = Value;
    PaintNow();
}

void TLEDMeter::SetStartColor2(int Value) {
    if (Value == startColor2_) return;
    // Pulled into Min .. Max and then kept at or below StartColor3: with StartColor3 90, a value
    // of 95 is stored as 90.
    startColor2_ = std::min(std::min(std::max(Value, min_), max_), startColor3_);
    PaintNow();
}

void TLEDMeter::SetStartColor3(int Value) {
    if (Value == startColor3_) return;
    // Kept at or above StartColor2, so the middle zone never has a negative length.
    startColor3_ = std::max(std::min(std::max(Value, min_), max_), startColor2_);
    PaintNow();
}

void TLEDMeter::Change() {
    if (OnChange) OnChange(this);
}

void TLEDMeter::Paint() {
    TCanvas* canvas = Canvas();
    // Computed in double, so Max - Min cannot overflow int.
    const double range = static_cast<double>(max_) - min_;
    const int b = bevelStyle_ != bvNone ? 1 : 0;
    const int width = Width(), height = Height();

    if (numDigits_ >= 1) {
        const bool across = direction_ == mdRight || direction_ == mdLeft;
        // Across, each LED gets an equal share of the inner width: (143 - 2) / 20 = 7. Down or up,
        // it is one pixel narrower than the inner width, because the rectangle below is w + 1
        // wide.
        const int w = across ? (width - 2 * b) / numDigits_ : width - 2 * b - 1;
        const int h = across ? height - 2 * b : (height - 2 * b) / numDigits_;
        const int lit = LedCount(numDigits_, range, position_);
        // Zone borders use the same scale as the lit count. With the defaults, 75 and 90 give LEDs
        // 15 and 18, so LEDs 0 to 14 are low, 15 to 17 middle and 18 to 19 high.
        const int midStart = LedCount(numDigits_, range, startColor2_);
        const int highStart = LedCount(numDigits_, range, startColor3_);
        canvas->Pen()->SetColor(colorSeperator_);
        canvas->Pen()->SetStyle(psSolid);
        canvas->Brush()->SetStyle(bsSolid);
        for (int i = 0; i < numDigits_; ++i) {
            // In SingleLED mode only the topmost lit LED, index lit - 1, is on. Position 80 with
            // the defaults lights LED 15 alone instead of LEDs 0 to 15.
            const bool on = i < lit && (!singleLED_ || i == lit - 1);
            const int zone = i < midStart ? 0 : i < highStart ? 1 : 2;
            canvas->Brush()->SetColor(on ? colorLED_[zone] : shadeLED_[zone]);
            int x = b, y = b;
            switch (direction_) {
                case mdRight:
                    x = i * w + b;
                    break;
                case mdLeft:
                    // Mirrors mdRight. With 7-pixel LEDs on a 143-wide meter, LED 0 starts at x
                    // 134 and LED 19 at x 1.
                    x = width - b - (i + 1) * w - 1;
                    break;
                case mdUp:
                    // Counted up from the bottom inner edge, so LED 0 sits lowest.
                    y = height - b - (i + 1) * h;
                    break;
                case mdDown:
                    y = i * h + b;
                    break;
            }
            // Neighbours in a row share their separating column.
            canvas->Rectangle(x, y, x + w + 1, y + h);
        }
    }

    // Drawn after the LEDs, so the one-pixel frame stays on top of them.
    if (bevelStyle_ != bvNone) {
        const TRect r = ClientRect();
        const bool raised = bevelStyle_ == bvRaised;
        canvas->Pen()->SetColor(raised ? clBtnHighlight : clBtnShadow);
        // Top and left edges: light when raised, dark when lowered.
        canvas->Polyline({TPoint(r.Right - 1, r.Top), TPoint(r.Left, r.Top), TPoint(r.Left, r.Bottom - 1)});
        canvas->Pen()->SetColor(raised ? clBtnShadow : clBtnHighlight);
        // Bottom and right edges take the opposite colour, which makes the frame look raised or
        // sunk.
        canvas->Polyline(
            {TPoint(r.Left, r.Bottom - 1), TPoint(r.Right - 1, r.Bottom - 1), TPoint(r.Right - 1, r.Top)});
    }
}

void TLEDMeter::Publish(TClassInfo& info) {
    TControlPublisher<TLEDMeter> p(info);
    p.Anchors();
    p.Prop<&TLEDMeter::BevelStyle, &TLEDMeter::SetBevelStyle>("BevelStyle");
    // The three zone colours are streamed through the zone-specific wrappers around SetColorLED.
    p.Prop<&TLEDMeter::ColorLED1, &TLEDMeter::SetColorLED1>("ColorLED1").Type("TColor");
    p.Prop<&TLEDMeter::ColorLED2, &TLEDMeter::SetColorLED2>("ColorLED2").Type("TColor");
    p.Prop<&TLEDMeter::ColorLED3, &TLEDMeter::SetColorLED3>("ColorLED3").Type("TColor");
    p.Prop<&TLEDMeter::ColorSeperator, &TLEDMeter::SetColorSeperator>("ColorSeperator").Type("TColor");
    p.Prop<&TLEDMeter::Cursor, &TLEDMeter::SetCursor>("Cursor").Type("TCursor").Default(crDefault);
    p.Prop<&TLEDMeter::Direction, &TLEDMeter::SetDirection>("Direction");
    p.DragCursor();
    p.DragMode();
    p.Prop<&TLEDMeter::LEDContrast, &TLEDMeter::SetLEDContrast>("LEDContrast").Type("TContrast");
    p.Prop<&TLEDMeter::Max, &TLEDMeter::SetMax>("Max");
    p.Prop<&TLEDMeter::Min, &TLEDMeter::SetMin>("Min");
    p.Prop<&TLEDMeter::NumDigits, &TLEDMeter::SetNumDigits>("NumDigits");
    p.Prop<&TLEDMeter::Position, &TLEDMeter::SetPosition>("Position");
    p.Prop<&TLEDMeter::SingleLED, &TLEDMeter::SetSingleLED>("SingleLED");
    p.Prop<&TLEDMeter::StartColor2, &TLEDMeter::SetStartColor2>("StartColor2");
    p.Prop<&TLEDMeter::StartColor3, &TLEDMeter::SetStartColor3>("StartColor3");
    p.Visible();
    // OnChange is a plain field and has no setter, so it is streamed with Field instead of Prop.
    p.Field<&TLEDMeter::OnChange>("OnChange");
    p.OnClick();
    p.OnDblClick();
    p.OnDragDrop();
    p.OnDragOver();
    p.OnEndDrag();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
}
