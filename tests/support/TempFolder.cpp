// The temporary folder of a test (see TempFolder.h).
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"

namespace {

// Read-only entries go too: tests make some to see writes refused. The
// wide functions with the long-path prefix reach every entry, whatever its
// name and however deep (tests make names outside the code page and paths
// beyond MAX_PATH).
void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const TFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (search) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search.Get(), &found));
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folder.c_str());
}

void removeTree(const AnsiString& folder) {
    const std::wstring wide = WideText(folder);
    const bool absolute = wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\';
    removeTree(absolute ? L"\\\\?\\" + wide : wide);
}

AnsiString writeBytes(const AnsiString& path, const void* bytes, size_t size) {
    const TKernelHandle file(CreateFileW(LongFileName(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.Get(), bytes, static_cast<DWORD>(size), &written, nullptr) ||
        written != size)
        ADD_FAILURE() << "cannot write " << path << " (error " << GetLastError() << ")";
    return path;
}

}  // namespace

// Unique across processes, the tests of one program and leftovers of an
// earlier run that ended without cleaning up: a name that exists already is
// passed over.
TTempFolder::TTempFolder(const AnsiString& in) {
    char base[MAX_PATH + 1] = {};
    if (in.empty())
        GetTempPathA(MAX_PATH, base);
    else
        lstrcpynA(base, in.c_str(), MAX_PATH);
    static int serial = 0;
    const unsigned process = static_cast<unsigned>(GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const AnsiString folder =
            IncludeTrailingBackslash(base) + Format("tuner_test_%u_%d", {process, ++serial});
        if (CreateDir(folder)) {
            path_ = folder + "\\";
            made_ = true;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    ADD_FAILURE() << "cannot make a temporary folder in " << base << " (error " << GetLastError() << ")";
    path_ = IncludeTrailingBackslash(base);
}

TTempFolder::~TTempFolder() {
    // Without a folder of its own the object holds the system's temporary
    // folder, which is not to be emptied.
    if (made_) removeTree(ExcludeTrailingBackslash(path_));
}

AnsiString TTempFolder::Write(const AnsiString& name, const std::string& bytes) const {
    return writeBytes(File(name), bytes.data(), bytes.size());
}

AnsiString TTempFolder::Write(const AnsiString& name, const std::vector<uint8_t>& bytes) const {
    return writeBytes(File(name), bytes.data(), bytes.size());
}

std::wstring WideText(const AnsiString& text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], n);
    wide.resize(wide.size() - 1);
    return wide;
}

std::wstring MakeForeignFolder(const AnsiString& folder) {
    const std::wstring made = WideText(folder) + L"\u0422\u044e\u043d\u0435\u0440\\";
    return CreateDirectoryW(made.c_str(), nullptr) ? made : std::wstring();
}

std::string ReadFileText(const AnsiString& path) {
    const TKernelHandle file(CreateFileW(LongFileName(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (file && ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
        text.append(chunk, got);
    return text;
}
