// Crash program (console): a std::thread is destroyed while it can still
// be joined, which ends in std::terminate. The report names the line where
// the thread object ends (the destructor's code in place there). Exit
// code 1.
#include <thread>

#include "crashreport/Installation.h"

namespace {

HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);

__attribute__((noinline)) void StartListener() {
    std::thread listener([] { WaitForSingleObject(never, INFINITE); });
}  // CRASH-LINE

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    StartListener();
    return 0;
}
