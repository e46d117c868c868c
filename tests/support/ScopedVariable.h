// An environment variable of the test program, and so of the programs it
// starts, set for a scope and put back as it was at its end.
#pragma once

#include <string>

class TScopedVariable {
public:
    // value null removes the variable for the scope.
    TScopedVariable(const char* name, const char* value);
    ~TScopedVariable();
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string before_;
};

// Wine's heap check for the programs started in its scope: freed blocks
// are filled, so that a program reading freed memory faults there.
struct THeapCheck : TScopedVariable {
    THeapCheck() : TScopedVariable("WINEDEBUG", "warn+heap") {}
};
