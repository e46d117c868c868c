// The pipeline's send step: the report mailed by SMTP (through a server or
// straight to each recipient's mail exchanger) or through the user's mail
// client, with the log copy and the screenshot attached; and the SMTP
// recipient loop with its progress in the progress dialog.
#pragma once

#include <cstdint>
#include <vector>

#include "crashreport/SharedState.h"

// The send step; true when the report was sent.
bool SendReportMail(const TReportInput& input, const AnsiString& text, bool attachScreenshot);

// One SMTP session per address of the list ("," or ";"), with host or,
// when useMX is set, with each recipient's mail exchanger. A recipient that
// fails (its lookup included) is a warning eeEmailSMTPError, "[SMTP] " and
// the error, and the next one is tried. True when at least one recipient
// was served. Ends the progress dialog when one shows.
bool SmtpSendToRecipients(bool useMX, const AnsiString& from, const AnsiString& host, uint16_t port,
                          const AnsiString& user, const AnsiString& password, const AnsiString& addresses,
                          const AnsiString& subject, const AnsiString& body,
                          const std::vector<AnsiString>& attachments);
// The session for one recipient; false, with the warning, when it failed.
bool SmtpSendMessage(const AnsiString& from, const AnsiString& host, uint16_t port, const AnsiString& user,
                     const AnsiString& password, const AnsiString& recipient, const AnsiString& subject,
                     const AnsiString& body, const std::vector<AnsiString>& attachments);

// While the progress dialog shows: its message line ("<message text>
// <recipient>/<recipients>: " and the step) and its bar (a percentage).
void SetSmtpStatus(const AnsiString& step);
void SetSmtpProgress(int percent);

// The log copy's path for the log file: the temporary folder and the log
// file's name.
AnsiString MailLogCopyPath(const AnsiString& logFile);
