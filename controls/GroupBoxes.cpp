// The group box with a tiled wallpaper and an etched frame, and the open box.
#include "controls/GroupBoxes.h"

#include "controls/ParentImage.h"
#include "controls/SimpleControls.h"
#include "controls/TransparentDrawing.h"
#include "vcl/FormStreams.h"

// Two containers that accept child controls. The group box paints its face in Paint: the wallpaper
// tiled or the colour filled, then two frames one pixel apart whose top runs through the middle of
// the caption, then the caption over the frame. AlignControls keeps children below the caption.
// The open box draws into FaceBitmap through PaintFace, in the order DrawFrame, SetLayoutCoord,
// DrawButton. A left click on its corner button, tracked through hot_ from MouseMove, flips
// closeBox_, resizes the box to StateHeight and fires OnCloseBox or OnOpenBox. Every WM_SIZE and
// Loaded pulls the height back to StateHeight.
const TClassInfo TepCustomGroupBox::ClassInfo{"TepCustomGroupBox", &TCustomControl::ClassInfo};
const TClassInfo TepGroupBox::ClassInfo{"TepGroupBox", &TepCustomGroupBox::ClassInfo,
                                        VirtualCreate<TepGroupBox>, &TepGroupBox::Publish};
const TClassInfo TepOpenBox::ClassInfo{"TepOpenBox", &TEffectCControl::ClassInfo, VirtualCreate<TepOpenBox>,
                                       &TepOpenBox::Publish};

namespace {

const TClassRegistration registration{&TepGroupBox::ClassInfo, &TepOpenBox::ClassInfo};

// A form stating a glyph count, margin or spacing outside its range is
// refused rather than stored.
const bool ranges = [] {
    // These are the same bounds SetNumGlyphs, SetMargin and SetSpacing enforce at run time, so
    // values read from a form and values set in code are held to one rule.
    RegisterIntegerRange(&TepOpenBox::ClassInfo, "NumGlyphs", 1, 3);
    RegisterIntegerRange(&TepOpenBox::ClassInfo, "Margin", -1, 2147483647);
    RegisterIntegerRange(&TepOpenBox::ClassInfo, "Spacing", 0, 2147483647);
    return true;
}();

}  // namespace

// ---------------------------------------------------------------------------
// TepCustomGroupBox
// ---------------------------------------------------------------------------

TepCustomGroupBox::TepCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    // Replaces the inherited style set instead of adding to it. csOpaque holds because Paint
    // covers the whole client area.
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                  csDoubleClicks});
    // Keeps the position and sets the default size of 185 by 105 pixels.
    SetBounds(Left(), Top(), 185, 105);
}

void TepCustomGroupBox::SetInnerColor(TColor Value) {
    innerColor_ = Value;
    Invalidate();
}

void TepCustomGroupBox::SetOuterColor(TColor Value) {
    outerColor_ = Value;
    Invalidate();
}

// Registering with the new wallpaper is what makes Notification run when that component is freed.
// Passing nullptr clears the reference and registers nothing.
void TepCustomGroupBox::SetWallPaper(TepBitmap* Value) {
    wallpaper_ = Value;
    if (Value) FreeNotification(Value);
    Invalidate();
}

void TepCustomGroupBox::Notification(TComponent* AComponent, TOperation Operation) {
    // The inherited handling runs first, and only then is the dangling pointer dropped, so later
    // paints fall back to the solid fill.
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == wallpaper_) wallpaper_ = nullptr;
}

int TepCustomGroupBox::CaptionHeight() {
    // Measured off-screen: alignment runs before the box has a window.
    TBitmap probe;
    // A 1 by 1 bitmap is enough to own a canvas that can measure text. It takes the box's font, so
    // the result equals the h that Paint computes.
    probe.SetSize(1, 1);
    probe.Canvas()->Font()->Assign(Font());
    return probe.Canvas()->TextHeight("0");
}

void TepCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
    // Children start below the whole caption height plus a 2 pixel border, even though the frame's
    // top sits at half that height. With a 13 pixel font the client rect shrinks by 15 at the top
    // and by 2 on each other side.
    Rect.Top += CaptionHeight();
    Rect.Left += 2;
    Rect.Top += 2;
    Rect.Right -= 2;
    Rect.Bottom -= 2;
    TCustomControl::AlignControls(AControl, Rect);
}

void TepCustomGroupBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TepCustomGroupBox::DrawWallPaper() {
    TGraphic* tile = wallpaper_ ? wallpaper_->Bitmap()->Graphic() : nullptr;
    // A missing wallpaper, a missing picture or a picture with no area draws nothing. Paint
    // applies the same test before it calls this, and fills with the colour instead.
    if (!tile || tile->Width() <= 0 || tile->Height() <= 0) return;
    TileGlyph(Canvas(), Width(), Height(), tile);
}

void TepCustomGroupBox::Paint() {
    TCanvas* canvas = Canvas();
    // The brush colour set here is what FillRect uses when there is no usable wallpaper.
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    TGraphic* tile = wallpaper_ ? wallpaper_->Bitmap()->Graphic() : nullptr;
    if (tile && tile->Width() > 0 && tile->Height() > 0)
        DrawWallPaper();
    else
        canvas->FillRect(ClientRect());
    canvas->Font()->Assign(Font());
    const int h = canvas->TextHeight("0");
    // FrameRect paints its border with the brush colour. With h = 13 the first frame is (1, 6, W,
    // H) in InnerColor and the second is (0, 5, W-1, H-1) in OuterColor. Drawn second, the outer
    // frame covers the inner one except where it shows one pixel right and below, which gives the
    // etched line.
    TRect frame(1, h / 2, Width(), Height());
    canvas->Brush()->SetColor(innerColor_);
    canvas->FrameRect(frame);
    frame = TRect(frame.Left - 1, frame.Top - 1, frame.Right - 1, frame.Bottom - 1);
    canvas->Brush()->SetColor(outerColor_);
    canvas->FrameRect(frame);
    const AnsiString text = Caption();
    // With no caption the frame's top edge stays whole.
    if (text.empty()) return;
    RECT r{8, 0, 0, h};
    HDC dc = canvas->Handle();
    // DT_CALCRECT only measures. It keeps the left at 8 and sets the right and bottom to fit the
    // text, so the second call centres the caption in exactly its own width.
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_CENTER);
    // The opaque background in the control's colour blanks the frame line behind the caption.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ColorToRGB(Color()));
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER);
}

void TepCustomGroupBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_DIALOGCHAR:
            // The accelerator is taken only when the key matches the caption's marked character
            // and the box can take focus. Focus then goes to the first child, and Result 1 reports
            // the key as handled.
            if (IsAccel(Message.WParam, Caption()) && CanFocus()) {
                SelectFirst();
                Message.Result = 1;
                return;
            }
            TCustomControl::Dispatch(Message);
            return;
        case CM_TEXTCHANGED:
            // A new caption needs a repaint, and a realign because AlignControls reserves the
            // caption's height.
            Invalidate();
            Realign();
            return;
        case WM_SIZE:
            TCustomControl::Dispatch(Message);
            // The window class lacks CS_HREDRAW and CS_VREDRAW, so a resize repaints only through
            // this Invalidate.
            Invalidate();
            return;
        case WM_ERASEBKGND:
            // No erase is needed because Paint fills the whole client area itself.
            Message.Result = 1;
            return;
        default:
            TCustomControl::Dispatch(Message);
    }
}

