// Crash program (console): at() reads past the end of a vector inside a
// method that the compiler puts in place in its caller, and main, which
// holds the object in a local, catches nothing. The object's destructor
// runs before the report and reuses the stack where the callers' return
// addresses lay: the report's call stack is still the stack as it was at
// the throw, the method's line and then main's call of it. The report ends
// the program (exit code 1).
#include <cstddef>
#include <cstring>
#include <vector>

#include "crashreport/Installation.h"

// Outside the anonymous namespace: the debug information names the class
// of a method with external linkage only.
struct TFretboard {
    std::vector<double> frets{1.0, 1.06, 1.12, 1.19, 1.26, 1.33, 1.41, 1.5};

    __attribute__((noinline)) ~TFretboard() {
        // A destructor that writes a stretch of its own stack, as a real
        // clean-up's calls would.
        volatile char scratch[512];
        std::memset(const_cast<char*>(scratch), 0x5A, sizeof scratch);
    }

    double Fret(size_t fret) const {
        return frets.at(fret);  // CRASH-LINE
    }

    __attribute__((noinline)) double Show(size_t fret) const { return Fret(fret) * 2; }
};

namespace {

volatile size_t chosenFret = 12;

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    TFretboard board;
    return board.Show(chosenFret) > 0 ? 3 : 4;  // CALLER-LINE 1
}
