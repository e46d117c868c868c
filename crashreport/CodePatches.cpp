// Virtual-method patching (see CodePatches.h).
#include "crashreport/CodePatches.h"

#include <cstring>

const TClassInfo THookedMethodsList::ClassInfo{"THookedMethodsList", &TList::ClassInfo};

namespace {

// Made by StartHooks and cleared by EndHooks. Each entry point copies it into a local once and
// takes its no-list path when it is null.
THookedMethodsList* hookedMethods = nullptr;

// Asks the loader which module image holds the address, leaving that module's reference count
// unchanged. False for an address in no loaded image.
bool InLoadedModule(const void* address) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(
               GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
               static_cast<LPCSTR>(address), &module) &&
           module != nullptr;
}

}  // namespace

THookedMethodsList::THookedMethodsList() { InitializeCriticalSection(&lock_); }

THookedMethodsList::~THookedMethodsList() {
    Lock();
    // Newest first: when one slot was patched twice, the later record holds the first replacement
    // and the earlier record holds the original entry, so the original is what stays.
    for (int i = Count() - 1; i >= 0; --i) {
        THookedMethod* m = GetItem(i);
        WriteMem(&m->VirtualTable[m->Index], &m->Previous, sizeof(void*));
        delete m;
    }
    TList::Clear();
    Unlock();
    DeleteCriticalSection(&lock_);
}

THookedMethod* THookedMethodsList::Find(void** virtualTable, int index) const {
    for (int i = 0; i < Count(); ++i) {
        THookedMethod* m = GetItem(i);
        if (m->VirtualTable == virtualTable && m->Index == index) return m;
    }
    return nullptr;
}

THookedMethodsList* HookedMethodsList() { return hookedMethods; }

void StartHooks() {
    if (!hookedMethods) hookedMethods = new THookedMethodsList;
}

void EndHooks() {
    // The global is cleared before the list is freed, so the entry points take their no-list paths
    // while the destructor puts the slots back.
    THookedMethodsList* list = hookedMethods;
    hookedMethods = nullptr;
    delete list;
}

bool WriteMem(void* address, const void* data, size_t size) {
    DWORD previous = 0;
    // Execute-read-write lets the same routine write both code pages and read-only tables. A
    // failure to restore the old protection is not reported.
    if (!VirtualProtect(address, size, PAGE_EXECUTE_READWRITE, &previous)) return false;
    std::memcpy(address, data, size);
    DWORD ignored = 0;
    VirtualProtect(address, size, previous, &ignored);
    FlushInstructionCache(GetCurrentProcess(), address, size);
    return true;
}

void* HookVirtualMethod(void** virtualTable, int index, void* replacement) {
    THookedMethodsList* list = hookedMethods;
    if (!list) return nullptr;
    void** slot = &virtualTable[index];
    list->Lock();
    void* result = nullptr;
    // A repeated hook adds no record and answers the recorded earlier entry. That way a caller
    // with a record does not chain to its own replacement.
    if (*slot == replacement) {
        THookedMethod* m = list->Find(virtualTable, index);
        result = m ? m->Previous : *slot;
    } else if (InLoadedModule(slot)) {
        void* previous = *slot;
        if (WriteMem(slot, &replacement, sizeof(void*))) {
            list->Add(new THookedMethod{virtualTable, previous, index});
            result = previous;
        }
    }
    list->Unlock();
    return result;
}

bool UnhookVirtualMethod(void** virtualTable, int index) {
    THookedMethodsList* list = hookedMethods;
    if (!list) return false;
    list->Lock();
    bool found = false;
    for (int i = 0; i < list->Count(); ++i) {
        THookedMethod* m = list->GetItem(i);
        // The first match in list order is the earliest patch, whose Previous is the entry from
        // before any patching. Later records for the slot stay in the list.
        if (m->VirtualTable == virtualTable && m->Index == index) {
            WriteMem(&virtualTable[index], &m->Previous, sizeof(void*));
            list->Delete(i);
            delete m;
            found = true;
            break;
        }
    }
    list->Unlock();
    return found;
}

void* OriginalVirtualMethod(void** virtualTable, int index) {
    THookedMethodsList* list = hookedMethods;
    if (!list) return virtualTable[index];
    list->Lock();
    THookedMethod* m = list->Find(virtualTable, index);
    void* result = m ? m->Previous : virtualTable[index];
    list->Unlock();
    return result;
}
