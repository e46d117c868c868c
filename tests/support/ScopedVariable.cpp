// An environment variable set for a scope.
#include "tests/support/ScopedVariable.h"

#include <windows.h>

#include <cstring>
#include <vector>

// Takes the variable's state before any change, so the two setting constructors, which delegate
// here first, can put it back.
TScopedVariable::TScopedVariable(const char* name) : name_(name, name + strlen(name)) {
    // A null buffer with size 0 asks only for the needed length, terminator included; 0 leaves
    // had_ false, so the destructor removes the variable.
    const DWORD size = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (size > 0) {
        std::vector<wchar_t> before(size);
        // Success answers the length without the terminator, below size; a value that grew in
        // between answers more, and had_ stays false.
        if (GetEnvironmentVariableW(name_.c_str(), before.data(), size) < size) {
            had_ = true;
            before_ = before.data();
        }
    }
}

TScopedVariable::TScopedVariable(const char* name, const char* value) : TScopedVariable(name) {
    SetEnvironmentVariableA(name, value);
}

TScopedVariable::TScopedVariable(const char* name, const std::wstring& value) : TScopedVariable(name) {
    SetEnvironmentVariableW(name_.c_str(), value.c_str());
}

TScopedVariable::~TScopedVariable() {
    // A null value removes the variable, so one that was absent is absent again.
    SetEnvironmentVariableW(name_.c_str(), had_ ? before_.c_str() : nullptr);
}
