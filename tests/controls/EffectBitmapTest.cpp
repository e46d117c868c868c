// The effect bitmap: layout, construction, drawing back to GDI, geometry and
// the byte arithmetic of every effect on small bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "controls/EffectBitmap.h"
#include "PixelPictures.h"
#include "vcl/SysUtils.h"

using namespace pixels;

namespace {

// Pixel value that tells its position apart: red = x, green = y, blue = 7.
uint32_t Tag(int x, int y) { return 7 | (y << 8) | (x << 16); }

void FillTagged(TEffectBmp& bmp) {
    for (int y = 0; y < bmp.PixelHeight; ++y)
        for (int x = 0; x < bmp.PixelWidth; ++x) bmp.SetPixel(x, y, Tag(x, y));
}

void ExpectSame(const TEffectBmp& a, const TEffectBmp& b) {
    ASSERT_EQ(a.PixelWidth, b.PixelWidth);
    ASSERT_EQ(a.PixelHeight, b.PixelHeight);
    for (int y = 0; y < a.PixelHeight; ++y)
        for (int x = 0; x < a.PixelWidth; ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

// The colour a TBitmap canvas shows for an effect-bitmap pixel value.
TColor AsColor(uint32_t pixel) {
    return static_cast<TColor>(Red(pixel) | (Green(pixel) << 8) | (Blue(pixel) << 16));
}

}  // namespace

TEST(EffectBitmapLayout, StrideHeaderAndPixelBytes) {
    const struct { int width, stride; } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {8, 24}};
    for (const auto& c : cases) {
        TEffectBmp bmp(c.width, 3);
        EXPECT_EQ(TEffectBmp::RowStride(c.width), c.stride);
        EXPECT_EQ(bmp.ByteSize, 3 * c.stride);
        EXPECT_EQ(bmp.GetLine(2) - bmp.GetLine(0), 2 * c.stride);
        EXPECT_EQ(bmp.Info.bmiHeader.biHeight, -3);  // top-down
        EXPECT_EQ(bmp.Info.bmiHeader.biBitCount, 24);
    }

    TEffectBmp bmp(5, 1);
    std::memset(bmp.PixelBits, 0xAB, bmp.ByteSize);
    uint8_t row[15];
    for (int i = 0; i < 15; ++i) row[i] = static_cast<uint8_t>(i);
    bmp.SetLine(0, row);
    EXPECT_EQ(bmp.PixelBits[15], 0xAB) << "the row's padding byte is not written";

    bmp.SetPixel(1, 0, 0xFF112233);
    EXPECT_EQ(bmp.GetPixel(1, 0), 0x112233u);
    EXPECT_EQ(bmp.GetLine(0)[3], 0x33) << "blue is the low byte";
    EXPECT_EQ(bmp.GetLine(0)[5], 0x11);
}

TEST(EffectBitmapLayout, CreatedFromBitmapHandlesAndCopies) {
    TBitmap source;
    Paint(source, {"RG.", "..B"}, {{'R', clRed}, {'G', clLime}, {'B', clBlue}, {'.', clWhite}});
    TEffectBmp fromDib(source.Handle());
    ASSERT_EQ(fromDib.PixelWidth, 3);
    ASSERT_EQ(fromDib.PixelHeight, 2);
    EXPECT_EQ(fromDib.GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(fromDib.GetPixel(1, 0), 0x00FF00u);
    EXPECT_EQ(fromDib.GetPixel(2, 1), 0x0000FFu);
    EXPECT_EQ(fromDib.GetPixel(2, 0), 0xFFFFFFu);

    // A device-dependent, bottom-up bitmap converts the same way.
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 3, 2);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, ddb);
    BitBlt(mem, 0, 0, 3, 2, source.Canvas()->Handle(), 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    TEffectBmp fromDdb(ddb);
    DeleteObject(ddb);
    ExpectSame(fromDdb, fromDib);

    TEffectBmp copy(&fromDib);
    ExpectSame(copy, fromDib);
    copy.SetPixel(0, 0, 0);
    EXPECT_EQ(fromDib.GetPixel(0, 0), 0xFF0000u) << "the copy has pixels of its own";
}

TEST(EffectBitmapDrawing, DrawAndStretchLandWhereAsked) {
    TEffectBmp bmp(4, 5);
    FillTagged(bmp);
    TBitmap target;
    target.SetSize(20, 20);
    HDC dc = target.Canvas()->Handle();

    bmp.Draw(dc, 2, 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(target.Canvas()->Pixels(2 + x, 3 + y), AsColor(Tag(x, y)));

    bmp.Stretch(dc, 10, 0, 8, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(target.Canvas()->Pixels(10 + x, y), AsColor(Tag(x / 2, y / 2)));
}

// Every block of a small bitmap, the ones touching its corners included,
// lands unmirrored and unshifted with nothing drawn around it.
TEST(EffectBitmapDrawing, DrawRectCopiesEveryBlock) {
    const int width = 5, height = 6;
    TEffectBmp bmp(width, height);
    FillTagged(bmp);
    TBitmap target;
    target.SetSize(width + 10, height + 10);
    const int X = 5, Y = 6;
    int blocks = 0;
    std::vector<std::string> wrong;  // "srcX,srcY WxH" of each block that came out wrong
    for (int srcY = 0; srcY < height; ++srcY)
        for (int srcX = 0; srcX < width; ++srcX)
            for (int h = 1; srcY + h <= height; ++h)
                for (int w = 1; srcX + w <= width; ++w) {
                    ++blocks;
                    target.Canvas()->Brush()->SetColor(clWhite);
                    target.Canvas()->FillRect(TRect(0, 0, target.Width(), target.Height()));
                    bmp.DrawRect(target.Canvas()->Handle(), X, Y, srcX, srcY, w, h);
                    const TEffectBmp shown(target.Handle());
                    bool same = true;
                    for (int y = -1; y <= h; ++y)
                        for (int x = -1; x <= w; ++x) {
                            const bool inside = x >= 0 && y >= 0 && x < w && y < h;
                            const uint32_t expected = inside ? Tag(srcX + x, srcY + y) : 0xFFFFFFu;
                            same = same && shown.GetPixel(X + x, Y + y) == expected;
                        }
                    if (!same)
                        wrong.push_back(std::to_string(srcX) + "," + std::to_string(srcY) + " " +
                                        std::to_string(w) + "x" + std::to_string(h));
                }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << blocks << " blocks wrong, the first "
                               << (wrong.empty() ? "" : wrong[0]);
    EXPECT_EQ(blocks, 315);  // 15 column spans times 21 row spans
}

TEST(EffectBitmapDrawing, TileDrawRepeatsFromTheTopLeft) {
    TEffectBmp bmp(3, 2);
    FillTagged(bmp);
    TBitmap target;
    target.SetSize(20, 12);
    bmp.TileDraw(target.Canvas()->Handle(), 1, 2, 11, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(target.Canvas()->Pixels(1 + x, 2 + y), AsColor(Tag(x % 3, y % 2)));
    EXPECT_EQ(target.Canvas()->Pixels(12, 2), clWhite);
    EXPECT_EQ(target.Canvas()->Pixels(1, 9), clWhite);
}

TEST(EffectBitmapGeometry, FlipFlopTileAndCopyRect) {
    TEffectBmp bmp(3, 3);
    FillTagged(bmp);
    TEffectBmp original(&bmp);

    bmp.Flip();
    EXPECT_EQ(bmp.GetPixel(0, 1), Tag(2, 1));
    EXPECT_EQ(bmp.GetPixel(1, 1), Tag(1, 1));
    bmp.Flip();
    ExpectSame(bmp, original);

    bmp.Flop();
    EXPECT_EQ(bmp.GetPixel(2, 0), Tag(2, 2));
    EXPECT_EQ(bmp.GetPixel(2, 1), Tag(2, 1)) << "the middle row of an odd height stays";
    EXPECT_EQ(bmp.GetPixel(2, 2), Tag(2, 0));

    TEffectBmp tiled(7, 4);
    original.Tile(&tiled);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(tiled.GetPixel(x, y), Tag(x % 3, y % 3));

    // Rectangle (1, 0, 9, 1) inclusive, clipped at column 2 of the target;
    // the source block starts at (4, 2).
    TEffectBmp target(3, 3);
    FillGrey(target, 0);
    TEffectBmp source(7, 4);
    FillTagged(source);
    target.CopyRect(&source, TRect(1, 0, 9, 1), 4, 2);
    EXPECT_EQ(target.GetPixel(0, 0), 0u);
    EXPECT_EQ(target.GetPixel(1, 0), Tag(4, 2));
    EXPECT_EQ(target.GetPixel(2, 0), Tag(5, 2));
    EXPECT_EQ(target.GetPixel(2, 1), Tag(5, 3));
    EXPECT_EQ(target.GetPixel(1, 2), 0u);
}

TEST(EffectBitmapGeometry, ResizeWritesEveryDestinationPixel) {
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{2, 2, 4, 4}, {2, 3, 5, 7}, {3, 1, 8, 3}, {5, 4, 2, 2}, {4, 4, 4, 4}, {1, 1, 3, 2}};
    for (const auto& c : cases) {
        TEffectBmp source(c.sw, c.sh);
        FillTagged(source);
        TEffectBmp dest(c.dw, c.dh);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) dest.SetPixel(x, y, 0xEEEEEE);  // never a tag
        source.Resize(&dest);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                const uint32_t p = dest.GetPixel(x, y);
                ASSERT_NE(p, 0xEEEEEEu)
                    << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh << " at " << x << "," << y;
                // Nearest neighbour: monotonic and within the source.
                const int sx = Red(p), sy = Green(p);
                ASSERT_LT(sx, c.sw);
                ASSERT_LT(sy, c.sh);
                if (x > 0) {
                    ASSERT_GE(sx, Red(dest.GetPixel(x - 1, y)));
                }
                if (y > 0) {
                    ASSERT_GE(sy, Green(dest.GetPixel(x, y - 1)));
                }
            }
        // The last source pixel always reaches the far corner; the first
        // keeps the near one only when it is not overwritten, which needs a
        // scale of at least 1 ((DestSize - 1) / Size; 4 to 4 is 0.75).
        EXPECT_EQ(dest.GetPixel(c.dw - 1, c.dh - 1), Tag(c.sw - 1, c.sh - 1));
        if (c.dw - 1 >= c.sw && c.dh - 1 >= c.sh) {
            EXPECT_EQ(dest.GetPixel(0, 0), Tag(0, 0));
        }
    }
}

// Where the plain scaling (k = (DestSize - 1) / Size, each source pixel
// written to trunc(x * k) and the trunc(k) pixels after it, later writes
// winning) already reaches every destination pixel, the result is the same.
TEST(EffectBitmapGeometry, ResizeAgreesWithPlainScalingWhereThatCoversAll) {
    const struct {
        int sw, sh, dw, dh;
        std::vector<int> columns, rows;  // the source column (row) of each destination one
    } cases[] = {
        {3, 2, 7, 5, {0, 0, 1, 1, 2, 2, 2}, {0, 0, 1, 1, 1}},
        {4, 1, 9, 3, {0, 0, 1, 1, 2, 2, 3, 3, 3}, {0, 0, 0}},
        // 2 to 4: the scaling writes columns 0, 1, 1 and leaves the last one,
        // which repeats its neighbour.
        {2, 2, 4, 4, {0, 1, 1, 1}, {0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        TEffectBmp source(c.sw, c.sh);
        FillTagged(source);
        TEffectBmp dest(c.dw, c.dh);
        source.Resize(&dest);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                ASSERT_EQ(dest.GetPixel(x, y), Tag(c.columns[x], c.rows[y]))
                    << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh << " at " << x << "," << y;
    }
}

namespace {

// The scaling as written: k = (DestSize - 1) / Size in reals, every source
// pixel (rows outer, columns inner) written to the block of trunc(k) + 1
// pixels from trunc(x * k), later writes winning. -1 marks a pixel it never
// writes.
std::vector<std::vector<int>> ScaledPixels(int sw, int sh, int dw, int dh) {
    std::vector<std::vector<int>> out(dh, std::vector<int>(dw, -1));
    const double kx = static_cast<double>(dw - 1) / sw, ky = static_cast<double>(dh - 1) / sh;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int dy = 0; dy <= static_cast<int>(ky); ++dy)
                for (int dx = 0; dx <= static_cast<int>(kx); ++dx)
                    out.at(static_cast<int>(y * ky) + dy).at(static_cast<int>(x * kx) + dx) = y * sw + x;
    return out;
}

}  // namespace

TEST(EffectBitmapGeometry, ResizeFollowsTheScalingAndFillsWhatItLeaves) {
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{2, 2, 4, 4},  {2, 3, 5, 7},  {3, 1, 8, 3},   {5, 4, 2, 2},  {4, 4, 4, 4}, {1, 1, 3, 2},
                 {3, 3, 10, 5}, {7, 5, 3, 11}, {10, 10, 3, 3}, {6, 2, 17, 9}, {1, 4, 1, 1}, {9, 7, 16, 13}};
    for (const auto& c : cases) {
        TEffectBmp source(c.sw, c.sh);
        FillTagged(source);
        TEffectBmp dest(c.dw, c.dh);
        source.Resize(&dest);
        const auto scaled = ScaledPixels(c.sw, c.sh, c.dw, c.dh);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                // An unwritten pixel takes the nearest written one (the
                // written pixels are whole columns times whole rows).
                int best = -1, bestDistance = 0;
                for (int v = 0; v < c.dh; ++v)
                    for (int u = 0; u < c.dw; ++u) {
                        const int d = (u - x) * (u - x) + (v - y) * (v - y);
                        if (scaled[v][u] >= 0 && (best < 0 || d < bestDistance)) {
                            best = scaled[v][u];
                            bestDistance = d;
                        }
                    }
                ASSERT_EQ(dest.GetPixel(x, y), Tag(best % c.sw, best / c.sw))
                    << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh << " at " << x << "," << y
                    << (scaled[y][x] < 0 ? " (not written by the scaling)" : "");
            }
    }
}

