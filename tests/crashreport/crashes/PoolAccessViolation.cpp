// Crash program (console): a thread-pool callback writes through a null
// pointer. After the report the process ends, as it would without the
// reporter, rather than leaving its caller waiting for a callback that
// never returns. Exit code 1.
#include "crashreport/Installation.h"

namespace {

int* volatile level = nullptr;
HANDLE done = nullptr;

DWORD WINAPI Measure(void*) {
    *level = 0;  // CRASH-LINE
    SetEvent(done);
    return 0;
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!QueueUserWorkItem(Measure, nullptr, WT_EXECUTEDEFAULT)) return 4;
    WaitForSingleObject(done, 20000);
    return 3;
}
