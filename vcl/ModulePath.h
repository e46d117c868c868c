// ModulePath: the paths the system gives in UTF-16 (a loaded module's, a
// folder's entries) in the ANSI code page, in a form the class library's
// ANSI file functions reach.
#pragma once

#include <windows.h>

#include <string>

#include "vcl/System.h"

// A path of the file system in the ANSI code page. Where a name in it
// cannot be written in the code page, or the whole path is too long for
// the ANSI functions (MAX_PATH), its short (8.3) form is given when the
// system has one that fits: the folder's, with the last name as it is when
// the code page holds it, else the whole path's. Otherwise the whole path, never cut, in which
// a name outside the code page shows as "?": the ANSI functions then fail
// to reach it, and say so, rather than reach another file.
AnsiString ReachablePath(const std::wstring& path);

// The whole path of a loaded module (null: the program), however long, as
// ReachablePath gives it.
AnsiString LoadedModulePath(HMODULE module);
