// The SMTP client, the MX lookup and the send step against real servers in
// the network bed (tests/crashreport/bed/bed.sh): aiosmtpd on port 25,
// dnsmasq as the system's DNS server, and a stand-in for the public server
// at 1.1.1.1. Outside the bed every test here is skipped.
#include <gtest/gtest.h>

#include <algorithm>

#include "crashreport/ClientSockets.h"
#include "crashreport/ReportMail.h"
#include "crashreport/SmtpClient.h"
#include "tests/crashreport/LoopbackServers.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/crashreport/bed/BedControl.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const Boundary = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";

// Why a test of that run is skipped here: outside the bed, or in a run of
// another preset; empty in its own run.
std::string NotInRun(const char* preset) {
    return BedPreset() == preset ? std::string()
                                 : std::string("runs in the network bed's \"") + preset + "\" run";
}

TSmtpSession Session() {
    TSmtpSession s;
    s.host = "127.0.0.1";
    s.port = 25;
    s.from = "reporter@tuner.test";
    s.recipient = "support@tuner.test";
    s.subject = "Crash report";
    s.text = "The report\r\nsecond line";
    s.date = "Saturday, December 12, 2026 21:00:00";
    s.timeout = 10000;
    return s;
}

std::vector<std::string> Strings(const TJson& array) {
    std::vector<std::string> out;
    for (const TJson& item : array.items) out.push_back(item.text);
    return out;
}

// The sessions the SMTP servers saw end since the last request: at least
// count of them, waited for within a few seconds.
TJson EndedSessions(int count) {
    return BedRequest("{\"op\": \"sessions\", \"count\": " + std::to_string(count) + ", \"wait_ms\": 5000}");
}

// How often dnsmasq logged the question ("MX name") so far, waiting up to
// half a second for it to reach times (it logs after answering), and what
// the public stand-in was asked since the last request.
struct TDnsSeen {
    int dnsmasq = 0;
    TJson public_;
};
TDnsSeen DnsSeen(const std::string& question, int times = 0) {
    const TJson answer = BedRequest("{\"op\": \"dns\", \"question\": " + JsonString(question) +
                                    ", \"times\": " + std::to_string(times) + ", \"wait_ms\": 500}");
    const std::vector<std::string> questions = Strings(answer["dnsmasq"]);
    return {int(std::count(questions.begin(), questions.end(), question)), answer["public"]};
}

// The server accepts only these credentials.
void ExpectCredentials(const std::string& user, const std::string& password) {
    BedRequest("{\"op\": \"expect\", \"user\": " + JsonString(EncodeBase64(user)) +
               ", \"password\": " + JsonString(EncodeBase64(password)) + "}");
}

TEST(BedSmtp, SessionWithoutCredentialsAsPythonReadsIt) {
    if (const std::string why = NotInRun("local"); !why.empty()) GTEST_SKIP() << why;
    EndedSessions(0);
    TTempFolder folder;
    std::string log = "Exception: EAccessViolation\r\nAddress: 00401000\r\n";
    std::string png = "\x89PNG\r\n\x1A\n";
    for (int i = 0; i < 700; ++i) png += char(i * 37 + (i >> 8));
    TSmtpSession s = Session();
    s.attachments = {folder.Write("report.log", log), folder.Write("Screenshot.png", png)};
    const DWORD start = GetTickCount();
    SmtpDeliver(s, nullptr);
    printf("[ figure ] SMTP session against aiosmtpd, without credentials: %lu ms\n", GetTickCount() - start);

    const TJson sessions = EndedSessions(1)["sessions"];
    ASSERT_EQ(1u, sessions.size());
    const TJson& session = sessions[size_t(0)];
    // No QUIT: the client closes after the message's reply.
    EXPECT_EQ(
        (std::vector<std::string>{"HELO " + std::string(LocalHostName()), "RSET",
                                  "MAIL FROM:<reporter@tuner.test>", "RCPT TO:<support@tuner.test>", "DATA"}),
        Strings(session["commands"]));
    EXPECT_EQ(0u, session["auth"].size());
    ASSERT_EQ(1u, session["mails"].size());
    const TJson& mail = session["mails"][size_t(0)];
    EXPECT_EQ("reporter@tuner.test", mail["mail_from"].text);
    EXPECT_EQ(std::vector<std::string>{"support@tuner.test"}, Strings(mail["rcpt_tos"]));

    std::vector<std::pair<std::string, std::string>> headers;
    for (const TJson& h : mail["headers"].items) headers.push_back({h[size_t(0)].text, h[size_t(1)].text});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Date", "Saturday, December 12, 2026 21:00:00"},
        {"From", "<reporter@tuner.test>"},
        {"Subject", "Crash report"},
        {"To", "<support@tuner.test>"},
        {"Content-Type", std::string("multipart/mixed; boundary=\"") + Boundary + "\";"},
        {"MIME-Version", "1.0"},
        {"X-Priority", "1"},
        {"X-Library", "TavrinLog 4.6.6"},
    };
    EXPECT_EQ(expected, headers);
    EXPECT_EQ("multipart/mixed", mail["content_type"].text);
    EXPECT_EQ(Boundary, mail["boundary"].text);
    EXPECT_EQ(0u, mail["defects"].size()) << "the reader found faults in the message";

    const TJson& parts = mail["parts"];
    ASSERT_EQ(3u, parts.size());
    struct {
        const char* type;
        const char* filename;
        const char* encoding;
        std::string bytes;
    } want[] = {
        {"text/plain", "", "7bit", std::string(s.text) + "\r\n"},
        {"application/octet-stream", "report.log", "base64", log},
        {"image/png", "Screenshot.png", "base64", png},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].type);
        EXPECT_EQ(want[i].type, parts[i]["content_type"].text);
        EXPECT_EQ(want[i].filename, parts[i]["filename"].text);
        EXPECT_EQ(want[i].encoding, parts[i]["transfer_encoding"].text);
        EXPECT_TRUE(want[i].bytes == Base64Decode(parts[i]["payload"].text))
            << "decoded " << Base64Decode(parts[i]["payload"].text).size() << " bytes, the file has "
            << want[i].bytes.size();
    }
}

