// Indicator button, seven-segment number panel and cell gauge.
#include "controls/IndicatorControls.h"

#include <algorithm>
#include <cstdint>

#include "vcl/FormStreams.h"

// Three display controls derived from TEffectGControl. Each draws into FaceBitmap in PaintFace and
// repaints through XPaint or StoreAndPaint. The indicator button outlines itself and centres its
// caption. Mouse entry and a left click each start a timer sequence that blinks the frame or the
// caption and can play a sound through a referenced wave player, which Notification forgets when
// the player is freed. The number panel draws CountNums seven-segment cells. Every cell first
// shows a dim 8, then Value is drawn right-aligned in the lit colour. The gauge lights IndiNums
// cells in proportion to Progress within MinValue .. MaxValue, using a second colour for cells
// beyond NormalValue.
const TClassInfo TepIndiButton::ClassInfo{"TepIndiButton", &TEffectGControl::ClassInfo,
                                          VirtualCreate<TepIndiButton>, &TepIndiButton::Publish};
const TClassInfo TepNumPanel::ClassInfo{"TepNumPanel", &TEffectGControl::ClassInfo,
                                        VirtualCreate<TepNumPanel>, &TepNumPanel::Publish};
const TClassInfo TepIndiGauge::ClassInfo{"TepIndiGauge", &TEffectGControl::ClassInfo,
                                         VirtualCreate<TepIndiGauge>, &TepIndiGauge::Publish};

const TEnumInfo& EnumInfoOf(TGaugeKind) {
    static const TEnumInfo info{"TGaugeKind", {"gkHorizontalBar", "gkVerticalBar"}};
    return info;
}

namespace {

const TClassRegistration registration{&TepIndiButton::ClassInfo, &TepNumPanel::ClassInfo,
                                      &TepIndiGauge::ClassInfo};

// The byte-sized properties hold what their declared ranges allow; a form
// stating more is refused rather than wrapped.
const bool ranges = [] {
    // CountNums may be at most 11, the longest text PaintFace keeps. Its lower bound of 1 keeps
    // the cell-width division off zero, though PaintFace also returns on 0.
    RegisterIntegerRange(&TepNumPanel::ClassInfo, "CountNums", 1, 11);
    RegisterIntegerRange(&TepNumPanel::ClassInfo, "IndiWidth", 0, 30);
    RegisterIntegerRange(&TepIndiGauge::ClassInfo, "IndiNums", 0, 255);
    RegisterIntegerRange(&TepIndiGauge::ClassInfo, "IndiOffset", 0, 255);
    return true;
}();

// The blink step in milliseconds, as TTimer counts.
const unsigned kBlinkInterval = 115;

// A referenced player plays when its wave holds a sound.
void PlaySound(TepWavePlayer* player) {
    // Silence when no player is set or its wave holds nothing.
    if (player && !player->Wave()->GetEmpty()) player->Play();
}

// The number panel and the gauge start opaque, black and 100 pixels wide.
void SetUpDisplay(TEffectGControl* display, int height) {
    display->SetControlStyle(display->ControlStyle() + TControlStyle{csOpaque});
    display->SetBounds(display->Left(), display->Top(), 100, height);
    display->SetColor(clBlack);
}

}  // namespace

// ---------------------------------------------------------------------------
// TepIndiButton
// ---------------------------------------------------------------------------

TepIndiButton::TepIndiButton(TComponent* AOwner) : TEffectGControl(AOwner), timer_(new TTimer(this)) {
    // The timer belongs to the button, which created it with itself as owner. It stays off until a
    // sequence starts.
    timer_->SetEnabled(false);
    timer_->SetInterval(kBlinkInterval);
    SetBounds(Left(), Top(), 100, 40);
    Font()->SetColor(clRed);
    SetColor(clBlack);
}

void TepIndiButton::SetFrameColor(TColor Value) { StoreAndPaint(frameColor_, Value); }

void TepIndiButton::SetUnActiveColor(TColor Value) { StoreAndPaint(unActiveColor_, Value); }

void TepIndiButton::SetSound(TepWavePlayer*& Field, TepWavePlayer* Value) {
    // One body serves both sound properties, so both references are watched the same way.
    Field = Value;
    if (Value) FreeNotification(Value);
}

