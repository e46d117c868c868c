// Jpeg: JPEG pictures, decoded through libjpeg into a cached 24-bit TBitmap
// and kept as their original bytes for saving. Decoding only: the program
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

    bool Empty() const override { return !bitmap_ || bitmap_->Empty(); }
    int Width() const override { return bitmap_ ? bitmap_->Width() : 0; }
    int Height() const override { return bitmap_ ? bitmap_->Height() : 0; }
    // The size comes from the compressed image.
    void SetWidth(int) override;
    void SetHeight(int) override;

    // The whole stream from its position; corrupt, truncated or oversized
    // data raises EJPEG and leaves the image as it was.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void LoadFromBytes(const uint8_t* data, size_t size);

    // The decoded picture (owned by the image; null while empty).
    TBitmap* Bitmap() const { return bitmap_.get(); }

    void Draw(TCanvas* canvas, const TRect& r) override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    std::vector<uint8_t> data_;
    std::unique_ptr<TBitmap> bitmap_;
};
