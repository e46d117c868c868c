// Caption, shadow, multi-line, picture-filled and wave labels.
#include "controls/Labels.h"

#include <cstring>

#include "controls/FaceArea.h"
#include "controls/SimpleControls.h"
#include "controls/TransparentDrawing.h"
#include "vcl/FormStreams.h"

// Each record gives a class name, its parent's record and a VirtualCreate factory.
// TepCustomLabel's record names no publisher, so it adds no streamed properties; the five concrete
// labels each pass their own Publish.
const TClassInfo TepCustomLabel::ClassInfo{"TepCustomLabel", &TEffectGControl::ClassInfo,
                                           VirtualCreate<TepCustomLabel>};
const TClassInfo TepLabel::ClassInfo{"TepLabel", &TepCustomLabel::ClassInfo, VirtualCreate<TepLabel>,
                                     &TepLabel::Publish};
const TClassInfo TepShadowLabel::ClassInfo{"TepShadowLabel", &TEffectGControl::ClassInfo,
                                           VirtualCreate<TepShadowLabel>, &TepShadowLabel::Publish};
const TClassInfo TepTextLabel::ClassInfo{"TepTextLabel", &TEffectGControl::ClassInfo,
                                         VirtualCreate<TepTextLabel>, &TepTextLabel::Publish};
const TClassInfo TepBitLabel::ClassInfo{"TepBitLabel", &TEffectGControl::ClassInfo,
                                        VirtualCreate<TepBitLabel>, &TepBitLabel::Publish};
const TClassInfo TepWaveLabel::ClassInfo{"TepWaveLabel", &TEffectGControl::ClassInfo,
                                         VirtualCreate<TepWaveLabel>, &TepWaveLabel::Publish};

namespace {

// All six records are registered together when this translation unit's statics are set up,
// TepCustomLabel included, even though it publishes nothing.
const TClassRegistration registration{&TepCustomLabel::ClassInfo, &TepLabel::ClassInfo,
                                      &TepShadowLabel::ClassInfo, &TepTextLabel::ClassInfo,
                                      &TepBitLabel::ClassInfo,    &TepWaveLabel::ClassInfo};

// The lambda runs once during static initialisation; the bool exists only to make that happen. The
// 0 .. 255 range matches the uint8_t that SetShadowOffset takes.
const bool ranges = [] {
    RegisterIntegerRange(&TepShadowLabel::ClassInfo, "ShadowOffset", 0, 255);
    return true;
}();

// The effect engine's gradient steps by 1 / (length - 1), or by
// 1 / ((length - 1) div 2) for the centred kinds, and raises when that
// divisor is 0; a bitmap of no size cannot be made at all.
bool GradientFits(int width, int height, TGradKind kind) {
    // Example: a 2-pixel-wide gdVCenter label gives length 2 and divisor (2 - 1) / 2 = 0, so it is
    // refused, while 3 pixels give divisor 1. A 1-pixel gdRight label gives divisor 0 as well.
    // Kinds not listed as horizontal measure along the height.
    if (width < 1 || height < 1) return false;
    const bool horizontal = kind == gdRight || kind == gdLeft || kind == gdVCenter;
    const int length = horizontal ? width : height;
    const int divisor = (kind == gdVCenter || kind == gdHCenter) ? (length - 1) / 2 : length - 1;
    return divisor != 0;
}

// Writes every pixel as three bytes and assumes 24-bit rows. ColorToRGB yields 0x00BBGGRR, so the
// bytes come out blue, green, red, the order Windows keeps in 24-bit DIB rows.
void FillEffectBitmap(TEffectBmp& bitmap, TColor color) {
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
    const uint8_t pixel[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb)};
    for (int y = 0; y < bitmap.PixelHeight; ++y) {
        uint8_t* row = bitmap.GetLine(y);
        for (int x = 0; x < bitmap.PixelWidth; ++x) std::memcpy(row + 3 * x, pixel, 3);
    }
}