void TepIndiButton::SetClickSound(TepWavePlayer* Value) { SetSound(clickSound_, Value); }

void TepIndiButton::SetActiveSound(TepWavePlayer* Value) { SetSound(activeSound_, Value); }

void TepIndiButton::Notification(TComponent* AComponent, TOperation Operation) {
    TEffectGControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Both references are checked, because one player may serve as both sounds.
    if (AComponent == activeSound_) activeSound_ = nullptr;
    if (AComponent == clickSound_) clickSound_ = nullptr;
}

void TepIndiButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_TEXTCHANGED:
            TEffectGControl::Dispatch(Message);
            XPaint();
            return;
        case CM_MOUSEENTER:
            // The frame sequence replaces whatever blinks; nothing inherited.
            StartSequence(TNotifyEvent::Of<&TepIndiButton::TimerExpired2>(this));
            PlaySound(activeSound_);
            return;
        default:
            TEffectGControl::Dispatch(Message);
    }
}

void TepIndiButton::StartSequence(TNotifyEvent Tick) {
    blinkCount_ = 0;
    // Assigning the handler restarts the interval: the first tick comes one
    // interval after the mouse event.
    timer_->SetOnTimer(Tick);
    timer_->SetEnabled(true);
}

void TepIndiButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Other buttons return before the inherited handler runs, so they start no blink, play no
    // sound and do not reach OnMouseDown.
    if (Button != mbLeft) return;
    StartSequence(TNotifyEvent::Of<&TepIndiButton::TimerExpired1>(this));
    PlaySound(clickSound_);
    TEffectGControl::MouseDown(Button, Shift, X, Y);
}

// A click blinks the caption for 4 ticks and holds the frame lit.
void TepIndiButton::TimerExpired1(TObject*) { BlinkTick(captionLit_, frameLit_, 4); }

// Mouse entry blinks the frame for 2 ticks and holds the caption lit.
void TepIndiButton::TimerExpired2(TObject*) { BlinkTick(frameLit_, captionLit_, 2); }

void TepIndiButton::BlinkTick(bool& Blinking, bool& Steady, int Ticks) {
    Steady = true;
    ++blinkCount_;
    Blinking = !Blinking;
    // With 4 ticks the blinking flag toggles on ticks 1, 2 and 3. On tick 4 it toggles once more,
    // the timer stops and the flag is forced on, so a sequence always ends lit, 460 ms after it
    // starts.
    if (blinkCount_ >= Ticks) {
        timer_->SetEnabled(false);
        Blinking = true;
    }
    XPaint();
}

void TepIndiButton::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Pen()->SetColor(frameLit_ && Enabled() ? frameColor_ : unActiveColor_);
    canvas->Brush()->SetStyle(bsClear);
    // The clear brush makes Rectangle draw only the outline, in the pen colour.
    canvas->Rectangle(0, 0, Width(), Height());
    const AnsiString caption = Caption();
    if (caption.empty()) return;
    // Centring halves both sizes: a width of 100 and a text 40 pixels wide give x = 30.
    const int x = Width() / 2 - canvas->TextWidth(caption) / 2;
    const int y = Height() / 2 - canvas->TextHeight(caption) / 2;
    // Otherwise the caption keeps the colour of the canvas font.
    if (!captionLit_ || !Enabled()) canvas->Font()->SetColor(unActiveColor_);
    canvas->TextOut(x, y, caption);
}

void TepIndiButton::Publish(TClassInfo& info) {
    TControlPublisher<TepIndiButton> p(info);
    p.Prop<&TepIndiButton::ClickSound, &TepIndiButton::SetClickSound>("ClickSound");
    p.Prop<&TepIndiButton::ActiveSound, &TepIndiButton::SetActiveSound>("ActiveSound");
    p.Prop<&TepIndiButton::UnActiveColor, &TepIndiButton::SetUnActiveColor>("UnActiveColor").Type("TColor");
    p.Color();
    p.Enabled();
    p.Prop<&TepIndiButton::FrameColor, &TepIndiButton::SetFrameColor>("FrameColor").Type("TColor");
    p.Caption();
    p.Font();
    p.Visible();
    p.OnClick();
    p.OnDblClick();
    p.PopupMenu();
    p.ParentFont();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
}

