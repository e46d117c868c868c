// Screen capture and PNG writer (see ScreenCapture.h).
#include "crashreport/ScreenCapture.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "vcl/HandleOwners.h"

namespace {

// Owns everything one capture holds and is handed out as an opaque pointer. Members are destroyed
// in reverse order, so Selection, Palette and Bitmap go before the Memory and Display contexts
// they were used with.
struct TScreenCapture {
    TDeviceDC Display;
    std::unique_ptr<TMemoryDC> Memory;
    TGdiObject<HBITMAP> Bitmap;
    TGdiObject<HPALETTE> Palette;
    HPALETTE PreviousPalette = nullptr;
    TSelectedObject Selection;  // the bitmap in the memory context
    int Width = 0, Height = 0;

    // Takes the bitmap and palette out of the memory context before the member destructors delete
    // them, so that no object is deleted while it is still selected.
    ~TScreenCapture() {
        Selection.Reset();
        if (PreviousPalette && Memory) SelectPalette(Memory->Get(), PreviousPalette, FALSE);
    }
};

// Builds, on the first call, the 256-entry lookup table for the CRC-32 that ends each PNG chunk,
// with one entry per byte value.
const uint32_t* CrcTable() {
    static uint32_t table[256];
    static bool made = false;  // one report at a time
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    return table;
}

// Appends v most significant byte first, as PNG stores numbers: 262143 becomes 00 03 FF FF.
void PutBig(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Writes the length, type, data and CRC. The length counts the data only, while the CRC runs from
// start over the four type bytes and the data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    PutBig(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uint32_t* table = CrcTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i) crc = table[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    PutBig(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height, const RGBQUAD* colours) {
    // After the fixed signature comes IHDR, holding width, height, bit depth 8, colour type 3
    // (indexed), and zero for the compression, filter and interlace methods.
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    PutBig(header, uint32_t(width));
    PutBig(header, uint32_t(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});
    PutChunk(out, "IHDR", header.data(), header.size());
    // All 256 colour-table entries are copied and reordered from blue-green-red to red-green-blue,
    // so colours must hold 256 entries.
    uint8_t palette[768];
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = colours[i].rgbRed;
        palette[3 * i + 1] = colours[i].rgbGreen;
        palette[3 * i + 2] = colours[i].rgbBlue;
    }
    PutChunk(out, "PLTE", palette, sizeof palette);

