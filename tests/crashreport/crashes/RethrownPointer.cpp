// Crash program (console): a worker thread keeps the read error that it
// caught in an exception_ptr, and main rethrows it with no handler around
// it. The report names the read error at main's rethrow; the report ends
// the program (exit code 1).
#include <exception>
#include <thread>

#include "crashreport/Installation.h"

namespace {

std::exception_ptr failure;

void LoadNotes() {
    try {
        throw EReadError("The note table ends early");
    } catch (...) {
        failure = std::current_exception();
    }
}

__attribute__((noinline)) void CheckNotes() {
    if (failure) std::rethrow_exception(failure);  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::thread loader(LoadNotes);
    loader.join();
    CheckNotes();  // CALLER-LINE 1
    return 0;
}
