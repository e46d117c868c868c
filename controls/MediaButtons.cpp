// The media buttons' shared state machine, the bevelled wallpaper button and
// the glowing caption button.
#include "controls/MediaButtons.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/EffectBitmap.h"
#include "controls/FaceArea.h"
#include "controls/ParentImage.h"
#include "controls/SimpleControls.h"
#include "vcl/FormStreams.h"
#include "vcl/HandleOwners.h"

// Each record's parent is TCustomControl's or TepCustomButton's record, as given here, and each
// names its own factory and Publish.
const TClassInfo TepMediaButton::ClassInfo{"TepMediaButton", &TCustomControl::ClassInfo,
                                           VirtualCreate<TepMediaButton>, &TepMediaButton::Publish};
const TClassInfo TepCustomButton::ClassInfo{"TepCustomButton", &TCustomControl::ClassInfo,
                                            VirtualCreate<TepCustomButton>, &TepCustomButton::Publish};
const TClassInfo TepLightLabelButton::ClassInfo{"TepLightLabelButton", &TepCustomButton::ClassInfo,
                                                VirtualCreate<TepLightLabelButton>,
                                                &TepLightLabelButton::Publish};

namespace MediaButtons {

const TEnumInfo& EnumInfoOf(TBtnState) {
    // The names keep the enum's order, so a streamed name's index is its value.
    static const TEnumInfo info{"TBtnState", {"abNone", "abPush", "abUnPush"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TepKind) {
    static const TEnumInfo info{"TepKind", {"bkRect", "bkRoundRect", "bkEllipse"}};
    return info;
}

}  // namespace MediaButtons

using namespace MediaButtons;

namespace {

const TClassRegistration registration{&TepMediaButton::ClassInfo, &TepCustomButton::ClassInfo,
                                      &TepLightLabelButton::ClassInfo};

// The bevel's rings and the wallpaper's tiles follow BevelWidth: a form
// stating a width beyond the media bevel's is refused.
const bool ranges = [] {
    // Runs during static initialization, so the limit is in place before any form is read.
    RegisterIntegerRange(&TepMediaButton::ClassInfo, "BevelWidth", 0, MaxMediaBevelWidth);
    return true;
}();

// Clears a paint's temporary pointer however the paint ends.
class TResetOnExit {
public:
    // Holds a reference to the caller's pointer, not a copy, so the destructor clears the member
    // itself.
    explicit TResetOnExit(TBitmap*& Pointer) : pointer_(Pointer) {}
    // Declared after the bitmap it points to, so it is destroyed first. The pointer is cleared
    // before the bitmap is freed, on an early return as well as on an exception.
    ~TResetOnExit() { pointer_ = nullptr; }
    TResetOnExit(const TResetOnExit&) = delete;
    TResetOnExit& operator=(const TResetOnExit&) = delete;

private:
    TBitmap*& pointer_;
};

void Line(TCanvas* Canvas, int X1, int Y1, int X2, int Y2) {
    // GDI's LineTo leaves out the end point, so a line stops one pixel short of X2, Y2.
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
}

// The caption centred on one line in R, in Color.
void DrawCentred(TCanvas* Canvas, const AnsiString& Text, const TRect& R, TColor Color) {
    Canvas->Font()->SetColor(Color);
    RECT r = R;
    // A length of -1 tells DrawTextA to read up to the terminating null. The three flags centre
    // one line both ways in R.
    DrawTextA(Canvas->Handle(), Text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared state machine
// ---------------------------------------------------------------------------

TMediaButtonControl::TMediaButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
    // Only the size changes, to 90 by 30. The button takes the keyboard focus in tab order and
    // starts with a bold italic 11-point Arial caption.
    SetBounds(Left(), Top(), 90, 30);
    SetTabStop(true);
    Font()->SetName("Arial");
    Font()->SetSize(11);
    Font()->SetStyle(TFontStyles{fsBold, fsItalic});
}

void TMediaButtonControl::SetModalResult(TModalResult Value) {
    if (Value != modalResult_) modalResult_ = Value;
}

void TMediaButtonControl::SetSound(TepWavePlayer*& Field, TepWavePlayer* Value) {
    Field = Value;
    // FreeNotification makes Notification run when the player is removed, so the stored pointer
    // does not outlive it.
    if (Value) FreeNotification(Value);
}

void TMediaButtonControl::SetClickSound(TepWavePlayer* Value) { SetSound(clickSound_, Value); }

void TMediaButtonControl::SetActiveSound(TepWavePlayer* Value) { SetSound(activeSound_, Value); }

void TMediaButtonControl::PlaySound(TepWavePlayer* Player) {
    // A missing player or one with an empty wave plays nothing.
    if (Player && !Player->Wave()->GetEmpty()) Player->Play();
}

void TMediaButtonControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Only a removal matters, and the removed component is cleared from whichever sound slots hold
    // it.
    if (Operation != opRemove) return;
    if (AComponent == clickSound_) clickSound_ = nullptr;
    if (AComponent == activeSound_) activeSound_ = nullptr;
}

void TMediaButtonControl::Press(bool Value) {
    const TBtnState next = Value ? abPush : abUnPush;
    // Only a real change of state repaints.
    if (state_ == next) return;
    state_ = next;
    Invalidate();
}

void TMediaButtonControl::Active(bool Value) {
    if (Value == active_) return;
    active_ = Value;
    Invalidate();
    // The active sound plays only when the pointer enters, not when it leaves.
    if (Value) PlaySound(activeSound_);
}

void TMediaButtonControl::MouseDown(TMouseButton, TShiftState, int, int) {
    // Any button presses; OnMouseDown is not raised.
    Press(true);
}

void TMediaButtonControl::MouseUp(TMouseButton, TShiftState, int X, int Y) {
    // Only a press that ends inside the button is drawn as released.
    if (state_ == abPush && X >= 0 && X <= Width() && Y >= 0 && Y <= Height()) Press(false);
    // Resetting to abNone after every release means abUnPush lasts only while a button is held
    // with the pointer outside.
    state_ = abNone;
}

void TMediaButtonControl::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);  // OnKeyPress sees the key first
    // Only Enter clicks. A handler that changes the key to something else stops the click.
    if (Key != '\r') return;
    Press(true);
    Click();
    Press(false);
    // The press and release are both set within this call; abNone at the end leaves no pressed
    // state behind.
    state_ = abNone;
}

void TMediaButtonControl::Click() {
    // A keyboard click with the pointer elsewhere is silent.
    if (active_) PlaySound(clickSound_);
    // The parent form, if there is one, gets the button's modal result before OnClick runs in the
    // base Click.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    TCustomControl::Click();
}

void TMediaButtonControl::PaintInto(HDC DC) {
    // The lend gives Canvas the borrowed DC only while Paint runs.
    TControlCanvas::TLend lend(Canvas(), DC);
    Paint();
}

void TMediaButtonControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_MOUSEENTER:
            // The button was pressed, the pointer left and now comes back with the mouse button
            // still down, so the press is shown again.
            if (state_ == abUnPush) Press(true);
            Active(true);
            return;
        case CM_MOUSELEAVE:
            // Leaving while pressed turns the state to abUnPush, which the enter case above looks
            // for.
            if (state_ == abPush) Press(false);
            Active(false);
            return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // A focus change only repaints, and these messages are not passed to the base class.
            Invalidate();
            return;
        case WM_ERASEBKGND:
            // The face covers everything; a designer's erase paints it.
            if (ComponentState().Contains(csDesigning) && Message.WParam)
                PaintInto(reinterpret_cast<HDC>(Message.WParam));
            // A result of 1 reports the background as erased, so Windows does not paint over the
            // face.
            Message.Result = 1;
            return;
        default:
            TCustomControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------
// TepMediaButton
// ---------------------------------------------------------------------------

TepMediaButton::TepMediaButton(TComponent* AOwner) : TMediaButtonControl(AOwner) {}

void TepMediaButton::SetInnerColor(TColor Value) {
    // These setters do not compare with the old value, so every call repaints.
    innerColor_ = Value;
    Invalidate();
}

void TepMediaButton::SetOuterColor(TColor Value) {
    outerColor_ = Value;
    Invalidate();
}

void TepMediaButton::SetBevelWidth(int Value) {
    // The width is clamped into 0 .. MaxMediaBevelWidth.
    bevelWidth_ = std::max(0, std::min(Value, MaxMediaBevelWidth));
    Invalidate();
}

void TepMediaButton::SetWallpaper(TepBitmap* Value) {
    wallpaper_ = Value;
    // Lets Notification clear the pointer when the wallpaper component is removed.
    if (Value) FreeNotification(Value);
    Invalidate();
}

void TepMediaButton::Notification(TComponent* AComponent, TOperation Operation) {
    TMediaButtonControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == wallpaper_) wallpaper_ = nullptr;
}

