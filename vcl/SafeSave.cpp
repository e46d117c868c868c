// SafeSave: a whole file written beside its original, then moved over it
// (or, while another program holds the original open, written into it).
#include "vcl/SafeSave.h"

#include <windows.h>

#include <algorithm>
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
        TKernelHandle file(CreateFileW(LongFileName(tempName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
    TSearchRec found;
    std::vector<AnsiString> stale;
    if (FindFirst(fileName + ".*.tmp", faAnyFile & ~faDirectory, found) != 0) return;
    {
        const TFindGuard search(found);
        do {
            DWORD process = 0;
            if (isTemporaryOf(base, found.Name, process) && !inUse(folder + found.Name, process))
                stale.push_back(folder + found.Name);
        } while (FindNext(found) == 0);
    }
    for (const AnsiString& name : stale) DeleteFile(name);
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

// The file's bytes from its start; false leaves the reason in GetLastError.
bool readAll(HANDLE file, std::string& bytes) {
    bytes.clear();
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) return false;
    std::string chunk(1 << 16, '\0');
    DWORD got = 0;
    while (ReadFile(file, &chunk[0], DWORD(chunk.size()), &got, nullptr)) {
        if (got == 0) return true;
        bytes.append(chunk, 0, got);
    }
    return false;
}

// How long a save waits for another program to let go of the file it
// replaces: those that only read it (this program's other copies among
// them) hold it for moments.
constexpr DWORD InUseWaitMs = 1000;

bool isInUse(DWORD code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Runs attempt, which gives 0 or a system error code, until it gives
// anything but a file in use or InUseWaitMs have passed; its last code.
template <typename Attempt>
DWORD retryWhileInUse(Attempt&& attempt) {
    const DWORD start = GetTickCount();
    DWORD pause = 5;
    for (;;) {
        const DWORD code = attempt();
        if (!isInUse(code) || GetTickCount() - start >= InUseWaitMs) return code;
        Sleep(pause);
        pause = pause < 40 ? pause * 2 : pause;
    }
}

// The range a save locks while it writes a file in place, and a read while
// it reads: all of it, whatever its length.
constexpr DWORD LockedLength = MAXDWORD;

// Locks the whole of file, shared (for reading) or not; 0 or the system's
// error code.
DWORD lockWhole(HANDLE file, bool exclusive) {
    OVERLAPPED from{};
    if (LockFileEx(file, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   LockedLength, 0, &from))
        return 0;
    const DWORD code = GetLastError();
    return code == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : code;
}

void unlockWhole(HANDLE file) {
    OVERLAPPED from{};
    UnlockFileEx(file, 0, LockedLength, 0, &from);
}

// Writes bytes over the content of target, which another program holds
// open: the file stays the same file, and the holder's handle reads the new
// text. The file is first made long enough for both texts, so that a full
// disk refuses the save before the old text is touched; should a write fail
// after all, the old text is put back. 0 or the system's error code.
DWORD replaceContent(const std::wstring& target, const std::string& bytes) {
    TKernelHandle file;
    DWORD code = retryWhileInUse([&]() -> DWORD {
        file.Reset(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return GetLastError();
        // One such save at a time, and no read of this program meanwhile.
        const DWORD locked = lockWhole(file.Get(), true);
        if (locked != 0) file.Reset();
        return locked;
    });
    if (code != 0) return code;
    const auto setLength = [&](size_t length) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(length);
        return SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
    };
    const auto writeWhole = [&](const std::string& text) {
        return SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == 0 && writeAll(file.Get(), text) &&
               setLength(text.size()) && FlushFileBuffers(file.Get());
    };
    std::string old;
    if (!readAll(file.Get(), old)) {
        code = GetLastError();
    } else if (!setLength(std::max(old.size(), bytes.size())) || !FlushFileBuffers(file.Get())) {
        code = GetLastError();
        setLength(old.size());
    } else if (!writeWhole(bytes)) {
        code = GetLastError();
        writeWhole(old);
    }
    unlockWhole(file.Get());
    return code;
}

// Puts the whole temporary file in target's place: moved over it, or, while
// another program holds target open, its content written into target once
// the temporary file reads back whole. 0 or the system's error code.
DWORD replaceWith(const std::wstring& temporary, const std::wstring& target, const std::string& bytes) {
    const DWORD moved = retryWhileInUse([&]() -> DWORD {
        return MoveFileExW(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : GetLastError();
    });
    if (!isInUse(moved)) return moved;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return moved;
    std::string written;
    {
        const TKernelHandle file(CreateFileW(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !readAll(file.Get(), written)) return GetLastError();
    }
    if (written != bytes) return ERROR_WRITE_FAULT;
    const DWORD code = replaceContent(target, bytes);
    DeleteFileW(temporary.c_str());
    return code;
}

}  // namespace

void SaveFileSafely(const AnsiString& fileName, const std::string& bytes) {
    const std::wstring target = LongFileName(fileName);
    // The swap would replace a file the user made read-only; the system
    // refuses to write into one, and so does this.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        saveError(fileName, ERROR_ACCESS_DENIED);
    removeStaleTemporaries(fileName);
    AnsiString tempName;
    TKernelHandle file = createTemporaryFile(fileName, tempName);
    if (!file) saveError(fileName, GetLastError());
    const std::wstring temporary = LongFileName(tempName);
    const TInFlight writing(tempName);
    DWORD code = writeAll(file.Get(), bytes) ? 0 : GetLastError();
    if (!CloseHandle(file.Release()) && code == 0) code = GetLastError();
    if (code == 0) code = replaceWith(temporary, target, bytes);
    if (code != 0) {
        DeleteFileW(temporary.c_str());
        saveError(fileName, code);
    }
}

DWORD ReadFileSafely(const AnsiString& fileName, std::string& bytes) {
    bytes.clear();
    const TKernelHandle file(CreateFileW(LongFileName(fileName).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    // A save that writes the file in place holds it only for that moment;
    // a lock that other programs keep does not keep it from being read.
    const bool locked = retryWhileInUse([&] { return lockWhole(file.Get(), false); }) == 0;
    const DWORD code = readAll(file.Get(), bytes) ? 0 : GetLastError();
    if (locked) unlockWhole(file.Get());
    return code;
}
