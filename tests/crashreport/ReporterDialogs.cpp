// Finding, driving and ending the reporter's dialogs in tests.
#include "tests/crashreport/ReporterDialogs.h"

#include <gtest/gtest.h>

#include <ios>

#include "crashreport/ProgressDialog.h"
#include "tests/support/TopWindows.h"
#include "tests/support/Wait.h"

// Searches the top-level windows for one that belongs to this process, is visible, has the
// standard dialog class "#32770" and has exactly this title. The process check keeps a same-titled
// dialog of another program from matching.
HWND FindDialog(const AnsiString& title) {
    return FindTopWindow([&](HWND wnd) {
        return ProcessOfWindow(wnd) == GetCurrentProcessId() && IsWindowVisible(wnd) &&
               ClassOfWindow(wnd) == "#32770" && TextOfWindow(wnd) == title;
    });
}

HWND WaitForDialog(const AnsiString& title, DWORD limitMs) {
    HWND found = nullptr;
    // Each search stores its result in found. After a timeout, found therefore holds the last
    // failed search's null, and that is what gets returned.
    SleepUntil([&] { return (found = FindDialog(title)) != nullptr; }, limitMs);
    return found;
}

void EndReporterDialogs() {
    // The titles are handled in turn. The inner loop repeats while a dialog with the title is
    // still found, so several open copies are each ended.
    for (const char* title : {"Request", "SMTP."}) {
        while (HWND dialog = FindDialog(title)) {
            DWORD_PTR answer = 0;
            // Both ways of ending are tried on whatever dialog was found. The send waits at most
            // 2000 ms, so a hung dialog cannot hold the test.
            PostMessageA(dialog, WM_COMMAND, 2, 0);
            SendMessageTimeoutA(dialog, SmtpDialogEndMessage, 0, 0, SMTO_NORMAL, 2000, &answer);
            // A dialog still alive after 5 s stops the loop for this title, because FindDialog
            // would keep returning it forever.
            if (!SleepUntil([&] { return !IsWindow(dialog); }, 5000)) break;
        }
    }
}

TDialogThread::TDialogThread(std::function<void()> body) : body_(std::move(body)) {
    // Run receives this object as its parameter. The thread starts at once, and id_ receives its
    // thread id.
    handle_.Reset(CreateThread(nullptr, 0, Run, this, 0, &id_));
}

TDialogThread::~TDialogThread() {
    // No handle means the thread was never made, so there is nothing to wait for.
    if (!handle_) return;
    // A body that has already returned needs nothing. Otherwise its dialogs are ended first so
    // that it can return, and then it is waited for.
    if (!Ended(0)) {
        EndReporterDialogs();
        Ended(DialogLimitMs);
    }
}

// The thread handle is signalled when the thread exits. A limit of 0 only checks, without waiting.
bool TDialogThread::Ended(DWORD limitMs) { return PumpUntilSignalled(handle_.Get(), limitMs); }

DWORD WINAPI TDialogThread::Run(void* self) {
    static_cast<TDialogThread*>(self)->body_();
    return 0;
}

TPixelImage CaptureWholeWindow(HWND window) {
    RECT r{};
    // The window rectangle gives the outer size, caption and border included. The window DC's
    // origin is the window's own top-left corner, so a rectangle from (0,0) takes it all: for
    // example, 100,50 to 420,290 gives 320 by 240.
    GetWindowRect(window, &r);
    HDC dc = GetWindowDC(window);
    TPixelImage image = CaptureDC(dc, Rect(0, 0, r.right - r.left, r.bottom - r.top));
    ReleaseDC(window, dc);
    return image;
}

std::unique_ptr<TTavrinModuleOptions> DialogOptions(bool look) {
    std::unique_ptr<TTavrinModuleOptions> options(new TTavrinModuleOptions(AnsiString(), false));
    options->SetTavrinLogLook(look);
    options->SetSMTPShowDialog(true);
    options->SetEMailSendOptions(esoSMTPClient);
    return options;
}

TPixelImage WaitForFrame(HWND dialog, TColor frame) {
    const DWORD start = GetTickCount();
    do {
        TPixelImage image = CaptureWholeWindow(dialog);
        // The left edge, halfway down, is sampled as the frame colour. Width 0 skips a capture
        // that failed.
        if (image.Width > 0 && image.At(0, image.Height / 2) == frame) return image;
        PumpFor(20);
    } while (GetTickCount() - start < DialogLimitMs);
    ADD_FAILURE() << "the dialog never showed the frame colour " << std::hex << frame;
    return TPixelImage();
}

TPixelImage ShowAs(HWND dialog, bool active) {
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_NCACTIVATE, active, 0, SMTO_NORMAL, 2000, &answer));
    EXPECT_EQ(answer, DWORD_PTR(TRUE));
    return WaitForFrame(dialog, active ? ActiveLook.Frame : InactiveLook.Frame);
}
