// Transparent blits with their key rules, glyph cells, the flat style's
// disabled glyph, and the region data that the mask scanners make (compared
// as region content: GDI merges bands).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "controls/TransparentDrawing.h"
#include "controls/BitmapHelpers.h"
#include "controls/FlatColors.h"
#include "controls/RegionForm.h"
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

const RGNDATAHEADER& HeaderOf(const std::vector<uint8_t>& data) {
    return *reinterpret_cast<const RGNDATAHEADER*>(data.data());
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

TEST(MaskScanners, BlackPixelsBecomeOneRectanglePerRun) {
    const struct {
        const char* name;
        std::vector<std::string> mask;
        std::vector<RECT> runs;
    } cases[] = {
        {"one pixel", {"......", "......", "......", "......", "......", "...#..", "......"}, {{3, 5, 4, 6}}},
        {"run to the right edge", {"..####", "#....."}, {{2, 0, 6, 1}, {0, 1, 1, 2}}},
        {"several runs in a row", {"#.##.#"}, {{0, 0, 1, 1}, {2, 0, 4, 1}, {5, 0, 6, 1}}},
        {"full square", {"##", "##"}, {{0, 0, 2, 1}, {0, 1, 2, 2}}},
    };
    for (const auto& c : cases) {
        TBitmap mask;
        PaintMask(mask, c.mask);
        std::vector<uint8_t> data;
        const int32_t size = CreateRgnFromBmp(&mask, data);
        ASSERT_EQ(size, static_cast<int32_t>(32 + 16 * c.runs.size())) << c.name;
        ASSERT_EQ(data.size(), static_cast<size_t>(size));
        const RGNDATAHEADER& h = HeaderOf(data);
        EXPECT_EQ(h.dwSize, 32u);
        EXPECT_EQ(h.iType, static_cast<DWORD>(RDH_RECTANGLES));
        EXPECT_EQ(h.nCount, c.runs.size());
        EXPECT_EQ(h.nRgnSize, 0u);
        EXPECT_EQ(h.rcBound.right, static_cast<LONG>(c.mask[0].size()));
        EXPECT_EQ(h.rcBound.bottom, static_cast<LONG>(c.mask.size()));
        // The rectangles in scan order, then as GDI sees them.
        EXPECT_EQ(std::memcmp(data.data() + 32, c.runs.data(), 16 * c.runs.size()), 0) << c.name;
        HRGN expected = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : c.runs) {
            HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(expected, expected, part, RGN_OR);
            DeleteObject(part);
        }
        EXPECT_TRUE(SameRegion(data, expected)) << c.name;
        DeleteObject(expected);
    }
}

TEST(MaskScanners, EmptyWhiteAndHugeMasks) {
    TBitmap empty;
    std::vector<uint8_t> data{1, 2, 3};
    EXPECT_EQ(CreateRgnFromBmp(&empty, data), 0);
    EXPECT_EQ(CreateRFromBmp(&empty, data), 0);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3})) << "left untouched";

    TBitmap white;
    PaintMask(white, {".....", "....."});
    EXPECT_EQ(CreateRgnFromBmp(&white, data), 32);
    EXPECT_EQ(HeaderOf(data).nCount, 0u);
    EXPECT_EQ(HeaderOf(data).rcBound.right, 5);
    EXPECT_EQ(HeaderOf(data).rcBound.bottom, 2);

    // A checkerboard of 240 x 100 has 12,000 runs: more than any fixed list
    // would hold.
    TBitmap board;
    board.SetSize(240, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 240; ++x) board.Canvas()->SetPixels(x, y, (x + y) % 2 ? clWhite : clBlack);
    ASSERT_EQ(CreateRgnFromBmp(&board, data), 32 + 16 * 12000);
    EXPECT_EQ(HeaderOf(data).nCount, 12000u);
    const RECT* last = reinterpret_cast<const RECT*>(data.data() + 32) + 11999;
    EXPECT_EQ(last->left, 239);
    EXPECT_EQ(last->top, 99);
}

TEST(MaskScanners, KeyColourScannerReadsTheSecondRowFromTheBottom) {
    // Key: the pixel at column 0 of row Height - 2 (blue here); every other
    // colour, white included, is inside.
    TBitmap bitmap;
    Paint(bitmap, {"BRRB", "WBBR", "BBWB", "RRRR"}, {{'B', clBlue}, {'R', clRed}, {'W', clWhite}});
    std::vector<uint8_t> data;
    ASSERT_EQ(CreateRFromBmp(&bitmap, data), 32 + 16 * 5);
    HRGN region = RegionOf({{1, 0, 3, 1}, {0, 1, 1, 2}, {3, 1, 4, 2}, {2, 2, 3, 3}, {0, 3, 4, 4}});
    EXPECT_TRUE(SameRegion(data, region));
    DeleteObject(region);
}

