// What the crash reporter asks about its own process: whether it is a
// console program, and its main window.
#pragma once

#include <windows.h>

// Whether the program's main module is a console program.
bool IsConsoleApplication();
// The first visible top-level window of this process without owner that is
// no tool window (unless it is an application window); null when none.
HWND FindProcessMainWindow();
// The same for the process processId.
HWND FindProcessMainWindow(DWORD processId);
