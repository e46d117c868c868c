// The framed gauge and the effect gauge.
#include "controls/Gauges.h"

#include <cstdint>

#include "controls/BitmapHelpers.h"
#include "controls/EffectBitmap.h"
#include "controls/FaceArea.h"
#include "controls/ParentImage.h"
#include "controls/SimpleControls.h"
#include "vcl/FormStreams.h"
#include "vcl/SysUtils.h"

using Gauges::gkHorizontalBar;
using Gauges::gkVerticalBar;

// The class record names TEffectGControl's record as the parent, gives the factory a form reader
// calls to create a TepGauge by name, and the function that lists its published properties.
const TClassInfo TepGauge::ClassInfo{"TepGauge", &TEffectGControl::ClassInfo, VirtualCreate<TepGauge>,
                                     &TepGauge::Publish};
// TepEffectGauge hangs directly off TGraphicControl, so it draws everything itself in Paint
// instead of through a face bitmap as TepGauge does.
const TClassInfo TepEffectGauge::ClassInfo{"TepEffectGauge", &TGraphicControl::ClassInfo,
                                           VirtualCreate<TepEffectGauge>, &TepEffectGauge::Publish};

namespace Gauges {

// The identifiers are listed in the enumeration's order, so index 0 is gkHorizontalBar and index 1
// gkVerticalBar; a form stores and reads the kind by these names.
const TEnumInfo& EnumInfoOf(TGaugeKind) {
    static const TEnumInfo info{"TGaugeKind", {"gkHorizontalBar", "gkVerticalBar"}};
    return info;
}

// Example: MinValue -10, MaxValue 10, Progress 0 gives range 20 and (0 + 10) * 100 / 20 = 50;
// MinValue 0, MaxValue 3, Progress 1 gives 100 / 3, truncated to 33.
int GaugePercent(int MinValue, int MaxValue, int Progress) {
    const int64_t range = int64_t(MaxValue) - MinValue;
    // Checked before the division, so MaxValue equal to MinValue gives 0 % instead of dividing by
    // zero.
    if (range == 0) return 0;
    // Exact in 64 bits: a range of up to 2^32 times 100 cannot overflow.
    const int64_t percent = (int64_t(Progress) - MinValue) * 100 / range;
    // The clamp keeps the result in 0 .. 100 even for a Progress outside the range, or for
    // MaxValue below MinValue, where the sign of the quotient follows both differences.
    if (percent < 0) return 0;
    if (percent > 100) return 100;
    return static_cast<int>(percent);
}

}  // namespace Gauges

namespace {

// Registers both classes so a form stream can name and create them.
const TClassRegistration registration{&TepGauge::ClassInfo, &TepEffectGauge::ClassInfo};

// Byte properties: a form stating more is refused rather than wrapped.
const bool ranges = [] {
    // These limits match the 0 .. 255 checks in SetBorderWidth and SetShadowOffset, and the "Byte"
    // type both properties are published with.
    RegisterIntegerRange(&TepEffectGauge::ClassInfo, "BorderWidth", 0, 255);
    RegisterIntegerRange(&TepEffectGauge::ClassInfo, "ShadowOffset", 0, 255);
    return true;
}();

// Example: 42 becomes "42%"; both gauges use this text for display and for centring.
AnsiString PercentText(int Percent) { return IntToStr(Percent) + "%"; }

}  // namespace

// ---------------------------------------------------------------------------
// TepGauge
// ---------------------------------------------------------------------------

TepGauge::TepGauge(TComponent* AOwner)
    : TEffectGControl(AOwner),
      progressGlyph_(std::make_unique<TBitmap>()),
      tileCache_(std::make_unique<TBitmap>()) {
    // Keeps the position and sets a default size of 100 by 50.
    SetBounds(Left(), Top(), 100, 50);
}

// The colour, glyph, text and bar colour setters have no equality check and always repaint.
void TepGauge::SetFrameInnerColor(TColor Value) {
    frameInnerColor_ = Value;
    XPaint();
}

void TepGauge::SetFrameOuterColor(TColor Value) {
    frameOuterColor_ = Value;
    XPaint();
}

void TepGauge::SetBarInnerColor(TColor Value) {
    barInnerColor_ = Value;
    XPaint();
}

void TepGauge::SetBarOuterColor(TColor Value) {
    barOuterColor_ = Value;
    XPaint();
}

void TepGauge::SetUseGlyph(bool Value) {
    useGlyph_ = Value;
    XPaint();
}

// Assign copies the picture into the gauge's own bitmap, so the caller keeps ownership of Value.
void TepGauge::SetProgressGlyph(TBitmap* Value) {
    progressGlyph_->Assign(Value);
    XPaint();
}

