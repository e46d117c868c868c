// Shared by the text, list, stream and settings-file tests: a unique temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include "vcl/SysUtils.h"

class TempFolder {
public:
    TempFolder() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        static int counter = 0;
        for (int i = 0;; ++i) {
            path_ = IncludeTrailingBackslash(base) +
                    Format("vcltext_%u_%d_%d", static_cast<unsigned>(GetCurrentProcessId()), ++counter, i);
            if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        }
        path_ = IncludeTrailingBackslash(path_);
    }
    ~TempFolder() { removeTree(ExcludeTrailingBackslash(path_)); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing backslash.
    const AnsiString& Path() const { return path_; }
    AnsiString operator/(const AnsiString& name) const { return path_ + name; }

    static void WriteFile(const AnsiString& name, const AnsiString& bytes) {
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        if (h != INVALID_HANDLE_VALUE) {
            ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
            CloseHandle(h);
        }
    }
    static AnsiString ReadFile(const AnsiString& name) {
        AnsiString r;
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return r;
        char buf[4096];
        DWORD n;
        while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n) r.append(buf, n);
        CloseHandle(h);
        return r;
    }

private:
    static void removeTree(const AnsiString& dir) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                AnsiString name = fd.cFileName;
                if (name == "." || name == "..") continue;
                AnsiString full = dir + "\\" + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(full);
                } else {
                    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(full.c_str());
                }
            } while (FindNextFileA(h, &fd));
            ::FindClose(h);
        }
        SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryA(dir.c_str());
    }
    AnsiString path_;
};

// Sets FormatSettings to fixed English values for one test and restores them.
class FixedFormatSettings {
public:
    FixedFormatSettings() : saved_(FormatSettings) {
        FormatSettings.DecimalSeparator = '.';
        FormatSettings.ThousandSeparator = ',';
        FormatSettings.CurrencyString = "$";
        FormatSettings.CurrencyFormat = 0;
        FormatSettings.NegCurrFormat = 0;
        FormatSettings.CurrencyDecimals = 2;
    }
    ~FixedFormatSettings() { FormatSettings = saved_; }

private:
    TFormatSettings saved_;
};
