// USdkUrlLauncher: opens a web page on a thread of its own, which frees
// itself when done. Mode 2 hands the address to the shell (what the program
// uses); the other modes find the browser registered for web pages and
// start it themselves.
#pragma once

#include <cstdint>

#include "vcl/Threads.h"

// The address the logo opens.
extern const char* const ProductPageUrl;

class USdkUrlLauncher : public TThread {
public:
    // Starts at once: 1 the browser through the shell, 2 the address through
    // the shell, 3 the browser as a process waited for, any other the browser
    // through WinExec.
    USdkUrlLauncher(HWND owner, int16_t mode, const AnsiString& url);
    ~USdkUrlLauncher() override;

    // The browser registered for web pages: its program and its parameters.
    // False when none is registered.
    static bool findBrowser(AnsiString& command, AnsiString& parameters);
    // A registered command split after its program's extension (the last
    // ".EXE", ".COM" or ".BAT"), without the program's leading quote, and
    // the parameters after the character that follows the extension.
    static void splitBrowserCommand(const AnsiString& registered, AnsiString& command,
                                    AnsiString& parameters);
    // The parameters with the first "%1" replaced by url, or with url in
    // quotes appended when they have none.
    static AnsiString buildBrowserCommand(const AnsiString& parameters, const AnsiString& url);

    // Optional notifications, run on the user-interface thread.
    TNotifyEvent OnSuccess;
    TNotifyEvent OnFailure;

protected:
    void Execute() override;

private:
    bool runBrowserWithShell();
    bool openWithShell();
    bool runBrowserAndWait();
    bool runBrowserWithWinExec();
    AnsiString browserCommandLine(bool& found);

    AnsiString url_;
    HWND owner_;
    bool result_ = false;
    int16_t mode_;
    int32_t lastResult_ = 0;
    PROCESS_INFORMATION processInfo_{};
};
