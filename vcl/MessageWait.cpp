// Waiting while the thread's messages run (see MessageWait.h).
#include "vcl/MessageWait.h"

namespace {

// Constant-initialised: the application may put its handler in place while
// the program's objects are still being made.
TMessageStepHandler waitHandler = nullptr;

TMessageStep handleWaitingMessage() { return waitHandler ? waitHandler() : HandleThreadMessage(); }

}  // namespace

TMessageStepHandler SetWaitMessageHandler(TMessageStepHandler handler) {
    const TMessageStepHandler previous = waitHandler;
    waitHandler = handler;
    return previous;
}

TMessageStep HandleThreadMessage() {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return msNoneWaiting;
    if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return msEnding;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return msHandled;
}

// One message at a time, with the condition and the time looked at after
// each: a device that answers every restart at once keeps the queue from
// ever emptying, and must not hold the wait beyond its time.
bool ProcessMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        switch (handleWaitingMessage()) {
            case msEnding:
                return done();
            case msNoneWaiting:
                MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs - elapsed, QS_ALLINPUT,
                                            MWMO_INPUTAVAILABLE);
                break;
            case msHandled:
                break;
        }
    }
}
