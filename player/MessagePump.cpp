// Waiting while the message loop runs (see MessagePump.h).
#include "player/MessagePump.h"

#include "vcl/Forms.h"

namespace {

// Handles the messages waiting now; false once the program is ending. A
// plain loop stands in where there is no application object (before it is
// made or after it is gone); it leaves a quit message for the loop that
// owns it.
bool processPending() {
    if (Application) {
        if (Application->Terminated()) return false;
        Application->ProcessMessages();
        return !Application->Terminated();
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

}  // namespace

bool ProcessMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (!processPending()) return done();
        if (done()) return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
