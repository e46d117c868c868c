// The effect buttons: bevelled faces softened by the effect bitmap, the
// window regions and hit tests of the round pair.
#include "controls/EffectButtons.h"

#include <algorithm>
#include <cstdint>

#include "controls/HitTests.h"
#include "controls/ParentImage.h"
#include "vcl/FormStreams.h"

using EffectButtons::bkEllipse;
using EffectButtons::bkRndRect;
using EffectButtons::TBtnKind;

// Each entry names the class, its parent's class info, the virtual constructor that form streams
// use and the function that publishes its properties; the rectangular pair descends from
// TButtonGControl, the round pair from TButtonCControl.
const TClassInfo TepEfBtn::ClassInfo{"TepEfBtn", &TButtonGControl::ClassInfo, VirtualCreate<TepEfBtn>,
                                     &TepEfBtn::Publish};
const TClassInfo TepEfTrBtn::ClassInfo{"TepEfTrBtn", &TButtonGControl::ClassInfo, VirtualCreate<TepEfTrBtn>,
                                       &TepEfTrBtn::Publish};
const TClassInfo TepEfRndBtn::ClassInfo{"TepEfRndBtn", &TButtonCControl::ClassInfo,
                                        VirtualCreate<TepEfRndBtn>, &TepEfRndBtn::Publish};
const TClassInfo TepEfTrRndBtn::ClassInfo{"TepEfTrRndBtn", &TButtonCControl::ClassInfo,
                                          VirtualCreate<TepEfTrRndBtn>, &TepEfTrRndBtn::Publish};

namespace EffectButtons {

// The names are listed in the enum's order, so bkEllipse is the first name and bkRndRect the
// second.
const TEnumInfo& EnumInfoOf(TBtnKind) {
    static const TEnumInfo info{"TBtnKind", {"bkEllipse", "bkRndRect"}};
    return info;
}

}  // namespace EffectButtons

