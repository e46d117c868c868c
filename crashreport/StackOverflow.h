// Stack overflow: a helper thread makes the report of a thread whose stack
// is spent, since a report needs far more stack than remains to it.
#pragma once

#include <windows.h>

// The stack-overflow helper: reports for a thread whose stack is spent.
void StartOverflowHelper();
void StopOverflowHelper();
// Hands the overflow of the calling thread to the helper and waits for its
// report (nothing when the helper does not run).
void ReportOverflow(EXCEPTION_POINTERS* pointers);
// Whether the helper runs.
bool IsOverflowHelperRunning();
