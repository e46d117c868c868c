// Driving windows from tests with real messages.
#pragma once

#include <windows.h>

// Mouse messages at client point (x, y) of window, sent synchronously.
// keys are MK_* flags held during the message.
void SendMouse(HWND window, UINT message, int x, int y, WPARAM keys = 0);
// A left click: move, button down, button up.
void Click(HWND window, int x, int y);
// A key: WM_KEYDOWN, WM_CHAR (when the key has a character) and WM_KEYUP.
void PressKey(HWND window, UINT virtualKey);
// The visible window of the calling thread whose class is className, or null.
HWND VisibleThreadWindow(const char* className);