// Fills the bitmap's whole area with a solid brush, so the bitmap must already have its size.
void FillBitmap(TBitmap& bitmap, TColor color) {
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    canvas->FillRect(AreaOf(&bitmap));
}

// The canvas font keeps the new colour after the call, so later plain TextOut calls inherit it.
void TextIn(TCanvas* canvas, TColor color, int x, int y, const AnsiString& text) {
    canvas->Font()->SetColor(color);
    canvas->TextOut(x, y, text);
}

// True only when all three channels are zero; nearly black anti-aliased pixels do not count.
bool IsBlack(const uint8_t* pixel) { return (pixel[0] | pixel[1] | pixel[2]) == 0; }

// Where a caption textWidth wide starts in a label width wide: at left, or
// ending right pixels before the edge, or centred.
int AlignedX(TAlignment alignment, int width, int textWidth, int left, int right) {
    // Each term is halved with integer division. Example with width 65 and textWidth 40: right
    // justify with right 2 gives 23, centre gives 32 - 20 = 12, and anything else gives left.
    if (alignment == taRightJustify) return width - textWidth - right;
    if (alignment == taCenter) return width / 2 - textWidth / 2;
    return left;
}

// The copies that give a caption at (x, y) depth: one pixel up-left in the
// inner colour and one pixel down-right in the outer, each when its flag is
// on. The canvas's brush is clear already.
void DrawCopies(TCanvas* canvas, const AnsiString& caption, int x, int y, bool useInner, TColor inner,
                bool useOuter, TColor outer) {
    // The inner copy is drawn before the outer; the caller then writes the main caption over both.
    if (useInner) TextIn(canvas, inner, x - 1, y - 1, caption);
    if (useOuter) TextIn(canvas, outer, x + 1, y + 1, caption);
}

// Makes mask white and returns its canvas, set to write the caption in black
// in font on a clear background: black then marks the letters.
TCanvas* CaptionMask(TBitmap& mask, TFont* font) {
    // The colour is set after SetFont so the letters come out black whatever colour the font
    // carries. The mask must already be sized, because FillBitmap fills AreaOf(mask).
    FillBitmap(mask, clWhite);
    TCanvas* canvas = mask.Canvas();
    canvas->SetFont(font);
    canvas->Font()->SetColor(clBlack);
    canvas->Brush()->SetStyle(bsClear);
    return canvas;
}

}  // namespace

// ---------------------------------------------------------------------------
// TepCustomLabel, TepLabel
// ---------------------------------------------------------------------------

TepCustomLabel::TepCustomLabel(TComponent* AOwner) : TEffectGControl(AOwner) {
    // Only the size changes; Left and Top are passed back unchanged.
    SetBounds(Left(), Top(), 65, 17);
}

void TepCustomLabel::SetMiddleTransparent(bool Value) { StoreAndPaint(middleTransparent_, Value); }

void TepCustomLabel::SetUseInnerColor(bool Value) { StoreAndPaint(useInnerColor_, Value); }

void TepCustomLabel::SetUseOuterColor(bool Value) { StoreAndPaint(useOuterColor_, Value); }

void TepCustomLabel::SetAlignment(TAlignment Value) { StoreAndPaint(alignment_, Value); }

void TepCustomLabel::SetInnerColor(TColor Value) { StoreAndPaint(innerColor_, Value); }

void TepCustomLabel::SetOuterColor(TColor Value) { StoreAndPaint(outerColor_, Value); }

void TepCustomLabel::SetText3D(bool Value) { StoreAndPaint(text3D_, Value); }

void TepCustomLabel::SetGradEffect(bool Value) { StoreAndPaint(gradEffect_, Value); }

void TepCustomLabel::SetGradKind(TGradKind Value) { StoreAndPaint(gradKind_, Value); }

void TepCustomLabel::SetGradColor(TColor Value) { StoreAndPaint(gradColor_, Value); }

