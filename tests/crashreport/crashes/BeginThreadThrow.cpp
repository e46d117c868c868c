// Crash program (console): the routine of a thread started with the C
// run-time's _beginthreadex raises a class library exception. The report is
// made in that thread, and its call stack goes on with the stack of the
// thread that started it, down to the start's line; then the exception
// ends the program, as the run-time ends it (exit code 1).
#include <process.h>

#include <cstdio>

#include "crashreport/Installation.h"

namespace {

unsigned __stdcall Capture(void*) {
    throw EInOutError("The capture device is gone");  // CRASH-LINE
}

__attribute__((noinline)) HANDLE StartCapture() {
    return reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, Capture, nullptr, 0, nullptr));  // CREATOR-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    HANDLE thread = StartCapture();
    if (!thread || WaitForSingleObject(thread, 20000) != WAIT_OBJECT_0) return 4;
    std::printf("the program went on after the thread's exception\n");
    return 3;
}
