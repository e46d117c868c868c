// Driving windows from tests.
#include "tests/support/Input.h"

void SendMouse(HWND window, UINT message, int x, int y, WPARAM keys) {
    // SendMessageA returns only after the window has handled the message; x goes in the low word
    // of lParam, y in the high word.
    SendMessageA(window, message, keys, MAKELPARAM(x, y));
}

void Click(HWND window, int x, int y) {
    SendMouse(window, WM_MOUSEMOVE, x, y);
    SendMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(window, WM_LBUTTONUP, x, y);
}

void PressKey(HWND window, UINT virtualKey) {
    UINT scan = MapVirtualKeyA(virtualKey, 0);
    // The lParam carries a repeat count of 1 in the low word and the scan code from bit 16; the up
    // form adds bit 30 (key was down) and bit 31 (being released).
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    LPARAM up = down | (LPARAM(1) << 30) | (LPARAM(1) << 31);
    SendMessageA(window, WM_KEYDOWN, virtualKey, down);
    UINT ch = MapVirtualKeyA(virtualKey, 2) & 0xFFFF;  // MAPVK_VK_TO_CHAR: letters come upper-case
    // Example: 'A' (0x41) is sent as 'a' (0x61) unless the high bit of Shift's key state shows it
    // held.
    if (ch >= 'A' && ch <= 'Z' && !(GetKeyState(VK_SHIFT) & 0x8000)) ch += 'a' - 'A';
    if (ch) SendMessageA(window, WM_CHAR, ch, down);
    SendMessageA(window, WM_KEYUP, virtualKey, up);
}

namespace {

struct TWindowSearch {
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchVisibleClass(HWND wnd, LPARAM data) {
    auto* search = reinterpret_cast<TWindowSearch*>(data);
    char cls[64] = {};
    GetClassNameA(wnd, cls, sizeof(cls));
    // The enumeration never stops early, so when several windows match, the last one enumerated is
    // answered.
    if (IsWindowVisible(wnd) && lstrcmpA(cls, search->className) == 0) search->found = wnd;
    return TRUE;
}

}  // namespace

HWND VisibleThreadWindow(const char* className) {
    TWindowSearch search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchVisibleClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
