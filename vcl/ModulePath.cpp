// ModulePath: UTF-16 paths in a form the ANSI file functions reach.
#include "vcl/ModulePath.h"

#include <vector>

namespace {

// text in the ANSI code page; false when a character has no place in it.
bool toAnsi(const std::wstring& text, AnsiString& ansi) {
    ansi.clear();
    if (text.empty()) return true;
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
    ansi.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), &ansi[0], n,
                        nullptr, &lossy);
    return !lossy;
}

// What a function that fills a buffer of a given size and answers the
// length (or, when the buffer is too small, the size needed or the size
// itself) gives, however long.
template <typename Fill>
std::wstring grown(Fill fill) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        if (buffer.size() > 1 << 16) return std::wstring();  // longer than any path
        buffer.resize(buffer.size() * 2 > n + 1 ? buffer.size() * 2 : n + 1);
    }
}

bool fits(const AnsiString& path) { return path.size() < MAX_PATH; }

}  // namespace

AnsiString ReachablePath(const std::wstring& path) {
    AnsiString whole;
    const bool exact = toAnsi(path, whole);
    if (exact && fits(whole)) return whole;
    auto shortened = [](const std::wstring& longForm) {
        return grown(
            [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(longForm.c_str(), buffer, size); });
    };
    // The folder in its short form and the name as it is, when it can be:
    // the names of the files beside it (the settings file beside the
    // program) are made from that name.
    const size_t slash = path.find_last_of(L"\\/");
    AnsiString folder, name;
    if (slash != std::wstring::npos && toAnsi(path.substr(slash + 1), name)) {
        const std::wstring shortFolder = shortened(path.substr(0, slash + 1));
        if (!shortFolder.empty() && toAnsi(shortFolder, folder)) {
            if (folder.back() != '\\') folder += '\\';
            if (fits(folder + name)) return folder + name;
        }
    }
    const std::wstring shortForm = shortened(path);
    AnsiString shortAnsi;
    if (!shortForm.empty() && toAnsi(shortForm, shortAnsi) && fits(shortAnsi)) return shortAnsi;
    return whole;
}

AnsiString LoadedModulePath(HMODULE module) {
    return ReachablePath(
        grown([&](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); }));
}
