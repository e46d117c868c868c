// The crash reporter's SMTP client, the Base64 encoder and the MIME message
// of the report mail, and one SMTP session that delivers it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "crashreport/ClientSockets.h"
#include "crashreport/OptionTypes.h"

// The SMTP flavour of the client socket: every command's reply is checked
// against the codes it may carry.
class TTavrinClientSMTP : public TTavrinClientSocket {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TTavrinClientSocket::TTavrinClientSocket;

    // Connects, then the greeting must carry 220.
    void Open() override;
    // Reads one whole reply (up to its final line, "ddd" then a blank or the
    // line's end) and answers whether its code is one of the codes.
    bool GetText(std::initializer_list<uint16_t> codes);
    // Sends the command with CR LF and checks the reply; false only for an
    // empty command, every other failure is the client's error. logAs, when
    // given, stands for the command in the socket log.
    bool SendCommand(const AnsiString& command, std::initializer_list<uint16_t> codes,
                     const char* logAs = nullptr);
    // Sends the message after DATA with its line breaks made CR LF and its
    // leading periods doubled, then the final ".", and checks the reply.
    bool SendMessageData(const AnsiString& message, std::initializer_list<uint16_t> codes);
    // The code of the last reply read (0 before any).
    int LastCode() const { return lastCode_; }

private:
    int lastCode_ = 0;
};

// Base64 in lines of 80 characters (60 bytes), each ending with CR LF;
// empty in, empty out.
AnsiString EncodeBase64Lines(const AnsiString& data);
// Base64 as one unbroken line, without a line end.
AnsiString EncodeBase64(const AnsiString& data);

// An address that may stand between "<" and ">" in a command or header:
// no control byte, "<" or ">".
bool IsValidSmtpAddress(const AnsiString& address);

// The addresses of a list separated by "," or ";", each trimmed; empty
// pieces are kept ("a,,b" gives three).
std::vector<AnsiString> SplitMailAddresses(const AnsiString& addresses);

// The message sent after DATA, without its final ".".
AnsiString BuildSmtpMessage(const AnsiString& date, const AnsiString& from, const AnsiString& subject,
                            const AnsiString& to, const AnsiString& text,
                            const std::vector<AnsiString>& attachments);

// The boundary of the message: the fixed one, with "_1", "_2", ... added
// while the text holds it.
AnsiString SmtpBoundary(const AnsiString& text);

// This computer's name as the sockets library reports it (at most 250
// characters).
AnsiString LocalHostName();

// One session's settings.
struct TSmtpSession {
    AnsiString host;
    uint16_t port = 25;
    AnsiString from, user, password;
    AnsiString recipient, subject, text, date;
    std::vector<AnsiString> attachments;
    uint32_t timeout = 30000;
};

// Step texts and the share sent, for whoever shows the progress.
class TSmtpProgress {
public:
    virtual ~TSmtpProgress() = default;
    virtual void Status(TMessageType step) = 0;  // mtSMTPDialog_Connecting, ...
    virtual void Progress(int percent) = 0;
};

// Delivers the message to one recipient: greeting, HELO or EHLO with AUTH
// LOGIN, RSET, MAIL FROM, RCPT TO, DATA and the message, with no QUIT.
// Every failure is an ETavrinSocketError.
void SmtpDeliver(const TSmtpSession& session, TSmtpProgress* progress);
