// Colour arithmetic, HSL conversions, hit tests, 3D frames and the canvas
// blur.
#include <gtest/gtest.h>

#include "controls/FlatColors.h"
#include "controls/ParentImage.h"
#include "controls/HslColors.h"
#include "controls/HitTests.h"
#include "controls/BitmapHelpers.h"
#include "PixelPictures.h"

TEST(ColourArithmetic, OffsetsMeansAndComposition) {
    const TColor c = 0x05102030;  // red 48, green 32, blue 16, byte 3 = 5
    EXPECT_EQ(RGBChange(c, 40, -40, 127), static_cast<TColor>(0x058F0058));
    EXPECT_EQ(RGBChange(clWhite, 10, 0, -128), static_cast<TColor>(0x7FFFFF));
    EXPECT_EQ(RGBChange(clBtnFace, 0, 0, 0), clBtnFace) << "a system colour is not resolved";

    EXPECT_EQ(MiddleColor(clBlack, clWhite), static_cast<TColor>(0x7F7F7F));
    const TColor face = ColorToRGB(clBtnFace);
    EXPECT_EQ(MiddleColor(clBtnFace, clBtnFace), face);
    EXPECT_EQ(Compose(1, 2, 3), static_cast<TColor>(0x030201));
    EXPECT_EQ(Max(-3, 2), 2);
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Min(WORD{65535}, WORD{7}), 7) << "the flat style's Min takes 16-bit unsigned values";
    EXPECT_EQ(Min(WORD{0}, WORD{65535}), 0);
}

TEST(ColourArithmetic, HslRangeConversions) {
    const struct {
        TColor color;
        int h, s, l;
    } cases[] = {
        {clWhite, 0, 0, 240},
        {clBlack, 0, 0, 0},
        {clGray, 0, 0, 120},  // 128 / 255 * 240 = 120.47
        {clRed, 0, 240, 120},
        {clLime, 80, 240, 120},  // hue 1/3 of 239 = 79.67
        {clBlue, 159, 240, 120},
        {static_cast<TColor>(0x8396A0), 26, 32, 137},  // red 160, green 150, blue 131
    };
    for (const auto& c : cases) {
        int h, s, l;
        RGBtoHSLRange(c.color, h, s, l);
        EXPECT_EQ(h, c.h) << std::hex << c.color;
        EXPECT_EQ(s, c.s) << std::hex << c.color;
        EXPECT_EQ(l, c.l) << std::hex << c.color;
    }
    // Greys and red come back exactly; other hues only nearly, because hue
    // is kept in 239 steps.
    for (TColor color : {clWhite, clBlack, clGray, clRed, clLime, clBlue, clYellow, clFuchsia, clAqua}) {
        int h, s, l;
        RGBtoHSLRange(color, h, s, l);
        const TColor back = HSLRangeToRGB(h, s, l);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR((back >> shift) & 0xFF, (color >> shift) & 0xFF, 3) << std::hex << color;
        if (color == clWhite || color == clBlack || color == clGray || color == clRed) {
            EXPECT_EQ(back, color);
        }
    }
    double h, s, l;
    RGBtoHSL(static_cast<TColor>(0x202020), h, s, l);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(HSLtoRGB(0.5, 1.5, 0.9) & 0xFF000000, 0) << "channels stay bytes even for values out of range";
}

TEST(HitTests, RoundedRectangleAndEllipse) {
    const TRect r(0, 0, 20, 10);
    const struct {
        int x, y, radius;
        bool inside;
    } rounded[] = {
        {10, 0, 4, true},    // top edge inside the middle band
        {0, 0, 4, false},    // corner cut off
        {2, 2, 4, true},     // within the corner circle: 2² + 2² <= 4²
        {1, 1, 4, false},    // outside it: 3² + 3² > 4²
        {0, 5, 4, true},     // left side band
        {20, 5, 4, false},   // right edge exclusive
        {10, 10, 0, false},  // radius 0: plain PtInRect, bottom exclusive
        {20, 10, 0, true},   // ...plus the corner points themselves
        {19, 9, 0, true},
    };
    for (const auto& c : rounded)
        EXPECT_EQ(PointinRndRect(c.x, c.y, c.radius, r), c.inside) << c.x << "," << c.y;

    const struct {
        int x, y;
        TRect rect;
        bool inside;
    } ellipse[] = {
        {10, 5, r, true},
        {20, 5, r, true},  // on the axis end
        {19, 9, r, false},
        {0, 0, r, false},
        {6, 5, TRect(5, 0, 5, 10), true},  // zero width: |dx| / 1
        {7, 5, TRect(5, 0, 5, 10), false},
    };
    for (const auto& c : ellipse) EXPECT_EQ(PointinEllipse(c.x, c.y, c.rect), c.inside) << c.x << "," << c.y;

    EXPECT_TRUE(PointInRect(TPoint(20, 10), r)) << "all four sides inclusive";
    EXPECT_FALSE(PointInRect(TPoint(21, 10), r));
}

