// The region-shaped graphic control, the region speed button and its glyph
// cache, and the region edge routines.
#include "controls/RegionControls.h"

#include <windowsx.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "controls/FaceArea.h"
#include "vcl/FormStreams.h"
#include "vcl/SysUtils.h"

// Each class info links the name a form uses to a parent class, a factory and the routine that
// lists the streamed properties.
const TClassInfo TepRegionGraphicControl::ClassInfo{"TepRegionGraphicControl", &TGraphicControl::ClassInfo,
                                                    VirtualCreate<TepRegionGraphicControl>,
                                                    &TepRegionGraphicControl::Publish};
// Without a factory or publisher, a glyph is not created or streamed from a form by name.
const TClassInfo TButtonGlyph::ClassInfo{"TButtonGlyph", &TObject::ClassInfo};
const TClassInfo TepRegionSpeedButton::ClassInfo{"TepRegionSpeedButton", &TepRegionGraphicControl::ClassInfo,
                                                 VirtualCreate<TepRegionSpeedButton>,
                                                 &TepRegionSpeedButton::Publish};

namespace {

const TClassRegistration registration{&TepRegionGraphicControl::ClassInfo, &TepRegionSpeedButton::ClassInfo};

// A form stating a glyph count or margin outside its range is refused
// rather than stored.
const bool ranges = [] {
    RegisterIntegerRange(&TepRegionSpeedButton::ClassInfo, "NumGlyphs", 1, 4);
    RegisterIntegerRange(&TepRegionSpeedButton::ClassInfo, "Margin", -1, 2147483647);
    return true;
}();

// The region button's face is composed on this colour, which is left out
// when it is drawn on the control.
constexpr TColor kFaceKey = static_cast<TColor>(0x008080);

bool Designing(const TComponent* component) { return component->ComponentState().Contains(csDesigning); }

// The region that Count bytes of region data describe; none for a block
// that GDI would read past or refuse.
TGdiObject<HRGN> RegionFromData(int Count, const void* Data) {
    // The data is checked before ExtCreateRegion sees it. An empty object is returned on
    // rejection, which callers treat as no region.
    if (!IsValidRegionData(Data, Count)) return {};
    return TGdiObject<HRGN>(
        ExtCreateRegion(nullptr, static_cast<DWORD>(Count), static_cast<const RGNDATA*>(Data)));
}

// ColorToRGB turns system colours such as clBtnFace into the RGB value that CreateSolidBrush
// needs.
void FillRegion(HDC dc, HRGN rgn, TColor color) {
    const TGdiObject<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
    FillRgn(dc, rgn, brush.Get());
}

// Frames rgn one pixel wide at each offset in turn, then moves it back.
void FrameAt(HDC dc, HRGN rgn, TColor color, std::initializer_list<POINT> offsets) {
    const TGdiObject<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
    POINT at{0, 0};
    for (const POINT& p : offsets) {
        OffsetRgn(rgn, p.x - at.x, p.y - at.y);
        at = p;
        FrameRgn(dc, rgn, brush.Get(), 1, 1);
    }
    OffsetRgn(rgn, -at.x, -at.y);
}

// The buttons alive and the checkerboard they share.
int liveButtons = 0;
// The checkerboard is built on the first Paint that needs it. It is dropped when the last button
// is destroyed.
std::unique_ptr<TBitmap>& SharedPattern() {
    static std::unique_ptr<TBitmap> pattern;
    return pattern;
}

// Any other alignment, taCenter included, centres.
UINT AlignmentFlag(TAlignment Alignment) {
    switch (Alignment) {
        case taLeftJustify:
            return DT_LEFT;
        case taRightJustify:
            return DT_RIGHT;
        default:
            return DT_CENTER;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Region edges
// ---------------------------------------------------------------------------

void DrawRegionEdge(TCanvas* Canvas, HRGN Rgn, HRGN RgnA, HRGN RgnB, bool Down, bool Fill) {
    HDC dc = Canvas->Handle();
    // RgnA is framed one pixel up-left and RgnB one pixel down-right. Their colours swap when
    // Down. The face fill comes last, so it paints over any frame pixels that lie on the shape
    // itself.
    if (RgnA) FrameAt(dc, RgnA, Down ? clBtnShadow : clBtnHighlight, {{-1, -1}});
    if (RgnB) FrameAt(dc, RgnB, Down ? clBtnHighlight : clBtnShadow, {{1, 1}});
    if (Rgn && Fill) FillRegion(dc, Rgn, clBtnFace);
}

void DrawRegionEdgeStd(TCanvas* Canvas, HRGN Rgn, HRGN RgnA, HRGN RgnB, bool Down, bool Fill) {
    HDC dc = Canvas->Handle();
    // The first RgnB pass frames at four positions spread two pixels right and down. The second
    // adds one-pixel offsets. RgnA is handled the same way toward the upper left, and the colours
    // swap when Down.
    if (RgnB) {
        FrameAt(dc, RgnB, Down ? clBtnHighlight : cl3DDkShadow, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
        FrameAt(dc, RgnB, Down ? cl3DLight : clBtnShadow, {{0, 0}, {1, 0}, {1, 1}, {1, 0}});
    }
    if (RgnA) {
        FrameAt(dc, RgnA, Down ? cl3DDkShadow : clBtnHighlight, {{0, 0}, {-2, 0}, {0, -2}, {-2, -2}});
        FrameAt(dc, RgnA, Down ? clBtnShadow : cl3DLight, {{0, 0}, {-1, 0}, {0, -1}, {-1, -1}});
    }
    // The fill comes after every frame, so frame strokes over the shape are covered with the face
    // colour.
    if (Rgn && Fill) FillRegion(dc, Rgn, clBtnFace);
}

// ---------------------------------------------------------------------------
// TepRegionGraphicControl
// ---------------------------------------------------------------------------

TepRegionGraphicControl::TepRegionGraphicControl(TComponent* AOwner)
    : TGraphicControl(AOwner),
      mask_(std::make_unique<TBitmap>()),
      shapeRegion_(std::make_unique<TepRegionType>(this)) {
    SetBounds(Left(), Top(), 50, 50);
    SetColor(clWhite);
}

TepRegionGraphicControl::~TepRegionGraphicControl() = default;

// shapeRegion_ is given the same raw handle that region_ holds, so both change together here. An
// empty object leaves both without a region.
void TepRegionGraphicControl::SetRegion(TGdiObject<HRGN> Region) {
    region_ = std::move(Region);
    shapeRegion_->RegionHandle = region_.Get();
}

void TepRegionGraphicControl::NewRegion(int Count, const void* Data) {
    SetRegion(RegionFromData(Count, Data));
}

// An empty mask changes neither size nor region. Otherwise the control takes the mask's size, and
// the region comes from its non-white pixels. That region is turned into region data and rebuilt
// through NewRegion, the same path a streamed region takes.
void TepRegionGraphicControl::SetMask(TBitmap* Value) {
    mask_->Assign(Value);
    if (mask_->Empty()) return;
    SetBounds(Left(), Top(), mask_->Width(), mask_->Height());
    // The same scan as the build's mask2region: the two can never disagree.
    const TGdiObject<HRGN> working(CreateRgnFromNonWhite(mask_.get()));
    const std::vector<uint8_t> data = RegionDataOf(working.Get());
    NewRegion(static_cast<int>(data.size()), data.data());
    Invalidate();
}

// The stream holds a 32-bit byte count, then the region data. A count that cannot be read, is not
// positive, or is larger than the bytes left clears the region rather than reading past the end.
void TepRegionGraphicControl::ReadData(TStream* Stream) {
    int32_t count = 0;
    if (Stream->Read(&count, sizeof(count)) != sizeof(count) || count <= 0 ||
        count > Stream->Size() - Stream->Position()) {
        SetRegion({});
        return;
    }
    std::vector<uint8_t> block(static_cast<size_t>(count));
    Stream->ReadBuffer(block.data(), count);
    NewRegion(count, block.data());
}

void TepRegionGraphicControl::WriteData(TStream* Stream) { WriteRegionData(Stream, region_.Get()); }

void TepRegionGraphicControl::DefineProperties(TFiler* Filer) {
    TGraphicControl::DefineProperties(Filer);
    Filer->DefineBinaryProperty("Region", TStreamProc::Of<&TepRegionGraphicControl::ReadData>(this),
                                TStreamProc::Of<&TepRegionGraphicControl::WriteData>(this), true);
}

// At design time the whole control is hatched, so it stays visible where the region does not
// reach. The brush style is reset to solid afterwards.
void TepRegionGraphicControl::Paint() {
    TCanvas* canvas = Canvas();
    if (Designing(this)) {
        canvas->Brush()->SetColor(clWindowText);
        canvas->Brush()->SetStyle(bsBDiagonal);
        canvas->FillRect(TRect(-1, -1, Width() + 1, Height() + 1));
        canvas->Brush()->SetStyle(bsSolid);
    }
    if (region_) FillRegion(canvas->Handle(), region_.Get(), Color());
}

void TepRegionGraphicControl::Dispatch(TMessage& Message) {
    // With a region, only points inside the shape hit the control, so clicks elsewhere pass
    // through. LParam packs the signed x and y. Without a region the base class answers.
    if (Message.Msg == CM_HITTEST && region_) {
        const bool inside =
            PtInRegion(region_.Get(), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        Message.Result = inside ? HTCLIENT : HTNOWHERE;
        return;
    }
    TGraphicControl::Dispatch(Message);
}

void TepRegionGraphicControl::Publish(TClassInfo& info) {
    TControlPublisher<TepRegionGraphicControl> p(info);
    p.Align();
    p.Color();
    p.Prop<&TepRegionGraphicControl::Mask, &TepRegionGraphicControl::SetMask>("Mask");
    p.Visible();
    p.OnClick();
    p.OnDblClick();
}

// ---------------------------------------------------------------------------
// TButtonGlyph
// ---------------------------------------------------------------------------

TButtonGlyph::TButtonGlyph() : glyph_(std::make_unique<TBitmap>()) {
    // Every change to the glyph bitmap goes through GlyphChanged. The destructor clears the
    // handler first, so no change notice reaches this object while it is being destroyed.
    glyph_->OnChange = TNotifyEvent::Of<&TButtonGlyph::GlyphChanged>(this);
}

TButtonGlyph::~TButtonGlyph() { glyph_->OnChange = nullptr; }

void TButtonGlyph::SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }

// Counts outside 1..4 and repeats are ignored. The cache is emptied because each cached image was
// cut at the old cell width.
void TButtonGlyph::SetNumGlyphs(int Value) {
    if (Value < 1 || Value > 4 || Value == numGlyphs_) return;
    Invalidate();
    numGlyphs_ = Value;
    if (OnChange) OnChange(this);
}

void TButtonGlyph::Invalidate() {
    for (auto& image : images_) image.reset();
}

// The cell count is inferred only when the width is a multiple of the height. Example at height
// 16: width 64 gives 4 cells, width 80 gives 5, which falls back to 1, width 20 keeps the old
// count, and width 0 gives 0, which keeps it too.
void TButtonGlyph::GlyphChanged(TObject*) {
    Invalidate();
    const int w = glyph_->Width(), h = glyph_->Height();
    if (h > 0) {
        TransparentColor = static_cast<TColor>(glyph_->TransparentColor() & ~0x02000000);
        if (w % h == 0) {
            int count = w / h;
            if (count > 4) count = 1;
            if (count != 0) numGlyphs_ = count;
        }
    }
    if (OnChange) OnChange(this);
}

// Images are cached per state in images_. Each cell is the glyph's width divided by numGlyphs_, at
// full height.
TBitmap* TButtonGlyph::Image(TButtonState State) {
    if (glyph_->Empty()) return nullptr;
    std::unique_ptr<TBitmap>& slot = images_[State];
    if (slot) return slot.get();
    const int w = glyph_->Width() / numGlyphs_, h = glyph_->Height();
    if (w <= 0 || h <= 0) return nullptr;
    auto image = std::make_unique<TBitmap>();
    image->SetSize(w, h);
    HDC source = glyph_->Canvas()->Handle();
    HDC dest = image->Canvas()->Handle();
    if (State == bsDisabled && numGlyphs_ == 1) {
        // The glyph's shape (every pixel but the key colour) embossed on the
        // button face: black in the monochrome copy, then lit below right
        // and shaded in place.
        TBitmap mono;
        mono.SetMonochrome(true);
        mono.SetSize(w, h);
        HDC monoDC = mono.Canvas()->Handle();
        // In a colour-to-monochrome BitBlt, source pixels of the background colour become white
        // and all others black, so the key colour maps to white.
        const COLORREF oldBack = SetBkColor(source, static_cast<COLORREF>(ColorToRGB(TransparentColor)));
        BitBlt(monoDC, 0, 0, w, h, source, 0, 0, SRCCOPY);
        SetBkColor(source, oldBack);
        image->Canvas()->Brush()->SetColor(clBtnFace);
        image->Canvas()->FillRect(TRect(0, 0, w, h));
        dest = image->Canvas()->Handle();
        // The text and background colours of dest control how the monochrome copy is coloured in
        // the passes below. Both are restored after the passes.
        const COLORREF oldText = SetTextColor(dest, RGB(255, 255, 255));
        const COLORREF oldDestBack = SetBkColor(dest, RGB(0, 0, 0));
        const struct {
            TColor color;
            int offset;
        } passes[] = {{clBtnHighlight, 1}, {clBtnShadow, 0}};
        // The highlight pass goes first, offset one pixel right and down. The shadow pass follows
        // in place on top.
        for (const auto& pass : passes) {
            const TGdiObject<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(pass.color))));
            const TSelectedObject selected(dest, brush.Get());
            BitBlt(dest, pass.offset, pass.offset, w, h, monoDC, 0, 0, 0xE20746);
        }
        SetTextColor(dest, oldText);
        SetBkColor(dest, oldDestBack);
    } else {
        // A state uses its own cell if the glyph has that many cells, otherwise cell 0. A down
        // state also uses cell 0 when there are fewer than 3 cells. A disabled state with several
        // cells lands here too.
        int cell = static_cast<int>(State) < numGlyphs_ ? static_cast<int>(State) : 0;
        if (State == bsDown && numGlyphs_ < 3) cell = 0;
        BitBlt(dest, 0, 0, w, h, source, cell * w, 0, SRCCOPY);
    }
    // The image is cached in its slot and returned on later calls until Invalidate empties the
    // slots.
    image->Changed();
    slot = std::move(image);
    return slot.get();
}

// The caption is cut to 255 characters. With WordWrap it is returned as it is. Otherwise each line
// is split at CR, LF or CRLF and shortened until it fits. Example: a "Hello" that is too wide
// tries "Hel...", then "He...", then "H...", and stops there even if it is still too wide.
AnsiString TButtonGlyph::FitText(TCanvas* Canvas, const AnsiString& Caption, int Width) const {
    std::string text = std::string(Caption).substr(0, 255);
    if (WordWrap) return text;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    std::string result;
    for (const std::string& line : lines) {
        const int length = static_cast<int>(line.size());
        std::string fitted = line;
        for (int i = 1; i <= length - 1 && Canvas->TextWidth(fitted) > Width; ++i)
            fitted = line.substr(0, static_cast<size_t>(length - i - 1)) + "...";
        // Each line is followed by CRLF. TrimRight removes the trailing break after the last line.
        result += fitted + "\r\n";
    }
    return TrimRight(AnsiString(result));
}

void TButtonGlyph::CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
                                    TButtonLayout Layout, int Margin, int Spacing, bool Arrow,
                                    TPoint& GlyphPos, TRect& TextBounds, AnsiString& Text) {
    // Margin and Spacing of -1 mean automatic. Example, glyph left: client 100×30, glyph 16×16,
    // margin -1, spacing 4 and no arrow give a caption room of 100-16-2-4 = 78. If the text is 40
    // wide, Margin = 50-(16+4+40)/2 = 20, the glyph sits at x 20 and the text at x 40.
    const bool across = Layout == blGlyphLeft || Layout == blGlyphRight;
    const TPoint c(Client.Width(), Client.Height());
    TPoint g(0, 0);
    if (!glyph_->Empty() && glyph_->Width() / numGlyphs_ > 0)
        g = TPoint(glyph_->Width() / numGlyphs_, glyph_->Height());

    // The room the caption may take.
    TPoint room;
    if (across) {
        room = TPoint(c.X - g.X - 2, c.Y - 2);
        if (Margin != -1) room.X -= Margin;
        if (Spacing != -1) room.X -= Spacing;
        // 9 pixels are reserved for the arrow in an across layout.
        if (Arrow) room.X -= 9;
    } else {
        room = TPoint(c.X - 2, c.Y - g.Y - 2);
        if (Margin != -1) room.Y -= Margin;
        if (Spacing != -1) room.Y -= Spacing;
    }
    room.X = std::max<int>(room.X, 0);
    room.Y = std::max<int>(room.Y, 0);

    Text = FitText(Canvas, Caption, room.X);
    RECT bounds{0, 0, 0, 0};
    if (!Text.empty()) {
        bounds.right = room.X;
        DrawTextA(Canvas->Handle(), Text.c_str(), -1, &bounds,
                  DT_CALCRECT | DT_CENTER | AlignmentFlag(Alignment) | (WordWrap ? DT_WORDBREAK : 0));
        // With DT_CALCRECT, DrawTextA only measures, widening bounds to the text's extent. The
        // result is then clamped to the room.
        bounds.right = std::min<LONG>(bounds.right, room.X);
        bounds.bottom = std::min<LONG>(bounds.bottom, room.Y);
    }
    TPoint t(bounds.right - bounds.left, bounds.bottom - bounds.top);
    // The arrow goes after the text when there is no glyph or the glyph is on the left. Otherwise
    // it goes beside the glyph, which grows by 6. Draw places the arrow by the same rule.
    if (Arrow) {
        if (g.X == 0 || Layout == blGlyphLeft)
            t.X += 9;
        else
            g.X += 6;
    }

    // Across the layout direction both are centred.
    TPoint glyphAt, textAt;
    if (across) {
        glyphAt.Y = c.Y / 2 - g.Y / 2;
        textAt.Y = c.Y / 2 - t.Y / 2;
    } else {
        glyphAt.X = c.X / 2 - g.X / 2;
        textAt.X = c.X / 2 - t.X / 2;
    }
    // The gap is only needed when both a glyph and text are present.
    if (t.X == 0 || g.X == 0) Spacing = 0;
    const int cl = across ? c.X : c.Y, gl = across ? g.X : g.Y, tl = across ? t.X : t.Y;
    if (Margin == -1 && Spacing == -1) {
        // With both automatic, the three gaps are equal. In the example above with both set to -1:
        // (100-16-40)/3 = 14.
        Margin = Spacing = (cl - gl - tl) / 3;
    } else if (Margin == -1) {
        Margin = cl / 2 - (gl + Spacing + tl) / 2;
    } else if (Spacing == -1) {
        Spacing = (cl - Margin - gl) / 2 - tl / 2;
    }
    switch (Layout) {
        case blGlyphLeft:
            glyphAt.X = Margin;
            textAt.X = glyphAt.X + g.X + Spacing;
            break;
        case blGlyphRight:
            glyphAt.X = c.X - Margin - g.X;
            textAt.X = glyphAt.X - Spacing - t.X;
            break;
        case blGlyphTop:
            glyphAt.Y = Margin;
            textAt.Y = glyphAt.Y + g.Y + Spacing;
            break;
        case blGlyphBottom:
            glyphAt.Y = c.Y - Margin - g.Y;
            textAt.Y = glyphAt.Y - Spacing - t.Y;
            break;
    }
    GlyphPos = TPoint(glyphAt.X + Client.Left, glyphAt.Y + Client.Top);
    TextBounds = TRect(textAt.X + Client.Left, textAt.Y + Client.Top, textAt.X + Client.Left + t.X,
                       textAt.Y + Client.Top + t.Y);
}

