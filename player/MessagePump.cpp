// Waiting while the message loop runs (see MessagePump.h).
#include "player/MessagePump.h"

#include "vcl/Forms.h"
#include "vcl/Threads.h"

namespace {

enum TPumpStep { psHandled, psNoneWaiting, psEnding };

// Handles one waiting message. A plain loop stands in where there is no
// application object (before it is made or after it is gone); it leaves a
// quit message for the loop that owns it.
TPumpStep handleOneMessage() {
    MSG msg;
    if (Application) {
        if (Application->Terminated()) return psEnding;
        // HandleMessage would wait for a message when none is there.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return psNoneWaiting;
        Application->HandleMessage();
        return Application->Terminated() ? psEnding : psHandled;
    }
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return psNoneWaiting;
    if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return psEnding;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return psHandled;
}

}  // namespace

// One message at a time, with the condition and the time looked at after
// each: a device that answers every restart at once keeps the queue from
// ever emptying, and must not hold the wait beyond its time.
bool ProcessMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    if (Application) CheckSynchronize();
    for (;;) {
        if (done()) return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        switch (handleOneMessage()) {
        case psEnding:
            return done();
        case psNoneWaiting:
            MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (Application) CheckSynchronize();
            break;
        case psHandled:
            break;
        }
    }
}