TEST(Frames, RectangularFrameOfWidthTwo) {
    // The flat style's frame draws exactly as the control library's.
    const struct {
        const char* name;
        void (*frame)(TCanvas*, const TRect&, TColor, TColor, int);
    } entries[] = {{"Frm3D", Frm3D}, {"Frame3DBorder", Frame3DBorder}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        TBitmap bitmap;
        bitmap.SetSize(12, 12);
        e.frame(bitmap.Canvas(), TRect(0, 0, 10, 10), clRed, clBlue, 2);
        TCanvas* c = bitmap.Canvas();
        // Outer ring on rows and columns 0 and 9, inner on 1 and 8.
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(c->Pixels(0, i), clRed) << i;
            EXPECT_EQ(c->Pixels(i, 0), clRed) << i;
            EXPECT_EQ(c->Pixels(9, i + 1), clBlue) << i;
            EXPECT_EQ(c->Pixels(i + 1, 9), clBlue) << i;
        }
        EXPECT_EQ(c->Pixels(0, 9), clBlue) << "the bottom line runs one past the left edge";
        for (int i = 1; i < 8; ++i) {
            EXPECT_EQ(c->Pixels(1, i), clRed) << i;
            EXPECT_EQ(c->Pixels(8, i + 1), clBlue) << i;
        }
        EXPECT_EQ(c->Pixels(2, 2), clWhite);
        EXPECT_EQ(c->Pixels(10, 10), clWhite);

        TBitmap none;
        none.SetSize(4, 4);
        e.frame(none.Canvas(), TRect(0, 0, 4, 4), clRed, clBlue, 0);
        EXPECT_EQ(none.Canvas()->Pixels(0, 0), clWhite);
    }
}

namespace {

// The first pixel that is not white, walking from (x, y) by (dx, dy).
TColor FirstInk(TCanvas* c, int x, int y, int dx, int dy, int steps) {
    for (int i = 0; i < steps; ++i, x += dx, y += dy)
        if (c->Pixels(x, y) != clWhite) return c->Pixels(x, y);
    return clWhite;
}

}  // namespace

TEST(Frames, EllipticFrameSplitsHighlightAndShadow) {
    // Highlight on the top and left, shadow on the bottom and right, for
    // circles and for ellipses wider or taller than high.
    const TRect rects[] = {TRect(0, 0, 21, 21), TRect(2, 4, 40, 20), TRect(3, 1, 15, 40)};
    for (const TRect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom);
        TBitmap bitmap;
        bitmap.SetSize(44, 44);
        RndFrm3D(bitmap.Canvas(), clRed, clBlue, r, 1);
        TCanvas* c = bitmap.Canvas();
        const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        EXPECT_EQ(FirstInk(c, cx, 0, 0, 1, 44), clRed) << "top";
        EXPECT_EQ(FirstInk(c, 0, cy, 1, 0, 44), clRed) << "left";
        EXPECT_EQ(FirstInk(c, cx, 43, 0, -1, 44), clBlue) << "bottom";
        EXPECT_EQ(FirstInk(c, 43, cy, -1, 0, 44), clBlue) << "right";
        EXPECT_EQ(c->Pixels(cx, cy), clWhite);
    }
}

TEST(Frames, RoundedFrameEdgesAndLeftOutColours) {
    // (0, 0, 30, 20), corner 8, width 1: the straight edges run on rows 0
    // and 19 and columns 0 and 29, between the corners (whose arcs may touch
    // the edges' end pixels).
    const struct { TColor top, bottom; } cases[] = {{clRed, clBlue}, {clNone, clBlue}, {clRed, clNone}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.top << " " << k.bottom);
        TBitmap bitmap;
        bitmap.SetSize(32, 22);
        RndRectFrm3D(bitmap.Canvas(), TRect(0, 0, 30, 20), k.top, k.bottom, 8, 1);
        TCanvas* c = bitmap.Canvas();
        const TColor top = k.top == clNone ? clWhite : k.top;
        const TColor bottom = k.bottom == clNone ? clWhite : k.bottom;
        for (int x = 6; x < 23; ++x) {
            EXPECT_EQ(c->Pixels(x, 0), top) << x;
            EXPECT_EQ(c->Pixels(x, 19), bottom) << x;
        }
        for (int y = 6; y < 13; ++y) {
            EXPECT_EQ(c->Pixels(0, y), top) << y;
            EXPECT_EQ(c->Pixels(29, y), bottom) << y;
        }
        EXPECT_EQ(c->Pixels(15, 10), clWhite);
    }
}

TEST(CanvasBlur, MeansEachPixelWithItsNeighboursColumnsOuter) {
    // 2 x 2 greys: 00 FF / 80 00. Each pixel is meaned in turn with every
    // neighbour inside the bitmap (itself included), dx outer and dy inner.
    const struct {
        int n;
        uint8_t expected[4];
    } cases[] = {
        {0, {0x00, 0xFF, 0x80, 0x00}},
        {1, {0x4F, 0x5F, 0x57, 0x4F}},
        {2, {0x4F, 0x5F, 0x57, 0x4F}},  // nothing more lies inside
    };
    for (const auto& k : cases) {
        TBitmap source, dest;
        pixels::Paint(source, {"0F", "80"},
                      {{'0', clBlack}, {'F', clWhite}, {'8', static_cast<TColor>(0x808080)}});
        dest.SetSize(2, 2);
        Blur(&source, &dest, static_cast<uint16_t>(k.n));
        for (int i = 0; i < 4; ++i) {
            const uint8_t g = k.expected[i];
            EXPECT_EQ(dest.Canvas()->Pixels(i % 2, i / 2), static_cast<TColor>(g | (g << 8) | (g << 16)))
                << "N " << k.n << " pixel " << i;
        }
        EXPECT_EQ(source.Canvas()->Pixels(1, 0), clWhite) << "the source is only read";
    }
}
