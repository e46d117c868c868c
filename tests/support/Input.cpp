// Driving windows from tests.
#include "tests/support/Input.h"

// Messages that keep coming (a handler that posts again at once) must not
// hold the caller: draining stops at the time limit too, and without a time
// the messages waiting get at most kDrainLimitMs.
void PumpMessages(DWORD milliseconds) {
    constexpr DWORD kDrainLimitMs = 1000;
    const DWORD start = GetTickCount();
    const DWORD limit = milliseconds ? milliseconds : kDrainLimitMs;
    do {
        MSG msg;
        while (GetTickCount() - start < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (milliseconds) Sleep(1);
    } while (GetTickCount() - start < milliseconds);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return condition();
        PumpMessages(5);
    }
}

void SendMouse(HWND window, UINT message, int x, int y, WPARAM keys) {
    SendMessageA(window, message, keys, MAKELPARAM(x, y));
}

void Click(HWND window, int x, int y) {
    SendMouse(window, WM_MOUSEMOVE, x, y);
    SendMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(window, WM_LBUTTONUP, x, y);
}

void PressKey(HWND window, UINT virtualKey) {
    UINT scan = MapVirtualKeyA(virtualKey, 0);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    LPARAM up = down | (LPARAM(1) << 30) | (LPARAM(1) << 31);
    SendMessageA(window, WM_KEYDOWN, virtualKey, down);
    UINT ch = MapVirtualKeyA(virtualKey, 2) & 0xFFFF;  // MAPVK_VK_TO_CHAR: letters come upper-case
    if (ch >= 'A' && ch <= 'Z' && !(GetKeyState(VK_SHIFT) & 0x8000)) ch += 'a' - 'A';
    if (ch) SendMessageA(window, WM_CHAR, ch, down);
    SendMessageA(window, WM_KEYUP, virtualKey, up);
}
