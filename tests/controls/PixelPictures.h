// Small helpers for the pixel tests: bitmaps from text pictures, stored
// region values of masks, grey effect bitmaps, and region comparison.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "controls/EffectBitmap.h"
#include "controls/TransparentDrawing.h"
#include "vcl/Streams.h"
#include "vcl/Graphics.h"

namespace pixels {

// A TBitmap drawn from rows of characters, each mapped to a colour by
// palette ("#" and "." and so on); all rows have the same length.
struct TPaletteEntry {
    char Key;
    TColor Color;
};
inline void Paint(TBitmap& bitmap, const std::vector<std::string>& rows,
                  std::initializer_list<TPaletteEntry> palette) {
    bitmap.SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            for (const TPaletteEntry& e : palette)
                if (e.Key == rows[y][x])
                    bitmap.Canvas()->SetPixels(static_cast<int>(x), static_cast<int>(y), e.Color);
}

// "#" black, anything else white: a mask as the region scanners read it.
inline void PaintMask(TBitmap& bitmap, const std::vector<std::string>& rows) {
    Paint(bitmap, rows, {{'#', clBlack}, {'.', clWhite}});
}

// The stored "Region" value of a mask: int32 byte count, then the block as
// GetRegionData gives it.
inline std::vector<uint8_t> StoredRegion(const std::vector<std::string>& mask) {
    TBitmap bitmap;
    PaintMask(bitmap, mask);
    std::vector<uint8_t> scanned;
    CreateRgnFromBmp(&bitmap, scanned);
    HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(scanned.size()),
                               reinterpret_cast<const RGNDATA*>(scanned.data()));
    TMemoryStream stream;
    WriteRegionData(&stream, rgn);
    DeleteObject(rgn);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(bytes, bytes + stream.Size());
}

// An effect bitmap whose pixels are all the grey value g (B = G = R = g).
inline void FillGrey(TEffectBmp& bmp, uint8_t g) {
    for (int y = 0; y < bmp.PixelHeight; ++y)
        for (int x = 0; x < bmp.PixelWidth; ++x) bmp.SetPixel(x, y, g | (g << 8) | (g << 16));
}

inline uint8_t Blue(uint32_t pixel) { return static_cast<uint8_t>(pixel); }
inline uint8_t Green(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 8); }
inline uint8_t Red(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 16); }

// The region of a list of rectangles (left, top, right, bottom); caller
// deletes it.
inline HRGN RegionOf(std::initializer_list<RECT> rects) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(rgn, rgn, part, RGN_OR);
        DeleteObject(part);
    }
    return rgn;
}

// True when the region data block describes the same area as expected.
inline bool SameRegion(const std::vector<uint8_t>& data, HRGN expected) {
    HRGN made = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                reinterpret_cast<const RGNDATA*>(data.data()));
    const bool same = made && EqualRgn(made, expected);
    if (made) DeleteObject(made);
    return same;
}

}  // namespace pixels
