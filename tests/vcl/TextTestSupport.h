// Shared by the text, list, stream, settings-file and path tests: whole
// files read and written, a folder's listing, fixed format settings, the
// temporary folder (tests/support/TempFolder.h) and its path in UTF-16.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/TempFolder.h"
#include "vcl/HandleOwners.h"
#include "vcl/Lists.h"
#include "vcl/SysUtils.h"

// Whole files written and read with the system's calls, apart from the
// library's streams under test.
inline void WriteWholeFile(const AnsiString& name, const AnsiString& bytes) {
    const TKernelHandle file(
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    if (file) ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

inline AnsiString ReadWholeFile(const AnsiString& name) {
    AnsiString r;
    const TKernelHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return r;
    char buf[4096];
    DWORD n;
    while (::ReadFile(file.Get(), buf, sizeof buf, &n, nullptr) && n) r.append(buf, n);
    return r;
}

// The names in folder, sorted, so that a save's leftovers show.
inline AnsiString FolderListing(const AnsiString& folder) {
    TStringList names;
    names.SetSorted(true);
    TSearchRec rec;
    if (FindFirst(folder + "*", faAnyFile, rec) == 0) {
        const TFindGuard guard(rec);
        do {
            if (rec.Name != "." && rec.Name != "..") names.Add(rec.Name);
        } while (FindNext(rec) == 0);
    }
    return names.CommaText();
}

// The temporary folder's path in UTF-16 with the long-path prefix, which
// makes paths of any length.
inline std::wstring WidePath(const TTempFolder& tmp) {
    std::wstring wide;
    for (char c : tmp.Path()) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return L"\\\\?\\" + wide;
}

// A folder name that the ANSI code page cannot hold.
const std::wstring CyrillicName = L"\x0422\x044E\x043D\x0435\x0440-\x0413\x0438\x0442\x0430\x0440\x0430";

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
