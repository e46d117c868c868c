// MessagePump: waiting on the user-interface thread without blocking it.
// The note player waits for device notifications that arrive as window
// messages on this very thread, so its waits run the application's message
// loop meanwhile.
#pragma once

#include <windows.h>

#include <functional>

// Runs the application's message loop until done() holds or timeoutMs
// milliseconds have passed, sleeping while the queue is empty; answers
// done(). Once the program is ending (the message loop has seen its quit
// message) nothing more is awaited.
bool ProcessMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);
