// A report's events, always run in the raising thread: the posted call that
// hands them over from the worker, the notify, action and error events of
// the TTavrinLog components and the global procedures, and the duplicate
// test that runs again after each of them (an event may change the
// options).
#pragma once

#include "crashreport/SharedState.h"

// Runs procedure in the thread that waits for the running report (directly
// when there is none, or when this is that thread).
void CallInRaisingThread(void (*procedure)());
// The raising thread runs the posted call, if any.
void RunPostedCall();
// The notify events with the record of the running report; they may clear
// its notify-handled flag.
void CallReportNotifyEvents();
// For the steps: the action notification in the raising thread (when a
// handler exists), answering the Execute flag the handlers leave, starting
// from execute; the error notification of a failed action, answering
// whether a handler asks to try again.
bool NotifyReportAction(TTavrinActionType action, bool execute);
bool AskReportRetry(TTavrinActionType action);
// The action notification with the running report's execute flag.
void SendReportAction(TTavrinActionType action);
// Whether the log holds a report with the running report's header values,
// when the options ask to leave duplicates out.
void RunDuplicateTest();