TEST(RegionData, StoredBlocksAreCheckedBeforeUse) {
    TBitmap mask;
    PaintMask(mask, {"#.#", "###"});
    std::vector<uint8_t> scanned;
    CreateRgnFromBmp(&mask, scanned);
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(scanned.size()),
                                  reinterpret_cast<const RGNDATA*>(scanned.data()));
    const std::vector<uint8_t> stored = RegionDataOf(region);
    DeleteObject(region);
    ASSERT_GE(stored.size(), 32u + 16u);
    const int32_t n = static_cast<int32_t>(stored.size());
    EXPECT_TRUE(IsValidRegionData(stored.data(), n));
    EXPECT_TRUE(IsValidRegionData(scanned.data(), static_cast<int32_t>(scanned.size())));

    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> copy = stored;
        std::memcpy(copy.data() + offset, &value, 4);
        return copy;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> block;
        int32_t count;
    } bad[] = {
        {"shorter than the header", stored, 31},
        {"no bytes", stored, 0},
        {"negative count", stored, -5},
        {"header size not 32", patched(0, 40), n},
        {"not rectangles", patched(4, 2), n},
        {"more rectangles than bytes", patched(8, static_cast<uint32_t>((n - 32) / 16 + 1)), n},
        {"a huge rectangle count", patched(8, 0x10000001u), n},
        {"count cut short", stored, n - 1},
    };
    for (const auto& b : bad) EXPECT_FALSE(IsValidRegionData(b.block.data(), b.count)) << b.name;
    EXPECT_FALSE(IsValidRegionData(nullptr, 64));

    EXPECT_TRUE(RegionDataOf(nullptr).empty());
}

TEST(MaskScanners, NonWhiteConventionKeepsEverythingButPureWhite) {
    // Grey and black are inside; only pure white is cut out, whole columns
    // and runs reaching the bottom included.
    TBitmap mask;
    Paint(mask, {"#.G.", "#.##", "..G.", "#..."}, {{'#', clBlack}, {'G', clGray}, {'.', clWhite}});
    HRGN region = CreateRgnFromNonWhite(&mask);
    ASSERT_NE(region, nullptr);
    HRGN expected = RegionOf({{0, 0, 1, 2}, {2, 0, 3, 3}, {3, 1, 4, 2}, {0, 3, 1, 4}});
    EXPECT_TRUE(EqualRgn(region, expected));
    DeleteObject(expected);
    DeleteObject(region);

    TBitmap white, empty;
    PaintMask(white, {"...", "..."});
    region = CreateRgnFromNonWhite(&white);
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);
    EXPECT_EQ(CreateRgnFromNonWhite(&empty), nullptr);
}

TEST(BitSetAndDibs, GrowingBitsAndInvalidHandles) {
    bitmap_helpers::TBits bits;
    bits.SetBit(40, true);
    EXPECT_EQ(bits.BitCount, 41);
    EXPECT_EQ(bits.Words.size(), 2u);
    EXPECT_EQ(bits.OpenBit(), 0);
    EXPECT_TRUE(bits.GetBit(40));
    EXPECT_FALSE(bits.GetBit(41)) << "outside the set";
    for (int i = 0; i < 40; ++i) bits.SetBit(i, true);
    EXPECT_EQ(bits.OpenBit(), 41) << "none clear: the count";
    bits.SetSize(-1);
    EXPECT_EQ(bits.BitCount, 41) << "a negative size is ignored";

    BITMAPINFO info{};
    uint8_t pixels[64];
    EXPECT_THROW(GetDIB(reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x1234)), nullptr, &info, pixels),
                 EInvalidGraphic);
    TBitmap bitmap;
    Paint(bitmap, {"R."}, {{'R', clRed}, {'.', clWhite}});
    ASSERT_TRUE(GetDIB(bitmap.Handle(), nullptr, &info, pixels));
    EXPECT_EQ(info.bmiHeader.biWidth, 2);
    EXPECT_EQ(info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(pixels[2], 0xFF) << "red of the first pixel";
    EXPECT_EQ(pixels[3], 0xFF);
}
