// SafeSave: the one way a file the user keeps is saved: written whole to a
// temporary file beside it, and only then put in its place.
#pragma once

#include <string>

#include "vcl/System.h"

// Writes bytes to a new temporary file in fileName's folder, checking every
// write and the flush, then replaces fileName with it (made anew when it did
// not exist). On any failure fileName stays as it was, the temporary file is
// removed and EInOutError "Unable to save <fileName>: <reason>" is raised.
void SaveFileSafely(const AnsiString& fileName, const std::string& bytes);
