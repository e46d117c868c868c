// The label, well, colour and shadow buttons: their faces, the colour
// button's dialog press and the shadow button's hot face.
#include "controls/LabelButtons.h"

#include <algorithm>
#include <cstdint>

#include "controls/EffectBitmap.h"
#include "controls/FaceArea.h"
#include "controls/HitTests.h"
#include "controls/ParentImage.h"
#include "controls/TransparentDrawing.h"
#include "vcl/FormStreams.h"

using SpeedButtons::bkEllipse;
using SpeedButtons::bkRect;
using SpeedButtons::bkRndRect;
using SpeedButtons::mkBottom;
using SpeedButtons::mkLeft;
using SpeedButtons::mkRight;
using SpeedButtons::mkTop;
using SpeedButtons::TBtnKind;
using SpeedButtons::TMarkAlign;

// Each class info gives the class name, links to its base class's info, and supplies the factory
// and the function that publishes the class's streamed members.
const TClassInfo TepLabelButton::ClassInfo{"TepLabelButton", &TButtonGControl::ClassInfo,
                                           VirtualCreate<TepLabelButton>, &TepLabelButton::Publish};
const TClassInfo TepEfButton::ClassInfo{"TepEfButton", &TButtonGControl::ClassInfo,
                                        VirtualCreate<TepEfButton>, &TepEfButton::Publish};
const TClassInfo TepColorButton::ClassInfo{"TepColorButton", &TEffectGControl::ClassInfo,
                                           VirtualCreate<TepColorButton>, &TepColorButton::Publish};
const TClassInfo TepShadowBtn::ClassInfo{"TepShadowBtn", &TButtonGTControl::ClassInfo,
                                         VirtualCreate<TepShadowBtn>, &TepShadowBtn::Publish};

namespace {

// All four infos are registered together during static initialisation.
const TClassRegistration registration{&TepLabelButton::ClassInfo, &TepEfButton::ClassInfo,
                                      &TepColorButton::ClassInfo, &TepShadowBtn::ClassInfo};

// A form stating a value outside its range is refused rather than taken.
const bool ranges = [] {
    // These bounds are the ones SetFrameWidth and SetBtnFrameWidth check through IsSmType, so a
    // value outside them is refused whether it comes from a form or a setter call.
    RegisterIntegerRange(&TepEfButton::ClassInfo, "FrameWidth", SpeedButtons::kMinSmType,
                         SpeedButtons::kMaxSmType);
    RegisterIntegerRange(&TepEfButton::ClassInfo, "BtnFrameWidth", SpeedButtons::kMinSmType,
                         SpeedButtons::kMaxSmType);
    // These bounds match the check in SetMarkOffset, which ignores values outside 0 .. 255.
    RegisterIntegerRange(&TepColorButton::ClassInfo, "MarkOffset", 0, 255);
    // These bounds match SetNumGlyphs, which ignores a count outside them.
    RegisterIntegerRange(&TepColorButton::ClassInfo, "NumGlyphs", SpeedButtons::kMinNumGlyphs,
                         SpeedButtons::kMaxNumGlyphs);
    // These bounds match the check in SetShadowOffset.
    RegisterIntegerRange(&TepShadowBtn::ClassInfo, "ShadowOffset", 0, 255);
    // The lambda returns a value only so that it can initialise a constant and run once at static
    // initialisation.
    return true;
}();

// Both bounds are inclusive.
bool IsSmType(int value) { return value >= SpeedButtons::kMinSmType && value <= SpeedButtons::kMaxSmType; }

// Twice the radius, the corner size that GDI takes, without overflowing.
int Diameter(int radius) {
    // The product is formed in 64 bits before clamping. For example, a radius of 1,500,000,000
    // gives 3,000,000,000, which clamps to 2,147,483,647, while a radius of -5 gives -10
    // unchanged.
    return static_cast<int>(std::clamp<int64_t>(int64_t(radius) * 2, INT32_MIN, INT32_MAX));
}

// ColorToRGB runs first, so a system colour is resolved to plain RGB before each channel gets +65
// (Light) or -65 (Dark). The pair serves as the two edge colours passed to Frm3D.
TColor Light(TColor color) { return RGBChange(ColorToRGB(color), 65, 65, 65); }
TColor Dark(TColor color) { return RGBChange(ColorToRGB(color), -65, -65, -65); }

// The caption at (x, y): with a glow, a copy in the hot colour one pixel up
// left and one down right under the caption in the font colour; otherwise
// in the hot colour while hot. The brush must be clear.
void DrawLabelCaption(TCanvas* canvas, int x, int y, const AnsiString& caption, bool hot, bool glow,
                      TColor activeColor, TColor fontColor) {
    // A glow needs both the flag and the hot state. A glow button that is not hot falls through to
    // the single caption in the font colour.
    if (glow && hot) {
        canvas->Font()->SetColor(activeColor);
        canvas->TextOut(x - 1, y - 1, caption);
        canvas->TextOut(x + 1, y + 1, caption);
        canvas->Font()->SetColor(fontColor);
        canvas->TextOut(x, y, caption);
        return;
    }
    // Without a glow, only the colour changes. A hot caption is drawn once in activeColor at the
    // same place.
    canvas->Font()->SetColor(hot ? activeColor : fontColor);
    canvas->TextOut(x, y, caption);
}

// The published members that the button bases leave to their descendants.
template <typename C>
void PublishLayout(TControlPublisher<C>& p) {
    // Margin defaults to -1 and Spacing to 4. Layout is streamed under the type name TLayout.
    p.template Prop<&C::Margin, &C::SetMargin>("Margin").Default(-1);
    p.template Prop<&C::Spacing, &C::SetSpacing>("Spacing").Default(4);
    p.template Prop<&C::Layout, &C::SetLayout>("Layout").Type("TLayout").Default(blGlyphLeft);
}

// These are the members every class in this file publishes alike. TepColorButton adds the mouse
// events after them.
template <typename C>
void PublishStandard(TControlPublisher<C>& p) {
    p.Caption();
    p.Color();
    p.Font();
    p.Enabled();
    p.PopupMenu();
    p.ParentFont();
    p.Visible();
    p.ShowHint();
    p.ParentShowHint();
    p.DragCursor();
    p.DragMode();
    p.DragEvents();
}

}  // namespace