void TepGauge::SetKind(Gauges::TGaugeKind Value) {
    if (Value == kind_) return;
    kind_ = Value;
    XPaint();
}

void TepGauge::SetShowText(bool Value) {
    showText_ = Value;
    XPaint();
}

void TepGauge::SetBarColor(TColor Value) {
    barColor_ = Value;
    XPaint();
}

// Only progress_ is pulled inside the new bound; percent_ and the bar size are brought up to date
// by the GetPercent call at the start of PaintFace.
void TepGauge::SetMinValue(int Value) {
    if (Value == minValue_) return;
    minValue_ = Value;
    if (progress_ < minValue_) progress_ = minValue_;
    XPaint();
}

void TepGauge::SetMaxValue(int Value) {
    if (Value == maxValue_) return;
    maxValue_ = Value;
    if (progress_ > maxValue_) progress_ = maxValue_;
    XPaint();
}

// MaxValue is applied before MinValue, so if MinValue exceeds MaxValue the lower bound wins: with
// 50 and 10, a Value of 30 becomes 10, then 50.
void TepGauge::SetProgress(int Value) {
    if (Value > maxValue_) Value = maxValue_;
    if (Value < minValue_) Value = minValue_;
    if (Value == progress_) return;
    progress_ = Value;
    GetPercent();
    XPaint();
}

// Two pixels are kept for the double frame. Example: Width 100 at 50 % gives barWidth_ (98 * 50) /
// 100 = 49.
void TepGauge::GetPercent() {
    percent_ = Gauges::GaugePercent(minValue_, maxValue_, progress_);
    barWidth_ = (Width() - 2) * percent_ / 100;
    barHeight_ = (Height() - 2) * percent_ / 100;
}

// barWidth_ is used as the right edge, not a width, because the bar starts at 2. A vertical bar
// grows up from h - 2: with Height 50 at 100 %, barHeight_ is 48 and the bar spans 2 .. 48.
TRect TepGauge::BarRect() const {
    const int w = Width(), h = Height();
    TRect r;
    if (kind_ == gkHorizontalBar) {
        if (barWidth_ < 4) return TRect();
        r = TRect(2, 2, barWidth_, h - 2);
    } else {
        if (barHeight_ < 4) return TRect();
        r = TRect(2, h - barHeight_, w - 2, h - 2);
    }
    // A gauge too flat or too narrow for its frames has no room for a bar:
    // an inverted rectangle would put the bar's frame outside it.
    if (r.Right <= r.Left || r.Bottom <= r.Top) return TRect();
    return r;
}

// GetPercent runs first because the bound setters and size changes do not refresh the bar size.
// The outer frame is drawn raised and the inner one with the two colours swapped.
void TepGauge::PaintFace() {
    GetPercent();
    TCanvas* canvas = FaceBitmap->Canvas();
    const int w = Width(), h = Height();
    Frm3D(canvas, TRect(0, 0, w, h), frameInnerColor_, frameOuterColor_, 1);
    Frm3D(canvas, TRect(1, 1, w - 1, h - 1), frameOuterColor_, frameInnerColor_, 1);

    const TRect bar = BarRect();
    // An empty rectangle from BarRect skips the fill, the tiles and the bar's frame.
    if (bar.Right > bar.Left) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(barColor_);
        // With UseGlyph set but an empty ProgressGlyph, the bar is not filled; only its frame is
        // drawn.
        if (!useGlyph_) {
            canvas->FillRect(bar);
        } else if (progressGlyph_->Width() > 0 && progressGlyph_->Height() > 0) {
            // The tiles of the part of the bar that the face holds, laid
            // from the bar's corner.
            const TPoint at = FaceBitmap->Origin();
            // shown is the part of the bar that the face bitmap covers, so only that part is tiled
            // and copied.
            const RECT face = Bounds(at.X, at.Y, FaceBitmap->Width(), FaceBitmap->Height()), whole = bar;
            RECT shown{};
            if (IntersectRect(&shown, &whole, &face)) {
                // The cache is sized to the visible part, measured from the bar's corner, while
                // TileGlyph is given the whole bar's size; the tiles therefore start at the bar's
                // corner whatever part is painted.
                SizeToArea(tileCache_.get(), TRect(shown.left - bar.Left, shown.top - bar.Top,
                                                   shown.right - bar.Left, shown.bottom - bar.Top));
                TileGlyph(tileCache_->Canvas(), bar.Width(), bar.Height(), progressGlyph_.get());
                canvas->Draw(shown.left, shown.top, tileCache_.get());
            }
        }
        // The bar's frame is drawn last so that it lies over the fill or the tiles.
        Frm3D(canvas, bar, barInnerColor_, barOuterColor_, 1);
    }

    // A clear brush lets the bar and frame show behind the centred percentage.
    if (showText_) {
        const AnsiString text = PercentText(percent_);
        canvas->Brush()->SetStyle(bsClear);
        canvas->TextOut(w / 2 - canvas->TextWidth(text) / 2, h / 2 - canvas->TextHeight(text) / 2, text);
    }
}