TEST(EffectBitmapEffects, NoiseDrawsRedGreenBlueInOrder) {
    TEffectBmp one(1, 1);
    FillGrey(one, 100);
    one.AddColorNoise(1);
    EXPECT_EQ(one.GetPixel(0, 0), 0x646464u) << "amplitude 1 changes nothing";

    TEffectBmp bmp(2, 1);
    FillGrey(bmp, 100);
    std::srand(1234);
    bmp.AddColorNoise(40);
    std::srand(1234);
    for (int x = 0; x < 2; ++x) {
        const int r = static_cast<int>(std::rand() * 40LL / (RAND_MAX + 1LL));
        const int g = static_cast<int>(std::rand() * 40LL / (RAND_MAX + 1LL));
        const int b = static_cast<int>(std::rand() * 40LL / (RAND_MAX + 1LL));
        EXPECT_EQ(Red(bmp.GetPixel(x, 0)), 100 + r - 20);
        EXPECT_EQ(Green(bmp.GetPixel(x, 0)), 100 + g - 20);
        EXPECT_EQ(Blue(bmp.GetPixel(x, 0)), 100 + b - 20);
    }

    TEffectBmp bright(1, 1);
    FillGrey(bright, 250);
    std::srand(99);
    bright.AddColorNoise(200);
    for (int shift = 0; shift < 24; shift += 8) {
        const int v = (bright.GetPixel(0, 0) >> shift) & 0xFF;
        EXPECT_TRUE(v >= 150 && v <= 255) << v;  // clamped, never wrapped
    }
}

