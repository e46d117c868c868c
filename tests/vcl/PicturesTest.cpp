// Bitmaps, JPEG images, icons and pictures decoded for real: files written
// here by the class library itself (BMP), by libjpeg's compressor (JPEG),
// by an image tool (run-length encoded BMPs in picture-fixtures) or byte by
// byte (palette BMPs, icons), and broken copies of them.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempFolder.h"
#include "vcl/FormStreams.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"
#include "vcl/Jpeg.h"
#include "vcl/Streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds image bytes in memory, either by hand as little-endian BMP and ICO fields, with libjpeg,
// or by reading the TFileBytes children of a fixture form. The tests load these bytes into
// TBitmap, TJPEGImage, TIcon, TPicture and TImageList and compare what they show. The expected
// pixels come from the builders' inputs, from GDI's SetDIBits decoding of the same bytes, or from
// an uncompressed twin file. Broken variants are made by patching fields at their standard
// offsets. Each such test then expects an exception and an unchanged target. TResidentGrowth
// samples the working set so that tests can show pictures are decoded only when first used.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// Low half first, so Put32(b, 0x12345678) appends 78 56 34 12, the byte order that BMP and ICO
// fields use.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes already present in b, in the same order, which lets size and offset fields
// be patched after later data is appended. The caller keeps at + 3 inside the vector.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
// Reads the same little-endian layout back; for example, Read32At(file, 10) gives the pixel data
// offset of a BMP that MakeBmp built.
uint32_t Read32At(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

// A BMP file of the given depth: palette entries (0x00RRGGBB) and one
// palette index (or, for 24 bits, one 0x00RRGGBB value) per pixel, rows
// from the top.
Bytes MakeBmp(int bits, int width, int height, bool topDown, const std::vector<uint32_t>& palette,
              const std::vector<uint32_t>& pixels) {
    // Rows are padded to whole 32-bit words. Five pixels at 4 bits give (20 + 31) / 32 * 4 = 4
    // bytes, and at 24 bits they give (120 + 31) / 32 * 4 = 16 bytes, one of them padding.
    const int stride = (width * bits + 31) / 32 * 4;
    Bytes b = {'B', 'M'};
    // This is the file size field, patched at the end with Set32(b, 2, ...), followed by the two
    // reserved words.
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);  // offset, set below
    // The 40-byte BITMAPINFOHEADER starts here, at offset 14, and is followed by width at 18 and
    // height at 22, the offsets the broken-file cases patch.
    Put32(b, 40);
    Put32(b, width);
    // A negative height marks the first stored row as the top one, the BMP convention for top-down
    // files.
    Put32(b, topDown ? -height : height);
    Put16(b, 1);
    // Bit count is at offset 28 and compression at 30; BI_RGB means the pixels below are stored
    // uncompressed.
    Put16(b, bits);
    Put32(b, BI_RGB);
    // The image size is exactly stride times height, the number of bytes the loop below appends,
    // so the file carries no slack.
    Put32(b, stride * height);
    Put32(b, 0);
    Put32(b, 0);
    // Colours used, at offset 46, is the real palette length. This lets a 24-bit file carry an
    // optional table, as PackedDibsAsBitmapResourcesHoldThem needs.
    Put32(b, static_cast<uint32_t>(palette.size()));
    Put32(b, 0);
    for (uint32_t c : palette) Put32(b, c);
    // The pixel offset is known only after the palette: 14 + 40 + 4 bytes per entry, for example
    // 54 + 64 = 118 with sixteen colours.
    Set32(b, 10, static_cast<uint32_t>(b.size()));
    for (int row = 0; row < height; ++row) {
        // The pixels argument lists the top row first, so a bottom-up file writes the last listed
        // row first.
        int y = topDown ? row : height - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixels[y * width + x];
            // 24-bit pixels are stored blue, green, red, the reverse of the 0x00RRGGBB value.
            if (bits == 24) {
                line[3 * x] = v & 0xFF;
                line[3 * x + 1] = (v >> 8) & 0xFF;
                line[3 * x + 2] = (v >> 16) & 0xFF;
            } else {
                // Packed depths fill each byte from its high bit. At 4 bits, x = 1 gives bit 4 and
                // a shift of 8 - 4 - 4 = 0, the low nibble of byte 0; at 1 bit, x = 2 shifts by 5.
                int bit = x * bits;
                line[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    // The total length, known only now, goes into the file size field at offset 2.
    Set32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// A run-length encoded BMP (8 or 4 bits, bottom row first) holding codes
// as they are, its image size their length.
Bytes MakeRleBmp(int bits, int width, int height, const std::vector<uint32_t>& palette, const Bytes& codes) {
    // The header layout matches MakeBmp, but the height is always positive (bottom-up, as
    // run-length BMPs are) and no pixels are produced. The codes are copied verbatim, so the cases
    // can feed malformed streams as easily as valid ones.
    Bytes b = {'B', 'M'};
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 40);
    Put32(b, width);
    Put32(b, height);
    Put16(b, 1);
    Put16(b, bits);
    // Any depth other than 8 gets BI_RLE4, so callers pass only 8 or 4.
    Put32(b, bits == 8 ? BI_RLE8 : BI_RLE4);
    // The image size field holds the code length; DamagedRunLengthDataIsRefused shrinks this field
    // to cut the codes short.
    Put32(b, static_cast<uint32_t>(codes.size()));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(palette.size()));
    Put32(b, 0);
    for (uint32_t c : palette) Put32(b, c);
    Set32(b, 10, static_cast<uint32_t>(b.size()));
    b.insert(b.end(), codes.begin(), codes.end());
    Set32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// What GDI itself makes of a BMP file's pixels (run-length encoded ones
// included) on a ground of palette colour 0, which is what pixels that the
// codes skip show.
TPixelImage GdiDecode(const Bytes& file) {
    // The BITMAPINFO starts after the 14-byte file header, and its colour table follows the
    // 40-byte header in place, so this pointer can be handed to SetDIBits as it stands.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + 14);
    const int width = info->bmiHeader.biWidth;
    // The height is used as stored; the files passed here are run-length encoded and bottom-up, so
    // it is positive.
    const int height = info->bmiHeader.biHeight;
    TBitmap target;
    target.SetSize(width, height);
    // Pre-filling with palette entry 0 gives pixels that the codes never set a defined colour.
    // TBitmap's decoding is compared against this result.
    const RGBQUAD ground = info->bmiColors[0];
    target.Canvas()->Brush()->SetColor(RGB(ground.rgbRed, ground.rgbGreen, ground.rgbBlue));
    target.Canvas()->FillRect(Rect(0, 0, width, height));
    HBITMAP handle = target.Handle();
    HDC screen = GetDC(nullptr);
    // SetDIBits decodes the file's pixels, RLE codes included, into the bitmap behind target's
    // handle and returns the number of rows it copied, which must equal the height.
    int rows = SetDIBits(screen, handle, 0, height, file.data() + Read32At(file, 10), info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(rows, height);
    return CaptureBitmap(&target);
}

// The bytes of files that a fixture form names: the build inlines them, so
// real files made by other programs reach the tests inside the program.
class TFileBytes : public TComponent {
public:
    // Class information, once registered, lets the form reader create this component from the
    // class name written in the fixture form.
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TComponent::TComponent;
    // ReadData fills this while the form is read; it stays empty if the form carries no Data
    // property for the component.
    Bytes Data;

protected:
    // Defines a binary property called Data with only a reader (the second procedure is empty), so
    // the stored bytes reach this component through ReadData.
    void DefineProperties(TFiler* filer) override {
        filer->DefineBinaryProperty("Data", TStreamProc::Of<&TFileBytes::ReadData>(this), TStreamProc(),
                                    false);
    }

private:
    void ReadData(TStream* stream) {
        // The stream passed to the reader holds just the property's bytes, so its Size is the
        // file's length. ReadBuffer is skipped when that size is zero.
        Data.resize(static_cast<size_t>(stream->Size()));
        if (!Data.empty()) stream->ReadBuffer(Data.data(), static_cast<int>(Data.size()));
    }
};
// The parent TComponent class and the VirtualCreate factory let the reader construct a TFileBytes
// from its registered name.
const TClassInfo TFileBytes::ClassInfo{"TFileBytes", &TComponent::ClassInfo, VirtualCreate<TFileBytes>};

class TPictureFiles : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TComponent::TComponent;
    // The TFileBytes children created by the form reader are owned by this root and freed here.
    ~TPictureFiles() override { DestroyComponents(); }
};
const TClassInfo TPictureFiles::ClassInfo{"TPictureFiles", &TComponent::ClassInfo,
                                          VirtualCreate<TPictureFiles>};

// The file of picture-fixtures/PictureFiles.dfm that the component name
// stands for.
Bytes FixtureFile(const char* name) {
    // Registration comes before reading because the reader creates each child by its class name.
    // It is repeated on every call.
    RegisterClass(&TFileBytes::ClassInfo);
    // A fresh root on each call, so every lookup reads the whole form again; the bytes are copied
    // out before the root and its children are destroyed.
    TPictureFiles files(nullptr);
    EXPECT_TRUE(ReadFormResource(&files));
    // Children are found by component name, such as "MaskRle8". A wrong name fails the test and
    // yields an empty vector instead of dereferencing null.
    auto* file = dynamic_cast<TFileBytes*>(files.FindComponent(name));
    EXPECT_NE(file, nullptr) << name;
    return file ? file->Data : Bytes();
}

// 24-bit RGB test image encoded by libjpeg: red rising to the right, green
// rising downwards, blue constant.
Bytes MakeJpeg(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // libjpeg's standard error manager ends the process on a fatal error; no error recovery is set
    // up here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself; size is valid only after
    // jpeg_finish_compress, and the buffer is released with std::free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space is set before it, and the
    // quality is set after it because the defaults reset the tables.
    jpeg_set_defaults(&info);
    // High quality keeps the decoded colours close to the gradient; the decoding tests allow a
    // difference of 12.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            // For width 32, x = 31 gives 255 and x = 16 gives 16 * 255 / 31 = 131. A width or
            // height of 1 would divide by zero, so callers use at least 2.
            row[3 * x] = static_cast<unsigned char>(x * 255 / (width - 1));
            // next_scanline is the row about to be written, so green rises from 0 in the top row
            // to 255 in the bottom row.
            row[3 * x + 1] = static_cast<unsigned char>(info.next_scanline * 255 / (height - 1));
            row[3 * x + 2] = 128;
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the compressor is destroyed and the buffer freed.
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// Where the entropy-coded data of a baseline JPEG starts: after the start
// of scan segment.
size_t ScanStart(const Bytes& jpeg) {
    // Walks the segments after the SOI marker at offset 0. Each segment is FF, a marker byte and a
    // big-endian length that counts itself but not the marker, so the next one starts length + 2
    // bytes further on.
    for (size_t i = 2; i + 3 < jpeg.size();) {
        // A byte other than FF means the walk has left the marker segments, so the search gives
        // up.
        if (jpeg[i] != 0xFF) break;
        size_t length = static_cast<size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        // At SOS (0xDA) the entropy-coded data begins right after the segment's own header.
        if (jpeg[i + 1] == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    ADD_FAILURE() << "no start of scan";
    return 0;
}

// The JPEG with the picture size in its frame header replaced.
Bytes ForgeJpegSize(Bytes jpeg, int width, int height) {
    // In SOF0 (marker 0xC0) the length sits at i + 2 and the precision at i + 4, followed by
    // height and width as big-endian 16-bit values at i + 5 and i + 7. The jpeg argument is a
    // copy, so the caller's bytes stay intact.
    for (size_t i = 2; i + 8 < jpeg.size();) {
        size_t length = static_cast<size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        if (jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
        i += 2 + length;
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A 16 x 16 icon with 32-bit pixels: a red square on a transparent ground.
Bytes MakeIcon() {
    // The image is a BITMAPINFOHEADER whose height is doubled, because an icon stores its 16
    // colour rows followed by a 16-row AND mask.
    const int size = 16;
    Bytes image;
    Put32(image, 40);
    Put32(image, size);
    Put32(image, 2 * size);
    Put16(image, 1);
    Put16(image, 32);
    Put32(image, BI_RGB);
    // After BI_RGB, five zero fields follow: image size, the two resolutions, colours used and
    // colours important.
    for (int i = 0; i < 5; ++i) Put32(image, 0);
    for (int y = 0; y < size; ++y)  // bottom-up
        for (int x = 0; x < size; ++x) {
            bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            // The values are 0xAARRGGBB: opaque red inside the square from 4 to 11 and fully
            // transparent black outside it.
            Put32(image, inside ? 0xFFFF0000 : 0x00000000);
        }
    for (int y = 0; y < size; ++y) {  // AND mask: 1 = transparent
        // Each mask row is 16 bits with x = 0 in the top bit, stored as two bytes high first and
        // padded to four bytes per row.
        uint32_t bits = 0;
        for (int x = 0; x < size; ++x)
            if (!(x >= 4 && x < 12 && y >= 4 && y < 12)) bits |= 0x80000000u >> x;
        image.push_back(bits >> 24);
        image.push_back(bits >> 16);
        image.push_back(0);
        image.push_back(0);
    }
    Bytes file;
    // The ICONDIR holds reserved 0, type 1 and one image. The 16-byte entry that follows gives
    // width, height, a colour count of 0, a reserved byte, planes, bit depth, data size and data
    // offset.
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    file.insert(file.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size), 0, 0});
    Put16(file, 1);
    Put16(file, 32);
    // The data size is 40 + 16 * 16 * 4 + 16 * 4 = 1128 bytes, so the file is 22 + 1128 = 1150
    // bytes long.
    Put32(file, static_cast<uint32_t>(image.size()));
    // The image starts after the 6-byte ICONDIR and the one 16-byte entry; this offset occupies
    // bytes 18 to 21.
    Put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// A bitmap with a distinct colour at each corner and a blue block inside.
void PaintSample(TBitmap& bitmap) {
    bitmap.SetSize(13, 7);  // a width whose rows need padding
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(0, 0, 13, 7));
    c->Brush()->SetColor(clBlue);
    c->FillRect(Rect(4, 2, 9, 5));
    // Three corners get their own colours and the fourth, (0, 6), stays red, so a decode that is
    // flipped or mirrored, or whose rows are misaligned, changes a checked pixel.
    c->SetPixels(0, 0, clLime);
    c->SetPixels(12, 0, 0x123456);
    c->SetPixels(12, 6, clYellow);
}

void ExpectSameImage(const TPixelImage& a, const TPixelImage& b) {
    // A failed ASSERT here returns only from this helper; the calling test goes on to its next
    // statement.
    ASSERT_EQ(a.Width, b.Width);
    ASSERT_EQ(a.Height, b.Height);
    EXPECT_TRUE(a.Pixels == b.Pixels);
}

}  // namespace

TEST(Bitmap, StreamAndFileRoundTripKeepEveryPixel) {
    TBitmap original;
    PaintSample(original);
    TPixelImage expected = CaptureBitmap(&original);

    TMemoryStream stream;
    stream.WriteBuffer("xyz", 3);  // the bitmap sits inside a longer stream
    original.SaveToStream(&stream);
    stream.WriteBuffer("tail", 4);
    // Position 3 is where the bitmap starts. Loading must consume exactly its bytes and stop
    // before the 4-byte tail.
    stream.SetPosition(3);
    TBitmap copy;
    copy.LoadFromStream(&stream);
    EXPECT_EQ(stream.Position(), stream.Size() - 4);
    ExpectSameImage(CaptureBitmap(&copy), expected);

    TTempFolder folder;
    original.SaveToFile(folder.File("sample.bmp"));
    TPicture picture;
    picture.LoadFromFile(folder.File("sample.bmp"));
    // The .bmp extension makes TPicture create a TBitmap, which Bitmap() then returns.
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    ExpectSameImage(CaptureBitmap(picture.Bitmap()), expected);
}

TEST(Bitmap, ScanLinesAreTopDownBlueFirstAndResizeKeepsContent) {
    TBitmap bitmap;
    PaintSample(bitmap);
    const uint8_t* top = bitmap.ScanLine(0);
    EXPECT_EQ(top[0], 0x00);  // lime: blue, green, red
    EXPECT_EQ(top[1], 0xFF);
    EXPECT_EQ(top[2], 0x00);
    // 13 pixels times 3 bytes is 39, padded to 40, so the rows are 24-bit with four-byte
    // alignment.
    EXPECT_EQ(bitmap.RowStride(), 40);
    bitmap.Canvas()->Brush()->SetColor(clAqua);
    bitmap.SetSize(20, 10);  // new pixels take the brush colour
    // (12, 6) keeps its yellow after the bitmap grows, so old pixels stay at the same top-left
    // coordinates.
    EXPECT_EQ(bitmap.Canvas()->Pixels(12, 6), clYellow);
    EXPECT_EQ(bitmap.Canvas()->Pixels(19, 9), clAqua);
    // Row 10 is one past the last of the 10 rows now present.
    EXPECT_THROW(bitmap.ScanLine(10), EInvalidGraphicOperation);
    TBitmap copy;
    copy.Assign(&bitmap);
    // The copy keeps lime at (0, 0) after the original changes, so Assign gave it its own pixels.
    bitmap.Canvas()->SetPixels(0, 0, clBlack);  // copies share nothing
    EXPECT_EQ(copy.Canvas()->Pixels(0, 0), clLime);
}

TEST(Bitmap, PaletteAndTopDownFilesDecode) {
    const std::vector<uint32_t> palette16 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080,
                                             0x123456, 0xABCDEF, 0,        0,        0,        0,
                                             0,        0,        0,        0};
    // Expected colours as 0x00RRGGBB per pixel, 5 x 3.
    const std::vector<uint32_t> indexes = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6};
    struct Case {
        int bits;
        bool topDown;
    };
    for (Case c :
         {Case{1, false}, Case{4, false}, Case{4, true}, Case{8, false}, Case{24, false}, Case{24, true}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, top-down " << c.topDown);
        std::vector<uint32_t> palette, pixels;
        if (c.bits == 1) {
            palette = {0x000000, 0xFFFFFF};
            // The 1-bit case keeps only each index's low bit, so the indexes 0 to 7 alternate
            // between black and white.
            for (uint32_t i : indexes) pixels.push_back(i & 1);
        } else if (c.bits <= 8) {
            palette = palette16;
            pixels = indexes;
        } else {
            // The 24-bit cases have no palette and store the colours themselves.
            for (uint32_t i : indexes) pixels.push_back(palette16[i]);
        }
        Bytes file = MakeBmp(c.bits, 5, 3, c.topDown, palette, pixels);
        TBitmap bitmap;
        bitmap.LoadFromBytes(file.data(), file.size());
        TPixelImage image = CaptureBitmap(&bitmap);
        ASSERT_EQ(image.Width, 5);
        ASSERT_EQ(image.Height, 3);
        for (int i = 0; i < 15; ++i) {
            // Pixel i sits at (i % 5, i / 5); for example, i = 7 is (2, 1), with index 7 and
            // colour 0xABCDEF in the 4-bit and 8-bit cases.
            uint32_t expected = c.bits == 1   ? palette[pixels[i]]
                                : c.bits <= 8 ? palette16[indexes[i]]
                                              : pixels[i];
            EXPECT_EQ(image.Rgb(i % 5, i / 5), expected) << "pixel " << i;
        }
    }
}

// How much this process's resident memory has grown since it was made.
class TResidentGrowth {
public:
    size_t operator()() const {
        const size_t now = Resident();
        // Clamped at zero because the working set can fall below its starting value.
        return now > before_ ? now - before_ : 0;
    }

private:
    static size_t Resident() {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof(counters);
        EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)));
        // The working set is the memory currently resident for the process, so pages only reserved
        // are not counted.
        return counters.WorkingSetSize;
    }
    // Sampled when the object is constructed, so the declaration marks the starting point;
    // operator() is const, so const instances can be called.
    size_t before_ = Resident();
};

TEST(Bitmap, ALoadedPictureHoldsNoMoreThanItsFileUntilItIsUsed) {
    // A 1-bit mask of 3000 x 2000 pixels: 750 KB in its file, 18 MB as a
    // 24-bit image.
    const int width = 3000, height = 2000;
    // 3000 * 3 * 2000 is 18,000,000 bytes of 24-bit pixels.
    const size_t image = static_cast<size_t>(width * 3) * height;
    // A checkerboard of 7 x 5 blocks: (7, 0) gives 1 + 0, odd, so white, and (7, 5) gives 1 + 1,
    // even, so black.
    auto black = [](int x, int y) { return (x / 7 + y / 5) % 2 == 0; };
    Bytes file;
    {
        // The six million pixel values live only inside this block, so they are freed before the
        // measurement starts.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[y * width + x] = black(x, y) ? 0 : 1;
        // A 1-bit row of 3000 pixels pads to 376 bytes, so the file holds 752,000 bytes of pixels.
        file = MakeBmp(1, width, height, false, {0x000000, 0xFFFFFF}, pixels);
    }
    const TResidentGrowth grown;
    TBitmap mask;
    mask.LoadFromBytes(file.data(), file.size());
    TBitmap copy;
    // Assigning a bitmap that has not been drawn must also stay small; together the two must grow
    // memory by less than a quarter of 18 MB.
    copy.Assign(&mask);
    EXPECT_FALSE(mask.Empty());
    EXPECT_EQ(mask.Width(), width);
    EXPECT_EQ(copy.Height(), height);
    EXPECT_LT(grown(), image / 4) << "the loaded picture and its copy";

    // Drawn, read or handed out, each shows the file's pixels.
    EXPECT_EQ(mask.Canvas()->Pixels(0, 0), clBlack);
    // Reading a pixel makes the 24-bit image exist, so growth now exceeds 18 MB. This shows the
    // measure can see such an allocation at all.
    EXPECT_GT(grown(), image) << "the measure sees an image once it is made";
    for (TPoint p : {TPoint{7, 0}, TPoint{7, 5}, TPoint{2999, 1999}, TPoint{1500, 1003}})
        EXPECT_EQ(mask.Canvas()->Pixels(p.X, p.Y), black(p.X, p.Y) ? clBlack : clWhite) << p.X << "," << p.Y;
    // In row 1003 of the copy, byte 3 * x is pixel x's blue value: 0 for black and 255 for white.
    const uint8_t* row = copy.ScanLine(1003);
    for (int x : {0, 6, 7, 1500, 2999}) EXPECT_EQ(row[3 * x], black(x, 1003) ? 0 : 255) << x;
    TBitmap owner;
    TBitmap other;
    other.LoadFromBytes(file.data(), file.size());
    // Moving the handle empties the source bitmap, and the receiving bitmap shows the file's
    // pixels.
    owner.SetHandle(other.ReleaseHandle());
    EXPECT_TRUE(other.Empty());
    EXPECT_EQ(owner.Canvas()->Pixels(1500, 1003), black(1500, 1003) ? clBlack : clWhite);
}

TEST(Bitmap, PackedDibsAsBitmapResourcesHoldThem) {
    // No file header: the pixels follow the colour table, also the optional
    // table of a 24-bit bitmap.
    const std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    for (const std::vector<uint32_t>& palette :
         {std::vector<uint32_t>{}, std::vector<uint32_t>{0xFF00FF, 0}}) {
        // Two cases: a 24-bit file with no colour table, and one with a two-entry table that the
        // pixels do not use.
        Bytes file = MakeBmp(24, 2, 2, false, palette, pixels);
        TBitmap bitmap;
        // Dropping the 14-byte file header leaves no pixel offset field, so the pixel start must
        // come from the header size plus the table, 40 or 48 bytes.
        bitmap.LoadFromDib(file.data() + 14, file.size() - 14);
        TPixelImage image = CaptureBitmap(&bitmap);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(image.Rgb(i % 2, i / 2), pixels[i]) << palette.size() << " " << i;
    }
}

TEST(Bitmap, BrokenFilesRaiseAndLeaveTheBitmapAlone) {
    // An 8-bit 4 x 4 file with a two-colour palette and every pixel index 1: 54 header bytes, 8
    // palette bytes and 16 pixel bytes, 78 bytes in all.
    const Bytes good = MakeBmp(8, 4, 4, false, {0x000000, 0xFFFFFF}, std::vector<uint32_t>(16, 1));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Each lambda damages one field at its standard BMP offset: 10 pixel offset, 14 header size,
    // 18 width, 22 height, 28 bit count, 30 compression, 46 colours used.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"not BM", [](Bytes& b) { b[0] = 'X'; }},
        {"truncated pixels", [](Bytes& b) { b.resize(b.size() - 3); }},
        {"header size", [](Bytes& b) { Set32(b, 14, 7); }},
        {"header beyond data", [](Bytes& b) { Set32(b, 14, 5000); }},
        {"bit count", [](Bytes& b) { b[28] = 7; }},
        {"RLE flag on plain pixels", [](Bytes& b) { Set32(b, 30, BI_RLE8); }},
        {"zero width", [](Bytes& b) { Set32(b, 18, 0); }},
        {"huge height", [](Bytes& b) { Set32(b, 22, 0x7FFFFFFF); }},
        {"pixel offset beyond", [](Bytes& b) { Set32(b, 10, static_cast<uint32_t>(b.size() + 1)); }},
        {"pixel offset inside header", [](Bytes& b) { Set32(b, 10, 20); }},
        {"palette beyond data",
         [](Bytes& b) {
             // Colours used of 0 means a full 256-entry table for 8 bits, 1024 bytes, but only 100
             // bytes follow the header.
             Set32(b, 46, 0);
             b.resize(54 + 100);
             Set32(b, 10, 54);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes broken = good;
        c.damage(broken);
        TBitmap bitmap;
        // Each load targets a painted bitmap, so a failed load that cleared or changed it shows in
        // the comparison.
        PaintSample(bitmap);
        TPixelImage before = CaptureBitmap(&bitmap);
        TMemoryStream stream;
        // The empty case writes nothing and leaves the stream at size zero.
        if (!broken.empty()) stream.WriteBuffer(broken.data(), static_cast<int>(broken.size()));
        stream.SetPosition(0);
        EXPECT_THROW(bitmap.LoadFromStream(&stream), EInvalidGraphic);
        ExpectSameImage(CaptureBitmap(&bitmap), before);
    }
}

TEST(Bitmap, RunLengthFilesShowWhatTheirUncompressedOriginalsShow) {
    // Made by an image tool, which encodes 8-bit files this way by default:
    //   convert <original> -compress RLE BMP3:<rle>
    // Its rows run on into their padding (widths 61 and 37).
    for (auto [plain, rle] : {std::pair{"MaskPlain", "MaskRle8"}, {"ColoursPlain", "ColoursRle8"}}) {
        SCOPED_TRACE(rle);
        Bytes original = FixtureFile(plain);
        Bytes encoded = FixtureFile(rle);
        // The file must be longer than its 54-byte headers so that the compression field at 30 can
        // be read.
        ASSERT_GT(encoded.size(), 54u);
        ASSERT_EQ(Read32At(encoded, 30), static_cast<uint32_t>(BI_RLE8));
        TBitmap expected;
        expected.LoadFromBytes(original.data(), original.size());
        TBitmap decoded;
        TMemoryStream stream;
        stream.WriteBuffer(encoded.data(), static_cast<int>(encoded.size()));
        stream.SetPosition(0);
        decoded.LoadFromStream(&stream);
        // There are two references: the uncompressed twin from the fixture form, and GDI's own
        // decoding of the same RLE bytes.
        ExpectSameImage(CaptureBitmap(&decoded), CaptureBitmap(&expected));
        ExpectSameImage(CaptureBitmap(&decoded), GdiDecode(encoded));
    }
}

TEST(Bitmap, RunLengthCodesOfEveryKindDecodeAsGdiDecodesThem) {
    // Twelve entries, so each hex digit from 0 to B in the expected rows names one of them.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                           0xFF00FF, 0x808080, 0xFFFFFF, 0x400000, 0x004000, 0x000040};
    struct Case {
        const char* what;
        int bits, width, height;
        Bytes codes;
        const char* rows;  // the palette index of each pixel as a hex digit, top row first
    };
    // In RLE8, (n, c) with n > 0 repeats c n times; 0 0 ends a line, 0 1 ends the picture, 0 2 dx
    // dy jumps, and 0 n with n >= 3 copies n literal bytes padded to an even count. The first
    // codes fill the bottom row: 3 1, then 0 3 2 3 4 0, then 1 5 give 1112345.
    const Case cases[] = {
        {"8 bits",
         8,
         7,
         4,
         {3, 1, 0, 3, 2, 3, 4, 0, 1, 5, 0, 0,  // a run, odd literal pixels (padded), a run, end of line
          2, 6, 0, 2, 3, 0, 2, 7, 0, 0,        // a jump to the right over three pixels
          0, 4, 1, 2, 3, 4, 0, 0,              // even literal pixels, the line ended early
          2, 3, 0, 1},                         // the picture ended in the middle of a row
         "3300000"
         "1234000"
         "6600077"
         "1112345"},
        {"4 bits",
         4,
         5,
         3,
         {5, 0x12, 0,    0,                                 // a run alternates the halves of its byte
          0, 3,    0x34, 0x50, 2, 0x67, 0,    0,            // three literal pixels in two bytes
          0, 2,    1,    0,    0, 4,    0x89, 0xAB, 0, 1},  // a jump, then four literal pixels
         "089AB"
         "34567"
         "12121"},
        {"jump over a row",
         8,
         3,
         3,
         {1, 4, 0, 2, 1, 2, 1, 5, 0, 1},
         "005"
         "000"
         "400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the 4-bit case, the run 5 0x12 alternates nibbles into 1 2 1 2 1, and in the top row
        // 0 2 1 0 skips x = 0, which keeps colour 0.
        Bytes file = MakeRleBmp(c.bits, c.width, c.height, palette, c.codes);
        TBitmap bitmap;
        bitmap.LoadFromBytes(file.data(), file.size());
        TPixelImage image = CaptureBitmap(&bitmap);
        ASSERT_EQ(image.Width, c.width);
        ASSERT_EQ(image.Height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                char digit = c.rows[y * c.width + x];
                // Hex digit to palette index: '7' gives 7 and 'B' gives 11.
                uint32_t index = digit <= '9' ? digit - '0' : digit - 'A' + 10;
                EXPECT_EQ(image.Rgb(x, y), palette[index]) << x << "," << y;
            }
        // GdiDecode pre-fills with entry 0, black, which the expected rows write as 0 for skipped
        // pixels.
        ExpectSameImage(image, GdiDecode(file));
    }
}

TEST(Bitmap, DamagedRunLengthDataIsRefused) {
    const Bytes real = FixtureFile("ColoursRle8");
    // The real file must be long enough for the cuts below to leave its headers whole.
    ASSERT_GT(real.size(), 1100u);
    const std::vector<uint32_t> palette(16, 0x123456);
    struct Case {
        const char* what;
        Bytes file;
    };
    // Copies the first keep bytes of the real file and applies one change to them.
    auto damaged = [&](size_t keep, std::function<void(Bytes&)> damage) {
        Bytes b(real.begin(), real.begin() + keep);
        damage(b);
        return b;
    };
    // The pixel offset, where the codes start, used to aim a change at the first code byte.
    const size_t codes = Read32At(real, 10);
    // Each case breaks a rule the decoder checks: codes that run out, a position leaving the
    // picture, a depth that does not match the compression, or a huge size claimed in a few bytes.
    // For example, {0, 5, 1, 2, 3} asks for five literal pixels where only three bytes remain.
    const Case cases[] = {
        {"cut short", damaged(real.size() - 40, [](Bytes&) {})},
        {"cut short, file size and image size to match", damaged(real.size() - 40,
                                                                 [&](Bytes& b) {
                                                                     // The file size and image size fields are both
                                                                     // shrunk to match the cut, so only the codes
                                                                     // themselves are missing.
                                                                     Set32(b, 2, b.size());
                                                                     Set32(b, 34, b.size() - codes);
                                                                 })},
        {"image size cuts the codes", damaged(real.size(), [](Bytes& b) { Set32(b, 34, 100); })},
        {"top-down", damaged(real.size(), [](Bytes& b) { Set32(b, 22, static_cast<uint32_t>(-23)); })},
        {"run beyond the padded row", damaged(real.size(), [&](Bytes& b) { b[codes] = 41; })},
        {"8-bit codes in a 4-bit picture", damaged(real.size(), [](Bytes& b) { b[28] = 4; })},
        {"4-bit codes in an 8-bit picture", damaged(real.size(), [](Bytes& b) { Set32(b, 30, BI_RLE4); })},
        {"run below the last row", MakeRleBmp(8, 4, 1, palette, {0, 0, 2, 1, 0, 1})},
        {"line end below the last row", MakeRleBmp(8, 4, 1, palette, {0, 0, 0, 0, 0, 1})},
        {"jump beyond the right edge", MakeRleBmp(8, 4, 1, palette, {0, 2, 5, 0, 0, 1})},
        {"jump below the picture", MakeRleBmp(8, 4, 2, palette, {0, 2, 0, 3, 0, 1})},
        {"jump cut short", MakeRleBmp(8, 4, 2, palette, {4, 1, 0, 2, 1})},
        {"literal pixels beyond the data", MakeRleBmp(8, 8, 1, palette, {0, 5, 1, 2, 3})},
        {"literal pixels beyond the row",
         MakeRleBmp(4, 3, 1, palette, {0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0})},
        {"no end, rows missing", MakeRleBmp(8, 4, 2, palette, {4, 1, 0, 0})},
        {"forged size", MakeRleBmp(8, 30000, 30000, palette, {0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap bitmap;
        PaintSample(bitmap);
        TPixelImage before = CaptureBitmap(&bitmap);
        // Each broken file must raise and leave the painted bitmap exactly as it was.
        EXPECT_THROW(bitmap.LoadFromBytes(c.file.data(), c.file.size()), EInvalidGraphic);
        ExpectSameImage(CaptureBitmap(&bitmap), before);
    }
    // Writers that leave out the end code after a complete last row.
    for (const Bytes& codes : {Bytes{4, 1, 0, 0}, Bytes{4, 1}}) {
        // {4, 1} fills the only row; {4, 1, 0, 0} adds one line end after it, while the refused
        // line end case ends two lines.
        Bytes file = MakeRleBmp(8, 4, 1, palette, codes);
        TBitmap bitmap;
        EXPECT_NO_THROW(bitmap.LoadFromBytes(file.data(), file.size()));
    }
}

TEST(Bitmap, PicturesBeyondTheSizeLimitAreRefused) {
    // Uncompressed pixels must be present, so only a side beyond the limit
    // is affordable here; run-length data can claim any size in few bytes.
    struct Case {
        int width, height;
        bool allowed;
    };
    // For each side, a value at the limit is accepted and one past it is refused.
    for (Case c : {Case{MaxPictureSide, 2, true}, Case{MaxPictureSide + 1, 1, false},
                   Case{1, MaxPictureSide + 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // 1-bit pixels keep even the widest file small: MaxPictureSide + 1 bits in a single row.
        Bytes file =
            MakeBmp(1, c.width, c.height, false, {0, 0xFFFFFF}, std::vector<uint32_t>(c.width * c.height, 1));
        TBitmap bitmap;
        if (c.allowed) {
            bitmap.LoadFromBytes(file.data(), file.size());
            EXPECT_EQ(bitmap.Width(), c.width);
        } else {
            EXPECT_THROW(bitmap.LoadFromBytes(file.data(), file.size()), EInvalidGraphic);
            // A refused file leaves the fresh bitmap empty.
            EXPECT_TRUE(bitmap.Empty());
        }
    }
    const std::vector<uint32_t> palette = {0, 0xFFFFFF};
    // After MaxPictureSide x 4, both refused sizes hold slightly more than 8192 x 8192 pixels
    // (8192 and 16384 more). The error message must quote the width and height the header claims.
    for (Case c : {Case{MaxPictureSide, 4, true}, Case{8192, 8193, false}, Case{16384, 4097, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " run-length");
        // The codes are only an end of picture, two bytes, whatever size the header claims.
        Bytes file = MakeRleBmp(8, c.width, c.height, palette, {0, 1});
        TBitmap bitmap;
        if (c.allowed) {
            bitmap.LoadFromBytes(file.data(), file.size());
            EXPECT_EQ(bitmap.Height(), c.height);
        } else {
            try {
                bitmap.LoadFromBytes(file.data(), file.size());
                ADD_FAILURE() << "no exception";
            } catch (const EInvalidGraphic& e) {
                EXPECT_EQ(e.Message,
                          Format("Bitmap image is too large (%d x %d pixels)", {c.width, c.height}));
            }
        }
    }
}

TEST(Bitmap, TransparentDrawLeavesTheKeyColourOut) {
    TBitmap sprite;
    sprite.SetSize(10, 10);
    sprite.Canvas()->Brush()->SetColor(clFuchsia);  // bottom-left pixel: the automatic key
    sprite.Canvas()->FillRect(Rect(0, 0, 10, 10));
    sprite.Canvas()->Brush()->SetColor(clBlue);
    sprite.Canvas()->FillRect(Rect(3, 3, 7, 7));
    EXPECT_EQ(sprite.TransparentColor(), clFuchsia);

    TBitmap target;
    target.SetSize(30, 12);
    target.Canvas()->Brush()->SetColor(clGreen);
    target.Canvas()->FillRect(Rect(0, 0, 30, 12));
    target.Canvas()->Draw(0, 0, &sprite);  // opaque
    sprite.SetTransparent(true);
    // The same sprite drawn again at x = 10, now transparent, leaves its fuchsia ground out.
    target.Canvas()->Draw(10, 0, &sprite);
    target.Canvas()->StretchDraw(Rect(20, 0, 30, 5), &sprite);  // half size
    TPixelImage image = CaptureBitmap(&target);
    // (0, 0) lies in the opaque copy, so fuchsia shows there; neither transparent copy, at x = 10
    // or x = 20, may show any.
    EXPECT_EQ(image.At(0, 0), clFuchsia);
    EXPECT_EQ(image.At(10, 0), clGreen);
    EXPECT_EQ(image.At(15, 5), clBlue);
    EXPECT_EQ(image.At(19, 9), clGreen);
    EXPECT_EQ(image.At(20, 0), clGreen);
    // The target is 10 pixels wide and 5 high, so only the height is halved: (24, 2) maps to
    // source (4, 4), inside the blue block.
    EXPECT_EQ(image.At(24, 2), clBlue);
    EXPECT_EQ(CountColor(image, Rect(10, 0, 30, 12), clFuchsia), 0);

    // A fixed key: now the blue block is the hole.
    sprite.SetTransparentColor(clBlue);
    EXPECT_EQ(sprite.TransparentMode(), tmFixed);
    // Repaints the middle copy's area with the target's brush, still green, before drawing again.
    target.Canvas()->FillRect(Rect(10, 0, 20, 10));
    target.Canvas()->Draw(10, 0, &sprite);
    image = CaptureBitmap(&target);
    // With blue as the key, the fuchsia ground now draws and the block lets green through at (15,
    // 5).
    EXPECT_EQ(image.At(10, 0), clFuchsia);
    EXPECT_EQ(image.At(15, 5), clGreen);
    EXPECT_EQ(sprite.Canvas()->Pixels(5, 5), clBlue);  // the source is untouched
}

TEST(Bitmap, ShrinkingKeepsColoursInsteadOfMixingThemToBlack) {
    TBitmap stripes;
    stripes.SetSize(8, 1);
    for (int x = 0; x < 8; ++x) stripes.Canvas()->SetPixels(x, 0, x % 2 ? clLime : clRed);
    TBitmap target;
    target.SetSize(4, 1);
    // Each target pixel must be one of the two source colours; a blend of red and lime would be
    // neither.
    target.Canvas()->StretchDraw(Rect(0, 0, 4, 1), &stripes);
    TPixelImage image = CaptureBitmap(&target);
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(image.At(x, 0) == clRed || image.At(x, 0) == clLime) << x;
}

TEST(Bitmap, MonochromeKeepsWhiteAndBlackensTheRest) {
    TBitmap bitmap;
    PaintSample(bitmap);
    bitmap.Canvas()->SetPixels(1, 1, clWhite);
    bitmap.SetMonochrome(true);
    // Turning monochrome gives the bitmap a device-dependent handle.
    EXPECT_EQ(bitmap.HandleType(), bmDDB);
    TBitmap target;
    target.SetSize(13, 7);
    // A red brush and a blue font on the target: the expected white and black show that the draw
    // does not take its colours from them.
    target.Canvas()->Brush()->SetColor(clRed);
    target.Canvas()->Font()->SetColor(clBlue);
    target.Canvas()->Draw(0, 0, &bitmap);
    TPixelImage image = CaptureBitmap(&target);
    EXPECT_EQ(image.At(1, 1), clWhite);
    // (5, 3) lay in the blue block and (0, 6) in the red ground; both turn black, and only the
    // white pixel at (1, 1) stays white.
    EXPECT_EQ(image.At(5, 3), clBlack);
    EXPECT_EQ(image.At(0, 6), clBlack);
}

TEST(Bitmap, PatternBrushRepeatsItsBitmap) {
    TBitmap pattern;
    pattern.SetSize(2, 2);
    pattern.Canvas()->SetPixels(0, 0, clBlack);
    pattern.Canvas()->SetPixels(1, 1, clBlack);
    TBitmap target;
    target.SetSize(8, 8);
    target.Canvas()->Brush()->SetBitmap(&pattern);
    target.Canvas()->FillRect(Rect(0, 0, 8, 8));
    TPixelImage image = CaptureBitmap(&target);
    // Pattern pixels (0, 0) and (1, 1) are black and the other two keep the new bitmap's white, so
    // after tiling black falls where x + y is even.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.At(x, y), (x + y) % 2 ? clWhite : clBlack) << x << "," << y;
}

TEST(Jpeg, DecodesWhatLibjpegEncoded) {
    Bytes file = MakeJpeg(32, 24);
    TTempFolder folder;
    TPicture picture;
    // Write returns the file's path; the .jpg extension makes the picture hold a TJPEGImage.
    picture.LoadFromFile(folder.Write("gradient.jpg", file));
    auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(picture.Width(), 32);
    EXPECT_EQ(picture.Height(), 24);

    TBitmap target;
    target.SetSize(32, 24);
    target.Canvas()->Draw(0, 0, picture.Graphic());
    TPixelImage image = CaptureBitmap(&target);
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 23}, {31, 23}, {16, 12}}) {
        // The formula used by MakeJpeg: (16, 12) expects RGB(131, 133, 128), within a tolerance of
        // 12.
        TColor expected = RGB(x * 255 / 31, y * 255 / 23, 128);
        EXPECT_TRUE(SameColor(image.At(x, y), expected, 12))
            << x << "," << y << " " << std::hex << image.At(x, y);
    }
    // Saving writes the original bytes; a bitmap takes the decoded picture.
    TMemoryStream saved;
    jpeg->SaveToStream(&saved);
    // Saving must reproduce the loaded bytes exactly, with no re-encoding.
    ASSERT_EQ(saved.Size(), static_cast<int64_t>(file.size()));
    EXPECT_EQ(std::memcmp(saved.Memory(), file.data(), file.size()), 0);
    TBitmap decoded;
    // Assigning from the JPEG must give the same pixels as drawing it at 1:1.
    decoded.Assign(jpeg);
    ExpectSameImage(CaptureBitmap(&decoded), image);
}

TEST(Jpeg, APictureTakesItsPixelsOnlyWhenItIsFirstDrawn) {
    // 3000 x 2000: 18 MB of pixels, much less compressed.
    const int width = 3000, height = 2000;
    const size_t image = static_cast<size_t>(width * 3) * height;
    const Bytes file = MakeJpeg(width, height);
    const TResidentGrowth grown;
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(file.data(), file.size());
    EXPECT_FALSE(jpeg.Empty());
    EXPECT_EQ(jpeg.Width(), width);
    EXPECT_EQ(jpeg.Height(), height);
    // After loading alone, growth must stay below a quarter of the 18 MB the pixels would need.
    EXPECT_LT(grown(), image / 4) << "loaded, not drawn";

    TBitmap target;
    target.SetSize(2, 2);
    // Drawing, even at 2 x 2, decodes the whole picture.
    target.Canvas()->StretchDraw(Rect(0, 0, 2, 2), &jpeg);
    EXPECT_GT(grown(), image) << "the measure sees the pixels once they are made";
    TBitmap* pixels = jpeg.Bitmap();
    ASSERT_NE(pixels, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, {2999, 0}, {1500, 1999}}) {
        const TColor expected = RGB(x * 255 / (width - 1), y * 255 / (height - 1), 128);
        EXPECT_TRUE(SameColor(pixels->Canvas()->Pixels(x, y), expected, 12)) << x << "," << y;
    }
}

TEST(Jpeg, CorruptDataRaisesAndKeepsThePicture) {
    const Bytes good = MakeJpeg(32, 24);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x13, 0x37, 0x42, 0x42};
    Bytes badHeader = good;
    badHeader[3] ^= 0x5A;  // the first marker after SOI
    // Damage inside the scan data, the file still ending in its end marker:
    // libjpeg only warns and fills in grey.
    const size_t scan = ScanStart(good);
    // end is the offset of the final FF D9 end-of-image marker.
    const size_t end = good.size() - 2;
    ASSERT_LT(scan + 64, end);
    // Keeps the file up to the middle of the scan data and then closes it with FF D9.
    Bytes cutScan(good.begin(), good.begin() + (scan + end) / 2);
    cutScan.insert(cutScan.end(), {0xFF, 0xD9});
    Bytes strayMarker = good;
    strayMarker.insert(strayMarker.begin() + (scan + end) / 2, {0xFF, 0xD5});  // a restart marker
    Bytes strayBytes = good;
    // Three bytes go in just before the end marker, outside any segment.
    strayBytes.insert(strayBytes.begin() + end, {0x13, 0x37, 0x42});
    for (const Case& c : {Case{"truncated", truncated}, Case{"garbage", garbage}, Case{"empty", {}},
                          Case{"bad marker", badHeader}, Case{"scan cut, end marker kept", cutScan},
                          Case{"restart marker inside the scan", strayMarker},
                          Case{"bytes before the end marker", strayBytes}}) {
        SCOPED_TRACE(c.what);
        TJPEGImage jpeg;
        // A good picture is loaded first; its width of 32 must survive each failed load.
        jpeg.LoadFromBytes(good.data(), good.size());
        try {
            jpeg.LoadFromBytes(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "no exception";
        } catch (const EJPEG& e) {
            // rfind at position 0 checks only that the message begins with "JPEG error #".
            EXPECT_EQ(e.Message.rfind("JPEG error #", 0), 0u) << e.Message;
        }
        EXPECT_EQ(jpeg.Width(), 32);
    }
    // Through the picture: an EInvalidGraphic like any broken picture.
    TTempFolder folder;
    TPicture picture;
    // Through TPicture the JPEG error becomes an EInvalidGraphic and no graphic is kept.
    EXPECT_THROW(picture.LoadFromFile(folder.Write("broken.jpg", truncated)), EInvalidGraphic);
    EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST(Jpeg, ForgedSizesBeyondTheLimitAreRefusedBeforeDecoding) {
    // A few hundred bytes whose header claims a huge picture.
    const Bytes small = MakeJpeg(8, 8);
    struct Case {
        int width, height;
        bool tooLarge;
    };
    for (Case c :
         {Case{13000, 13000, true}, Case{MaxPictureSide + 1, 8, true}, Case{8, MaxPictureSide + 1, true},
          Case{8192, 8200, true}, Case{MaxPictureSide, 8, false}, Case{4096, 4096, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Only the four size bytes of SOF0 change; the data stays that of an 8 x 8 picture, so
        // every case raises.
        Bytes forged = ForgeJpegSize(small, c.width, c.height);
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(small.data(), small.size());
        try {
            jpeg.LoadFromBytes(forged.data(), forged.size());
            ADD_FAILURE() << "no exception";
        } catch (const EJPEG& e) {
            // Within the limit the data runs out: damaged, not too large.
            if (c.tooLarge)
                EXPECT_EQ(e.Message,
                          Format("JPEG error: picture too large (%d x %d pixels)", {c.width, c.height}));
            else
                EXPECT_EQ(e.Message.rfind("JPEG error #", 0), 0u) << e.Message;
        }
        // The 8 x 8 picture loaded first survives each failed load.
        EXPECT_EQ(jpeg.Width(), 8);
    }
}

TEST(Icon, LoadsFromAnIcoFileAndDrawsTransparent) {
    Bytes file = MakeIcon();
    TIcon icon;
    icon.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(icon.Width(), 16);
    EXPECT_EQ(icon.Height(), 16);
    TBitmap target;
    target.SetSize(16, 16);
    target.Canvas()->Brush()->SetColor(clGreen);
    target.Canvas()->FillRect(Rect(0, 0, 16, 16));
    target.Canvas()->Draw(0, 0, &icon);
    TPixelImage image = CaptureBitmap(&target);
    // (0, 0) lies outside the red square, where the mask is set, so the green ground shows; (8, 8)
    // lies inside.
    EXPECT_EQ(image.At(0, 0), clGreen);
    EXPECT_EQ(image.At(8, 8), clRed);

    Bytes broken = file;
    // Byte 18 is the low byte of the image offset. 0xFF moves the start to 255, so the 1128 image
    // bytes would end at 1383, past the 1150-byte file.
    broken[18] = 0xFF;  // image offset far beyond the file
    EXPECT_THROW(icon.LoadFromBytes(broken.data(), broken.size()), EInvalidGraphic);
    EXPECT_EQ(icon.Width(), 16);
}

TEST(Picture, FormatsByExtensionAndContent) {
    TTempFolder folder;
    TPicture picture;
    try {
        // A single byte whose .txt extension is refused by name in the message.
        picture.LoadFromFile(folder.Write("notes.txt", Bytes{'a'}));
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, "Unknown picture file extension (.txt)");
    }
    picture.LoadFromFile(folder.Write("icon.ico", MakeIcon()));
    EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);

    // Form data carries no extension: the content decides.
    Bytes jpeg = MakeJpeg(8, 8);
    picture.LoadFromBytes(jpeg.data(), jpeg.size());
    EXPECT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
    // The six bytes of a GIF signature are not recognised as content, so the load raises.
    EXPECT_THROW(picture.LoadFromBytes(reinterpret_cast<const uint8_t*>("GIF89a"), 6), EInvalidGraphic);

    // Bitmap() turns the picture into a bitmap; drawing on it notifies.
    int changes = 0;
    // A local TObject subclass so that Hit can be bound as a TNotifyEvent; n points at the test's
    // counter.
    struct Counter : TObject {
        int* n;
        void Hit(TObject*) { ++*n; }
    } counter;
    counter.n = &changes;
    picture.OnChange = TNotifyEvent::Of<&Counter::Hit>(&counter);
    // Bitmap() replaces the JPEG with an empty bitmap, so the width reads 0.
    TBitmap* bitmap = picture.Bitmap();
    EXPECT_EQ(picture.Width(), 0);
    bitmap->SetSize(4, 4);
    // Changes up to the resize are recorded, so the next check counts only the canvas drawing.
    int afterResize = changes;
    bitmap->Canvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_GT(changes, afterResize);

    TPicture copy;
    copy.Assign(&picture);
    // Assign gives the copy a bitmap of its own, with the source's size.
    EXPECT_NE(copy.Bitmap(), picture.Bitmap());
    EXPECT_EQ(copy.Width(), 4);
}

TEST(ImageList, MaskedStripsDrawByIndex) {
    // Two 8 x 8 pictures side by side on a fuchsia ground: red, then blue.
    TBitmap strip;
    strip.SetSize(16, 8);
    TCanvas* c = strip.Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 16, 8));
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(2, 2, 6, 6));
    c->Brush()->SetColor(clBlue);
    c->FillRect(Rect(10, 2, 14, 6));

    TImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    // AddMasked cuts the 16-wide strip into two 8 x 8 images and returns the index of the first,
    // 0.
    EXPECT_EQ(images.AddMasked(&strip, clFuchsia), 0);
    EXPECT_EQ(images.Count(), 2);
    EXPECT_EQ(strip.Canvas()->Pixels(0, 0), clFuchsia);  // the caller's bitmap is untouched

    TBitmap target;
    target.SetSize(20, 8);
    target.Canvas()->Brush()->SetColor(clGreen);
    target.Canvas()->FillRect(Rect(0, 0, 20, 8));
    // Index 1 is the blue picture. Its fuchsia ground is masked out, so green stays at (0, 0).
    images.Draw(target.Canvas(), 0, 0, 1);
    images.Draw(target.Canvas(), 10, 0, 5);  // no such picture: nothing
    TPixelImage image = CaptureBitmap(&target);
    EXPECT_EQ(image.At(0, 0), clGreen);
    EXPECT_EQ(image.At(4, 4), clBlue);
    // Index 5 draws nothing, so all 10 x 8 = 80 pixels of the right part stay green.
    EXPECT_EQ(CountColor(image, Rect(10, 0, 20, 8), clGreen), 80);
}

TEST(Screenshot, PngHoldsThePixelsAndLandsInTheScreenshotFolder) {
    TBitmap bitmap;
    PaintSample(bitmap);
    TPixelImage image = CaptureBitmap(&bitmap);
    Bytes png = EncodePng(image);
    // The fixed 8-byte PNG signature.
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    // PNG stores its numbers big-endian, unlike the BMP fields above.
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
    };
    // The IHDR chunk follows the signature and its 4-byte length at offset 8, so its type sits at
    // 12 and its data at 16.
    EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
    EXPECT_EQ(be32(16), 13u);  // width
    EXPECT_EQ(be32(20), 7u);   // height
    // The CRC at 29 (16 + 13) covers the type and the data, 17 bytes from offset 12.
    EXPECT_EQ(be32(29), crc32(0, png.data() + 12, 17));
    // The image data inflates to filter byte 0 and RGB per row.
    ASSERT_EQ(std::memcmp(png.data() + 37, "IDAT", 4), 0);
    // Each of the 7 rows is a filter byte plus 13 * 3 RGB bytes: 7 * 40 = 280 bytes.
    Bytes raw(7 * (1 + 3 * 13));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // IDAT's length sits at 33, right after IHDR's CRC, so its zlib data starts at 41; uncompress
    // must fill all 280 bytes.
    ASSERT_EQ(uncompress(raw.data(), &rawSize, png.data() + 41, be32(33)), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ((raw[1] << 16) | (raw[2] << 8) | raw[3], 0x00FF00);  // the lime corner
    // Byte 40 starts row 1, whose filter byte must also be 0.
    EXPECT_EQ(raw[1 + 3 * 13], 0);

    AnsiString path = SaveScreenshot(&bitmap, "graphics-sample.png");
    ASSERT_FALSE(path.empty());
    TFileStream file(path, fmOpenRead);
    // The saved file must be as long as the PNG encoded above.
    EXPECT_EQ(file.Size(), static_cast<int64_t>(png.size()));
}