// A text change only triggers XPaint and is not passed to the base; every other message goes to
// TEffectGControl. TepShadowLabel and TepWaveLabel instead pass the message on first and then
// repaint.
void TepCustomLabel::Dispatch(TMessage& Message) {
    if (Message.Msg == CM_TEXTCHANGED) {
        XPaint();
        return;
    }
    TEffectGControl::Dispatch(Message);
}

void TepCustomLabel::PaintFace() {
    // Tinting needs both Transparent and MiddleTransparent. PaintEf runs before any text, so the
    // caption lands on whatever it leaves on the face.
    const bool tinted = Transparent() && middleTransparent_;
    if (tinted || gradEffect_) PaintEf();

    const AnsiString caption = Caption();
    // With an empty caption the effects are still painted and only the text is skipped.
    if (caption.empty()) return;
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    const int w = Width(), h = Height();
    const int textWidth = canvas->TextWidth(caption);
    // Vertical centring, for example h 17 and text height 13: 8 - 6 = 2.
    const int y = h / 2 - canvas->TextHeight(caption) / 2;
    const int x = AlignedX(alignment_, w, textWidth, 2, 2);
    // The flat path keeps the canvas font's current colour. The 3D path below sets Font()->Color()
    // explicitly after the copies have recoloured the font.
    if (!text3D_) {
        canvas->TextOut(x, y, caption);
        return;
    }
    DrawCopies(canvas, caption, x, y, useInnerColor_, innerColor_, useOuterColor_, outerColor_);
    TextIn(canvas, Font()->Color(), x, y, caption);
}

// Three cases, checked in order: tinted with a gradient, gradient alone, or tint alone. With
// neither the face is left as it is.
void TepCustomLabel::PaintEffects() {
    TEffectBmp* face = EffectBitmap;
    if (Transparent() && middleTransparent_ && gradEffect_) {
        // The background averaged with a gradient picture of the label's
        // size; without room for the gradient the picture is plain Color.
        const int w = Width(), h = Height();
        // The label's own Width and Height are tested here. The gradient is built at WholeFaceSize
        // and then resized to the face's pixel size.
        if (!GradientFits(w, h, gradKind_)) {
            face->AddMiddleColor(Color());
            return;
        }
        // Stretched over the face anyway: a very large label's is cut.
        const TSize size = WholeFaceSize(w, h);
        TEffectBmp gradient(size.cx, size.cy);
        // The picture starts as plain Color, and AddGradColor then works gradColor_ into it along
        // gradKind_.
        FillEffectBitmap(gradient, Color());
        gradient.AddGradColor(gradColor_, gradKind_);
        TEffectBmp sized(face->PixelWidth, face->PixelHeight);
        gradient.Resize(&sized);
        face->MiddleBMP(&sized);
    } else if (gradEffect_) {
        // This branch tests the face bitmap's pixel size, not the control's. If the gradient does
        // not fit, the face is left untouched, with no fallback colour.
        if (GradientFits(face->PixelWidth, face->PixelHeight, gradKind_))
            face->AddGradColor(gradColor_, gradKind_);
    } else if (Transparent() && middleTransparent_) {
        face->AddMiddleColor(Color());
    }
}

// Properties are registered in this order under these stream names. Type("TColor") marks
// integer-backed colours, and Alignment is given taLeftJustify as its default.
void TepLabel::Publish(TClassInfo& info) {
    TControlPublisher<TepLabel> p(info);
    p.Prop<&TepLabel::MiddleTransparent, &TepLabel::SetMiddleTransparent>("MiddleTransparent");
    p.Prop<&TepLabel::Transparent, &TepLabel::SetTransparent>("Transparent");
    p.Prop<&TepLabel::GradColor, &TepLabel::SetGradColor>("GradColor").Type("TColor");
    p.Prop<&TepLabel::GradEffect, &TepLabel::SetGradEffect>("GradEffect");
    p.Prop<&TepLabel::GradKind, &TepLabel::SetGradKind>("GradKind");
    p.Align();
    p.Prop<&TepLabel::InnerColor, &TepLabel::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&TepLabel::OuterColor, &TepLabel::SetOuterColor>("OuterColor").Type("TColor");
    p.Prop<&TepLabel::UseInnerColor, &TepLabel::SetUseInnerColor>("UseInnerColor");
    p.Prop<&TepLabel::UseOuterColor, &TepLabel::SetUseOuterColor>("UseOuterColor");
    p.Prop<&TepLabel::Text3D, &TepLabel::SetText3D>("Text3D");
    p.Prop<&TepLabel::Alignment, &TepLabel::SetAlignment>("Alignment").Default(taLeftJustify);
    p.Caption();
    p.Color();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.Font();
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Visible();
    p.MouseAndDragEvents();
}

