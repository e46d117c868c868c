// The control library's pixel engine: byte effects on a 24-bit DIB section.
#include "controls/EffectBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vcl/SysUtils.h"

const TClassInfo TEffectBmp::ClassInfo{"TEffectBmp", &TObject::ClassInfo};

const TEnumInfo& EnumInfoOf(TGradKind) {
    static const TEnumInfo info{"TGradKind",
                                {"gdRight", "gdLeft", "gdTop", "gdBottom", "gdVCenter", "gdHCenter"}};
    return info;
}

namespace {

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Round to nearest, ties to even: the SSE conversion under the default
// rounding mode.
int RoundEven(double v) { return static_cast<int>(std::lrint(v)); }

// Uniform integer in 0 .. n - 1 from the run-time's generator (0 for n <= 0).
int RandomBelow(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(static_cast<int64_t>(std::rand()) * n / (static_cast<int64_t>(RAND_MAX) + 1));
}

// A TColor resolved and split into the byte order of the pixels.
struct TBgr {
    uint8_t b, g, r;
};
TBgr SplitColor(TColor color) {
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
    return TBgr{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

uint8_t Cross(uint8_t own, uint8_t other, double v) { return Clamp(RoundEven((1 - v) * own + v * other)); }

double MorphWeight(double amount) {
    if (!(amount >= 0)) return 0;  // NaN included
    return amount > 1 ? 1 : amount;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and access
// ---------------------------------------------------------------------------

HBITMAP CreateTopDownDIB(int Width, int Height, BITMAPINFOHEADER& Header, BITMAPINFO& Info, uint8_t*& Bits) {
    Header = BITMAPINFOHEADER{};
    Header.biSize = sizeof(BITMAPINFOHEADER);
    Header.biWidth = Width;
    Header.biHeight = -Height;  // top-down
    Header.biPlanes = 1;
    Header.biBitCount = 24;
    Header.biCompression = BI_RGB;
    Info = BITMAPINFO{};
    Info.bmiHeader = Header;
    void* bits = nullptr;
    TGdiObject<HBITMAP> section(CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits) RaiseOutOfResources("CreateDIBSection");
    Bits = static_cast<uint8_t*>(bits);
    return section.Release();
}

void TEffectBmp::CreateSection(int Width, int Height) {
    PixelWidth = Width;
    PixelHeight = Height;
    ByteSize = Height * RowStride(Width);
    dib_.Reset(CreateTopDownDIB(Width, Height, Header, Info, PixelBits));
    DibHandle = dib_.Get();
}

TEffectBmp::TEffectBmp(int Width, int Height) { CreateSection(Width, Height); }

TEffectBmp::TEffectBmp(HBITMAP BitmapHandle) {
    BITMAP bm{};
    GetObjectA(BitmapHandle, sizeof(bm), &bm);
    CreateSection(bm.bmWidth, bm.bmHeight);
    // GetDIBits may write into the header it is given: hand it a copy. The
    // pixels come as RGB values, so a memory DC serves: a display DC of its
    // own would ask the system about the screen for every bitmap.
    BITMAPINFO info = Info;
    const TMemoryDC memory(nullptr);
    GetDIBits(memory.Get(), BitmapHandle, 0, PixelHeight, PixelBits, &info, DIB_RGB_COLORS);
}

TEffectBmp::TEffectBmp(const TEffectBmp* Source) {
    CreateSection(Source->PixelWidth, Source->PixelHeight);
    std::memcpy(PixelBits, Source->PixelBits, ByteSize);
}

void TEffectBmp::GetScanLine(int y, uint8_t* Dest) const { std::memcpy(Dest, GetLine(y), 3 * PixelWidth); }

void TEffectBmp::SetLine(int y, const uint8_t* Source) { std::memcpy(GetLine(y), Source, 3 * PixelWidth); }

uint32_t TEffectBmp::GetPixel(int x, int y) const {
    const uint8_t* p = GetLine(y) + 3 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

void TEffectBmp::SetPixel(int x, int y, uint32_t Value) {
    uint8_t* p = GetLine(y) + 3 * x;
    p[0] = static_cast<uint8_t>(Value);
    p[1] = static_cast<uint8_t>(Value >> 8);
    p[2] = static_cast<uint8_t>(Value >> 16);
}

bool TEffectBmp::SameSize(const TEffectBmp* Other) const {
    return Other->PixelWidth == PixelWidth && Other->PixelHeight == PixelHeight;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void TEffectBmp::Draw(HDC DC, int X, int Y) const {
    SetDIBitsToDevice(DC, X, Y, PixelWidth, PixelHeight, 0, 0, 0, PixelHeight, PixelBits, &Info,
                      DIB_RGB_COLORS);
}

void TEffectBmp::Stretch(HDC DC, int X, int Y, int W, int H) const {
    StretchDIBits(DC, X, Y, W, H, 0, 0, PixelWidth, PixelHeight, PixelBits, &Info, DIB_RGB_COLORS, SRCCOPY);
}

void TEffectBmp::DrawRect(HDC DC, int X, int Y, int SrcX, int SrcY, int W, int H) const {
    // The block's rows are handed over as a top-down bitmap of their own that
    // starts at row SrcY, so no source row origin has to be given: measured
    // from the bottom as GDI wants it, Wine copied the wrong rows for blocks
    // that touch the bitmap's bottom-left corner.
    BITMAPINFO rows = Info;
    rows.bmiHeader.biHeight = -H;
    StretchDIBits(DC, X, Y, W, H, SrcX, 0, W, H, GetLine(SrcY), &rows, DIB_RGB_COLORS, SRCCOPY);
}

void TEffectBmp::TileDraw(HDC DC, int X, int Y, int W, int H) const {
    TMemoryDC memory;
    TGdiObject<HBITMAP> work;
    {
        const TWindowDC screen = TWindowDC::OfWholeWindow(GetDesktopWindow());
        memory = TMemoryDC(screen.Get());
        work.Reset(CreateCompatibleBitmap(screen.Get(), W, H));
    }
    const TSelectedObject selected(memory.Get(), work.Get());
    HDC mem = memory.Get();
    Draw(mem, 0, 0);
    // Double the filled block until it covers the area: rows, then columns.
    for (int h = PixelHeight; h < H; h *= 2) BitBlt(mem, 0, h, PixelWidth, 2 * h, mem, 0, 0, SRCCOPY);
    for (int w = PixelWidth; w < W; w *= 2) BitBlt(mem, w, 0, 2 * w, H, mem, 0, 0, SRCCOPY);
    BitBlt(DC, X, Y, W, H, mem, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------
// Geometry and copying
// ---------------------------------------------------------------------------

void TEffectBmp::Flip() {
    for (int y = 0; y < PixelHeight; ++y) {
        uint8_t* row = GetLine(y);
        for (int l = 0, r = PixelWidth - 1; l < r; ++l, --r)
            std::swap_ranges(row + 3 * l, row + 3 * l + 3, row + 3 * r);
    }
}

void TEffectBmp::Flop() {
    std::vector<uint8_t> scratch(3 * PixelWidth);
    for (int i = 0; i <= (PixelHeight - 1) / 2; ++i) {
        const int j = PixelHeight - 1 - i;
        GetScanLine(i, scratch.data());
        SetLine(i, GetLine(j));
        SetLine(j, scratch.data());
    }
}

void TEffectBmp::Tile(TEffectBmp* Dest) const {
    for (int y = 0; y < Dest->PixelHeight; ++y) {
        const uint8_t* src = GetLine(y % PixelHeight);
        uint8_t* dst = Dest->GetLine(y);
        for (int x = 0; x < Dest->PixelWidth; ++x) std::memcpy(dst + 3 * x, src + 3 * (x % PixelWidth), 3);
    }
}

namespace {

// For each of destSize columns (or rows) the source column that the nearest-
// neighbour scaling leaves there: with k = (destSize - 1) / size, source
// column x is written to trunc(x * k) and the trunc(k) columns after it,
// later columns winning. Where that writes nothing (the last column when k is
// not whole) the nearest written column's source is repeated.
std::vector<int> ScaledSources(int size, int destSize) {
    std::vector<int> source(destSize, -1);
    const double k = static_cast<double>(destSize - 1) / size;
    for (int x = 0; x < size; ++x) {
        const int first = static_cast<int>(x * k);
        for (int d = 0; d <= static_cast<int>(k) && first + d < destSize; ++d) source[first + d] = x;
    }
    const std::vector<int> written = source;
    for (int c = 0; c < destSize; ++c) {
        if (written[c] >= 0) continue;
        for (int step = 1; step < destSize; ++step) {
            if (c - step >= 0 && written[c - step] >= 0) {
                source[c] = written[c - step];
                break;
            }
            if (c + step < destSize && written[c + step] >= 0) {
                source[c] = written[c + step];
                break;
            }
        }
    }
    return source;
}

}  // namespace

void TEffectBmp::Resize(TEffectBmp* Dest) const {
    if (PixelWidth <= 0 || PixelHeight <= 0 || Dest->PixelWidth <= 0 || Dest->PixelHeight <= 0) return;
    // Source pixel (x, y) is written to a block of columns that depends on x
    // only and of rows that depends on y only, rows outer and columns inner,
    // so the last write to a destination pixel comes from the last source
    // row and the last source column that reach it.
    const std::vector<int> columns = ScaledSources(PixelWidth, Dest->PixelWidth);
    const std::vector<int> rows = ScaledSources(PixelHeight, Dest->PixelHeight);
    for (int y = 0; y < Dest->PixelHeight; ++y)
        for (int x = 0; x < Dest->PixelWidth; ++x) Dest->SetPixel(x, y, GetPixel(columns[x], rows[y]));
}

void TEffectBmp::CopyRect(const TEffectBmp* Source, const TRect& R, int X, int Y) {
    const int bottom = std::min<int>(R.Bottom, PixelHeight - 1);
    const int right = std::min<int>(R.Right, PixelWidth - 1);
    for (int y = R.Top; y <= bottom; ++y) {
        const uint8_t* src = Source->GetLine(Y + y - R.Top);
        uint8_t* dst = GetLine(y);
        for (int x = R.Left; x <= right; ++x) std::memcpy(dst + 3 * x, src + 3 * (X + x - R.Left), 3);
    }
}

// ---------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------

void TEffectBmp::AddColorNoise(int N) {
    std::vector<uint8_t> line(3 * PixelWidth);
    for (int y = 0; y < PixelHeight; ++y) {
        GetScanLine(y, line.data());
        for (int x = 0; x < PixelWidth; ++x) {
            uint8_t* p = &line[3 * x];
            // Drawn in the order red, green, blue.
            const int r = RandomBelow(N), g = RandomBelow(N), b = RandomBelow(N);
            p[2] = Clamp(p[2] + r - N / 2);
            p[1] = Clamp(p[1] + g - N / 2);
            p[0] = Clamp(p[0] + b - N / 2);
        }
        SetLine(y, line.data());
    }
}

void TEffectBmp::AddMiddleColor(TColor Color) {
    AddMiddleColorInRect(Color, TRect(0, 0, PixelWidth - 1, PixelHeight - 1));
}

void TEffectBmp::AddMiddleColorInRect(TColor Color, const TRect& R) {
    const TBgr k = SplitColor(Color);
    std::vector<uint8_t> line(3 * PixelWidth);
    for (int y = R.Top; y <= R.Bottom; ++y) {
        GetScanLine(y, line.data());
        for (int x = R.Left; x <= R.Right; ++x) {
            uint8_t* p = &line[3 * x];
            p[0] = static_cast<uint8_t>((p[0] + k.b) >> 1);
            p[1] = static_cast<uint8_t>((p[1] + k.g) >> 1);
            p[2] = static_cast<uint8_t>((p[2] + k.r) >> 1);
        }
        SetLine(y, line.data());
    }
}

void TEffectBmp::MaskSplitBlur(const TEffectBmp* Mask, int N) {
    if (N == 0) return;
    if (Mask && (Mask->PixelWidth != PixelWidth || Mask->PixelHeight < PixelHeight)) return;
    for (int y = 0; y < PixelHeight; ++y) {
        const uint8_t* up = GetLine(y - N < 0 ? y : y - N);
        const uint8_t* down = GetLine(y + N >= PixelHeight ? y : y + N);
        const uint8_t* mask = Mask ? Mask->GetLine(y) : nullptr;
        uint8_t* row = GetLine(y);
        for (int x = 0; x < PixelWidth; ++x) {
            if (mask && (mask[3 * x] | mask[3 * x + 1] | mask[3 * x + 2]) != 0) continue;
            const int xl = 3 * (x - N < 0 ? x : x - N);
            const int xr = 3 * (x + N >= PixelWidth ? x : x + N);
            // All four neighbours are read before the pixel is written.
            uint8_t sum[3];
            for (int c = 0; c < 3; ++c)
                sum[c] = static_cast<uint8_t>((up[xl + c] + down[xl + c] + up[xr + c] + down[xr + c]) >> 2);
            std::memcpy(row + 3 * x, sum, 3);
        }
    }
}

void TEffectBmp::SplitBlur(int N) { MaskSplitBlur(nullptr, N); }

void TEffectBmp::Blur(int N) {
    for (int y = 0; y < PixelHeight; ++y) {
        for (int x = 0; x < PixelWidth; ++x) {
            uint32_t a = GetPixel(x, y);
            for (int dx = -N; dx <= N; ++dx) {
                for (int dy = -N; dy <= N; ++dy) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= PixelWidth || ny >= PixelHeight) continue;
                    const uint32_t n = GetPixel(nx, ny);
                    uint32_t mixed = 0;
                    for (int shift = 0; shift < 24; shift += 8)
                        mixed |= ((((a >> shift) & 0xFF) + ((n >> shift) & 0xFF)) >> 1) << shift;
                    a = mixed;
                }
            }
            SetPixel(x, y, a);
        }
    }
}

void TEffectBmp::Wave(int XDiv, int YDiv, int RatioVal) {
    if (XDiv == 0 || YDiv == 0) return;
    const TEffectBmp copy(this);
    for (int y = 0; y < PixelHeight; ++y) {
        for (int x = 0; x < PixelWidth; ++x) {
            const int sx = RoundEven(x + RatioVal * std::sin(static_cast<double>(y) / YDiv));
            const int sy = RoundEven(y + RatioVal * std::sin(static_cast<double>(x) / XDiv));
            SetPixel(x, y,
                     copy.GetPixel(std::clamp(sx, 0, PixelWidth - 1), std::clamp(sy, 0, PixelHeight - 1)));
        }
    }
}

void TEffectBmp::MiddleBMP(const TEffectBmp* Other) {
    if (!SameSize(Other)) return;
    std::vector<uint8_t> line(3 * PixelWidth);
    for (int y = 0; y < PixelHeight; ++y) {
        GetScanLine(y, line.data());
        const uint8_t* o = Other->GetLine(y);
        for (int i = 0; i < 3 * PixelWidth; ++i) line[i] = static_cast<uint8_t>((line[i] + o[i]) >> 1);
        SetLine(y, line.data());
    }
}

void TEffectBmp::AddGradColor(TColor Color, TGradKind Kind) {
    const TBgr k = SplitColor(Color);
    Gradient(static_cast<uint32_t>(k.b | (k.g << 8) | (k.r << 16)), nullptr, Kind);
}

void TEffectBmp::AddGradBMP(const TEffectBmp* Other, TGradKind Kind) {
    if (!SameSize(Other)) return;
    Gradient(0, Other, Kind);
}

void TEffectBmp::Gradient(uint32_t Color, const TEffectBmp* Other, TGradKind Kind) {
    const bool horizontal = Kind == gdRight || Kind == gdLeft || Kind == gdVCenter;
    const int length = horizontal ? PixelWidth : PixelHeight;
    const int divisor = (Kind == gdVCenter || Kind == gdHCenter) ? (length - 1) / 2 : length - 1;
    const double step = FloatDiv(1.0, divisor);  // raises before any pixel changes

    // The own pixel's weight per column (or row), accumulated step by step
    // from each pass's start line as the effect has always done it.
    std::vector<double> weight(length);
    auto pass = [&](int from, int direction, int count) {
        double u = 0;
        for (int i = 0, at = from; i < count; ++i, at += direction) {
            weight[at] = u;
            u += step;
        }
    };
    switch (Kind) {
        case gdRight:
            pass(length - 1, -1, length);
            break;
        case gdLeft:
        case gdTop:
            pass(0, 1, length);
            break;
        case gdBottom:
            pass(length - 1, -1, length);
            break;
        case gdVCenter:
            pass(length / 2, -1, length / 2 + 1);
            pass(length / 2 + 1, 1, length - length / 2 - 1);
            break;
        case gdHCenter:
            pass(length / 2, 1, length - length / 2);
            pass(length / 2 - 1, -1, length / 2);
            break;
    }

    const uint8_t color[3] = {static_cast<uint8_t>(Color), static_cast<uint8_t>(Color >> 8),
                              static_cast<uint8_t>(Color >> 16)};
    std::vector<uint8_t> line(3 * PixelWidth);
    for (int y = 0; y < PixelHeight; ++y) {
        GetScanLine(y, line.data());
        const uint8_t* other = Other ? Other->GetLine(y) : nullptr;
        for (int x = 0; x < PixelWidth; ++x) {
            const double u = weight[horizontal ? x : y];
            for (int c = 0; c < 3; ++c) {
                const uint8_t k = other ? other[3 * x + c] : color[c];
                uint8_t& p = line[3 * x + c];
                p = Clamp(RoundEven(p * u + k * (1 - u)));
            }
        }
        SetLine(y, line.data());
    }
}

void TEffectBmp::Morph(const TEffectBmp* Other, double Amount) {
    if (!SameSize(Other)) return;
    const double v = MorphWeight(Amount);
    std::vector<uint8_t> line(3 * PixelWidth);
    for (int y = 0; y < PixelHeight; ++y) {
        GetScanLine(y, line.data());
        const uint8_t* o = Other->GetLine(y);
        for (int i = 0; i < 3 * PixelWidth; ++i) line[i] = Cross(line[i], o[i], v);
        SetLine(y, line.data());
    }
}

void TEffectBmp::MorphRect(const TEffectBmp* Other, double Amount, const TRect& R, int X, int Y) {
    const double v = MorphWeight(Amount);
    std::vector<uint8_t> line(3 * PixelWidth);
    for (int y = R.Top; y <= R.Bottom; ++y) {
        GetScanLine(y, line.data());
        const uint8_t* o = Other->GetLine(Y + y - R.Top) + 3 * X;
        for (int i = 0; i < 3 * (R.Right - R.Left + 1); ++i)
            line[3 * R.Left + i] = Cross(line[3 * R.Left + i], o[i], v);
        SetLine(y, line.data());
    }
}
