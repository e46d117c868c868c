// The exports of the crash reporter's test library.
#pragma once

extern "C" {
// Returns the source line of its own entry.
int TestLibLine();
// Machine code of known size (2 and 6 bytes up to their return).
void SizeProbePlain();
void SizeProbeFramed();
}
