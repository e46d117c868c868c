// The web-page launcher thread.
#include "app/UrlLauncher.h"

#include <shellapi.h>

#include <string>

#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"

const char* const ProductPageUrl = "https://example.org/tuner/";

namespace {

// The default value of a key of HKEY_CLASSES_ROOT, or "" when the key or
// the value is missing. Read-only: a standard user may not write there.
AnsiString ClassesDefault(const AnsiString& key) {
    // Opens the key for reading only; a missing key answers "" before any value is read.
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return "";
    TRegistryKey owner(opened);
    DWORD type = 0, size = 0;
    // The first query passes no buffer and so asks only for the value's type and its size in
    // bytes; a size of 0 means there is nothing to read.
    if (RegQueryValueExA(opened, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return "";
    // Only string values are read; a number or binary default value answers "".
    if (type != REG_SZ && type != REG_EXPAND_SZ) return "";
    std::string value(size, '\0');
    if (RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return "";
    // The second query overwrites size with the bytes it actually wrote, which may be fewer than
    // the first size; the resize never grows the buffer.
    value.resize(std::min<size_t>(size, value.size()));
    // A stored string usually carries its terminator. For example, "htmlfile\0" with size 9 keeps
    // 8 characters.
    const size_t end = value.find('\0');
    if (end != std::string::npos) value.resize(end);
    return AnsiString(value.c_str());
}

}  // namespace

// The thread is made suspended, set to free itself when Execute ends, and only then started. The
// caller must not use the object after construction.
USdkUrlLauncher::USdkUrlLauncher(HWND owner, int16_t mode, const AnsiString& url)
    : TThread(true), url_(url), owner_(owner), mode_(mode) {
    SetFreeOnTerminate(true);
    Resume();
}

USdkUrlLauncher::~USdkUrlLauncher() = default;

void USdkUrlLauncher::Execute() {
    // Mode 1 runs the registered browser through the shell, mode 2 lets the shell open the URL
    // itself, and mode 3 starts the browser and waits for it. Any other mode uses WinExec.
    switch (mode_) {
        case 1:
            result_ = runBrowserWithShell();
            break;
        case 2:
            result_ = openWithShell();
            break;
        case 3:
            result_ = runBrowserAndWait();
            break;
        default:
            result_ = runBrowserWithWinExec();
            break;
    }
    // done names OnSuccess or OnFailure; an unset event is skipped. Synchronize runs the handler
    // on the main thread and waits, so the captured reference stays valid.
    TNotifyEvent& done = result_ ? OnSuccess : OnFailure;
    if (done) Synchronize([this, &done] { done(this); });
}

bool USdkUrlLauncher::findBrowser(AnsiString& command, AnsiString& parameters) {
    // The first extension with a registered open command wins. An extension whose own default
    // value is empty is skipped, even if it has a command key of its own.
    for (const char* extension : {".HTM", ".HTML", ".SHTML", ".SHTM"}) {
        AnsiString registered;
        const AnsiString fileClass = ClassesDefault(extension);
        if (!fileClass.empty()) {
            registered = ClassesDefault(fileClass + "\\shell\\open\\command");
            if (registered.empty())
                registered = ClassesDefault(AnsiString(extension) + "\\shell\\open\\command");
        }
        if (!registered.empty()) {
            splitBrowserCommand(registered, command, parameters);
            return true;
        }
    }
    return false;
}

void USdkUrlLauncher::splitBrowserCommand(const AnsiString& registered, AnsiString& command,
                                          AnsiString& parameters) {
    // The cut is at the last program extension, found case-insensitively. "\"C:\\B\\b.exe\" -x
    // \"%1\"" gives the command "C:\\B\\b.exe" once the quote is removed, and the parameters -x
    // "%1".
    const AnsiString upper = UpperCase(registered);
    size_t cut = std::string::npos;
    for (const char* extension : {".EXE", ".COM", ".BAT"}) {
        const size_t at = upper.rfind(extension);
        if (at != std::string::npos && (cut == std::string::npos || at > cut)) cut = at;
    }
    if (cut == std::string::npos) {
        // No program extension: the whole command is the program.
        command = registered;
        parameters = "";
    } else {
        command = registered.substr(0, cut + 4);
        // Skip the character after the extension (a closing quote or a blank).
        parameters = cut + 5 < registered.size() ? TrimLeft(registered.substr(cut + 5)) : AnsiString();
    }
    if (!command.empty() && command[0] == '"') command.erase(0, 1);
}

AnsiString USdkUrlLauncher::buildBrowserCommand(const AnsiString& parameters, const AnsiString& url) {
    // Only the first "%1" is replaced. Without one, the URL is appended in quotes.
    const size_t at = parameters.find("%1");
    if (at == std::string::npos) return parameters + " \"" + url + "\"";
    AnsiString built = parameters;
    built.replace(at, 2, url);
    return built;
}

bool USdkUrlLauncher::openWithShell() {
    lastResult_ = static_cast<int32_t>(reinterpret_cast<INT_PTR>(
        ShellExecuteA(owner_, "open", url_.c_str(), nullptr, nullptr, SW_SHOWNORMAL)));
    // ShellExecuteA reports success with a value above 32; a lower value is its error code, kept
    // in lastResult_.
    return lastResult_ > 32;
}

bool USdkUrlLauncher::runBrowserWithShell() {
    AnsiString browser, parameters;
    if (!findBrowser(browser, parameters)) return false;
    const AnsiString built = buildBrowserCommand(parameters, url_);
    lastResult_ = static_cast<int32_t>(reinterpret_cast<INT_PTR>(
        ShellExecuteA(owner_, nullptr, browser.c_str(), built.c_str(), nullptr, SW_SHOWNORMAL)));
    return lastResult_ > 32;
}

// A line is built even when no browser was found. Callers check found before using it.
AnsiString USdkUrlLauncher::browserCommandLine(bool& found) {
    AnsiString browser, parameters;
    found = findBrowser(browser, parameters);
    return browser + " " + buildBrowserCommand(parameters, url_);
}

bool USdkUrlLauncher::runBrowserAndWait() {
    bool found = false;
    // CreateProcessA may write into its command line, so it gets a writable copy.
    std::string line = browserCommandLine(found).c_str();
    if (!found) return false;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &processInfo_)) {
        lastResult_ = static_cast<int32_t>(GetLastError());
        return false;
    }
    TKernelHandle process(processInfo_.hProcess);
    TKernelHandle thread(processInfo_.hThread);
    // Only the launcher thread blocks until the browser exits; lastResult_ is 0 after a wait and
    // the system error code after a failed start.
    WaitForSingleObject(process.Get(), INFINITE);
    lastResult_ = 0;
    return true;
}

bool USdkUrlLauncher::runBrowserWithWinExec() {
    bool found = false;
    const AnsiString line = browserCommandLine(found);
    if (!found) return false;
    lastResult_ = static_cast<int32_t>(WinExec(line.c_str(), SW_SHOWNORMAL));
    return lastResult_ > 32;
}
