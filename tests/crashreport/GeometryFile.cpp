// The report dialog's geometry file in tests.
#include "tests/crashreport/GeometryFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "crashreport/DialogGeometry.h"

namespace {

// The file's full name, in the Windows folder.
AnsiString GeometryPath() {
    char folder[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return AnsiString(folder) + "\\" + GeometryFileName;
}

}  // namespace

void TGeometryFile::Remove() {
    DeleteFileA(GeometryPath().c_str());
    // Let the profile functions drop what they hold of the file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, GeometryFileName);
}

void TGeometryFile::Set(const char* key, const AnsiString& value) {
    ASSERT_TRUE(WritePrivateProfileStringA(GeometrySection, key, value.c_str(), GeometryFileName));
}

AnsiString TGeometryFile::Get(const char* key) {
    char buffer[256] = {};
    GetPrivateProfileStringA(GeometrySection, key, "<none>", buffer, sizeof buffer, GeometryFileName);
    return buffer;
}
