// An environment variable of the test program, and so of the programs it
// starts, set for a scope and put back as it was at its end.
#pragma once

#include <string>

class TScopedVariable {
public:
    // value null removes the variable for the scope.
    TScopedVariable(const char* name, const char* value);
    // A value that the ANSI code page may not hold (a folder's name).
    TScopedVariable(const char* name, const std::wstring& value);
    ~TScopedVariable();
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    // Keeps the variable as it was (in UTF-16, which holds whatever it is).
    explicit TScopedVariable(const char* name);

    std::wstring name_;
    bool had_ = false;
    std::wstring before_;
};

// Wine's heap check for the programs started in its scope: freed blocks
// are filled, so that a program reading freed memory faults there.
struct THeapCheck : TScopedVariable {
    THeapCheck() : TScopedVariable("WINEDEBUG", "warn+heap") {}
};
