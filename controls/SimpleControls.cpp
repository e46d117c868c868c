// Light controls drawn straight on their own canvas: bevel, picture, drag area, splitter.
#include "controls/SimpleControls.h"

#include <algorithm>

#include "controls/TransparentDrawing.h"

// All four controls name TGraphicControl as their parent and paint on their parent's surface
// through Canvas.
const TClassInfo TepBevel::ClassInfo{"TepBevel", &TGraphicControl::ClassInfo, VirtualCreate<TepBevel>,
                                     &TepBevel::Publish};
const TClassInfo TepImage::ClassInfo{"TepImage", &TGraphicControl::ClassInfo, VirtualCreate<TepImage>,
                                     &TepImage::Publish};
const TClassInfo TepMoveForm::ClassInfo{"TepMoveForm", &TGraphicControl::ClassInfo,
                                        VirtualCreate<TepMoveForm>, &TepMoveForm::Publish};
const TClassInfo TepSplitter::ClassInfo{"TepSplitter", &TGraphicControl::ClassInfo,
                                        VirtualCreate<TepSplitter>, &TepSplitter::Publish};

const TEnumInfo& EnumInfoOf(TepBevelShape) {
    static const TEnumInfo info{
        "TepBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TepBevelStyle) {
    static const TEnumInfo info{"TepBevelStyle", {"bsLowered", "bsRaised"}};
    return info;
}

namespace {

const TClassRegistration registration{&TepBevel::ClassInfo, &TepImage::ClassInfo, &TepMoveForm::ClassInfo,
                                      &TepSplitter::ClassInfo};

// The split cursor (a system cursor the class library has no name for).
constexpr TCursor crHSplit = -14;

void Line(TCanvas* canvas, TColor color, int x1, int y1, int x2, int y2) {
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y1);
    // LineTo leaves out its end point, so a line from x 0 to x w covers columns 0 .. w - 1.
    canvas->LineTo(x2, y2);
}

bool Designing(const TComponent* component) { return component->ComponentState().Contains(csDesigning); }

}  // namespace

// Tiles are laid on a grid of the glyph's size from (0, 0), and the last index on each axis is
// included. With Width 100 and a glyph 30 wide, tiles go at 0, 30, 60 and 90, and the last one
// reaches past Width.
void TileGlyph(TCanvas* Canvas, int Width, int Height, TGraphic* Glyph) {
    const int gw = Glyph->Width(), gh = Glyph->Height();
    if (gw == 0 || gh == 0) return;
    int firstA = 0, lastA = Width / gw, firstB = 0, lastB = Height / gh;
    // Only the tiles the canvas shows: a large area holds millions of them.
    RECT clip{};
    const int kind = GetClipBox(Canvas->Handle(), &clip);
    if (kind == NULLREGION) return;
    // On ERROR the full range is used. NULLREGION means nothing is visible, which is why the
    // function returned just before.
    if (kind != ERROR) {
        firstA = std::max(firstA, static_cast<int>(clip.left / gw));
        lastA = std::min(lastA, static_cast<int>(clip.right / gw));
        firstB = std::max(firstB, static_cast<int>(clip.top / gh));
        lastB = std::min(lastB, static_cast<int>(clip.bottom / gh));
    }
    for (int a = firstA; a <= lastA; ++a)
        for (int b = firstB; b <= lastB; ++b) Canvas->Draw(a * gw, b * gh, Glyph);
}

// ---------------------------------------------------------------------------
// TepBevel
// ---------------------------------------------------------------------------

TepBevel::TepBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // The default size is 50 x 50 at the current position.
    SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
    SetBounds(Left(), Top(), 50, 50);
}

void TepBevel::SetInnerColor(TColor Value) {
    innerColor_ = Value;
    Invalidate();
}

void TepBevel::SetOuterColor(TColor Value) {
    outerColor_ = Value;
    Invalidate();
}

void TepBevel::SetShape(TepBevelShape Value) {
    // Shape and Style skip repainting when the value is unchanged, while the colour setters always
    // repaint.
    if (Value == shape_) return;
    shape_ = Value;
    Invalidate();
}

