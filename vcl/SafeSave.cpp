// SafeSave: a whole file written beside its original, then moved over it.
#include "vcl/SafeSave.h"

#include <windows.h>

#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"

namespace {

[[noreturn]] void saveError(const AnsiString& fileName, DWORD code) {
    throw EInOutError(Format("Unable to save %s: %s", {fileName, SysErrorMessage(code)}));
}

// A new file named after fileName that no other save is using; its name is
// left in tempName.
TKernelHandle createTemporaryFile(const AnsiString& fileName, AnsiString& tempName) {
    const unsigned process = static_cast<unsigned>(GetCurrentProcessId());
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = Format("%s.%u-%u.tmp", {fileName, process, ++serial});
        TKernelHandle file(CreateFileA(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return TKernelHandle();
}

// Every byte written and flushed; false leaves the reason in GetLastError.
bool writeAll(HANDLE file, const std::string& bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(left < (1u << 24) ? left : (1u << 24));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        left -= written;
    }
    return FlushFileBuffers(file) != FALSE;
}

}  // namespace

void SaveFileSafely(const AnsiString& fileName, const std::string& bytes) {
    AnsiString tempName;
    TKernelHandle file = createTemporaryFile(fileName, tempName);
    if (!file) saveError(fileName, GetLastError());
    bool done = writeAll(file.Get(), bytes);
    DWORD code = GetLastError();
    if (!CloseHandle(file.Release()) && done) {
        done = false;
        code = GetLastError();
    }
    if (done && !MoveFileExA(tempName.c_str(), fileName.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        done = false;
        code = GetLastError();
    }
    if (!done) {
        DeleteFileA(tempName.c_str());
        saveError(fileName, code);
    }
}
