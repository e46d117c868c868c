// Hit tests for buttons whose clickable area is not rectangular.
#include "controls/HitTests.h"

#include <cstdlib>

namespace {

// Point-in-shape tests for rounded rectangles and ellipses. Both use integer pixel coordinates.
// The rectangle test goes through the Windows PtInRect, whose right and bottom edges are
// exclusive. The circle test squares the distances in 64 bits, so wide coordinates cannot
// overflow. The ellipse test normalises the distance to the centre by each half-axis and compares
// the sum of squares with 1.
bool InRect(int x, int y, const TRect& r) {
    const POINT p{x, y};
    const RECT rect = r;
    return PtInRect(&rect, p) != FALSE;
}

bool NearCorner(int x, int y, int cx, int cy, int r) {
    const long long dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= static_cast<long long>(r) * r;
}

}  // namespace

bool PointinRndRect(int X, int Y, int Radius, const TRect& Rect) {
    const int r = Radius;
    if (InRect(X, Y, TRect(Rect.Left + r, Rect.Top, Rect.Right - r, Rect.Bottom))) return true;
    const int corners[4][2] = {{Rect.Left + r, Rect.Top + r},
                               {Rect.Left + r, Rect.Bottom - r},
                               {Rect.Right - r, Rect.Bottom - r},
                               {Rect.Right - r, Rect.Top + r}};
    for (const auto& c : corners)
        if (NearCorner(X, Y, c[0], c[1], r)) return true;
    return Rect.Top + r < Rect.Bottom - r &&
           InRect(X, Y, TRect(Rect.Left, Rect.Top + r, Rect.Right, Rect.Bottom - r));
}

bool PointinEllipse(int X, int Y, const TRect& Rect) {
    int a = (Rect.Right - Rect.Left) / 2;
    int b = (Rect.Bottom - Rect.Top) / 2;
    const int cx = Rect.Left + a, cy = Rect.Top + b;
    if (a == 0) a = 1;
    if (b == 0) b = 1;
    const double u = static_cast<double>(std::abs(X - cx)) / a;
    const double v = static_cast<double>(std::abs(Y - cy)) / b;
    return u * u + v * v <= 1;
}
