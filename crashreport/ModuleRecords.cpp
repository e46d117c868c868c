// The records of the process's modules and the lists that own them.
#include "crashreport/ModuleRecords.h"

const TClassInfo TTavrinFunctionsList::ClassInfo{"TTavrinFunctionsList", &TList::ClassInfo};
const TClassInfo TTavrinModulesList::ClassInfo{"TTavrinModulesList", &TList::ClassInfo};

TTavrinFunctionInfo* TTavrinFunctionsList::FindByAddress(uint32_t address) const {
    // The last function that starts at or below address...
    int low = 0, high = Count() - 1, found = -1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (GetItem(mid)->Address <= address) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    const auto holds = [&](int i) {
        const TTavrinFunctionInfo* f = GetItem(i);
        return f->Address <= address && uint64_t(address) <= uint64_t(f->Address) + uint32_t(f->Size);
    };
    if (found < 0 || !holds(found)) return nullptr;
    // ...or the first of those before it that hold address as well.
    while (found > 0 && holds(found - 1)) --found;
    return GetItem(found);
}
