// A function this program imports from a system library, replaced in the
// program's import table for a scope, so that a test can count what the
// code under test asks of the system. The replacement is expected to call
// the real function (Original) for the work itself.
#pragma once

class TImportPatch {
public:
    // Replaces every import of function from library (a file name such as
    // "gdi32.dll") in the program's own module; Patched() tells whether
    // there was one.
    TImportPatch(const char* library, const char* function, void* replacement);
    ~TImportPatch();
    TImportPatch(const TImportPatch&) = delete;
    TImportPatch& operator=(const TImportPatch&) = delete;

    bool Patched() const { return count_ > 0; }
    void* Original() const { return original_; }

private:
    static constexpr int MaxSlots = 4;
    void** slots_[MaxSlots] = {};
    int count_ = 0;
    void* original_ = nullptr;
};
