// The SMTP progress dialog with its thread: focus, bar and text, the cases
// with no dialog, and the waits for a dialog that cannot be made or comes
// late.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "crashreport/DialogLook.h"
#include "crashreport/ProgressDialog.h"
#include "tests/crashreport/ReporterDialogs.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"

namespace {

HANDLE OpenWindowThread(HWND window) {
    return OpenThread(SYNCHRONIZE, FALSE, GetWindowThreadProcessId(window, nullptr));
}

// How far the bar is filled: its rightmost column in the bar colour, as
// a fraction of its inner width.
double BarFill(HWND bar) {
    const TPixelImage image = CaptureWholeWindow(bar);
    const TColor fill = ColorToRGB(TColor(GetSysColor(COLOR_HIGHLIGHT)));
    int right = -1;
    for (int x = 0; x < image.Width; ++x)
        if (image.At(x, image.Height / 2) == fill) right = x;
    return image.Width > 2 ? double(right) / (image.Width - 2) : 0;
}

}  // namespace

TEST(ReporterProgress, TheDialogHasTheFocusShowsProgressAndEndsWithItsThread) {
    TEndDialogsOnExit endDialogs;
    auto options = DialogOptions(true);
    ShowSMTPDialog(options.get());
    HWND dialog = SmtpProgressState().Dialog;
    ASSERT_TRUE(dialog);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    EXPECT_TRUE(gui.hwndFocus == dialog || IsChild(dialog, gui.hwndFocus)) << "the focus is elsewhere";
    TKernelHandle thread(OpenWindowThread(dialog));
    ASSERT_TRUE(thread);

    const char* text = "SMTP. 1/1: Sending the message...";
    SendDlgItemMessageA(dialog, SmtpDialogTextId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, SmtpDialogBarId, PBM_SETPOS, 40, 0);
    HWND bar = GetDlgItem(dialog, SmtpDialogBarId);
    HWND label = GetDlgItem(dialog, SmtpDialogTextId);
    const DWORD shown = GetTickCount();
    while (std::fabs(BarFill(bar) - 0.4) > 0.05 && GetTickCount() - shown < DialogLimitMs) PumpFor(20);
    EXPECT_NEAR(BarFill(bar), 0.4, 0.05);
    // The text in the message font, as wide as the font makes it, once the
    // dialog's thread has painted it.
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, DialogMessageFont());
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    TRect ink{};
    const auto inkAsWideAsTheText = [&] {
        const TPixelImage labelImage = CaptureWholeWindow(label);
        ink = InkBounds(labelImage, labelImage.At(labelImage.Width - 1, 0), 60);
        return std::abs(ink.Width() - extent.cx) <= 4;
    };
    PumpPollUntil(inkAsWideAsTheText, DialogLimitMs);
    EXPECT_NEAR(ink.Width(), extent.cx, 4);
    EXPECT_TRUE(SavePng(ShowAs(dialog, true), ScreenshotPath("crash-progress.png")));

    // The end message ends the dialog, and its thread with it.
    SendMessageA(dialog, SmtpDialogEndMessage, 0, 0);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), DialogLimitMs), WAIT_OBJECT_0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
    CloseSMTPDialog();  // nothing left to end
}

TEST(ReporterProgress, NoDialogWhenItIsOffOrNothingIsSent) {
    struct TRow {
        const char* name;
        bool show;
        TEmailSendOptions send;
    };
    for (const TRow& row : {TRow{"dialog off", false, esoSMTPServer}, TRow{"no sending", true, esoNoSend}}) {
        SCOPED_TRACE(row.name);
        TEndDialogsOnExit endDialogs;
        auto options = DialogOptions(true);
        options->SetSMTPShowDialog(row.show);
        options->SetEMailSendOptions(row.send);
        SmtpProgressState().Recipient = 2;
        SmtpProgressState().Recipients = 3;
        ShowSMTPDialog(options.get());
        EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
        EXPECT_EQ(SmtpProgressState().Recipient, 0) << "the state is cleared";
        EXPECT_EQ(SmtpProgressState().Recipients, 0);
        PumpFor(300);
        EXPECT_EQ(FindDialog("SMTP."), nullptr);
        EXPECT_EQ(FindDialog(""), nullptr);
    }
}

