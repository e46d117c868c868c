// Crash program (console): the routine of a thread made with CreateThread
// raises a class library exception. The report is made in that thread,
// which ends with exit code -1. Exit code 0 when it does.
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

DWORD WINAPI Worker(void*) {
    throw EInOutError("The capture device is gone");  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    HANDLE thread = CreateThread(nullptr, 0, Worker, nullptr, 0, nullptr);
    if (!thread || WaitForSingleObject(thread, 20000) != WAIT_OBJECT_0) return 4;
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    if (code == DWORD(-1)) return 0;
    std::printf("thread exit code %ld\n", long(code));
    return 3;
}