void TepBevel::SetStyle(TepBevelStyle Value) {
    if (Value == style_) return;
    style_ = Value;
    Invalidate();
}

void TepBevel::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Pen()->SetWidth(1);
    // A lowered bevel draws its top and left in OuterColor, and a raised one in InnerColor.
    const TColor color1 = style_ == bsLowered ? outerColor_ : innerColor_;
    const TColor color2 = style_ == bsLowered ? innerColor_ : outerColor_;
    // The top and left edges in one colour, the right and bottom in another.
    auto bevelRect = [&](const TRect& r, TColor topLeft, TColor bottomRight) {
        canvas->Pen()->SetColor(topLeft);
        // Polyline leaves out its last point. The bottom-left pixel therefore takes the top-left
        // colour and the top-right pixel the bottom-right colour.
        canvas->Polyline({TPoint(r.Left, r.Bottom), TPoint(r.Left, r.Top), TPoint(r.Right, r.Top)});
        canvas->Pen()->SetColor(bottomRight);
        canvas->Polyline({TPoint(r.Right, r.Top), TPoint(r.Right, r.Bottom), TPoint(r.Left, r.Bottom)});
    };
    const int w = Width(), h = Height();
    switch (shape_) {
        case bsBox:
            // Right and Bottom are w - 1 and h - 1 here because the rectangle's edges are drawn on
            // those pixels.
            bevelRect(TRect(0, 0, w - 1, h - 1), color1, color2);
            break;
        case bsFrame:
            // Two one-colour outlines, offset by a pixel, give the etched frame. With w 50, color2
            // runs from 1 to 49 and color1 from 0 to 48, and color1 is drawn second, so it wins
            // where they cross.
            bevelRect(TRect(1, 1, w - 1, h - 1), color2, color2);
            bevelRect(TRect(0, 0, w - 2, h - 2), color1, color1);
            break;
        case bsTopLine:
            Line(canvas, color1, 0, 0, w, 0);
            Line(canvas, color2, 0, 1, w, 1);
            break;
        case bsBottomLine:
            // Each line shape uses two adjacent one-pixel lines, color1 first. For the bottom they
            // are rows h - 2 and h - 1.
            Line(canvas, color1, 0, h - 2, w, h - 2);
            Line(canvas, color2, 0, h - 1, w, h - 1);
            break;
        case bsLeftLine:
            Line(canvas, color1, 0, 0, 0, h);
            Line(canvas, color2, 1, 0, 1, h);
            break;
        case bsRightLine:
            Line(canvas, color1, w - 2, 0, w - 2, h);
            Line(canvas, color2, w - 1, 0, w - 1, h);
            break;
    }
}

void TepBevel::Publish(TClassInfo& info) {
    TControlPublisher<TepBevel> p(info);
    p.Prop<&TepBevel::InnerColor, &TepBevel::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&TepBevel::OuterColor, &TepBevel::SetOuterColor>("OuterColor").Type("TColor");
    p.Prop<&TepBevel::Shape, &TepBevel::SetShape>("Shape").Default(bsBox);
    p.Prop<&TepBevel::Style, &TepBevel::SetStyle>("Style").Default(bsLowered);
    p.Align();
    p.ParentShowHint();
    p.ShowHint();
    p.Visible();
}

// ---------------------------------------------------------------------------
// TepImage
// ---------------------------------------------------------------------------

TepImage::TepImage(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
    SetBounds(Left(), Top(), 50, 50);
}

void TepImage::SetGlyph(TBitmap* Value) {
    // Value is not stored: glyph_ stays the control's own bitmap and takes Value through Assign.
    glyph_->Assign(Value);
    Invalidate();
}

void TepImage::SetGlyphTransparent(bool Value) {
    glyphTransparent_ = Value;
    Invalidate();
}

void TepImage::SetWallStyle(bool Value) {
    wallStyle_ = Value;
    Invalidate();
}

void TepImage::SetStretch(bool Value) {
    stretch_ = Value;
    Invalidate();
}