// The published defaults (Kind, ShowText, MinValue, MaxValue) match the member initialisers;
// Progress has none and is always stored.
void TepGauge::Publish(TClassInfo& info) {
    TControlPublisher<TepGauge> p(info);
    p.Prop<&TepGauge::FrameInnerColor, &TepGauge::SetFrameInnerColor>("FrameInnerColor").Type("TColor");
    p.Prop<&TepGauge::FrameOuterColor, &TepGauge::SetFrameOuterColor>("FrameOuterColor").Type("TColor");
    p.Prop<&TepGauge::BarInnerColor, &TepGauge::SetBarInnerColor>("BarInnerColor").Type("TColor");
    p.Prop<&TepGauge::BarOuterColor, &TepGauge::SetBarOuterColor>("BarOuterColor").Type("TColor");
    p.Prop<&TepGauge::UseGlyph, &TepGauge::SetUseGlyph>("UseGlyph");
    p.Prop<&TepGauge::ProgressGlyph, &TepGauge::SetProgressGlyph>("ProgressGlyph");
    p.Align();
    p.Color();
    p.Enabled();
    p.Prop<&TepGauge::Kind, &TepGauge::SetKind>("Kind").Default(gkHorizontalBar);
    p.Prop<&TepGauge::ShowText, &TepGauge::SetShowText>("ShowText").Default(true);
    p.Prop<&TepGauge::BarColor, &TepGauge::SetBarColor>("BarColor").Type("TColor");
    p.Font();
    p.Prop<&TepGauge::MinValue, &TepGauge::SetMinValue>("MinValue").Default(0);
    p.Prop<&TepGauge::MaxValue, &TepGauge::SetMaxValue>("MaxValue").Default(100);
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.Prop<&TepGauge::Progress, &TepGauge::SetProgress>("Progress");
    p.PopupMenu();
    p.ShowHint();
    p.Visible();
    p.MouseEvents();
    p.DragEvents();
}

// ---------------------------------------------------------------------------
// TepEffectGauge
// ---------------------------------------------------------------------------

TepEffectGauge::TepEffectGauge(TComponent* AOwner) : TGraphicControl(AOwner) {
    // csOpaque declares that Paint covers the whole rectangle, so the parent need not paint behind
    // it.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    SetBounds(Left(), Top(), 100, 50);
}

// These setters repaint at once through Repaint, not through XPaint.
void TepEffectGauge::SetMinValue(int Value) {
    if (Value == minValue_) return;
    minValue_ = Value;
    if (progress_ < minValue_) progress_ = minValue_;
    Repaint();
}

void TepEffectGauge::SetMaxValue(int Value) {
    if (Value == maxValue_) return;
    maxValue_ = Value;
    if (progress_ > maxValue_) progress_ = maxValue_;
    Repaint();
}

void TepEffectGauge::SetProgress(int Value) {
    if (Value > maxValue_) Value = maxValue_;
    if (Value < minValue_) Value = minValue_;
    if (Value == progress_) return;
    progress_ = Value;
    GetPercent();
    Repaint();
}

void TepEffectGauge::SetShowText(bool Value) {
    showText_ = Value;
    Repaint();
}

void TepEffectGauge::SetKind(Gauges::TGaugeKind Value) {
    if (Value == kind_) return;
    kind_ = Value;
    Repaint();
}

void TepEffectGauge::SetBarColor(TColor Value) {
    barColor_ = Value;
    Repaint();
}

// A value outside 0 .. 255 returns without storing or repainting.
void TepEffectGauge::SetBorderWidth(int Value) {
    if (Value < 0 || Value > 255) return;
    borderWidth_ = Value;
    Repaint();
}

void TepEffectGauge::SetShadowOffset(int Value) {
    if (Value < 0 || Value > 255) return;
    shadowOffset_ = Value;
    Repaint();
}

// Unlike TepGauge, nothing is kept for a frame. Example: Width 100 and Height 50 at 50 % give
// barWidth_ 50 and barHeight_ 25 - 1 = 24.
void TepEffectGauge::GetPercent() {
    percent_ = Gauges::GaugePercent(minValue_, maxValue_, progress_);
    barWidth_ = percent_ * Width() / 100;
    barHeight_ = Height() * percent_ / 100 - 1;
}

// A system colour keeps its index in the low byte: shifting that would name
// another system colour, so the colour is resolved first.
TColor TepEffectGauge::DarkColor() const { return RGBChange(ColorToRGB(barColor_), -70, -70, -70); }

