// Jpeg: decoding through libjpeg.
#include "vcl/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vcl/Streams.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

const TClassInfo EJPEG::ClassInfo{"EJPEG", &EInvalidGraphic::ClassInfo};

namespace {

// libjpeg reports fatal errors through error_exit, which must not return,
// and warnings through emit_message (taken as errors, below). Both
// long-jump back into DecodeJpeg, the one function that called setjmp;
// that function holds no C++ object with a destructor, so the jump skips
// no clean-up.
struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
    int code;
    char message[JMSG_LENGTH_MAX];
};

void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->code = info->err->msg_code;
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A warning means damaged data (a cut or corrupt scan, a bad Huffman code,
// stray bytes): libjpeg would go on and fill the picture with grey or
// garbage. That is an error here, and decoding stops at once. Only notes
// on header details that leave the pixels alone are let through.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    const int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
    OnFatalError(info);
}

struct DecodedJpeg {
    int width;
    int height;
    unsigned char* pixels;  // malloc'ed rows of width × 3 bytes, blue first
    bool tooLarge;          // refused before decoding: width and height say why
};

// Decodes size bytes of data; false with errors filled in on failure. With
// keepPixels false every row goes through one scratch row and out->pixels
// stays null: the data is only checked.
bool DecodeJpeg(const unsigned char* data, size_t size, DecodedJpeg* out, JpegErrors* errors,
                bool keepPixels) {
    jpeg_decompress_struct info;
    unsigned char* volatile pixels = nullptr;
    info.err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = OnFatalError;
    errors->pub.emit_message = OnMessage;
    errors->code = 0;
    errors->message[0] = '\0';
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!PictureSizeAllowed(info.image_width, info.image_height)) {
        out->width = static_cast<int>(info.image_width);
        out->height = static_cast<int>(info.image_height);
        out->tooLarge = true;
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const size_t row = static_cast<size_t>(info.output_width) * 3;
    if (info.output_height != 0 && row > SIZE_MAX / info.output_height) ERREXIT(&info, JERR_OUT_OF_MEMORY);
    pixels = static_cast<unsigned char*>(std::malloc(keepPixels ? row * info.output_height : row));
    if (!pixels) ERREXIT(&info, JERR_OUT_OF_MEMORY);
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = keepPixels ? pixels + row * info.output_scanline : pixels;
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    if (!keepPixels) {
        std::free(pixels);
        pixels = nullptr;
    }
    out->pixels = pixels;
    return true;
}

}  // namespace

const TClassInfo TJPEGImage::ClassInfo{"TJPEGImage", &TGraphic::ClassInfo, VirtualCreate<TJPEGImage>};

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }

namespace {

DecodedJpeg Decode(const uint8_t* data, size_t size, bool keepPixels) {
    JpegErrors errors;
    DecodedJpeg decoded{};
    if (!DecodeJpeg(data, size, &decoded, &errors, keepPixels)) {
        if (decoded.tooLarge)
            throw EJPEG(
                Format("JPEG error: picture too large (%d x %d pixels)", {decoded.width, decoded.height}));
        throw EJPEG(Format("JPEG error #%d: %s", {errors.code, AnsiString(errors.message)}));
    }
    return decoded;
}

}  // namespace

void TJPEGImage::LoadFromBytes(const uint8_t* data, size_t size) {
    const DecodedJpeg checked = Decode(data, size, false);
    data_.assign(data, data + size);
    width_ = checked.width;
    height_ = checked.height;
    bitmap_.reset();
    Changed();
}

TBitmap* TJPEGImage::Bitmap() const {
    if (bitmap_ || data_.empty()) return bitmap_.get();
    const DecodedJpeg decoded = Decode(data_.data(), data_.size(), true);
    std::unique_ptr<unsigned char, decltype(&std::free)> pixels(decoded.pixels, &std::free);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(decoded.width, decoded.height);
    const size_t row = static_cast<size_t>(decoded.width) * 3;
    for (int y = 0; y < decoded.height; ++y) std::memcpy(bitmap->ScanLine(y), pixels.get() + row * y, row);
    bitmap_ = std::move(bitmap);
    return bitmap_.get();
}

void TJPEGImage::LoadFromStream(TStream* stream) {
    int64_t count = stream->Size() - stream->Position();
    if (count < 0 || count > 0x7FFFFFFF) throw EJPEG("JPEG error: stream too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (count > 0) stream->ReadBuffer(bytes.data(), static_cast<int>(count));
    LoadFromBytes(bytes.data(), bytes.size());
}

void TJPEGImage::SaveToStream(TStream* stream) {
    if (!data_.empty()) stream->WriteBuffer(data_.data(), static_cast<int>(data_.size()));
}

void TJPEGImage::Assign(TPersistent* source) {
    if (!source) {
        data_.clear();
        width_ = height_ = 0;
        bitmap_.reset();
        Changed();
        return;
    }
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
        if (jpeg == this) return;
        data_ = jpeg->data_;
        width_ = jpeg->width_;
        height_ = jpeg->height_;
        if (jpeg->bitmap_) {
            auto bitmap = std::make_unique<TBitmap>();
            bitmap->Assign(jpeg->bitmap_.get());
            bitmap_ = std::move(bitmap);
        } else {
            bitmap_.reset();
        }
        if (Transparent() != jpeg->Transparent()) SetTransparent(jpeg->Transparent());
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(Bitmap());
        return;
    }
    TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty()) return;
    TBitmap* bitmap = Bitmap();
    if (bitmap->Transparent() != Transparent()) bitmap->SetTransparent(Transparent());
    bitmap->Draw(canvas, r);
}
