// The crash reporter's SMTP client, Base64 encoder and MIME message.
#include "crashreport/SmtpClient.h"
#include "crashreport/Options.h"
#include "crashreport/Version.h"
#include "crashreport/SocketsLibrary.h"

#include <algorithm>

#include "vcl/HandleOwners.h"

const TClassInfo TTavrinClientSMTP::ClassInfo{"TTavrinClientSMTP", &TTavrinClientSocket::ClassInfo};

namespace {

const char* const BaseBoundary = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The final line of a reply: three digits, then a blank or the line's end;
// any other line that is not "ddd-" ends the reply too.
bool IsFinalLine(const AnsiString& line) {
    return !(line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == '-');
}

}  // namespace

void TTavrinClientSMTP::Open() {
    TTavrinClientSocket::Open();
    if (!GetText({220})) Error(LogText());
}

// A reply ends at its final line, not at a second of quiet: a reply whose
// lines come apart would otherwise be cut, and its rest taken as the answer
// to the next command.
bool TTavrinClientSMTP::GetText(std::initializer_list<uint16_t> codes) {
    const DWORD start = GetTickCount();
    AnsiString text;
    size_t lineStart = 0;
    AnsiString finalLine;
    bool complete = false;
    while (!complete) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= Timeout() || !WaitReadable(Timeout() - spent)) Error("Socket timeout.");
        ReadWaiting(text);
        for (size_t end; !complete && (end = text.find('\n', lineStart)) != AnsiString::npos;
             lineStart = end + 1) {
            AnsiString line = text.substr(lineStart, end - lineStart);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (IsFinalLine(line)) {
                complete = true;
                finalLine = line;
            }
        }
    }
    if (finalLine.size() < 3 || !IsDigit(finalLine[0]) || !IsDigit(finalLine[1]) || !IsDigit(finalLine[2])) {
        lastCode_ = 0;
        return false;
    }
    lastCode_ = (finalLine[0] - '0') * 100 + (finalLine[1] - '0') * 10 + (finalLine[2] - '0');
    return std::find(codes.begin(), codes.end(), lastCode_) != codes.end();
}

bool TTavrinClientSMTP::SendCommand(const AnsiString& command, std::initializer_list<uint16_t> codes,
                                    const char* logAs) {
    if (command.empty()) return false;
    AnsiString line = command;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
    // A line break inside a command would start a second command.
    if (line.find_first_of("\r\n") != line.size() - 2) Error("Invalid SMTP command: a line break inside it.");
    if (SendText(line) != int(line.size())) Error(LogText());
    // Credentials stand in the log under a name: the log reaches the
    // warning, the debugger output and a message box.
    LogText() += logAs ? AnsiString(logAs) + "\r\n" : line;
    if (!GetText(codes)) Error(LogText());
    return true;
}

bool TTavrinClientSMTP::SendMessageData(const AnsiString& message, std::initializer_list<uint16_t> codes) {
    // Every line break becomes CR LF, so that no server ends the message at
    // a lone LF, "." and LF, and a leading period is doubled, so that a line
    // "." in the report cannot end the message and run the rest as commands.
    AnsiString data;
    data.reserve(message.size() + message.size() / 32 + 8);
    bool lineStart = true;
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' || c == '\n') {
            data += "\r\n";
            if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.') data += '.';
        data += c;
        lineStart = false;
    }
    if (!lineStart) data += "\r\n";
    data += ".\r\n";
    if (SendText(data) != int(data.size())) Error(LogText());
    // The message holds the whole report and its attachments: the log names
    // only its size.
    LogText() += Format("(message of %d bytes)", int(data.size())) + "\r\n";
    if (!GetText(codes)) Error(LogText());
    return true;
}

AnsiString EncodeBase64(const AnsiString& data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    AnsiString out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = std::min<size_t>(3, data.size() - i);
        uint32_t v = uint8_t(data[i]) << 16;
        if (n > 1) v |= uint8_t(data[i + 1]) << 8;
        if (n > 2) v |= uint8_t(data[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += n > 1 ? alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? alphabet[v & 63] : '=';
    }
    return out;
}

AnsiString EncodeBase64Lines(const AnsiString& data) {
    AnsiString out;
    for (size_t i = 0; i < data.size(); i += 60) out += EncodeBase64(data.substr(i, 60)) + "\r\n";
    return out;
}

std::vector<AnsiString> SplitMailAddresses(const AnsiString& addresses) {
    AnsiString list = Trim(addresses);
    if (list.empty() || (list.back() != ',' && list.back() != ';')) list += ',';
    std::vector<AnsiString> result;
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == ',' || list[i] == ';') {
            result.push_back(Trim(list.substr(start, i - start)));
            start = i + 1;
        }
    return result;
}

bool IsValidSmtpAddress(const AnsiString& address) {
    for (char c : address)
        if (uint8_t(c) < 0x20 || c == 0x7F || c == '<' || c == '>') return false;
    return true;
}

AnsiString SmtpBoundary(const AnsiString& text) {
    AnsiString boundary = BaseBoundary;
    for (int n = 1; text.find(boundary) != AnsiString::npos; ++n) boundary = BaseBoundary + Format("_%d", n);
    return boundary;
}