// Example: pure blue (0, 0, 255) is passed to RGBChange with +70 on every channel.
TColor TepEffectGauge::LightColor() const { return RGBChange(ColorToRGB(barColor_), 70, 70, 70); }

// Two passes on one bitmap: first the bar with a BorderWidth frame and black text shifted by
// ShadowOffset, which are then blurred; then a 1-pixel outline and the text in the font colour,
// drawn sharp over the blur.
void TepEffectGauge::Paint() {
    const int w = Width(), h = Height();
    // A control without size paints nothing.
    if (w <= 0 || h <= 0) return;
    const TRect area = FaceArea(Canvas(), w + 10, h);
    // FaceArea gives the part of the control to be painted; when it is empty nothing is drawn.
    if (AreaEmpty(area)) return;
    TBitmap work;
    SizeToArea(&work, area);
    TCanvas* canvas = work.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(0, 0, w + 10, h));
    GetPercent();
    const TColor dark = DarkColor(), light = LightColor();

    canvas->Brush()->SetColor(barColor_);
    canvas->SetFont(Font());
    const AnsiString text = PercentText(percent_);
    // The text position is computed once, so the shadow and the sharp text differ only by
    // ShadowOffset.
    const int x = w / 2 - canvas->TextWidth(text) / 2;
    const int y = h / 2 - canvas->TextHeight(text) / 2;

    bool hasBar = false;
    TRect bar;
    if (kind_ == gkHorizontalBar) {
        // A bar narrower than two borders is not drawn in either pass. In this first pass the
        // horizontal bar starts at y = 1; the vertical one has its top at h - barHeight_.
        if (barWidth_ >= 2 * borderWidth_) hasBar = true, bar = TRect(0, 1, barWidth_, h);
    } else {
        if (barHeight_ >= 2 * borderWidth_) hasBar = true, bar = TRect(0, h - barHeight_, w, h);
    }
    if (hasBar) {
        canvas->FillRect(bar);
        Frm3D(canvas, bar, light, dark, borderWidth_);
    }
    if (showText_) {
        canvas->Brush()->SetStyle(bsClear);
        canvas->Font()->SetColor(clBlack);
        canvas->TextOut(x + shadowOffset_, y + shadowOffset_, text);
    }

    {
        // The blur works on the bitmap's pixels; the result is drawn back onto the work canvas at
        // area's corner, and Changed tells the bitmap its pixels were altered through the handle.
        TEffectBmp effect(work.Handle());
        effect.SplitBlur(1);
        effect.Draw(canvas->Handle(), area.Left, area.Top);
        work.Changed();
    }

    // Drawn after the blur so the outline stays sharp; the horizontal bar's top moves from 1 to 0
    // for this pass.
    if (hasBar) {
        if (kind_ == gkHorizontalBar) bar = TRect(0, 0, barWidth_, h);
        Frm3D(canvas, bar, light, dark, 1);
    }
    if (showText_) {
        canvas->Brush()->SetStyle(bsClear);
        canvas->Font()->SetColor(Font()->Color());
        canvas->TextOut(x, y, text);
    }
    // The finished work bitmap is copied to the control at the area's corner.
    Canvas()->Draw(area.Left, area.Top, &work);
}

void TepEffectGauge::Publish(TClassInfo& info) {
    TControlPublisher<TepEffectGauge> p(info);
    p.Align();
    p.Color();
    p.Enabled();
    // Both byte properties are published as "Byte", matching their registered 0 .. 255 range.
    p.Prop<&TepEffectGauge::ShadowOffset, &TepEffectGauge::SetShadowOffset>("ShadowOffset").Type("Byte");
    p.Prop<&TepEffectGauge::BorderWidth, &TepEffectGauge::SetBorderWidth>("BorderWidth").Type("Byte");
    p.Prop<&TepEffectGauge::Kind, &TepEffectGauge::SetKind>("Kind");
    p.Prop<&TepEffectGauge::ShowText, &TepEffectGauge::SetShowText>("ShowText");
    p.Prop<&TepEffectGauge::BarColor, &TepEffectGauge::SetBarColor>("BarColor").Type("TColor");
    p.Font();
    p.Prop<&TepEffectGauge::MinValue, &TepEffectGauge::SetMinValue>("MinValue");
    p.Prop<&TepEffectGauge::MaxValue, &TepEffectGauge::SetMaxValue>("MaxValue");
    p.ParentColor();
    p.ParentFont();
    p.PopupMenu();
    p.ParentShowHint();
    p.Prop<&TepEffectGauge::Progress, &TepEffectGauge::SetProgress>("Progress");
    p.ShowHint();
    p.Visible();
    p.MouseEvents();
    p.DragEvents();
}
