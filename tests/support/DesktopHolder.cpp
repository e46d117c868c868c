// Holds Wine's desktop for a test run. Wine starts its desktop process when
// a program first makes a window and ends it with the last program; each
// test program would start it afresh, and on a loaded machine the start
// can take longer than Wine waits for it, so that every window of that
// test program fails. Started once before the tests, this program makes a
// hidden window (which brings the desktop up), says "ready" and stays until
// it is ended, keeping the desktop for the whole run. Without a desktop it
// ends with exit code 1.
#include <windows.h>

#include <cstdio>

int main() {
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyWindow(window);
    return 0;
}
