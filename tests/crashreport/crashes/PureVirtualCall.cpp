// Crash program (console): a base class's constructor calls a pure virtual
// method. The run-time's handler ends it through terminate, and the report
// names the calling line. Exit code 1.
#include "crashreport/Installation.h"

// Outside an anonymous namespace and behind a call the compiler does not
// look into: it would otherwise see every class of the hierarchy and call
// the derived method in place of the call it can prove undefined.
class TMeter {
public:
    TMeter();
    virtual ~TMeter() = default;
    virtual void Reset() = 0;
};

class TNeedleMeter : public TMeter {
public:
    void Reset() override {}
};

volatile int resets = 0;

__attribute__((noipa)) void ResetMeter(TMeter* meter) {
    meter->Reset();  // CRASH-LINE
    ++resets;        // keeps the call a call, not a jump
}

TMeter::TMeter() { ResetMeter(this); }

int main() {
    if (!IsTavrinLogInstalled()) return 2;
    TNeedleMeter meter;
    return 0;
}
