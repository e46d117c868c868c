// ImgList: TImageList over comctl32 image lists.
#include "vcl/ImgList.h"

#include <memory>

namespace {

// Makes a 24-bit colour list with a mask that starts with room for 4 pictures and grows by 4; a
// failed creation raises rather than leaving a null handle.
HIMAGELIST CreateList(int width, int height) {
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 4, 4);
    if (!list) RaiseOutOfResources("ImageList_Create");
    return list;
}

}  // namespace

const TClassInfo TImageList::ClassInfo{"TImageList", &TComponent::ClassInfo, VirtualCreate<TImageList>,
                                       &TImageList::Publish};

namespace {
const TClassRegistration registration{&TImageList::ClassInfo};
}  // namespace

void TImageList::Publish(TClassInfo& info) {
    TPublisher<TImageList> p(info);
    p.Prop<&TImageList::Height, &TImageList::SetHeight>("Height").Default(16);
    p.Prop<&TImageList::Width, &TImageList::SetWidth>("Width").Default(16);
}

// width_ and height_ are declared before handle_, so they already hold 16 when CreateList reads
// them here.
TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner), handle_(CreateList(width_, height_)) {}

TImageList::~TImageList() = default;

int TImageList::Count() const { return ImageList_GetImageCount(handle_.Get()); }

// Keeps the old list and size when the new size is not positive or equals the current one; an
// unchanged size neither empties the list nor fires OnChange.
void TImageList::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) throw EInvalidOperation("Invalid image size");
    if (width == width_ && height == height_) return;
    // The new list is made before the fields change, so if CreateList raises, the old list and
    // size stay as they were.
    handle_.Reset(CreateList(width, height));
    width_ = width;
    height_ = height;
    Changed();
}

void TImageList::Changed() {
    if (OnChange.Assigned()) OnChange(this);
}

int TImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image || image->Empty()) throw EInvalidOperation("Invalid image");
    // An empty mask bitmap counts as no mask, so every pixel of image is opaque.
    int first =
        ImageList_Add(handle_.Get(), image->Handle(), mask && !mask->Empty() ? mask->Handle() : nullptr);
    if (first < 0) throw EInvalidOperation("Failed to add image to the image list");
    Changed();
    return first;
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image || image->Empty()) throw EInvalidOperation("Invalid image");
    // The system blackens the masked pixels of the bitmap it is given: give
    // it a copy.
    TBitmap copy;
    copy.Assign(image);
    int first =
        ImageList_AddMasked(handle_.Get(), copy.Handle(), static_cast<COLORREF>(ColorToRGB(maskColor)));
    if (first < 0) throw EInvalidOperation("Failed to add image to the image list");
    Changed();
    return first;
}

void TImageList::Delete(int index) {
    // Count asks the system list each time, so this bound always matches the pictures actually
    // stored.
    if (index < 0 || index >= Count()) throw EInvalidOperation("List index out of bounds");
    ImageList_Remove(handle_.Get(), index);
    Changed();
}

void TImageList::Clear() {
    // Index -1 tells the system to remove every picture at once.
    ImageList_Remove(handle_.Get(), -1);
    Changed();
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    if (index < 0 || index >= Count()) return;
    UINT style = enabled ? ILD_NORMAL : ILD_BLEND50;
    // CLR_NONE draws the masked pixels transparent, and width and height 0 draw the whole picture.
    ImageList_DrawEx(handle_.Get(), index, canvas->Handle(), x, y, 0, 0, CLR_NONE,
                     enabled ? CLR_DEFAULT : static_cast<COLORREF>(ColorToRGB(clBtnHighlight)), style);
}

void TImageList::GetBitmap(int index, TBitmap* bitmap) {
    bitmap->SetSize(width_, height_);
    TCanvas* canvas = bitmap->Canvas();
    // Filling first means an index outside the list leaves a plain rectangle of the brush colour.
    canvas->FillRect(Rect(0, 0, width_, height_));
    Draw(canvas, 0, 0, index);
}
