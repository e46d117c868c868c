// The program's help through the system's HTML Help viewer.
#include "app/HtmlHelp.h"

#include <windows.h>

#include "vcl/Forms.h"

namespace {

using THtmlHelpA = HWND(WINAPI*)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

constexpr UINT HH_DISPLAY_TOC = 1;
constexpr UINT HH_CLOSE_ALL = 18;

// Loaded once, never released: help windows may outlive any one request.
HMODULE helpLibrary = nullptr;
THtmlHelpA htmlHelp = nullptr;

}  // namespace

void CWinCHMHelp::showHelp(const AnsiString& file, const AnsiString& topic, bool close) {
    if (close) {
        // Nothing is loaded only to close.
        if (htmlHelp) htmlHelp(Application->Handle(), file.c_str(), HH_CLOSE_ALL, 0);
        return;
    }
    if (!helpLibrary) {
        helpLibrary = LoadLibraryA("HHCTRL.OCX");
        if (helpLibrary)
            htmlHelp = reinterpret_cast<THtmlHelpA>(
                reinterpret_cast<void*>(GetProcAddress(helpLibrary, "HtmlHelpA")));
    }
    const AnsiString target = topic.empty() ? file : file + "::/" + topic;
    if (htmlHelp) htmlHelp(Application->Handle(), target.c_str(), HH_DISPLAY_TOC, 0);
}
