// Replacing an imported function for a scope (see ImportPatch.h).
#include "tests/support/ImportPatch.h"

#include <windows.h>

#include <cstring>

namespace {

void writeSlot(void** slot, void* value) {
    DWORD previous = 0;
    // An import slot may sit in a page that refuses writes: the page is opened for the one store,
    // then given back the protection it had.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &previous);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), previous, &previous);
}

}  // namespace

TImportPatch::TImportPatch(const char* library, const char* function, void* replacement) {
    // The running program's own module: only its import table changes, not those of the libraries
    // it loads.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module that imports nothing leaves count_ at 0, so Patched() answers false.
    if (imports.VirtualAddress == 0) return;
    // The library may stand in more than one descriptor: each holds its own slot.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name != 0 && count_ < MaxSlots; ++d) {
        // Library names compare without regard to case; a descriptor without a name table gives
        // nothing to match the function's name against.
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) != 0 || !d->OriginalFirstThunk)
            continue;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        // names and slots advance together: the Nth name entry describes the Nth slot.
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            // Each match overwrites original_, and the destructor writes this one value back into
            // every patched slot.
            original_ = *slot;
            writeSlot(slot, replacement);
            slots_[count_++] = slot;
            // One slot per descriptor is patched, then the search moves to the next descriptor.
            break;
        }
    }
}

TImportPatch::~TImportPatch() {
    for (int i = 0; i < count_; ++i) writeSlot(slots_[i], original_);
}
