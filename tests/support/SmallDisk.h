// The small disk of a test run through tests/support/small_disk.sh: a
// tmpfs of its own, which a test fills to see what a full disk does.
#pragma once

#include "vcl/System.h"

// The small disk as a Windows path with a final backslash, or "" when the
// run has none.
AnsiString SmallDisk();
// Why the run has no small disk; null when it has one, or was not asked
// for one.
const char* SmallDiskRefused();
// Fills the disk that holds path (a new file of that name) to the last
// byte. Writing stops at 64 MB, so that a disk that is not the small one is
// never filled.
void FillDisk(const AnsiString& path);
