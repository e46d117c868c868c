// MessagePump: waiting on the user-interface thread without blocking it.
// The note player waits for device notifications that arrive as window
// messages on this very thread, so its waits must keep dispatching them.
#pragma once

#include <windows.h>

#include <functional>

// Dispatches the calling thread's messages until done() holds or timeoutMs
// milliseconds have passed, sleeping while the queue is empty; answers
// done(). A WM_QUIT ends the wait early and is posted again, so that the
// loop that owns it still sees it.
bool ProcessMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);
