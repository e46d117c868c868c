// Shared helpers of the control library: the fast 24-bit bitmap
// TFBitmap, the mask scanner that turns the black pixels of a window's mask
// into region data, a transparent draw without the bottom-left key rule,
// the colour arithmetic (also offered by ParentImage), and a few DIB helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"
#include "vcl/Streams.h"
#include "vcl/System.h"

// ---------------------------------------------------------------------------
// Colour arithmetic (TColor: red in the low byte)
// ---------------------------------------------------------------------------

// Signed offsets (-128 .. 127) added to red, green and blue (bytes 0 to 2),
// each limited to 0 .. 255; byte 3 is kept and a system colour is not
// resolved first.
TColor RGBChange(TColor Color, int8_t DR, int8_t DG, int8_t DB);
// Channel-wise mean of two colours after ColorToRGB; byte 3 is 0.
TColor MiddleColor(TColor A, TColor B);
TColor Compose(int R, int G, int B);
// Nothing in the program calls this yet.
int Max(int A, int B);
// The one Min of the library: the flat style's 16-bit Min forwards to it.
int Min(int A, int B);

// ---------------------------------------------------------------------------
// Hit test and drawing
// ---------------------------------------------------------------------------

// All four sides inclusive. Nothing in the program calls this yet.
bool PointInRect(const TPoint& Point, const TRect& Rect);
// The block R of the bitmap unscaled at (X, Y). Nothing in the program calls
// this yet.
void DrawBitmapRect(TCanvas* Canvas, int X, int Y, const TRect& R, TBitmap* Bitmap);
// Slow canvas blur of Source into Dest that keeps the application
// responsive (pending messages run after every pixel). Nothing in the
// program calls this yet.
void Blur(TBitmap* Source, TBitmap* Dest, uint16_t N);

// ---------------------------------------------------------------------------
// TFBitmap: a 24-bit top-down DIB section with a table of row pointers and a
// memory device context that holds it.
// ---------------------------------------------------------------------------
class TFBitmap : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // A converted copy of any bitmap's pixels. Raises EOutOfResources when
    // the DIB section or its DC cannot be made.
    explicit TFBitmap(HBITMAP BitmapHandle);
    TFBitmap(const TFBitmap&) = delete;
    TFBitmap& operator=(const TFBitmap&) = delete;

    // PixelBits, RowTable, DibHandle and MemoryDC belong to the owners
    // below, which free the DC first, then the DIB section, then the rows.
    uint8_t* PixelBits = nullptr;
    uint8_t** RowTable = nullptr;
    uint32_t RowPadding = 0;
    int RowStride = 0;
    int ByteSize = 0;
    int PixelWidth = 0;
    int PixelHeight = 0;
    HBITMAP DibHandle = nullptr;
    HDC MemoryDC = nullptr;
    BITMAPINFO Info{};
    BITMAPINFOHEADER Header{};

private:
    void Initialize();

    std::unique_ptr<uint8_t*[]> rows_;
    TGdiObject<HBITMAP> dib_;
    TMemoryDC memoryDC_;
    TSelectedObject selection_;  // DibHandle in MemoryDC
};

// ---------------------------------------------------------------------------
// Region data from masks. The block is the Win32 RGNDATA layout: a 32-byte
// header (dwSize 32, iType RDH_RECTANGLES, nCount, nRgnSize 0, rcBound 0, 0,
// width, height), then one rectangle per run of inside pixels, each one
// pixel high, rows from the top and runs from the left. Any number of
// rectangles is collected.
// ---------------------------------------------------------------------------

// Black pixels (blue, green and red all 0) are inside. Returns the byte
// size of Data (32 + 16 * rectangles), or 0 with Data untouched for an
// empty bitmap.
int32_t CreateRgnFromBmp(HBITMAP Bitmap, std::vector<uint8_t>& Data);
int32_t CreateRgnFromBmp(TBitmap* Bitmap, std::vector<uint8_t>& Data);

// The scan shared by the mask scanners: for each row from the top, every
// horizontal run of pixels for which Inside(x, y) holds becomes the
// rectangle (start, y, end, y + 1); the result is the region data block.
int32_t ScanRegionData(int Width, int Height, const std::function<bool(int x, int y)>& Inside,
                       std::vector<uint8_t>& Data);

// The stored form of a region: its data as GetRegionData gives it (empty
// for no region).
std::vector<uint8_t> RegionDataOf(HRGN Region);
// The value of a form's "Region" property: the int32 byte count of the
// region's data, then the data; int32 0 for no region.
void WriteRegionData(TStream* Stream, HRGN Region);

// Whether Count bytes at Data form a region data block that can be handed
// to ExtCreateRegion without reading past its end: at least the header, a
// header of size 32 and type RDH_RECTANGLES, and room for its rectangles.
bool IsValidRegionData(const void* Data, int32_t Count);

// ---------------------------------------------------------------------------
// DIB helpers. BitmapInfo is the caller's buffer (a BITMAPINFOHEADER plus
// room for a colour table); PixelBuffer receives or supplies all rows.
// Raise EInvalidGraphic "Invalid Bitmap" for a handle that is no bitmap.
// Nothing in the program calls these yet.
// ---------------------------------------------------------------------------
bool GetDIB(HBITMAP Bitmap, HPALETTE Palette, void* BitmapInfo, void* PixelBuffer);
bool SetDIB(HBITMAP Bitmap, HPALETTE Palette, void* BitmapInfo, void* PixelBuffer);

// ---------------------------------------------------------------------------
// Names that TransparentDrawing or the class library also use for something else.
// ---------------------------------------------------------------------------
namespace bitmap_helpers {

// Transparent draw keyed on Color as given: TransparentDrawing's canvas
// entries with their key rule, except that clDefault is no bottom-left key
// here; clNone draws opaque.
void DrawBitmapTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor Color);

// A growable bit set. Nothing in the program uses it yet.
class TBits : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    ~TBits() override { SetSize(0); }

    // A negative size is ignored.
    void SetSize(int N);
    void SetBit(int Index, bool Value);
    // False outside the set.
    bool GetBit(int Index) const;
    // The first clear bit, or BitCount when every bit is set.
    int OpenBit() const;

    int BitCount = 0;
    std::vector<uint32_t> Words;
};

}  // namespace bitmap_helpers