// ---------------------------------------------------------------------------
// TepShadowLabel
// ---------------------------------------------------------------------------

TepShadowLabel::TepShadowLabel(TComponent* AOwner) : TEffectGControl(AOwner) {
    SetBounds(Left(), Top(), 65, 17);
}

void TepShadowLabel::SetAlignment(TAlignment Value) { StoreAndPaint(alignment_, Value); }

// The uint8_t parameter and the registered 0 .. 255 range keep offsets within a byte.
void TepShadowLabel::SetShadowOffset(uint8_t Value) { StoreAndPaint(shadowOffset_, Value); }

void TepShadowLabel::SetBlurShadow(bool Value) { StoreAndPaint(blurShadow_, Value); }

void TepShadowLabel::Dispatch(TMessage& Message) {
    TEffectGControl::Dispatch(Message);
    if (Message.Msg == CM_TEXTCHANGED) XPaint();
}

void TepShadowLabel::PaintFace() {
    const AnsiString caption = Caption();
    if (caption.empty()) return;
    TCanvas* canvas = FaceBitmap->Canvas();
    // The right margin is offset + 1 so a right-justified shadow still fits. y is raised by offset
    // / 2 to centre caption and shadow together: with h 17, text height 13 and offset 3 this gives
    // 8 - 6 - 1 = 1, and the shadow lands at y 4.
    const int w = Width(), h = Height(), offset = shadowOffset_;
    const int textWidth = canvas->TextWidth(caption);
    const int x = AlignedX(alignment_, w, textWidth, 1, offset + 1);
    const int y = h / 2 - canvas->TextHeight(caption) / 2 - offset / 2;

    // Where the shadow falls: the caption in black on white, moved down-right.
    TBitmap mask;
    // The mask covers the same area as FaceBitmap, so its rows line up pixel for pixel with the
    // face rows read below.
    SizeToArea(&mask, AreaOf(FaceBitmap));
    TCanvas* m = CaptionMask(mask, Font());
    // Blurred shadows get three diagonal copies at k = -1, 0 and 1, a wider band for the blur to
    // soften. Sharp ones get two copies at offset and offset + 1.
    if (blurShadow_) {
        for (int k = -1; k <= 1; ++k) m->TextOut(x + offset + k, y + offset + k, caption);
    } else {
        m->TextOut(x + offset, y + offset, caption);
        m->TextOut(x + offset + 1, y + offset + 1, caption);
    }

    {
        // The braces end the lifetimes of both TEffectBmp wrappers before the caption is drawn on
        // the canvas.
        TEffectBmp face(FaceBitmap->Handle());
        const TEffectBmp shadow(mask.Handle());
        // Wherever the mask is black, each face channel is halved, for example 200 to 100. This
        // darkens whatever was behind the label instead of painting a fixed shadow colour.
        for (int row = 0; row < face.PixelHeight; ++row) {
            uint8_t* p = face.GetLine(row);
            const uint8_t* s = shadow.GetLine(row);
            for (int i = 0; i < 3 * face.PixelWidth; i += 3)
                if (IsBlack(s + i)) p[i] >>= 1, p[i + 1] >>= 1, p[i + 2] >>= 1;
        }
        if (blurShadow_) face.MaskSplitBlur(&shadow, 1);
        // The result goes back at the mask's origin, and Changed is then called on FaceBitmap.
        face.Draw(canvas->Handle(), mask.Origin().X, mask.Origin().Y);
        FaceBitmap->Changed();
    }

    // The caption is drawn last, with a clear brush, so it sits on top of its own shadow.
    canvas->Brush()->SetStyle(bsClear);
    TextIn(canvas, Font()->Color(), x, y, caption);
}