// Each triangle has four rows, from x+row up to the column before x+7-row, so the widths are 7, 5,
// 3 and 1: it points down. A disabled arrow has a white copy one pixel below right with a
// shadow-coloured copy on top.
void TButtonGlyph::DrawArrow(TCanvas* Canvas, int X, int Y, TButtonState State) {
    auto triangle = [&](int x, int y, TColor color) {
        Canvas->Pen()->SetColor(color);
        for (int row = 0; row < 4; ++row) {
            Canvas->MoveTo(x + row, y + row);
            Canvas->LineTo(x + 7 - row, y + row);
        }
    };
    if (State == bsDisabled) {
        triangle(X + 1, Y + 1, clWhite);
        triangle(X, Y, clBtnShadow);
    } else {
        triangle(X, Y, clBtnText);
    }
}

// Returns the text bounds. A disabled single-cell glyph is drawn with clBtnFace as its key,
// because its embossed image lies on the face colour.
TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
                         TButtonLayout Layout, int Margin, int Spacing, TButtonState State, bool Arrow) {
    TPoint glyphAt;
    TRect text;
    AnsiString fitted;
    CalcButtonLayout(Canvas, Client, Caption, Layout, Margin, Spacing, Arrow, glyphAt, text, fitted);
    if (TBitmap* image = Image(State)) {
        const TColor key = State == bsDisabled && numGlyphs_ == 1 ? clBtnFace : TransparentColor;
        bitmap_helpers::DrawBitmapTransparent(Canvas, glyphAt.X, glyphAt.Y, image, key);
    }
    if (!fitted.empty()) {
        Canvas->Brush()->SetStyle(bsClear);
        const UINT flags = DT_VCENTER | AlignmentFlag(Alignment) | (WordWrap ? DT_WORDBREAK : 0);
        const TColor fontColor = Canvas->Font()->Color();
        // Disabled text is drawn white, one pixel down and right, then in grey in place. The
        // canvas's font colour is restored afterwards.
        if (State == bsDisabled) {
            RECT lit = text;
            OffsetRect(&lit, 1, 1);
            Canvas->Font()->SetColor(clWhite);
            DrawTextA(Canvas->Handle(), fitted.c_str(), -1, &lit, flags);
            Canvas->Font()->SetColor(static_cast<TColor>(0x808080));
        }
        RECT r = text;
        DrawTextA(Canvas->Handle(), fitted.c_str(), -1, &r, flags);
        Canvas->Font()->SetColor(fontColor);
    }
    if (Arrow) {
        const int glyphW = glyph_->Empty() ? 0 : glyph_->Width() / numGlyphs_;
        // This follows the room CalcButtonLayout reserved: beside the glyph unless there is none
        // or it is on the left, otherwise after the text.
        if (glyphW > 0 && Layout != blGlyphLeft)
            DrawArrow(Canvas, glyphAt.X + glyphW + 1, glyphAt.Y + glyph_->Height() / 2, State);
        else
            DrawArrow(Canvas, text.Right + 3, text.Top + text.Height() / 2, State);
    }
    return text;
}