void TepGroupBox::Publish(TClassInfo& info) {
    TControlPublisher<TepGroupBox> p(info);
    p.Prop<&TepGroupBox::InnerColor, &TepGroupBox::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&TepGroupBox::OuterColor, &TepGroupBox::SetOuterColor>("OuterColor").Type("TColor");
    p.Prop<&TepGroupBox::Wallpaper, &TepGroupBox::SetWallPaper>("Wallpaper");
    p.Align();
    p.Caption();
    p.Color();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.Font();
    p.ParentColor();
    p.ParentCtl3D();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.TabOrder();
    p.TabStop();
    p.Visible();
    p.OnClick();
    p.OnDblClick();
    p.OnDragDrop();
    p.OnDragOver();
    p.OnEndDrag();
    p.OnEnter();
    p.OnExit();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
    p.OnStartDrag();
}

// ---------------------------------------------------------------------------
// TepOpenBox
// ---------------------------------------------------------------------------

TepOpenBox::TepOpenBox(TComponent* AOwner) : TEffectCControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
    // csAcceptsControls and csOpaque are added to the inherited style. Without csSetCaption a new
    // box does not take its name as its caption.
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csOpaque} -
                    TControlStyle{csSetCaption});
    // A height of 100 matches the default openHeight_, so a new open box already has its state
    // height.
    SetBounds(Left(), Top(), 100, 100);
}

void TepOpenBox::SetBtnTransparent(bool Value) {
    btnTransparent_ = Value;
    Invalidate();
}

void TepOpenBox::SetBtnColor(TColor Value) {
    btnColor_ = Value;
    Invalidate();
}

void TepOpenBox::SetMargin(int Value) {
    // Values below -1 are ignored: the field keeps its old value and nothing is repainted.
    if (Value < -1) return;
    margin_ = Value;
    Invalidate();
}

void TepOpenBox::SetSpacing(int Value) {
    if (Value < 0) return;
    spacing_ = Value;
    Invalidate();
}

void TepOpenBox::SetBtnInnerColor(TColor Value) {
    btnInnerColor_ = Value;
    Invalidate();
}

void TepOpenBox::SetBtnOuterColor(TColor Value) {
    btnOuterColor_ = Value;
    Invalidate();
}

void TepOpenBox::SetFrameColor(TColor Value) {
    frameColor_ = Value;
    Invalidate();
}

void TepOpenBox::SetNumGlyphs(int Value) {
    // Values outside 1 .. 3 are ignored. This also keeps the glyph-width division in
    // SetLayoutCoord from dividing by zero.
    if (Value < 1 || Value > 3) return;
    numGlyphs_ = Value;
    Invalidate();
}

void TepOpenBox::SetLayout(TLayout Value) {
    layout_ = Value;
    Invalidate();
}

void TepOpenBox::SetGlyph(TBitmap* Value) {
    // Assign copies the picture into the owned glyph_, so the caller keeps its own bitmap.
    glyph_->Assign(Value);
    Invalidate();
}

void TepOpenBox::TakeStateHeight() {
    // SetBounds raises WM_SIZE, whose handler calls this again. The second call finds the heights
    // equal and does nothing, so there is no loop. A closed box with a 25 pixel button gets 30
    // pixels.
    if (Height() != StateHeight()) SetBounds(Left(), Top(), Width(), StateHeight());
}

void TepOpenBox::SetCloseBox(bool Value) {
    closeBox_ = Value;
    // Setting the property resizes the box but fires neither OnOpenBox nor OnCloseBox. Only a
    // click in MouseDown does that.
    TakeStateHeight();
}

void TepOpenBox::SetOpenHeight(int Value) {
    openHeight_ = Value;
    // While the box is closed the new open height is only stored. It takes effect when the box
    // opens.
    if (!closeBox_) TakeStateHeight();
}

void TepOpenBox::SetBW(int Value) {
    btnWidth_ = Value;
    Invalidate();
}

void TepOpenBox::SetBH(int Value) {
    btnHeight_ = Value;
    Invalidate();
}

void TepOpenBox::Loaded() {
    TEffectCControl::Loaded();
    TakeStateHeight();
}

