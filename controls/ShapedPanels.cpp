// The wallpaper panel, the shaped panels and the drop-shadow panel.
#include "controls/ShapedPanels.h"

#include <algorithm>

#include "controls/EffectBitmap.h"
#include "controls/FaceArea.h"
#include "controls/ParentImage.h"
#include "controls/SimpleControls.h"

const TClassInfo TepImagePanel::ClassInfo{"TepImagePanel", &TPanel::ClassInfo, VirtualCreate<TepImagePanel>,
                                          &TepImagePanel::Publish};
const TClassInfo TepRndPanel::ClassInfo{"TepRndPanel", &TPanel::ClassInfo, VirtualCreate<TepRndPanel>,
                                        &TepRndPanel::Publish};
const TClassInfo TepEffectRndPanel::ClassInfo{"TepEffectRndPanel", &TPanel::ClassInfo,
                                              VirtualCreate<TepEffectRndPanel>, &TepEffectRndPanel::Publish};
const TClassInfo TepShadowPanel::ClassInfo{"TepShadowPanel", &TPanel::ClassInfo,
                                           VirtualCreate<TepShadowPanel>, &TepShadowPanel::Publish};

namespace {

const TClassRegistration registration{&TepImagePanel::ClassInfo, &TepRndPanel::ClassInfo,
                                      &TepEffectRndPanel::ClassInfo, &TepShadowPanel::ClassInfo};

// Moves every edge inward by `by`: (0, 0, 100, 50) shrunk by 3 gives (3, 3, 97, 47). A negative
// `by` grows the rectangle, and an inverted result is returned as it is.
TRect Shrunk(const TRect& r, int by) { return TRect(r.Left + by, r.Top + by, r.Right - by, r.Bottom - by); }

// The inclusive rectangle r limited to the inclusive picture (0, 0, w, h);
// false when nothing of it is left.
bool ClipInclusive(TRect& r, int w, int h) {
    // Right and Bottom are inclusive, so w and h are the last column and row. For example, (-2, 5,
    // 30, 8) with w 19 and h 9 becomes (0, 5, 19, 8) and yields true.
    r = TRect(std::max<int>(r.Left, 0), std::max<int>(r.Top, 0), std::min<int>(r.Right, w),
              std::min<int>(r.Bottom, h));
    return r.Left <= r.Right && r.Top <= r.Bottom;
}

}  // namespace