// ---------------------------------------------------------------------------
// TepRegionSpeedButton
// ---------------------------------------------------------------------------

// The press starts and counts only on the shape; MouseInControl is a flat
// button's hover; a change by the mouse or the group shows at the next paint.
class TepRegionSpeedButton::TPress : public TPressTracking {
public:
    // hrFlatHover makes the hot flag the MouseInControl hover that Paint reads.
    explicit TPress(TepRegionSpeedButton& Button) : TPressTracking(Button, hrFlatHover), button_(Button) {}

protected:
    bool PressStartsAt(int X, int Y) const override { return button_.OnShape(X, Y); }
    bool PressInside(int X, int Y) const override { return button_.OnShape(X, Y); }
    bool Flat() const override { return button_.flat_; }
    void ShowState() override { button_.Invalidate(); }
    // Put down, it shows at the next paint (unless it was pressed or
    // disabled); brought up, at once.
    void ShowDown(TButtonState Before) override {
        if (!Down())
            button_.Repaint();
        else if (Before == bsUp)
            button_.Invalidate();
    }
    // Entering repaints at once, while leaving only invalidates.
    void ShowHot() override {
        if (Hot())
            button_.Repaint();
        else
            button_.Invalidate();
    }
    void Click() override { button_.Click(); }

private:
    TepRegionSpeedButton& button_;
};