// ---------------------------------------------------------------------------
// TepNumPanel
// ---------------------------------------------------------------------------

TepNumPanel::TepNumPanel(TComponent* AOwner) : TEffectGControl(AOwner) { SetUpDisplay(this, 50); }

void TepNumPanel::SetCountNums(uint8_t Value) { StoreAndPaint(countNums_, Value); }

void TepNumPanel::SetValue(int Value) { StoreAndPaint(value_, Value); }

void TepNumPanel::SetIndiWidth(uint8_t Value) { StoreAndPaint(indiWidth_, Value); }

void TepNumPanel::SetIndiColor(TColor Value) { StoreAndPaint(indiColor_, Value); }

void TepNumPanel::SetUnActiveColor(TColor Value) { StoreAndPaint(unActiveColor_, Value); }

void TepNumPanel::DrawNum(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, char Ch, int Thickness) {
    const int t = Thickness;
    // The digit's box shrinks by the bar thickness plus one on every side, and m is its vertical
    // middle. With the cell (1, 1, 33, 48) and t = 2 this gives l = 4, top = 4, r = 30, b = 45 and
    // m = 24.
    const int l = X1 + t + 1, top = Y1 + t + 1, r = X2 - t - 1, b = Y2 - t - 1;
    const int m = (b - top) / 2 + top;
    struct TSegment {
        int x1, y1, x2, y2;
        bool vertical;
    };
    // Segments 1 to 7: upper left, lower left, upper right, lower right,
    // top, middle, bottom.
    const TSegment segments[8] = {
        {},
        {l, top + 1, l, m, true},
        {l, m + 1, l, b - 1, true},
        {r, top + 1, r, m, true},
        {r, m + 1, r, b - 1, true},
        {l + 2, top, r - 1, top, false},
        {l + 2, m, r - 1, m, false},
        {l + 1, b, r, b, false},
    };
    const char* lit;
    switch (Ch) {
        case '-':
            lit = "6";
            break;
        case '0':
            lit = "123457";
            break;
        case '1':
            lit = "34";
            break;
        case '2':
            lit = "53627";
            break;
        case '3':
            lit = "53647";
            break;
        case '4':
            lit = "1634";
            break;
        case '5':
            lit = "51647";
            break;
        case '6':
            lit = "516472";
            break;
        case '7':
            lit = "534";
            break;
        case '8':
            lit = "1234567";
            break;
        case '9':
            lit = "134567";
            break;
        // Any other character, such as a space, leaves the cell as it stands.
        default:
            return;
    }
    for (const char* s = lit; *s; ++s) {
        const TSegment& g = segments[*s - '0'];
        Canvas->MoveTo(g.x1, g.y1);
        Canvas->LineTo(g.x2, g.y2);
        // Lines either side, each a pixel shorter at both ends: a tapering bar.
        for (int k = 1; k <= t; ++k) {
            if (g.vertical) {
                // With t = 2 a vertical bar is five lines wide: the centre line and two on each
                // side. The outermost lines are 2 pixels shorter at each end.
                for (int x : {g.x1 - k, g.x1 + k}) {
                    Canvas->MoveTo(x, g.y1 + k);
                    Canvas->LineTo(x, g.y2 - k);
                }
            } else {
                for (int y : {g.y1 - k, g.y1 + k}) {
                    Canvas->MoveTo(g.x1 + k, y);
                    Canvas->LineTo(g.x2 - k, y);
                }
            }
        }
    }
}

