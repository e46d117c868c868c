// The crash reporter's thread hooks: every thread created through the
// program's CreateThread or the C run-time's _beginthreadex is recorded
// (ThreadRecords) with a copy of its creator's stack, so that a report can
// show where its thread was started; the hooks of thread creation,
// resumption and exit (the program's import symbols of those functions point
// at them) and the wrappers that report an exception ending a thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "vcl/Threads.h"

// The thread hooks, bound to the program's import symbols of CreateThread,
// ResumeThread and ExitThread. Before installation they pass straight
// through.
extern "C" HANDLE WINAPI HookedCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                            LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                            LPDWORD threadId);
extern "C" DWORD WINAPI HookedResumeThread(HANDLE thread);
extern "C" void WINAPI HookedExitThread(DWORD code);
// The C run-time's thread start and end (which std::thread goes through),
// bound to the program's import symbols of _beginthreadex and _endthreadex:
// threads started there are recorded as the CreateThread hook records
// them. Before installation they pass straight through.
extern "C" uintptr_t __cdecl HookedBeginThreadEx(void* security, unsigned stackSize,
                                                 unsigned(__stdcall* start)(void*), void* parameter,
                                                 unsigned flags, unsigned* threadId);
extern "C" void __cdecl HookedEndThreadEx(unsigned code);

// The wrappers: of each TThread class's Execute slot, of raw threads'
// start routines, of the C run-time's threads' routines (an exception that
// leaves one ends the program, as the run-time ends it), and (no run-time
// record here) an entry with no caller.
void __attribute__((thiscall)) ThreadExecuteWrapper(TThread* thread);
DWORD WINAPI ThreadProcWrapper(LPVOID parameter);
DWORD WINAPI RuntimeThreadWrapper(LPVOID parameter);
DWORD ThreadFuncWrapper();

// Installs and removes the thread hooks' bookkeeping.
void InstallThreadHooks();
void RemoveThreadHooks();
