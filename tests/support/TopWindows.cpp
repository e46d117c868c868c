// TopWindows: finding a top-level window by what a test asks of it.
#include "tests/support/TopWindows.h"

#include "vcl/Boundary.h"

namespace {

struct TTopWindowSearch {
    // A reference to the caller's function; the search lives only within one FindTopWindow call.
    const std::function<bool(HWND)>& Match;
    HWND Found;
};

BOOL CALLBACK MatchTopWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TTopWindowSearch*>(data);
    return CallGuarded(
        [&] {
            // Answering FALSE stops EnumWindows at the first match; TRUE goes on to the next
            // window.
            if (!search->Match(window)) return TRUE;
            search->Found = window;
            return FALSE;
        },
        FALSE);
}

}  // namespace

HWND FindTopWindow(const std::function<bool(HWND)>& match) {
    TTopWindowSearch search{match, nullptr};
    // Found stays null when no window matches.
    EnumWindows(MatchTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

DWORD ProcessOfWindow(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

std::string ClassOfWindow(HWND window) {
    char name[256] = {};
    // The zeroed buffer leaves "" when the call fails.
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOfWindow(HWND window) {
    char text[512] = {};
    // Captions beyond 511 characters come back cut short.
    GetWindowTextA(window, text, sizeof text);
    return text;
}
