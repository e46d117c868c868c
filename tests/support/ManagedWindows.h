// Wine's X11 driver, for one program started in a scope, treats its shown
// top-level windows as a window manager's (Wine's own default; the test
// prefix turns it off). The test display runs no window manager, so hiding
// such a window waits until Wine gives up on the manager's answer, two
// seconds: the setting shows whether a program takes that path.
#pragma once

#include <string>

class TManagedWindows {
public:
    // program: the file name the program runs under ("tuner.exe").
    explicit TManagedWindows(const char* program);
    // Removes the program's setting.
    ~TManagedWindows();
    TManagedWindows(const TManagedWindows&) = delete;
    TManagedWindows& operator=(const TManagedWindows&) = delete;

private:
    std::string programKey_;
};
