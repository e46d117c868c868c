// Pixel read-back for tests.
#include "tests/support/Pixels.h"

#include <algorithm>
#include <cstdlib>

TColor TPixelImage::At(int x, int y) const {
    uint32_t rgb = Rgb(x, y);
    // Rgb holds red in the high byte, while RGB puts red in the low byte: 0x2080C0 becomes
    // 0xC08020.
    return static_cast<TColor>(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

TPixelImage CaptureDC(HDC dc, const TRect& r) {
    TPixelImage image;
    image.Width = r.Width();
    image.Height = r.Height();
    // An empty or inverted rectangle gives an image with no pixels.
    if (image.Width <= 0 || image.Height <= 0) return image;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.Width;
    // A negative height makes the section top-down, so row 0 of bits is the top row, as Rgb
    // indexes it.
    info.bmiHeader.biHeight = -image.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, image.Width, image.Height, dc, r.Left, r.Top, SRCCOPY);
    // The copy must be complete before its bits are read directly from memory.
    GdiFlush();
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    image.Pixels.assign(pixels, pixels + static_cast<size_t>(image.Width) * image.Height);
    // The top byte of a 32-bit BI_RGB pixel is unused and may hold anything, so it is cleared to
    // let equal colours compare equal.
    for (uint32_t& p : image.Pixels) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
    return image;
}

TPixelImage CaptureBitmap(TBitmap* bitmap) {
    return CaptureDC(bitmap->Canvas()->Handle(), Rect(0, 0, bitmap->Width(), bitmap->Height()));
}

TPixelImage CaptureWindow(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return CaptureWindow(window, client);
}

TPixelImage CaptureWindow(HWND window, const TRect& r) {
    // Pending paint is done first, so the capture shows what the window currently draws.
    UpdateWindow(window);
    GdiFlush();
    HDC dc = GetDC(window);
    TPixelImage image = CaptureDC(dc, r);
    ReleaseDC(window, dc);
    return image;
}

int DifferingPixels(const TPixelImage& a, const TPixelImage& b) {
    // Example: a 10x10 image against a 10x12 one answers 120.
    if (a.Width != b.Width || a.Height != b.Height) return std::max(a.Width * a.Height, b.Width * b.Height);
    int differing = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i)
        if (a.Pixels[i] != b.Pixels[i]) ++differing;
    return differing;
}

bool SameColor(TColor a, TColor b, int tolerance) {
    a = ColorToRGB(a);
    b = ColorToRGB(b);
    // Each of the three low bytes compares on its own: with tolerance 2, 0x102030 matches 0x122131
    // but not 0x132030.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

int CountColor(const TPixelImage& image, const TRect& r, TColor color, int tolerance) {
    int count = 0;
    // The loop bounds do the clipping, so r may reach past the image or start at negative
    // coordinates.
    for (int y = std::max<int>(r.Top, 0); y < std::min<int>(r.Bottom, image.Height); ++y)
        for (int x = std::max<int>(r.Left, 0); x < std::min<int>(r.Right, image.Width); ++x)
            if (SameColor(image.At(x, y), color, tolerance)) ++count;
    return count;
}

TRect InkBounds(const TPixelImage& image, TColor background, int tolerance) {
    // Left and Top start at the far edges and Right and Bottom at 0, so the first ink pixel sets
    // every side.
    TRect bounds(image.Width, image.Height, 0, 0);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            if (!SameColor(image.At(x, y), background, tolerance)) {
                bounds.Left = std::min<LONG>(bounds.Left, x);
                bounds.Top = std::min<LONG>(bounds.Top, y);
                bounds.Right = std::max<LONG>(bounds.Right, x + 1);
                bounds.Bottom = std::max<LONG>(bounds.Bottom, y + 1);
            }
    // Right stays 0 only when no pixel differed from the background.
    if (bounds.Right == 0) return TRect();
    return bounds;
}

TRect BoundsOf(const TPixelImage& image, const TRect& r, TColor color) {
    // Starting with Right below Left makes Found answer false when nothing matches; a single pixel
    // at (3,4) gives (3,4,3,4), edges inclusive.
    TRect b(r.Right, r.Bottom, r.Left - 1, r.Top - 1);
    for (int y = std::max<int>(0, r.Top); y < std::min<int>(image.Height, r.Bottom); ++y)
        for (int x = std::max<int>(0, r.Left); x < std::min<int>(image.Width, r.Right); ++x)
            if (image.At(x, y) == color) {
                b.Left = std::min<int>(b.Left, x), b.Top = std::min<int>(b.Top, y);
                b.Right = std::max<int>(b.Right, x), b.Bottom = std::max<int>(b.Bottom, y);
            }
    return b;
}
