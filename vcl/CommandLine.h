// The program's command-line parameters, split as the run-time splits them.
#pragma once

#include "vcl/SysUtils.h"

// The number of parameters after the program's name.
int ParamCount();
// Parameter index: 0 is the program's file, 1 to ParamCount the
// parameters; empty beyond. Blanks separate parameters except inside
// double quotes; the quotes themselves are dropped.
AnsiString ParamStr(int index);
// The same rule over a given command line (for tests and other processes).
AnsiString ParamStrOf(const char* commandLine, int index);
int ParamCountOf(const char* commandLine);
