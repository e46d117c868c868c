// The top-level filter: reports a fault that nothing handled (a stack
// overflow through the helper), and keeps the program's own filter behind
// the reporter's while that is installed.
#pragma once

#include <windows.h>

LONG WINAPI HookedUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers);
// The program's SetUnhandledExceptionFilter (its import symbol is bound to
// it): while the reporter's filter is installed, the given filter is
// chained behind it and the one it replaces is answered.
extern "C" LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
HookedSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Puts the reporter's filter in place, and back the one it replaced.
void InstallUnhandledFilter();
void RemoveUnhandledFilter();