void TepNumPanel::PaintFace() {
    // A count of 0 draws nothing, which also keeps the cell-width division below off zero.
    if (countNums_ == 0) return;
    TCanvas* canvas = FaceBitmap->Canvas();
    const int n = countNums_;
    // A width of 100 with 3 cells gives cells 32 wide, spanning x = 1 .. 32, 33 .. 64 and 65 ..
    // 96. Any pixels left over stay unused at the right.
    const int cell = (Width() - 2) / n;
    const int bottom = Height() - 2;
    // Unlit segments stay visible: every cell first shows an 8.
    canvas->Pen()->SetColor(unActiveColor_);
    for (int i = 0; i < n; ++i) DrawNum(canvas, i * cell + 1, 1, (i + 1) * cell, bottom, '8', indiWidth_);
    // A disabled panel shows only the unlit 8s.
    if (!Enabled()) return;
    AnsiString text = IntToStr(value_);
    if (text.size() > 11) text.resize(11);
    canvas->Pen()->SetColor(indiColor_);
    const int count = static_cast<int>(text.size());
    // Right-aligned; leading characters beyond the first cell fall outside.
    for (int k = 1; k <= count; ++k) {
        // With 3 cells and the text "42", the '4' lands in cell 1 and the '2' in cell 2, leaving
        // cell 0 unlit.
        const int i = n - count + k - 1;
        DrawNum(canvas, i * cell + 1, 1, (i + 1) * cell, bottom, text[k - 1], indiWidth_);
    }
}

void TepNumPanel::Publish(TClassInfo& info) {
    TControlPublisher<TepNumPanel> p(info);
    p.Prop<&TepNumPanel::UnActiveColor, &TepNumPanel::SetUnActiveColor>("UnActiveColor")
        .Type("TColor")
        .Default(clGray);
    p.Color();
    p.Align();
    p.Prop<&TepNumPanel::IndiColor, &TepNumPanel::SetIndiColor>("IndiColor").Type("TColor").Default(clLime);
    p.Prop<&TepNumPanel::IndiWidth, &TepNumPanel::SetIndiWidth>("IndiWidth").Type("TSmType1").Default(2);
    p.Prop<&TepNumPanel::CountNums, &TepNumPanel::SetCountNums>("CountNums").Type("TSmType").Default(3);
    p.Prop<&TepNumPanel::Value, &TepNumPanel::SetValue>("Value").Default(0);
    p.Enabled();
    p.ShowHint();
    p.Visible();
    p.PopupMenu();
    p.ParentFont();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
    p.DragEvents();
}

// ---------------------------------------------------------------------------
// TepIndiGauge
// ---------------------------------------------------------------------------

TepIndiGauge::TepIndiGauge(TComponent* AOwner) : TEffectGControl(AOwner) { SetUpDisplay(this, 20); }

void TepIndiGauge::SetIndiNums(uint8_t Value) { StoreAndPaint(indiNums_, Value); }

void TepIndiGauge::SetKind(TGaugeKind Value) { StoreAndPaint(kind_, Value); }

void TepIndiGauge::SetMinValue(int Value) {
    // Raising the minimum drags Progress up with it, so Progress stays inside the range.
    if (Value == minValue_) return;
    minValue_ = Value;
    if (progress_ < minValue_) progress_ = minValue_;
    XPaint();
}

void TepIndiGauge::SetMaxValue(int Value) {
    if (Value == maxValue_) return;
    maxValue_ = Value;
    if (progress_ > maxValue_) progress_ = maxValue_;
    XPaint();
}

void TepIndiGauge::SetProgress(int Value) {
    // Progress is clamped into MinValue .. MaxValue before any comparison.
    if (Value > maxValue_) Value = maxValue_;
    if (Value < minValue_) Value = minValue_;
    if (Value == progress_) return;
    const int before = LitCells();
    progress_ = Value;
    // A change that lights the same number of cells needs no repaint.
    if (LitCells() != before) XPaint();
}

void TepIndiGauge::SetIndiOffset(uint8_t Value) { StoreAndPaint(indiOffset_, Value); }

void TepIndiGauge::SetIndiColor(TColor Value) { StoreAndPaint(indiColor_, Value); }

void TepIndiGauge::SetUnNormalIndiColor(TColor Value) { StoreAndPaint(unNormalIndiColor_, Value); }

void TepIndiGauge::SetNormalValue(int Value) { StoreAndPaint(normalValue_, Value); }

void TepIndiGauge::SetUnActiveColor(TColor Value) { StoreAndPaint(unActiveColor_, Value); }

double TepIndiGauge::RangeFraction(int Value) const {
    // In 64 bits: the distances between two integers may not fit in one.
    const double part = static_cast<double>(int64_t(Value) - minValue_);
    const double range = static_cast<double>(int64_t(maxValue_) - minValue_);
    // Callers test for an empty range before calling, so range is never zero here.
    return part / range;
}

