// The focusable framed and gradient buttons: focus and keyboard handling,
// frames, focus marks, the gradient face.
#include "controls/FocusButtons.h"

#include <algorithm>

#include "controls/FaceArea.h"
#include "controls/HitTests.h"
#include "controls/ParentImage.h"
#include "controls/SpeedButtons.h"
#include "vcl/FormStreams.h"

// Gives the registry the class name, TButtonCControl's info as base, VirtualCreate's factory and
// Publish.
const TClassInfo TepTransparentBtn::ClassInfo{"TepTransparentBtn", &TButtonCControl::ClassInfo,
                                              VirtualCreate<TepTransparentBtn>, &TepTransparentBtn::Publish};
// The same for TepFocusButton, with TButtonCControl's info as its base too.
const TClassInfo TepFocusButton::ClassInfo{"TepFocusButton", &TButtonCControl::ClassInfo,
                                           VirtualCreate<TepFocusButton>, &TepFocusButton::Publish};

namespace {

// Both classes are registered in one step at static initialisation.
const TClassRegistration registration{&TepTransparentBtn::ClassInfo, &TepFocusButton::ClassInfo};

// Corner radii are one byte from 1 up.
constexpr int kMinRadius = 1;
constexpr int kMaxRadius = 255;

// A form stating a value outside a property's range is refused rather
// than stored.
const bool ranges = [] {
    // Runs once at static initialisation through the lambda called in place; the ranges are the
    // ones SetRadius and SetFrameWidth check, ignoring values outside them.
    RegisterIntegerRange(&TepTransparentBtn::ClassInfo, "Radius", kMinRadius, kMaxRadius);
    RegisterIntegerRange(&TepFocusButton::ClassInfo, "FrameWidth", SpeedButtons::kMinSmType,
                         SpeedButtons::kMaxSmType);
    return true;
}();

// The shift keys of a key message: Shift and Ctrl from the keyboard, Alt
// from the key data's context bit.
TShiftState KeyDataShiftState(LPARAM KeyData) {
    TShiftState s;
    // A negative GetKeyState means the key is down.
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    // Bit 29 of the key data is the context code, set while Alt is held.
    if (KeyData & 0x20000000) s.Include(ssAlt);
    return s;
}

template <typename C>
void PublishRepublished(TControlPublisher<C>& p) {
    p.template Prop<&C::Layout, &C::SetLayout>("Layout").Type("TLayout").Default(blGlyphLeft);
    // Declared 4 although the constructor sets 0: a form text that leaves
    // Spacing out keeps 0.
    p.template Prop<&C::Spacing, &C::SetSpacing>("Spacing").Default(4);
    // -1 asks CalcLCoord to centre the glyph and caption.
    p.template Prop<&C::Margin, &C::SetMargin>("Margin").Default(-1);
    p.Color();
    p.Font();
    p.Caption();
    p.TabOrder();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.ParentShowHint();
    p.PopupMenu();
    p.ParentFont();
    p.ShowHint();
    p.Visible();
    p.OnKeyDown();
    p.OnKeyUp();
    p.OnKeyPress();
}

}  // namespace

// ---------------------------------------------------------------------------
// TFocusableButton
// ---------------------------------------------------------------------------

TFocusableButton::TFocusableButton(TComponent* AOwner) : TButtonCControl(AOwner) {
    // A new button is 75 x 25 at its current place and can be reached with the tab key.
    SetBounds(Left(), Top(), 75, 25);
    SetTabStop(true);
    Pressed = false;
}

void TFocusableButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Each press starts clear, so a refusal left from an earlier press cannot swallow this
            // one.
            refusedPress_ = false;
            if (!ComponentState().Contains(csDesigning) && !Focused()) {
                // focusing_ holds while SetFocus runs, so a CN_COMMAND arriving meanwhile is
                // dropped below instead of clicking.
                focusing_ = true;
                ::SetFocus(Handle());
                focusing_ = false;
                // A press that cannot take the focus does nothing, and
                // neither does its release.
                if (!Focused()) {
                    refusedPress_ = true;
                    return;
                }
            }
            break;
        case WM_LBUTTONUP:
            // Only the release that matches a refused press is dropped; clearing the flag lets the
            // next release through.
            if (refusedPress_) {
                refusedPress_ = false;
                return;
            }
            break;
        case CN_COMMAND:
            if (focusing_) return;
            break;
    }
    TButtonCControl::WndProc(Message);
}

