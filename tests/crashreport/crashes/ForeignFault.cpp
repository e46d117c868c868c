// Crash program (console): the C run-time's strlen given a null pointer
// faults inside the run-time library. Exit code 1.
#include <cstdio>
#include <cstring>

#include "crashreport/Installation.h"

namespace {

size_t (*volatile length)(const char*) = std::strlen;
const char* volatile name = nullptr;

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::printf("%u\n", unsigned(length(name)));  // CALL-LINE
    return 0;
}
