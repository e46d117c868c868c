// The call-stack scan and its clean-up (see CallStack.h).
#include "crashreport/CallStack.h"

#include <cstring>
#include <memory>

namespace {

// The memory a scan reads: stack slots from a copy where it has them, all
// else live.
struct TScanMemory {
    const uint8_t* Copy;
    uint32_t CopyAddress;
    uint32_t CopySize;

    bool InCopy(uint32_t at, uint32_t size) const {
        return Copy && at >= CopyAddress && at - CopyAddress <= CopySize &&
               size <= CopySize - (at - CopyAddress);
    }
    bool SlotsReadable(uint32_t at, uint32_t size) const {
        return InCopy(at, size) || IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(at)), size);
    }
    uint32_t Slot(uint32_t at) const {
        uint32_t value;
        if (InCopy(at, 4))
            std::memcpy(&value, Copy + (at - CopyAddress), 4);
        else
            std::memcpy(&value, reinterpret_cast<const void*>(uintptr_t(at)), 4);
        return value;
    }
};

bool Readable(uint32_t at, uint32_t size) {
    return at != 0 && IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(at)), size);
}

uint8_t Byte(uint32_t at) { return *reinterpret_cast<const volatile uint8_t*>(uintptr_t(at)); }

uint32_t Dword(uint32_t at) {
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(uintptr_t(at)), 4);
    return value;
}

void AddEntry(TTavrinStackList* list, uint32_t address) {
    std::unique_ptr<TTavrinDebugInfo> info(new TTavrinDebugInfo);
    GetDebugInfo(address, *info);
    list->Add(info.get());
    info.release();
}

bool Shown(const TTavrinDebugInfo* info) {
    return info->DebugDetail == ddProcedure || info->DebugDetail == ddUnitAndProcedure ||
           info->DebugDetail == ddSourceCode;
}

// The entries for one possible return address R: the call instruction
// that ends at R, if any.
void ScanReturnAddress(TTavrinStackList* list, uint32_t r) {
    if (r < 8 || !Readable(r - 7, 7)) return;
    auto before = [r](uint32_t k) { return Byte(r - k); };
    const uint8_t b1 = before(1), b2 = before(2), b3 = before(3);
    if (before(5) == 0xE8) {
        // A direct call: its target, through an import jump, is the called
        // procedure's entry; a target that itself starts with a call is a
        // thunk whose entry tells nothing.
        const uint32_t target = r + Dword(r - 4);
        if (!Readable(target, 1)) return;
        uint32_t resolved = target;
        if (Readable(target, 6) && Byte(target) == 0xFF && Byte(target + 1) == 0x25) {
            const uint32_t slot = Dword(target + 2);
            if (Readable(slot, 4)) resolved = Dword(slot);
        }
        if (Readable(resolved, 5) && Byte(resolved) != 0xE8) AddEntry(list, resolved);
        AddEntry(list, r - 5);
    } else if (b2 == 0xFF && b1 >= 0xD0 && b1 <= 0xD7) {
        AddEntry(list, r - 2);
    } else if (b2 == 0xFF && ((b1 >= 0x10 && b1 <= 0x13) || b1 == 0x16 || b1 == 0x17)) {
        AddEntry(list, r - 2);
    } else if (b3 == 0xFF && ((b2 >= 0x50 && b2 <= 0x53) || (b2 >= 0x55 && b2 <= 0x57))) {
        AddEntry(list, r - 3);
    } else if (before(6) == 0xFF &&
               ((before(5) >= 0x90 && before(5) <= 0x93) || (before(5) >= 0x95 && before(5) <= 0x97))) {
        AddEntry(list, r - 6);
    } else if (b3 == 0xFF && b2 == 0x14 && b1 == 0x24) {
        AddEntry(list, r - 3);
    } else if (before(4) == 0xFF && b3 == 0x54 && b2 == 0x24) {
        AddEntry(list, r - 4);
    } else if (before(7) == 0xFF && before(6) == 0x94 && before(5) == 0x24) {
        AddEntry(list, r - 7);
    } else if (before(6) == 0xFF && before(5) == 0x15) {
        if (Readable(Dword(r - 4), 4)) AddEntry(list, r - 6);
    }
}

}  // namespace

