// The part of a control's face that one paint draws off-screen.
#include "controls/FaceArea.h"

#include <algorithm>

// Negative sizes count as 0, and an oversized face is cut to at most WholeFacePixels: 5000 x 3000
// becomes 2048 x 2048, while 5000 x 1000 keeps its height and gets width WholeFacePixels / 1000.
TSize WholeFaceSize(int Width, int Height) {
    long long w = std::max(Width, 0), h = std::max(Height, 0);
    constexpr long long side = 2048;  // the square root of WholeFacePixels
    if (w * h > WholeFacePixels) {
        if (w > side && h > side)
            w = h = side;
        else if (w > side)
            w = WholeFacePixels / h;
        else
            h = WholeFacePixels / w;
    }
    return TSize{static_cast<LONG>(w), static_cast<LONG>(h)};
}

TRect FaceArea(TCanvas* Target, int Width, int Height) {
    const TRect face(0, 0, std::max(Width, 0), std::max(Height, 0));
    // A face within the pixel limit is drawn whole; a larger one only where the target's clip box
    // overlaps it, and a clip-box failure yields an empty area.
    if (static_cast<long long>(face.Width()) * face.Height() <= WholeFacePixels) return face;
    RECT clip{};
    if (GetClipBox(Target->Handle(), &clip) == ERROR) return TRect();
    const TRect area(std::max<LONG>(clip.left, face.Left), std::max<LONG>(clip.top, face.Top),
                     std::min<LONG>(clip.right, face.Right), std::min<LONG>(clip.bottom, face.Bottom));
    return AreaEmpty(area) ? TRect() : area;
}

bool AreaEmpty(const TRect& Area) { return Area.Width() <= 0 || Area.Height() <= 0; }

void SizeToArea(TBitmap* Bitmap, const TRect& Area) {
    Bitmap->SetSize(Area.Width(), Area.Height());
    // The origin is stored with the bitmap so that AreaOf can rebuild the same rectangle later.
    Bitmap->SetOrigin(Area.TopLeft());
}

TRect AreaOf(TBitmap* Bitmap) {
    const TPoint at = Bitmap->Origin();
    return Bounds(at.X, at.Y, Bitmap->Width(), Bitmap->Height());
}
