// SafeSave: the one way a file the user keeps is saved: written whole to a
// temporary file beside it, and only then put in its place; and its reading,
// which such a save never meets half done.
#pragma once

#include <windows.h>

#include <string>

#include "vcl/System.h"

// Writes bytes to a new temporary file in fileName's folder, checking every
// write and the flush, then replaces fileName with it (made anew when it did
// not exist). While another program has fileName open (an editor, a search
// or backup tool, another copy of this program reading it), the swap is
// tried again for a moment; where it is still refused, the temporary file is
// read back and, when whole, its text is written into fileName through a
// handle of this save's own. Only a file that cannot be written at all
// fails: fileName stays as it was, the temporary file is removed and
// EInOutError "Unable to save <fileName>: <reason>" is raised.
// A read-only fileName is not replaced (the same error). The temporary files
// that earlier saves of fileName left behind when their process ended
// in the middle are removed.
void SaveFileSafely(const AnsiString& fileName, const std::string& bytes);

// Reads the whole of fileName into bytes, sharing it every way; a save that
// writes it in place at that moment is waited for. 0, or the system's error
// code when it cannot be read.
DWORD ReadFileSafely(const AnsiString& fileName, std::string& bytes);
