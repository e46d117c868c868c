// The SMTP progress dialog: the thread that shows it while the report
// worker sends the mail, and the state the mail step writes.
#pragma once

#include <windows.h>

class TTavrinModuleOptions;

// Cleared before each mail.
struct TSmtpProgressState {
    HWND Dialog = nullptr;  // the progress dialog; null until it starts
    int Recipient = 0;      // the recipient being served, from 1
    int Recipients = 0;
};
TSmtpProgressState& SmtpProgressState();

// The dialog's items: the step text and the progress bar (PBM_SETPOS, a
// percentage).
const int SmtpDialogTextId = 100;
const int SmtpDialogBarId = 101;
// Sent to the dialog, it ends the dialog and with it the thread.
const UINT SmtpDialogEndMessage = 0x08D2;

// Clears the state; with SMTPShowDialog on, sending configured and a
// graphical program, starts the dialog in its own thread and returns once
// the dialog has the focus (waiting at most 5 seconds, and no longer than
// the dialog's thread lives).
void ShowSMTPDialog(const TTavrinModuleOptions* options);
// Ends the dialog when one shows (SmtpDialogEndMessage).
void CloseSMTPDialog();
