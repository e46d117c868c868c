// Crash program (console): the function of a std::thread raises a class
// library exception. Nothing catches it, so std::terminate reports it and
// ends the whole process, not only that thread. Exit code 1, and no static
// destructor runs after it: the static mark leaves no file.
#include <thread>

#include "crashreport/Installation.h"
#include "tests/crashreport/crashes/CleanupMark.h"

namespace {

TCleanupMark staticMark;

volatile bool tableMissing = true;

void LoadTable() {
    if (tableMissing) throw EFOpenError("The note table cannot be opened");  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::thread loader(LoadTable);  // CREATOR-LINE
    loader.join();
    Sleep(20000);  // the process must have ended with the thread
    return 3;
}