TEST(ReporterProgress, TheWaitEndsWithTheDialogsThread) {
    // The probe's dialog cannot be made: its thread ends at once, and the
    // wait for the focus with it, long before its limit of 5 seconds. The
    // probe waits ten times: 50 seconds when each wait runs to its limit,
    // a small part of that when each ends with its thread.
    char folder[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    AnsiString command = "\"" + ExtractFilePath(folder) + "crashreport_look_nodialogs_probe.exe\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    const DWORD ended = WaitForSingleObject(process.hProcess, 120000);
    if (ended != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    DWORD waited = 0;
    GetExitCodeProcess(process.hProcess, &waited);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(ended, WAIT_OBJECT_0);
    EXPECT_NE(waited, 100000u) << "a dialog showed";
    EXPECT_LT(waited, 25000u) << "milliseconds waited in all";
    std::printf("[ figure ] ten waits for a dialog that cannot be made: %lu ms\n",
                static_cast<unsigned long>(waited));
}

namespace {

// A thread start held back, as on a desktop too busy to show the dialog in
// time: the next thread that starts waits before it runs until the test
// lets it go, however long the test takes to get there.
std::atomic<bool> holdNextThread{false};
std::atomic<DWORD> heldThread{0};
HANDLE releaseHeldThread = nullptr;

// Longer than any wait of the test: the held thread is let go in the end
// whatever happens.
const DWORD HoldLimitMs = 60000;
// Far beyond the dialog's own limit of 5 seconds, on any load.
const DWORD LateDialogLimitMs = 30000;

void NTAPI HoldThreadStart(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH || !holdNextThread.exchange(false)) return;
    heldThread = GetCurrentThreadId();
    WaitForSingleObject(releaseHeldThread, HoldLimitMs);
}

}  // namespace

// Called for every thread that starts, before its own code (the program's
// thread-local-storage callbacks).
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK holdThreadStartCallback =
    HoldThreadStart;

namespace {

// Shows the progress dialog while the next thread's start is held, and
// tells how long the call waited once it returns.
std::atomic<DWORD> lateWaited{0};
std::atomic<bool> lateReturned{false};
DWORD WINAPI ShowLateDialog(void* options) {
    holdNextThread = true;
    const DWORD start = GetTickCount();
    ShowSMTPDialog(static_cast<const TTavrinModuleOptions*>(options));
    lateWaited = GetTickCount() - start;
    lateReturned = true;
    return 0;
}

}  // namespace

TEST(ReporterProgress, ADialogLateForTheWaitEndsAtOnce) {
    TEndDialogsOnExit endDialogs;
    auto options = DialogOptions(true);
    TKernelHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release);
    releaseHeldThread = release.Get();
    heldThread = 0;
    lateWaited = 0;
    lateReturned = false;
    // The dialog's thread stays held until the call has returned: a wait
    // that does not give up at its limit does not return here. (The
    // caller's thread cannot end while the other is held in its start.)
    TKernelHandle caller(CreateThread(nullptr, 0, ShowLateDialog, options.get(), 0, nullptr));
    ASSERT_TRUE(caller);
    const bool returned = PumpPollUntil([] { return lateReturned.load(); }, LateDialogLimitMs);
    holdNextThread = false;
    SetEvent(release.Get());
    // Either way the call ends once the thread goes on.
    EXPECT_EQ(WaitForSingleObject(caller.Get(), HoldLimitMs), WAIT_OBJECT_0);
    ASSERT_TRUE(returned) << "the wait did not give up while the dialog's thread was held";
    ASSERT_NE(heldThread.load(), 0u) << "no thread was held back";
    // The wait gave up after its 5 seconds, with no dialog.
    EXPECT_GE(lateWaited.load(), 4900u);
    EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
    // The dialog then starts, finds the wait over and ends, and its thread
    // with it.
    TKernelHandle thread(OpenThread(SYNCHRONIZE, FALSE, heldThread));
    ASSERT_TRUE(thread);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), LateDialogLimitMs), WAIT_OBJECT_0);
    EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
    releaseHeldThread = nullptr;
}
