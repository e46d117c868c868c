// Crash program (console): a lambda, called through a plain function
// pointer, writes through a null pointer. The report names the function
// that holds the lambda (CheckStrings) at the faulting line; the report
// ends the program (exit code 1).
#include "crashreport/Installation.h"

namespace {

int* volatile target = nullptr;

using TVisit = void (*)(int);

__attribute__((noinline)) void ForEachString(TVisit visit) {
    for (int string = 0; string < 6; ++string) visit(string);
}

__attribute__((noinline)) void CheckStrings() {
    // Through a volatile so that the lambda keeps code of its own.
    TVisit volatile visit = [](int string) {
        if (string == 5) *target = string;  // CRASH-LINE
    };
    ForEachString(visit);
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    CheckStrings();
    return 0;
}
