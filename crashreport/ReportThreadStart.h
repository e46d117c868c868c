// The start of a thread that makes a report for another: the heaps it must
// be able to use before it says that it runs, the limit within which the
// waiting thread expects that word, and the ending of a fault whose report
// could not start.
#pragma once

#include <windows.h>

class TObject;

// How long a thread waits for the report thread it started (or woke) to
// show that it runs and can allocate.
constexpr DWORD ReportThreadStartLimitMs = 5000;
// How long a reporter thread waits for another to answer: take a call
// posted to it, or end when asked to.
constexpr DWORD ReportThreadAnswerLimitMs = 5000;

// On the report thread: returns once the process heap and the C run-time's
// heap each answered an allocation (it waits while another thread holds
// either's lock, as a thread that faulted inside the heap does).
void TouchReportHeaps();

// Whether the limit since startTicks has passed without the word started.
bool ReportThreadStartOverdue(bool started, DWORD startTicks);

// Ends the process without a report: writes the object's class and message
// as one line to the standard error when there is one, using no heap, and
// terminates with the code of the system exception that the object stands
// for, else with fallbackCode.
[[noreturn]] void EndUnreported(TObject* object, DWORD fallbackCode);
