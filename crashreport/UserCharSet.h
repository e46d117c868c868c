// The character set of the user's language, for the dialogs' fonts.
#pragma once

#include <windows.h>

// The character set (ANSI_CHARSET, GREEK_CHARSET, ...) of the user's default
// ANSI code page; DEFAULT_CHARSET when the system cannot translate it.
BYTE UserCharSet();
