// Colour values written as text in the description files.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/ColorText.h"

namespace {

// Reads up to six hex digits as red, green, blue and returns them with red in the low byte. For
// example, "c0a080" gives red c0, green a0 and blue 80, which is 0x80A0C0.
TEST(HexToColor, SixDigitsRedGreenBlueToLowByteRed) {
    struct {
        const char* text;
        int32_t color;
    } const cases[] = {{"FF0000", 0x0000FF}, {"00FF00", 0x00FF00}, {"0000FF", 0xFF0000},
                       {"FFFFFF", 0xFFFFFF}, {"c0a080", 0x80A0C0}, {"", 0},
                       {"F", 0x0F},          {"1Z3456", 0x563401}};
    for (const auto& c : cases) EXPECT_EQ(hexToColor(c.text), c.color) << c.text;
}

}  // namespace