TepRegionSpeedButton::TepRegionSpeedButton(TComponent* AOwner)
    : TepRegionGraphicControl(AOwner),
      glyph_(std::make_unique<TButtonGlyph>()),
      press_(std::make_unique<TPress>(*this)) {
    // The control counts its live buttons so that the last one destroyed frees the shared
    // checkerboard.
    SetBounds(0, 0, 25, 25);
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks});
    glyph_->OnChange = TNotifyEvent::Of<&TepRegionSpeedButton::GlyphChanged>(this);
    SetParentFont(true);
    ++liveButtons;
}

TepRegionSpeedButton::~TepRegionSpeedButton() {
    glyph_->OnChange = nullptr;
    if (--liveButtons == 0) SharedPattern().reset();
}

TBitmap* TepRegionSpeedButton::Pattern() { return SharedPattern().get(); }

// The edge routines get their own two handles built from the same data. They are cleared whenever
// the base rejected the data.
void TepRegionSpeedButton::NewRegion(int Count, const void* Data) {
    TepRegionGraphicControl::NewRegion(Count, Data);
    if (Region()) {
        edgeA_ = RegionFromData(Count, Data);
        edgeB_ = RegionFromData(Count, Data);
    } else {
        edgeA_.Reset();
        edgeB_.Reset();
    }
}

