// ImgList: TImageList, a component holding equally sized pictures that are
// drawn by index (list items, menu glyphs). Wraps a comctl32 image list
// (HIMAGELIST) with colour images and masks.
#pragma once

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"

#include <commctrl.h>

class TImageList : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;

    // The size of every picture; changing it empties the list.
    int Width() const { return width_; }
    void SetWidth(int value) { SetSize(value, height_); }
    int Height() const { return height_; }
    void SetHeight(int value) { SetSize(width_, value); }
    int Count() const;

    // Adds the pictures of image (several when it is a multiple of Width
    // wide); mask marks transparent pixels white, or null for none. Answers
    // the index of the first picture added.
    int Add(TBitmap* image, TBitmap* mask);
    // Adds image with every pixel of maskColor transparent (image itself is
    // not changed).
    int AddMasked(TBitmap* image, TColor maskColor);
    void Delete(int index);
    void Clear();

    // Draws picture index with its top-left corner at (x, y); disabled
    // pictures are drawn blended with the highlight colour. An index outside
    // the list draws nothing.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    // Copies picture index into bitmap (Width × Height, on the brush colour
    // of its canvas).
    void GetBitmap(int index, TBitmap* bitmap);

    HIMAGELIST Handle() const { return handle_.Get(); }
    TNotifyEvent OnChange;

private:
    void SetSize(int width, int height);
    void Changed();
    static void Publish(TClassInfo& info);

    int width_ = 16;
    int height_ = 16;
    TImageListHandle handle_;
};
