// Command-line parameters (see CommandLine.h).
#include "vcl/CommandLine.h"

#include <windows.h>

#include "vcl/ModulePath.h"

namespace {

// The parameter that starts at or after p; p moves behind it. False at the end.
bool NextParameter(const char*& p, AnsiString& out) {
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (!*p) return false;
    out.clear();
    bool quoted = false;
    while (*p && (quoted || static_cast<unsigned char>(*p) > ' ')) {
        if (*p == '"')
            quoted = !quoted;
        else
            out += *p;
        ++p;
    }
    return true;
}

}  // namespace

int ParamCountOf(const char* commandLine) {
    const char* p = commandLine ? commandLine : "";
    AnsiString parameter;
    int count = -1;  // the first is the program
    while (NextParameter(p, parameter)) ++count;
    return count < 0 ? 0 : count;
}

AnsiString ParamStrOf(const char* commandLine, int index) {
    const char* p = commandLine ? commandLine : "";
    AnsiString parameter;
    for (int i = 0; NextParameter(p, parameter); ++i)
        if (i == index) return parameter;
    return AnsiString();
}

int ParamCount() { return ParamCountOf(GetCommandLineA()); }

AnsiString ParamStr(int index) {
    if (index == 0) return LoadedModulePath(nullptr);
    return ParamStrOf(GetCommandLineA(), index);
}