bool TepRegionSpeedButton::OnShape(int X, int Y) const {
    // Without a region, the whole client rectangle counts as the shape.
    if (!Region()) return X >= 0 && Y >= 0 && X < Width() && Y < Height();
    return PtInRegion(Region(), X, Y) != FALSE;
}

void TepRegionSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

// The image for the current enabled state is built and cached ahead of the next paint.
void TepRegionSpeedButton::PrepareImage() { glyph_->Image(Enabled() ? bsUp : bsDisabled); }

void TepRegionSpeedButton::SetFlat(bool Value) {
    if (Value == flat_) return;
    flat_ = Value;
    // A flat button shows its parent where it draws no edge.
    if (Value)
        SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    else
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    Invalidate();
}

void TepRegionSpeedButton::SetGlyph(TBitmap* Value) { glyph_->SetGlyph(Value); }

void TepRegionSpeedButton::SetGlyphPosX(int Value) {
    glyphPosX_ = Value;
    Invalidate();
}

void TepRegionSpeedButton::SetGlyphPosY(int Value) {
    glyphPosY_ = Value;
    Invalidate();
}

void TepRegionSpeedButton::SetLayout(TButtonLayout Value) {
    layout_ = Value;
    Invalidate();
}

void TepRegionSpeedButton::SetMargin(int Value) {
    // Values below -1 are ignored. -1 asks CalcButtonLayout for an automatic margin.
    if (Value < -1) return;
    margin_ = Value;
    Invalidate();
}

