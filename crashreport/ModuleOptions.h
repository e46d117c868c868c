// The settings object of a module record: the reporter's settings for one
// module, published into the module channel when they are the reporter's
// own module's.
#pragma once

#include "crashreport/Options.h"

// The settings object of a module record: publishes into the module
// channel.
class TTavrinModuleOptionsEx : public TTavrinModuleOptions {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TTavrinModuleOptionsEx(const AnsiString& moduleName, bool storeShared);

    // Publishes the byte 1 and the options stream in the shared block of
    // the reporter's module. When another opening holds an older block too
    // small for the stream, the block says "no options" (byte 0) instead.
    void StoreSharedData() override;
};

// The suffix of a module channel's name.
extern const char* const ModuleChannelSuffix;
