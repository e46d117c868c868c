// Crash program (console): two std::threads let a std::runtime_error leave
// at the same moment. One report is made, for whichever came first; the
// other waits for it, and the report ends the program (exit code 1).
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "crashreport/Installation.h"

namespace {

HANDLE start = nullptr;

void Listen(const char* device) {
    WaitForSingleObject(start, 10000);
    throw std::runtime_error(device);  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread first(Listen, "The first input cannot be opened"), second(Listen, "The second input cannot be opened");  // CREATOR-LINE
    SetEvent(start);
    first.join();
    second.join();
    Sleep(20000);  // the process must have ended with the threads
    return 3;
}