TEST(EffectBitmapEffects, MiddleColourWholeAndInRect) {
    TEffectBmp bmp(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) bmp.SetPixel(x, y, 10 | (20 << 8) | (31 << 16));
    TEffectBmp part(&bmp);

    bmp.AddMiddleColor(clRed);
    EXPECT_EQ(bmp.GetPixel(2, 1), static_cast<uint32_t>(5 | (10 << 8) | (143 << 16)));

    part.AddMiddleColorInRect(clBlue, TRect(1, 1, 2, 1));  // right and bottom inclusive
    EXPECT_EQ(part.GetPixel(0, 1), static_cast<uint32_t>(10 | (20 << 8) | (31 << 16)));
    EXPECT_EQ(part.GetPixel(1, 1), static_cast<uint32_t>(132 | (10 << 8) | (15 << 16)));
    EXPECT_EQ(part.GetPixel(2, 1), static_cast<uint32_t>(132 | (10 << 8) | (15 << 16)));
    EXPECT_EQ(part.GetPixel(2, 0), static_cast<uint32_t>(10 | (20 << 8) | (31 << 16)));

    TEffectBmp system(1, 1);
    FillGrey(system, 0);
    system.AddMiddleColor(clBtnFace);  // a system colour is resolved first
    const uint32_t face = static_cast<uint32_t>(ColorToRGB(clBtnFace));
    EXPECT_EQ(Red(system.GetPixel(0, 0)), (face & 0xFF) >> 1);
}