// The names are listed in declaration order, so each enum value is the index of its name.
const TEnumInfo& EnumInfoOf(TPanelKind) {
    static const TEnumInfo info{"TPanelKind", {"pkEllipse", "pkRndRect"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TShadowKind) {
    static const TEnumInfo info{"TShadowKind", {"skLeftTop", "skRightTop", "skLeftBottom", "skRightBottom"}};
    return info;
}

// ---------------------------------------------------------------------------
// Shared by the four panels
// ---------------------------------------------------------------------------

TepCustomShapedPanel::TepCustomShapedPanel(TComponent* AOwner) : TPanel(AOwner) {}

void TepCustomShapedPanel::SetBevelInnerColor(TColor Value) {
    bevelInnerColor_ = Value;
    Invalidate();
}

void TepCustomShapedPanel::SetBevelOuterColor(TColor Value) {
    bevelOuterColor_ = Value;
    Invalidate();
}

// FreeNotification makes the bitmap component report its removal to Notification, which then
// clears wallpaper_ so no dangling pointer stays. A null Value just clears the reference and
// registers nothing.
void TepCustomShapedPanel::setWallpaper(TepBitmap* Value) {
    wallpaper_ = Value;
    if (Value) FreeNotification(Value);
    Invalidate();
}

void TepCustomShapedPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TPanel::Notification(AComponent, Operation);
    // The base handling runs first. The stored pointer is cleared only when the component going
    // away is this panel's wallpaper.
    if (Operation == opRemove && AComponent == wallpaper_) wallpaper_ = nullptr;
}

bool TepCustomShapedPanel::HasWallpaper() const { return wallpaper_ && wallpaper_->Bitmap()->Graphic(); }

void TepCustomShapedPanel::DrawWallPaper(TCanvas* Canvas, int Width, int Height) const {
    TGraphic* tile = HasWallpaper() ? wallpaper_->Bitmap()->Graphic() : nullptr;
    // Checking for a positive size here also rules out negative sizes, not only the zero size that
    // TileGlyph itself skips.
    if (!tile || tile->Width() <= 0 || tile->Height() <= 0) return;
    TileGlyph(Canvas, Width, Height, tile);
}

// bvNone and bvSpace both fall through to false. Callers still shrink past a bvSpace bevel,
// because they test against bvNone only.
bool TepCustomShapedPanel::BevelColors(TPanelBevel Bevel, TColor& TopColor, TColor& BottomColor) const {
    if (Bevel == bvLowered) {
        TopColor = bevelOuterColor_;
        BottomColor = bevelInnerColor_;
        return true;
    }
    if (Bevel == bvRaised) {
        TopColor = bevelInnerColor_;
        BottomColor = bevelOuterColor_;
        return true;
    }
    return false;
}

// The order matters because each bevel shrinks the rectangle for the next. With a 100 x 50 client,
// BorderWidth 2, BevelWidth 1 and both bevels set, the outer bevel gets (0, 0, 100, 50), the inner
// one (3, 3, 97, 47) and the caption (6, 6, 94, 44).
void TepCustomShapedPanel::PaintBevelsAndCaption(TCanvas* Canvas, TRect Rect) {
    TColor top, bottom;
    if (BevelColors(BevelOuter(), top, bottom)) Frm3D(Canvas, Rect, top, bottom, BevelWidth());
    if (BevelOuter() != bvNone) Rect = Shrunk(Rect, BorderWidth() + BevelWidth());
    if (BevelColors(BevelInner(), top, bottom)) Frm3D(Canvas, Rect, top, bottom, BevelWidth());
    if (BevelInner() != bvNone) Rect = Shrunk(Rect, BorderWidth() + BevelWidth());
    PaintCaption(Canvas, Rect);
}

void TepCustomShapedPanel::PaintCaption(TCanvas* Canvas, const TRect& Rect) {
    const AnsiString caption = Caption();
    if (caption.empty()) return;
    // Indexed by Alignment(), whose values run left, right, centre in this order.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    // A clear brush leaves the wallpaper or fill visible around the letters.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->SetFont(Font());
    const int h = Canvas->TextHeight("W");
    RECT r = Rect;
    // The text box is one line high and is centred by hand. Top 6, Bottom 44 and a text height of
    // 14 give a box from 18 to 32.
    r.top = (Rect.Top + Rect.Bottom - h) / 2;
    r.bottom = r.top + h;
    DrawTextA(Canvas->Handle(), caption.c_str(), -1, &r,
              DT_EXPANDTABS | DT_VCENTER | alignments[Alignment()]);
}

void TepCustomShapedPanel::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_ERASEBKGND) {  // Paint covers every pixel
        // Result 1 reports the background as erased, so nothing fills it before Paint runs.
        Message.Result = 1;
        return;
    }
    TPanel::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// TepImagePanel
// ---------------------------------------------------------------------------

TepImagePanel::TepImagePanel(TComponent* AOwner) : TepCustomShapedPanel(AOwner) {
    // Only the size changes on construction: 100 x 100 at the current position.
    SetBounds(Left(), Top(), 100, 100);
}

void TepImagePanel::Paint() {
    TCanvas* canvas = Canvas();
    // The face is either the tiled wallpaper or a solid fill in Color, and the bevels and caption
    // always go on top.
    if (HasWallpaper()) {
        DrawWallPaper(canvas, Width(), Height());
    } else {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(ClientRect());
    }
    PaintBevelsAndCaption(canvas, ClientRect());
}

