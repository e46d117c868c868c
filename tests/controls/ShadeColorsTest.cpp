// The colour conversions of the LED meter: RGB and HLS both ways, the
// range checks with their messages, and the unlit shades.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/ShadeColors.h"

namespace {

struct TConversionCase {
    const char* Name;
    TRGBVector Rgb;
    THLSVector Hls;
};

// Hexcone values worked out by hand: luminance (max + min) / 2,
// saturation (max - min) / (max + min) up to 0.5 and / (2 - max - min)
// above, hue the place on the hexagon.
const TConversionCase kConversions[] = {
    {"white", {1, 1, 1}, {0, 1, 0}},
    {"black", {0, 0, 0}, {0, 0, 0}},
    {"middle grey", {0.5, 0.5, 0.5}, {0, 0.5, 0}},
    {"light grey", {0.75, 0.75, 0.75}, {0, 0.75, 0}},
    {"pure red", {1, 0, 0}, {1, 0.5, 1}},
    {"yellow", {1, 1, 0}, {1.0 / 6, 0.5, 1}},
    {"lime", {0, 1, 0}, {2.0 / 6, 0.5, 1}},
    {"aqua", {0, 1, 1}, {3.0 / 6, 0.5, 1}},
    {"blue", {0, 0, 1}, {4.0 / 6, 0.5, 1}},
    {"fuchsia", {1, 0, 1}, {5.0 / 6, 0.5, 1}},
    {"maroon", {0.5, 0, 0}, {1, 0.25, 1}},
    {"dark slate", {0.2, 0.4, 0.6}, {3.5 / 6, 0.4, 0.5}},
    {"sand", {0.9, 0.8, 0.6}, {(0.2 / 0.3) / 6, 0.75, 0.6}},
    {"pale violet", {0.7, 0.6, 0.9}, {(4 + 0.1 / 0.3) / 6, 0.75, 0.6}},
};

void ExpectNear(const std::array<double, 3>& got, const std::array<double, 3>& want, const char* name) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << name << " component " << k;
}

}  // namespace

TEST(ShadeColors, ConversionsBothWays) {
    for (const TConversionCase& c : kConversions) {
        ExpectNear(RGB2HLS(c.Rgb), c.Hls, c.Name);
        ExpectNear(HLS2RGB(c.Hls), c.Rgb, c.Name);
    }
    // Hue 1 and hue 0 name the same colour.
    ExpectNear(HLS2RGB(0, 0.5, 1), TRGBVector{1, 0, 0}, "hue 0");
    ExpectNear(HLS2RGB(1, 0.3, 0.7), HLS2RGB(0, 0.3, 0.7), "hue 1 against hue 0");
}

// Every 8-bit colour on a coarse grid comes back from HLS as it went in.
TEST(ShadeColors, RoundTripOverAGrid) {
    for (int r = 0; r <= 255; r += 17)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 85) {
                const TRGBVector rgb{r / 255.0, g / 255.0, b / 255.0};
                const TRGBVector back = HLS2RGB(RGB2HLS(rgb));
                for (int k = 0; k < 3; ++k) ASSERT_NEAR(back[k], rgb[k], 1e-9) << r << "," << g << "," << b;
            }
}

TEST(ShadeColors, ComponentsOutsideTheRangeAreNamed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        bool ToRgb;
        std::array<double, 3> Input;
        const char* Message;
    };
    const TCase cases[] = {
        {true, {-0.1, 0.5, 0.5}, "HLS2RGB: 0 <= Hue value <= 1 required"},
        {true, {0.5, 1.5, 0.5}, "HLS2RGB: 0 <= Luminance value <= 1 required"},
        {true, {0.5, 0.5, -1}, "HLS2RGB: 0 <= Saturation value <= 1 required"},
        {true, {2, 2, 2}, "HLS2RGB: 0 <= Hue value <= 1 required"},
        {true, {0.5, nan, 0.5}, "HLS2RGB: 0 <= Luminance value <= 1 required"},
        {false, {1.01, 0, 0}, "RGB2HLS: 0 <= Red value <= 1 required"},
        {false, {0, -0.01, 0}, "RGB2HLS: 0 <= Green value <= 1 required"},
        {false, {0, 0, 255}, "RGB2HLS: 0 <= Blue value <= 1 required"},
        {false, {0.5, 7, -7}, "RGB2HLS: 0 <= Green value <= 1 required"},
    };
    for (const TCase& c : cases) {
        try {
            if (c.ToRgb)
                HLS2RGB(c.Input);
            else
                RGB2HLS(c.Input);
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const EColorConv& e) {
            EXPECT_EQ(e.Message, c.Message);
            EXPECT_STREQ(e.ClassName().c_str(), "EColorConv");
        }
    }
    // The bounds themselves are inside.
    EXPECT_NO_THROW(HLS2RGB(1, 1, 1));
    EXPECT_NO_THROW(RGB2HLS(0, 0, 0));
}

TEST(ShadeColors, UnlitShades) {
    struct TCase {
        TColor Color;
        int Step;
        TColor Shade;
    };
    const TCase cases[] = {
        // The meter's zone colours at 0.6 and at 0.4 of their luminance.
        {clLime, 4, 0x009900},
        {clYellow, 4, 0x009999},
        {clRed, 4, 0x000099},
        {clLime, 6, 0x006600},
        {clYellow, 6, 0x006666},
        {clRed, 6, 0x000066},
        // Step 0 keeps the colour; step 9 keeps a tenth of its luminance.
        {0x3C82D2, 0, 0x3C82D2},
        {clWhite, 9, 0x1A1A1A},
        // Halves go to the even byte: 5 * 0.5 = 2.5 and 17 * 0.5 = 8.5.
        {0x050505, 5, 0x020202},
        {0x111111, 5, 0x080808},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CalcLEDShades(c.Color, c.Step), c.Shade)
            << std::hex << c.Color << " step " << std::dec << c.Step;
    // A system colour is looked up first.
    EXPECT_EQ(CalcLEDShades(clBtnShadow, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(GetShadeColors(clWindowText, 0.5), GetShadeColors(ColorToRGB(clWindowText), 0.5));
}