TEST(EffectBitmapEffects, SplitBlurIsInPlaceWithEdgesFoldedBack) {
    // One column, rows 0 and 100: row 0 blurs to (0+100+0+100)/4 = 50; row 1
    // then reads the blurred row 0 above and itself below: (50+100+50+100)/4.
    TEffectBmp column(1, 2);
    column.SetPixel(0, 0, 0);
    column.SetPixel(0, 1, 0x646464);
    TEffectBmp masked(&column);
    TEffectBmp unchanged(&column);

    column.SplitBlur(1);
    EXPECT_EQ(column.GetPixel(0, 0), 0x323232u);
    EXPECT_EQ(column.GetPixel(0, 1), 0x4B4B4Bu);

    // Only row 1 is black in the mask: row 0 keeps 0 but still serves as a
    // neighbour.
    TEffectBmp mask(1, 2);
    mask.SetPixel(0, 0, 0xFFFFFF);
    mask.SetPixel(0, 1, 0);
    masked.MaskSplitBlur(&mask, 1);
    EXPECT_EQ(masked.GetPixel(0, 0), 0u);
    EXPECT_EQ(masked.GetPixel(0, 1), 0x323232u);

    TEffectBmp narrow(2, 2);
    FillGrey(narrow, 0);
    unchanged.MaskSplitBlur(&narrow, 1);  // wrong width: nothing
    unchanged.SplitBlur(0);
    EXPECT_EQ(unchanged.GetPixel(0, 0), 0u);
    EXPECT_EQ(unchanged.GetPixel(0, 1), 0x646464u);

    TEffectBmp single(1, 1);
    single.SetPixel(0, 0, 0x123456);
    single.SplitBlur(3);
    EXPECT_EQ(single.GetPixel(0, 0), 0x123456u);
}