void TepMediaButton::DrawWallpaper(TCanvas* Canvas, bool Pressed) {
    TGraphic* tile = wallpaper_ ? wallpaper_->Bitmap()->Graphic() : nullptr;
    // Without a wallpaper, or with an empty graphic, the face keeps whatever was drawn before.
    if (!tile || tile->Width() <= 0 || tile->Height() <= 0) return;
    const int bw = bevelWidth_;
    TRect inner(bw, bw, ClientWidth() - bw, ClientHeight() - bw);
    // A pressed button moves the whole wallpaper one pixel down and to the right, following the
    // caption.
    if (Pressed) inner = TRect(inner.Left + 1, inner.Top + 1, inner.Right + 1, inner.Bottom + 1);
    // Laid from the inner corner, one more column and row than fit whole;
    // the clip cuts them.
    HDC dc = Canvas->Handle();
    // The saved state is restored when this scope ends, so the clip and window origin below last
    // only for the tiling.
    const TSavedDC saved(dc);
    IntersectClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
    POINT origin;
    GetWindowOrgEx(dc, &origin);
    // Moving the window origin makes TileGlyph's (0, 0) fall on the inner corner.
    SetWindowOrgEx(dc, origin.x - inner.Left, origin.y - inner.Top, nullptr);
    TileGlyph(Canvas, ClientWidth() - 2 * bw, ClientHeight() - 2 * bw, tile);
}

