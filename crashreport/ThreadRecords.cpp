// The records of created threads and their creators' call stacks (see
// ThreadRecords.h).
#include "crashreport/ThreadRecords.h"

#include <cstring>
#include <memory>

const TClassInfo TTavrinThreadsList::ClassInfo{"TTavrinThreadsList", &TList::ClassInfo};

namespace {

// Never destroyed: the hooks of threads that run on while the program exits
// still read it.
std::unique_ptr<TTavrinThreadsList>& Records() {
    static auto* records = new std::unique_ptr<TTavrinThreadsList>;
    return *records;
}

}  // namespace

// Two allocators meet here: the stack copy goes back to the process heap with HeapFree, and the
// record itself is freed with delete.
void FreeThreadRecord(TThreadRecord* record) {
    if (record->CreatorStack) HeapFree(GetProcessHeap(), 0, record->CreatorStack);
    delete record;
}

TTavrinThreadsList::TTavrinThreadsList() { InitializeCriticalSection(&lock_); }

TTavrinThreadsList::~TTavrinThreadsList() {
    Clear();
    DeleteCriticalSection(&lock_);
}

// The record pointer is read before Delete takes it out of the list, because after Delete that
// index holds the next record.
void TTavrinThreadsList::RemoveRecord(int index) {
    TThreadRecord* record = GetItem(index);
    TList::Delete(index);
    FreeThreadRecord(record);
}

// The lock spans both the search and the removal, so another thread cannot shift the indexes
// between them.
void TTavrinThreadsList::RemoveCurrentThread() {
    Lock();
    int i = FindByThreadID(GetCurrentThreadId());
    if (i >= 0) RemoveRecord(i);
    Unlock();
}

// The scan is linear and returns the first match or -1; callers take the lock around it and around
// any use of the index.
int TTavrinThreadsList::FindByHandle(HANDLE handle) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Handle == handle) return i;
    return -1;
}

int TTavrinThreadsList::FindByThreadObject(const TThread* thread) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ThreadObject == thread) return i;
    return -1;
}

int TTavrinThreadsList::FindByThreadID(DWORD id) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ThreadID == id) return i;
    return -1;
}

void TTavrinThreadsList::Clear() {
    Lock();
    while (Count() > 0) RemoveRecord(Count() - 1);
    TList::Clear();
    Unlock();
}

TTavrinThreadsList* TavrinThreadsList() { return Records().get(); }

void CreateThreadRecords() {
    // A second call keeps the existing list and its records.
    if (!Records()) Records() = std::make_unique<TTavrinThreadsList>();
}

void FreeThreadRecords() {
    // The pointer is cleared before the list is freed: threads that still run
    // keep passing the hooks, which then see no list.
    Records().reset();
}

void AppendCreatorStack(TTavrinStackList* list, DWORD threadId, TClass workerClass) {
    TTavrinThreadsList* threads = TavrinThreadsList();
    if (!threads || !list) return;
    std::unique_ptr<uint8_t[]> copy;
    uint32_t size = 0, address = 0;
    // The stack is copied under the lock so that nothing reads the record after it may be freed;
    // the call stack is then built from that copy without the lock.
    threads->Lock();
    int i = threads->FindByThreadID(threadId);
    if (i >= 0) {
        TThreadRecord* record = threads->GetItem(i);
        if (record->CreatorStack &&
            !(record->ThreadObject && record->ThreadObject->InheritsFrom(workerClass))) {
            size = uint32_t(record->CreatorStackSize);
            address = record->CreatorStackAddress;
            copy.reset(new uint8_t[size]);
            std::memcpy(copy.get(), record->CreatorStack, size);
        }
    }
    threads->Unlock();
    // The first 4 bytes of the copy are the creator's return address. Subtracting 1 puts the
    // address inside the call itself, for example 0x401005 becomes 0x401004.
    if (!copy || size < 4) return;
    TTavrinStackList creator;
    uint32_t returnAddress = 0;
    std::memcpy(&returnAddress, copy.get(), 4);
    ReportSteps.BuildCallStack(&creator, returnAddress ? returnAddress - 1 : 0, address, address + size,
                               copy.get(), address, size);
    // Each entry is added to list and then taken out of creator through TList::Delete.
    while (creator.Count() > 0) {
        list->Add(creator.Get(0));
        creator.TList::Delete(0);
    }
}