namespace {

// Control bytes in the subject become blanks: a line break there would add
// header lines of the sender's choosing.
AnsiString CleanSubject(const AnsiString& subject) {
    AnsiString s = subject;
    for (char& c : s)
        if (uint8_t(c) < 0x20 || c == 0x7F) c = ' ';
    return s;
}

// Lines over 998 bytes are broken: servers refuse them, and the whole report
// would be lost.
AnsiString BreakLongLines(const AnsiString& text) {
    AnsiString out;
    size_t column = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            column = 0;
        } else if (column == 998) {
            out += "\r\n";
            column = 1;
        } else {
            ++column;
        }
        out += c;
    }
    return out;
}

// An attachment is a file the reporter wrote: opened by its wide path.
bool ReadWholeFile(const AnsiString& path, AnsiString& bytes) {
    TKernelHandle file(CreateFileW(WideFileName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFFF) return false;
    bytes.assign(size_t(size.QuadPart), '\0');
    DWORD read = 0;
    return bytes.empty() ||
           (ReadFile(file.Get(), &bytes[0], DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
}

}  // namespace

AnsiString BuildSmtpMessage(const AnsiString& date, const AnsiString& from, const AnsiString& subject,
                            const AnsiString& to, const AnsiString& text,
                            const std::vector<AnsiString>& attachments) {
    const AnsiString body = BreakLongLines(text);
    const AnsiString b = SmtpBoundary(body);
    AnsiString m;
    m += "Date: " + date + "\r\n";
    m += "From: <" + from + ">\r\n";
    m += "Subject: " + CleanSubject(subject) + "\r\n";
    m += "To: <" + to + ">\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + b + "\";\r\nMIME-Version: 1.0\r\n";
    m += "X-Priority: 1\r\n";
    m += "X-Library: " + TavrinLogNameAndVersion() + "\r\n";
    m += "\r\n";
    m += "This is a multi-part message in MIME format\r\n\r\n--" + b +
         "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
    m += body + "\r\n";
    for (const AnsiString& path : attachments) {
        AnsiString bytes;
        if (path.empty() || !ReadWholeFile(path, bytes)) continue;
        const AnsiString type =
            UpperCase(ExtractFileExt(path)) == ".PNG" ? "image/png" : "application/octet-stream";
        const AnsiString name = ExtractFileName(path);
        m += "\r\n--" + b + "\r\nContent-Type: " + type + ";\r\n        name=\"" + name +
             "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n        "
             "filename=\"" +
             name + "\"\r\n\r\n";
        m += EncodeBase64Lines(bytes);
    }
    m += "--" + b + "--\r\n";
    return m;
}

AnsiString LocalHostName() {
    char name[251] = {};
    const TSocketsLibrary* api = SocketsLibrary();
    if (!api || api->gethostname(name, 250) != 0) return AnsiString();
    return AnsiString(name, strnlen(name, 250));
}

namespace {

// Reports the share of the message sent; the percentage is computed in 64
// bits, since bytes times 100 overflows 32 bits past 21 MB.
class TSentShare : public TObject {
public:
    explicit TSentShare(TSmtpProgress* progress) : progress_(progress) {}
    void Sent(TObject*, int bytes, int total) {
        if (total > 0) progress_->Progress(int(int64_t(bytes) * 100 / total));
    }

private:
    TSmtpProgress* progress_;
};

}  // namespace

void SmtpDeliver(const TSmtpSession& s, TSmtpProgress* progress) {
    auto status = [&](TMessageType step) {
        if (progress) progress->Status(step);
    };
    for (const AnsiString* address : {&s.from, &s.recipient})
        if (!IsValidSmtpAddress(*address))
            throw ETavrinSocketError(Format("Invalid e-mail address: \"%s\".", *address));
    const bool authenticate = !s.user.empty() || !s.password.empty();
    if (authenticate && (s.user.empty() || s.password.empty()))
        throw ETavrinSocketError("Empty SMTP user name or password.");
    status(mtSMTPDialog_Connecting);
    TTavrinClientSMTP client(s.host, s.port, true, s.timeout);
    client.Open();
    status(mtSMTPDialog_Connected);
    if (authenticate) {
        client.SendCommand("EHLO " + LocalHostName(), {250});
        client.SendCommand("RSET", {250});
        client.SendCommand("AUTH LOGIN", {334});
        // Each credential as one unbroken line: a second line would be taken
        // as the next command.
        client.SendCommand(EncodeBase64(s.user), {334}, "(user name)");
        client.SendCommand(EncodeBase64(s.password), {235}, "(password)");
    } else {
        client.SendCommand("HELO " + LocalHostName(), {250});
        client.SendCommand("RSET", {250});
    }
    client.SendCommand("MAIL FROM:<" + s.from + ">", {250});
    status(mtSMTPDialog_Sending);
    const AnsiString message =
        BuildSmtpMessage(s.date, s.from, s.subject, s.recipient, s.text, s.attachments);
    client.SendCommand("RCPT TO:<" + s.recipient + ">", {250, 251});
    client.SendCommand("DATA", {354});
    TSentShare share(progress);
    if (progress) client.OnSent = TSocketSendEvent::Of<&TSentShare::Sent>(&share);
    client.SendMessageData(message, {250});
    client.OnSent = nullptr;
}
