#include "controls/FlatColors.h"

#include <algorithm>
#include <cmath>

#include "controls/TransparentDrawing.h"
#include "controls/ParentImage.h"
#include "controls/HslColors.h"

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
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    GetTextMetricsA(dc, &Metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

int GetFontHeight(TFont* Font) {
    TEXTMETRICA metrics{};
    GetFontMetrics(Font, metrics);
    return static_cast<int>(std::lrint(metrics.tmHeight + metrics.tmHeight / 8.0));
}

WORD Min(WORD A, WORD B) { return A < B ? A : B; }

bool RectInRect(const TRect& R1, const TRect& R2) {
    RECT out;
    const RECT a = R1, b = R2;
    return IntersectRect(&out, &a, &b) != FALSE;
}

void Frame3DBorder(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    Frm3D(Canvas, Rect, TopColor, BottomColor, Width);
}

void DrawTransparentBmp(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor) {
    DrawTransparentBitmap(Canvas->Handle(), Bitmap->Handle(), X, Y, ColorToRGB(TransparentColor));
}

void DrawParentImage(TControl* Control, TCanvas* Canvas) {
    TWinControl* parent = Control ? Control->Parent() : nullptr;
    if (!parent) return;
    HDC dc = Canvas->Handle();
    const int saved = SaveDC(dc);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    SetViewportOrgEx(dc, origin.x - Control->Left(), origin.y - Control->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, parent->ClientWidth(), parent->ClientHeight());
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
}

TBitmap* CreateDisabledBitmap(TBitmap* Source, TColor OutlineColor, TColor BackColor, TColor HighlightColor,
                              TColor ShadowColor, bool DrawHighlight) {
    const int w = Source->Width(), h = Source->Height();
    auto* result = new TBitmap;
    try {
        result->SetSize(w, h);
        TCanvas* canvas = result->Canvas();
        canvas->Brush()->SetColor(BackColor);
        canvas->FillRect(TRect(0, 0, w, h));
        // The mask: black where Source differs from the outline colour.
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
        // 0xE20746: the brush where the mask is black, the rest kept.
        auto stamp = [&](TColor color, int dx) {
            canvas->Brush()->SetColor(color);
            HGDIOBJ oldBrush = SelectObject(dc, canvas->Brush()->Handle());
            BitBlt(dc, dx, dx, w, h, mono.Canvas()->Handle(), 0, 0, 0x00E20746);
            SelectObject(dc, oldBrush);
        };
        if (DrawHighlight) stamp(HighlightColor, 1);
        stamp(ShadowColor, 0);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBk);
        result->Changed();
    } catch (...) {
        delete result;
        throw;
    }
    return result;
}

void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, TLayout Layout, int Spacing,
                      int Margin, TBitmap* Glyph, int NumGlyphs, const AnsiString& Caption, TRect& TextBounds,
                      TPoint& GlyphPos) {
    const TPoint clientSize(Client.Width(), Client.Height());
    TPoint glyphSize(0, 0);
    if (Glyph && !Glyph->Empty() && NumGlyphs > 0) glyphSize = TPoint(Glyph->Width() / NumGlyphs, Glyph->Height());
    TPoint textSize(0, 0);
    if (!Caption.empty()) {
        RECT r{0, 0, Client.Width(), 0};
        DrawTextA(Canvas->Handle(), Caption.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        textSize = TPoint(r.right - r.left, r.bottom - r.top);
    }
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    // Across the layout direction both are centred.
    if (horizontal) {
        GlyphPos.Y = (clientSize.Y - glyphSize.Y + 1) / 2;
        TextBounds.Top = (clientSize.Y - textSize.Y + 1) / 2;
    } else {
        GlyphPos.X = (clientSize.X - glyphSize.X + 1) / 2;
        TextBounds.Left = (clientSize.X - textSize.X + 1) / 2;
    }
    const int room = horizontal ? clientSize.X : clientSize.Y;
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
    int glyphAt, textAt;
    if (Layout == blGlyphLeft || Layout == blGlyphTop) {
        glyphAt = Margin;
        textAt = glyphAt + glyph + Spacing;
    } else {
        glyphAt = room - Margin - glyph;
        textAt = glyphAt - Spacing - text;
    }
    if (horizontal) {
        GlyphPos.X = glyphAt;
        TextBounds.Left = textAt;
    } else {
        GlyphPos.Y = glyphAt;
        TextBounds.Top = textAt;
    }
    GlyphPos = TPoint(GlyphPos.X + Client.Left + Offset.X, GlyphPos.Y + Client.Top + Offset.Y);
    TextBounds = Bounds(TextBounds.Left + Client.Left + Offset.X, TextBounds.Top + Client.Top + Offset.Y, textSize.X,
                        textSize.Y);
}
