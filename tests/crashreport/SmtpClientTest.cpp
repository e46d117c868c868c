// The SMTP client and the report mail's MIME message against a scripted
// SMTP server on 127.0.0.1, run on a thread of this test (LoopbackServers).
#include "crashreport/SmtpClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "tests/crashreport/LoopbackServers.h"
#include "tests/support/TempFolder.h"

namespace {

// The fixed date keeps the built message byte-for-byte comparable. The timeout is in milliseconds,
// as the timing checks compare it with GetTickCount differences.
TSmtpSession Session(uint16_t port) {
    TSmtpSession s;
    s.host = "127.0.0.1";
    s.port = port;
    s.from = "reporter@tuner.test";
    s.recipient = "support@tuner.test";
    s.subject = "Crash report";
    s.text = "The report\r\nsecond line";
    s.date = "Saturday, December 12, 2026 21:00:00";
    s.timeout = 5000;
    return s;
}

// Keeps each recorded line's command word, the text before the first ':', '<' or space, so "MAIL
// FROM:<x>" becomes "MAIL"; the "<message>" marker stays whole.
std::vector<std::string> Verbs(const std::vector<std::string>& lines) {
    std::vector<std::string> verbs;
    for (const std::string& line : lines)
        verbs.push_back(line == "<message>" ? line : line.substr(0, line.find_first_of(":< ")));
    return verbs;
}

// The lines of the text, split at CR LF.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Records every status step and percentage in the order the client reports them.
class TRecordedProgress : public TSmtpProgress {
public:
    void Status(TMessageType step) override { steps.push_back(step); }
    void Progress(int percent) override { percents.push_back(percent); }
    std::vector<TMessageType> steps;
    std::vector<int> percents;
};

// 60 input bytes make one 80-character line ending in CR LF. 61 bytes add a second line for the
// last byte, and empty input gives an empty string. EncodeBase64 alone adds no line end.
TEST(SmtpMessage, Base64LinesOf60Bytes) {
    EXPECT_EQ("", EncodeBase64Lines(""));
    EXPECT_EQ("Zg==\r\n", EncodeBase64Lines("f"));
    const std::string bytes61(61, '\xAB');
    const std::vector<std::string> lines = Lines(EncodeBase64Lines(bytes61));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(80u, lines[0].size());
    EXPECT_EQ("qw==", lines[1]);
    EXPECT_EQ(bytes61, Base64Decode(EncodeBase64Lines(bytes61)));
    EXPECT_EQ(1u, Lines(EncodeBase64Lines(std::string(60, 'x'))).size());
    EXPECT_EQ("TWFu", EncodeBase64("Man"));
}

// The empty name and the missing file give no part. The .png file gets image/png, and the other
// file gets application/octet-stream with its base64 lines.
TEST(SmtpMessage, HeadersPartsAndAttachments) {
    TTempFolder folder;
    const AnsiString log = folder.File("report.log"), png = folder.File("Screenshot.png");
    std::string logBytes = "log line\r\n", pngBytes(61, '\0');
    for (size_t i = 0; i < pngBytes.size(); ++i) pngBytes[i] = char(i * 13);
    std::ofstream(log, std::ios::binary) << logBytes;
    std::ofstream(png, std::ios::binary) << pngBytes;
    const std::string b = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";
    const AnsiString m = BuildSmtpMessage("the date", "a@x.test", "Subj", "b@y.test", "Text",
                                          {log, "", folder.File("missing"), png});
    const std::string expected =
        "Date: the date\r\nFrom: <a@x.test>\r\nSubject: Subj\r\nTo: <b@y.test>\r\n"
        "Content-Type: multipart/mixed; boundary=\"" +
        b +
        "\";\r\nMIME-Version: 1.0\r\nX-Priority: 1\r\n"
        "X-Library: TavrinLog 4.6.6\r\n\r\nThis is a multi-part message in MIME format\r\n\r\n--" +
        b +
        "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nText\r\n"
        "\r\n--" +
        b +
        "\r\nContent-Type: application/octet-stream;\r\n        name=\"report.log\"\r\n"
        "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n        "
        "filename=\"report.log\"\r\n\r\n" +
        EncodeBase64Lines(logBytes) + "\r\n--" + b +
        "\r\nContent-Type: image/png;\r\n        name=\"Screenshot.png\"\r\n"
        "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n        "
        "filename=\"Screenshot.png\"\r\n\r\n" +
        EncodeBase64Lines(pngBytes) + "--" + b + "--\r\n";
    EXPECT_EQ(expected, m);

    // The boundary inside the text: a longer one, everywhere.
    const AnsiString forged =
        BuildSmtpMessage("d", "a@x.test", "s", "b@y.test", "x\r\n--" + b + "\r\n--" + b + "_1", {log});
    EXPECT_NE(std::string::npos, forged.find("boundary=\"" + b + "_2\";"));
    EXPECT_NE(std::string::npos, forged.find("\r\n--" + b + "_2\r\nContent-Type: application/octet-stream;"));
    // The closing "--" + b + "_2--\r\n" is b.size() + 8 bytes and must end the message.
    EXPECT_EQ(forged.size() - b.size() - 8, forged.rfind("--" + b + "_2--\r\n"));

    // A subject cannot add header lines.
    const AnsiString subject =
        BuildSmtpMessage("d", "a@x.test", "Crash\r\nBcc: c@z.test", "b@y.test", "x", {});
    // CR and LF in the subject each become a space, so no Bcc header line can be started.
    EXPECT_NE(std::string::npos, subject.find("\r\nSubject: Crash  Bcc: c@z.test\r\n"));
    EXPECT_EQ(std::string::npos, subject.find("\r\nBcc:"));
}

// With no user name, the dialogue is HELO, RSET, MAIL, RCPT, DATA and the message. Progress gives
// three status steps and ends at 100 percent.
TEST(SmtpSession, DialogueWithoutCredentials) {
    SmtpServer server;
    TSmtpSession s = Session(server.Port());
    TRecordedProgress progress;
    const DWORD start = GetTickCount();
    SmtpDeliver(s, &progress);
    printf("[ figure ] SMTP session without credentials: %lu ms\n", GetTickCount() - start);
    server.Join();
    EXPECT_EQ((std::vector<std::string>{"HELO", "RSET", "MAIL", "RCPT", "DATA", "<message>"}),
              Verbs(server.lines));
    EXPECT_EQ("HELO " + LocalHostName(), server.lines[0]);
    EXPECT_EQ("MAIL FROM:<reporter@tuner.test>", server.lines[2]);
    EXPECT_EQ("RCPT TO:<support@tuner.test>", server.lines[3]);
    EXPECT_EQ(BuildSmtpMessage(s.date, s.from, s.subject, s.recipient, s.text, {}), server.message);
    EXPECT_EQ(
        (std::vector<TMessageType>{mtSMTPDialog_Connecting, mtSMTPDialog_Connected, mtSMTPDialog_Sending}),
        progress.steps);
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(100, progress.percents.back());
    EXPECT_FALSE(LocalHostName().empty());
}

// A user name switches HELO to EHLO and adds AUTH LOGIN with the credentials, making 9 lines in
// all. Each 70-byte credential encodes to 96 characters and must arrive whole on one line.
TEST(SmtpSession, AuthLoginWithLongCredentials) {
    SmtpServer server;
    TSmtpSession s = Session(server.Port());
    s.user = std::string(70, 'u');
    s.password = std::string(70, 'p');
    const DWORD start = GetTickCount();
    SmtpDeliver(s, nullptr);
    printf("[ figure ] SMTP session with credentials: %lu ms\n", GetTickCount() - start);
    server.Join();
    ASSERT_EQ(9u, server.lines.size());
    EXPECT_EQ("EHLO " + LocalHostName(), server.lines[0]);
    EXPECT_EQ("RSET", server.lines[1]);
    EXPECT_EQ("AUTH LOGIN", server.lines[2]);
    EXPECT_EQ(s.user, Base64Decode(server.lines[3]));
    EXPECT_EQ(s.password, Base64Decode(server.lines[4]));
    EXPECT_EQ("MAIL FROM:<reporter@tuner.test>", server.lines[5]);
}

// The server refuses the password. The error carries the dialogue log with "(user name)" and
// "(password)" in place of the credentials, whose plain and base64 forms must both be absent.
TEST(SmtpSession, CredentialsStayOutOfTheError) {
    SmtpServer server(Replies{{"PASS", "535 bad credentials\r\n"}});
    TSmtpSession s = Session(server.Port());
    s.user = "the-user";
    s.password = "secret-word";
    try {
        SmtpDeliver(s, nullptr);
        ADD_FAILURE() << "delivered";
    } catch (const ETavrinSocketError& e) {
        for (const AnsiString& secret : {s.user, s.password, EncodeBase64(s.user), EncodeBase64(s.password)})
            EXPECT_EQ(std::string::npos, e.Message.find(secret)) << e.Message;
        EXPECT_NE(std::string::npos, e.Message.find("AUTH LOGIN\r\n334 VXNlcm5hbWU6\r\n(user name)\r\n"))
            << e.Message;
        EXPECT_NE(std::string::npos, e.Message.find("(password)\r\n535 bad credentials")) << e.Message;
    }
    server.Join();
}

// Each case fails its checks before any connection is made. One server serves all cases, and it
// never sees a client.
TEST(SmtpSession, RefusedBeforeConnecting) {
    struct {
        const char* name;
        const char* user;
        const char* password;
        const char* recipient;
        const char* from;
        const char* error;
    } cases[] = {
        {"an empty password", "user", "", "b@y.test", "a@x.test", "Empty SMTP user name or password."},
        {"an empty user name", "", "pw", "b@y.test", "a@x.test", "Empty SMTP user name or password."},
        {"a recipient with a command", "", "", "a@x.test>\r\nRCPT TO:<b@y.test", "a@x.test",
         "Invalid e-mail address: \"a@x.test>\r\nRCPT TO:<b@y.test\"."},
        {"a sender with a tab", "", "", "b@y.test", "a\t@x.test", "Invalid e-mail address: \"a\t@x.test\"."},
    };
    SmtpServer server(Replies{{"GREETING", "CLOSE"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSmtpSession s = Session(server.Port());
        s.user = c.user, s.password = c.password, s.recipient = c.recipient, s.from = c.from;
        try {
            SmtpDeliver(s, nullptr);
            ADD_FAILURE() << "delivered";
        } catch (const ETavrinSocketError& e) {
            EXPECT_EQ(c.error, e.Message);
        }
    }
    // Nobody connected: the server gave up after its wait.
    server.Join();
    EXPECT_FALSE(server.connected);
}

// Each row makes the server answer with reply at the point named by key. The error log must start
// with the connection line and end with the reply, shown with control characters as \xNN.
TEST(SmtpSession, EachRefusalEndsTheSession) {
    struct {
        const char* key;
        const char* reply;
        bool credentials;
        const char* lastLine;  // the last command of the log
        const char* shown;     // the reply as the log shows it (null: as sent)
    } cases[] = {
        {"GREETING", "554 go away\r\n", false, nullptr, nullptr},
        {"HELO", "501 bad\r\n", false, "HELO", nullptr},
        {"EHLO", "502 no\r\n", true, "EHLO", nullptr},
        {"RSET", "500 what\r\n", false, "RSET", nullptr},
        {"AUTH", "504 no such\r\n", true, "AUTH LOGIN", nullptr},
        {"USER", "535 no\r\n", true, "(user name)", nullptr},
        {"PASS", "535 no\r\n", true, "(password)", nullptr},
        {"MAIL", "550 sender\r\n", false, "MAIL FROM:<reporter@tuner.test>", nullptr},
        {"RCPT", "550 no such user\r\n", false, "RCPT TO:<support@tuner.test>", nullptr},
        {"DATA", "451 later\r\n", false, "DATA", nullptr},
        {"END", "552 too big\r\n", false, "(message of", nullptr},
        {"RCPT", "550 no\x07\x1b[2J\x7f\rway\r\n", false, "RCPT TO:<support@tuner.test>",
         "550 no\\x07\\x1B[2J\\x7F\\x0Dway\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SmtpServer server(Replies{{c.key, c.reply}});
        TSmtpSession s = Session(server.Port());
        if (c.credentials) s.user = "u", s.password = "p";
        try {
            SmtpDeliver(s, nullptr);
            ADD_FAILURE() << "delivered";
        } catch (const ETavrinSocketError& e) {
            const std::string log = e.Message;
            const char* shown = c.shown ? c.shown : c.reply;
            EXPECT_EQ(0u, log.find("Connected to 127.0.0.1 port ")) << log;
            EXPECT_EQ(log.size() - strlen(shown), log.rfind(shown)) << log;
            if (c.lastLine) {
                // commandEnd is where the CR LF before the reply starts; searching back from just
                // before it finds the CR LF ahead of the last command line.
                const size_t commandEnd = log.size() - strlen(shown) - 2;
                const size_t last = log.rfind("\r\n", commandEnd - 1);
                EXPECT_EQ(0u, log.compare(last + 2, strlen(c.lastLine), c.lastLine)) << log;
            }
        }
        server.Join();
    }
    // 251 is an accepted recipient.
    SmtpServer server(Replies{{"RCPT", "251 will forward\r\n"}});
    SmtpDeliver(Session(server.Port()), nullptr);
    server.Join();
    EXPECT_EQ("<message>", server.lines.back());
}

// Continuation lines start with "250-". The part after '|' in a script reply comes later, so the
// client must keep reading until the line without a dash.
TEST(SmtpSession, RepliesEndAtTheirFinalLine) {
    // Continuation lines in one burst, and a final line 1.5 s after its
    // continuation: the session goes on, and a later refusal is still seen.
    SmtpServer burst(Replies{{"HELO", "250-one\r\n250-two\r\n250 three\r\n"}});
    SmtpDeliver(Session(burst.Port()), nullptr);
    burst.Join();
    EXPECT_EQ("<message>", burst.lines.back());

    SmtpServer split(Replies{{"HELO", "250-first\r\n|250 last\r\n"}, {"RCPT", "550 refused\r\n"}});
    try {
        SmtpDeliver(Session(split.Port()), nullptr);
        ADD_FAILURE() << "delivered";
    } catch (const ETavrinSocketError& e) {
        EXPECT_NE(std::string::npos, e.Message.find("RCPT TO:<support@tuner.test>\r\n550 refused\r\n"))
            << e.Message;
    }
    split.Join();
    EXPECT_EQ("RCPT TO:<support@tuner.test>", split.lines.back());

    // A connection dropped mid-session fails at once, not at the end of
    // the session's time-out, which is made long for that.
    SmtpServer dropped(Replies{{"MAIL", "CLOSE"}});
    TSmtpSession droppedSession = Session(dropped.Port());
    droppedSession.timeout = 60000;
    const DWORD start = GetTickCount();
    try {
        SmtpDeliver(droppedSession, nullptr);
        ADD_FAILURE() << "delivered";
    } catch (const ETavrinSocketError& e) {
        EXPECT_EQ(0u, e.Message.find("Connection closed by the peer.")) << e.Message;
    }
    EXPECT_LT(GetTickCount() - start, droppedSession.timeout / 2);
    dropped.Join();
}

// The final line of the RSET reply never comes, so the session must end with "Socket timeout."
// between 29.9 s and 45 s.
TEST(SmtpSession, AReplyThatNeverComesTimesOut) {
    SmtpServer server(Replies{{"RSET", "250-part of a reply\r\n|"}});
    TSmtpSession s = Session(server.Port());
    s.timeout = 30000;
    const DWORD start = GetTickCount();
    try {
        SmtpDeliver(s, nullptr);
        ADD_FAILURE() << "delivered";
    } catch (const ETavrinSocketError& e) {
        EXPECT_EQ(0u, e.Message.find("Socket timeout.")) << e.Message;
    }
    const DWORD spent = GetTickCount() - start;
    printf("[ figure ] an unanswered command: %lu ms\n", spent);
    // The time-out is honoured; half as long again stands for a wait that
    // started over, beyond any load's delay.
    EXPECT_GE(spent, 29900u);
    EXPECT_LT(spent, 45000u);
    server.Join();
}

// The server stops reading part-way through a message of some megabytes:
// the client's sends fill the buffers and then wait no longer than the
// time-out.
TEST(SmtpSession, AServerThatStopsReadingFailsWithinTheTimeout) {
    TTempFolder folder;
    std::string bytes(4 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 2654435761u >> 13);
    SmtpServer server;
    // The server stops reading after 100000 bytes, which is far less than the 4 MiB attachment in
    // base64, so the client's sends block.
    server.HoldMessageAfter(100000);
    TSmtpSession s = Session(server.Port());
    s.attachments = {folder.Write("big.bin", bytes)};
    s.timeout = 2000;
    const DWORD start = GetTickCount();
    try {
        SmtpDeliver(s, nullptr);
        ADD_FAILURE() << "delivered";
    } catch (const ETavrinSocketError& e) {
        EXPECT_EQ(0u, e.Message.find("Socket timeout.")) << e.Message;
    }
    const DWORD spent = GetTickCount() - start;
    // Room beyond the time-out for a loaded machine; a send that does not
    // keep to it stays blocked for good.
    EXPECT_GE(spent, 1900u);
    EXPECT_LE(spent, 15000u);
    // Release lets the server read again so that Join can return.
    server.Release();
    server.Join();
}

// The server must see exactly one message and one MAIL FROM, so no line of the text ends DATA or
// starts a command.
TEST(SmtpSession, TheTextCannotEndTheMessageOrCarryLongLines) {
    SmtpServer server;
    TSmtpSession s = Session(server.Port());
    const std::string longLine(2000, 'L');
    s.text = "one\r\n.\r\n..x\r\n.MAIL FROM:<e@f>\r\nRCPT TO:<g@h>\nbare\n.\nend\r" + longLine;
    SmtpDeliver(s, nullptr);
    server.Join();
    EXPECT_EQ(1, std::count(server.lines.begin(), server.lines.end(), "<message>"));
    int mailFrom = 0;
    for (const std::string& line : server.lines) mailFrom += line.compare(0, 10, "MAIL FROM:") == 0;
    EXPECT_EQ(1, mailFrom);
    // Bare LF and lone CR become CR LF, and the 2000-character line is cut into lines of 998, 998
    // and 4 characters.
    const std::string body = "one\r\n.\r\n..x\r\n.MAIL FROM:<e@f>\r\nRCPT TO:<g@h>\r\nbare\r\n.\r\nend\r\n" +
                             longLine.substr(0, 998) + "\r\n" + longLine.substr(998, 998) + "\r\n" +
                             longLine.substr(1996) + "\r\n";
    EXPECT_NE(std::string::npos,
              server.message.find("7bit\r\n\r\n" + body + "--=_xcjvnxkbhvfkxzhfdbvzldjhfv--\r\n"))
        << server.message;
    for (const std::string& line : Lines(server.message)) EXPECT_LE(line.size(), 998u);
}

}  // namespace