void TFocusableButton::Click() {
    // Only OnClick runs; without a handler nothing happens.
    if (OnClick) OnClick(this);
}

void TFocusableButton::KeyDown(WORD& Key, TShiftState Shift) {
    // The !Pressed test lets auto-repeated key-downs pass without starting the press again, and
    // ignores the space bar while the mouse holds the button down.
    if (Key == VK_SPACE && !Pressed) {
        MouseInside = true;
        Pressed = true;
        keyPressed_ = true;
        Repaint();
    }
    TButtonCControl::KeyDown(Key, Shift);
}

void TFocusableButton::KeyUp(WORD& Key, TShiftState Shift) {
    if (Key == VK_SPACE && keyPressed_) {
        // The hover state is read from the cursor again since the key press forced it on; the
        // released face is painted before OnClick runs.
        MouseInside = IsCursorIn();
        Pressed = false;
        keyPressed_ = false;
        Repaint();
        Click();
    }
    TButtonCControl::KeyUp(Key, Shift);
}

// A space-bar press owns the button: the mouse waits until it ends.
void TFocusableButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!keyPressed_) TButtonCControl::MouseDown(Button, Shift, X, Y);
}

// A mouse release during a space-bar press is dropped as well.
void TFocusableButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!keyPressed_) TButtonCControl::MouseUp(Button, Shift, X, Y);
}

bool TFocusableButton::IsCursorIn() const {
    POINT p;
    GetCursorPos(&p);
    const TPoint o = ClientOrigin();
    // Both sides are in screen coordinates: the cursor against the client origin and the control's
    // size, with the pixel just past the right and bottom edges counted in.
    return p.x >= o.X && p.x <= o.X + Width() && p.y >= o.Y && p.y <= o.Y + Height();
}

void TFocusableButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_COMMAND:
            // A BN_CLICKED notification clicks at once and goes no further, so the base never sees
            // it.
            if (HIWORD(Message.WParam) == BN_CLICKED) {
                Click();
                return;
            }
            break;
        case CM_DIALOGKEY:
            // Enter clicks only the focused button, only with Shift, Ctrl and Alt all up, and only
            // if it can take the focus; a Result of 1 reports the key as used.
            if (Message.WParam == VK_RETURN && focused_ && KeyDataShiftState(Message.LParam).Empty() &&
                CanFocus()) {
                Click();
                Message.Result = 1;
                return;
            }
            break;
        case CM_DIALOGCHAR:
            // An accelerator in the caption clicks the same way, whether the button has the focus
            // or not.
            if (IsAccel(Message.WParam, Caption()) && CanFocus()) {
                Click();
                Message.Result = 1;
                return;
            }
            break;
        case CM_MOUSEENTER:
            // Entering is ignored during a space-bar press, which keeps the hovered look it
            // forced.
            if (!keyPressed_) TButtonCControl::Dispatch(Message);
            return;
        case CM_MOUSELEAVE:
            // Leaving clears the hover look only when it is on and no key press holds it; where
            // LeaveNeedsEnabled says so, a disabled button keeps it.
            if (!keyPressed_ && MouseInside && (!LeaveNeedsEnabled() || Enabled())) {
                MouseInside = false;
                Repaint();
            }
            return;
        case CM_FOCUSCHANGED: {
            TButtonCControl::Dispatch(Message);
            const bool was = focused_;
            // LParam carries the control that now has the focus; any other value, null included,
            // means this one has lost it.
            focused_ = reinterpret_cast<TWinControl*>(Message.LParam) == this;
            // Losing the focus cancels a pending press of either kind.
            if (!focused_ && (Pressed || keyPressed_)) {
                Pressed = false;
                keyPressed_ = false;
                MouseInside = IsCursorIn();
            }
            // FocusChanged gets the old state, so each subclass decides for itself whether to
            // repaint.
            FocusChanged(was);
            return;
        }
    }
    TButtonCControl::Dispatch(Message);
}

