// Screen program for the screenshot checks on other displays: covers the
// whole screen with a pattern, hides the mouse cursor and writes the screen
// with the reporter's own SaveScreenshot.
//   ScreenPattern.exe <line|noise|blocks> <file>
// "line": white with one-pixel black vertical lines in the middle column and
// the last one; "noise": random colours; "blocks": six bands of red, green,
// blue, black, white and yellow. Prints the screen's width, height, bits per
// pixel and whether it is a palette display. Exit code 0 when the file was
// written, 3 when not, 2 for bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "crashreport/ScreenCapture.h"

namespace {

const char* pattern = "";

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Paint(HDC dc, int width, int height) {
    if (std::strcmp(pattern, "noise") == 0) {
        std::vector<uint8_t> bits(size_t(width) * 3 * size_t(height));
        std::mt19937 random(23);
        for (uint8_t& b : bits) b = uint8_t(random());
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        // Rows of 3 x width bytes are padded to four bytes.
        std::vector<uint8_t> padded(size_t((width * 3 + 3) & ~3) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&padded[size_t(y) * size_t((width * 3 + 3) & ~3)],
                        &bits[size_t(y) * size_t(width) * 3], size_t(width) * 3);
        SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), padded.data(), &info,
                          DIB_RGB_COLORS);
    } else if (std::strcmp(pattern, "blocks") == 0) {
        static const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0),     RGB(0, 0, 255),
                                           RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 255, 0)};
        for (int i = 0; i < 6; ++i) Fill(dc, RECT{width * i / 6, 0, width * (i + 1) / 6, height}, colours[i]);
    } else {
        Fill(dc, RECT{0, 0, width, height}, RGB(255, 255, 255));
        Fill(dc, RECT{width / 2, 0, width / 2 + 1, height}, RGB(0, 0, 0));
        Fill(dc, RECT{width - 1, 0, width, height}, RGB(0, 0, 0));
    }
}

LRESULT CALLBACK CoverProc(HWND wnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT r;
        GetClientRect(wnd, &r);
        Paint(dc, r.right, r.bottom);
        EndPaint(wnd, &ps);
        return 0;
    }
    if (message == WM_SETCURSOR) {
        SetCursor(nullptr);  // no cursor in the picture
        return TRUE;
    }
    return DefWindowProcA(wnd, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    pattern = argv[1];
    WNDCLASSA wc{};
    wc.lpfnWndProc = CoverProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TavrinScreenPattern";
    RegisterClassA(&wc);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HWND wnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                               height, nullptr, nullptr, wc.hInstance, nullptr);
    if (!wnd) return 3;
    SetCursorPos(width / 4, height / 4);
    SetForegroundWindow(wnd);
    UpdateWindow(wnd);
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 700)
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            Sleep(10);
        }
    GdiFlush();
    HDC screen = GetDC(nullptr);
    std::printf("screen %d %d bits %d palette %d\n", width, height, GetDeviceCaps(screen, BITSPIXEL),
                (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) ? 1 : 0);
    ReleaseDC(nullptr, screen);
    std::fflush(stdout);
    const bool written = SaveScreenshot(argv[2]);
    DestroyWindow(wnd);
    return written ? 0 : 3;
}