// ---------------------------------------------------------------------------
// TepLabelButton
// ---------------------------------------------------------------------------

TepLabelButton::TepLabelButton(TComponent* AOwner) : TButtonGControl(AOwner) {
    // The default size is 100 x 30. MouseInside starts false, so the first paint shows the caption
    // in the font colour.
    SetBounds(Left(), Top(), 100, 30);
    MouseInside = false;
}

// SetCoord measures on the face bitmap's canvas, so sizes follow that canvas's font. The glyph
// width is one cell: a 64-pixel strip with 4 glyphs gives 16. Margin and Spacing play no part, and
// each layout keeps a 2-pixel edge. A Layout value outside the four cases leaves the previous
// positions in place.
void TepLabelButton::SetCoord() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const AnsiString caption = Caption();
    const int tw = canvas->TextWidth(caption), th = canvas->TextHeight(caption);
    const int gw = Glyph()->Width() / NumGlyphs(), gh = Glyph()->Height();
    const int w = Width(), h = Height();
    switch (Layout()) {
        // For example, with a width of 100 and a caption 40 wide, textX_ = 100 - 40 - 2 = 58,
        // whatever the glyph's size.
        case blGlyphLeft:  // the caption flush right, not beside the glyph
            GlyphX = 2, GlyphY = h / 2 - gh / 2;
            textX_ = w - tw - 2, textY_ = h / 2 - th / 2;
            break;
        case blGlyphRight:
            textX_ = 2, textY_ = h / 2 - th / 2;
            GlyphX = w - gw - 2, GlyphY = h / 2 - gh / 2;
            break;
        case blGlyphTop:
            GlyphX = w / 2 - gw / 2, GlyphY = 2;
            textX_ = w / 2 - tw / 2, textY_ = h - th - 2;
            break;
        case blGlyphBottom:
            textX_ = w / 2 - tw / 2, textY_ = 2;
            GlyphX = w / 2 - gw / 2, GlyphY = h - gh - 2;
            break;
    }
    // The one-pixel press shift applies only while the pointer is inside. Dragging out of a held
    // button draws it unpressed again.
    if (Pressed && MouseInside) ++textX_, ++textY_;
}

// Positions are recomputed on every paint, so size, caption, font and glyph changes take effect
// without any separate update. The clear brush stops TextOut from filling a box behind the
// caption.
void TepLabelButton::PaintFace() {
    SetCoord();
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    DrawLabelCaption(canvas, textX_, textY_, Caption(), MouseInside, EfCaption, ActiveTextColor,
                     Font()->Color());
    DrawButtonGlyph();
}