TTavrinStackList* BuildCallStack(uint32_t firstAddress, uint32_t stackStart, uint32_t stackEnd,
                                 const uint8_t* copy, uint32_t copyAddress, uint32_t copySize) {
    std::unique_ptr<TTavrinStackList> list(new TTavrinStackList);
    if (firstAddress) AddEntry(list.get(), firstAddress);
    if (stackStart < stackEnd && stackEnd - stackStart > CallStackScanLimit)
        stackEnd = stackStart + CallStackScanLimit;
    const TScanMemory memory{copy, copyAddress, copySize};
    int budget = 0;
    // 64-bit, so that a stack end near the top of the address space ends the loop.
    for (uint64_t p = stackStart; p <= stackEnd; p += 4) {
        const uint32_t at = uint32_t(p);
        try {
            if (budget <= 0)
                budget = memory.SlotsReadable(at, 400) ? 400 : memory.SlotsReadable(at, 4) ? 4 : 0;
            if (budget > 0) ScanReturnAddress(list.get(), memory.Slot(at));
            budget -= 4;
        } catch (...) {
            // A page that went away since it was checked.
            budget = 0;
        }
    }
    FilterCallStack(list.get(), firstAddress);
    return list.release();
}

void FilterCallStack(TTavrinStackList* list, uint32_t firstAddress) {
    if (IntoIDE()) {
        HMODULE reporter = ReporterModule();
        TTavrinModuleInfo* first = firstAddress ? GetModuleInfoByAddress(firstAddress) : nullptr;
        const bool outside = !first || first->Handle != reporter;
        for (int i = list->Count() - 1; i >= 0; --i) {
            const TTavrinDebugInfo* d = list->GetItem(i);
            if (d->DebugDetail == ddNone || d->DebugDetail == ddModule ||
                (outside && d->ModuleInfo && d->ModuleInfo->Handle == reporter) ||
                d->ProcedureName.find("HandleException") != AnsiString::npos)
                list->Delete(i);
        }
    }
    // A call pair met twice, from stale copies of one return address, is
    // shown once, at its outermost place.
    auto next = [list](int from, const TTavrinDebugInfo* like) {
        for (int i = from + 1; i < list->Count(); ++i) {
            const TTavrinDebugInfo* d = list->GetItem(i);
            if (Shown(d) && d->ModuleInfo == like->ModuleInfo) return i;
        }
        return -1;
    };
    for (int n = list->Count() - 2; n >= 0; --n) {
        TTavrinDebugInfo* d = list->GetItem(n);
        if (!Shown(d)) continue;
        const int b = next(n, d);
        if (b < 0) continue;
        if (list->GetItem(b)->Address == d->Address) {
            d->DebugDetail = ddNone;
            continue;
        }
        const int c = next(b, d);
        if (c >= 0 && list->GetItem(c)->Address == d->Address) d->DebugDetail = ddNone;
    }
}

void ScanCallStack(TTavrinStackList* list, uint32_t address, uint32_t stackPointer, uint32_t stackTop,
                   const uint8_t* copy, uint32_t copyAddress, uint32_t copySize) {
    // The last slot lies 4 below the top, so the scan never reads past it.
    // Without a stack pointer there is nothing to scan.
    const uint32_t stackEnd = stackPointer && stackTop >= 4 ? stackTop - 4 : 0;
    std::unique_ptr<TTavrinStackList> found(
        BuildCallStack(address, stackPointer ? stackPointer : 4, stackEnd, copy, copyAddress, copySize));
    while (found->Count() > 0) {
        list->Add(found->Get(0));
        found->TList::Delete(0);
    }
}
