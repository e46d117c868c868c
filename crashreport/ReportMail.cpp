// The send step and the SMTP recipient loop (see ReportMail.h).
#include "crashreport/ReportMail.h"

#include <commctrl.h>

#include "crashreport/ClientSockets.h"
#include "crashreport/ReportEvents.h"
#include "crashreport/StandInExceptions.h"
#include "crashreport/MailClient.h"
#include "crashreport/ProgressDialog.h"
#include "crashreport/SmtpClient.h"
#include "crashreport/ReportText.h"
#include "crashreport/FixedTexts.h"
#include "vcl/HandleOwners.h"

namespace {

// Messages to the progress dialog wait at most this long: its thread may
// have gone, and the report must not hang on it.
const UINT DialogMessageLimitMs = 5000;

// The time given to the mail-exchanger lookup of one recipient.
const uint32_t MXLookupTimeout = 30;

// The text of a message type from the pipeline options' customized texts, or from the built-in
// EVals table when no options are set.
AnsiString CustomText(TMessageType type) {
    if (const TTavrinModuleOptions* options = PipelineOptions()) return options->GetCustomizedTexts(type);
    return EVals[type];
}

// The progress dialog's window, but only while it still exists; every caller treats null as
// nothing to update, so a closed dialog is simply skipped.
HWND OpenDialog() {
    HWND dialog = SmtpProgressState().Dialog;
    return dialog && IsWindow(dialog) ? dialog : nullptr;
}

void SendToDialog(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog's answer is ignored; only the bounded wait matters.
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(wnd, message, wParam, lParam, SMTO_NORMAL, DialogMessageLimitMs, &answer);
}

// The failure of a recipient. While the progress dialog shows, the user
// sees it there too: the dialog would otherwise just close.
void SmtpWarning(const AnsiString& message) {
    const AnsiString text = "[SMTP] " + message;
    ReportWarning(eeEmailSMTPError, text);
    if (OpenDialog()) MessageBoxA(nullptr, text.c_str(), "Error.", 0x00242010);
}

// The session's steps and share sent, shown in the dialog.
class TDialogProgress : public TSmtpProgress {
public:
    // Each session step is shown through the customized text of its message type, and
    // SetSmtpStatus puts the recipient counter in front of it.
    void Status(TMessageType step) override { SetSmtpStatus(CustomText(step)); }
    void Progress(int percent) override { SetSmtpProgress(percent); }
};

// Every line break (CR LF, a lone CR or a lone LF) as CR LF.
AnsiString WithCrLf(const AnsiString& text) {
    AnsiString out;
    // Reserves about one extra byte per 32 characters for lone CRs or LFs that grow to two bytes.
    // Example: "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n".
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR followed by an LF is a single break: the LF is skipped, so the pair stays two
            // bytes instead of becoming four.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool WriteTextFile(const AnsiString& fileName, const AnsiString& text) {
    // Share mode 0 keeps the file exclusive while it is written, and CREATE_ALWAYS truncates any
    // file already there.
    TKernelHandle file(CreateFileW(WideFileName(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    // Both INVALID_HANDLE_VALUE and a null handle count as failure.
    if (file.Get() == INVALID_HANDLE_VALUE || !file.Get()) return false;
    DWORD written = 0;
    // True only when every byte went out in the one write; a short write answers false.
    return WriteFile(file.Get(), text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

// Deletes the log copy however the step ends.
class TLogCopy {
public:
    // An empty name means no copy was made, and the destructor then deletes nothing.
    explicit TLogCopy(const AnsiString& fileName) : fileName_(fileName) {}
    ~TLogCopy() {
        if (!fileName_.empty()) DeleteFileW(WideFileName(fileName_).c_str());
    }
    TLogCopy(const TLogCopy&) = delete;
    TLogCopy& operator=(const TLogCopy&) = delete;

private:
    AnsiString fileName_;
};

}  // namespace

void SetSmtpStatus(const AnsiString& step) {
    HWND dialog = OpenDialog();
    if (!dialog) return;
    const TSmtpProgressState& state = SmtpProgressState();
    // Example: with the prefix "Sending", recipient 2 of 3 and the step "Connecting", the line
    // reads "Sending 2/3: Connecting".
    const AnsiString line =
        Format("%s %d/%d: ", CustomText(mtSMTPDialog_Message), state.Recipient, state.Recipients) + step;
    if (HWND item = GetDlgItem(dialog, SmtpDialogTextId))
        SendToDialog(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void SetSmtpProgress(int percent) {
    HWND dialog = OpenDialog();
    if (!dialog) return;
    if (HWND bar = GetDlgItem(dialog, SmtpDialogBarId)) SendToDialog(bar, PBM_SETPOS, WPARAM(percent), 0);
}

// One delivery to a single recipient. Any exception from SmtpDeliver becomes a warning and a false
// answer, so one failing recipient never ends the loop in SmtpSendToRecipients.
bool SmtpSendMessage(const AnsiString& from, const AnsiString& host, uint16_t port, const AnsiString& user,
                     const AnsiString& password, const AnsiString& recipient, const AnsiString& subject,
                     const AnsiString& body, const std::vector<AnsiString>& attachments) {
    try {
        TSmtpSession session;
        session.host = host;
        session.port = port;
        session.from = from;
        session.user = user;
        session.password = password;
        session.recipient = recipient;
        session.subject = subject;
        session.text = body;
        // The Date header uses the reporter's local time and the zone offset in minutes.
        session.date = FormatReportDate(ReporterLocalTime(), LocalZoneMinutes());
        session.attachments = attachments;
        TDialogProgress progress;
        SmtpDeliver(session, &progress);
        return true;
    } catch (const Exception& e) {
        SmtpWarning(e.Message);
    } catch (...) {
        SmtpWarning("General 'SMTP' error.");
    }
    return false;
}

// Sends to each address in turn and looks up its mail exchanger when useMX is set; the answer is
// true when at least one recipient got the mail.
bool SmtpSendToRecipients(bool useMX, const AnsiString& from, const AnsiString& host, uint16_t port,
                          const AnsiString& user, const AnsiString& password, const AnsiString& addresses,
                          const AnsiString& subject, const AnsiString& body,
                          const std::vector<AnsiString>& attachments) {
    bool result = false;
    TSmtpProgressState& state = SmtpProgressState();
    try {
        const std::vector<AnsiString> list = SplitMailAddresses(addresses);
        // Recipients and Recipient feed the "n/m" counter of SetSmtpStatus, and Recipient counts
        // from 1.
        state.Recipients = int(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            // The bar restarts at zero for each recipient.
            SetSmtpProgress(0);
            state.Recipient = int(i) + 1;
            AnsiString server = host;
            if (useMX) {
                SetSmtpStatus(CustomText(mtSMTPDialog_Resolving));
                // A lookup that fails costs only its own recipient: the
                // others are still served, and none of them twice.
                try {
                    server = GetMXServerFromEmail(list[i], MXLookupTimeout);
                } catch (const Exception& e) {
                    SmtpWarning(e.Message);
                    continue;
                }
            }
            // The send is evaluated first, so every recipient is still tried after one has
            // succeeded, and result stays true once any delivery worked.
            result =
                SmtpSendMessage(from, server, port, user, password, list[i], subject, body, attachments) ||
                result;
        }
    } catch (...) {
        // An error outside the per-recipient handlers, such as one from splitting the addresses,
        // fails the whole step even if earlier recipients were served.
        result = false;
        Exception* e = ExceptionObjectOf(std::current_exception());
        SmtpWarning(e ? e->Message : AnsiString("General 'SMTP' error."));
    }
    // The end message tells the dialog that the loop is over, whether or not anything was sent.
    if (HWND dialog = OpenDialog()) SendToDialog(dialog, SmtpDialogEndMessage, 0, 0);
    return result;
}

// The copy keeps the log's file name but is placed in the temp folder.
AnsiString MailLogCopyPath(const AnsiString& logFile) { return TempFolder() + ExtractFileName(logFile); }

bool SendReportMail(const TReportInput& input, const AnsiString& text, bool attachScreenshot) {
    // The input's options take precedence over the pipeline's; without either, nothing is sent.
    const TTavrinModuleOptions* o = input.Options ? input.Options : PipelineOptions();
    if (!o) return false;
    ClearReportWarning();
    // The text to send: the report, or the whole log that the log step
    // read when the options ask for it.
    const AnsiString& wholeLog = CurrentReportTexts().SendText;
    // Falls back to the report text when the whole log is empty.
    const AnsiString sendText = o->SendEntireLog() && !wholeLog.empty() ? wholeLog : text;
    AnsiString logCopy;
    // With AppendLogs the text goes into the body; otherwise it travels as an attached file.
    if (!o->AppendLogs()) {
        logCopy = MailLogCopyPath(o->OutputLogFile());
        // A copy that cannot be written is left out of the mail.
        if (!WriteTextFile(logCopy, WithCrLf(sendText))) DeleteFileW(WideFileName(logCopy).c_str());
    }
    // Built after the write, so the copy is deleted on every return below.
    TLogCopy deleteLogCopy(logCopy);
    const AnsiString screenshot =
        attachScreenshot && o->AttachScreenshot() ? TempFolder() + "Screenshot.png" : AnsiString();
    // Action handlers can veto the send by clearing the execute flag, and the step then ends
    // before any mail goes out.
    bool sent = NotifyReportAction(atSendingEmail, true);
    if (!sent) return false;
    bool retry = false;
    do {
        sent = false;
        AnsiString body = o->EMailMessage();
        if (o->AppendLogs()) body += "\r\n\r\n\r\n" + sendText;
        // The list always holds two entries, and either may be empty.
        const std::vector<AnsiString> attachments{logCopy, screenshot};
        const TEmailSendOptions way = o->EMailSendOptions();
        // esoSMTPServer resolves each recipient's mail exchanger, while esoSMTPClient sends every
        // recipient through the configured host.
        if (way == esoSMTPClient || way == esoSMTPServer) {
            ShowSMTPDialog(o);
            sent = SmtpSendToRecipients(way == esoSMTPServer, o->SMTPFrom(), o->SMTPHost(), o->SMTPPort(),
                                        o->SMTPUserID(), o->SMTPPassword(), o->EMailAddresses(),
                                        o->EMailSubject(), body, attachments);
            CloseSMTPDialog();
        } else {
            sent = InternalSendMail(o->EMailAddresses(), o->EMailSubject(), body, attachments);
            // The mailto fallback carries only the configured message, without the appended log or
            // any attachments.
            if (!sent) sent = SendByMailto(o->EMailAddresses(), o->EMailSubject(), o->EMailMessage());
        }
        // A retry is asked for only after a failure, and only error-event handlers can request it;
        // each retry rebuilds the body and shows the dialog again.
        retry = !sent && AskReportRetry(atSentEmail);
    } while (retry);
    // The final notification starts from the outcome, and its handlers can still change the answer
    // that the step returns.
    return NotifyReportAction(atSentEmail, sent);
}
