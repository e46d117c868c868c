// Exceptions that reach the application (a paint that raised), kept for the
// test instead of going to an error box: the application's OnException is
// set to TExceptionEvent::Of<&TErrorRecorder::Seen>(&recorder).
#pragma once

#include <vector>

#include "vcl/SysUtils.h"

struct TErrorRecorder : TObject {
    std::vector<AnsiString> Messages;
    void Seen(TObject*, Exception* E) { Messages.push_back(E ? E->Message : AnsiString("?")); }
};