void TepMediaButton::Paint() {
    const int w = Width(), h = Height(), bw = bevelWidth_;
    if (w <= 0 || h <= 0) return;
    // Bevel lines from an inset of the button's size on lie outside it.
    const int lines = std::min(bw, std::max(w, h));
    const bool pressed = state_ == abPush;
    const TRect area = FaceArea(Canvas(), w, h);
    // Nothing is drawn when the area to paint is empty.
    if (AreaEmpty(area)) return;
    TBitmap face;
    SizeToArea(&face, area);
    TCanvas* canvas = face.Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    DrawWallpaper(canvas, pressed);
    if (pressed) {
        // When pressed, an extra outer-colour line along the top and the left inside the bevel
        // deepens the sunken look.
        canvas->Pen()->SetColor(outerColor_);
        Line(canvas, bw, bw, w - bw, bw);
        Line(canvas, bw, bw, bw, h - bw);
        // The colours are swapped, so the outer colour takes the top-left edges and the bevel
        // looks pressed in.
        DrawMediaBevel(canvas, w, h, lines, outerColor_, innerColor_);
    } else {
        DrawMediaBevel(canvas, w, h, lines, innerColor_, outerColor_);
    }
    // Grown by the bevel on every side: centred, the caption does not move.
    const TRect text(-bw, -bw, ClientWidth() + bw, ClientHeight() + bw);
    auto moved = [&](int d) { return TRect(text.Left + d, text.Top + d, text.Right + d, text.Bottom + d); };
    const AnsiString caption = Caption();
    const TColor fontColor = Font()->Color();
    if (pressed) {
        // When pressed, the caption is drawn one pixel further down-right than at rest, and its
        // shadow two.
        DrawCentred(canvas, caption, moved(2), outerColor_);
        DrawCentred(canvas, caption, moved(1), activeColor_);
    } else {
        // At rest the caption's shadow is one pixel down-right. A disabled button draws this copy
        // in the font colour and the caption itself in the outer colour.
        DrawCentred(canvas, caption, moved(1), Enabled() ? outerColor_ : fontColor);
        DrawCentred(canvas, caption, text, !Enabled() ? outerColor_ : active_ ? activeColor_ : fontColor);
    }
    // Only the painted area is copied to the screen, in one step.
    Canvas()->Draw(area.Left, area.Top, &face);
}