// Only Layout among the layout members is published, which matches SetCoord, since it ignores
// Margin and Spacing.
void TepLabelButton::Publish(TClassInfo& info) {
    TControlPublisher<TepLabelButton> p(info);
    p.Field<&TepLabelButton::EfCaption>("EfCaption");
    p.Prop<&TepLabelButton::Layout, &TepLabelButton::SetLayout>("Layout").Type("TLayout").Default(
        blGlyphLeft);
    PublishStandard(p);
}

// ---------------------------------------------------------------------------
// TepEfButton
// ---------------------------------------------------------------------------

TepEfButton::TepEfButton(TComponent* AOwner) : TButtonGControl(AOwner) {
    // The default size is 65 x 25.
    SetBounds(Left(), Top(), 65, 25);
    Pressed = false;
    ActiveTextColor = static_cast<TColor>(0xFF0000);
}

// An out-of-range width is silently ignored. An equal width still repaints.
void TepEfButton::SetFrameWidth(int Value) {
    if (!IsSmType(Value)) return;
    frameWidth_ = Value;
    XPaint();
}

void TepEfButton::SetBtnFrameWidth(int Value) {
    if (!IsSmType(Value)) return;
    btnFrameWidth_ = Value;
    XPaint();
}

void TepEfButton::SetBtnColor(TColor Value) {
    btnColor_ = Value;
    XPaint();
}

// The painting order matters: layout, fill, frames, glow, blur, caption, then the edges redrawn
// and the glyph last. Everything drawn before PaintEf is softened by the blur.
void TepEfButton::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const int w = Width(), h = Height();
    const int fw = frameWidth_, bw = btnFrameWidth_;
    const bool pressed = Pressed && MouseInside;

    // Layout as the effect buttons place caption and glyph.
    const AnsiString caption = Caption();
    // CalcLCoord writes all four positions, inside the whole control, with Spacing and Margin
    // applied.
    CalcLCoord(Layout(), TRect(0, 0, w, h), Glyph()->Width() / NumGlyphs(), Glyph()->Height(),
               canvas->TextWidth(caption), canvas->TextHeight(caption), Spacing(), Margin(), textX_, textY_,
               GlyphX, GlyphY);
    // While pressed, the caption and glyph move one pixel down-right, like the inner button.
    if (pressed) {
        ++textX_, ++textY_;
        ++GlyphX, ++GlyphY;
    }

    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(btnColor_);
    canvas->Pen()->SetColor(btnColor_);
    // A transparent button keeps whatever the face bitmap holds behind the frames.
    if (!Transparent()) canvas->FillRect(TRect(0, 0, w, h));
    // The sunken well, the inner button (always raised, one pixel further in
    // and thinner while pressed) and the black ring.
    Frm3D(canvas, TRect(0, 0, w, h), Dark(Color()), Light(Color()), fw);
    // For example, with fw = 3, bw = 2 and a 65 x 25 button, the raised button is (5, 5, 61, 21)
    // two pixels wide. Pressed, it is (6, 6, 62, 21) one pixel wide.
    if (pressed)
        Frm3D(canvas, TRect(fw + 3, fw + 3, w - fw, h - fw - 1), Light(btnColor_), Dark(btnColor_), bw - 1);
    else
        Frm3D(canvas, TRect(fw + 2, fw + 2, w - fw - 1, h - fw - 1), Light(btnColor_), Dark(btnColor_), bw);
    // The black ring sits just inside the well. It is 2 pixels wide, or 3 while pressed.
    Frm3D(canvas, TRect(fw, fw, w - fw, h - fw), clBlack, clBlack, pressed ? 3 : 2);
    // While pressed, a black outline is added one pixel inside the ring. The clear brush keeps it
    // from filling the button.
    if (pressed) {
        canvas->Brush()->SetStyle(bsClear);
        canvas->Pen()->SetColor(clBlack);
        canvas->Rectangle(fw + 1, fw + 1, w - fw - 1, h - fw - 1);
    }
    // The glow is drawn before the blur and so softened by it.
    if (EfCaption && MouseInside) {
        canvas->Font()->SetColor(ActiveTextColor);
        canvas->TextOut(textX_, textY_, caption);
    }
    PaintEf();
    canvas->Brush()->SetStyle(bsClear);
    // With EfCaption set, the sharp caption always uses the font colour, because hotness shows
    // only through the blurred glow beneath it. Without it, the caption turns ActiveTextColor
    // while the pointer is inside.
    canvas->Font()->SetColor(EfCaption ? Font()->Color() : MouseInside ? ActiveTextColor : Font()->Color());
    canvas->TextOut(textX_, textY_, caption);
    // The edges sharp again after the blur.
    if (fw != 0) Frm3D(canvas, TRect(0, 0, w, h), Dark(Color()), Light(Color()), 1);
    Frm3D(canvas, TRect(fw, fw, w - fw, h - fw), clBlack, clBlack, 1);
    DrawButtonGlyph();
}

