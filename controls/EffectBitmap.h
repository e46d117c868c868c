// The control library's pixel engine. A 24-bit top-down DIB section
// on which controls run plain byte effects (noise, colour mixing, blurs,
// gradients, cross-fades, a wave distortion) before drawing it back.
//
// Pixel layout every caller relies on: row y starts at PixelBits + y * stride
// with stride = 3 * Width + Width mod 4 (3 * Width rounded up to 4); pixel x
// of a row is the bytes blue, green, red at 3x. As a 32-bit value a pixel is
// blue in bits 0-7, green 8-15, red 16-23: it is not a TColor.
//
// No operation checks coordinates: callers keep them inside the bitmap(s),
// except where an operation says it clips.
#pragma once

#include <windows.h>

#include <cstdint>

#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"
#include "vcl/System.h"

// Makes a 24-bit top-down DIB section of Width x Height: fills Header (and
// Info, its copy with one zero colour entry) and returns the section with
// its first pixel byte in Bits. Raises EOutOfResources when the system
// cannot make it. Shared with BitmapHelpers' TFBitmap, which keeps the same form.
HBITMAP CreateTopDownDIB(int Width, int Height, BITMAPINFOHEADER& Header, BITMAPINFO& Info, uint8_t*& Bits);

enum TGradKind { gdRight, gdLeft, gdTop, gdBottom, gdVCenter, gdHCenter };
const TEnumInfo& EnumInfoOf(TGradKind);

class TEffectBmp : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // Uninitialised pixels. Raises EOutOfResources when the system cannot
    // make the DIB section (every operation needs PixelBits).
    TEffectBmp(int Width, int Height);
    // A converted copy of any bitmap's pixels.
    explicit TEffectBmp(HBITMAP BitmapHandle);
    // A copy of another effect bitmap.
    explicit TEffectBmp(const TEffectBmp* Source);
    TEffectBmp(const TEffectBmp&) = delete;
    TEffectBmp& operator=(const TEffectBmp&) = delete;

    static int RowStride(int Width) { return 3 * Width + Width % 4; }

    uint8_t* GetLine(int y) const { return PixelBits + y * RowStride(PixelWidth); }
    void GetScanLine(int y, uint8_t* Dest) const;
    void SetLine(int y, const uint8_t* Source);
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t Value);

    // Drawing onto a device context; the bitmap is not changed.
    void Draw(HDC DC, int X, int Y) const;
    void Stretch(HDC DC, int X, int Y, int W, int H) const;
    // The W x H block at (SrcX, SrcY), unscaled and unmirrored, at (X, Y).
    void DrawRect(HDC DC, int X, int Y, int SrcX, int SrcY, int W, int H) const;
    void TileDraw(HDC DC, int X, int Y, int W, int H) const;

    // Geometry and copying.
    void Flip();
    void Flop();
    void Tile(TEffectBmp* Dest) const;
    // Nearest-neighbour scaling into the whole of Dest: source pixel (x, y)
    // covers the block from (trunc(x * kx), trunc(y * ky)), trunc(kx) + 1
    // columns by trunc(ky) + 1 rows, k = (DestSize - 1) / Size, later pixels
    // winning; a Dest pixel no block reaches repeats the nearest one reached.
    void Resize(TEffectBmp* Dest) const;
    // R.Right and R.Bottom are inclusive; only this bitmap's right and bottom
    // edges clip.
    void CopyRect(const TEffectBmp* Source, const TRect& R, int X, int Y);

    // Effects, in place. Rectangles are inclusive and not clipped.
    void AddColorNoise(int N);
    void AddMiddleColor(TColor Color);
    void AddMiddleColorInRect(TColor Color, const TRect& R);
    void SplitBlur(int N);
    void MaskSplitBlur(const TEffectBmp* Mask, int N);
    void Blur(int N);
    void Wave(int XDiv, int YDiv, int RatioVal);
    void MiddleBMP(const TEffectBmp* Other);
    // Raise EZeroDivide when the kind's step divisor is 0 (see EffectBitmap.cpp).
    void AddGradColor(TColor Color, TGradKind Kind);
    void AddGradBMP(const TEffectBmp* Other, TGradKind Kind);
    void Morph(const TEffectBmp* Other, double Amount);
    void MorphRect(const TEffectBmp* Other, double Amount, const TRect& R, int X, int Y);

    HBITMAP DibHandle = nullptr;  // dib_'s
    int PixelWidth = 0;
    int PixelHeight = 0;
    int ByteSize = 0;
    uint8_t* PixelBits = nullptr;
    BITMAPINFOHEADER Header{};
    BITMAPINFO Info{};

private:
    TGdiObject<HBITMAP> dib_;

    void CreateSection(int Width, int Height);
    bool SameSize(const TEffectBmp* Other) const;
    // The gradient blend towards a colour (Other null) or another bitmap.
    void Gradient(uint32_t Color, const TEffectBmp* Other, TGradKind Kind);
};
