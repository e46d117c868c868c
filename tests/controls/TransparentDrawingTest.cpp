// Transparent blits with their key rules, glyph cells and the flat style's
// disabled glyph.
#include <gtest/gtest.h>

#include <memory>

#include "controls/TransparentDrawing.h"
#include "controls/BitmapHelpers.h"
#include "controls/FlatColors.h"
#include "PixelPictures.h"

using namespace pixels;

namespace {

// A 3 x 2 picture: red, magenta and blue on top, magenta bottom-left.
void PaintSource(TBitmap& bitmap) {
    Paint(bitmap, {"RMB", "MRB"}, {{'R', clRed}, {'M', clFuchsia}, {'B', clBlue}});
}

TBitmap* GreenTarget(int w, int h) {
    auto* target = new TBitmap;
    target->SetSize(w, h);
    target->Canvas()->Brush()->SetColor(clLime);
    target->Canvas()->FillRect(TRect(0, 0, w, h));
    return target;
}

// The picture's pixels as seen on the target at (x, y), "." for the
// untouched green background.
std::vector<std::string> Seen(TBitmap& target, int x, int y, int w, int h) {
    std::vector<std::string> rows;
    for (int j = 0; j < h; ++j) {
        std::string row;
        for (int i = 0; i < w; ++i) {
            const TColor c = target.Canvas()->Pixels(x + i, y + j);
            row += c == clLime ? '.' : c == clRed ? 'R' : c == clFuchsia ? 'M' : c == clBlue ? 'B' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(TransparentDrawing, KeyRulesOfTheCanvasEntries) {
    TBitmap source;
    PaintSource(source);
    EXPECT_EQ(GetTransparentColor(&source), clFuchsia);

    // The three entries that draw a whole bitmap with a key differ only in
    // how they read the key.
    enum TEntry { canvas, helpers, flat };
    const struct {
        const char* name;
        TColor key;
        TEntry entry;
        std::vector<std::string> expected;
    } cases[] = {
        {"clNone draws opaque", clNone, canvas, {"RMB", "MRB"}},
        {"clDefault keys on the bottom-left pixel", clDefault, canvas, {"R.B", ".RB"}},
        {"an explicit key", clBlue, canvas, {"RM.", "MR."}},
        {"the palette-relative flag is ignored", clBlue | 0x02000000, canvas, {"RM.", "MR."}},
        {"BitmapHelpers: an explicit key", clRed, helpers, {".MB", "M.B"}},
        {"BitmapHelpers: clNone draws opaque", clNone, helpers, {"RMB", "MRB"}},
        {"BitmapHelpers: clDefault is no bottom-left key", clDefault, helpers, {"RMB", "MRB"}},
        {"flat style: an explicit key", clFuchsia, flat, {"R.B", ".RB"}},
        {"flat style: another key", clBlue, flat, {"RM.", "MR."}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TBitmap> target(GreenTarget(8, 6));
        switch (c.entry) {
            case canvas:
                DrawBitmapTransparent(target->Canvas(), 2, 1, &source, c.key);
                break;
            case helpers:
                bitmap_helpers::DrawBitmapTransparent(target->Canvas(), 2, 1, &source, c.key);
                break;
            case flat:
                DrawTransparentBmp(target->Canvas(), 2, 1, &source, c.key);
                break;
        }
        EXPECT_EQ(Seen(*target, 1, 0, 5, 4), (std::vector<std::string>{".....", "." + c.expected[0] + ".",
                                                                       "." + c.expected[1] + ".", "....."}))
            << c.name;
    }
    EXPECT_EQ(GetTransparentColor(&source), clFuchsia) << "the source bitmap is left as it was";
    EXPECT_EQ(source.Canvas()->Pixels(0, 0), clRed);

    // clNone is no opaque draw for the flat style's entry: the value goes to
    // GDI as a colour, which takes it for black.
    TBitmap dark;
    Paint(dark, {"RK", "KR"}, {{'R', clRed}, {'K', clBlack}});
    std::unique_ptr<TBitmap> target(GreenTarget(4, 4));
    DrawTransparentBmp(target->Canvas(), 1, 1, &dark, clNone);
    EXPECT_EQ(target->Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(target->Canvas()->Pixels(2, 1), clLime);
    target.reset(GreenTarget(4, 4));
    bitmap_helpers::DrawBitmapTransparent(target->Canvas(), 1, 1, &dark, clNone);
    EXPECT_EQ(target->Canvas()->Pixels(2, 1), clBlack);
}

TEST(TransparentDrawing, BlocksStretchingAndRawHandles) {
    TBitmap source;
    PaintSource(source);

    std::unique_ptr<TBitmap> target(GreenTarget(10, 6));
    DrawBitmapRectTransparent(target->Canvas(), 1, 1, TRect(1, 0, 3, 2), &source, clDefault);
    EXPECT_EQ(Seen(*target, 1, 1, 3, 2), (std::vector<std::string>{".B.", "RB."}));

    // Stretched twice over, and a block that runs past the bitmap's right
    // edge is limited to it.
    target.reset(GreenTarget(10, 6));
    StretchBitmapRectTransparent(target->Canvas(), 0, 0, 4, 4, TRect(1, 0, 9, 2), &source, clFuchsia);
    EXPECT_EQ(Seen(*target, 0, 0, 5, 4), (std::vector<std::string>{"..BB.", "..BB.", "RRBB.", "RRBB."}));

    // clNone with a block: the block drawn opaque, stretched.
    target.reset(GreenTarget(10, 6));
    StretchBitmapRectTransparent(target->Canvas(), 1, 1, 2, 4, TRect(0, 0, 1, 2), &source, clNone);
    EXPECT_EQ(Seen(*target, 1, 1, 3, 4), (std::vector<std::string>{"RR.", "RR.", "MM.", "MM."}));

    target.reset(GreenTarget(10, 6));
    DrawTransparentBitmap(target->Canvas()->Handle(), source.Handle(), 4, 2, clRed);
    EXPECT_EQ(Seen(*target, 4, 2, 3, 2), (std::vector<std::string>{".MB", "M.B"}));

    // A block copied plain, no key at all.
    target.reset(GreenTarget(10, 6));
    DrawBitmapRect(target->Canvas(), 1, 1, TRect(1, 0, 3, 2), &source);
    EXPECT_EQ(Seen(*target, 0, 0, 4, 4), (std::vector<std::string>{"....", ".MB.", ".RB.", "...."}));
}

TEST(FlatStyleDrawing, DisabledBitmapStampsTheOutlinePixels) {
    // The outline (black) pixels of a glyph become the shadow (blue) on the
    // background (yellow), after the highlight (lime) one pixel right and
    // down; the glyph's other pixels (red) leave the background.
    TBitmap source;
    Paint(source, {"#...", "....", "..##"}, {{'#', clBlack}, {'.', clRed}});
    const struct {
        bool highlight;
        std::vector<std::string> expected;
    } cases[] = {
        {false, {"S...", "....", "..SS"}},
        {true, {"S...", ".L..", "..SS"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TBitmap> made(
            CreateDisabledBitmap(&source, clBlack, clYellow, clLime, clBlue, c.highlight));
        ASSERT_EQ(made->Width(), 4);
        ASSERT_EQ(made->Height(), 3);
        std::vector<std::string> seen;
        for (int y = 0; y < 3; ++y) {
            std::string row;
            for (int x = 0; x < 4; ++x) {
                const TColor p = made->Canvas()->Pixels(x, y);
                row += p == clYellow ? '.' : p == clBlue ? 'S' : p == clLime ? 'L' : '?';
            }
            seen.push_back(row);
        }
        EXPECT_EQ(seen, c.expected) << "highlight " << c.highlight;
    }
}

TEST(TransparentDrawing, PaintGlyphDrawsOneCellKeyedOnItsOwnCorner) {
    // 10 pixels wide with 4 cells: cells of 2 pixels; each cell keyed on its
    // own bottom-left pixel.
    TBitmap strip;
    Paint(strip, {"RBBRRBBRRR", "MRMBRBRRRR"}, {{'R', clRed}, {'M', clFuchsia}, {'B', clBlue}});
    const struct {
        int index;
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"RB", ".R"}},  // key magenta
        {2, {"BR", ".B"}},  // key magenta
        {3, {".B", ".B"}},  // key red
        {4, {"B.", ".."}},  // key red
    };
    for (const auto& c : cases) {
        std::unique_ptr<TBitmap> target(GreenTarget(6, 4));
        PaintGlyph(target->Canvas(), 1, 1, &strip, c.index, 4);
        EXPECT_EQ(Seen(*target, 0, 0, 4, 4), (std::vector<std::string>{"....", "." + c.expected[0] + ".",
                                                                       "." + c.expected[1] + ".", "...."}))
            << "cell " << c.index;
    }

    TBitmap empty;
    std::unique_ptr<TBitmap> target(GreenTarget(6, 4));
    PaintGlyph(target->Canvas(), 0, 0, &empty, 1, 1);
    EXPECT_EQ(Seen(*target, 0, 0, 6, 4)[0], "......");
}