// The blur step used by this button is a split blur of 1 on the effect bitmap.
void TepEfButton::PaintEffects() { EffectBitmap->SplitBlur(1); }

void TepEfButton::Publish(TClassInfo& info) {
    TControlPublisher<TepEfButton> p(info);
    p.Prop<&TepEfButton::FrameWidth, &TepEfButton::SetFrameWidth>("FrameWidth").Type("TSmType");
    p.Prop<&TepEfButton::BtnFrameWidth, &TepEfButton::SetBtnFrameWidth>("BtnFrameWidth").Type("TSmType");
    p.Prop<&TepEfButton::BtnColor, &TepEfButton::SetBtnColor>("BtnColor").Type("TColor");
    p.Field<&TepEfButton::EfCaption>("EfCaption");
    PublishLayout(p);
    PublishStandard(p);
}

// ---------------------------------------------------------------------------
// TepColorButton
// ---------------------------------------------------------------------------

TepColorButton::TepColorButton(TComponent* AOwner)
    : TEffectGControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
    // The default size is 86 x 30. The glyph bitmap belongs to this button through glyph_ and is
    // released with it.
    SetBounds(Left(), Top(), 86, 30);
}

TepColorButton::~TepColorButton() = default;

void TepColorButton::SetColorValue(TColor Value) {
    colorValue_ = Value;
    XPaint();
}

// Registering for free notification lets Notification clear the stored pointer when that component
// is removed. A null value needs no registration.
void TepColorButton::SetReference(TComponent* Value) {
    if (Value) FreeNotification(Value);
}

// The pointer is stored before the registration, so Notification can match it from then on.
void TepColorButton::SetColorDialog(TColorDialog* Value) {
    colorDialog_ = Value;
    SetReference(Value);
}

void TepColorButton::SetMarkAlign(TMarkAlign Value) {
    markAlign_ = Value;
    XPaint();
}

void TepColorButton::SetMarkWidth(int Value) {
    markWidth_ = Value;
    XPaint();
}

void TepColorButton::SetMarkHeight(int Value) {
    markHeight_ = Value;
    XPaint();
}

// The bounds are the same 0 .. 255 registered for forms. Outside them the call does nothing.
void TepColorButton::SetMarkOffset(int Value) {
    if (Value < 0 || Value > 255) return;
    markOffset_ = Value;
    XPaint();
}

void TepColorButton::SetInnerColor(TColor Value) {
    innerColor_ = Value;
    XPaint();
}

void TepColorButton::SetOuterColor(TColor Value) {
    outerColor_ = Value;
    XPaint();
}

// glyph_ remains the bitmap owned here, and Value's content is assigned into it. No repaint
// happens before the assignment finishes.
void TepColorButton::SetGlyph(TBitmap* Value) {
    glyph_->Assign(Value);
    XPaint();
}

// A count outside the shared glyph range is ignored. This keeps the divisor in SetLayoutCoord at
// least the minimum count.
void TepColorButton::SetNumGlyphs(int Value) {
    if (Value < SpeedButtons::kMinNumGlyphs || Value > SpeedButtons::kMaxNumGlyphs) return;
    numGlyphs_ = Value;
    XPaint();
}

void TepColorButton::SetLayout(TLayout Value) {
    layout_ = Value;
    XPaint();
}

// -1 is the lowest margin accepted. An unchanged value skips the repaint.
void TepColorButton::SetMargin(int Value) {
    if (Value == margin_ || Value < -1) return;
    margin_ = Value;
    XPaint();
}

// An unchanged spacing skips the repaint. No range is checked.
void TepColorButton::SetSpacing(int Value) {
    if (Value == spacing_) return;
    spacing_ = Value;
    XPaint();
}