// Both blurs work in place: on the row (0, 200) pixel 1 reads the blurred
// pixel 0 on its left.
TEST(EffectBitmapEffects, BlursReadTheirOwnRowAsAlreadyBlurred) {
    const struct {
        const char* name;
        void (*blur)(TEffectBmp&);
        uint8_t first, second;
    } cases[] = {
        // (0+0+200+200)/4 = 100, then (100+100+200+200)/4 = 150.
        {"split blur", [](TEffectBmp& b) { b.SplitBlur(1); }, 100, 150},
        // (0+0)/2 then (0+200)/2 = 100; then (200+100)/2 = 150 and
        // (150+200)/2 = 175: it leans towards the last neighbours.
        {"blur", [](TEffectBmp& b) { b.Blur(1); }, 100, 175},
    };
    for (const auto& c : cases) {
        TEffectBmp bmp(2, 1);
        bmp.SetPixel(0, 0, 0);
        bmp.SetPixel(1, 0, 0xC8C8C8);
        c.blur(bmp);
        EXPECT_EQ(bmp.GetPixel(0, 0), c.first * 0x010101u) << c.name;
        EXPECT_EQ(bmp.GetPixel(1, 0), c.second * 0x010101u) << c.name;
    }
}

TEST(EffectBitmapEffects, WaveDisplacesBySines) {
    TEffectBmp bmp(3, 3);
    FillTagged(bmp);
    TEffectBmp still(&bmp);
    still.Wave(0, 5, 3);
    ExpectSame(still, bmp);

    // sin(0) = 0, sin(1) = 0.84, sin(2) = 0.91: with ratio 1 a pixel reads
    // one column right (rows 1 and 2) and one row down (columns 1 and 2),
    // limited to the bitmap.
    bmp.Wave(1, 1, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bmp.GetPixel(x, y), Tag(std::min(x + (y > 0), 2), std::min(y + (x > 0), 2)))
                << x << "," << y;
}