void TepOpenBox::PaintFace() {
    // The frame goes first, and SetLayoutCoord must run before DrawButton because PaintCaption and
    // DrawButtonGlyph read the coordinates it sets.
    DrawFrame();
    SetLayoutCoord();
    DrawButton();
}

void TepOpenBox::DrawFrame() {
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    // A disabled box draws its frame in the button's outer colour.
    canvas->Pen()->SetColor(Enabled() ? frameColor_ : btnOuterColor_);
    const int y0 = btnHeight_ / 2;
    // The line starts at the button's left edge, runs round the box and stops at the button's
    // right edge, leaving a gap for the button. With 25 by 25 buttons the top line lies at y = 12,
    // and the gap spans x = 5 .. 30.
    const POINT points[] = {{5, y0},           {1, y0},
                            {1, Height() - 1}, {Width() - 1, Height() - 1},
                            {Width() - 1, y0}, {btnWidth_ + 5, y0}};
    Polyline(canvas->Handle(), points, 6);
}

void TepOpenBox::SetLayoutCoord() {
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Font()->Assign(Font());
    const TSize text = canvas->TextExtent(Caption());
    // Glyph is a strip of NumGlyphs equal cells, so one cell's width is its share. A 48 pixel
    // strip with 3 cells gives 16.
    const int glyphW = glyph_->Width() / numGlyphs_;
    CalcLCoord(layout_, ButtonRect(), glyphW, glyph_->Height(), text.cx, text.cy, spacing_, margin_, textX_,
               textY_, glyphX_, glyphY_);
    // An open box under the pointer shifts its caption and glyph one pixel right and down, with
    // its sunken frame.
    if (hot_ && !closeBox_) {
        ++textX_, ++textY_, ++glyphX_, ++glyphY_;
    }
}

void TepOpenBox::DrawButton() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const TRect r = ButtonRect();
    // The button's face is left unfilled only when the control itself and the button are both
    // transparent.
    if (!(Transparent() && btnTransparent_)) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(btnColor_);
        canvas->FillRect(r);
    }
    // Open: sunk in, like a pressed button; closed: raised.
    if (closeBox_)
        Frm3D(canvas, r, btnInnerColor_, btnOuterColor_, 1);
    else
        Frm3D(canvas, r, btnOuterColor_, btnInnerColor_, 1);
    PaintCaption();
    DrawButtonGlyph();
}

void TepOpenBox::PaintCaption() {
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->Assign(Font());
    const AnsiString text = Caption();
    if (Enabled()) {
        canvas->TextOut(textX_, textY_, text);
        return;
    }
    // Disabled text is embossed: a copy in the inner colour one pixel down and right, then the
    // text in the outer colour over it.
    canvas->Font()->SetColor(btnInnerColor_);
    canvas->TextOut(textX_ + 1, textY_ + 1, text);
    canvas->Font()->SetColor(btnOuterColor_);
    canvas->TextOut(textX_, textY_, text);
}

void TepOpenBox::DrawButtonGlyph() {
    // Cell 1 is the normal picture. An open box with three cells shows cell 2, even when disabled.
    // Otherwise a disabled box shows the last cell: cell 2 of two, or cell 1 when there is only
    // one.
    int index = 1;
    if (!closeBox_ && numGlyphs_ == 3)
        index = 2;
    else if (!Enabled())
        index = numGlyphs_;
    PaintGlyph(FaceBitmap->Canvas(), glyphX_, glyphY_, glyph_.get(), index, numGlyphs_);
}

void TepOpenBox::MouseMove(TShiftState Shift, int X, int Y) {
    // The guard detects whether the inherited handler freed the control, since it can call user
    // code.
    const TControlGuard alive(this);
    TEffectCControl::MouseMove(Shift, X, Y);
    if (!alive.Alive()) return;  // freed by OnMouseMove
    // The hot area includes both ends, so it reaches one pixel past ButtonRect's right and bottom
    // edges. Hot does not repaint by itself.
    hot_ = X >= 5 && X <= btnWidth_ + 5 && Y >= 1 && Y <= btnHeight_ + 1;
}

void TepOpenBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TControlGuard alive(this);
    TEffectCControl::MouseDown(Button, Shift, X, Y);
    if (!alive.Alive()) return;  // freed by OnMouseDown
    // A click counts only when the last MouseMove found the pointer over the button.
    if (Button != mbLeft || !hot_) return;
    closeBox_ = !closeBox_;
    // The resize happens before the event fires, so handlers already see the new height.
    TakeStateHeight();
    if (closeBox_) {
        if (OnCloseBox) OnCloseBox(this);
    } else {
        if (OnOpenBox) OnOpenBox(this);
    }
}

void TepOpenBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_TEXTCHANGED:
            TEffectCControl::Dispatch(Message);
            // A caption change alters the text extent that SetLayoutCoord places, so the face is
            // repainted.
            Invalidate();
            return;
        case WM_SIZE:
            TEffectCControl::Dispatch(Message);
            // The box keeps the height of its state, whatever asked for another.
            TakeStateHeight();
            return;
        case WM_ERASEBKGND:
            // The erase is skipped as in the group box; the face bitmap covers the control.
            Message.Result = 1;
            return;
        default:
            TEffectCControl::Dispatch(Message);
    }
}

void TepOpenBox::Publish(TClassInfo& info) {
    TControlPublisher<TepOpenBox> p(info);
    p.Prop<&TepOpenBox::BtnTransparent, &TepOpenBox::SetBtnTransparent>("BtnTransparent");
    p.Prop<&TepOpenBox::BtnColor, &TepOpenBox::SetBtnColor>("BtnColor").Type("TColor");
    p.Prop<&TepOpenBox::Margin, &TepOpenBox::SetMargin>("Margin").Type("TMargin");
    p.Prop<&TepOpenBox::Spacing, &TepOpenBox::SetSpacing>("Spacing").Type("TSpacing");
    p.Prop<&TepOpenBox::BtnInnerColor, &TepOpenBox::SetBtnInnerColor>("BtnInnerColor").Type("TColor");
    p.Prop<&TepOpenBox::BtnOuterColor, &TepOpenBox::SetBtnOuterColor>("BtnOuterColor").Type("TColor");
    p.Prop<&TepOpenBox::FrameColor, &TepOpenBox::SetFrameColor>("FrameColor").Type("TColor");
    // The defaults given here equal the fields' initial values, 1 and blGlyphLeft.
    p.Prop<&TepOpenBox::NumGlyphs, &TepOpenBox::SetNumGlyphs>("NumGlyphs").Type("TNumGlyphs").Default(1);
    p.Prop<&TepOpenBox::Layout, &TepOpenBox::SetLayout>("Layout").Type("TLayout").Default(blGlyphLeft);
    p.Prop<&TepOpenBox::Glyph, &TepOpenBox::SetGlyph>("Glyph");
    p.Caption();
    p.Prop<&TepOpenBox::CloseBox, &TepOpenBox::SetCloseBox>("CloseBox");
    p.Prop<&TepOpenBox::OpenHeight, &TepOpenBox::SetOpenHeight>("OpenHeight");
    p.Prop<&TepOpenBox::BtnWidth, &TepOpenBox::SetBW>("BtnWidth");
    p.Prop<&TepOpenBox::BtnHeight, &TepOpenBox::SetBH>("BtnHeight");
    p.Field<&TepOpenBox::OnOpenBox>("OnOpenBox");
    p.Field<&TepOpenBox::OnCloseBox>("OnCloseBox");
    p.Color();
    p.Enabled();
    p.Font();
    p.PopupMenu();
    p.ParentFont();
    p.Align();
    p.Visible();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
}
