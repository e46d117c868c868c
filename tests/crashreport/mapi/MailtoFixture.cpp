// A mailto handler for the tests: writes its process id, its window and its
// command line to the file named by MAILTO_FIXTURE_RECORD, then shows a
// window until it is closed or a minute has passed.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT_PTR LifeTimer = 1;
constexpr UINT LifeMs = 60000;  // ends on its own if no test ends it

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == LifeTimer) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// "<process id> <window>\n" and the command line, written whole before the
// process first waits for input.
void Record(HWND window) {
    char path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("MAILTO_FIXTURE_RECORD", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    std::string text = std::to_string(GetCurrentProcessId()) + " " +
                       std::to_string(reinterpret_cast<uintptr_t>(window)) + "\n" + GetCommandLineA();
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "MailtoFixtureWindow";
    if (!RegisterClassA(&windowClass)) return 2;
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "New message", WS_OVERLAPPEDWINDOW, 40, 40,
                                  320, 200, nullptr, nullptr, instance, nullptr);
    if (!window) return 3;
    SetTimer(window, LifeTimer, LifeMs, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    Record(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