TEST(EffectBitmapEffects, MiddleBmpAndMorphHalfToEven) {
    TEffectBmp bmp(2, 1), other(2, 1), small(1, 1);
    FillGrey(bmp, 100);
    FillGrey(other, 253);
    FillGrey(small, 0);

    TEffectBmp middle(&bmp);
    middle.MiddleBMP(&other);
    EXPECT_EQ(middle.GetPixel(1, 0), 0xB0B0B0u);  // (100 + 253) / 2 = 176
    middle.MiddleBMP(&small);
    EXPECT_EQ(middle.GetPixel(1, 0), 0xB0B0B0u) << "another size changes nothing";

    const struct {
        double amount;
        uint8_t expected;
    } cases[] = {
        {0.5, 176},               // 176.5 rounds to even
        {1.0, 253},  {1.7, 253},  // limited to 1: a copy of the other bitmap
        {-0.5, 100}, {std::numeric_limits<double>::quiet_NaN(), 100},
        {0.25, 138},  // 75 + 63.25
    };
    for (const auto& c : cases) {
        TEffectBmp m(&bmp);
        m.Morph(&other, c.amount);
        EXPECT_EQ(Red(m.GetPixel(0, 0)), c.expected) << c.amount;
        EXPECT_EQ(Blue(m.GetPixel(1, 0)), c.expected) << c.amount;
    }

    TEffectBmp rect(3, 2);
    FillGrey(rect, 100);
    TEffectBmp wide(4, 4);
    FillGrey(wide, 0);
    wide.SetPixel(3, 3, 0xFDFDFD);
    rect.MorphRect(&wide, 0.5, TRect(1, 0, 2, 1), 2, 2);  // inclusive; other's block at (2, 2)
    EXPECT_EQ(rect.GetPixel(0, 0), 0x646464u);
    EXPECT_EQ(rect.GetPixel(1, 0), 0x323232u);
    EXPECT_EQ(rect.GetPixel(2, 1), 0xB0B0B0u);
}

