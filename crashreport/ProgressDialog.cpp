// The SMTP progress dialog and its thread (see ProgressDialog.h).
#include "crashreport/ProgressDialog.h"

#include <exception>
#include <memory>
#include <mutex>

#include "crashreport/DialogLook.h"
#include "crashreport/OwnProcess.h"
#include "crashreport/SharedState.h"
#include "crashreport/WebOutput.h"
#include "crashreport/Options.h"
#include "crashreport/FixedTexts.h"
#include "vcl/HandleOwners.h"
#include "vcl/Threads.h"

namespace {

// The longest wait for the dialog to come up: a desktop that cannot show
// it must not hold the report (and the thread that raised) for ever.
const DWORD DialogStartLimitMs = 5000;
// How long closing waits for the dialog's thread to end.
const DWORD DialogEndLimitMs = 5000;
// Posted by the dialog's start to itself: it arrives once the dialog shows.
const UINT DialogShownMessage = WM_APP + 1;

// One start of the dialog, shared by the waiting caller and the thread.
struct TDialogStart {
    TKernelHandle Focused{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // Set under the lock once the caller has stopped waiting: a dialog
    // that starts later ends at once.
    bool WaitOver = false;
    std::exception_ptr Error;
};

std::mutex& StateLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The thread of the dialog shown last, for closing to wait on.
TKernelHandle& DialogThread() {
    static TKernelHandle* handle = new TKernelHandle;
    return *handle;
}

void StartDialog(HWND dialog, TDialogStart& start) {
    {
        std::lock_guard<std::mutex> guard(StateLock());
        if (start.WaitOver) {
            EndDialog(dialog, 0);
            return;
        }
        SmtpProgressState().Dialog = dialog;
    }
    SetupDialogFrame(dialog);
    CreateDialogFonts(dialog);
    // The texts of the running report, as the caption painting takes them.
    const AnsiString title = PipelineOptions() ? PipelineOptions()->GetCustomizedTexts(mtSMTPDialog_Caption)
                                               : AnsiString(EVals[mtSMTPDialog_Caption]);
    SetWindowTextA(dialog, title.c_str());
    SendDlgItemMessageA(dialog, SmtpDialogTextId, WM_SETFONT, reinterpret_cast<WPARAM>(DialogMessageFont()),
                        FALSE);
    RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    PostMessageA(dialog, DialogShownMessage, 0, 0);
}

// A dialog procedure is a system callback: nothing may leave it; an error
// ends the dialog and the thread records it.
INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* start = reinterpret_cast<TDialogStart*>(GetWindowLongPtrA(dialog, DWLP_USER));
    try {
        switch (message) {
            case WM_INITDIALOG:
                start = reinterpret_cast<TDialogStart*>(lParam);
                SetWindowLongPtrA(dialog, DWLP_USER, lParam);
                StartDialog(dialog, *start);
                return TRUE;
            case DialogShownMessage: {
                // The dialog has no control that takes the focus, and the
                // system may give such a dialog none: it takes it itself.
                // Focus already inside it counts as the dialog's.
                HWND focus = GetFocus();
                if (focus == dialog || IsChild(dialog, focus)) {
                    if (start) SetEvent(start->Focused.Get());
                } else {
                    SetFocus(dialog);
                }
                return TRUE;
            }
            case WM_SETFOCUS:
                if (start) SetEvent(start->Focused.Get());
                return FALSE;
            case SmtpDialogEndMessage:
                EndDialog(dialog, 0);
                return TRUE;
            case WM_DESTROY: {
                DeleteDialogFonts();
                std::lock_guard<std::mutex> guard(StateLock());
                if (SmtpProgressState().Dialog == dialog) SmtpProgressState().Dialog = nullptr;
                return FALSE;
            }
            default: {
                INT_PTR result = 0;
                if (HandleDialogLookMessage(dialog, message, wParam, lParam, mtSMTPDialog_Caption, &result))
                    return result;
                return FALSE;
            }
        }
    } catch (...) {
        if (start && !start->Error) start->Error = std::current_exception();
        EndDialog(dialog, 0);
        return FALSE;
    }
}

// Keeps the progress dialog alive while the report worker mails.
class TSMTPThread : public TThread {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TSMTPThread(std::shared_ptr<TDialogStart> start) : TThread(true), start_(std::move(start)) {}

protected:
    void Execute() override;

private:
    std::shared_ptr<TDialogStart> start_;
};

const TClassInfo TSMTPThread::ClassInfo{"TSMTPThread", &TThread::ClassInfo};

void TSMTPThread::Execute() {
    try {
        DialogBoxParamA(ReporterModule(), "SMTP", nullptr, ProgressProc,
                        reinterpret_cast<LPARAM>(start_.get()));
        if (start_->Error) std::rethrow_exception(start_->Error);
    } catch (...) {
        ReportWarning(eeEmailSMTPError, "SMTP dialog", true);
    }
}

}  // namespace

TSmtpProgressState& SmtpProgressState() {
    static TSmtpProgressState state;
    return state;
}

void ShowSMTPDialog(const TTavrinModuleOptions* options) {
    {
        std::lock_guard<std::mutex> guard(StateLock());
        SmtpProgressState() = TSmtpProgressState();
    }
    if (!options || !options->SMTPShowDialog() || options->EMailSendOptions() == esoNoSend ||
        IsConsoleApplication() || IsWebApplication())
        return;
    InitDialogControlClasses();
    SetDialogLook(options->TavrinLogLook());
    auto start = std::make_shared<TDialogStart>();
    TSMTPThread* thread = new TSMTPThread(start);
    thread->SetFreeOnTerminate(true);
    thread->SetPriority(tpHighest);
    // Our own handle of the thread: the object frees itself when it ends.
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), thread->Handle(), GetCurrentProcess(), &own, SYNCHRONIZE, FALSE,
                         0)) {
        delete thread;
        return;
    }
    DialogThread().Reset(own);
    thread->Resume();
    const HANDLE waits[] = {start->Focused.Get(), own};
    WaitForMultipleObjects(2, waits, FALSE, DialogStartLimitMs);
    std::lock_guard<std::mutex> guard(StateLock());
    start->WaitOver = true;
}

void CloseSMTPDialog() {
    HWND dialog = nullptr;
    {
        std::lock_guard<std::mutex> guard(StateLock());
        dialog = SmtpProgressState().Dialog;
    }
    DWORD_PTR answer = 0;
    if (dialog)
        SendMessageTimeoutA(dialog, SmtpDialogEndMessage, 0, 0, SMTO_NORMAL, DialogEndLimitMs, &answer);
    TKernelHandle& thread = DialogThread();
    if (thread) WaitForSingleObject(thread.Get(), DialogEndLimitMs);
    thread.Reset();
}