void TepColorButton::SetClickSound(TepWavePlayer* Value) {
    clickSound_ = Value;
    SetReference(Value);
}

void TepColorButton::SetActiveSound(TepWavePlayer* Value) {
    activeSound_ = Value;
    SetReference(Value);
}

// There is no sound without a player, and a player with an empty wave stays silent.
void TepColorButton::PlaySound(TepWavePlayer* Player) {
    if (Player && !Player->Wave()->GetEmpty()) Player->Play();
}

// The base is notified first. Each field is compared on its own, so one removed component clears
// every field that referred to it.
void TepColorButton::Notification(TComponent* AComponent, TOperation Operation) {
    TEffectGControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == clickSound_) clickSound_ = nullptr;
    if (AComponent == activeSound_) activeSound_ = nullptr;
    if (AComponent == colorDialog_) colorDialog_ = nullptr;
}

// Every message reaches the base before this class reacts to it.
void TepColorButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        // Entering sets the button hot once, repaints and plays the active sound. A disabled
        // button or one already hot does none of this.
        case CM_MOUSEENTER:
            TEffectGControl::Dispatch(Message);
            if (!hot_ && Enabled()) {
                hot_ = true;
                XPaint();
                PlaySound(activeSound_);
            }
            return;
        case CM_MOUSELEAVE:
            TEffectGControl::Dispatch(Message);
            if (hot_ && Enabled()) {
                hot_ = false;
                XPaint();
            }
            return;
        // A new caption changes the measured text size and thus the whole layout, so the face is
        // redrawn.
        case CM_TEXTCHANGED:
            TEffectGControl::Dispatch(Message);
            XPaint();
            return;
        default:
            TEffectGControl::Dispatch(Message);
    }
}

// The press needs a dialog, the left button and a point within 0 .. Width and 0 .. Height, both
// ends included. Otherwise nothing happens.
void TepColorButton::MouseDown(TMouseButton Button, TShiftState, int X, int Y) {
    // No OnMouseDown: the press itself runs the dialog.
    if (!colorDialog_ || Button != mbLeft || X < 0 || X > Width() || Y < 0 || Y > Height()) return;
    pressed_ = true;
    hot_ = true;
    XPaint();
    // Through its destructor, the guard clears the pressed look and repaints on every way out of
    // MouseDown after this point, including when Execute does not return normally.
    struct TRelease {
        TepColorButton* button;
        ~TRelease() {
            button->pressed_ = false;
            button->XPaint();
        }
    } release{this};
    PlaySound(clickSound_);
    TColorDialog* dialog = colorDialog_;
    // The old colour is compared as RGB, so choosing the very RGB of a system colour counts as no
    // change. The new colorValue_ is then whatever colour the dialog reports.
    const TColor old = ColorToRGB(colorValue_);
    dialog->SetColor(old);
    // OnChange fires only when the dialog is confirmed with a different colour. A cancelled dialog
    // leaves colorValue_ as it was.
    if (dialog->Execute() && dialog->Color() != old) {
        colorValue_ = dialog->Color();
        if (OnChange) OnChange(this);
    }
}

// Caption and glyph are first laid out in the client rectangle and then moved away from the
// swatch's side, so the swatch has room. The swatch is then placed markOffset_ pixels beyond the
// nearer or farther of the two.
void TepColorButton::SetLayoutCoord() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const AnsiString caption = Caption();
    textW_ = canvas->TextWidth(caption);
    textH_ = canvas->TextHeight(caption);
    const int gw = glyph_->Width() / numGlyphs_, gh = glyph_->Height();
    CalcLCoord(layout_, ClientRect(), gw, gh, textW_, textH_, spacing_, margin_, textX_, textY_, glyphX_,
               glyphY_);
    // Room for the swatch on its side.
    const int h = markOffset_ >> 1;
    int dx = 0, dy = 0;
    switch (markAlign_) {
        case mkLeft:
            dx = markWidth_ / 2 + h;
            break;
        case mkRight:
            dx = -(markWidth_ / 2 + h);
            break;
        case mkTop:
            dy = markHeight_ / 2 + h;
            break;
        case mkBottom:
            dy = -(markHeight_ / 2 + h);
            break;
    }
    textX_ += dx, glyphX_ += dx;
    textY_ += dy, glyphY_ += dy;
    const int w = Width(), ht = Height();
    switch (markAlign_) {
        case mkLeft:
            markX_ = std::min(textX_, glyphX_) - markWidth_ - markOffset_;
            markY_ = ht / 2 - markHeight_ / 2;
            break;
        case mkRight:
            markX_ = std::max(textX_ + textW_, glyphX_ + gw) + markOffset_;
            markY_ = ht / 2 - markHeight_ / 2;
            break;
        case mkTop:
            markX_ = w / 2 - markWidth_ / 2;
            markY_ = std::min(glyphY_, textY_) - markHeight_ - markOffset_;
            break;
        case mkBottom:
            markX_ = w / 2 - markWidth_ / 2;
            markY_ = std::max(glyphY_ + gh, textY_ + textH_) + markOffset_;
            break;
    }
    // While pressed inside, caption, glyph and swatch all move one pixel down-right.
    if (pressed_ && hot_) {
        ++textX_, ++textY_;
        ++glyphX_, ++glyphY_;
        ++markX_, ++markY_;
    }
}