void TepImagePanel::Publish(TClassInfo& info) {
    TControlPublisher<TepImagePanel> p(info);
    p.Prop<&TepImagePanel::BevelInnerColor, &TepImagePanel::SetBevelInnerColor>("BevelInnerColor")
        .Type("TColor");
    p.Prop<&TepImagePanel::BevelOuterColor, &TepImagePanel::SetBevelOuterColor>("BevelOuterColor")
        .Type("TColor");
    p.Prop<&TepImagePanel::Wallpaper, &TepImagePanel::SetWallpaper>("Wallpaper");
}

// ---------------------------------------------------------------------------
// The shaped panels
// ---------------------------------------------------------------------------

TepCustomRndPanel::TepCustomRndPanel(TComponent* AOwner) : TepCustomShapedPanel(AOwner) {
    SetBounds(Left(), Top(), 100, 100);
}

// There is no range check. The window is reshaped before the repaint is requested, so the next
// paint already has the new outline.
void TepCustomRndPanel::SetRadius(int Value) {
    radius_ = Value;
    CreateR();
    Invalidate();
}

void TepCustomRndPanel::SetPanelKind(TPanelKind Value) {
    panelKind_ = Value;
    CreateR();
    Invalidate();
}

void TepCustomRndPanel::CreateR() {
    // Before the window exists there is nothing to shape: its first size
    // message does it.
    if (!HandleAllocated()) return;
    const int w = Width(), h = Height();
    // For w 100, h 60 and Radius 20, the rounded rectangle is (1, 1, 99, 59) with 40 x 40 corner
    // ellipses. The ellipse instead takes the whole panel plus one pixel on the right and bottom.
    HRGN region = panelKind_ == pkEllipse ? CreateEllipticRgn(0, 0, w + 1, h + 1)
                                          : CreateRoundRectRgn(1, 1, w - 1, h - 1, 2 * radius_, 2 * radius_);
    // When no region could be made, the window keeps whatever shape it had.
    if (!region) return;
    // Handed over, the region is the window's.
    if (SetWindowRgn(Handle(), region, TRUE))
        windowRegion_ = region;
    else
        DeleteObject(region);
}

void TepCustomRndPanel::PaintShapedBevels(TCanvas* Canvas) {
    const bool ellipse = panelKind_ == pkEllipse;
    // The rectangle starts out matching the region's outline: the whole panel for the ellipse, or
    // inset by one pixel for the rounded rectangle.
    TRect r = ellipse ? TRect(0, 0, Width(), Height()) : TRect(1, 1, Width() - 2, Height() - 2);
    // Draws one bevel on the current r, then shrinks r for any kind but bvNone. The inner bevel
    // and the caption therefore sit inside the outer one.
    auto bevel = [&](TPanelBevel kind, int corner) {
        TColor top, bottom;
        if (BevelColors(kind, top, bottom)) {
            if (ellipse)
                RndFrm3D(Canvas, top, bottom, r, BevelWidth());
            else
                RndRectFrm3D(Canvas, r, top, bottom, corner, BevelWidth());
        }
        if (kind != bvNone) r = Shrunk(r, BorderWidth() + BevelWidth());
    };
    // The corner diameter differs per bevel: with Radius 20 and BorderWidth 2, the outer bevel is
    // drawn with 36 and the inner one with 40.
    bevel(BevelOuter(), (radius_ - BorderWidth()) * 2);
    bevel(BevelInner(), radius_ * 2);
    PaintCaption(Canvas, r);
}

void TepCustomRndPanel::Dispatch(TMessage& Message) {
    // The region follows every size change before the base class sees the message.
    if (Message.Msg == WM_SIZE) CreateR();
    TepCustomShapedPanel::Dispatch(Message);
}