void TepShadowLabel::Publish(TClassInfo& info) {
    TControlPublisher<TepShadowLabel> p(info);
    p.Prop<&TepShadowLabel::Alignment, &TepShadowLabel::SetAlignment>("Alignment");
    p.Caption();
    p.Align();
    p.Prop<&TepShadowLabel::BlurShadow, &TepShadowLabel::SetBlurShadow>("BlurShadow");
    p.Prop<&TepShadowLabel::ShadowOffset, &TepShadowLabel::SetShadowOffset>("ShadowOffset");
    p.Color();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.Font();
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Visible();
    p.MouseAndDragEvents();
}

// ---------------------------------------------------------------------------
// TepTextLabel
// ---------------------------------------------------------------------------

TepTextLabel::TepTextLabel(TComponent* AOwner)
    : TEffectGControl(AOwner), lines_(std::make_unique<TStringList>()) {
    // Any edit to the list repaints through LinesChanged.
    lines_->OnChange = TNotifyEvent::Of<&TepTextLabel::LinesChanged>(this);
    SetBounds(Left(), Top(), 50, 25);
}

// OnChange is unhooked in the destructor body, which runs before lines_ is destroyed, so no change
// event can reach a label being torn down.
TepTextLabel::~TepTextLabel() { lines_->OnChange = nullptr; }

// The strings are assigned and then XPaint is called explicitly.
void TepTextLabel::SetLines(TStrings* Value) {
    lines_->Assign(Value);
    XPaint();
}

void TepTextLabel::LinesChanged(TObject*) { XPaint(); }

void TepTextLabel::SetAlignment(TAlignment Value) { StoreAndPaint(alignment_, Value); }

void TepTextLabel::SetTextInnerColor(TColor Value) { StoreAndPaint(textInnerColor_, Value); }

void TepTextLabel::SetTextOuterColor(TColor Value) { StoreAndPaint(textOuterColor_, Value); }

void TepTextLabel::SetText3D(bool Value) { StoreAndPaint(text3D_, Value); }

void TepTextLabel::SetMiddleTransparent(bool Value) { StoreAndPaint(middleTransparent_, Value); }

// This label only ever blends Color into the background; it has no gradient.
void TepTextLabel::PaintEffects() { EffectBitmap->AddMiddleColor(Color()); }

void TepTextLabel::PaintFace() {
    if (Transparent() && middleTransparent_) PaintEf();
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    const AnsiString text = lines_->Text();
    // Maps the alignment onto DrawText flags; any value other than right or centre stays left.
    UINT align = DT_LEFT;
    if (alignment_ == taRightJustify)
        align = DT_RIGHT;
    else if (alignment_ == taCenter)
        align = DT_CENTER;
    const int w = Width(), h = Height();
    // The RECT is taken by value, so each pass hands DrawTextA its own writable copy. A length of
    // -1 tells DrawTextA to read up to the terminating null.
    auto draw = [&](TColor color, RECT r, UINT flags) {
        canvas->Font()->SetColor(color);
        DrawTextA(canvas->Handle(), text.c_str(), -1, &r, flags);
    };
    // The flat path uses the whole client rectangle and expands tabs. The 3D passes wrap words but
    // leave out DT_EXPANDTABS.
    if (!text3D_) {
        draw(Font()->Color(), RECT{0, 0, w, h}, align | DT_WORDBREAK | DT_EXPANDTABS);
        return;
    }
    // Shifted rectangles make the copies. For w 50 and h 25: inner {0,0,48,23}, outer {2,2,50,25},
    // main {1,1,49,24}. Both copies are always drawn here; there are no use-flags as on the other
    // labels.
    draw(textInnerColor_, RECT{0, 0, w - 2, h - 2}, align | DT_WORDBREAK);
    draw(textOuterColor_, RECT{2, 2, w, h}, align | DT_WORDBREAK);
    draw(Font()->Color(), RECT{1, 1, w - 1, h - 1}, align | DT_WORDBREAK);
}

