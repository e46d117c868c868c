// TPersistent: the base of everything that can be assigned and streamed.
#include "vcl/Persistent.h"

#include "vcl/SysUtils.h"

// Each class record names its parent's record; TObject's record is the root of this chain.
const TClassInfo TPersistent::ClassInfo{"TPersistent", &TObject::ClassInfo};

TClass TPersistent::ClassType() const { return &ClassInfo; }

namespace {
// A null source is reported as "nil". Only source is checked before ClassName is called, since
// dest is always the object being assigned into.
[[noreturn]] void AssignError(const TPersistent* source, const TPersistent* dest) {
    AnsiString sourceName = source ? source->ClassName() : AnsiString("nil");
    throw EConvertError(Format("Cannot assign a %s to a %s", sourceName, dest->ClassName()));
}
}  // namespace

void TPersistent::Assign(TPersistent* source) {
    if (source)
        source->AssignTo(this);
    else
        AssignError(nullptr, this);
}

// This is the end of the chain when no override of AssignTo accepts dest, so any pair unknown to
// both sides raises here.
void TPersistent::AssignTo(TPersistent* dest) { AssignError(this, dest); }
