// Crash program (console): a task that std::async runs on a thread of its
// own throws a std::runtime_error, and main's future::get() rethrows it
// with no handler around it. The report names the error at the rethrow,
// with the call stack from main's call of get(); the report ends the
// program (exit code 1).
#include <future>
#include <stdexcept>

#include "crashreport/Installation.h"

namespace {

volatile bool deviceMissing = true;

int OpenInput() {
    if (deviceMissing) throw std::runtime_error("The input device cannot be opened");
    return 1;
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::future<int> input = std::async(std::launch::async, OpenInput);
    return input.get() > 0 ? 3 : 4;  // CRASH-LINE
}
