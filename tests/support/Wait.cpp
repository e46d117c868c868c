// Bounded waits for tests (see Wait.h).
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include "vcl/MessageWait.h"

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, const char* file, int line) {
    if (ProcessMessagesUntil(done, timeoutMs)) return true;
    // file and line are the caller's, by the header's defaults, so the failure points at the
    // waiting line.
    ADD_FAILURE_AT(file, line) << "still waiting after " << timeoutMs << " ms";
    return false;
}

bool PumpPollUntil(const std::function<bool()>& done, DWORD limitMs, const char* file, int line) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
        if (GetTickCount() - start >= limitMs) {
            ADD_FAILURE_AT(file, line) << "still waiting after " << limitMs << " ms";
            return false;
        }
        // A condition that never holds runs messages for the full 20 ms, then done() is looked at
        // again.
        ProcessMessagesUntil([] { return false; }, 20);
    }
    return true;
}

bool PumpUntilSignalled(HANDLE handle, DWORD limitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        // Clamped to 0 once the limit has passed, so the last wait only looks instead of
        // underflowing into a huge timeout.
        const DWORD left = elapsed >= limitMs ? 0 : limitMs - elapsed;
        // MWMO_INPUTAVAILABLE wakes for input already queued too; WAIT_OBJECT_0 + 1 means
        // messages, and a timeout or failure answers false.
        const DWORD r = MsgWaitForMultipleObjectsEx(1, &handle, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        ProcessMessagesUntil([] { return false; }, 10);
    }
}

bool SleepUntil(const std::function<bool()>& done, DWORD limitMs) {
    const DWORD end = GetTickCount() + limitMs;
    while (!done()) {
        // A signed difference, so the end is seen across a wrap: end 16 with the count at
        // 0xFFFFFFF0 still gives 32 ms left.
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        Sleep(20);
    }
    return true;
}

bool WaitUntilPainted(HWND window, DWORD limitMs, const char* file, int line) {
    DWORD_PTR answer = 0;
    // A WM_NULL round trip proves the window's thread is running its messages before the repaint
    // is asked for.
    if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &answer)) {
        ADD_FAILURE_AT(file, line) << "the window's thread did not answer within " << limitMs << " ms";
        return false;
    }
    // RDW_UPDATENOW sends the pending paints of the window and its children before returning.
    return RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN) != FALSE;
}

void PumpFor(DWORD milliseconds) {
    ProcessMessagesUntil([] { return false; }, milliseconds);
}

void PumpPending(DWORD timeoutMs, const char* file, int line) {
    const auto noneWaiting = [] {
        MSG msg;
        // PM_NOREMOVE only looks, so a message seen here is left for the wait to handle.
        return !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    };
    if (!ProcessMessagesUntil(noneWaiting, timeoutMs))
        ADD_FAILURE_AT(file, line) << "the messages do not stop coming after " << timeoutMs << " ms";
}
