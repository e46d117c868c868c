// The report dialog's geometry file in tests: gone before a test and
// after it, and its values set and read directly.
#pragma once

#include "vcl/System.h"

// Gone before the test and after it.
class TGeometryFile {
public:
    TGeometryFile() { Remove(); }
    ~TGeometryFile() { Remove(); }
    void Remove();
    void Set(const char* key, const AnsiString& value);
    AnsiString Get(const char* key);
};
