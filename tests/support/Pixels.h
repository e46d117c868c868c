// Pixel read-back for tests: copies of what a bitmap, a device context or a
// window shows, as plain RGB values, and tolerant comparisons (fonts and
// anti-aliasing differ between machines).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "vcl/Graphics.h"

// An image as 0x00RRGGBB values, rows from the top.
struct TPixelImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    // The pixel as a TColor (red in the low byte), as GDI reports colours.
    TColor At(int x, int y) const;
    uint32_t Rgb(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// What r of dc shows (the DC must allow BitBlt from it).
TPixelImage CaptureDC(HDC dc, const TRect& r);
// The whole bitmap.
TPixelImage CaptureBitmap(TBitmap* bitmap);
// The window's client area as it is on the screen (after UpdateWindow).
TPixelImage CaptureWindow(HWND window);
// r of the window's client area as it is on the screen.
TPixelImage CaptureWindow(HWND window, const TRect& r);

// Pixels that differ between two images of one size (all of them when the
// sizes differ).
int DifferingPixels(const TPixelImage& a, const TPixelImage& b);

// Each of red, green and blue within tolerance.
bool SameColor(TColor a, TColor b, int tolerance = 0);
// Pixels in r (clipped to the image) within tolerance of color.
int CountColor(const TPixelImage& image, const TRect& r, TColor color, int tolerance = 0);
// The smallest rectangle holding every pixel that differs from background
// by more than tolerance; empty (0,0,0,0) when there is none.
TRect InkBounds(const TPixelImage& image, TColor background, int tolerance = 0);
// The box of every pixel of exactly color inside r (clipped to the image),
// right and bottom inclusive; Right < Left when there is none.
TRect BoundsOf(const TPixelImage& image, const TRect& r, TColor color);
// Whether BoundsOf found a pixel.
inline bool Found(const TRect& bounds) { return bounds.Right >= bounds.Left; }
