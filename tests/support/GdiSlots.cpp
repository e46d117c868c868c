// Counting free GDI handle slots.
#include "tests/support/GdiSlots.h"

#include <windows.h>

#include <vector>

namespace {

// Far beyond any per-process table: a GDI that never refused would not hold
// the test for long.
constexpr size_t kSlotLimit = 1u << 20;

int FillAndFree() {
    std::vector<HRGN> regions;
    regions.reserve(70000);
    while (regions.size() < kSlotLimit) {
        HRGN region = CreateRectRgn(0, 0, 1, 1);
        if (!region) break;
        regions.push_back(region);
    }
    for (HRGN region : regions) DeleteObject(region);
    return static_cast<int>(regions.size());
}

}  // namespace

int FreeGdiSlots() {
    static const bool warmedUp = [] {
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc) DeleteDC(dc);
        FillAndFree();
        return true;
    }();
    (void)warmedUp;
    return FillAndFree();
}

int GdiObjectsKeptBy(int rounds, const std::function<void()>& round) {
    round();
    const int before = FreeGdiSlots();
    for (int i = 0; i < rounds; ++i) round();
    return before - FreeGdiSlots();
}
