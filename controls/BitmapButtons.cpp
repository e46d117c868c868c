// The bitmap buttons: ready bitmaps per state, and the generated blur,
// sphere and badge faces.
#include "controls/BitmapButtons.h"

#include <algorithm>
#include <utility>

#include "controls/BitmapHelpers.h"
#include "controls/EffectBitmap.h"
#include "controls/FaceArea.h"
#include "controls/ParentImage.h"
#include "controls/TransparentDrawing.h"
#include "vcl/HandleOwners.h"

using namespace MediaButtons;

// There is no factory, and the class is left out of the registration below, so only its
// descendants are built from form text.
const TClassInfo TepCustomBitmapButton::ClassInfo{"TepCustomBitmapButton", &TCustomControl::ClassInfo,
                                                  nullptr, &TepCustomBitmapButton::Publish};
const TClassInfo TepBitmapButton::ClassInfo{"TepBitmapButton", &TepCustomBitmapButton::ClassInfo,
                                            VirtualCreate<TepBitmapButton>, &TepBitmapButton::Publish};
const TClassInfo TepRealTimeButton::ClassInfo{"TepRealTimeButton", &TepCustomBitmapButton::ClassInfo,
                                              VirtualCreate<TepRealTimeButton>, &TepRealTimeButton::Publish};
const TClassInfo TepBlurButton::ClassInfo{"TepBlurButton", &TepRealTimeButton::ClassInfo,
                                          VirtualCreate<TepBlurButton>, &TepBlurButton::Publish};
const TClassInfo TepSphereButton::ClassInfo{"TepSphereButton", &TepRealTimeButton::ClassInfo,
                                            VirtualCreate<TepSphereButton>, &TepSphereButton::Publish};
const TClassInfo TepBadgeButton::ClassInfo{"TepBadgeButton", &TepRealTimeButton::ClassInfo,
                                           VirtualCreate<TepBadgeButton>, &TepBadgeButton::Publish};

namespace {

// Listing these records lets form text name any of the five concrete button classes.
const TClassRegistration registration{&TepBitmapButton::ClassInfo, &TepRealTimeButton::ClassInfo,
                                      &TepBlurButton::ClassInfo, &TepSphereButton::ClassInfo,
                                      &TepBadgeButton::ClassInfo};

// The colour with n added to red, green and blue, each limited to 0 .. 255.
TColor Shift(TColor Color, int n) {
    // The cast keeps n in a signed byte, so n must lie between −128 and 127. Every call in this
    // file passes values from −120 to 70.
    const auto d = static_cast<int8_t>(n);
    return RGBChange(Color, d, d, d);
}

// Each call starts from the brush's current colour, so calls made in a loop add up to a gradient.
void ShiftBrush(TCanvas* Canvas, int n) { Canvas->Brush()->SetColor(Shift(Canvas->Brush()->Color(), n)); }

// Draws Glyph keyed on its top-left pixel, as the generated faces do.
void DrawKeyedGlyph(TCanvas* Canvas, int X, int Y, TBitmap* Glyph) {
    if (Glyph->Empty()) return;
    // The glyph's top-left pixel sets the key colour, and every pixel of that colour is left
    // undrawn.
    DrawBitmapTransparent(Canvas, X, Y, Glyph, Glyph->Canvas()->Pixels(0, 0));
}

}  // namespace

// ---------------------------------------------------------------------------
// TepCustomBitmapButton
// ---------------------------------------------------------------------------

TepCustomBitmapButton::TepCustomBitmapButton(TComponent* AOwner)
    : TMediaButtonControl(AOwner),
      bmpNormal_(std::make_unique<TBitmap>()),
      bmpActive_(std::make_unique<TBitmap>()),
      bmpDown_(std::make_unique<TBitmap>()) {}

// Setting an unchanged value causes no repaint; SetBackColor below does the same.
void TepCustomBitmapButton::SetTransparent(bool Value) {
    if (Value == transparent_) return;
    transparent_ = Value;
    Invalidate();
}

void TepCustomBitmapButton::SetBackColor(TColor Value) {
    if (Value == backColor_) return;
    backColor_ = Value;
    Invalidate();
}

// A null bitmap is ignored and the old one kept. Otherwise the bitmap is copied and the control
// takes its size.
void TepCustomBitmapButton::TakeBitmap(TBitmap& Field, TBitmap* Value) {
    if (!Value) return;
    Field.Assign(Value);
    SetBounds(Left(), Top(), Field.Width(), Field.Height());
}