void TepColorButton::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const bool pressed = pressed_ && hot_;
    // A frame is drawn only while hot. Pressing swaps the two colours, so the same frame turns
    // from raised to sunken.
    if (UseFrame) {
        if (pressed)
            Frm3D(canvas, ClientRect(), outerColor_, innerColor_, 1);
        else if (hot_)
            Frm3D(canvas, ClientRect(), innerColor_, outerColor_, 1);
    }
    // The outline melts into the background unless the swatch has the
    // background's colour.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(colorValue_);
    canvas->Pen()->SetWidth(1);
    // If the swatch matches the background, it gets a black outline, or a white one on an opaque
    // black background. Otherwise the pen takes the background colour and the outline disappears
    // into it. On a transparent black background, the pen stays black.
    const bool same = ColorToRGB(colorValue_) == ColorToRGB(Color());
    if (same && Color() != clBlack)
        canvas->Pen()->SetColor(clBlack);
    else if (same && !Transparent())
        canvas->Pen()->SetColor(clWhite);
    else
        canvas->Pen()->SetColor(Color());
    SetLayoutCoord();
    const int x = pressed ? markX_ + 1 : markX_, y = pressed ? markY_ + 1 : markY_;
    // A transparent button fills the swatch without any outline. An opaque one draws it with the
    // pen chosen above.
    if (Transparent())
        canvas->FillRect(TRect(x, y, x + markWidth_, y + markHeight_));
    else
        canvas->Rectangle(x, y, x + markWidth_, y + markHeight_);
    canvas->Brush()->SetStyle(bsClear);
    DrawLabelCaption(canvas, textX_, textY_, Caption(), hot_, EfCaption, ActiveTextColor, Font()->Color());
    // The glyph cell chosen is 3 when pressed and hot with more than three cells, and 2 when hot
    // with more than two. Otherwise it is 1 when enabled and the last cell when disabled. For
    // example, with 4 cells, a hot disabled button shows cell 2.
    if (!glyph_->Empty()) {
        int cell;
        if (hot_ && pressed_ && numGlyphs_ > 3)
            cell = 3;
        else if (hot_ && numGlyphs_ > 2)
            cell = 2;
        else if (Enabled())
            cell = 1;
        else
            cell = numGlyphs_;
        PaintGlyph(canvas, glyphX_, glyphY_, glyph_.get(), cell, numGlyphs_);
    }
}

// Apart from the standard members, only this class also publishes the mouse events.
void TepColorButton::Publish(TClassInfo& info) {
    using B = TepColorButton;
    TControlPublisher<B> p(info);
    p.Prop<&B::ColorValue, &B::SetColorValue>("ColorValue").Type("TColor");
    p.Prop<&B::ColorDialog, &B::SetColorDialog>("ColorDialog");
    p.Prop<&B::MarkAlign, &B::SetMarkAlign>("MarkAlign");
    p.Prop<&B::MarkWidth, &B::SetMarkWidth>("MarkWidth");
    p.Prop<&B::MarkHeight, &B::SetMarkHeight>("MarkHeight");
    p.Prop<&B::MarkOffset, &B::SetMarkOffset>("MarkOffset").Type("Byte");
    p.Field<&B::UseFrame>("UseFrame");
    p.Prop<&B::InnerColor, &B::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&B::OuterColor, &B::SetOuterColor>("OuterColor").Type("TColor");
    p.Field<&B::EfCaption>("EfCaption");
    p.Prop<&B::Glyph, &B::SetGlyph>("Glyph");
    p.Prop<&B::NumGlyphs, &B::SetNumGlyphs>("NumGlyphs").Type("TNumGlyphs").Default(1);
    p.Prop<&B::Layout, &B::SetLayout>("Layout").Type("TLayout").Default(blGlyphLeft);
    p.Prop<&B::Margin, &B::SetMargin>("Margin").Default(-1);
    p.Prop<&B::Spacing, &B::SetSpacing>("Spacing").Default(4);
    p.Field<&B::ActiveTextColor>("ActiveTextColor").Type("TColor");
    p.Prop<&B::ClickSound, &B::SetClickSound>("ClickSound");
    p.Prop<&B::ActiveSound, &B::SetActiveSound>("ActiveSound");
    p.Field<&B::OnChange>("OnChange");
    PublishStandard(p);
    p.MouseEvents();
}

