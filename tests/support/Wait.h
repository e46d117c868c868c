// Bounded waits for tests. The thread's messages run meanwhile, handled as
// the program's own waits handle them (through the application's loop when
// the test program has one); a wait that runs out of time fails the test at
// the line that waited.
#pragma once

#include <windows.h>

#include <functional>

// Long enough for anything that happens at once on a loaded machine.
constexpr DWORD WaitLimitMs = 2000;

// Runs messages until done() holds; false, and a failure, when timeoutMs
// passes first.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = WaitLimitMs,
               const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Runs messages while waiting for what other threads do, checking done()
// every 20 ms (a wait for messages alone would wake only for this thread's
// own); false, and a failure, when limitMs passes first.
bool PumpPollUntil(const std::function<bool()>& done, DWORD limitMs = WaitLimitMs,
                   const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Runs messages until the handle (a thread, a process, an event) is
// signalled; false when limitMs passes first.
bool PumpUntilSignalled(HANDLE handle, DWORD limitMs);
// Waits without running messages for something outside this thread (another
// process, a file), checking every 20 ms; false when limitMs passes first.
bool SleepUntil(const std::function<bool()>& done, DWORD limitMs);
// Waits until the thread of window (of this process or another) has painted
// what it had to: the thread must answer within limitMs, then its pending
// paints are sent to it and done before this returns. False, and a
// failure, when the thread does not answer in time.
bool WaitUntilPainted(HWND window, DWORD limitMs = 5 * WaitLimitMs, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE());
// Runs messages for milliseconds: a time to settle, or to show that
// something does not happen.
void PumpFor(DWORD milliseconds);
// Runs the messages that wait; messages that keep coming (a handler that
// posts again at once) fail the test after timeoutMs.
void PumpPending(DWORD timeoutMs = WaitLimitMs, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE());
