// The flat style's drawing helpers, font metrics and derived colours.
#include "controls/FlatColors.h"

#include <algorithm>
#include <cmath>

#include <memory>

#include "controls/TransparentDrawing.h"
#include "controls/ParentImage.h"
#include "controls/HslColors.h"
#include "vcl/HandleOwners.h"

TColor CalcAdvancedColor(TColor ParentColor, TColor OldColor, int Percent, TColorCalcType CalcType) {
    if (Percent == 0) return OldColor;
    int h, s, l;
    RGBtoHSLRange(ColorToRGB(ParentColor), h, s, l);
    l += 10;
    l = CalcType == lighten ? l + Percent : l - Percent;
    // Lightness runs to HSLRange: beyond it the conversion leaves the colour
    // space.
    return HSLRangeToRGB(h, s, std::clamp(l, 0, HSLRange));
}

void GetFontMetrics(TFont* Font, TEXTMETRICA& Metrics) {
    const TWindowDC screen(HWND_DESKTOP);
    const TSelectedObject font(screen.Get(), Font->Handle());
    GetTextMetricsA(screen.Get(), &Metrics);
}

int GetFontHeight(TFont* Font) {
    TEXTMETRICA metrics{};
    GetFontMetrics(Font, metrics);
    return static_cast<int>(std::lrint(metrics.tmHeight + metrics.tmHeight / 8.0));
}

WORD Min(WORD A, WORD B) { return static_cast<WORD>(Min(static_cast<int>(A), static_cast<int>(B))); }

bool RectInRect(const TRect& R1, const TRect& R2) {
    RECT out;
    const RECT a = R1, b = R2;
    return IntersectRect(&out, &a, &b) != FALSE;
}

void Frame3DBorder(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    Frm3D(Canvas, Rect, TopColor, BottomColor, Width);
}

void DrawTransparentBmp(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor) {
    TransparentCanvasDraw(Canvas, X, Y, 0, 0, TRect(), Bitmap, TransparentColor, tkPlain);
}

void DrawParentImage(TControl* Control, TCanvas* Canvas) {
    if (!Control || !Control->Parent()) return;
    PaintParentBehind(Control, Canvas->Handle(), ppEraseAndPaint);
}

TBitmap* CreateDisabledBitmap(TBitmap* Source, TColor OutlineColor, TColor BackColor, TColor HighlightColor,
                              TColor ShadowColor, bool DrawHighlight) {
    const int w = Source->Width(), h = Source->Height();
    auto result = std::make_unique<TBitmap>();
    result->SetSize(w, h);
    TCanvas* canvas = result->Canvas();
    canvas->Brush()->SetColor(BackColor);
    canvas->FillRect(TRect(0, 0, w, h));
    // The mask: white where Source has the outline colour (the background
    // colour of a colour-to-monochrome copy), black elsewhere.
    TBitmap mono;
    mono.SetMonochrome(true);
    mono.SetSize(w, h);
    HDC source = Source->Canvas()->Handle();
    const COLORREF oldBack = SetBkColor(source, static_cast<COLORREF>(ColorToRGB(OutlineColor)));
    BitBlt(mono.Canvas()->Handle(), 0, 0, w, h, source, 0, 0, SRCCOPY);
    SetBkColor(source, oldBack);
    HDC dc = canvas->Handle();
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    // 0xE20746 (DSPDxax): the brush where the mask, copied in as black and
    // white, is white; the rest kept.
    auto stamp = [&](TColor color, int dx) {
        canvas->Brush()->SetColor(color);
        const TSelectedObject brush(dc, canvas->Brush()->Handle());
        BitBlt(dc, dx, dx, w, h, mono.Canvas()->Handle(), 0, 0, 0x00E20746);
    };
    if (DrawHighlight) stamp(HighlightColor, 1);
    stamp(ShadowColor, 0);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    result->Changed();
    return result.release();
}

void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, TLayout Layout, int Spacing,
                      int Margin, TBitmap* Glyph, int NumGlyphs, const AnsiString& Caption, TRect& TextBounds,
                      TPoint& GlyphPos) {
    const int width = Client.Width(), height = Client.Height();
    TPoint glyphSize(0, 0);
    if (Glyph && !Glyph->Empty() && NumGlyphs > 0)
        glyphSize = TPoint(Glyph->Width() / NumGlyphs, Glyph->Height());
    TPoint textSize(0, 0);
    if (!Caption.empty()) {
        RECT r{0, 0, width, 0};
        DrawTextA(Canvas->Handle(), Caption.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        textSize = TPoint(r.right - r.left, r.bottom - r.top);
    }
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    const int room = horizontal ? width : height;
    const int glyph = horizontal ? glyphSize.X : glyphSize.Y;
    const int text = horizontal ? textSize.X : textSize.Y;
    if (glyph == 0 || text == 0) Spacing = 0;
    if (Margin == -1 && Spacing == -1) {
        Margin = Spacing = (room - glyph - text) / 3;
    } else if (Margin == -1) {
        const int total = glyph + Spacing + text;
        Margin = (room - total + 1) / 2;
    } else if (Spacing == -1) {
        Spacing = (room - Margin - glyph - text) / 2;
    }
    // Along the layout CalcLCoord places the pair from the edge of its side.
    // The margin goes into the rectangle: handed over as such, a margin that
    // came out as -1 would ask CalcLCoord to centre the pair.
    int textX, textY, glyphX, glyphY;
    CalcLCoord(Layout, TRect(Margin, Margin, width - Margin, height - Margin), glyphSize.X, glyphSize.Y,
               textSize.X, textSize.Y, Spacing, 0, textX, textY, glyphX, glyphY);
    // Across the layout both are centred with (room - size + 1) div 2, which
    // is not CalcLCoord's centring for every size.
    if (horizontal) {
        glyphY = (height - glyphSize.Y + 1) / 2;
        textY = (height - textSize.Y + 1) / 2;
    } else {
        glyphX = (width - glyphSize.X + 1) / 2;
        textX = (width - textSize.X + 1) / 2;
    }
    const int dx = Client.Left + Offset.X, dy = Client.Top + Offset.Y;
    GlyphPos = TPoint(glyphX + dx, glyphY + dy);
    TextBounds = Bounds(textX + dx, textY + dy, textSize.X, textSize.Y);
}
