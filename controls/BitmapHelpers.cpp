// The control library's shared bitmap helpers: fast bitmap, mask scanner, colour arithmetic, DIB
// helpers.
#include "controls/BitmapHelpers.h"

#include <cstring>

#include "controls/TransparentDrawing.h"
#include "controls/EffectBitmap.h"
#include "vcl/SysUtils.h"

// Registers each class under its name with TObject as its parent class.
const TClassInfo TFBitmap::ClassInfo{"TFBitmap", &TObject::ClassInfo};
const TClassInfo bitmap_helpers::TBits::ClassInfo{"TBits", &TObject::ClassInfo};

namespace {

// A slow blur keeps the program answering by running the thread's pending
// messages after every pixel. Done here rather than through the application
// object, which creates a window: build-time tools use this unit's mask
// scanner where there is no display.
void RunPendingMessages() {
    // PM_REMOVE takes each message off the queue, so the loop ends as soon as the queue is empty
    // and never waits for input.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {  // left for the message loop to see
            // PeekMessageA has already removed the quit message, so it is posted again.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The sum is taken in int so it cannot wrap; for example 250 + 10 gives 260, stored as 255, and 5
// - 20 gives -15, stored as 0.
uint8_t AddClamped(uint8_t value, int8_t offset) {
    const int v = value + offset;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

// ---------------------------------------------------------------------------
// Colour arithmetic
// ---------------------------------------------------------------------------

TColor RGBChange(TColor Color, int8_t DR, int8_t DG, int8_t DB) {
    const uint32_t c = static_cast<uint32_t>(Color);
    const uint32_t r = AddClamped(static_cast<uint8_t>(c), DR);
    const uint32_t g = AddClamped(static_cast<uint8_t>(c >> 8), DG);
    const uint32_t b = AddClamped(static_cast<uint8_t>(c >> 16), DB);
    // Each channel is masked back into its own byte, and byte 3 of the input is or-ed in
    // unchanged.
    return static_cast<TColor>((c & 0xFF000000u) | r | (g << 8) | (b << 16));
}

// Both colours go through ColorToRGB first, so system colours are averaged by their actual values.
// The mean truncates, so 255 and 0 give 127.
TColor MiddleColor(TColor A, TColor B) {
    const uint32_t a = static_cast<uint32_t>(ColorToRGB(A));
    const uint32_t b = static_cast<uint32_t>(ColorToRGB(B));
    auto mean = [&](int shift) {
        return static_cast<int>((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2);
    };
    return Compose(mean(0), mean(8), mean(16));
}

// No channel is limited, so each is expected in 0 .. 255; for example, a red of 256 would carry
// into the green byte.
TColor Compose(int R, int G, int B) { return static_cast<TColor>(R + G * 256 + B * 65536); }

int Max(int A, int B) { return A > B ? A : B; }
int Min(int A, int B) { return A < B ? A : B; }

// ---------------------------------------------------------------------------
// Hit test and drawing
// ---------------------------------------------------------------------------

bool PointInRect(const TPoint& Point, const TRect& Rect) {
    return Point.X >= Rect.Left && Point.X <= Rect.Right && Point.Y >= Rect.Top && Point.Y <= Rect.Bottom;
}

void DrawBitmapRect(TCanvas* Canvas, int X, int Y, const TRect& R, TBitmap* Bitmap) {
    // The destination rectangle has the same size as R, so CopyRect copies without scaling.
    Canvas->CopyRect(TRect(X, Y, X + R.Width(), Y + R.Height()), Bitmap->Canvas(), R);
}

void Blur(TBitmap* Source, TBitmap* Dest, uint16_t N) {
    const int n = N;
    TCanvas* src = Source->Canvas();
    TCanvas* dst = Dest->Canvas();
    const int w = Source->Width(), h = Source->Height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each neighbour in the (2N+1) by (2N+1) square is folded into a running pairwise
            // mean, so the last neighbours weigh most. The centre pixel's share halves with every
            // step. With N = 0 the pixel is copied unchanged.
            TColor b = src->Pixels(x, y);
            for (int dx = -n; dx <= n; ++dx)
                for (int dy = -n; dy <= n; ++dy)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h)
                        b = MiddleColor(b, src->Pixels(x + dx, y + dy));
            dst->SetPixels(x, y, b);
            // Every pixel reads and writes through the canvas, so messages run here to keep the
            // program responsive during long blurs.
            RunPendingMessages();
        }
    }
}

// ---------------------------------------------------------------------------
// TFBitmap
// ---------------------------------------------------------------------------

TFBitmap::TFBitmap(HBITMAP BitmapHandle) {
    BITMAP bm{};
    GetObjectA(BitmapHandle, sizeof(bm), &bm);
    PixelWidth = bm.bmWidth;
    PixelHeight = bm.bmHeight;
    // A 24-bit row must be a multiple of 4 bytes, and 3w + w mod 4 always is. For example, width 5
    // gives padding 1 and a stride of 16.
    RowPadding = static_cast<uint32_t>(PixelWidth % 4);
    RowStride = 3 * PixelWidth + static_cast<int>(RowPadding);
    ByteSize = RowStride * PixelHeight;
    // CreateTopDownDIB fills Header, Info and PixelBits. The row formula above assumes the same
    // layout: 24 bits per pixel, top row first.
    dib_.Reset(CreateTopDownDIB(PixelWidth, PixelHeight, Header, Info, PixelBits));
    DibHandle = dib_.Get();
    BITMAPINFO info = Info;  // GetDIBits may write into the header
    {
        // GetDIBits needs a device context only for the conversion. This one is released as soon
        // as the block ends.
        const TWindowDC screen(HWND_DESKTOP);
        // GetDIBits converts the source from any format into the 24-bit layout of Info.
        GetDIBits(screen.Get(), BitmapHandle, 0, PixelHeight, PixelBits, &info, DIB_RGB_COLORS);
    }
    Initialize();
}

void TFBitmap::Initialize() {
    // The table gets at least one entry, so RowTable is not null even when the height is 0.
    rows_ = std::make_unique<uint8_t*[]>(PixelHeight > 0 ? PixelHeight : 1);
    RowTable = rows_.get();
    for (int y = 0; y < PixelHeight; ++y) RowTable[y] = PixelBits + y * RowStride;
    memoryDC_ = TMemoryDC(nullptr);
    MemoryDC = memoryDC_.Get();
    // Selecting the DIB section into the memory DC lets GDI draw straight into PixelBits. Because
    // the members are destroyed in reverse order, the selection is undone before the DC and the
    // section are freed.
    selection_.Select(MemoryDC, DibHandle);
}

// ---------------------------------------------------------------------------
// Region data from masks
// ---------------------------------------------------------------------------

int32_t ScanRegionData(int Width, int Height, const std::function<bool(int x, int y)>& Inside,
                       std::vector<uint8_t>& Data) {
    std::vector<RECT> runs;
    for (int y = 0; y < Height; ++y) {
        int x = 0;
        while (x < Width) {
            // For example, with width 8 and inside pixels at x = 2, 3, 4 and 7, the row gives the
            // rectangles (2, y, 5, y + 1) and (7, y, 8, y + 1).
            if (!Inside(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < Width && Inside(x, y)) ++x;
            runs.push_back(RECT{start, y, x, y + 1});
        }
    }
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(runs.size());
    header.nRgnSize = 0;
    header.rcBound = RECT{0, 0, Width, Height};
    // A mask with no inside pixel still gives a valid block: just the header, with nCount 0 and a
    // size of 32.
    Data.assign(sizeof(header) + runs.size() * sizeof(RECT), 0);
    std::memcpy(Data.data(), &header, sizeof(header));
    if (!runs.empty()) std::memcpy(Data.data() + sizeof(header), runs.data(), runs.size() * sizeof(RECT));
    return static_cast<int32_t>(Data.size());
}

int32_t CreateRgnFromBmp(HBITMAP Bitmap, std::vector<uint8_t>& Data) {
    BITMAP bm{};
    // The early return leaves Data unchanged for a null handle, a failed GetObjectA, or a width or
    // height that is not positive.
    if (!Bitmap || !GetObjectA(Bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return 0;
    int width, height;
    std::vector<uint8_t> black;  // one flag per pixel, read once from the rows
    {
        const TFBitmap pixels(Bitmap);
        width = pixels.PixelWidth;
        height = pixels.PixelHeight;
        black.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels.RowTable[y];
            for (int x = 0; x < width; ++x)
                black[y * width + x] = (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) == 0;
        }
    }  // the pixel copy is freed before the region data is built
    return ScanRegionData(
        width, height, [&](int x, int y) { return black[y * width + x] != 0; }, Data);
}

// An empty TBitmap returns 0 before its Handle is asked for.
int32_t CreateRgnFromBmp(TBitmap* Bitmap, std::vector<uint8_t>& Data) {
    if (!Bitmap || Bitmap->Empty()) return 0;
    return CreateRgnFromBmp(Bitmap->Handle(), Data);
}

std::vector<uint8_t> RegionDataOf(HRGN Region) {
    std::vector<uint8_t> data;
    // Called with no buffer, GetRegionData returns the size it needs.
    const DWORD size = Region ? GetRegionData(Region, 0, nullptr) : 0;
    if (size == 0) return data;
    data.resize(size);
    // If the second call does not report exactly that size, the result is empty, the same as for
    // no region.
    if (GetRegionData(Region, size, reinterpret_cast<RGNDATA*>(data.data())) != size) data.clear();
    return data;
}

void WriteRegionData(TStream* Stream, HRGN Region) {
    const std::vector<uint8_t> data = RegionDataOf(Region);
    const int32_t size = static_cast<int32_t>(data.size());
    // The count is written even when it is 0, so a reader always finds the int32 first.
    Stream->WriteBuffer(&size, sizeof(size));
    if (size > 0) Stream->WriteBuffer(data.data(), size);
}

bool IsValidRegionData(const void* Data, int32_t Count) {
    // Checking for a full header first keeps the subtraction below from going negative.
    if (!Data || Count < static_cast<int32_t>(sizeof(RGNDATAHEADER))) return false;
    RGNDATAHEADER header;
    std::memcpy(&header, Data, sizeof(header));
    // Dividing the bytes after the header by 16 bounds nCount. For example, Count 64 allows at
    // most 2 rectangles.
    return header.dwSize == sizeof(RGNDATAHEADER) && header.iType == RDH_RECTANGLES &&
           header.nCount <= (static_cast<uint32_t>(Count) - sizeof(RGNDATAHEADER)) / sizeof(RECT);
}

// ---------------------------------------------------------------------------
// DIB helpers
// ---------------------------------------------------------------------------

namespace {

void FillDIBHeader(HBITMAP bitmap, BITMAPINFOHEADER& header) {
    DIBSECTION ds{};
    // For a device-dependent bitmap, GetObjectA fills only the BITMAP part and returns its smaller
    // byte count. That count is how the two cases are told apart.
    const int got = GetObjectA(bitmap, sizeof(ds), &ds);
    if (got == 0) throw EInvalidGraphic("Invalid Bitmap");
    if (got >= 64 && ds.dsBmih.biSize >= sizeof(BITMAPINFOHEADER)) {
        header = ds.dsBmih;
    } else {
        header = BITMAPINFOHEADER{};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = ds.dsBm.bmWidth;
        header.biHeight = ds.dsBm.bmHeight;
    }
    // The bit count is always taken from the bitmap itself, even when the DIB header was copied.
    header.biBitCount = static_cast<WORD>(ds.dsBm.bmBitsPixel * ds.dsBm.bmPlanes);
    header.biPlanes = 1;
    if (header.biSizeImage == 0) {
        const long height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        // Each row is rounded up to whole 32-bit words. For example, width 5 at 24 bits gives 120
        // bits, which becomes 128, so 16 bytes per row times the absolute height.
        header.biSizeImage =
            static_cast<DWORD>(((header.biWidth * header.biBitCount + 31) & ~31) / 8 * height);
    }
}

// Runs GetDIBits or SetDIBits on all rows through a screen-compatible memory
// context, with the palette selected and realized while it runs.
bool TransferDIB(HBITMAP bitmap, HPALETTE palette, void* bitmapInfo, void* pixels, bool read) {
    auto* info = static_cast<BITMAPINFO*>(bitmapInfo);
    FillDIBHeader(bitmap, info->bmiHeader);
    const TMemoryDC memory(nullptr);
    HDC dc = memory.Get();
    HPALETTE oldPalette = nullptr;
    if (palette) {
        // The previous palette is kept so it can be selected back before the memory DC is freed.
        oldPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    const UINT rows = static_cast<UINT>(info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight
                                                                     : info->bmiHeader.biHeight);
    const int done = read ? GetDIBits(dc, bitmap, 0, rows, pixels, info, DIB_RGB_COLORS)
                          : SetDIBits(dc, bitmap, 0, rows, pixels, info, DIB_RGB_COLORS);
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
    // GetDIBits and SetDIBits return the number of rows they handled; 0 means failure.
    return done != 0;
}

}  // namespace

bool GetDIB(HBITMAP Bitmap, HPALETTE Palette, void* BitmapInfo, void* PixelBuffer) {
    return TransferDIB(Bitmap, Palette, BitmapInfo, PixelBuffer, true);
}

bool SetDIB(HBITMAP Bitmap, HPALETTE Palette, void* BitmapInfo, void* PixelBuffer) {
    return TransferDIB(Bitmap, Palette, BitmapInfo, PixelBuffer, false);
}

// ---------------------------------------------------------------------------
// Transparent draw and bit set
// ---------------------------------------------------------------------------

namespace bitmap_helpers {

void DrawBitmapTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor Color) {
    TransparentCanvasDraw(Canvas, X, Y, 0, 0, TRect(), Bitmap, Color, tkNoDefault);
}

void TBits::SetSize(int N) {
    if (N < 0 || N == BitCount) return;
    // Words are rounded up to 32 bits each; for example, N = 33 needs 2 words.
    const size_t words = (static_cast<size_t>(N) + 31) / 32;
    if (words != Words.size()) Words.resize(words, 0);  // keeps the first words, zero-fills new ones
    BitCount = N;
}

void TBits::SetBit(int Index, bool Value) {
    if (Index < 0) return;
    // Writing past the end grows the set. For example, Index 40 gives 41 bits in 2 words, and the
    // bit lands at position 8 of word 1.
    if (Index >= BitCount) SetSize(Index + 1);
    const uint32_t mask = 1u << (Index % 32);
    if (Value)
        Words[Index / 32] |= mask;
    else
        Words[Index / 32] &= ~mask;
}

bool TBits::GetBit(int Index) const {
    if (Index < 0 || Index >= BitCount) return false;
    return (Words[Index / 32] >> (Index % 32)) & 1u;
}

int TBits::OpenBit() const {
    for (size_t w = 0; w < Words.size(); ++w) {
        // A word with every bit set has no clear bit and is skipped.
        if (Words[w] == 0xFFFFFFFFu) continue;
        int bit = 0;
        while ((Words[w] >> bit) & 1u) ++bit;
        const int index = static_cast<int>(w * 32) + bit;
        // Unused bits of the last word are clear, so a clear bit found there can lie past the set.
        // In that case BitCount is returned: with 33 bits all set, bit 33 is found and 33 is
        // returned.
        return index < BitCount ? index : BitCount;
    }
    return BitCount;
}

}  // namespace bitmap_helpers