void TFocusableButton::SetLayoutCoord(bool PressShift) {
    TCanvas* canvas = FaceBitmap->Canvas();
    const AnsiString caption = Caption();
    textH_ = canvas->TextHeight(caption);
    // Example: for "&Save" the width is that of "&Save" less that of "&"; only one ampersand is
    // taken off however many there are.
    textW_ = canvas->TextWidth(caption);
    // The ampersand is an accelerator prefix and is not drawn.
    if (caption.find('&') != std::string::npos) textW_ -= canvas->TextWidth("&");
    // A NumGlyphs below 1 counts as 1, so the division is never by zero.
    glyphW_ = Glyph()->Width() / std::max(1, NumGlyphs());
    glyphH_ = Glyph()->Height();
    // The whole face is the layout rectangle; CalcLCoord gives back the top-left corners of the
    // text and the glyph.
    CalcLCoord(Layout(), TRect(0, 0, Width(), Height()), glyphW_, glyphH_, textW_, textH_, Spacing(),
               Margin(), textX_, textY_, GlyphX, GlyphY);
    // With PressShift, a press with the cursor over the button moves text and glyph one pixel
    // right and down.
    if (PressShift && Pressed && MouseInside) {
        ++textX_, ++textY_, ++GlyphX, ++GlyphY;
    }
}

