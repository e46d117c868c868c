// Transparent bitmap drawing (whole, a source block, stretched),
// one cell of a horizontal glyph strip, and region data from a bitmap whose
// key-coloured pixels are outside.
//
// Key colours of the canvas entries: clNone draws the bitmap opaque;
// clDefault names the bitmap's bottom-left pixel; any other value has its
// palette-relative flag (0x02000000) cleared and is resolved with
// ColorToRGB, and pixels of exactly that colour are left out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "vcl/Graphics.h"

// The bitmap's pixel at column 0, row Height - 1.
TColor GetTransparentColor(TBitmap* Bitmap);

// The transparent blit: the SrcRect block of the bitmap at (X, Y) stretched
// to W x H on DC, the destination showing where the block has the colour
// Key. The block is limited to the bitmap; an empty block means the whole
// bitmap, and W or H 0 means the block's own size. The bitmap is unchanged.
void TransparentStretchBlit(HDC DC, HBITMAP Bitmap, int X, int Y, int W, int H, const TRect& SrcRect,
                            COLORREF Key);

// The whole bitmap at its own size; Color is a plain RGB key. Nothing in
// the program calls this yet.
void DrawTransparentBitmap(HDC DC, HBITMAP Bitmap, int X, int Y, TColor Color);

void StretchBitmapRectTransparent(TCanvas* Canvas, int X, int Y, int W, int H, const TRect& SrcRect,
                                  TBitmap* Bitmap, TColor Color);
// Nothing in the program calls this yet.
void DrawBitmapRectTransparent(TCanvas* Canvas, int X, int Y, const TRect& SrcRect, TBitmap* Bitmap,
                               TColor Color);
void DrawBitmapTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor Color);

// How a canvas draw reads its key colour.
enum TTransparentKey {
    // clNone draws opaque, clDefault names the bottom-left pixel, any other
    // value is resolved as above (this unit's canvas entries).
    tkBottomLeftDefault,
    // The same, but clDefault is an ordinary value (BitmapHelpers' entry).
    tkNoDefault,
    // No value is special: the colour resolved with ColorToRGB is handed to
    // GDI as it is (the flat style's DrawTransparentBmp).
    tkPlain,
};

// The one implementation of the canvas entries: the transparent blit of the
// SrcRect block of Bitmap to (X, Y, W, H) on Canvas, its key read by Key.
// Nothing for an empty bitmap.
void TransparentCanvasDraw(TCanvas* Canvas, int X, int Y, int W, int H, const TRect& SrcRect, TBitmap* Bitmap,
                           TColor Color, TTransparentKey Key);

// Cell Index (from 1) of a horizontal strip of Count cells at (X, Y), keyed
// on the cell's bottom-left pixel. Nothing for an empty bitmap.
void PaintGlyph(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, int Index, int Count);

// Region data (see BitmapHelpers' ScanRegionData) of the pixels that differ from
// the key at column 0, row Height - 2. Returns the byte size of Data, or 0
// with Data untouched for an empty bitmap.
int32_t CreateRFromBmp(TBitmap* Bitmap, std::vector<uint8_t>& Data);