void TepTextLabel::Publish(TClassInfo& info) {
    TControlPublisher<TepTextLabel> p(info);
    p.Font();
    p.Color();
    p.Prop<&TepTextLabel::MiddleTransparent, &TepTextLabel::SetMiddleTransparent>("MiddleTransparent");
    p.Prop<&TepTextLabel::Alignment, &TepTextLabel::SetAlignment>("Alignment");
    p.Align();
    p.Prop<&TepTextLabel::Lines, &TepTextLabel::SetLines>("Lines");
    p.Prop<&TepTextLabel::TextInnerColor, &TepTextLabel::SetTextInnerColor>("TextInnerColor").Type("TColor");
    p.Prop<&TepTextLabel::TextOuterColor, &TepTextLabel::SetTextOuterColor>("TextOuterColor").Type("TColor");
    p.Prop<&TepTextLabel::Text3D, &TepTextLabel::SetText3D>("Text3D");
    p.ParentFont();
    p.OnDblClick();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
    p.DragEvents();
}

// ---------------------------------------------------------------------------
// TepBitLabel
// ---------------------------------------------------------------------------

TepBitLabel::TepBitLabel(TComponent* AOwner)
    : TEffectGControl(AOwner), wallpaper_(std::make_unique<TBitmap>()) {
    // Only the size changes; Left and Top are passed back unchanged.
    SetBounds(Left(), Top(), 60, 20);
}

void TepBitLabel::SetAlignment(TAlignment Value) { StoreAndPaint(alignment_, Value); }

// Assigning a new picture marks the cache stale before the repaint.
void TepBitLabel::SetWallpaper(TBitmap* Value) {
    wallpaper_->Assign(Value);
    rebuild_ = true;
    XPaint();
}

// rebuild_ is set before StoreAndPaint, so any paint reached from there already sees a stale
// cache.
void TepBitLabel::SetTransparentColor(TColor Value) {
    rebuild_ = true;
    StoreAndPaint(transparentColor_, Value);
}

void TepBitLabel::SetText3D(bool Value) { StoreAndPaint(text3D_, Value); }

void TepBitLabel::SetInnerColor(TColor Value) { StoreAndPaint(innerColor_, Value); }

void TepBitLabel::SetOuterColor(TColor Value) { StoreAndPaint(outerColor_, Value); }

void TepBitLabel::SetUseInnerColor(bool Value) { StoreAndPaint(useInnerColor_, Value); }

void TepBitLabel::SetUseOuterColor(bool Value) { StoreAndPaint(useOuterColor_, Value); }

// Text and font changes invalidate the cached letters. Alignment and the 3D colours do not,
// because the cache holds only the filled letters.
void TepBitLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_TEXTCHANGED:
            rebuild_ = true;
            TEffectGControl::Dispatch(Message);
            XPaint();
            return;
        case CM_FONTCHANGED:
            rebuild_ = true;
            TEffectGControl::Dispatch(Message);
            return;
        default:
            TEffectGControl::Dispatch(Message);
    }
}

