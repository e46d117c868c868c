// SafeSave: the one way a file the user keeps is saved: written whole to a
// temporary file beside it, and only then put in its place.
#pragma once

#include <string>

#include "vcl/System.h"

// Writes bytes to a new temporary file in fileName's folder, checking every
// write and the flush, then replaces fileName with it (made anew when it did
// not exist). On any failure fileName stays as it was, the temporary file is
// removed and EInOutError "Unable to save <fileName>: <reason>" is raised.
// A read-only fileName is not replaced (the same error). The temporary files
// that earlier saves of fileName left behind when their process ended
// in the middle are removed.
void SaveFileSafely(const AnsiString& fileName, const std::string& bytes);