TEST(BedSmtp, AuthLoginAgainstTheServersCheck) {
    if (const std::string why = NotInRun("local"); !why.empty()) GTEST_SKIP() << why;
    EndedSessions(0);
    // 70 bytes each: their Base64 (96 characters) must stay one line.
    std::string user, password;
    for (int i = 0; i < 70; ++i) user += char('a' + i % 26), password += char('0' + i % 10);
    password[3] = '+', password[40] = '/';
    struct {
        const char* name;
        std::string serverPassword;
        bool delivered;
    } rows[] = {
        {"70-byte credentials", password, true},
        {"a wrong password", "another password", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectCredentials(user, row.serverPassword);
        TSmtpSession s = Session();
        s.user = user;
        s.password = password;
        const DWORD start = GetTickCount();
        try {
            SmtpDeliver(s, nullptr);
            EXPECT_TRUE(row.delivered);
            printf("[ figure ] SMTP session against aiosmtpd, with credentials: %lu ms\n",
                   GetTickCount() - start);
        } catch (const ETavrinSocketError& e) {
            EXPECT_FALSE(row.delivered) << e.Message;
            EXPECT_NE(std::string::npos, e.Message.find("(password)\r\n535 ")) << e.Message;
            for (const AnsiString& secret :
                 {AnsiString(user), AnsiString(password), EncodeBase64(user), EncodeBase64(password)})
                EXPECT_EQ(std::string::npos, e.Message.find(secret)) << e.Message;
        }
        const TJson sessions = EndedSessions(1)["sessions"];
        ASSERT_EQ(1u, sessions.size());
        const TJson& session = sessions[size_t(0)];
        std::vector<std::string> commands = {"EHLO " + std::string(LocalHostName()), "RSET", "AUTH LOGIN"};
        if (row.delivered)
            commands.insert(commands.end(),
                            {"MAIL FROM:<reporter@tuner.test>", "RCPT TO:<support@tuner.test>", "DATA"});
        EXPECT_EQ(commands, Strings(session["commands"]));
        ASSERT_EQ(1u, session["auth"].size());
        const TJson& auth = session["auth"][size_t(0)];
        EXPECT_EQ("LOGIN", auth["mechanism"].text);
        EXPECT_EQ(user, Base64Decode(auth["login"].text));
        EXPECT_EQ(password, Base64Decode(auth["password"].text));
        EXPECT_EQ(row.delivered, auth["success"].boolean);
        EXPECT_EQ(row.delivered ? 1u : 0u, session["mails"].size());
    }
}

// The system's list is the bind-mounted resolv.conf: dnsmasq on 127.0.0.1,
// then the public server.
TEST(BedDns, DnsmasqAnswersThroughTheSystemList) {
    if (const std::string why = NotInRun("local"); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(nullptr, DnsServerOverride);
    EXPECT_EQ((std::vector<AnsiString>{"127.0.0.1", "1.1.1.1"}), GetDnsServers());
    const int before = DnsSeen("MX bed.test").dnsmasq;
    const DWORD start = GetTickCount();
    EXPECT_EQ("mx.bed.test", GetMXServerFromEmail("someone@bed.test", 30000));
    printf("[ figure ] MX lookup through dnsmasq: %lu ms\n", GetTickCount() - start);
    const TDnsSeen seen = DnsSeen("MX bed.test", before + 1);
    EXPECT_EQ(before + 1, seen.dnsmasq) << "dnsmasq was not asked once";
    EXPECT_EQ(0u, seen.public_.size()) << "the public server was asked";

    // dnsmasq's own reply, as it came: the owner a pointer to the question.
    TTavrinClientSocket udp("127.0.0.1", 53, false, 3000);
    udp.Open();
    const AnsiString query = BuildMXQuery("bed.test");
    ASSERT_EQ(int(query.size()), udp.SendText(query));
    const AnsiString reply = udp.ReceiveDatagram();
    const size_t answer = query.size();
    ASSERT_GT(reply.size(), answer + 2);
    EXPECT_EQ(0, reply.compare(12, query.size() - 12, query, 12)) << "the question, repeated";
    EXPECT_EQ("\xC0\x0C", reply.substr(answer, 2)) << "the owner compressed";
    EXPECT_EQ("mx.bed.test", ParseMXReply(reply, "bed.test"));
    EXPECT_EQ("", ParseMXReply(reply, "tuner.test"));
}

// A resolv.conf whose only server is IPv6: Wine lists one empty entry,
// which the list drops, so only the public server (the bed's stand-in at
// 1.1.1.1) is asked.
TEST(BedDns, WithNoSystemServerOnlyThePublicOneIsAsked) {
    if (const std::string why = NotInRun("ipv6only"); !why.empty()) GTEST_SKIP() << why;
    EXPECT_EQ(std::vector<AnsiString>{"1.1.1.1"}, GetDnsServers());
    const int before = DnsSeen("MX tuner.test").dnsmasq;
    const DWORD start = GetTickCount();
    EXPECT_EQ("public-exchange.bed.test", GetMXServerFromEmail("support@tuner.test", 5000));
    printf("[ figure ] MX lookup through the public server's stand-in: %lu ms\n", GetTickCount() - start);
    // Given the time to log a question that came, dnsmasq logged none.
    const TDnsSeen seen = DnsSeen("MX tuner.test", before + 1);
    EXPECT_EQ(before, seen.dnsmasq) << "dnsmasq was asked";
    ASSERT_EQ(1u, seen.public_.size());
    EXPECT_EQ("tuner.test", seen.public_[size_t(0)]["domain"].text);
    EXPECT_EQ(15, int(seen.public_[size_t(0)]["type"].number));
    EXPECT_TRUE(BuildMXQuery("tuner.test") == Base64Decode(seen.public_[size_t(0)]["bytes"].text));
}

// The send step through the pipeline, straight to the recipient's mail
// exchanger: dnsmasq names mx.tuner.test, which the run's hosts file puts
// at 127.0.0.2.
class BedPipeline : public ReporterTest {
protected:
    void SetUp() override {
        ReporterTest::SetUp();
        if (const std::string why = NotInRun("local"); !why.empty()) GTEST_SKIP() << why;
        char saved[MAX_PATH + 1] = {};
        const DWORD n = GetEnvironmentVariableA("TEMP", saved, sizeof saved);
        savedTemp_ = n && n < sizeof saved ? saved : "";
        SetEnvironmentVariableA("TEMP", temp_.Path().c_str());
        ReportSteps.SendReportMail = SendReportMail;
        TTavrinModuleOptions* o = Options();
        o->SetShowExceptionDialog(false);
        o->SetSaveLogFile(false);
        o->SetAppendLogs(false);
        o->SetSendEntireLog(false);
        o->SetAttachScreenshot(false);
        o->SetSMTPShowDialog(false);
        o->SetEMailSendOptions(esoSMTPServer);
        o->SetSMTPHost("not.used.test");
        o->SetSMTPPort(25);
        o->SetSMTPFrom("reporter@tuner.test");
        o->SetSMTPUserID("");
        o->SetSMTPPassword("");
        o->SetEMailAddresses("support@tuner.test");
        o->SetEMailSubject("Crash report");
        o->SetEMailMessage("Please look at this crash.");
        o->SetOutputPath(temp_.Path());
        ClearReportWarning();
    }
    void TearDown() override {
        if (!savedTemp_.empty()) SetEnvironmentVariableA("TEMP", savedTemp_.c_str());
        ReporterTest::TearDown();
    }
    TTempFolder temp_;
    AnsiString savedTemp_;
};

TEST_F(BedPipeline, StraightToTheExchangerDnsmasqNames) {
    EndedSessions(0);
    const int before = DnsSeen("MX tuner.test").dnsmasq;
    EWriteError e("the bed's report");
    ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }, 60000));
    EXPECT_EQ(eeNone, LastInternalErrorCode()) << LastInternalErrorMessage();
    const TJson sessions = EndedSessions(1)["sessions"];
    ASSERT_EQ(1u, sessions.size());
    EXPECT_EQ("127.0.0.2", sessions[size_t(0)]["local"].text) << "not the exchanger's address";
    ASSERT_EQ(1u, sessions[size_t(0)]["mails"].size());
    const TJson& mail = sessions[size_t(0)]["mails"][size_t(0)];
    EXPECT_EQ(std::vector<std::string>{"support@tuner.test"}, Strings(mail["rcpt_tos"]));
    // The message and its line end; the line break after it belongs to the
    // delimiter.
    EXPECT_EQ("Please look at this crash.\r\n", Base64Decode(mail["parts"][size_t(0)]["payload"].text));
    const TDnsSeen seen = DnsSeen("MX tuner.test", before + 1);
    EXPECT_EQ(before + 1, seen.dnsmasq);
    EXPECT_EQ(0u, seen.public_.size());
}

}  // namespace
