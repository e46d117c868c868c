// The crash reporter's version, as its reports, its mails, its label and
// its internal-failure file give it.
#pragma once

#include "vcl/SysUtils.h"

constexpr char TavrinLogVersion[] = "4.6.6";

// "TavrinLog 4.6.6": the line that opens a report and names the mail's
// library.
inline AnsiString TavrinLogNameAndVersion() { return AnsiString("TavrinLog ") + TavrinLogVersion; }
