// Finding, driving and ending the reporter's dialogs in tests: the dialogs
// by their titles, a thread of their own to show them on, the whole window
// as the screen shows it, and the colours of the reporter's own look.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "crashreport/Options.h"
#include "tests/support/Pixels.h"
#include "vcl/HandleOwners.h"

// Long enough for a dialog to come up on a loaded machine.
const DWORD DialogLimitMs = 10000;

// The visible dialog of this process with the title, or null.
HWND FindDialog(const AnsiString& title);
HWND WaitForDialog(const AnsiString& title, DWORD limitMs = DialogLimitMs);

// Ends whatever reporter dialog is still up: the request takes its command 2,
// the progress dialog its end message.
void EndReporterDialogs();

// Ends the reporter dialogs still up when a test leaves, failed or not.
struct TEndDialogsOnExit {
    ~TEndDialogsOnExit() { EndReporterDialogs(); }
};

// Runs body on a thread of its own while the test drives the dialogs it
// shows. Whatever the test's outcome, the dialogs end and the thread is
// waited for, within a limit, when the object goes.
class TDialogThread {
public:
    explicit TDialogThread(std::function<void()> body);
    ~TDialogThread();
    TDialogThread(const TDialogThread&) = delete;
    TDialogThread& operator=(const TDialogThread&) = delete;

    // Whether the body has returned, running this thread's messages while
    // waiting (a report may send to them).
    bool Ended(DWORD limitMs);

private:
    static DWORD WINAPI Run(void* self);
    std::function<void()> body_;
    TKernelHandle handle_;
    DWORD id_ = 0;
};

// The whole window (caption and border included) as the screen shows it.
TPixelImage CaptureWholeWindow(HWND window);

struct TLookColors {
    TColor Frame, Border, CaptionStart, Title;
};
const TLookColors ActiveLook{0x404040, 0x808080, 0xC29B82, 0xFFFFFF};
const TLookColors InactiveLook{0x303030, 0x606060, 0x979797, 0xE0E0E0};

// Options for a dialog shown outside a report.
std::unique_ptr<TTavrinModuleOptions> DialogOptions(bool look);

// The window once it shows a frame of this colour. The dialog paints in
// its own thread, so this one looks every 20 ms, running its messages
// meanwhile; an empty image, and a failure, when it never does.
TPixelImage WaitForFrame(HWND dialog, TColor frame);

// Tells the dialog that it is active or not, as the system does when the
// activation moves, and answers how it then looks. Wine activates a new
// window before it counts as the foreground window and tells it "not
// active", and activating it again from another thread sends nothing, so
// the test sends the message itself. A handled change must answer TRUE:
// FALSE would keep the dialog from losing its activation.
TPixelImage ShowAs(HWND dialog, bool active);
