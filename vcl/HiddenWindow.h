// HiddenWindow: invisible windows whose window procedure is a closure, for
// non-visual components that receive device notifications (MIDI streams,
// wave input) and for the thread synchronisation window.
// Wraps a registered window class, CreateWindowExA and DestroyWindow.
#pragma once

#include <windows.h>

#include "vcl/Messages.h"

// Creates a hidden top-level window on the calling thread; every message
// after its creation goes to method (with the message's fields in a
// TMessage whose Result starts at 0). Messages that method does not handle
// must be passed to DefaultHandling. With method unassigned, everything
// goes to DefWindowProc. Raises EOutOfResources when no window can be made.
HWND AllocateHWnd(TWndMethod method);

// Destroys a window made by AllocateHWnd (on the thread that made it). The
// method still receives WM_DESTROY and WM_NCDESTROY; nothing after that.
// A null handle is ignored.
void DeallocateHWnd(HWND wnd);

// The system's default handling of message for wnd: sets message.Result.
void DefaultHandling(HWND wnd, TMessage& message);
