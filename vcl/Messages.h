// Messages: a window message as one record, and the closure type of window
// procedures that are methods of an object (hidden windows, controls).
// Wraps the four values that Win32 passes to a window procedure.
#pragma once

#include <windows.h>

#include "vcl/System.h"

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// A window procedure bound to an object: it reads the message and sets
// Result. Messages it does not handle go on to the default handling.
using TWndMethod = Closure<void(TMessage& Message)>;
