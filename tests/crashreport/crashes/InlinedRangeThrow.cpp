// Crash program (console): at() reads past the end of a vector inside a
// method that the compiler puts in place in its caller, as it puts at()'s
// check in place in the method. The report names std::out_of_range with
// its text, and its first row is the method's own line, class and name,
// not the library header's line; the report ends the program (exit code 1).
#include <cstddef>
#include <vector>

#include "crashreport/Installation.h"

// Outside the anonymous namespace: the debug information names the class
// of a method with external linkage only.
struct TTuning {
    std::vector<double> frequencies{82.41, 110.0, 146.83, 196.0, 246.94, 329.63};

    double Frequency(size_t string) const {
        return frequencies.at(string);  // CRASH-LINE
    }
};

namespace {

volatile size_t chosenString = 6;

__attribute__((noinline)) double ReferenceFor(const TTuning& tuning) {
    return tuning.Frequency(chosenString) * 2;
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    TTuning tuning;
    return ReferenceFor(tuning) > 0 ? 3 : 4;
}