// ---------------------------------------------------------------------------
// TepShadowBtn
// ---------------------------------------------------------------------------

TepShadowBtn::TepShadowBtn(TComponent* AOwner) : TButtonGTControl(AOwner) {
    // The default size is 85 x 35.
    SetBounds(Left(), Top(), 85, 35);
}

void TepShadowBtn::SetBtnColor(TColor Value) {
    btnColor_ = Value;
    XPaint();
}

void TepShadowBtn::SetBtnKind(TBtnKind Value) {
    btnKind_ = Value;
    XPaint();
}

// Any radius is stored. Diameter keeps its doubling within int range when the corners are drawn.
void TepShadowBtn::SetRadius(int Value) {
    radius_ = Value;
    XPaint();
}

// Outside 0 .. 255, the call is ignored, as a form's value would be.
void TepShadowBtn::SetShadowOffset(int Value) {
    if (Value < 0 || Value > 255) return;
    shadowOffset_ = Value;
    XPaint();
}

void TepShadowBtn::SetBlurShadow(bool Value) {
    blurShadow_ = Value;
    XPaint();
}

// The hit test follows the drawn face shape in face_, which PaintFace updates.
bool TepShadowBtn::IsMouseIn(int X, int Y) {
    // No face, no hot area: before the first paint, or when the shadow
    // leaves no room for one.
    if (faceWidth_ <= 0 || faceHeight_ <= 0) return false;
    switch (btnKind_) {
        case bkRect: {
            const RECT r = face_;
            // PtInRect counts the left and top edges and excludes the right and bottom ones.
            return PtInRect(&r, POINT{X, Y}) != FALSE;
        }
        case bkEllipse:
            // The ellipse test uses face_ widened by one pixel at the top and bottom.
            return PointinEllipse(X, Y, TRect(face_.Left, face_.Top - 1, face_.Right, face_.Bottom + 1));
        case bkRndRect:
            return PointinRndRect(X, Y, radius_, face_);
    }
    // An unknown kind is never hit.
    return false;
}

// A white mask gets a black shadow shape. Face pixels under black mask pixels are then halved in
// every channel, for example 200 to 100, which darkens whatever lies there. The result is
// optionally blurred through the mask and drawn back.
void TepShadowBtn::DrawShadow() {
    const int w = Width(), h = Height(), s = shadowOffset_;
    const bool pressed = Pressed && MouseInside;
    const TRect area = AreaOf(FaceBitmap);
    TBitmap mask;
    SizeToArea(&mask, area);
    TCanvas* m = mask.Canvas();
    m->Brush()->SetColor(clWhite);
    m->FillRect(area);
    m->Brush()->SetColor(clBlack);
    m->Pen()->SetColor(clBlack);
    // For example, s = 8 pressed gives a = 7. With s = 4, a stays 4 pressed or not. For a width of
    // 85, right is 83, or 82 pressed.
    const int a = pressed ? (s > 5 ? s - 1 : s) : s;
    const int right = pressed ? w - 3 : w - 2, bottom = pressed ? h - 2 : h - 1;
    switch (btnKind_) {
        case bkRect: {
            // Pressed, the shadow moves up-left: its right and bottom edges
            // always, its left and top edges only while they stay beyond 5.
            const int edge = s + 2;
            // For example, s = 4 gives edge 6, or 5 pressed. s = 3 gives 5 either way.
            const int leftTop = pressed && edge > 5 ? edge - 1 : edge;
            m->FillRect(TRect(leftTop, leftTop, right, bottom));
            break;
        }
        case bkEllipse:
            m->Ellipse(a, a, right, bottom);
            break;
        case bkRndRect:
            m->RoundRect(a, a, right, bottom, Diameter(radius_), Diameter(radius_));
            break;
    }
    mask.Changed();
    TEffectBmp picture(FaceBitmap->Handle());
    const TEffectBmp shape(mask.Handle());
    for (int y = 0; y < picture.PixelHeight; ++y) {
        uint8_t* row = picture.GetLine(y);
        const uint8_t* under = shape.GetLine(y);
        // The picture is read as 3 bytes per pixel. Only mask pixels whose three bytes are all
        // zero darken the face.
        for (int x = 0; x < picture.PixelWidth; ++x)
            if ((under[3 * x] | under[3 * x + 1] | under[3 * x + 2]) == 0)
                for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(row[3 * x + c] >> 1);
    }
    if (blurShadow_) picture.MaskSplitBlur(&shape, 1);
    // The result goes back at the area's origin. Changed marks the face bitmap as altered after
    // drawing on its handle.
    picture.Draw(FaceBitmap->Canvas()->Handle(), area.Left, area.Top);
    FaceBitmap->Changed();
}

