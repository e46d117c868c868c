// Counting free GDI handle slots.
#include "tests/support/GdiSlots.h"

#include <windows.h>

#include <vector>

namespace {

// Far beyond any per-process table: a GDI that never refused would not hold
// the test for long.
constexpr size_t kSlotLimit = 1u << 20;

int FillAndFree() {
    std::vector<HBRUSH> brushes;
    brushes.reserve(70000);
    while (brushes.size() < kSlotLimit) {
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        if (!brush) break;
        brushes.push_back(brush);
    }
    for (HBRUSH brush : brushes) DeleteObject(brush);
    return static_cast<int>(brushes.size());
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