void TepRegionSpeedButton::SetNumGlyphs(int Value) { glyph_->SetNumGlyphs(Value); }

void TepRegionSpeedButton::SetSpacing(int Value) {
    spacing_ = Value;
    Invalidate();
}

void TepRegionSpeedButton::Paint() {
    // FollowEnabled runs first, so a disabled button paints as bsDisabled. The edge shows when the
    // button is pressed, hovered while enabled, or at design time. The checkerboard shows when the
    // button is held down, unless it is a flat button under the pointer.
    press_->FollowEnabled();
    const TButtonState state = State();
    const bool pressed = state == bsDown || state == bsExclusive;
    const bool edge = pressed || (MouseInControl() && state != bsDisabled) || Designing(this);
    const bool pattern = state == bsExclusive && !(flat_ && MouseInControl());
    if (pattern && !SharedPattern()) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(8, 8);
        bitmap->Canvas()->Brush()->SetColor(clBtnFace);
        bitmap->Canvas()->FillRect(TRect(0, 0, 8, 8));
        // The checkerboard puts a highlight pixel at x = 0, 2, 4, 6 in even rows and at x = 1, 3,
        // 5, 7 in odd rows, on the face colour.
        for (int y = 0; y < 8; ++y)
            for (int x = y % 2; x < 8; x += 2) bitmap->Canvas()->SetPixels(x, y, clBtnHighlight);
        SharedPattern() = std::move(bitmap);
    }
    TCanvas* canvas = Canvas();
    const TRect whole(0, 0, Width(), Height());

    // A rectangular button is drawn straight onto the canvas. A flat one gets a one-pixel edge
    // only when wanted, and r shrinks inside it. DFCS_ADJUSTRECT likewise shrinks r to the face
    // inside the pushed or raised frame.
    if (!Region()) {
        canvas->SetFont(Font());
        RECT r = whole;
        HDC dc = canvas->Handle();
        if (flat_) {
            if (edge) {
                DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
                InflateRect(&r, -1, -1);
            }
        } else {
            DrawFrameControl(dc, &r, DFC_BUTTON,
                             DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pressed ? DFCS_PUSHED : 0));
        }
        if (pattern) {
            const TGdiObject<HBRUSH> brush(CreatePatternBrush(SharedPattern()->Handle()));
            FillRect(canvas->Handle(), &r, brush.Get());
        }
        glyph_->Draw(canvas, r, Caption(), layout_, margin_, spacing_, state);
        return;
    }

    // The shaped face is composed in an off-screen bitmap filled with kFaceKey, then drawn with
    // that key transparent, so only what was painted shows. Nothing is painted when the area is
    // empty.
    const TRect area = FaceArea(canvas, Width(), Height());
    if (AreaEmpty(area)) return;
    TBitmap face;
    SizeToArea(&face, area);
    TCanvas* fc = face.Canvas();
    fc->Brush()->SetColor(kFaceKey);
    fc->FillRect(TRect(-1, -1, Width() + 1, Height() + 1));
    // Glyph and text are laid out from GlyphPosX/GlyphPosY to the control's right and bottom. A
    // flat button shrinks that box by one pixel on each side.
    TRect layout(glyphPosX_, glyphPosY_, Width(), Height());
    if (flat_) {
        if (edge)
            DrawRegionEdge(fc, Region(), edgeA_.Get(), edgeB_.Get(), pressed, true);
        else
            DrawRegionEdge(fc, Region(), nullptr, nullptr, pressed, true);
        layout = TRect(layout.Left + 1, layout.Top + 1, layout.Right - 1, layout.Bottom - 1);
    } else {
        DrawRegionEdgeStd(fc, Region(), edgeA_.Get(), edgeB_.Get(), pressed, true);
    }
    if (pattern) {
        const TGdiObject<HBRUSH> brush(CreatePatternBrush(SharedPattern()->Handle()));
        // The held-down checkerboard is filled inside the shape only.
        FillRgn(fc->Handle(), Region(), brush.Get());
    }
    fc->SetFont(Font());
    glyph_->Draw(fc, layout, Caption(), layout_, margin_, spacing_, state);
    face.Changed();
    bitmap_helpers::DrawBitmapTransparent(canvas, area.Left, area.Top, &face, kFaceKey);
}