void TFocusableButton::DrawCaption() {
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Font()->Assign(Font());
    // While hovered the caption takes ActiveTextColor over the font's own colour.
    if (MouseInside) canvas->Font()->SetColor(ActiveTextColor);
    const AnsiString caption = Caption();
    RECT r = CaptionRect();
    // DT_CENTER centres the text across CaptionRect; without DT_NOPREFIX, DrawTextA underlines the
    // letter after an ampersand instead of drawing it.
    DrawTextA(canvas->Handle(), caption.c_str(), -1, &r, DT_CENTER);
    // The brush is left solid for what draws next.
    canvas->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------
// TepTransparentBtn
// ---------------------------------------------------------------------------

TepTransparentBtn::TepTransparentBtn(TComponent* AOwner) : TFocusableButton(AOwner) { MouseInside = false; }

void TepTransparentBtn::SetFrame(bool Value) {
    frame_ = Value;
    if (!Value) frameRnd_ = false;  // the region stays until the next size change
    Repaint();
}

void TepTransparentBtn::SetFrameColor(TColor Value) {
    frameColor_ = Value;
    Repaint();
}

void TepTransparentBtn::SetFrame3D(bool Value) {
    frame3D_ = Value;
    Repaint();
}

void TepTransparentBtn::SetFrameRnd(bool Value) {
    frameRnd_ = Value;
    // CreateR sets or clears the window's region to match.
    CreateR();
    Repaint();
}

void TepTransparentBtn::SetRadius(int Value) {
    // Out-of-range values are ignored, the same range forms are held to.
    if (Value < kMinRadius || Value > kMaxRadius) return;
    radius_ = Value;
    CreateR();
    Repaint();
}

void TepTransparentBtn::SetMiddleTransparent(bool Value) {
    middleTransparent_ = Value;
    Repaint();
}

void TepTransparentBtn::CreateR() {
    // Without a window there is no region to set; Dispatch calls this again on WM_SIZE.
    if (!HandleAllocated()) return;
    if (frameRnd_) {
        // The window owns the region once it is set, and frees the one it
        // replaces.
        TGdiObject<HRGN> region(CreateRoundRectRgn(0, 0, Width(), Height(), 2 * radius_, 2 * radius_));
        // Example: a Radius of 8 rounds each corner with a 16 x 16 ellipse; regionSet_ records
        // that a region is in place, so clearing calls SetWindowRgn only when one was set.
        if (region && SetWindowRgn(Handle(), region.Get(), TRUE)) {
            region.Release();
            regionSet_ = true;
        }
    } else if (regionSet_) {
        // A null region gives the window its full rectangle back.
        SetWindowRgn(Handle(), nullptr, TRUE);
        regionSet_ = false;
    }
}

bool TepTransparentBtn::IsMouseIn(int X, int Y) {
    const TRect inner(1, 1, Width() - 1, Height() - 1);
    // The rounded test uses half the height less 1 as its radius, not Radius: a button 25 high
    // tests with 11.
    if (frameRnd_) return PointinRndRect(X, Y, Height() / 2 - 1, inner);
    const RECT r = inner;
    // Otherwise the point must lie inside the face less its outer pixel; PtInRect leaves out the
    // right and bottom edges.
    return PtInRect(&r, POINT{X, Y}) != FALSE;
}

void TepTransparentBtn::FocusChanged(bool WasFocused) {
    // Repaints only when the focus really changed, no press is showing and focus marks are shown.
    if (focused_ != WasFocused && !Pressed && showFocus_) Repaint();
}

void TepTransparentBtn::PaintEffects() {
    // Only a transparent face with MiddleTransparent blends Color into the picture behind.
    if (Transparent() && middleTransparent_) EffectBitmap->AddMiddleColor(Color());
}

void TepTransparentBtn::DrawFrame() {
    if (!frame_) return;
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetWidth(1);
    const int w = Width(), h = Height();
    const TColor fi = frameInnerColor_, fo = frameOuterColor_;
    // The rounded frame inset by a - 1.
    auto rnd = [&](int a, TColor top, TColor bottom) {
        // rnd(1) frames (0, 0, w - 1, h - 1) and rnd(2) frames (1, 1, w - 2, h - 2).
        RndRectFrm3D(canvas, TRect(a - 1, a - 1, w - a, h - a), top, bottom, 2 * radius_, 1);
    };
    auto rectangle = [&](TColor pen, const TRect& r) {
        canvas->Pen()->SetColor(pen);
        canvas->Rectangle(r);
    };
    if (MouseInside) {
        const bool pressed = Pressed;
        // Hovered: a plain frame in FrameColor, or a 3D one with the inner colour at top and left
        // and the outer at right and bottom, swapped while pressed.
        if (!frame3D_) {
            // Hovering widens the plain frame outwards by one pixel.
            if (frameRnd_)
                rnd(1, frameColor_, frameColor_);
            else
                rectangle(frameColor_, TRect(0, 0, w, h));
        } else if (frameRnd_) {
            rnd(1, pressed ? fo : fi, pressed ? fi : fo);
        } else {
            Frm3D(canvas, TRect(0, 0, w, h), pressed ? fo : fi, pressed ? fi : fo, 1);
        }
        return;
    }
    // At rest, FrameColor when enabled and the outer colour when disabled; the 3D setting then
    // only decides whether the single-colour frame sits at the edge or a pixel in.
    const TColor pen = Enabled() ? frameColor_ : fo;
    if (!frame3D_) {
        if (frameRnd_)
            rnd(2, pen, pen);
        else
            rectangle(pen, TRect(1, 1, w - 1, h - 1));
    } else if (frameRnd_) {
        rnd(1, pen, pen);
    } else {
        rectangle(pen, TRect(0, 0, w, h));
    }
}

void TepTransparentBtn::DrawFocus(int A, int B, int C, int D) {
    TCanvas* canvas = FaceBitmap->Canvas();
    // A rounded or transparent face gets an inverting pen one pixel in instead of the dotted focus
    // rectangle; pmCopy is restored after.
    if (frameRnd_ || Transparent()) {
        canvas->Brush()->SetStyle(bsClear);
        canvas->Pen()->SetMode(pmNot);
        // Radius 8 gives corner ellipses of 11 x 11.
        if (frameRnd_)
            canvas->RoundRect(A + 1, B + 1, C - 2, D - 2, 2 * radius_ - 5, 2 * radius_ - 5);
        else
            canvas->Rectangle(A + 1, B + 1, C - 1, D - 1);
        canvas->Pen()->SetMode(pmCopy);
        return;
    }
    // Otherwise the dotted focus rectangle over a solid brush, and the brush is left clear after.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->DrawFocusRect(TRect(A, B, C, D));
    canvas->Brush()->SetStyle(bsClear);
}

void TepTransparentBtn::PaintFace() {
    // The blended face comes first, so frame, focus mark, caption and glyph land on top of it.
    if (Transparent() && middleTransparent_) PaintEf();
    DrawFrame();
    // The content moves when pressed only where the 3D frame shows it sunk.
    const bool shift = frame3D_ && ColorToRGB(frameInnerColor_) != ColorToRGB(frameOuterColor_);
    SetLayoutCoord(shift);
    if (focused_ && showFocus_) {
        // A framed button marks focus 4 pixels inside its edge, a frameless one 2 pixels around
        // the caption's measured box.
        if (frame_)
            DrawFocus(4, 4, Width() - 4, Height() - 4);
        else
            DrawFocus(textX_ - 2, textY_ - 2, textX_ + textW_ + 2, textY_ + textH_ + 2);
    }
    if (!Caption().empty()) {
        FaceBitmap->Canvas()->Brush()->SetStyle(bsClear);
        SetLayoutCoord(shift);
        DrawCaption();
    }
    // The glyph goes last, over the caption and the frame.
    DrawButtonGlyph();
}

void TepTransparentBtn::Dispatch(TMessage& Message) {
    // The region is rebuilt for the new size before the base handles the size change.
    if (Message.Msg == WM_SIZE) CreateR();
    TFocusableButton::Dispatch(Message);
}

void TepTransparentBtn::Publish(TClassInfo& info) {
    TControlPublisher<TepTransparentBtn> p(info);
    // Properties of this button first, then those shared with TepFocusButton through
    // PublishRepublished.
    p.Prop<&TepTransparentBtn::ShowFocus, &TepTransparentBtn::SetShowFocus>("ShowFocus").Default(true);
    p.Prop<&TepTransparentBtn::Frame, &TepTransparentBtn::SetFrame>("Frame").Default(true);
    p.Prop<&TepTransparentBtn::FrameColor, &TepTransparentBtn::SetFrameColor>("FrameColor").Type("TColor");
    p.Prop<&TepTransparentBtn::Frame3D, &TepTransparentBtn::SetFrame3D>("Frame3D");
    p.Prop<&TepTransparentBtn::FrameRnd, &TepTransparentBtn::SetFrameRnd>("FrameRnd");
    p.Prop<&TepTransparentBtn::Radius, &TepTransparentBtn::SetRadius>("Radius").Type("TRadius");
    p.Prop<&TepTransparentBtn::FrameInnerColor, &TepTransparentBtn::SetFrameInnerColor>("FrameInnerColor")
        .Type("TColor");
    p.Prop<&TepTransparentBtn::FrameOuterColor, &TepTransparentBtn::SetFrameOuterColor>("FrameOuterColor")
        .Type("TColor");
    p.Prop<&TepTransparentBtn::MiddleTransparent, &TepTransparentBtn::SetMiddleTransparent>(
        "MiddleTransparent");
    PublishRepublished(p);
}

// ---------------------------------------------------------------------------
// TepFocusButton
// ---------------------------------------------------------------------------

TepFocusButton::TepFocusButton(TComponent* AOwner) : TFocusableButton(AOwner) {}

void TepFocusButton::SetFrameWidth(int Value) {
    // Outside kMinSmType .. kMaxSmType the value is ignored, the same range registered for forms.
    if (Value < SpeedButtons::kMinSmType || Value > SpeedButtons::kMaxSmType) return;
    frameWidth_ = Value;
    Repaint();
}

void TepFocusButton::SetInnerColor(TColor Value) {
    innerColor_ = Value;
    Repaint();
}

void TepFocusButton::SetOuterColor(TColor Value) {
    outerColor_ = Value;
    Repaint();
}

void TepFocusButton::SetGradEffect(bool Value) {
    gradEffect_ = Value;
    Repaint();
}

void TepFocusButton::SetGradKind(TGradKind Value) {
    gradKind_ = Value;
    Repaint();
}

void TepFocusButton::SetGradColor(TColor Value) {
    gradColor_ = Value;
    Repaint();
}

void TepFocusButton::SetActiveGradColor(TColor Value) {
    activeGradColor_ = Value;
    Repaint();
}

void TepFocusButton::SetMiddleTransparent(bool Value) {
    middleTransparent_ = Value;
    Repaint();
}

void TepFocusButton::FocusChanged(bool WasFocused) {
    // WasFocused is compared with the focus and ShowFocus together: gaining the focus with
    // ShowFocus off repaints nothing, losing it repaints either way.
    if (WasFocused != (focused_ && showFocus_)) Repaint();
}

void TepFocusButton::PaintEffects() {
    if (!gradEffect_) {
        if (Transparent() && middleTransparent_) EffectBitmap->AddMiddleColor(Color());
    } else if (SpeedButtons::GradientFits(gradKind_, EffectBitmap->PixelWidth, EffectBitmap->PixelHeight)) {
        EffectBitmap->AddGradColor(CurrentGradColor(), gradKind_);
    }
}

void TepFocusButton::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const int w = Width(), h = Height();
    // Only a transparent gradient face with MiddleTransparent takes this path; every other face
    // gets PaintEf.
    if (Transparent() && middleTransparent_ && gradEffect_) {
        // The gradient on a face of Color, blended halfway with the picture
        // behind; without room for the gradient, the plain Color.
        TBitmap work;
        // Of the button's size; a very large button's is cut.
        const TSize size = WholeFaceSize(std::max(w, 1), std::max(h, 1));
        // A zero side counts as 1, and a very large button gets a work picture cut to at most
        // WholeFacePixels pixels.
        work.SetSize(size.cx, size.cy);
        work.Canvas()->Brush()->SetColor(Color());
        work.Canvas()->FillRect(TRect(0, 0, work.Width(), work.Height()));
        // The fit is tested on the button's size; the gradient covers the work picture.
        if (SpeedButtons::GradientFits(gradKind_, w, h)) {
            TEffectBmp gradient(work.Handle());
            gradient.AddGradColor(CurrentGradColor(), gradKind_);
            gradient.Draw(work.Canvas()->Handle(), 0, 0);
            work.Changed();
        }
        // Brought to the face bitmap's size, which for a large face may be only the painted part,
        // before the two are blended.
        work.SetSize(FaceBitmap->Width(), FaceBitmap->Height());
        TEffectBmp face(FaceBitmap->Handle());
        TEffectBmp other(work.Handle());
        face.MiddleBMP(&other);
        // Drawn at the face bitmap's origin, since its canvas works in the face's coordinates.
        face.Draw(canvas->Handle(), FaceBitmap->Origin().X, FaceBitmap->Origin().Y);
        FaceBitmap->Changed();
    } else {
        PaintEf();
    }
    const bool pressed = Pressed && MouseInside;
    TRect r(0, 0, w, h);
    // A press with the cursor over the button swaps the frame's colours so it shows sunk.
    if (pressed)
        Frm3D(canvas, r, outerColor_, innerColor_, frameWidth_);
    else
        Frm3D(canvas, r, innerColor_, outerColor_, frameWidth_);
    // The focus mark sits 2 pixels inside the frame: a FrameWidth of 2 gives a 4-pixel inset.
    const int inset = frameWidth_ + 2;
    r = TRect(r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset);
    if (focused_ && showFocus_) {
        // The dotted rectangle only on an opaque face without a gradient; elsewhere a pmNot
        // rectangle inverts the pixels under it.
        if (!Transparent() && !gradEffect_) {
            canvas->Brush()->SetStyle(bsSolid);
            canvas->DrawFocusRect(r);
        } else {
            canvas->Brush()->SetStyle(bsClear);
            canvas->Pen()->SetMode(pmNot);
            canvas->Rectangle(r);
            canvas->Pen()->SetMode(pmCopy);
        }
    }
    canvas->Brush()->SetStyle(bsClear);
    // Text and glyph shift on a press only when there is a frame; a FrameWidth of 0 keeps them
    // still.
    SetLayoutCoord(frameWidth_ != 0);
    DrawCaption();
    DrawButtonGlyph();
}

