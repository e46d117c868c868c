// The crash reporter's thread records: every thread created through the
// program's CreateThread is registered, with a copy of its creator's
// stack, so that a report can show where its thread was started; the
// hooks of thread creation, resumption and exit (the program's import
// symbols of the three functions point at them) and the wrappers that
// report an exception ending a thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/ExceptionLogState.h"
#include "vcl/Lists.h"
#include "vcl/Threads.h"

// One created thread.
struct TThreadRecord {
    DWORD ThreadID = 0;
    HANDLE Handle = nullptr;
    void* SavedStartFunction = nullptr;  // no run-time start record here: always null
    LPTHREAD_START_ROUTINE SavedStartRoutine = nullptr;
    void* Parameter = nullptr;  // the TThread for thread objects
    int32_t CreatorStackSize = 0;
    uint8_t* CreatorStack = nullptr;   // the creator's stack as it was at the resume
    uint32_t CreatorStackAddress = 0;  // where that copy lay
    void* SavedExecute = nullptr;
    TThread* ThreadObject = nullptr;
};

// The records, owned, with their own lock (the thread-records lock).
class TTavrinThreadsList : public TList {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TTavrinThreadsList();
    ~TTavrinThreadsList() override;
    void Lock() { EnterCriticalSection(&lock_); }
    void Unlock() { LeaveCriticalSection(&lock_); }
    TThreadRecord* GetItem(int index) const { return static_cast<TThreadRecord*>(Get(index)); }
    void AddRecord(TThreadRecord* record) { Add(record); }
    // Frees the record and its stack copy.
    void RemoveRecord(int index);
    void RemoveCurrentThread();
    int FindByHandle(HANDLE handle) const;
    int FindByThreadObject(const TThread* thread) const;
    int FindByThreadID(DWORD id) const;
    void Clear() override;

private:
    CRITICAL_SECTION lock_;
};

// The list; null while the reporter is not installed.
TTavrinThreadsList* TavrinThreadsList();

// The thread hooks, bound to the program's import symbols of CreateThread,
// ResumeThread and ExitThread. Before installation they pass straight
// through.
extern "C" HANDLE WINAPI HookedCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                            LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                            LPDWORD threadId);
extern "C" DWORD WINAPI HookedResumeThread(HANDLE thread);
extern "C" void WINAPI HookedExitThread(DWORD code);

// The wrappers: of each TThread class's Execute slot, of raw threads'
// start routines, and (no run-time record here) an entry with no caller.
void __attribute__((thiscall)) ThreadExecuteWrapper(TThread* thread);
DWORD WINAPI ThreadProcWrapper(LPVOID parameter);
DWORD ThreadFuncWrapper();

// When the thread runs a thread object's Execute, points the context of its
// stack overflow at the end of that call (every frame below it is left
// behind, none unwound) and answers true; the wrapper then keeps
// EStackOverflow as the thread's FatalException. False on any other thread.
bool EndOverflowedExecute(CONTEXT* context);

// Installs and removes the thread hooks' bookkeeping.
void InstallThreadHooks();
void RemoveThreadHooks();

// Appends to list the call stack of the creator of thread threadId, when
// its record keeps a copy of the creator's stack and the thread is no
// report worker (its object is not of workerClass).
void AppendCreatorStack(TTavrinStackList* list, DWORD threadId, TClass workerClass);

// Whether object is the exception of a synchronised method that the main
// thread has reported already and Synchronize raises again in its caller.
bool IsSynchronizeReported(TObject* object);