void TepCustomBitmapButton::Paint() {
    // If any of the three state bitmaps is missing, the button asks DrawBitmaps to supply them
    // instead of painting.
    if (bmpNormal_->Empty() || bmpActive_->Empty() || bmpDown_->Empty()) {
        DrawBitmaps();
        return;
    }
    // Pushed wins over hovered, and hovered wins over normal.
    TBitmap* bitmap = state_ == abPush ? bmpDown_.get() : active_ ? bmpActive_.get() : bmpNormal_.get();
    // An opaque button copies the whole state bitmap, corners included.
    if (!transparent_) {
        Canvas()->Draw(0, 0, bitmap);
        return;
    }
    const TRect area = FaceArea(Canvas(), Width(), Height());
    // If the face area is empty, nothing is drawn.
    if (AreaEmpty(area)) return;
    TBitmap work;
    SizeToArea(&work, area);
    // The parent's colour first, as the paint model lays it: a parent that
    // paints no background of its own still shows through.
    if (Parent()) {
        work.Canvas()->Brush()->SetColor(Parent()->Color());
        work.Canvas()->FillRect(TRect(0, 0, Width(), Height()));
    }
    CopyParentImage(this, work.Canvas());
    // The parent's image goes beneath, then the state bitmap keyed on its own top-left pixel, so
    // that corner colour lets the parent show through.
    DrawBitmapTransparent(work.Canvas(), 0, 0, bitmap, bitmap->Canvas()->Pixels(0, 0));
    // The finished image is placed at the face area's offset, not at 0, 0.
    Canvas()->Draw(area.Left, area.Top, &work);
}

void TepCustomBitmapButton::Publish(TClassInfo& info) {
    TControlPublisher<TepCustomBitmapButton> p(info);
    PublishMediaCommon(p);
    p.Prop<&TepCustomBitmapButton::Transparent, &TepCustomBitmapButton::SetTransparent>("Transparent");
    p.Prop<&TepCustomBitmapButton::BackColor, &TepCustomBitmapButton::SetBackColor>("BackColor")
        .Type("TColor");
}

void TepBitmapButton::Publish(TClassInfo& info) {
    TControlPublisher<TepBitmapButton> p(info);
    p.Prop<&TepBitmapButton::BmpNormal, &TepBitmapButton::SetBmpNormal>("BmpNormal");
    p.Prop<&TepBitmapButton::BmpActive, &TepBitmapButton::SetBmpActive>("BmpActive");
    p.Prop<&TepBitmapButton::BmpDown, &TepBitmapButton::SetBmpDown>("BmpDown");
    p.Prop<&TepBitmapButton::ClickSound, &TepBitmapButton::SetClickSound>("ClickSound");
    p.Prop<&TepBitmapButton::ActiveSound, &TepBitmapButton::SetActiveSound>("ActiveSound");
    // Declared False although the constructor sets True: a form text that
    // leaves TabStop out keeps True.
    p.TabStop();
    p.TabOrder();
}

// ---------------------------------------------------------------------------
// TepRealTimeButton
// ---------------------------------------------------------------------------

TepRealTimeButton::TepRealTimeButton(TComponent* AOwner) : TepCustomBitmapButton(AOwner) {
    // Generated faces paint their own background, so these buttons start opaque.
    SetTransparent(false);
}

std::unique_ptr<TBitmap> TepRealTimeButton::CreateOneBitmap(TBtnState, bool) { return nullptr; }

// The slots are filled in a fixed order: normal (not pushed, not hovered), hovered, and pushed
// while hovered.
void TepRealTimeButton::CreateBitmaps() {
    // A missing bitmap empties its slot.
    BmpNormal()->Assign(CreateOneBitmap(abNone, false).get());
    BmpActive()->Assign(CreateOneBitmap(abNone, true).get());
    BmpDown()->Assign(CreateOneBitmap(abPush, true).get());
    // Nothing generated, nothing to size to: the button keeps its size.
    if (BmpNormal()->Empty()) return;
    // The control takes the size of the normal bitmap.
    SetBounds(Left(), Top(), BmpNormal()->Width(), BmpNormal()->Height());
}

void TepRealTimeButton::DrawBitmaps() {
    CreateBitmaps();
    // This paint draws nothing; the next one shows what was just made.
    if (!BmpNormal()->Empty() && !BmpActive()->Empty() && !BmpDown()->Empty()) Invalidate();
}

