// TopWindows: finding a top-level window by what a test asks of it, and
// the facts of a window that such questions use.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The first top-level window, in the system's order, for which match
// answers true; null when none does.
HWND FindTopWindow(const std::function<bool(HWND)>& match);

// The process that made window.
DWORD ProcessOfWindow(HWND window);

// The class name of window ("#32770" for a dialog).
std::string ClassOfWindow(HWND window);

// The window's caption.
std::string TextOfWindow(HWND window);
