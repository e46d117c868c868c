// Code patching for the crash reporter: replacing a slot of a class's
// virtual-method table (the reporter puts its Execute wrapper into each
// thread class), recorded so that shutdown puts every slot back, and the
// low-level writer of code and tables.
#pragma once

#include <windows.h>

#include <cstdint>

#include "vcl/Lists.h"

// One patched slot: the class's table, the slot's previous entry, the slot.
struct THookedMethod {
    void** VirtualTable;
    void* Previous;
    int Index;
};

// The patched slots, with their own lock. Freeing it puts every slot back.
class THookedMethodsList : public TList {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    THookedMethodsList();
    ~THookedMethodsList() override;
    void Lock() { EnterCriticalSection(&lock_); }
    void Unlock() { LeaveCriticalSection(&lock_); }
    THookedMethod* GetItem(int index) const { return static_cast<THookedMethod*>(Get(index)); }
    // The record of (table, index); null when the slot is not patched.
    THookedMethod* Find(void** virtualTable, int index) const;

private:
    CRITICAL_SECTION lock_;
};

// The list; null before the unit's start and after its end.
THookedMethodsList* HookedMethodsList();
// Makes the list (start) and frees it, putting the slots back (end).
void StartHooks();
void EndHooks();

// Writes size bytes over code or a table: the range is made writable, the
// bytes copied, the protection restored and the instruction cache flushed.
bool WriteMem(void* address, const void* data, size_t size);

// Puts replacement into slot index of the table. A slot already holding it
// answers the entry that it had before its first patch. Null without the
// list, or when the slot lies in no loaded module.
void* HookVirtualMethod(void** virtualTable, int index, void* replacement);
// Puts the slot's first entry back; false when it was not patched.
bool UnhookVirtualMethod(void** virtualTable, int index);
// The entry that slot index held before it was patched; the slot's
// content when it is not patched.
void* OriginalVirtualMethod(void** virtualTable, int index);