void TepRegionSpeedButton::Click() { TepRegionGraphicControl::Click(); }

// Each after the class library's handling and its event, which may free
// the button.
void TepRegionSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The guard checks whether the base handling or its event freed the button before the tracking
    // is touched.
    const TControlGuard alive(this);
    TepRegionGraphicControl::MouseDown(Button, Shift, X, Y);
    if (alive.Alive()) press_->MouseDown(Button, X, Y);
}

void TepRegionSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    const TControlGuard alive(this);
    TepRegionGraphicControl::MouseMove(Shift, X, Y);
    if (alive.Alive()) press_->MouseMove(X, Y);
}

void TepRegionSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TControlGuard alive(this);
    TepRegionGraphicControl::MouseUp(Button, Shift, X, Y);
    if (alive.Alive()) press_->MouseUp(X, Y);
}

void TepRegionSpeedButton::Loaded() {
    TepRegionGraphicControl::Loaded();
    PrepareImage();
}

void TepRegionSpeedButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        // The press is then limited to the shape by OnShape. This case overrides the base class's
        // region hit test.
        case CM_HITTEST:  // the press is taken on the whole rectangle
            Message.Result = HTCLIENT;
            return;
        case CM_BUTTONPRESSED: {
            // Only buttons of this class share a group's fields.
            auto* sender = dynamic_cast<TepRegionSpeedButton*>(reinterpret_cast<TControl*>(Message.LParam));
            if (sender) press_->GroupMemberPressed(static_cast<int>(Message.WParam), *sender->press_);
            return;
        }
        case CM_MOUSEENTER:
            TepRegionGraphicControl::Dispatch(Message);
            // The base class's handling runs before the hover is updated.
            press_->MouseEntered();
            return;
        case CM_MOUSELEAVE:
            TepRegionGraphicControl::Dispatch(Message);
            press_->MouseLeft();
            return;
        case CM_ENABLEDCHANGED:
            // The cached image for the new state is built, the hover is read again, and the button
            // repaints at once.
            PrepareImage();
            press_->UpdateTracking();
            Repaint();
            return;
        case CM_DIALOGCHAR:
            if (press_->AcceleratorClick(Message)) return;
            break;
        case WM_LBUTTONDBLCLK: {
            // The double-click event fires only for a held-down button, and only if the base
            // handling left it alive.
            const TControlGuard alive(this);
            TepRegionGraphicControl::Dispatch(Message);
            if (alive.Alive() && Down()) DblClick();
            return;
        }
        case CM_FONTCHANGED:
        case CM_TEXTCHANGED:
            Invalidate();
            return;
        case CM_SYSCOLORCHANGE:
            // The cached images depend on system colours, such as the embossed face, so they are
            // dropped and the current state's image is rebuilt.
            glyph_->Invalidate();
            glyph_->Image(State());
            Invalidate();
            return;
    }
    TepRegionGraphicControl::Dispatch(Message);
}

