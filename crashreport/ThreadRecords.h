// The crash reporter's records of the threads created through the program's
// CreateThread, each with a copy of its creator's stack, and the call stack
// of a thread's creator that a report shows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/SharedState.h"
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

// Frees a record and its stack copy.
void FreeThreadRecord(TThreadRecord* record);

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

// Makes the list when there is none, and frees it: the thread hooks pass
// straight through while there is none.
void CreateThreadRecords();
void FreeThreadRecords();

// Appends to list the call stack of the creator of thread threadId, when
// its record keeps a copy of the creator's stack and the thread is no
// report worker (its object is not of workerClass).
void AppendCreatorStack(TTavrinStackList* list, DWORD threadId, TClass workerClass);
