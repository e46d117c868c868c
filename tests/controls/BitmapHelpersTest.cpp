// The bitmap helpers: the region data that the mask scanners make (compared
// as region content: GDI merges bands), the checks of stored region data,
// the bit set and the device-independent pixels of a bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "PixelPictures.h"

using namespace pixels;

namespace {

// Reads the first 32 bytes of a scanner's output as its header, so it is only called after a scan
// has returned at least 32.
const RGNDATAHEADER& HeaderOf(const std::vector<uint8_t>& data) {
    return *reinterpret_cast<const RGNDATAHEADER*>(data.data());
}

}  // namespace

// Each '#' is a black pixel, and each unbroken horizontal run of them in one row becomes one
// rectangle with an exclusive right edge, so "..####" gives {2, 0, 6, 1}; rows are never joined,
// so the full square still gives two rectangles.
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
        // The block is the 32-byte header plus 16 bytes per RECT, so three runs make 32 + 48 = 80
        // bytes.
        ASSERT_EQ(size, static_cast<int32_t>(32 + 16 * c.runs.size())) << c.name;
        ASSERT_EQ(data.size(), static_cast<size_t>(size));
        const RGNDATAHEADER& h = HeaderOf(data);
        EXPECT_EQ(h.dwSize, 32u);
        EXPECT_EQ(h.iType, static_cast<DWORD>(RDH_RECTANGLES));
        EXPECT_EQ(h.nCount, c.runs.size());
        EXPECT_EQ(h.nRgnSize, 0u);
        // The bound spans the whole mask, its right and bottom being the bitmap's width and
        // height, even when only one pixel is black.
        EXPECT_EQ(h.rcBound.right, static_cast<LONG>(c.mask[0].size()));
        EXPECT_EQ(h.rcBound.bottom, static_cast<LONG>(c.mask.size()));
        // The rectangles in scan order, then as GDI sees them.
        EXPECT_EQ(std::memcmp(data.data() + 32, c.runs.data(), 16 * c.runs.size()), 0) << c.name;
        // The expected shape is the OR of the runs, because GDI may merge bands and store
        // different bytes for the same area.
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
    // An empty bitmap makes both scanners return 0 and leaves the output vector exactly as it was.
    EXPECT_EQ(CreateRgnFromBmp(&empty, data), 0);
    EXPECT_EQ(CreateRFromBmp(&empty, data), 0);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3})) << "left untouched";

    TBitmap white;
    PaintMask(white, {".....", "....."});
    // An all-white mask still yields a full header with no rectangles and the bitmap's size as its
    // bound.
    EXPECT_EQ(CreateRgnFromBmp(&white, data), 32);
    EXPECT_EQ(HeaderOf(data).nCount, 0u);
    EXPECT_EQ(HeaderOf(data).rcBound.right, 5);
    EXPECT_EQ(HeaderOf(data).rcBound.bottom, 2);

    // A checkerboard of 240 x 100 has 12,000 runs: more than any fixed list
    // would hold.
    TBitmap board;
    board.SetSize(240, 100);
    // Black where x + y is even, so every pixel is its own run: 120 per row times 100 rows is
    // 12,000, and the last lies at x = 239, where 239 + 99 is even.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 240; ++x) board.Canvas()->SetPixels(x, y, (x + y) % 2 ? clWhite : clBlack);
    ASSERT_EQ(CreateRgnFromBmp(&board, data), 32 + 16 * 12000);
    EXPECT_EQ(HeaderOf(data).nCount, 12000u);
    const RECT* last = reinterpret_cast<const RECT*>(data.data() + 32) + 11999;
    EXPECT_EQ(last->left, 239);
    EXPECT_EQ(last->top, 99);
}

// Row Height - 2 is row 2, whose first pixel is blue, so each run of non-blue pixels counts: one
// in row 0, two in row 1, one in row 2 and the whole of row 3, five in all.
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
    // Passing the scan through ExtCreateRegion and back gives the block as GDI itself stores it,
    // which the checks below then corrupt one field at a time.
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(scanned.size()),
                                  reinterpret_cast<const RGNDATA*>(scanned.data()));
    const std::vector<uint8_t> stored = RegionDataOf(region);
    DeleteObject(region);
    ASSERT_GE(stored.size(), 32u + 16u);
    const int32_t n = static_cast<int32_t>(stored.size());
    EXPECT_TRUE(IsValidRegionData(stored.data(), n));
    EXPECT_TRUE(IsValidRegionData(scanned.data(), static_cast<int32_t>(scanned.size())));

    // Overwrites one 4-byte header field of a copy: offset 0 is dwSize, 4 is iType, 8 is nCount.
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
    // The huge count 0x10000001 times 16 does not fit in 32 bits and wraps to 16, so a size check
    // done in 32-bit arithmetic would pass it.
    for (const auto& b : bad) EXPECT_FALSE(IsValidRegionData(b.block.data(), b.count)) << b.name;
    EXPECT_FALSE(IsValidRegionData(nullptr, 64));

    EXPECT_TRUE(RegionDataOf(nullptr).empty());
}

// Setting bit 40 grows the set to 41 bits in two words; OpenBit gives the first clear bit, and
// once all are set it gives the count itself, 41.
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
    // The DIB is 24-bit with bytes in blue, green, red order, so byte 2 is the red pixel's red and
    // byte 3 is the white pixel's blue.
    ASSERT_TRUE(GetDIB(bitmap.Handle(), nullptr, &info, pixels));
    EXPECT_EQ(info.bmiHeader.biWidth, 2);
    EXPECT_EQ(info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(pixels[2], 0xFF) << "red of the first pixel";
    EXPECT_EQ(pixels[3], 0xFF);
}