void TepMediaButton::Dispatch(TMessage& Message) {
    if (Message.Msg == CM_TEXTCHANGED) {
        // A caption change repaints and is not passed on.
        Invalidate();
        return;
    }
    TMediaButtonControl::Dispatch(Message);
}

void TepMediaButton::Publish(TClassInfo& info) {
    TControlPublisher<TepMediaButton> p(info);
    PublishMediaCommon(p);
    p.Prop<&TepMediaButton::ClickSound, &TepMediaButton::SetClickSound>("ClickSound");
    p.Prop<&TepMediaButton::ActiveSound, &TepMediaButton::SetActiveSound>("ActiveSound");
    p.Prop<&TepMediaButton::InnerColor, &TepMediaButton::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&TepMediaButton::OuterColor, &TepMediaButton::SetOuterColor>("OuterColor").Type("TColor");
    p.Prop<&TepMediaButton::ActiveColor, &TepMediaButton::SetActiveColor>("ActiveColor").Type("TColor");
    p.Prop<&TepMediaButton::BevelWidth, &TepMediaButton::SetBevelWidth>("BevelWidth");
    p.Prop<&TepMediaButton::Wallpaper, &TepMediaButton::SetWallpaper>("Wallpaper");
}

// ---------------------------------------------------------------------------
// TepCustomButton
// ---------------------------------------------------------------------------

TepCustomButton::TepCustomButton(TComponent* AOwner) : TMediaButtonControl(AOwner) {}

void TepCustomButton::SetTransparent(bool Value) {
    if (Value == transparent_) return;
    transparent_ = Value;
    Invalidate();
}

void TepCustomButton::Paint() {
    auto face = std::make_unique<TBitmap>();
    // FaceBitmap is valid only while this Paint runs, and PaintFace must draw on it, not on
    // Canvas.
    FaceBitmap = face.get();
    TResetOnExit reset(FaceBitmap);
    // The area is asked for five pixels more than the control in each direction.
    const TRect area = FaceArea(Canvas(), Width() + 5, Height() + 5);
    if (AreaEmpty(area)) return;
    SizeToArea(face.get(), area);
    TCanvas* canvas = face->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    if (transparent_) {
        // Without a parent, the fill keeps the canvas's current brush colour.
        if (Parent()) canvas->Brush()->SetColor(Parent()->Color());
        canvas->FillRect(TRect(0, 0, Width(), Height()));
        // The fill stays visible wherever CopyParentImage leaves pixels untouched.
        CopyParentImage(this, canvas);
    } else {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(area);
    }
    // Runs after the background is in place, so PaintFace draws over the background.
    PaintFace();
    Canvas()->Draw(area.Left, area.Top, face.get());
}

void TepCustomButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_TEXTCHANGED:
            Invalidate();
            return;
        case WM_MOVE:
            // The picture behind a transparent button depends on its place.
            TMediaButtonControl::Dispatch(Message);
            if (transparent_) Invalidate();
            return;
        default:
            TMediaButtonControl::Dispatch(Message);
    }
}

void TepCustomButton::Publish(TClassInfo& info) {
    TControlPublisher<TepCustomButton> p(info);
    PublishMediaCommon(p);
    p.Prop<&TepCustomButton::Transparent, &TepCustomButton::SetTransparent>("Transparent");
}

// ---------------------------------------------------------------------------
// TepLightLabelButton
// ---------------------------------------------------------------------------