// With black as the colour every channel becomes round(200 * u): the table
// lists the weight of the own pixel along the direction of each kind.
TEST(EffectBitmapEffects, GradientWeightsPerKind) {
    const struct {
        TGradKind kind;
        int length;
        std::vector<int> expected;  // per column (horizontal kinds) or row
    } cases[] = {
        {gdLeft, 5, {0, 50, 100, 150, 200}},
        {gdRight, 5, {200, 150, 100, 50, 0}},
        {gdTop, 5, {0, 50, 100, 150, 200}},
        {gdBottom, 5, {200, 150, 100, 50, 0}},
        {gdVCenter, 10, {250, 200, 150, 100, 50, 0, 0, 50, 100, 150}},
        {gdVCenter, 5, {200, 100, 0, 0, 100}},
        {gdHCenter, 10, {200, 150, 100, 50, 0, 0, 50, 100, 150, 200}},
        {gdHCenter, 5, {100, 0, 0, 100, 200}},
    };
    for (const auto& c : cases) {
        const bool horizontal = c.kind == gdLeft || c.kind == gdRight || c.kind == gdVCenter;
        TEffectBmp bmp(horizontal ? c.length : 2, horizontal ? 2 : c.length);
        FillGrey(bmp, 200);
        TEffectBmp black(&bmp);
        FillGrey(black, 0);
        TEffectBmp viaBitmap(&bmp);
        bmp.AddGradColor(clBlack, c.kind);
        viaBitmap.AddGradBMP(&black, c.kind);
        for (int i = 0; i < c.length; ++i) {
            const int x = horizontal ? i : 1, y = horizontal ? 1 : i;
            const uint32_t grey = static_cast<uint32_t>(c.expected[i] * 0x010101);
            EXPECT_EQ(bmp.GetPixel(x, y), grey) << "kind " << c.kind << " length " << c.length << " at " << i;
            EXPECT_EQ(viaBitmap.GetPixel(x, y), grey)
                << "kind " << c.kind << " length " << c.length << " at " << i;
        }
    }
}

TEST(EffectBitmapEffects, GradientTowardsAColour) {
    TEffectBmp bmp(5, 1);
    FillGrey(bmp, 100);
    bmp.AddGradColor(clRed, gdLeft);
    const uint8_t red[] = {255, 216, 178, 139, 100};
    const uint8_t rest[] = {0, 25, 50, 75, 100};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(Red(bmp.GetPixel(x, 0)), red[x]) << x;
        EXPECT_EQ(Green(bmp.GetPixel(x, 0)), rest[x]) << x;
        EXPECT_EQ(Blue(bmp.GetPixel(x, 0)), rest[x]) << x;
    }

    // u = 1.25 at column 0: 100 * 1.25 - 255 * 0.25, pushed away from red.
    TEffectBmp centre(10, 1);
    FillGrey(centre, 100);
    centre.AddGradColor(clRed, gdVCenter);
    EXPECT_EQ(centre.GetPixel(0, 0), static_cast<uint32_t>(125 | (125 << 8) | (61 << 16)));
    EXPECT_EQ(centre.GetPixel(5, 0), 0xFF0000u);
    EXPECT_EQ(centre.GetPixel(6, 0), 0xFF0000u);
}

TEST(EffectBitmapEffects, GradientWithoutRoomRaisesBeforeChanging) {
    const struct {
        TGradKind kind;
        int width, height;
    } cases[] = {{gdLeft, 1, 3},   {gdRight, 1, 3},   {gdTop, 3, 1},
                 {gdBottom, 3, 1}, {gdVCenter, 2, 3}, {gdHCenter, 3, 2}};
    for (const auto& c : cases) {
        TEffectBmp bmp(c.width, c.height);
        FillGrey(bmp, 100);
        EXPECT_THROW(bmp.AddGradColor(clRed, c.kind), EZeroDivide) << c.kind;
        EXPECT_EQ(bmp.GetPixel(0, 0), 0x646464u);
    }
    TEffectBmp bmp(1, 3), other(2, 3);
    EXPECT_NO_THROW(bmp.AddGradBMP(&other, gdLeft)) << "another size ends the operation first";
}
