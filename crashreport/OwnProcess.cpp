// What the crash reporter asks about its own process (see
// OwnProcess.h).
#include "crashreport/OwnProcess.h"

#include <cstdint>

namespace {

// A window counts when it is visible, has no owner or only the desktop as owner, and is either not
// a tool window or is also marked as an application window; a visible unowned tool window with
// WS_EX_APPWINDOW still counts.
bool IsPrimaryWindow(HWND wnd) {
    if (!IsWindowVisible(wnd)) return false;
    HWND owner = GetWindow(wnd, GW_OWNER);
    if (owner && owner != GetDesktopWindow()) return false;
    LONG ex = GetWindowLongA(wnd, GWL_EXSTYLE);
    return !(ex & WS_EX_TOOLWINDOW) || (ex & WS_EX_APPWINDOW);
}

struct TWindowSearch {
    DWORD ProcessId;
    HWND Found;
};

BOOL CALLBACK FindWindowOfProcess(HWND wnd, LPARAM param) {
    auto* search = reinterpret_cast<TWindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == search->ProcessId && IsPrimaryWindow(wnd)) {
        search->Found = wnd;
        // Returning FALSE stops EnumWindows at the first match, so Found holds the first
        // qualifying window in enumeration order.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool IsConsoleApplication() {
    // Reads the main module's image in memory: the DOS header's e_lfanew is the offset of the NT
    // headers, whose optional header names the subsystem.
    auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

HWND FindProcessMainWindow() { return FindProcessMainWindow(GetCurrentProcessId()); }

HWND FindProcessMainWindow(DWORD processId) {
    // Found stays null when no window of the process qualifies.
    TWindowSearch search{processId, nullptr};
    EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}
