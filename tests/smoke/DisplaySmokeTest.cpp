// A real top-level window painted with GDI and read back from the screen: if
// this passes, windows, painting and the display work under Wine and Xvfb.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/Wait.h"

namespace {

const COLORREF kFill = RGB(0x20, 0x80, 0xC0);

LRESULT CALLBACK PaintProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        HBRUSH brush = CreateSolidBrush(kFill);
        RECT rc;
        GetClientRect(wnd, &rc);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        EndPaint(wnd, &ps);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

TEST(DisplaySmoke, WindowPixelsReadBackFromScreen) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SmokeWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND wnd = CreateWindowExA(WS_EX_TOPMOST, "SmokeWindow", "smoke", WS_POPUP | WS_VISIBLE, 100, 100, 200,
                               120, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(wnd, nullptr);
    UpdateWindow(wnd);
    const auto screenPixel = [] {
        HDC screen = GetDC(nullptr);
        const COLORREF pixel = GetPixel(screen, 200, 160);
        ReleaseDC(nullptr, screen);
        return pixel;
    };
    // The painted window reaches the screen once the display has mapped it.
    PumpPollUntil([&] { return screenPixel() == kFill; }, 5 * WaitLimitMs);

    const COLORREF inside = screenPixel();
    DestroyWindow(wnd);
    UnregisterClassA("SmokeWindow", wc.hInstance);

    EXPECT_EQ(inside, kFill);
}