// The defaults given here match the fields' initial values, so a form omits them when unchanged.
void TepRegionSpeedButton::Publish(TClassInfo& info) {
    TControlPublisher<TepRegionSpeedButton> p(info);
    p.Prop<&TepRegionSpeedButton::AllowAllUp, &TepRegionSpeedButton::SetAllowAllUp>("AllowAllUp")
        .Default(false);
    p.Prop<&TepRegionSpeedButton::GroupIndex, &TepRegionSpeedButton::SetGroupIndex>("GroupIndex").Default(0);
    p.Prop<&TepRegionSpeedButton::Down, &TepRegionSpeedButton::SetDown>("Down").Default(false);
    p.Caption();
    p.Enabled();
    p.Prop<&TepRegionSpeedButton::Flat, &TepRegionSpeedButton::SetFlat>("Flat").Default(false);
    p.Font();
    p.Prop<&TepRegionSpeedButton::Glyph, &TepRegionSpeedButton::SetGlyph>("Glyph");
    p.Prop<&TepRegionSpeedButton::GlyphPosX, &TepRegionSpeedButton::SetGlyphPosX>("GlyphPosX");
    p.Prop<&TepRegionSpeedButton::GlyphPosY, &TepRegionSpeedButton::SetGlyphPosY>("GlyphPosY");
    p.Prop<&TepRegionSpeedButton::Layout, &TepRegionSpeedButton::SetLayout>("Layout").Default(blGlyphLeft);
    p.Prop<&TepRegionSpeedButton::Margin, &TepRegionSpeedButton::SetMargin>("Margin").Default(-1);
    p.Prop<&TepRegionSpeedButton::NumGlyphs, &TepRegionSpeedButton::SetNumGlyphs>("NumGlyphs")
        .Type("TNumGlyphs")
        .Default(1);
    p.ParentFont();
    p.ParentShowHint();
    p.ShowHint();
    p.Prop<&TepRegionSpeedButton::Spacing, &TepRegionSpeedButton::SetSpacing>("Spacing").Default(4);
    p.Visible();
    p.MouseEvents();
}