void TepRealTimeButton::Loaded() {
    TepCustomBitmapButton::Loaded();
    // At run time the faces are generated once, after the form has set all the properties. In the
    // designer, DesignRebuild does this work instead.
    if (!ComponentState().Contains(csDesigning)) CreateBitmaps();
}

bool TepRealTimeButton::DesignChangeable() const {
    const TComponentState s = ComponentState();
    // This holds only in the designer, and not while a form is being loaded or read, when
    // properties arrive one at a time.
    return s.Contains(csDesigning) && !s.Contains(csLoading) && !s.Contains(csReading);
}

// Outside the designer the bitmaps made in Loaded are kept, and a change only causes a repaint.
void TepRealTimeButton::DesignRebuild() {
    if (DesignChangeable()) CreateBitmaps();
    Invalidate();
}

void TepRealTimeButton::DesignRebuildForMessage() {
    // This is the same as DesignRebuild, except that a parent is also required.
    if (DesignChangeable() && Parent()) CreateBitmaps();
    Invalidate();
}

void TepRealTimeButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        // The base class sees the font change first, so the rebuild uses the new font.
        case CM_FONTCHANGED:
            TepCustomBitmapButton::Dispatch(Message);
            DesignRebuildForMessage();
            return;
        // A text change is not passed to the base class; it only rebuilds the face.
        case CM_TEXTCHANGED:
            DesignRebuildForMessage();
            return;
        default:
            TepCustomBitmapButton::Dispatch(Message);
    }
}

void TepRealTimeButton::Publish(TClassInfo& info) {
    TControlPublisher<TepRealTimeButton> p(info);
    p.Prop<&TepRealTimeButton::ClickSound, &TepRealTimeButton::SetClickSound>("ClickSound");
    p.Prop<&TepRealTimeButton::ActiveSound, &TepRealTimeButton::SetActiveSound>("ActiveSound");
}

// ---------------------------------------------------------------------------
// TepBlurButton
// ---------------------------------------------------------------------------

TepBlurButton::TepBlurButton(TComponent* AOwner) : TepRealTimeButton(AOwner) {
    // The base setter is called directly, so construction does not trigger a rebuild.
    TControl::SetColor(clBtnFace);
}

// An unchanged colour does nothing; a new one rebuilds the faces in the designer.
void TepBlurButton::SetColor(TColor Value) {
    if (Value == Color()) return;
    TControl::SetColor(Value);
    DesignRebuild();
}

