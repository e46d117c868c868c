// Screenshots: a small PNG writer over zlib.
#include "tests/support/Screenshot.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Most significant byte first, as PNG wants: 0x00000102 gives 00 00 01 02.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data, CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // start marks the type's first byte, so the CRC covers type and data but not the length before
    // them.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const TPixelImage& image) {
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(image.Width));
    Put32(header, static_cast<uint32_t>(image.Height));
    // Bit depth 8, colour type 2, then compression, filter and interlace methods 0.
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace

    // Rows with filter type 0, then deflated.
    std::vector<uint8_t> raw;
    // One filter byte plus three bytes a pixel each row: a width of 10 gives rows of 31 bytes.
    raw.reserve(static_cast<size_t>(image.Height) * (1 + 3 * image.Width));
    for (int y = 0; y < image.Height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.Width; ++x) {
            // Bits 16–23 go first, then 8–15, then 0–7.
            uint32_t p = image.Rgb(x, y);
            raw.insert(raw.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                   static_cast<uint8_t>(p)});
        }
    }
    // compressBound is room for the worst case, so one compress2 call fits; it sets packedSize to
    // the bytes used, and the resize drops the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    // The fixed PNG signature that every file starts with.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    // IEND has no data: length 0 and the CRC of its type alone.
    PutChunk(png, "IEND", {});
    return png;
}

bool SavePng(const TPixelImage& image, const AnsiString& fileName) {
    std::vector<uint8_t> png = EncodePng(image);
    FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose is checked too, as buffered bytes may only fail when flushed; both must succeed.
    return std::fclose(file) == 0 && ok;
}

AnsiString ScreenshotPath(const AnsiString& name) {
    char exe[MAX_PATH] = {};
    // A null module is this executable, so the folder follows the test program's location.
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The executables live in build/<build dir>/bin.
    AnsiString folder = ExpandFileName(ExtractFilePath(exe) + "..\\..\\screenshots");
    ForceDirectories(folder);
    return IncludeTrailingBackslash(folder) + name;
}

AnsiString SaveScreenshot(HWND window, const AnsiString& name) {
    AnsiString path = ScreenshotPath(name);
    // An empty path tells the caller that nothing was saved.
    return SavePng(CaptureWindow(window), path) ? path : AnsiString();
}

AnsiString SaveScreenshot(TBitmap* bitmap, const AnsiString& name) {
    AnsiString path = ScreenshotPath(name);
    return SavePng(CaptureBitmap(bitmap), path) ? path : AnsiString();
}
