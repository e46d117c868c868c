// Crash program (console): an exception whose what() answers a null
// pointer leaves main. The report names its class at the throw's line with
// an unknown message. Exit code 1.
#include <exception>

#include "crashreport/Installation.h"

struct ETextlessError : std::exception {
    const char* what() const noexcept override { return nullptr; }
};

namespace {

volatile bool missing = true;

__attribute__((noinline)) void LoadTuning() {
    if (missing) throw ETextlessError();  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    LoadTuning();
    return 0;
}