// The face size is set first, because IsMouseIn and the face drawing both read it. The shadow is
// drawn before the face so that the face covers its own part. For example, 85 x 35 with s = 4
// gives a 77 x 27 face at (2, 2) - (79, 29), or (3, 3) - (80, 30) pressed.
void TepShadowBtn::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const int s = shadowOffset_;
    const bool pressed = Pressed && MouseInside;
    faceWidth_ = Width() - s - 4;
    faceHeight_ = Height() - s - 4;
    const int at = pressed ? 3 : 2;
    face_ = TRect(at, at, faceWidth_ + at, faceHeight_ + at);

    DrawShadow();
    // A face of no size is not drawn: GDI would draw the inverted rectangle.
    if (faceWidth_ > 0 && faceHeight_ > 0) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(btnColor_);
        canvas->Pen()->SetColor(btnColor_);
        canvas->Pen()->SetWidth(1);
        switch (btnKind_) {
            case bkRect:
                canvas->FillRect(face_);
                break;
            case bkEllipse:
                canvas->Ellipse(face_);
                break;
            case bkRndRect:
                canvas->RoundRect(face_.Left, face_.Top, face_.Right, face_.Bottom, Diameter(radius_),
                                  Diameter(radius_));
                break;
        }
    }

    canvas->Font()->SetColor(MouseInside ? ActiveTextColor : Font()->Color());
    canvas->Brush()->SetStyle(bsClear);
    const AnsiString caption = Caption();
    // The layout uses the whole control less one pixel and is then pulled up-left. For example, s
    // = 4 gives a shift of 1, or 0 pressed, and s = 8 gives 3. With s = 0 the shift is -1, which
    // moves the layout down-right by one.
    CalcLCoord(Layout(), TRect(0, 0, Width() - 1, Height() - 1), Glyph()->Width() / NumGlyphs(),
               Glyph()->Height(), canvas->TextWidth(caption), canvas->TextHeight(caption), Spacing(),
               Margin(), textX_, textY_, GlyphX, GlyphY);
    // Onto the face, which lies up-left of the shadow.
    const int shift = (s >> 1) - 1 - (pressed ? 1 : 0);
    textX_ -= shift, textY_ -= shift;
    GlyphX -= shift, GlyphY -= shift;
    canvas->TextOut(textX_, textY_, caption);
    DrawButtonGlyph();
}

void TepShadowBtn::Publish(TClassInfo& info) {
    TControlPublisher<TepShadowBtn> p(info);
    p.Prop<&TepShadowBtn::BtnColor, &TepShadowBtn::SetBtnColor>("BtnColor").Type("TColor");
    p.Prop<&TepShadowBtn::BtnKind, &TepShadowBtn::SetBtnKind>("BtnKind");
    p.Prop<&TepShadowBtn::Radius, &TepShadowBtn::SetRadius>("Radius");
    p.Prop<&TepShadowBtn::ShadowOffset, &TepShadowBtn::SetShadowOffset>("ShadowOffset").Type("Byte");
    p.Prop<&TepShadowBtn::BlurShadow, &TepShadowBtn::SetBlurShadow>("BlurShadow");
    PublishStandard(p);
}