void TepFocusButton::Publish(TClassInfo& info) {
    TControlPublisher<TepFocusButton> p(info);
    // Properties of this button first, then those shared with TepTransparentBtn through
    // PublishRepublished.
    p.Prop<&TepFocusButton::ShowFocus, &TepFocusButton::SetShowFocus>("ShowFocus").Default(true);
    p.Prop<&TepFocusButton::FrameWidth, &TepFocusButton::SetFrameWidth>("FrameWidth").Type("TSmType");
    p.Prop<&TepFocusButton::InnerColor, &TepFocusButton::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&TepFocusButton::OuterColor, &TepFocusButton::SetOuterColor>("OuterColor").Type("TColor");
    p.Prop<&TepFocusButton::GradEffect, &TepFocusButton::SetGradEffect>("GradEffect");
    p.Prop<&TepFocusButton::GradKind, &TepFocusButton::SetGradKind>("GradKind");
    p.Prop<&TepFocusButton::GradColor, &TepFocusButton::SetGradColor>("GradColor").Type("TColor");
    p.Prop<&TepFocusButton::ActiveGradColor, &TepFocusButton::SetActiveGradColor>("ActiveGradColor")
        .Type("TColor");
    p.Prop<&TepFocusButton::MiddleTransparent, &TepFocusButton::SetMiddleTransparent>("MiddleTransparent");
    PublishRepublished(p);
}