void TepBitLabel::Rebuild(TCanvas* Measure) {
    const AnsiString caption = Caption();
    // The cache is measured with Measure's font and padded by 10. Example: text 40 x 13 gives a 50
    // x 23 bitmap, with the letters at (0, 0) leaving 10 spare pixels right and below.
    const int w = Measure->TextWidth(caption) + 10;
    const int h = Measure->TextHeight(caption) + 10;
    TBitmap tiles;
    tiles.SetSize(w, h);
    TileGlyph(tiles.Canvas(), w, h, wallpaper_.get());
    TBitmap mask;
    mask.SetSize(w, h);
    CaptionMask(mask, Font())->TextOut(0, 0, caption);
    auto cache = std::make_unique<TBitmap>();
    cache->SetSize(w, h);
    FillBitmap(*cache, transparentColor_);
    // The letters take the tiled picture; the rest keeps the key colour.
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = mask.ScanLine(y);
        const uint8_t* t = tiles.ScanLine(y);
        uint8_t* c = cache->ScanLine(y);
        for (int i = 0; i < 3 * w; i += 3)
            if (IsBlack(m + i)) std::memcpy(c + i, t + i, 3);
    }
    cache->Changed();
    // The old cache is replaced only after the new one is complete, and rebuild_ is cleared last.
    cache_ = std::move(cache);
    rebuild_ = false;
}

void TepBitLabel::PaintFace() {
    const AnsiString caption = Caption();
    // With no wallpaper or no caption nothing is drawn at all, not even the 3D copies.
    if (wallpaper_->Empty() || caption.empty()) return;
    TCanvas* canvas = FaceBitmap->Canvas();
    // The cache is built on the first paint or whenever a change has marked it stale.
    if (rebuild_ || !cache_) Rebuild(canvas);
    const int cw = cache_->Width(), ch = cache_->Height();
    // Alignment uses the cache width, with a left margin of 1 and no right margin. Example: Height
    // 20 and cache height 23 give y = 10 - 11 = -1, so drawing starts at y 4.
    const int x = AlignedX(alignment_, Width(), cw, 1, 0);
    const int y = Height() / 2 - ch / 2;
    if (text3D_) {
        canvas->Brush()->SetStyle(bsClear);
        // The coloured copies go down first at the same spot; the cached letters are then drawn
        // over them with transparentColor_ as the key.
        DrawCopies(canvas, caption, x, y + 5, useInnerColor_, innerColor_, useOuterColor_, outerColor_);
    }
    DrawBitmapTransparent(canvas, x, y + 5, cache_.get(), transparentColor_);
}

void TepBitLabel::Publish(TClassInfo& info) {
    TControlPublisher<TepBitLabel> p(info);
    p.Prop<&TepBitLabel::Alignment, &TepBitLabel::SetAlignment>("Alignment").Default(taLeftJustify);
    p.Caption();
    p.Color();
    p.Prop<&TepBitLabel::OuterColor, &TepBitLabel::SetOuterColor>("OuterColor").Type("TColor");
    p.Prop<&TepBitLabel::InnerColor, &TepBitLabel::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&TepBitLabel::UseOuterColor, &TepBitLabel::SetUseOuterColor>("UseOuterColor");
    p.Prop<&TepBitLabel::UseInnerColor, &TepBitLabel::SetUseInnerColor>("UseInnerColor");
    p.Prop<&TepBitLabel::Text3D, &TepBitLabel::SetText3D>("Text3D");
    p.Prop<&TepBitLabel::TransparentColor, &TepBitLabel::SetTransparentColor>("TransparentColor")
        .Type("TColor");
    p.Prop<&TepBitLabel::Wallpaper, &TepBitLabel::SetWallpaper>("Wallpaper");
    p.Font();
    p.Align();
    p.OnClick();
    p.ParentFont();
    p.OnDblClick();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
    p.DragEvents();
}

// ---------------------------------------------------------------------------
// TepWaveLabel
// ---------------------------------------------------------------------------

TepWaveLabel::TepWaveLabel(TComponent* AOwner) : TEffectGControl(AOwner) { SetBounds(Left(), Top(), 65, 17); }

void TepWaveLabel::SetTextX(int Value) { StoreAndPaint(textX_, Value); }

void TepWaveLabel::SetTextY(int Value) { StoreAndPaint(textY_, Value); }

void TepWaveLabel::SetXDiv(int Value) { StoreAndPaint(xDiv_, Value); }

void TepWaveLabel::SetYDiv(int Value) { StoreAndPaint(yDiv_, Value); }