void TepRndPanel::Paint() {
    TCanvas* canvas = Canvas();
    if (HasWallpaper()) {
        DrawWallPaper(canvas, Width(), Height());
    } else {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
        // The whole panel is filled, not only the client rectangle, so the shaped outline has no
        // unpainted band.
        canvas->FillRect(TRect(0, 0, Width(), Height()));
    }
    PaintShapedBevels(canvas);
}

void TepRndPanel::Publish(TClassInfo& info) {
    TControlPublisher<TepRndPanel> p(info);
    p.Prop<&TepRndPanel::BevelInnerColor, &TepRndPanel::SetBevelInnerColor>("BevelInnerColor").Type("TColor");
    p.Prop<&TepRndPanel::BevelOuterColor, &TepRndPanel::SetBevelOuterColor>("BevelOuterColor").Type("TColor");
    p.Prop<&TepRndPanel::Wallpaper, &TepRndPanel::SetWallpaper>("Wallpaper");
    p.Prop<&TepRndPanel::Radius, &TepRndPanel::SetRadius>("Radius");
    p.Prop<&TepRndPanel::PanelKind, &TepRndPanel::SetPanelKind>("PanelKind");
}

TepEffectRndPanel::TepEffectRndPanel(TComponent* AOwner)
    : TepCustomRndPanel(AOwner), background_(std::make_unique<TBitmap>()) {}

void TepEffectRndPanel::SetMiddleTransparent(bool Value) {
    middleTransparent_ = Value;
    Invalidate();
}

void TepEffectRndPanel::SetNoise(bool Value) {
    noise_ = Value;
    Invalidate();
}

// Order of steps: size the bitmap to the area, fill it with the parent's colour, copy the parent's
// picture over that, apply the effects, then draw the result back. Parts the copy does not reach
// keep the fill colour.
void TepEffectRndPanel::CreatePI() {
    const int w = Width(), h = Height();
    const TRect area = FaceArea(Canvas(), w, h);
    SizeToArea(background_.get(), area);
    // The bitmap is sized before this test, so an empty area still leaves it matching the area
    // that Paint compares against.
    if (AreaEmpty(area)) return;
    TCanvas* canvas = background_->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    // A panel without a parent falls back to its own Color.
    canvas->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
    canvas->FillRect(TRect(0, 0, w, h));
    CopyParentImage1(this, canvas);
    TEffectBmp effect(background_->Handle());
    if (middleTransparent_) effect.AddMiddleColor(Color());
    if (noise_) effect.AddColorNoise(30);
    // The effect result goes back onto the background's own canvas at the area's offset, replacing
    // the plain copy.
    effect.Draw(canvas->Handle(), area.Left, area.Top);
    background_->Changed();
}

void TepEffectRndPanel::InvalidatePanel() {
    // The background is rebuilt before the repaint is requested, so the repaint shows the new
    // settings.
    CreatePI();
    Invalidate();
}

void TepEffectRndPanel::Paint() {
    // A background of another part than this paint shows was never made for
    // it (no erase since the window showed or changed size): make it now.
    const TRect area = FaceArea(Canvas(), Width(), Height());
    // Any change in the origin or size of the area means a rebuild. An area that moved from (0, 0)
    // to (0, 10) is one example.
    if (background_->Origin() != area.TopLeft() || background_->Width() != area.Width() ||
        background_->Height() != area.Height())
        CreatePI();
    // An empty background is skipped, but the bevels and caption are still painted.
    if (!background_->Empty()) Canvas()->Draw(area.Left, area.Top, background_.get());
    PaintShapedBevels(Canvas());
}

void TepEffectRndPanel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_ERASEBKGND:
            // The background is made again on every erase, and, as in the shared base, nothing is
            // filled here.
            CreatePI();
            Message.Result = 1;
            return;
        case CM_VISIBLECHANGED:
            TepCustomRndPanel::Dispatch(Message);
            // What lies behind may have changed while the panel was hidden.
            if (Visible()) InvalidatePanel();
            return;
    }
    TepCustomRndPanel::Dispatch(Message);
}

