// An environment variable set for a scope.
#include "tests/support/ScopedVariable.h"

#include <windows.h>

#include <vector>

TScopedVariable::TScopedVariable(const char* name, const char* value) : name_(name) {
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size > 0) {
        std::vector<char> before(size);
        if (GetEnvironmentVariableA(name, before.data(), size) < size) {
            had_ = true;
            before_ = before.data();
        }
    }
    SetEnvironmentVariableA(name, value);
}

TScopedVariable::~TScopedVariable() {
    SetEnvironmentVariableA(name_.c_str(), had_ ? before_.c_str() : nullptr);
}