void TepWaveLabel::SetRatioVal(int Value) { StoreAndPaint(ratioVal_, Value); }

void TepWaveLabel::SetUseInnerColor(bool Value) { StoreAndPaint(useInnerColor_, Value); }

void TepWaveLabel::SetUseOuterColor(bool Value) { StoreAndPaint(useOuterColor_, Value); }

void TepWaveLabel::SetInnerColor(TColor Value) { StoreAndPaint(innerColor_, Value); }

void TepWaveLabel::SetOuterColor(TColor Value) { StoreAndPaint(outerColor_, Value); }

void TepWaveLabel::Dispatch(TMessage& Message) {
    TEffectGControl::Dispatch(Message);
    if (Message.Msg == CM_TEXTCHANGED) XPaint();
}

void TepWaveLabel::PaintFace() {
    // A quarter wider than the label, so the bent text has room. The wave
    // bends the whole picture, so a very large label keeps a picture of its
    // corner only.
    const TSize size = WholeFaceSize(Width() + Width() / 4, Height());
    const int w = size.cx, h = size.cy;
    // A size that is zero or negative in either direction paints nothing.
    if (w <= 0 || h <= 0) return;
    TBitmap picture;
    picture.SetSize(w, h);
    // The picture starts as plain Color. TextX and TextY place the caption directly, with no
    // alignment applied.
    FillBitmap(picture, Color());
    TCanvas* canvas = picture.Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    const AnsiString caption = Caption();
    DrawCopies(canvas, caption, textX_, textY_, useInnerColor_, innerColor_, useOuterColor_, outerColor_);
    TextIn(canvas, Font()->Color(), textX_, textY_, caption);
    // The wave is applied only when both divisors are non-zero; otherwise the flat picture is used
    // as it is.
    if (xDiv_ != 0 && yDiv_ != 0) {
        TEffectBmp bent(picture.Handle());
        bent.Wave(xDiv_, yDiv_, ratioVal_);
        // The bent pixels are drawn back onto the picture's own canvas, and Changed is called so
        // the bitmap reflects them.
        bent.Draw(canvas->Handle(), 0, 0);
        picture.Changed();
    }
    // The picture goes onto the face at its origin, keyed on the colour GetTransparentColor picks
    // from the picture.
    DrawBitmapTransparent(FaceBitmap->Canvas(), 0, 0, &picture, GetTransparentColor(&picture));
}

// Properties are registered in this order under these stream names. Unlike TepLabel, no Alignment
// is published; TextX and TextY place the caption.
void TepWaveLabel::Publish(TClassInfo& info) {
    TControlPublisher<TepWaveLabel> p(info);
    p.Caption();
    p.Prop<&TepWaveLabel::InnerColor, &TepWaveLabel::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&TepWaveLabel::OuterColor, &TepWaveLabel::SetOuterColor>("OuterColor").Type("TColor");
    p.Prop<&TepWaveLabel::UseInnerColor, &TepWaveLabel::SetUseInnerColor>("UseInnerColor");
    p.Prop<&TepWaveLabel::UseOuterColor, &TepWaveLabel::SetUseOuterColor>("UseOuterColor");
    p.Color();
    p.Prop<&TepWaveLabel::XDiv, &TepWaveLabel::SetXDiv>("XDiv");
    p.Prop<&TepWaveLabel::YDiv, &TepWaveLabel::SetYDiv>("YDiv");
    p.Prop<&TepWaveLabel::RatioVal, &TepWaveLabel::SetRatioVal>("RatioVal");
    p.Align();
    p.Font();
    p.Prop<&TepWaveLabel::TextX, &TepWaveLabel::SetTextX>("TextX");
    p.Prop<&TepWaveLabel::TextY, &TepWaveLabel::SetTextY>("TextY");
    p.Enabled();
    p.Visible();
    p.OnClick();
    p.ParentFont();
    p.OnDblClick();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
    p.DragEvents();
}