void TepImage::Paint() {
    // An empty glyph paints nothing. Otherwise WallStyle wins over Stretch, and GlyphTransparent
    // has no effect when tiling.
    if (glyph_->Empty()) return;
    TCanvas* canvas = Canvas();
    if (wallStyle_) {
        TileGlyph(canvas, Width(), Height(), glyph_.get());
    } else if (stretch_) {
        if (glyphTransparent_)
            StretchBitmapRectTransparent(canvas, 0, 0, Width(), Height(), TRect(), glyph_.get(),
                                         GetTransparentColor(glyph_.get()));
        else
            canvas->StretchDraw(TRect(0, 0, Width(), Height()), glyph_.get());
    } else if (glyphTransparent_) {
        DrawBitmapTransparent(canvas, 0, 0, glyph_.get(), GetTransparentColor(glyph_.get()));
    } else {
        canvas->Draw(0, 0, glyph_.get());
    }
}

void TepImage::Publish(TClassInfo& info) {
    TControlPublisher<TepImage> p(info);
    p.Prop<&TepImage::GlyphTransparent, &TepImage::SetGlyphTransparent>("GlyphTransparent");
    p.Prop<&TepImage::WallStyle, &TepImage::SetWallStyle>("WallStyle");
    p.Prop<&TepImage::Stretch, &TepImage::SetStretch>("Stretch");
    p.Prop<&TepImage::Glyph, &TepImage::SetGlyph>("Glyph");
    p.Color();
    p.Align();
}

// ---------------------------------------------------------------------------
// TepMoveForm
// ---------------------------------------------------------------------------

TepMoveForm::TepMoveForm(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(Left(), Top(), 100, 100); }

void TepMoveForm::Paint() {
    // At run time the control draws nothing. In design mode it shows a dashed outline so it can be
    // found.
    if (!Designing(this)) return;
    TCanvas* canvas = Canvas();
    canvas->Pen()->SetStyle(psDash);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(0, 0, Width(), Height());
}

void TepMoveForm::MouseDown(TMouseButton Button, TShiftState, int X, int Y) {
    // Only the left button starts a drag, but every press records the grab point.
    if (Button == mbLeft && !dragging_) dragging_ = true;
    grab_ = TPoint(X, Y);
}

void TepMoveForm::MouseMove(TShiftState, int X, int Y) {
    TControl* form = dynamic_cast<TControl*>(Owner());
    if (!dragging_ || !form) return;
    // The form moves by the mouse's offset from the grab point, and the control moves with it. A
    // grab at (10, 10) and a move to (15, 12) shift the form by (5, 2). An owner that is not a
    // TControl is never moved.
    form->SetBounds(form->Left() + X - grab_.X, form->Top() + Y - grab_.Y, form->Width(), form->Height());
}

// Releasing any button ends the drag.
void TepMoveForm::MouseUp(TMouseButton, TShiftState, int, int) { dragging_ = false; }

void TepMoveForm::Publish(TClassInfo& info) {
    TControlPublisher<TepMoveForm> p(info);
    p.Align();
}

// ---------------------------------------------------------------------------
// TepSplitter
// ---------------------------------------------------------------------------

TepSplitter::TepSplitter(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
    // Opaque fits this control because Paint fills the whole client first. By default it is a
    // 3-pixel-wide bar aligned left.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    SetAlign(alLeft);
    SetBounds(Left(), Top(), 3, Height());
    SetCursor(crHSplit);
    SetParentColor(true);
}

void TepSplitter::SetBeveled(bool Value) {
    beveled_ = Value;
    // Unlike the other setters, Beveled repaints at once instead of waiting for the next paint.
    Repaint();
}

void TepSplitter::SetUseGlyph(bool Value) {
    useGlyph_ = Value;
    Invalidate();
}

void TepSplitter::SetInnerColor(TColor Value) {
    innerColor_ = Value;
    Invalidate();
}

void TepSplitter::SetOuterColor(TColor Value) {
    outerColor_ = Value;
    Invalidate();
}

void TepSplitter::SetGlyph(TBitmap* Value) {
    glyph_->Assign(Value);
    Invalidate();
}

