// Crash program (console), shipped stripped as the tuner is: its debug
// information is gone from the file, and the report must still name the
// unit, procedure and line from the reporter's data alone. An integer
// division by zero called from main with no handler; the report goes to the
// standard output and the log, and ends the program (exit code 1).
#include <cstdio>

#include "crashreport/Installation.h"

namespace {

volatile int frets = 0;

__attribute__((noinline)) int SemitonesPerFret(int semitones) {
    return semitones / frets;  // CRASH-LINE
}

}  // namespace

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    std::printf("%d\n", SemitonesPerFret(12));
    return 0;
}