    // Compressed output collects in buffer. Each time it fills, drain writes it as one IDAT chunk
    // of PngDataChunkSize bytes and makes it empty again.
    std::vector<uint8_t> buffer(PngDataChunkSize);
    z_stream stream{};
    // A failed zlib set-up gives an empty result, which callers treat as failure.
    if (deflateInit(&stream, 9) != Z_OK) return {};
    auto reset = [&] {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
    };
    reset();
    auto drain = [&] {
        if (stream.avail_out == 0) {
            PutChunk(out, "IDAT", buffer.data(), buffer.size());
            reset();
        }
    };
    auto feed = [&](const uint8_t* data, size_t size) {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = uInt(size);
        // deflate may take only part of the input when the buffer fills, so the loop drains and
        // calls again until all input is consumed.
        while (stream.avail_in > 0) {
            deflate(&stream, Z_NO_FLUSH);
            drain();
        }
    };
    // Source rows are padded to a multiple of four bytes. A width of 1366 gives a stride of 1368,
    // of which only 1366 bytes are fed.
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    const uint8_t filter = 0;
    // Bottom-up rows: the bitmap's last row is the top of the screen.
    for (int row = height - 1; row >= 0; --row) {
        // Each PNG row starts with its filter type, and 0 stores the row unfiltered.
        feed(&filter, 1);
        feed(pixels + size_t(row) * stride, size_t(width));
    }
    stream.next_in = nullptr;
    stream.avail_in = 0;
    // Z_FINISH is repeated until the stream ends. Z_OK means output is still pending after a full
    // buffer was drained, and any code other than Z_BUF_ERROR aborts the encoding.
    for (;;) {
        const int code = deflate(&stream, Z_FINISH);
        drain();
        if (code == Z_STREAM_END) break;
        if (code != Z_OK && code != Z_BUF_ERROR) {
            deflateEnd(&stream);
            return {};
        }
    }
    // The last, partly filled buffer becomes the final IDAT chunk, unless it is empty.
    const size_t rest = buffer.size() - stream.avail_out;
    if (rest) PutChunk(out, "IDAT", buffer.data(), rest);
    deflateEnd(&stream);
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

void* CaptureWholeScreen() {
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    // A hidden cursor, or a failed query, gives a capture without a cursor.
    const bool showing = GetCursorInfo(&cursor) && (cursor.flags & CURSOR_SHOWING);
    return CaptureWholeScreen(showing ? cursor.hCursor : nullptr);
}

void* CaptureWholeScreen(HCURSOR cursor) {
    // The unique_ptr frees whatever was made so far on each early null return.
    std::unique_ptr<TScreenCapture> capture(new TScreenCapture);
    capture->Display.Reset(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    if (!capture->Display) return nullptr;
    HDC display = capture->Display.Get();
    capture->Width = GetDeviceCaps(display, HORZRES);
    capture->Height = GetDeviceCaps(display, VERTRES);
    try {
        // TMemoryDC reports failure by raising. The capture is then given up without letting the
        // exception out.
        capture->Memory.reset(new TMemoryDC(display));
    } catch (const Exception&) {
        return nullptr;
    }
    HDC memory = capture->Memory->Get();
    capture->Bitmap.Reset(CreateCompatibleBitmap(display, capture->Width, capture->Height));
    if (!capture->Bitmap) return nullptr;
    capture->Selection.Select(memory, capture->Bitmap.Get());
    // On a palette display, the system palette is selected into the memory context so the copy
    // keeps its colours. LOGPALETTE holds one entry, so 255 more are appended to make room for
    // 256.
    if (GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE) {
        std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = WORD(GetSystemPaletteEntries(display, 0, 256, logical->palPalEntry));
        if (logical->palNumEntries > 0) {
            capture->Palette.Reset(CreatePalette(logical));
            if (capture->Palette)
                capture->PreviousPalette = SelectPalette(memory, capture->Palette.Get(), FALSE);
        }
    }
    BitBlt(memory, 0, 0, capture->Width, capture->Height, display, 0, 0, SRCCOPY);
    POINT at{};
    // When GetIconInfo fails, the cursor is drawn with its top-left corner at the mouse position.
    if (cursor && GetCursorPos(&at)) {
        ICONINFO info{};
        if (GetIconInfo(cursor, &info)) {
            at.x -= LONG(info.xHotspot);
            at.y -= LONG(info.yHotspot);
            // Both bitmaps of the information are ours to delete.
            TGdiObject<HBITMAP> mask(info.hbmMask), colour(info.hbmColor);
        }
        // The cursor is drawn 32 by 32 pixels into the captured bitmap itself, so the PNG shows
        // it.
        DrawIconEx(memory, at.x, at.y, cursor, 32, 32, 0, nullptr, DI_NORMAL);
    }
    return capture.release();
}

void* CaptureScreen(const TReportInput& input) { return CaptureWholeScreen(input.Cursor); }

void ReleaseScreenCapture(void* capture) { delete static_cast<TScreenCapture*>(capture); }

bool WritePngFile(void* capture, const AnsiString& fileName) {
    auto* c = static_cast<TScreenCapture*>(capture);
    // A null capture is accepted here, so SaveScreenshot needs no test of its own.
    if (fileName.empty() || !c || !c->Bitmap || c->Width <= 0 || c->Height <= 0) return false;
    struct TInfo {
        BITMAPINFOHEADER Header;
        RGBQUAD Colours[256];
    } info{};
    info.Header.biSize = sizeof(BITMAPINFOHEADER);
    info.Header.biWidth = c->Width;
    // A positive height asks for bottom-up rows, which EncodePng turns over. With 8 bits per
    // pixel, GetDIBits also fills the 256-entry colour table that becomes the PNG palette.
    info.Header.biHeight = c->Height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = 8;
    info.Header.biCompression = BI_RGB;
    const size_t stride = (size_t(c->Width) + 3) & ~size_t(3);
    std::vector<uint8_t> pixels(stride * size_t(c->Height));
    // The bitmap may not stay selected while its bits are fetched.
    c->Selection.Reset();
    const int rows = GetDIBits(c->Memory->Get(), c->Bitmap.Get(), 0, UINT(c->Height), pixels.data(),
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    // Selected again so the capture is as it was for later calls and for the destructor.
    c->Selection.Select(c->Memory->Get(), c->Bitmap.Get());
    // A failed fetch leaves nothing worth a file.
    if (rows != c->Height) return false;
    const std::vector<uint8_t> png = EncodePng(pixels.data(), c->Width, c->Height, info.Colours);
    if (png.empty()) return false;
    // With share mode 0 and CREATE_ALWAYS, the file is replaced and held exclusively while it is
    // written.
    TKernelHandle file(CreateFileW(WideFileName(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file.Get(), png.data(), DWORD(png.size()), &written, nullptr) && written == png.size();
    // The handle is closed before a failed file is deleted, because the exclusive handle would
    // block the deletion.
    file.Reset();
    if (!ok) DeleteFileW(WideFileName(fileName).c_str());
    return ok;
}

bool SaveScreenshot(const AnsiString& fileName) {
    void* capture = CaptureWholeScreen();
    const bool written = WritePngFile(capture, fileName);
    ReleaseScreenCapture(capture);
    return written;
}
