// The settings object of a module record and its module channel.
#include "crashreport/ModuleOptions.h"

#include <cstring>

const char* const ModuleChannelSuffix = "MODULE";

const TClassInfo TTavrinModuleOptionsEx::ClassInfo{"TTavrinModuleOptionsEx",
                                                   &TTavrinModuleOptions::ClassInfo};

namespace {

// The reporter's own module channel, closed when the process ends.
struct TOwnChannel {
    TSharedBlock Block;
    ~TOwnChannel() { DeleteSharedBlock(Block); }
} ownChannel;

}  // namespace

TTavrinModuleOptionsEx::TTavrinModuleOptionsEx(const AnsiString& moduleName, bool storeShared)
    : TTavrinModuleOptions(moduleName, storeShared) {
    // The base constructor's publication could not reach this class yet.
    SaveToSharedData();
}

void TTavrinModuleOptionsEx::StoreSharedData() {
    TMemoryStream data;
    const uint8_t published = 1;
    data.WriteBuffer(&published, 1);
    SaveToStream(&data);
    const auto size = static_cast<uint32_t>(data.Size());
    DeleteSharedBlock(ownChannel.Block);
    ownChannel.Block = CreateSharedBlock(ReporterModule(), ModuleChannelSuffix, size);
    TSharedBlock& block = ownChannel.Block;
    if (!block.Assigned()) return;
    if (size > block.Capacity) {
        // Another opening keeps an older, smaller block alive; a cut stream
        // would read as damaged, so publish none until it is released.
        block.Data[0] = 0;
        return;
    }
    std::memcpy(block.Data, data.Memory(), size);
    const uint32_t total = size + 4;
    std::memcpy(block.Data - 4, &total, 4);
}
