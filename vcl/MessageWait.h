// MessageWait: waiting on the user-interface thread without blocking it.
// Device notifications, timers and posted work arrive as messages on this
// very thread, so a wait runs the thread's messages meanwhile, one at a time,
// and ends at its time limit whatever keeps coming.
#pragma once

#include <windows.h>

#include <functional>

// What handling at most one waiting message came to.
enum TMessageStep { msHandled, msNoneWaiting, msEnding };
using TMessageStepHandler = TMessageStep (*)();

// Runs the thread's messages until done() holds or timeoutMs milliseconds
// have passed, sleeping while none waits; answers done(). Once the program
// is ending (its message loop has seen the quit message) nothing more is
// awaited.
bool ProcessMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

// The thread's plain dispatch of one waiting message. A quit message is put
// back for the loop that owns it, and ends the wait.
TMessageStep HandleThreadMessage();

// Puts handler in place for every wait (null brings back the plain
// dispatch) and answers the one it replaces. The application object puts
// its own in place while it exists, so that keys and hints take the
// library's route and calls queued by workers are served during waits too.
// A program without forms thus links no application for its waits.
TMessageStepHandler SetWaitMessageHandler(TMessageStepHandler handler);
// The application's handling of one message; the application puts it in
// place.
TMessageStep HandleApplicationMessage();
