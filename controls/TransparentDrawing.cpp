// Transparent bitmap drawing, glyph strip cells and region data from a keyed bitmap.
#include "controls/TransparentDrawing.h"

#include <algorithm>

#include "controls/BitmapHelpers.h"
#include "vcl/HandleOwners.h"

namespace {

// A colour key as the canvas entries take it: without the palette-relative
// flag, system colours resolved.
COLORREF ResolveKey(TColor color) { return static_cast<COLORREF>(ColorToRGB(color & ~0x02000000)); }

}  // namespace

// The bottom-left pixel of the whole bitmap: the clDefault key of TransparentCanvasDraw and the
// per-cell key of PaintGlyph both come from here.
TColor GetTransparentColor(TBitmap* Bitmap) { return Bitmap->Canvas()->Pixels(0, Bitmap->Height() - 1); }

void TransparentStretchBlit(HDC DC, HBITMAP Bitmap, int X, int Y, int W, int H, const TRect& SrcRect,
                            COLORREF Key) {
    const TMemoryDC memory(DC);
    HDC source = memory.Get();
    const TSelectedObject selected(source, Bitmap);
    BITMAP bm{};
    GetObjectA(Bitmap, sizeof(bm), &bm);
    // Clips the block to the bitmap. For a 32x16 bitmap and SrcRect (20, 0, 40, 16), part.x =
    // min(20, 32 - 20) = 12, so only 12 columns are taken.
    POINT part{std::min<LONG>(SrcRect.Width(), bm.bmWidth - SrcRect.Left),
               std::min<LONG>(SrcRect.Height(), bm.bmHeight - SrcRect.Top)};
    POINT origin{SrcRect.Left, SrcRect.Top};
    POINT whole{bm.bmWidth, bm.bmHeight};
    // All three points are converted to the memory DC's logical units before they size the blit.
    DPtoLP(source, &part, 1);
    DPtoLP(source, &origin, 1);
    DPtoLP(source, &whole, 1);
    // An empty SrcRect such as TRect() gives part (0, 0), which falls back to the whole bitmap
    // from origin (0, 0).
    if (part.x <= 0 || part.y <= 0) part = whole;
    // A zero width or height on either side keeps the block's own size, so nothing is stretched.
    if (W == 0 || H == 0) {
        W = part.x;
        H = part.y;
    }
    // The class library's masked blit leaves the bitmap itself untouched.
    TransparentStretchFromDC(DC, Bounds(X, Y, W, H), source, Bounds(origin.x, origin.y, part.x, part.y), Key);
}

void DrawTransparentBitmap(HDC DC, HBITMAP Bitmap, int X, int Y, TColor Color) {
    // An empty SrcRect with size 0 x 0 means the whole bitmap at its own size. Color goes to GDI
    // without ColorToRGB.
    TransparentStretchBlit(DC, Bitmap, X, Y, 0, 0, TRect(), static_cast<COLORREF>(Color));
}

void TransparentCanvasDraw(TCanvas* Canvas, int X, int Y, int W, int H, const TRect& SrcRect, TBitmap* Bitmap,
                           TColor Color, TTransparentKey Key) {
    // A null or empty bitmap draws nothing, whatever the key mode.
    if (!Bitmap || Bitmap->Empty()) return;
    // tkPlain skips the clNone, clDefault and flag handling below. Only ColorToRGB is applied.
    if (Key == tkPlain) {
        TransparentStretchBlit(Canvas->Handle(), Bitmap->Handle(), X, Y, W, H, SrcRect,
                               static_cast<COLORREF>(ColorToRGB(Color)));
        return;
    }
    // For clNone the block is copied into a temporary bitmap so that Draw and StretchDraw, which
    // take whole bitmaps, show only that block, opaque. An empty SrcRect copies the whole bitmap.
    if (Color == clNone) {
        const TRect block = SrcRect.Width() != 0 && SrcRect.Height() != 0
                                ? SrcRect
                                : TRect(0, 0, Bitmap->Width(), Bitmap->Height());
        TBitmap copy;
        copy.SetSize(block.Width(), block.Height());
        copy.Canvas()->CopyRect(TRect(0, 0, block.Width(), block.Height()), Bitmap->Canvas(), block);
        if (W != 0 && H != 0)
            Canvas->StretchDraw(TRect(X, Y, X + W, Y + H), &copy);
        else
            Canvas->Draw(X, Y, &copy);
        return;
    }
    // Only tkBottomLeftDefault turns clDefault into the bottom-left pixel. Under tkNoDefault,
    // clDefault reaches ResolveKey like any other colour.
    const TColor key = Key == tkBottomLeftDefault && Color == clDefault ? GetTransparentColor(Bitmap) : Color;
    TransparentStretchBlit(Canvas->Handle(), Bitmap->Handle(), X, Y, W, H, SrcRect, ResolveKey(key));
}

void StretchBitmapRectTransparent(TCanvas* Canvas, int X, int Y, int W, int H, const TRect& SrcRect,
                                  TBitmap* Bitmap, TColor Color) {
    TransparentCanvasDraw(Canvas, X, Y, W, H, SrcRect, Bitmap, Color, tkBottomLeftDefault);
}

void DrawBitmapRectTransparent(TCanvas* Canvas, int X, int Y, const TRect& SrcRect, TBitmap* Bitmap,
                               TColor Color) {
    // W and H of 0 draw the SrcRect block at its own size.
    TransparentCanvasDraw(Canvas, X, Y, 0, 0, SrcRect, Bitmap, Color, tkBottomLeftDefault);
}

void DrawBitmapTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor Color) {
    // TRect() with size 0 x 0 selects the whole bitmap at its own size.
    TransparentCanvasDraw(Canvas, X, Y, 0, 0, TRect(), Bitmap, Color, tkBottomLeftDefault);
}

void PaintGlyph(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, int Index, int Count) {
    // Count below 1 would divide by zero on the next line.
    if (!Bitmap || Bitmap->Empty() || Count < 1) return;
    // Integer division: a 50-pixel strip of 3 cells gives w = 16, so the cells are columns 0..16,
    // 16..32 and 32..48, and the last 2 columns are never drawn.
    const int w = Bitmap->Width() / Count;
    const int h = Bitmap->Height();
    TBitmap cell;
    cell.SetSize(w, h);
    // Index counts from 1. With w = 16, Index 2 copies source columns 16..32 into the cell's
    // 0..16.
    cell.Canvas()->CopyRect(TRect(0, 0, w, h), Bitmap->Canvas(), TRect(w * (Index - 1), 0, w * Index, h));
    // The key is the cell's own bottom-left pixel, so each cell of the strip may use a different
    // transparent colour.
    DrawBitmapTransparent(Canvas, X, Y, &cell, GetTransparentColor(&cell));
}

int32_t CreateRFromBmp(TBitmap* Bitmap, std::vector<uint8_t>& Data) {
    if (!Bitmap || Bitmap->Empty()) return 0;
    TCanvas* canvas = Bitmap->Canvas();
    // The key is the second row from the bottom, unlike GetTransparentColor.
    const TColor key = canvas->Pixels(0, Bitmap->Height() - 2);
    // Pixels that differ from the key are the ones inside the region. The lambda captures canvas
    // and key by reference and is used only during this call.
    return ScanRegionData(
        Bitmap->Width(), Bitmap->Height(), [&](int x, int y) { return canvas->Pixels(x, y) != key; }, Data);
}
