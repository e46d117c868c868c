// The application's handling of one message during a wait (see
// MessageWait.h). Kept out of MessageWait.cpp: only a program that has the
// application object links this file.
#include "vcl/Forms.h"
#include "vcl/MessageWait.h"
#include "vcl/Threads.h"

// Before the application object is made and after it is gone, the plain
// dispatch stands in.
TMessageStep HandleApplicationMessage() {
    if (!Application) return HandleThreadMessage();
    if (Application->Terminated()) return msEnding;
    // The application's loop serves them when it is idle, which a wait
    // never lets it be.
    if (CheckSynchronize()) return msHandled;
    MSG msg;
    // HandleMessage would wait for a message when none is there.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return msNoneWaiting;
    Application->HandleMessage();
    return Application->Terminated() ? msEnding : msHandled;
}
