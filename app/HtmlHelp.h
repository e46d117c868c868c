// CWinCHMHelp: the program's help through the system's HTML Help viewer.
// The viewer's library and its entry point are looked up on the first
// request and kept for the rest of the process.
#pragma once

#include "vcl/System.h"

class CWinCHMHelp {
public:
    // Shows the contents of file (at topic, when given), or with close
    // closes every help window of file. A missing library or file shows
    // nothing and raises nothing.
    void showHelp(const AnsiString& file, const AnsiString& topic, bool close);
};