// No Wallpaper property is published: this class declares no public Wallpaper accessor, and its
// face is the picture behind it.
void TepEffectRndPanel::Publish(TClassInfo& info) {
    TControlPublisher<TepEffectRndPanel> p(info);
    p.Prop<&TepEffectRndPanel::BevelInnerColor, &TepEffectRndPanel::SetBevelInnerColor>("BevelInnerColor")
        .Type("TColor");
    p.Prop<&TepEffectRndPanel::BevelOuterColor, &TepEffectRndPanel::SetBevelOuterColor>("BevelOuterColor")
        .Type("TColor");
    p.Prop<&TepEffectRndPanel::Radius, &TepEffectRndPanel::SetRadius>("Radius");
    p.Prop<&TepEffectRndPanel::PanelKind, &TepEffectRndPanel::SetPanelKind>("PanelKind");
    p.Prop<&TepEffectRndPanel::MiddleTransparent, &TepEffectRndPanel::SetMiddleTransparent>(
        "MiddleTransparent");
    p.Prop<&TepEffectRndPanel::Noise, &TepEffectRndPanel::SetNoise>("Noise");
}

// ---------------------------------------------------------------------------
// TepShadowPanel
// ---------------------------------------------------------------------------

TepShadowPanel::TepShadowPanel(TComponent* AOwner) : TepCustomShapedPanel(AOwner) {}

void TepShadowPanel::SetShadowWidth(int Value) {
    shadowWidth_ = Value;
    Invalidate();
    // Realign runs the children through AlignControls, so they move onto the new face.
    Realign();
}

void TepShadowPanel::SetShadowKind(TShadowKind Value) {
    shadowKind_ = Value;
    Invalidate();
    Realign();
}

int TepShadowPanel::Shadow() const {
    // The width is clamped to 0 .. min(Width, Height). For example, ShadowWidth 4 on a 100 x 3
    // panel gives 3, and a negative width gives 0.
    return std::max(0, std::min(shadowWidth_, std::min<int>(Width(), Height())));
}

// The face is the panel minus a band of the shadow width on the two shadow sides. For
// skRightBottom, 100 x 60 and shadow 4, that is (0, 0, 96, 56); every value not listed falls to
// this last case.
TRect TepShadowPanel::FaceRect() const {
    const int s = Shadow(), w = Width(), h = Height();
    switch (shadowKind_) {
        case skLeftTop:
            return TRect(s, s, w, h);
        case skRightTop:
            return TRect(0, s, w - s, h);
        case skLeftBottom:
            return TRect(s, 0, w, h - s);
        default:
            return TRect(0, 0, w - s, h - s);
    }
}

void TepShadowPanel::ShadowStrips(TRect& Strip1, TRect& Strip2) const {
    // Exactly as the design gives them, gaps included.
    const int s = Shadow(), w = Width(), h = Height();
    switch (shadowKind_) {
        case skLeftTop:
            Strip1 = TRect(s, 0, w - s, s);
            Strip2 = TRect(0, 0, s - 1, h - s);
            break;
        case skRightTop:
            Strip1 = TRect(s, 0, w - s - 1, s);
            Strip2 = TRect(w - s, 0, w, h - s);
            break;
        case skLeftBottom:
            Strip1 = TRect(0, s, s, h - s - 1);
            Strip2 = TRect(0, h - s, w - s, h);
            break;
        default:
            Strip1 = TRect(s, h - s, w - s - 1, h);
            Strip2 = TRect(w - s, s, w, h);
            break;
    }
}

