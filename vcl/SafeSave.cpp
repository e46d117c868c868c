// SafeSave: a whole file written beside its original, then moved over it.
#include "vcl/SafeSave.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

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

// Whether name is "<base>.<process>-<serial>.tmp", a temporary file of a
// save of base, and of which process.
bool isTemporaryOf(const AnsiString& base, const AnsiString& name, DWORD& process) {
    const AnsiString suffix = ".tmp";
    if (name.size() <= base.size() + 1 + suffix.size() ||
        CompareText(name.substr(0, base.size()), base) != 0 || name[base.size()] != '.' ||
        CompareText(name.substr(name.size() - suffix.size()), suffix) != 0)
        return false;
    const AnsiString middle = name.substr(base.size() + 1, name.size() - base.size() - 1 - suffix.size());
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == AnsiString::npos || dash + 1 == middle.size() ||
        middle.find_first_not_of("0123456789-") != AnsiString::npos ||
        middle.find('-', dash + 1) != AnsiString::npos || dash > 10)
        return false;
    process = static_cast<DWORD>(std::strtoul(middle.substr(0, dash).c_str(), nullptr, 10));
    return true;
}

// The temporary files this process is writing now. A file of this
// process's id that is not among them was left by an earlier process that
// had the same id.
std::mutex inFlightLock;
std::set<AnsiString> inFlight;

// Keeps a temporary file's name in inFlight while it exists.
class TInFlight {
public:
    explicit TInFlight(const AnsiString& name) : name_(name) {
        const std::lock_guard<std::mutex> lock(inFlightLock);
        inFlight.insert(AnsiUpperCase(name_));
    }
    ~TInFlight() {
        const std::lock_guard<std::mutex> lock(inFlightLock);
        inFlight.erase(AnsiUpperCase(name_));
    }
    TInFlight(const TInFlight&) = delete;
    TInFlight& operator=(const TInFlight&) = delete;

private:
    AnsiString name_;
};

// Whether the temporary file path of process may still be written.
bool inUse(const AnsiString& path, DWORD process) {
    if (process == GetCurrentProcessId()) {
        const std::lock_guard<std::mutex> lock(inFlightLock);
        return inFlight.count(AnsiUpperCase(path)) != 0;
    }
    const TKernelHandle running(OpenProcess(SYNCHRONIZE, FALSE, process));
    return running && WaitForSingleObject(running.Get(), 0) == WAIT_TIMEOUT;
}

// The temporary files that saves of fileName left behind when their
// process ended in the middle (killed, or the machine stopped): those of
// processes that no longer run. A save still under way keeps its file.
void removeStaleTemporaries(const AnsiString& fileName) {
    const AnsiString folder = ExtractFilePath(fileName), base = ExtractFileName(fileName);
    WIN32_FIND_DATAA found;
    std::vector<AnsiString> stale;
    {
        const TFindHandle search(FindFirstFileA((fileName + ".*.tmp").c_str(), &found));
        if (!search) return;
        do {
            DWORD process = 0;
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                isTemporaryOf(base, found.cFileName, process) && !inUse(folder + found.cFileName, process))
                stale.push_back(folder + found.cFileName);
        } while (FindNextFileA(search.Get(), &found));
    }
    for (const AnsiString& name : stale) DeleteFileA(name.c_str());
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
    // The swap would replace a file the user made read-only; the system
    // refuses to write into one, and so does this.
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        saveError(fileName, ERROR_ACCESS_DENIED);
    removeStaleTemporaries(fileName);
    AnsiString tempName;
    TKernelHandle file = createTemporaryFile(fileName, tempName);
    if (!file) saveError(fileName, GetLastError());
    const TInFlight writing(tempName);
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