std::unique_ptr<TBitmap> TepBlurButton::CreateOneBitmap(TBtnState State, bool Active) {
    auto bitmap = std::make_unique<TBitmap>();
    // The button takes the size of its pictures: a very large one is cut.
    const TSize size = WholeFaceSize(Width(), Height());
    const int W = size.cx, H = size.cy, BW = bevelWidht_;
    // With no size an empty bitmap is returned; CreateBitmaps then sees the empty slot and keeps
    // the button's size.
    if (W <= 0 || H <= 0) return bitmap;
    bitmap->SetSize(W, H);
    TCanvas* c = bitmap->Canvas();
    c->SetFont(Font());
    const TColor face = ColorToRGB(Color());
    // The upper-left strokes are light and the lower-right ones dark; a
    // pushed face swaps them.
    TColor light = Shift(face, 70), dark = Shift(face, -70);
    if (State == abPush) std::swap(light, dark);
    // A bevel wider than the face stops at the face's size.
    const int last = std::min(BW, std::max(W, H)) + 1;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    // The rectangle reaches one pixel past every edge, so its pen falls outside and the whole
    // bitmap gets the face colour.
    c->Rectangle(-1, -1, W + 1, H + 1);

    switch (kind_) {
        case bkRect:
            // Two black outlines come first; the loop then draws the nested light and dark strokes
            // inside them.
            c->Pen()->SetColor(clBlack);
            c->Rectangle(0, 0, W, H);
            c->Rectangle(1, 1, W - 1, H);
            for (int a = 2; a <= last; ++a) {
                c->Pen()->SetColor(light);
                c->MoveTo(a, H - a);
                c->LineTo(a, a);
                c->LineTo(W - a - 1, a);
                c->Pen()->SetColor(dark);
                c->MoveTo(W - a - 1, a + 1);
                c->LineTo(W - a - 1, H - a);
                c->LineTo(a, H - a);
            }
            break;
        case bkRoundRect:
            c->Brush()->SetStyle(bsClear);
            for (int a = 2; a <= last; ++a) {
                c->Pen()->SetColor(light);
                c->MoveTo(a, H - BW + a - 2);
                c->LineTo(a, BW);
                c->MoveTo(BW, a);
                c->LineTo(W - BW + a, a);
                c->Pen()->SetColor(dark);
                c->MoveTo(W - a, a);
                c->LineTo(W - a, H - a);
                c->LineTo(a, H - a);
            }
            c->Pen()->SetColor(clBlack);
            c->RoundRect(1, 1, W - 1, H, 6, 6);
            break;
        case bkEllipse:
            // A capsule with fully rounded ends.
            c->Brush()->SetStyle(bsClear);
            for (int a = 2; a <= last; ++a) {
                c->Pen()->SetColor(light);
                c->RoundRect(a, a, W, H, H - 2 * a, H - 2 * a);
                c->RoundRect(a, a, W, H, H - a, H - a);
                c->Pen()->SetColor(dark);
                c->RoundRect(1, 1, W - a + 1, H - a + 1, H - 2 * a, H - 2 * a);
                c->RoundRect(1, 1, W - a + 1, H - a + 1, H - a, H - a);
            }
            // The face-coloured pen redraws the outermost rounded edge before the black outline
            // goes inside it.
            c->Pen()->SetColor(Color());
            c->RoundRect(0, 0, W + 1, H + 1, H + 1, H + 1);
            c->Pen()->SetColor(clBlack);
            c->RoundRect(1, 1, W, H, H - 1, H - 1);
            break;
    }

    if (blur_) {
        // The effect works on the bitmap's own handle, and the blurred result is drawn back onto
        // it. Changed then reports that the pixels were altered behind the bitmap.
        TEffectBmp effects(bitmap->Handle());
        effects.SplitBlur(1);
        effects.Draw(bitmap->Canvas()->Handle(), 0, 0);
        bitmap->Changed();
    }

    // The hovered colour is used for both the hovered and the pushed faces, since both are made
    // with Active true.
    c->Font()->SetColor(Active ? activeTextColor_ : textColor_);
    c->Brush()->SetStyle(bsClear);
    const int shift = State == abPush ? 1 : 0;
    // The text box is the face less the bevel on each side, moved one pixel down-right when pushed
    // so the caption seems pressed.
    RECT r{BW + shift, BW + shift, W - BW + shift, H - BW + shift};
    const AnsiString caption = Caption();
    DrawTextA(c->Handle(), caption.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    return bitmap;
}

void TepBlurButton::Dispatch(TMessage& Message) {
    TepRealTimeButton::Dispatch(Message);
    // In the designer a resize regenerates the faces, so they match the new bounds.
    if (Message.Msg == WM_SIZE && DesignChangeable() && Parent()) CreateBitmaps();
}

void TepBlurButton::Publish(TClassInfo& info) {
    TControlPublisher<TepBlurButton> p(info);
    p.Prop<&TepBlurButton::Color, &TepBlurButton::SetColor>("Color").Type("TColor");
    p.Prop<&TepBlurButton::TextColor, &TepBlurButton::SetTextColor>("TextColor").Type("TColor");
    p.Prop<&TepBlurButton::ActiveTextColor, &TepBlurButton::SetActiveTextColor>("ActiveTextColor")
        .Type("TColor");
    p.Prop<&TepBlurButton::BevelWidht, &TepBlurButton::SetBevelWidht>("BevelWidht");
    p.Prop<&TepBlurButton::Blur, &TepBlurButton::SetBlur>("Blur");
    p.Prop<&TepBlurButton::Kind, &TepBlurButton::SetKind>("Kind");
}

// ---------------------------------------------------------------------------
// TepSphereButton
// ---------------------------------------------------------------------------

TepSphereButton::TepSphereButton(TComponent* AOwner)
    : TepRealTimeButton(AOwner), glyph_(std::make_unique<TBitmap>()) {
    // The default is a mid grey, on a square 40 by 40.
    TControl::SetColor(static_cast<TColor>(0x808080));
    SetBounds(Left(), Top(), 40, 40);
}

void TepSphereButton::SetColor(TColor Value) {
    if (Value == Color()) return;
    TControl::SetColor(Value);
    DesignRebuild();
}

// The glyph is copied; the designer then redraws the faces with it.
void TepSphereButton::SetGlyph(TBitmap* Value) {
    glyph_->Assign(Value);
    DesignRebuild();
}

std::unique_ptr<TBitmap> TepSphereButton::CreateOneBitmap(TBtnState State, bool Active) {
    auto bitmap = std::make_unique<TBitmap>();
    // The button takes the size of its pictures: a very large one is cut.
    const TSize size = WholeFaceSize(Width(), Height());
    const int W = size.cx, H = size.cy;
    if (W <= 0 || H <= 0) return bitmap;
    // The sphere fills the square of the shorter side; the rest of the bitmap stays in BackColor.
    const int d = std::min(W, H);
    bitmap->SetSize(W, H);
    TCanvas* c = bitmap->Canvas();
    c->Pen()->SetColor(BackColor());
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(BackColor());
    c->Rectangle(0, 0, W, H);
    // With a clear pen the discs have no outlines, so the gradient steps blend.
    c->Pen()->SetStyle(psClear);
    c->Brush()->SetColor(Shift(ColorToRGB(Active ? activeColor_ : Color()), -36));
    // There are 13 discs, each smaller and closer to the top-left corner. Example: with d = 40 the
    // step is 40 / 18 = 2, so disc 12 is Ellipse(12, 12, 16, 16). With d = 30, disc 12 is
    // Ellipse(6, 6, 12, 12).
    for (int i = 0; i < 13; ++i) {
        if (d > 35) {
            const int e = d - (d / 18) * i;
            c->Ellipse(i, i, e, e);
        } else if (d >= 26) {
            const int e = d - (6 * i) / 4;
            c->Ellipse(i / 2, i / 2, e, e);
        } else {
            c->Ellipse(i / 2, i / 2, d - i, d - i);
        }
        // Lighter towards the upper left; pushed, the sphere darkens after
        // its third disc and looks pressed in.
        ShiftBrush(c, State != abPush || i <= 2 ? 6 : -6);
    }
    const int push = State == abPush ? 2 : 0;
    // The glyph is centred in the square, then moved up-left by d / 12. Example: d = 40 with a
    // glyph 16 wide gives x = 12 − 3 = 9, or 11 when pushed.
    DrawKeyedGlyph(c, (d - glyph_->Width()) / 2 - d / 12 + push, (d - glyph_->Height()) / 2 - d / 12 + push,
                   glyph_.get());
    return bitmap;
}

void TepSphereButton::Dispatch(TMessage& Message) {
    TepRealTimeButton::Dispatch(Message);
    if (Message.Msg != WM_SIZE) return;
    // The button is kept square by matching its width to its height.
    if (Width() != Height()) SetWidth(Height());
    if (DesignChangeable() && Parent()) CreateBitmaps();
    // A window region needs a window handle, so without one no region is set.
    if (!HandleAllocated()) return;
    // The window owns the region once it is set; it frees the one it replaces.
    TGdiObject<HRGN> region(CreateEllipticRgn(0, 0, Width(), Height()));
    if (region && SetWindowRgn(Handle(), region.Get(), TRUE)) region.Release();
}

void TepSphereButton::Publish(TClassInfo& info) {
    TControlPublisher<TepSphereButton> p(info);
    p.Prop<&TepSphereButton::Color, &TepSphereButton::SetColor>("Color").Type("TColor");
    p.Prop<&TepSphereButton::ActiveColor, &TepSphereButton::SetActiveColor>("ActiveColor").Type("TColor");
    p.Prop<&TepSphereButton::Glyph, &TepSphereButton::SetGlyph>("Glyph");
    p.Prop<&TepSphereButton::Transparent, &TepSphereButton::SetTransparent>("Transparent");
}

// ---------------------------------------------------------------------------
// TepBadgeButton
// ---------------------------------------------------------------------------

TepBadgeButton::TepBadgeButton(TComponent* AOwner)
    : TepRealTimeButton(AOwner), glyph_(std::make_unique<TBitmap>()) {
    // The height matches the badge's 51-pixel disc; the width is left as it is.
    SetBounds(Left(), Top(), Width(), 51);
    SetTransparent(false);
    SetCaption("Badge");
}

std::unique_ptr<TBitmap> TepBadgeButton::CreateOneBitmap(TBtnState State, bool Active) {
    // The badge: a 51-pixel disc with a margin of 2.
    TBitmap badge;
    badge.SetSize(55, 55);
    TCanvas* b = badge.Canvas();
    b->Brush()->SetStyle(bsSolid);
    b->Brush()->SetColor(BackColor());
    // The fill reaches past the 55-pixel bitmap on every side, so its pen border is not drawn.
    b->Rectangle(-1, -1, 57, 56);
    b->Pen()->SetStyle(psClear);
    const TColor circle = ColorToRGB(circleColor_);
    // The outer ring, lighter inwards.
    b->Brush()->SetColor(Shift(circle, -120));
    for (int i = 0; i <= 6; ++i) {
        b->Ellipse(2 + i, 2 + i, 53 - i, 53 - i);
        ShiftBrush(b, 20);
    }
    // The inner body.
    b->Brush()->SetColor(Shift(circle, -60));
    // The body's discs are anchored at the top-left and end at 47, so the body sits up and to the
    // left inside the ring.
    for (int i = 0; i <= 3; ++i) {
        b->Ellipse(2 + i, 2 + i, 47 - i, 47 - i);
        ShiftBrush(b, 20);
    }
    // The highlight, then the shade below it.
    ShiftBrush(b, 20);
    b->Ellipse(6, 6, 34, 34);
    ShiftBrush(b, -20);
    for (int i = 4; i <= 6; ++i) {
        ShiftBrush(b, -20);
        b->Ellipse(2 + i, 2 + i, 42 + i, 42 + i);
    }
    // The face.
    b->Brush()->SetColor(circleColor_);
    // The face disc, in the plain circle colour, covers all but the edges of the shading.
    b->Ellipse(8, 8, 46, 46);
    if (State == abPush) {
        // Turned by 180 degrees: the light falls from the other side.
        TEffectBmp effects(badge.Handle());
        // A flip followed by a flop turns the badge half a turn. The glyph is drawn after the
        // turn, so it stays upright.
        effects.Flip();
        effects.Flop();
        effects.Draw(badge.Canvas()->Handle(), 0, 0);
        badge.Changed();
    }
    const int push = State == abPush ? 2 : 0;
    // The glyph is centred on the 51-pixel disc and moved two pixels down-right when pushed.
    DrawKeyedGlyph(badge.Canvas(), (51 - glyph_->Width()) / 2 + push, (51 - glyph_->Height()) / 2 + push,
                   glyph_.get());

    auto bitmap = std::make_unique<TBitmap>();
    TCanvas* c = bitmap->Canvas();
    c->SetFont(Font());
    const AnsiString caption = Caption();
    // The caption starts at x = 61, so its width plus 85 leaves a margin of 24 pixels to its
    // right.
    bitmap->SetSize(c->TextWidth(caption) + 85, 55);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(BackColor());
    c->FillRect(TRect(0, 0, bitmap->Width(), bitmap->Height()));
    c->Draw(0, 0, &badge);
    c->Brush()->SetStyle(bsClear);
    auto text = [&](TColor color, int x, int y) {
        c->Font()->SetColor(color);
        c->TextOut(x, y, caption);
    };
    if (State == abPush) {
        // A hard four-way halo around the caption, one pixel down-right.
        text(activeColor_, 62, 2);
        text(activeColor_, 62, 6);
        text(activeColor_, 64, 4);
        text(activeColor_, 60, 4);
        text(normalColor_, 62, 4);
    } else if (Active) {
        // Hovered, the face shows the same two-pixel halo, but at the resting position.
        text(activeColor_, 61, 1);
        text(activeColor_, 61, 5);
        text(activeColor_, 63, 3);
        text(activeColor_, 59, 3);
        text(normalColor_, 61, 3);
    } else {
        // At rest a single shadow copy lies two pixels down-right of the caption.
        text(shadowColor_, 63, 5);
        text(normalColor_, 61, 3);
    }
    return bitmap;
}

void TepBadgeButton::Publish(TClassInfo& info) {
    TControlPublisher<TepBadgeButton> p(info);
    p.Prop<&TepBadgeButton::NormalColor, &TepBadgeButton::SetNormalColor>("NormalColor").Type("TColor");
    p.Prop<&TepBadgeButton::ActiveColor, &TepBadgeButton::SetActiveColor>("ActiveColor").Type("TColor");
    p.Prop<&TepBadgeButton::ShadowColor, &TepBadgeButton::SetShadowColor>("ShadowColor").Type("TColor");
    p.Prop<&TepBadgeButton::CircleColor, &TepBadgeButton::SetCircleColor>("CircleColor").Type("TColor");
    p.Prop<&TepBadgeButton::Glyph, &TepBadgeButton::SetGlyph>("Glyph");
}
