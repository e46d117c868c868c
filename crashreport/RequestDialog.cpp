// The steps-to-reproduce dialog (see RequestDialog.h).
#include "crashreport/RequestDialog.h"

#include <exception>

#include "crashreport/DialogLook.h"
#include "crashreport/Options.h"

namespace {

// The control identifiers of the REQUEST dialog resource, which the texts and fonts below are
// addressed to.
const int RequestTextId = 100;
const int RequestEditId = 101;
const int RequestOKId = 2;  // also what Esc and closing send (IDCANCEL)

// Shared between ShowRequestDialog and RequestProc through the dialog's DWLP_USER slot. It lives
// on ShowRequestDialog's stack for exactly the modal run, and Error keeps only the first exception
// caught.
struct TRequest {
    const TTavrinModuleOptions* Options;
    AnsiString Answer;
    std::exception_ptr Error;
};

// Called once from WM_INITDIALOG. It sets the frame and fonts first, then gives the caption,
// prompt and button their customized texts. The edit box gets the fixed-width font and the others
// the message font.
void StartRequest(HWND dialog, const TRequest& request) {
    SetupDialogFrame(dialog);
    CreateDialogFonts(dialog);
    const TTavrinModuleOptions& options = *request.Options;
    SetWindowTextA(dialog, options.GetCustomizedTexts(mtReproduceDialog_Caption).c_str());
    SetDlgItemTextA(dialog, RequestTextId, options.GetCustomizedTexts(mtReproduceDialog_Request).c_str());
    SetDlgItemTextA(dialog, RequestOKId,
                    options.GetCustomizedTexts(mtReproduceDialog_OKButtonCaption).c_str());
    const WPARAM messageFont = reinterpret_cast<WPARAM>(DialogMessageFont());
    SendDlgItemMessageA(dialog, RequestTextId, WM_SETFONT, messageFont, FALSE);
    SendDlgItemMessageA(dialog, RequestOKId, WM_SETFONT, messageFont, FALSE);
    SendDlgItemMessageA(dialog, RequestEditId, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFixedFont()),
                        FALSE);
    // The new title reaches the frame on its next painting.
    RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// GetWindowTextLengthA can report more than GetWindowTextA then copies, so the string is cut to
// the count actually read, and a failed read (0) gives an empty string. The extra byte holds the
// terminator.
AnsiString EditText(HWND dialog) {
    HWND edit = GetDlgItem(dialog, RequestEditId);
    const int length = GetWindowTextLengthA(edit);
    AnsiString text(static_cast<size_t>(length) + 1, '\0');
    const int read = GetWindowTextA(edit, &text[0], length + 1);
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    return text;
}

// A dialog procedure is a system callback: nothing may leave it, and the
// application's exception handling is the reporter itself, so an error is
// kept and raised again once the dialog is over.
INT_PTR CALLBACK RequestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that come before WM_INITDIALOG find DWLP_USER still zero, so request is null until
    // then; both WM_COMMAND and the catch test it.
    auto* request = reinterpret_cast<TRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
    try {
        switch (message) {
            case WM_INITDIALOG:
                request = reinterpret_cast<TRequest*>(lParam);
                SetWindowLongPtrA(dialog, DWLP_USER, lParam);
                StartRequest(dialog, *request);
                return TRUE;
            case WM_COMMAND:
                // Any other command, or one that arrives before initialization, goes to the
                // default handling.
                if (LOWORD(wParam) != RequestOKId || !request) return FALSE;
                request->Answer = Trim(EditText(dialog));
                EndDialog(dialog, RequestOKId);
                return TRUE;
            case WM_DESTROY:
                // Frees the fonts that StartRequest made.
                DeleteDialogFonts();
                return FALSE;
            default: {
                INT_PTR result = 0;
                // The remaining messages go to the shared look handler, which answers through
                // result when it takes one.
                if (HandleDialogLookMessage(dialog, message, wParam, lParam, mtReproduceDialog_Caption,
                                            &result))
                    return result;
                return FALSE;
            }
        }
    } catch (...) {
        // Only the first failure is kept. EndDialog with 0 ends the modal loop, so
        // ShowRequestDialog can raise the failure once the dialog is gone.
        if (request && !request->Error) request->Error = std::current_exception();
        EndDialog(dialog, 0);
        return FALSE;
    }
}

}  // namespace

AnsiString ShowRequestDialog(const TReportInput& input) {
    // The input's options come first, then the process-wide ones. With neither, the dialog is not
    // shown and the answer is empty.
    TRequest request{input.Options ? input.Options : PipelineOptions(), AnsiString(), nullptr};
    if (!request.Options) return AnsiString();
    SetDialogLook(request.Options->TavrinLogLook());
    // Blocks until EndDialog. The return value is not read because the answer and any error come
    // back through request.
    DialogBoxParamA(ReporterModule(), "REQUEST", nullptr, RequestProc, reinterpret_cast<LPARAM>(&request));
    if (request.Error) std::rethrow_exception(request.Error);
    return request.Answer;
}