void TepSplitter::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
    // A usable glyph replaces the bevel frames entirely.
    if (useGlyph_ && !glyph_->Empty() && glyph_->Width() > 0 && glyph_->Height() > 0) {
        TileGlyph(canvas, Width(), Height(), glyph_.get());
        return;
    }
    if (!beveled_) return;
    RECT r = client;
    // Longer along the bar, narrower across it.
    if (Vertical())
        InflateRect(&r, -1, 2);
    else if (Align() == alTop || Align() == alBottom)
        InflateRect(&r, 2, -1);
    OffsetRect(&r, 1, 1);
    canvas->Brush()->SetColor(innerColor_);
    canvas->FrameRect(r);
    OffsetRect(&r, -2, -2);
    canvas->Brush()->SetColor(outerColor_);
    canvas->FrameRect(r);
}

TControl* TepSplitter::FindControl() const {
    TWinControl* parent = Parent();
    if (!parent) return nullptr;
    TPoint p;
    // The probe point lies one pixel outside the edge that faces the control being sized. Other
    // alignments size nothing.
    switch (Align()) {
        case alTop:
            p = TPoint(Left(), Top() - 1);
            break;
        case alBottom:
            p = TPoint(Left(), Top() + Height());
            break;
        case alLeft:
            p = TPoint(Left() - 1, Top());
            break;
        case alRight:
            p = TPoint(Left() + Width(), Top());
            break;
        default:
            return nullptr;
    }
    // The first control in the parent's list whose bounds hold the point wins. PtInRect leaves out
    // the right and bottom edges, so the probe for alBottom at Top + Height hits the control
    // starting on that row.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        const RECT bounds = c->BoundsRect();
        if (PtInRect(&bounds, POINT{p.X, p.Y})) return c;
    }
    return nullptr;
}

void TepSplitter::AllocateLineDC() {
    // The DC covers the parent's window and locks window updates, so the drag line can be drawn
    // over the children.
    lineDC_ = TWindowDC::WithFlags(Parent()->Handle(), nullptr,
                                   DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
}

void TepSplitter::ReleaseLineDC() { lineDC_.Reset(); }

void TepSplitter::DrawLine() {
    // The flag flips even when there is no DC, which keeps the erase and draw calls paired.
    // Because PATINVERT is an XOR, a second draw at the same place erases the line.
    lineVisible_ = !lineVisible_;
    if (!lineDC_) return;
    // The line is the splitter's own rectangle moved by split_ along the axis it sizes.
    const int x = Vertical() ? Left() + split_ : Left();
    const int y = Vertical() ? Top() : Top() + split_;
    PatBlt(lineDC_.Get(), x, y, Width(), Height(), PATINVERT);
}

void TepSplitter::UpdateSize(int X, int Y) {
    // split_ is the mouse's travel since the press, along the axis the bar sizes.
    split_ = Vertical() ? X - down_.X : Y - down_.Y;
    int size = 0;
    switch (Align()) {
        case alLeft:
            size = control_->Width() + split_;
            break;
        case alRight:
            size = control_->Width() - split_;
            break;
        case alTop:
            size = control_->Height() + split_;
            break;
        case alBottom:
            size = control_->Height() - split_;
            break;
        default:
            break;
    }
    // The size is limited to MinSize .. maxSize_, and MinSize wins if maxSize_ is below it. For
    // alLeft with width 120 and split_ 30, size is 150; with maxSize_ 140, newSize_ becomes 140
    // and split_ becomes 20.
    newSize_ = std::max(static_cast<int>(MinSize), std::min(size, maxSize_));
    if (newSize_ == size) return;
    // Limited: the line stays at the limit.
    switch (Align()) {
        case alLeft:
            split_ = newSize_ - control_->Width();
            break;
        case alRight:
            split_ = control_->Width() - newSize_;
            break;
        case alTop:
            split_ = newSize_ - control_->Height();
            break;
        case alBottom:
            split_ = control_->Height() - newSize_;
            break;
        default:
            break;
    }
}

void TepSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // Without a control on the facing side, the press still records down_, but moving and
    // releasing do nothing.
    control_ = FindControl();
    down_ = TPoint(X, Y);
    if (!control_) return;
    TWinControl* parent = Parent();
    const bool vertical = Vertical();
    // Room is the parent's extent minus MinSize minus every control aligned on this axis,
    // including the splitter and control_. control_'s own size is then added back.
    int room = vertical ? parent->ClientWidth() : parent->ClientHeight();
    room -= MinSize;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (vertical && (c->Align() == alLeft || c->Align() == alRight)) room -= c->Width();
        if (!vertical && (c->Align() == alTop || c->Align() == alBottom)) room -= c->Height();
    }
    // For example, client width 400, MinSize 30, a left panel 120, the splitter 3 and a right
    // panel 100 give room 147 and maxSize_ 267. That leaves MinSize for the rest of the parent.
    maxSize_ = room + (vertical ? control_->Width() : control_->Height());
    UpdateSize(X, Y);
    AllocateLineDC();
    if (TCustomForm* form = GetParentForm(this)) {
        activeControl_ = form->ActiveControl();
        if (activeControl_) {
            // The focused control's key handler is saved and swapped out, so Escape can cancel the
            // drag. StopSizing puts the saved handler back.
            oldKeyDown_ = activeControl_->OnKeyDown;
            activeControl_->OnKeyDown = TKeyEvent::Of<&TepSplitter::FocusKeyDown>(this);
        }
    }
    DrawLine();
}

void TepSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!control_) return;
    // The line is erased at its old place, the size is updated, and the line is drawn at its new
    // place.
    DrawLine();
    UpdateSize(X, Y);
    DrawLine();
}

void TepSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!control_) return;
    // The line is erased before the control changes size, so no inverted pixels are left behind.
    if (lineVisible_) DrawLine();
    TControl* c = control_;
    switch (Align()) {
        case alTop:
            c->SetHeight(newSize_);
            break;
        case alBottom:
            // The bottom edge stays put. Top 200, Height 100 and newSize_ 80 give Top 220.
            c->SetBounds(c->Left(), c->Top() + c->Height() - newSize_, c->Width(), newSize_);
            break;
        case alLeft:
            c->SetWidth(newSize_);
            break;
        case alRight:
            c->SetBounds(c->Left() + c->Width() - newSize_, c->Top(), newSize_, c->Height());
            break;
        default:
            break;
    }
    StopSizing();
}

void TepSplitter::StopSizing() {
    if (control_) {
        // The line is erased before the DC is released, because DrawLine needs the DC.
        if (lineVisible_) DrawLine();
        control_ = nullptr;
        ReleaseLineDC();
        if (activeControl_) {
            activeControl_->OnKeyDown = oldKeyDown_;
            activeControl_ = nullptr;
        }
    }
    // OnMoved fires on every call, including an Escape cancel, and also when no sizing was under
    // way.
    if (OnMoved) OnMoved(this);
}

void TepSplitter::FocusKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    // Escape stops sizing without applying newSize_ and is not passed to the saved handler. All
    // other keys are passed on to it.
    if (Key == VK_ESCAPE)
        StopSizing();
    else if (oldKeyDown_)
        oldKeyDown_(Sender, Key, Shift);
}

void TepSplitter::Publish(TClassInfo& info) {
    TControlPublisher<TepSplitter> p(info);
    p.Align().Default(alLeft);
    p.Prop<&TepSplitter::Beveled, &TepSplitter::SetBeveled>("Beveled").Default(true);
    p.PopupMenu();
    p.Color();
    p.Prop<&TepSplitter::InnerColor, &TepSplitter::SetInnerColor>("InnerColor").Type("TColor");
    // MinSize is a plain field, so a change made at run time takes effect at the next press.
    p.Field<&TepSplitter::MinSize>("MinSize").Type("NaturalNumber").Default(30);
    p.Prop<&TepSplitter::OuterColor, &TepSplitter::SetOuterColor>("OuterColor").Type("TColor");
    p.ParentColor();
    p.Prop<&TepSplitter::SplitterGlyph, &TepSplitter::SetGlyph>("SplitterGlyph");
    p.Prop<&TepSplitter::UseGlyph, &TepSplitter::SetUseGlyph>("UseGlyph");
    p.Field<&TepSplitter::OnMoved>("OnMoved");
}
