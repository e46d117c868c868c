// Jpeg: JPEG pictures, decoded through libjpeg into a cached 24-bit TBitmap
// when first drawn and kept as their original bytes for saving. Decoding only: the program
// reads JPEG skin pictures and never writes new ones.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Graphics.h"

// A JPEG that libjpeg cannot decode or reports damaged: "JPEG error
// #<code>: <libjpeg's text>"; one beyond the picture size limit (Graphics.h):
// "JPEG error: picture too large (<w> x <h> pixels)".
class EJPEG : public ExceptionClass<EJPEG, EInvalidGraphic> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

class TJPEGImage : public TGraphic {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TJPEGImage();
    ~TJPEGImage() override;

    void Assign(TPersistent* source) override;

    bool Empty() const override { return data_.empty(); }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // The size comes from the compressed image.
    void SetWidth(int) override;
    void SetHeight(int) override;

    // The whole stream from its position; corrupt, truncated or oversized
    // data raises EJPEG and leaves the image as it was. The whole image is
    // decoded to check it, but its pixels are kept only once it is drawn:
    // a skin of a window not shown yet holds just its compressed bytes.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void LoadFromBytes(const uint8_t* data, size_t size);

    // The decoded picture (owned by the image; null while empty).
    TBitmap* Bitmap() const;

    void Draw(TCanvas* canvas, const TRect& r) override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    std::vector<uint8_t> data_;
    int width_ = 0;
    int height_ = 0;
    mutable std::unique_ptr<TBitmap> bitmap_;  // made by Bitmap()
};