namespace {

// TepEfRndBtn is the one that form streams of other units name; the others
// are registered as well, so that any of the four can be read from a form.
const TClassRegistration registration{&TepEfRndBtn::ClassInfo, &TepEfBtn::ClassInfo, &TepEfTrBtn::ClassInfo,
                                      &TepEfTrRndBtn::ClassInfo};

// A form stating a width outside its byte range is refused rather than taken.
const bool ranges = [] {
    // All four buttons publish FrameWidth, so all four get its 0 .. 100 range.
    for (TClass cls :
         {&TepEfBtn::ClassInfo, &TepEfTrBtn::ClassInfo, &TepEfRndBtn::ClassInfo, &TepEfTrRndBtn::ClassInfo})
        RegisterIntegerRange(cls, "FrameWidth", EffectButtons::kMinSmType, EffectButtons::kMaxSmType);
    // Only these two publish ShadowOffset; the see-through buttons draw no caption shadow.
    for (TClass cls : {&TepEfBtn::ClassInfo, &TepEfRndBtn::ClassInfo})
        RegisterIntegerRange(cls, "ShadowOffset", EffectButtons::kMinSmType, EffectButtons::kMaxSmType);
    // The value is never read; it exists so that the lambda runs once during static
    // initialisation.
    return true;
}();

// The setters use this to drop a width or offset outside 0 .. 100 silently, keeping the old value
// and skipping the repaint.
bool IsSmType(int value) { return value >= EffectButtons::kMinSmType && value <= EffectButtons::kMaxSmType; }

// Twice the radius, the corner size that GDI takes, without overflowing.
int Diameter(int radius) {
    // The product is taken in 64 bits and clamped back into int: radius 10 gives 20, while radius
    // 1,500,000,000 gives INT32_MAX instead of wrapping to a negative size.
    return static_cast<int>(std::clamp<int64_t>(int64_t(radius) * 2, INT32_MIN, INT32_MAX));
}

// The amount RunEffects passes to AddColorNoise when Noise is on.
constexpr int kNoise = 30;

// The published members that the four buttons share, after their own.
template <typename C>
void PublishCommon(TControlPublisher<C>& p, bool enabled) {
    p.template Prop<&C::Margin, &C::SetMargin>("Margin").Default(-1);
    p.template Prop<&C::Spacing, &C::SetSpacing>("Spacing").Default(4);
    p.template Prop<&C::Layout, &C::SetLayout>("Layout").Type("TLayout").Default(blGlyphLeft);
    p.Caption();
    p.Color();
    p.Font();
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Visible();
    // Only TepEfTrBtn passes false, so it is the one button without DragCursor, DragMode and
    // Enabled.
    if (enabled) {
        p.DragCursor();
        p.DragMode();
        p.Enabled();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// What the four share
// ---------------------------------------------------------------------------

template <typename Base>
TEffectButton<Base>::TEffectButton(TComponent* AOwner) : Base(AOwner) {
    // A new button starts released, so Sunken stays false until it is pressed.
    this->Pressed = false;
}

template <typename Base>
void TEffectButton<Base>::SetNoise(bool Value) {
    // Any value is taken; the repaint shows or removes the noise at once.
    noise_ = Value;
    this->RepaintButton();
}

template <typename Base>
void TEffectButton<Base>::SetFrameWidth(int Value) {
    // An out-of-range value returns here, before the field changes or anything repaints.
    if (!IsSmType(Value)) return;
    frameWidth_ = Value;
    this->RepaintButton();
}

template <typename Base>
void TEffectButton<Base>::SetLayoutCoord() {
    // The caption is measured on the face bitmap's canvas, the same canvas DrawShadow and
    // DrawContent later draw it on.
    TCanvas* canvas = this->FaceBitmap->Canvas();
    const AnsiString caption = this->Caption();
    const int textW = canvas->TextWidth(caption);
    const int textH = canvas->TextHeight(caption);
    // The glyph image holds NumGlyphs frames side by side, so one frame is the width divided by
    // that count: a 64-pixel strip with 4 glyphs gives 16.
    const int glyphW = this->Glyph()->Width() / this->NumGlyphs();
    const int glyphH = this->Glyph()->Height();
    // CalcLCoord places both items inside the whole client rectangle and writes the caption
    // position into textX_, textY_ and the glyph's into GlyphX, GlyphY.
    CalcLCoord(this->Layout(), TRect(0, 0, this->Width(), this->Height()), glyphW, glyphH, textW, textH,
               this->Spacing(), this->Margin(), textX_, textY_, this->GlyphX, this->GlyphY);
    // Sunken needs both Pressed and MouseInside, so dragging a pressed button off itself puts
    // caption and glyph back in the raised spot.
    if (Sunken()) {
        ++textX_, ++textY_;
        ++this->GlyphX, ++this->GlyphY;
    }
}

template <typename Base>
TColor TEffectButton<Base>::FirstColor() const {
    const TColor rgb = ColorToRGB(this->Color());
    // ColorToRGB resolves system colours first; a raised face gets the lighter shade (+65 per
    // channel) as its first colour and the darker as its second, and a sunken face gets them
    // swapped, turning the bevel inwards.
    return Sunken() ? RGBChange(rgb, -65, -65, -65) : RGBChange(rgb, 65, 65, 65);
}

template <typename Base>
TColor TEffectButton<Base>::SecondColor() const {
    const TColor rgb = ColorToRGB(this->Color());
    return Sunken() ? RGBChange(rgb, 65, 65, 65) : RGBChange(rgb, -65, -65, -65);
}

template <typename Base>
void TEffectButton<Base>::DrawShadow(int ShadowOffset) {
    TCanvas* canvas = this->FaceBitmap->Canvas();
    // The clear brush is set before the early return, so the canvas is left drawing text without a
    // background even when no shadow is drawn.
    canvas->Brush()->SetStyle(bsClear);
    if (ShadowOffset <= 0) return;
    // PaintFace calls this before PaintEf, so the black shadow is softened by the blur while
    // DrawContent later draws the caption sharp on top.
    canvas->Font()->SetColor(clBlack);
    canvas->TextOut(textX_ + ShadowOffset, textY_ + ShadowOffset, this->Caption());
}

template <typename Base>
void TEffectButton<Base>::DrawContent() {
    TCanvas* canvas = this->FaceBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    // The hot text colour is used while the mouse is over the button, the font's colour otherwise.
    canvas->Font()->SetColor(this->MouseInside ? this->ActiveTextColor : this->Font()->Color());
    canvas->TextOut(textX_, textY_, this->Caption());
    this->DrawButtonGlyph();
}

template <typename Base>
void TEffectButton<Base>::RunEffects(bool Tint) {
    // Order matters: the tint comes first so that the blur softens it, and the noise comes last so
    // that it stays sharp.
    if (Tint && this->Transparent()) this->EffectBitmap->AddMiddleColor(this->Color());
    this->EffectBitmap->SplitBlur(1);
    if (noise_) this->EffectBitmap->AddColorNoise(kNoise);
}

// The members are defined in this file, so both bases the buttons use are instantiated here.
template class TEffectButton<TButtonGControl>;
template class TEffectButton<TButtonCControl>;

// ---------------------------------------------------------------------------
// TepEfBtn, TepEfTrBtn
// ---------------------------------------------------------------------------

TepEfBtn::TepEfBtn(TComponent* AOwner) : TEffectButton<TButtonGControl>(AOwner) {
    // Only the size changes; the position is kept.
    SetBounds(Left(), Top(), 65, 65);
}

void TepEfBtn::SetShadowOffset(int Value) {
    if (!IsSmType(Value)) return;
    shadowOffset_ = Value;
    XPaint();
}

void TepEfBtn::PaintFace() {
    // Layout comes first so the shadow and content of this paint use the current caption and
    // pressed state; the bevel is FrameWidth + 1 wide, so the default FrameWidth 2 draws a 3-pixel
    // bevel.
    SetLayoutCoord();
    // The left edge lies one pixel outside the control.
    Frm3D(FaceBitmap->Canvas(), TRect(-1, 0, Width() + 1, Height() + 1), FirstColor(), SecondColor(),
          FrameWidth() + 1);
    DrawShadow(shadowOffset_);
    PaintEf();
    DrawContent();
}

void TepEfBtn::PaintEffects() { RunEffects(false); }

void TepEfBtn::Publish(TClassInfo& info) {
    TControlPublisher<TepEfBtn> p(info);
    p.Prop<&TepEfBtn::Noise, &TepEfBtn::SetNoise>("Noise");
    p.Prop<&TepEfBtn::FrameWidth, &TepEfBtn::SetFrameWidth>("FrameWidth").Type("TSmType");
    p.Prop<&TepEfBtn::ShadowOffset, &TepEfBtn::SetShadowOffset>("ShadowOffset").Type("TSmType");
    PublishCommon(p, true);
}

TepEfTrBtn::TepEfTrBtn(TComponent* AOwner) : TEffectButton<TButtonGControl>(AOwner) {
    SetBounds(Left(), Top(), 75, 25);
    // The button starts cold, drawing its caption in the font's colour.
    MouseInside = false;
    SetTransparent(true);
}

void TepEfTrBtn::PaintFace() {
    SetLayoutCoord();
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Pen()->SetColor(clBlack);
    Frm3D(canvas, TRect(-1, 0, Width() + 1, Height() + 1), FirstColor(), SecondColor(), FrameWidth() + 1);
    // Offset 0 only sets the clear brush; this button has no shadow.
    DrawShadow(0);
    PaintEf();
    DrawContent();
}

void TepEfTrBtn::PaintEffects() { RunEffects(true); }

void TepEfTrBtn::Publish(TClassInfo& info) {
    TControlPublisher<TepEfTrBtn> p(info);
    p.Prop<&TepEfTrBtn::Noise, &TepEfTrBtn::SetNoise>("Noise");
    p.Prop<&TepEfTrBtn::FrameWidth, &TepEfTrBtn::SetFrameWidth>("FrameWidth").Type("TSmType");
    PublishCommon(p, false);
}

// ---------------------------------------------------------------------------
// The round pair
// ---------------------------------------------------------------------------

TEffectRoundButton::TEffectRoundButton(TComponent* AOwner) : TEffectButton<TButtonCControl>(AOwner) {
    SetBounds(Left(), Top(), 65, 65);
}

void TEffectRoundButton::SetRadius(int Value) {
    // Radius takes any value; the window is reshaped before the repaint so the new face is drawn
    // inside the new region.
    radius_ = Value;
    CreateR();
    Repaint();
}

void TEffectRoundButton::SetBtnKind(TBtnKind Value) {
    btnKind_ = Value;
    CreateR();
    Repaint();
}

void TEffectRoundButton::CreateR() {
    // Before the window exists there is nothing to shape: its first WM_SIZE
    // does it.
    if (!HandleAllocated()) return;
    HRGN region = nullptr;
    switch (btnKind_) {
        case bkEllipse:
            // The region spans (1, 1, Width, Height), the same rectangle IsMouseIn tests, so a 65
            // x 65 button gets the ellipse in (1, 1, 65, 65).
            region = CreateEllipticRgn(1, 1, Width(), Height());
            break;
        case bkRndRect:
            // Radius 0 with a region already set removes the region, so the window is its whole
            // rectangle again; with no region yet, a rounded rectangle with zero corners is made
            // below.
            if (radius_ == 0 && region_) {
                SetWindowRgn(Handle(), nullptr, TRUE);
                region_ = nullptr;
                return;
            }
            region = CreateRoundRectRgn(1, 1, Width(), Height(), Diameter(radius_), Diameter(radius_));
            break;
    }
    // When the region could not be made, the window keeps whatever region it had.
    if (!region) return;
    if (SetWindowRgn(Handle(), region, TRUE))
        region_ = region;
    else
        DeleteObject(region);  // refused, so still ours
}

// The hit test uses the same rectangle as the window region, so clicks and the visible shape
// agree.
bool TEffectRoundButton::IsMouseIn(int X, int Y) {
    const TRect shape(1, 1, Width(), Height());
    switch (btnKind_) {
        case bkEllipse:
            return PointinEllipse(X, Y, shape);
        case bkRndRect:
            return PointinRndRect(X, Y, radius_, shape);
    }
    // A kind value outside the enum never counts as a hit.
    return false;
}

void TEffectRoundButton::Dispatch(TMessage& Message) {
    // The region follows every size change, including the first one after the window is created.
    if (Message.Msg == WM_SIZE) CreateR();
    TEffectButton<TButtonCControl>::Dispatch(Message);
}

void TEffectRoundButton::DrawFrame(TColor PenColor) {
    TCanvas* canvas = FaceBitmap->Canvas();
    const int w = Width(), h = Height();
    const int width = FrameWidth() + 1;
    // With clNone the canvas's current pen and brush are used; TepEfTrRndBtn passes its own Color,
    // TepEfRndBtn passes clNone.
    if (PenColor != clNone) {
        canvas->Brush()->SetStyle(bsClear);
        canvas->Pen()->SetColor(PenColor);
    }
    switch (btnKind_) {
        case bkEllipse: {
            // An odd FrameWidth uses (1, 2, w, h) and an even one shrinks right and bottom by one:
            // FrameWidth 3 draws a 4-pixel bevel inside (1, 2, w, h).
            const TRect r = FrameWidth() % 2 == 1 ? TRect(1, 2, w, h) : TRect(1, 2, w - 1, h - 1);
            RndFrm3D(canvas, FirstColor(), SecondColor(), r, width);
            break;
        }
        case bkRndRect:
            // With radius 0 the window is a plain rectangle, so a square-cornered bevel is drawn
            // to match it.
            if (radius_ != 0)
                RndRectFrm3D(canvas, TRect(0, 1, w, h), FirstColor(), SecondColor(), Diameter(radius_),
                             width);
            else
                Frm3D(canvas, TRect(0, 1, w + 1, h + 1), FirstColor(), SecondColor(), width);
            break;
    }
}

// The round button starts with a wider bevel than the default of 2.
TepEfRndBtn::TepEfRndBtn(TComponent* AOwner) : TEffectRoundButton(AOwner) { frameWidth_ = 3; }

void TepEfRndBtn::SetShadowOffset(int Value) {
    if (!IsSmType(Value)) return;
    shadowOffset_ = Value;
    Repaint();
}

void TepEfRndBtn::PaintFace() {
    SetLayoutCoord();
    DrawFrame(clNone);
    DrawShadow(shadowOffset_);
    PaintEf();
    DrawContent();
}

void TepEfRndBtn::PaintEffects() { RunEffects(false); }

void TepEfRndBtn::Publish(TClassInfo& info) {
    TControlPublisher<TepEfRndBtn> p(info);
    p.Prop<&TepEfRndBtn::Noise, &TepEfRndBtn::SetNoise>("Noise");
    p.Prop<&TepEfRndBtn::FrameWidth, &TepEfRndBtn::SetFrameWidth>("FrameWidth").Type("TSmType");
    p.Prop<&TepEfRndBtn::ShadowOffset, &TepEfRndBtn::SetShadowOffset>("ShadowOffset").Type("TSmType");
    p.Prop<&TepEfRndBtn::Radius, &TepEfRndBtn::SetRadius>("Radius");
    p.Prop<&TepEfRndBtn::BtnKind, &TepEfRndBtn::SetBtnKind>("BtnKind");
    PublishCommon(p, true);
}

TepEfTrRndBtn::TepEfTrRndBtn(TComponent* AOwner) : TEffectRoundButton(AOwner) {
    // Radius 0 makes the rounded-rectangle kind square-cornered; the kind itself still starts as
    // an ellipse.
    radius_ = 0;
    SetTransparent(true);
}

void TepEfTrRndBtn::PaintFace() {
    SetLayoutCoord();
    // Unlike TepEfRndBtn, the bevel is drawn after setting a clear brush and a pen in the button's
    // own colour.
    DrawFrame(Color());
    DrawShadow(0);
    PaintEf();
    DrawContent();
}

void TepEfTrRndBtn::PaintEffects() { RunEffects(true); }

void TepEfTrRndBtn::Publish(TClassInfo& info) {
    TControlPublisher<TepEfTrRndBtn> p(info);
    p.Prop<&TepEfTrRndBtn::Noise, &TepEfTrRndBtn::SetNoise>("Noise");
    p.Prop<&TepEfTrRndBtn::FrameWidth, &TepEfTrRndBtn::SetFrameWidth>("FrameWidth").Type("TSmType");
    p.Prop<&TepEfTrRndBtn::Radius, &TepEfTrRndBtn::SetRadius>("Radius");
    p.Prop<&TepEfTrRndBtn::BtnKind, &TepEfTrRndBtn::SetBtnKind>("BtnKind");
    PublishCommon(p, true);
}
