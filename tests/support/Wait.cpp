// Bounded waits for tests (see Wait.h).
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include "vcl/MessageWait.h"

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, const char* file, int line) {
    if (ProcessMessagesUntil(done, timeoutMs)) return true;
    ADD_FAILURE_AT(file, line) << "still waiting after " << timeoutMs << " ms";
    return false;
}

bool SleepUntil(const std::function<bool()>& done, DWORD limitMs) {
    const DWORD end = GetTickCount() + limitMs;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        Sleep(20);
    }
    return true;
}

void PumpFor(DWORD milliseconds) {
    ProcessMessagesUntil([] { return false; }, milliseconds);
}

void PumpPending(DWORD timeoutMs, const char* file, int line) {
    const auto noneWaiting = [] {
        MSG msg;
        return !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    };
    if (!ProcessMessagesUntil(noneWaiting, timeoutMs))
        ADD_FAILURE_AT(file, line) << "the messages do not stop coming after " << timeoutMs << " ms";
}