int TepIndiGauge::GetPercent() const {
    if (maxValue_ == minValue_) return 0;
    // The cast truncates, so 57.9 % becomes 57.
    return static_cast<int>(RangeFraction(progress_) * 100);
}

// With 10 cells, a range of 0 .. 100 and a Progress of 57, the percentage is 57 and 10 * 57 / 100
// = 5 cells are lit.
int TepIndiGauge::LitCells() const { return indiNums_ * GetPercent() / 100; }

int TepIndiGauge::NormalCells() const {
    // An empty range has no boundary: nothing is lit anyway.
    if (maxValue_ == minValue_) return indiNums_;
    // A NormalValue of 70 on 0 .. 100 with 10 cells gives 7. Values below the range give 0 cells,
    // and values above it give all of them.
    const double cells = RangeFraction(normalValue_) * indiNums_;
    if (!(cells > 0)) return 0;  // NaN included
    if (cells >= indiNums_) return indiNums_;
    return static_cast<int>(cells);
}

void TepIndiGauge::PaintFace() {
    const int n = indiNums_;
    if (n == 0) return;
    TCanvas* canvas = FaceBitmap->Canvas();
    // Only one of w and h is used, depending on Kind. The offset insets the bar from the border
    // and also leaves a gap before each cell: with a width of 100, 10 cells and an offset of 1,
    // cell 1 fills x = 1 .. 9 and cell 2 fills x = 11 .. 19.
    const int w = Width() / n, h = Height() / n, off = indiOffset_;
    const int lit = LitCells();
    const int normal = NormalCells();
    for (int i = 1; i <= n; ++i) {
        TColor color;
        // With 9 lit and 7 normal, cells 1 to 7 take IndiColor, cells 8 and 9 UnNormalIndiColor,
        // and cell 10 UnActiveColor.
        if (i <= std::min(lit, normal))
            color = indiColor_;
        else if (i <= lit)
            color = unNormalIndiColor_;
        else
            color = unActiveColor_;
        canvas->Brush()->SetColor(color);
        // Horizontal cells fill left to right; vertical cells stack upward from the bottom edge.
        if (kind_ == gkHorizontalBar)
            canvas->FillRect(TRect(off + (i - 1) * w, off, i * w, Height() - off));
        else
            canvas->FillRect(TRect(off, Height() - i * h, Width() - off, Height() - off - (i - 1) * h));
    }
}

void TepIndiGauge::Publish(TClassInfo& info) {
    TControlPublisher<TepIndiGauge> p(info);
    p.Color();
    p.Prop<&TepIndiGauge::UnActiveColor, &TepIndiGauge::SetUnActiveColor>("UnActiveColor")
        .Type("TColor")
        .Default(clGray);
    p.Prop<&TepIndiGauge::UnNormalIndiColor, &TepIndiGauge::SetUnNormalIndiColor>("UnNormalIndiColor")
        .Type("TColor")
        .Default(clRed);
    p.Prop<&TepIndiGauge::NormalValue, &TepIndiGauge::SetNormalValue>("NormalValue");
    p.Prop<&TepIndiGauge::IndiColor, &TepIndiGauge::SetIndiColor>("IndiColor").Type("TColor").Default(clLime);
    p.Prop<&TepIndiGauge::IndiOffset, &TepIndiGauge::SetIndiOffset>("IndiOffset").Default(1);
    p.Prop<&TepIndiGauge::IndiNums, &TepIndiGauge::SetIndiNums>("IndiNums").Default(10);
    p.Prop<&TepIndiGauge::Kind, &TepIndiGauge::SetKind>("Kind").Default(gkHorizontalBar);
    p.Prop<&TepIndiGauge::MinValue, &TepIndiGauge::SetMinValue>("MinValue").Default(0);
    p.Prop<&TepIndiGauge::MaxValue, &TepIndiGauge::SetMaxValue>("MaxValue").Default(100);
    p.Prop<&TepIndiGauge::Progress, &TepIndiGauge::SetProgress>("Progress");
    p.ShowHint();
    p.Visible();
    p.PopupMenu();
    p.ParentFont();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
    p.DragEvents();
}