TepLightLabelButton::TepLightLabelButton(TComponent* AOwner) : TepCustomButton(AOwner) {}

void TepLightLabelButton::SetNormalColor(TColor Value) {
    // These setters repaint only on a change.
    if (Value == normalColor_) return;
    normalColor_ = Value;
    Invalidate();
}

void TepLightLabelButton::SetActiveColor(TColor Value) {
    if (Value == activeColor_) return;
    activeColor_ = Value;
    Invalidate();
}

void TepLightLabelButton::SetShadowColor(TColor Value) {
    if (Value == shadowColor_) return;
    shadowColor_ = Value;
    Invalidate();
}

void TepLightLabelButton::PaintFace() {
    // Relies on TepCustomButton::Paint having set FaceBitmap, so PaintFace must only be called
    // from there.
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->SetFont(Font());
    const AnsiString caption = Caption();
    const int o = CaptionOffset();
    // The strokes that the blur turns into a glow (active) or a soft shadow.
    std::vector<TPoint> strokes;
    // Not active: one stroke two pixels down-right, a soft shadow. Active and pushed: four strokes
    // on the diagonals around the caption. Active only: two strokes, up-left and down-right.
    if (!active_)
        strokes = {TPoint(o + 2, o + 2)};
    else if (state_ == abPush)
        strokes = {TPoint(o - 1, o - 1), TPoint(o + 1, o - 1), TPoint(o - 1, o + 1), TPoint(o + 1, o + 1)};
    else
        strokes = {TPoint(o - 1, o - 1), TPoint(o + 1, o + 1)};

    const TRect area = AreaOf(FaceBitmap);
    TBitmap mask;
    SizeToArea(&mask, area);
    TCanvas* m = mask.Canvas();
    // The mask is white with the caption and every stroke in black, marking which pixels belong to
    // the text.
    m->Brush()->SetColor(clWhite);
    m->FillRect(area);
    m->SetFont(Font());
    m->Font()->SetColor(clBlack);
    m->Brush()->SetStyle(bsClear);
    m->TextOut(o, o, caption);
    for (const TPoint& s : strokes) m->TextOut(s.X, s.Y, caption);

    canvas->Brush()->SetStyle(bsClear);
    // The strokes take the active colour as a glow, or the shadow colour when the pointer is away.
    canvas->Font()->SetColor(active_ ? activeColor_ : shadowColor_);
    for (const TPoint& s : strokes) canvas->TextOut(s.X, s.Y, caption);

    {
        TEffectBmp face(FaceBitmap->Handle());
        TEffectBmp blurMask(mask.Handle());
        // The face and the mask go to MaskSplitBlur with a value of 1, and the result is drawn
        // back over FaceBitmap.
        face.MaskSplitBlur(&blurMask, 1);
        face.Draw(FaceBitmap->Canvas()->Handle(), area.Left, area.Top);
        // Changed is called inside the block, after the draw-back and before the two effect
        // bitmaps go out of scope.
        FaceBitmap->Changed();
    }
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(normalColor_);
    // The caption goes on last, after the blur, so it stays sharp over its glow or shadow.
    canvas->TextOut(o, o, caption);
}

void TepLightLabelButton::Publish(TClassInfo& info) {
    TControlPublisher<TepLightLabelButton> p(info);
    p.Prop<&TepLightLabelButton::NormalColor, &TepLightLabelButton::SetNormalColor>("NormalColor")
        .Type("TColor");
    p.Prop<&TepLightLabelButton::ActiveColor, &TepLightLabelButton::SetActiveColor>("ActiveColor")
        .Type("TColor");
    p.Prop<&TepLightLabelButton::ShadowColor, &TepLightLabelButton::SetShadowColor>("ShadowColor")
        .Type("TColor");
    // The two sounds are published again under this class.
    p.Prop<&TepLightLabelButton::ClickSound, &TepLightLabelButton::SetClickSound>("ClickSound");
    p.Prop<&TepLightLabelButton::ActiveSound, &TepLightLabelButton::SetActiveSound>("ActiveSound");
}