void TepShadowPanel::Paint() {
    const int w = Width(), h = Height();
    // The picture is one pixel larger each way so that it holds the inclusive strips, which reach
    // column w and row h.
    const TRect area = FaceArea(Canvas(), w + 1, h + 1);
    if (AreaEmpty(area)) return;
    TBitmap picture;
    SizeToArea(&picture, area);
    TCanvas* canvas = picture.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
    // The picture is filled first, so anything the parent copy leaves out shows the parent's
    // colour under the shadow.
    canvas->FillRect(TRect(0, 0, w + 1, h + 1));
    CopyParentImage1(this, canvas);
    {
        // The blend does not clip: the strips are limited to the picture here.
        TEffectBmp effect(picture.Handle());
        // The effect is scoped so that it is done with the picture before the face is painted onto
        // the same canvas.
        TRect strips[2];
        ShadowStrips(strips[0], strips[1]);
        for (TRect& strip : strips) {
            // In the picture's own pixels.
            strip = TRect(strip.Left - area.Left, strip.Top - area.Top, strip.Right - area.Left,
                          strip.Bottom - area.Top);
            // The limits passed are the last column and row of the picture, since the clip is
            // inclusive. A strip left with no pixels is skipped.
            if (ClipInclusive(strip, area.Width() - 1, area.Height() - 1))
                effect.AddMiddleColorInRect(clBlack, strip);
        }
        effect.Draw(canvas->Handle(), area.Left, area.Top);
    }
    const TRect face = FaceRect();
    // The face goes over the shadowed picture, so the darkening shows only in the strips.
    if (HasWallpaper()) {
        TGraphic* tile = Wallpaper()->Bitmap()->Graphic();
        // The tiles of the part of the face that the picture holds, laid
        // from the face's corner.
        const RECT whole = face, held = area;
        RECT shown{};
        // When the face and the area do not overlap, no tiles are drawn.
        if (IntersectRect(&shown, &whole, &held)) {
            TBitmap tiles;
            // The tiles bitmap spans the shown part measured from the face's corner. For example,
            // face (0, 0, 96, 56) and area (10, 0, 60, 61) give the shown part (10, 0, 60, 56),
            // which with the face at the origin stays (10, 0, 60, 56).
            SizeToArea(&tiles, TRect(shown.left - face.Left, shown.top - face.Top, shown.right - face.Left,
                                     shown.bottom - face.Top));
            // Tiling over the face's whole size keeps the tile grid anchored at the face's corner,
            // whichever part is shown.
            TileGlyph(tiles.Canvas(), face.Width(), face.Height(), tile);
            canvas->Draw(shown.left, shown.top, &tiles);
        }
    } else {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(face);
    }
    PaintBevelsAndCaption(canvas, face);
    // Changed is called once the drawing is complete, and the whole composition then reaches the
    // panel in a single Draw.
    picture.Changed();
    Canvas()->Draw(area.Left, area.Top, &picture);
}

void TepShadowPanel::AlignControls(TControl* AControl, TRect& Rect) {
    // The incoming rectangle is replaced, not narrowed: the children get the full face.
    Rect = FaceRect();
    // Not the panel's own alignment: that would take the bevels off too.
    TWinControl::AlignControls(AControl, Rect);
}

void TepShadowPanel::Publish(TClassInfo& info) {
    TControlPublisher<TepShadowPanel> p(info);
    p.Prop<&TepShadowPanel::BevelInnerColor, &TepShadowPanel::SetBevelInnerColor>("BevelInnerColor")
        .Type("TColor");
    p.Prop<&TepShadowPanel::BevelOuterColor, &TepShadowPanel::SetBevelOuterColor>("BevelOuterColor")
        .Type("TColor");
    p.Prop<&TepShadowPanel::Wallpaper, &TepShadowPanel::SetWallpaper>("Wallpaper");
    p.Prop<&TepShadowPanel::ShadowWidth, &TepShadowPanel::SetShadowWidth>("ShadowWidth");
    p.Prop<&TepShadowPanel::ShadowKind, &TepShadowPanel::SetShadowKind>("ShadowKind");
}
