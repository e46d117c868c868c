// The client sockets and the MX lookup against real servers on 127.0.0.1:
// TCP peers and DNS responders run on threads of this test.
#include "crashreport/ClientSockets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/crashreport/LoopbackServers.h"

namespace {

using namespace dnswire;

// A TCP listener on 127.0.0.1 whose one connection is served by a script on
// a thread; every wait of the script has a limit.
class TcpPeer {
public:
    // Port 0 lets the system choose a free port, and BoundPort reads back the one it chose, so
    // peers in separate tests or loop passes never compete for a port.
    explicit TcpPeer(int backlog = 5) : listener_(NewSocket(SOCK_STREAM)) {
        const sockaddr_in a = Loopback(0);
        bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
        listen(listener_.Get(), backlog);
        port_ = BoundPort(listener_.Get());
    }
    // Joining here keeps the script's thread, which uses this object's listener, from running on
    // after the peer is gone; a test that skips Join still waits for the script.
    ~TcpPeer() {
        if (thread_.joinable()) thread_.join();
    }
    uint16_t Port() const { return port_; }
    SOCKET Listener() const { return listener_.Get(); }

    // Accepts one connection (within 5 s) and runs the script on it.
    void Serve(std::function<void(SOCKET)> script) {
        // The script is copied into the thread, but this is captured by pointer, so the peer must
        // outlive the thread; the destructor's join ensures that.
        thread_ = std::thread([this, script] {
            // With no client within 5 s the thread ends without accepting, so a test whose client
            // never connects still finishes.
            if (!Readable(listener_.Get(), 5000)) return;
            TSocketHandle peer(accept(listener_.Get(), nullptr, nullptr));
            script(peer.Get());
        });
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    TSocketHandle listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Reads until the client closes or the limit passes.
std::string ReadAll(SOCKET s, DWORD limitMs) {
    std::string bytes;
    // The difference of two tick counts is unsigned, so the limit still holds when GetTickCount
    // wraps between the readings.
    const DWORD start = GetTickCount();
    char buffer[4096];
    while (GetTickCount() - start < limitMs) {
        // Waiting 50 ms at a time lets the loop check its limit even while the client sends
        // nothing.
        if (!Readable(s, 50)) continue;
        const int got = recv(s, buffer, sizeof buffer, 0);
        // Zero is an orderly close by the client and a negative value a failure; both end the read
        // with the bytes gathered so far.
        if (got <= 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// Holds the connection open until the client closes it or the limit passes.
void HoldOpen(SOCKET s, DWORD limitMs) { ReadAll(s, limitMs); }

// Keeps what the socket's events report, so a test can check it after the client is gone.
class TEvents : public TObject {
public:
    void Sent(TObject*, int bytes, int total) { sent.push_back({bytes, total}); }
    void Failed(TObject* sender, int code, const AnsiString& message) {
        errorSender = sender;
        errorCode = code;
        errorMessage = message;
    }
    std::vector<std::pair<int, int>> sent;
    TObject* errorSender = nullptr;
    int errorCode = 0;
    AnsiString errorMessage;
};

// When s is shorter than prefix, compare uses only s's length, the results differ, and the answer
// is false.
bool StartsWith(const AnsiString& s, const AnsiString& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(ClientSocket, SendTextGoesInPiecesAndReportsEachPiece) {
    TcpPeer peer;
    std::string received;
    peer.Serve([&](SOCKET s) { received = ReadAll(s, 5000); });
    std::string text(2500, '\0');
    // i * 7 + 3 runs through all 256 byte values, zero included, because 7 and 256 share no
    // factor, so a lost or reordered piece shows in the comparison below.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char(i * 7 + 3);
    TEvents events;
    {
        TTavrinClientSocket client("127.0.0.1", peer.Port(), true, 2000);
        client.OnSent = TSocketSendEvent::Of<&TEvents::Sent>(&events);
        client.Open();
        EXPECT_TRUE(client.Connected());
        // The log holds one line for the connection, ended by CR LF.
        EXPECT_EQ(Format("Connected to 127.0.0.1 port %d", int(peer.Port())) + "\r\n", client.Log());
        // SendText returns the number of bytes it sent, here the whole 2500.
        EXPECT_EQ(2500, client.SendText(text));
    }  // the destructor closes, so the peer's read ends
    peer.Join();
    // Three events for one text, each carrying 2500, the text's whole length, as its second
    // figure.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1025, 2500}, {2049, 2500}, {2501, 2500}}), events.sent);
    EXPECT_TRUE(received == text);
}

// A peer that takes 1 KB every 200 ms never keeps one piece waiting for the
// time-out; the whole text must still go within it.
TEST(ClientSocket, SendTextToASlowReaderEndsWithinTheTimeout) {
    TcpPeer peer;
    const int small = 2048;
    // The listener's buffer size is set before the connection exists, so the accepted socket takes
    // it too; with the client's small send buffer below, little can wait in buffers and the peer's
    // pace governs the send.
    setsockopt(peer.Listener(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
    peer.Serve([](SOCKET s) {
        const DWORD start = GetTickCount();
        char buffer[1024];
        while (GetTickCount() - start < 60000) {
            Sleep(200);
            if (recv(s, buffer, sizeof buffer, 0) <= 0) break;  // the client went
        }
    });
    TTavrinClientSocket client("127.0.0.1", peer.Port(), true, 2000);
    client.Open();
    setsockopt(client.Handle(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
    const DWORD start = GetTickCount();
    try {
        // 400 KB at 1 KB per 200 ms would take 80 s, far past the 2 s time-out, so the send must
        // fail.
        client.SendText(std::string(400 * 1024, 's'));
        ADD_FAILURE() << "all sent";
    } catch (const ETavrinSocketError& e) {
        EXPECT_TRUE(StartsWith(e.Message, "Socket timeout.")) << e.Message;
    }
    const DWORD spent = GetTickCount() - start;
    printf("[ figure ] 400 KB to a peer reading 5 KB/s, time-out 2 s: %lu ms\n", spent);
    // 1900 instead of 2000 allows for the coarse resolution of GetTickCount.
    EXPECT_GE(spent, 1900u);
    // A time-out held for each piece alone would let the text take 80 s.
    EXPECT_LT(spent, 30000u) << "the time-out held for each piece, not for the whole text";
    if (client.Connected()) client.Close();
    peer.Join();
}

// What the peer does after accepting, and what reading the reply must give.
struct ReceiveCase {
    const char* name;
    std::function<void(SOCKET)> peer;
    uint32_t timeout;
    // Exactly one of reply and message is set in each case: the text the read returns, or the
    // start of the error it raises.
    const char* reply;  // null: an error starting with message
    const char* message;
    // Zero where the read may end at once, because the peer closes or floods.
    DWORD minMs;  // the time-out, where the read must wait for it
};

TEST(ClientSocket, ReceiveFullTextEndsWithinTheTimeout) {
    const ReceiveCase cases[] = {
        {"a reply, then a second of quiet",
         [](SOCKET s) {
             send(s, "220 ready\r\n", 11, 0);
             // The case expects the read to take at least 950 ms, so after the reply arrives the
             // read waits for a second of quiet before it returns.
             HoldOpen(s, 4000);
         },
         5000, "220 ready\r\n", nullptr, 950},
        {"a silent peer", [](SOCKET s) { HoldOpen(s, 4000); }, 1000, nullptr, "Socket timeout.", 950},
        {"a byte every 500 ms",
         [](SOCKET s) {
             const DWORD start = GetTickCount();
             while (GetTickCount() - start < 8000) {
                 if (send(s, "x", 1, 0) != 1) break;
                 // Readable paces the bytes 500 ms apart and ends the loop once the client closes
                 // or sends.
                 if (Readable(s, 500)) break;  // the client went
             }
         },
         1500, nullptr, "Socket timeout.", 1400},
        {"a peer that closes", [](SOCKET) {}, 5000, nullptr, "Connection closed by the peer.", 0},
        {"a reply over 64 KB",
         [](SOCKET s) {
             const std::string flood(70000, 'f');
             send(s, flood.data(), int(flood.size()), 0);
             HoldOpen(s, 4000);
         },
         5000, nullptr, "The reply is longer than 65536 bytes.", 0},
    };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TcpPeer peer;
        peer.Serve(c.peer);
        TTavrinClientSocket client("127.0.0.1", peer.Port(), true, c.timeout);
        client.Open();
        const DWORD start = GetTickCount();
        try {
            const AnsiString reply = client.ReceiveFullText();
            EXPECT_TRUE(c.reply) << "unexpected reply " << reply;
            if (c.reply) {
                EXPECT_EQ(c.reply, reply);
            }
        } catch (const ETavrinSocketError& e) {
            EXPECT_FALSE(c.reply) << e.Message;
            if (!c.reply) {
                EXPECT_TRUE(StartsWith(e.Message, c.message)) << e.Message;
            }
            // Whatever the cause, every error text ends with the socket's log, which starts with
            // the connection line.
            EXPECT_NE(AnsiString::npos, e.Message.find("\r\nSocket log:\r\nConnected to 127.0.0.1"))
                << e.Message;
        }
        const DWORD spent = GetTickCount() - start;
        printf("[ figure ] reply read, %s: %lu ms\n", c.name, spent);
        EXPECT_GE(spent, c.minMs);
        // Close only while still connected, since a failing read may already have ended the
        // connection.
        if (client.Connected()) client.Close();
        peer.Join();
    }
}

// Whether every control byte of the text stands in a CR LF pair.
bool OnlyLineEndsAreControls(const AnsiString& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        // A CR counts as a line end only when an LF follows it; a lone CR, even as the last byte,
        // fails the next test.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// The peer's bytes reach error texts capped at the reply's limit exactly and
// with control bytes shown as "\xHH".
TEST(ClientSocket, ErrorTextsAreCappedAndPrintable) {
    const struct {
        const char* name;
        std::string sent;
        const char* shown;  // what the error text holds of it (null: only the checks)
    } cases[] = {
        {"200 KB of letters", std::string(200000, 'f'), nullptr},
        {"200 KB of control bytes", std::string(200000, '\x01'), nullptr},
        {"control bytes in a reply", std::string("550 no\x07\x1b[2J") + '\0' + " way\r\nbare\nlf\r",
         "550 no\\x07\\x1B[2J\\x00 way\r\nbare\\x0Alf\\x0D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcpPeer peer;
        peer.Serve([&](SOCKET s) {
            SendAll(s, c.sent);
            HoldOpen(s, 4000);
        });
        TTavrinClientSocket client("127.0.0.1", peer.Port(), true, 3000);
        client.Open();
        AnsiString message;
        try {
            client.ReceiveFullText();
            // Should the read return, Error raises, so message holds an error text in every case.
            client.Error("Refused.");
        } catch (const ETavrinSocketError& e) {
            message = e.Message;
        }
        EXPECT_TRUE(OnlyLineEndsAreControls(message)) << message.substr(0, 200);
        EXPECT_LE(message.size(), MaxSocketErrorText);
        // For the letters case the count of 'f' must be exactly MaxSocketReply: the cap keeps that
        // many of the peer's bytes, no more and no fewer.
        if (c.sent[0] == 'f') {
            EXPECT_EQ(MaxSocketReply, size_t(std::count(message.begin(), message.end(), 'f')));
        }
        if (c.shown) {
            EXPECT_NE(AnsiString::npos, message.find(c.shown)) << message;
        }
        if (client.Connected()) client.Close();
        peer.Join();
    }
}

TEST(ClientSocket, ErrorsReachOnErrorAndQuietErrorsAbandon) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "raising");
        TcpPeer peer;
        // The empty script returns at once, so the read meets a connection the peer has closed.
        peer.Serve([](SOCKET) {});
        TEvents events;
        TTavrinClientSocket client("127.0.0.1", peer.Port(), true, 3000);
        client.OnError = TSocketErrorEvent::Of<&TEvents::Failed>(&events);
        client.SetQuietErrors(quiet);
        client.Open();
        bool raised = false, abandoned = false;
        try {
            client.ReceiveFullText();
        } catch (const ETavrinSocketError& e) {
            raised = true;
            EXPECT_EQ(events.errorMessage, e.Message);
        } catch (const EAbort&) {
            abandoned = true;
        }
        // Quiet errors end in EAbort instead of ETavrinSocketError, yet OnError is called in both
        // modes with the same sender, code and text.
        EXPECT_EQ(quiet, abandoned);
        EXPECT_EQ(!quiet, raised);
        EXPECT_EQ(&client, events.errorSender);
        EXPECT_EQ(-1, events.errorCode);
        EXPECT_TRUE(StartsWith(events.errorMessage, "Connection closed by the peer.\r\nSocket log:\r\n"))
            << events.errorMessage;
        // After either kind of error the client is no longer connected.
        EXPECT_FALSE(client.Connected());
        peer.Join();
    }
}

// An empty host is this machine, and 0.0.0.0 reaches it too: neither may
// connect, and no socket is made for them.
TEST(ClientSocket, OpenRefusesAHostThatDoesNotResolve) {
    TcpPeer peer;
    for (const char* host : {"", "0.0.0.0"}) {
        SCOPED_TRACE(host);
        TTavrinClientSocket client(host, peer.Port(), true, 2000);
        try {
            client.Open();
            ADD_FAILURE() << "connected";
        } catch (const ETavrinSocketError& e) {
            EXPECT_EQ(Format("Cannot resolve the host \"%s\".", host), e.Message);
        }
        EXPECT_FALSE(client.Connected());
        // A host that does not resolve leaves no socket, so Handle stays INVALID_SOCKET.
        EXPECT_EQ(INVALID_SOCKET, client.Handle());
    }
    // Had either client tried to connect, the listener would have become readable within 300 ms.
    EXPECT_FALSE(Readable(peer.Listener(), 300)) << "the listener saw a connection";
}

TEST(ClientSocket, ConnectToAFullBacklogTimesOut) {
    // A backlog of 0 asks for the shortest queue the system allows, which the four connections
    // below fill.
    TcpPeer peer(0);
    // Connections nobody accepts fill the listener's queue.
    std::vector<std::unique_ptr<TSocketHandle>> waiting;
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_unique<TSocketHandle>(NewSocket(SOCK_STREAM));
        u_long nonBlocking = 1;
        // Non-blocking connects return at once, and no one accepts them, so they stay queued.
        ioctlsocket(s->Get(), FIONBIO, &nonBlocking);
        const sockaddr_in a = Loopback(peer.Port());
        connect(s->Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
        waiting.push_back(std::move(s));
    }
    // The pause lets the pending connections reach the queue before the client tries.
    Sleep(200);
    TTavrinClientSocket client("127.0.0.1", peer.Port(), true, 1000);
    const DWORD start = GetTickCount();
    try {
        client.Open();
        ADD_FAILURE() << "connected";
    } catch (const ETavrinSocketError& e) {
        EXPECT_TRUE(StartsWith(e.Message, "Connection error: \"")) << e.Message;
    }
    const DWORD spent = GetTickCount() - start;
    printf("[ figure ] connect to a full backlog, time-out 1 s: %lu ms\n", spent);
    // A connect that fails against a full queue must still have waited about the 1000 ms time-out.
    EXPECT_GE(spent, 950u);
    EXPECT_FALSE(client.Connected());
}

// ---------------------------------------------------------------------------
// The MX lookup
// ---------------------------------------------------------------------------

// "mail.example": "example" stands at offset 17.
const std::string Example = Bytes({0xC0, 17});

// The preference case: 20 first, then 10; the first exchange's tail
// is compressed into the question.
std::string GoodReply() {
    // The expected host is mx2.example, the first answer's exchange, though its preference 20 is
    // above the second's 10; the second exchange ends in QName and reads mx1.mail.example.
    return Header(0x8180, 1, 2) + Question("mail.example") +
           Record(QName, 15, Word(20) + Bytes({3, 'm', 'x', '2'}) + Example) +
           Record(QName, 15, Word(10) + Bytes({3, 'm', 'x', '1'}) + QName);
}
// 50 bytes: 12 of header, 18 of question (14 for mail.example's labels, 4 for type and class), 12
// of the record's fixed part, then 2 of preference, 4 for the label mx2 and 2 for the pointer
// Example.
const size_t FirstAnswerEnd = 12 + 18 + 12 + 2 + 4 + 2;

TEST(MXLookup, QueriesAreBuiltOrRefused) {
    // The root's zero byte, then type 15 (MX) and class 1, each as two bytes.
    const std::string tail = Bytes({0, 0, 0x0F, 0, 1});
    // Identifier "AA", flags 0x0100 asking for recursion, one question and no other records.
    const std::string header = Bytes({'A', 'A', 1, 0, 0, 1, 0, 0, 0, 0, 0, 0});
    struct {
        const char* domain;
        std::string name;  // empty: refused
    } cases[] = {
        {"mail.example", Bytes({4, 'm', 'a', 'i', 'l', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e'})},
        {"mail.example.", Bytes({4, 'm', 'a', 'i', 'l', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e'})},
        {"", ""},
        {".", ""},
        {"a..example", ""},
        {".example", ""},
        {"example..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        // A trailing dot is accepted, while an empty name, a lone dot and any empty label are
        // refused with an empty string.
        EXPECT_EQ(c.name.empty() ? std::string() : header + c.name + tail, BuildMXQuery(c.domain));
    }
    const std::string part63(63, 'a'), part64(64, 'a');
    // 63 bytes is the longest label a query takes; 64 is refused.
    EXPECT_EQ(header + char(63) + part63 + Bytes({4, 't', 'e', 's', 't'}) + tail,
              BuildMXQuery(part63 + ".test"));
    EXPECT_EQ("", BuildMXQuery(part64 + ".test"));
    // Three labels of 63 and one of 61 plus three dots make 253 characters, the longest name
    // built; one more character is refused.
    std::string name253 = part63 + "." + part63 + "." + part63 + "." + std::string(61, 'b');
    ASSERT_EQ(253u, name253.size());
    EXPECT_NE("", BuildMXQuery(name253));
    EXPECT_EQ("", BuildMXQuery(name253 + "c"));
}

TEST(MXLookup, RepliesGiveTheFirstExchangeOfOurQuestionOnly) {
    const std::string mx = Bytes({2, 'm', 'x'});
    // The exchange starts two bytes in, after the preference. A pointer to exchangeAt + 2 thus
    // points at itself, a pair at +2 and +4 point at each other, a label at +2 with a pointer at
    // +4 loops back to it, and a pointer to +4 points forward; each must give no host.
    const size_t exchangeAt = 12 + 18 + 12;  // the first record's data
    struct {
        const char* name;
        std::string reply;
        const char* host;
    } cases[] = {
        {"preference 20 before 10, tail in the question", GoodReply(), "mx2.example"},
        {"question in other case",
         Header(0x8180, 1, 1) + Question("MAIL.Example") + Record(QName, 15, Word(10) + mx + QName),
         "mx.MAIL.Example"},
        {"owner written out in full",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(Name("mail.example"), 15, Word(10) + mx + Example),
         "mx.example"},
        {"CNAME before the MX",
         Header(0x8180, 1, 2) + Question("mail.example") + Record(QName, 5, Name("other.example")) +
             Record(QName, 15, Word(10) + mx + Example),
         "mx.example"},
        {"pointer to itself",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15, Word(10) + Bytes({0xC0, int(exchangeAt + 2)})),
         ""},
        {"two pointers to each other",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15, Word(10) + Bytes({0xC0, int(exchangeAt + 4), 0xC0, int(exchangeAt + 2)})),
         ""},
        {"a label, then a pointer back to it",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15, Word(10) + Bytes({1, 'a', 0xC0, int(exchangeAt + 2)})),
         ""},
        {"pointer forward",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15, Word(10) + Bytes({0xC0, int(exchangeAt + 4)}) + mx + Bytes({0})),
         ""},
        {"pointer past the end",
         Header(0x8180, 1, 1) + Question("mail.example") + Record(QName, 15, Word(10) + Bytes({0xC0, 0xF0})),
         ""},
        {"length byte 64",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15, Word(10) + Bytes({64}) + std::string(64, 'a') + '\0'),
         ""},
        {"length byte 191",
         Header(0x8180, 1, 1) + Question("mail.example") + Record(QName, 15, Word(10) + Bytes({191, 'a', 0})),
         ""},
        {"a name of 300 bytes",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15,
                    Word(10) +
                        Name(std::string(60, 'a') + "." + std::string(60, 'b') + "." + std::string(60, 'c') +
                             "." + std::string(60, 'd') + "." + std::string(55, 'e'))),
         ""},
        {"wrong identifier",
         Header(0x8180, 1, 1, 0, "AB") + Question("mail.example") +
             Record(QName, 15, Word(10) + mx + Example),
         ""},
        {"QR clear",
         Header(0x0180, 1, 1) + Question("mail.example") + Record(QName, 15, Word(10) + mx + Example), ""},
        {"no such domain, with an SOA record",
         Header(0x8183, 1, 0, 1) + Question("mail.example") +
             Record(Example, 6, Name("ns.example") + Name("admin.example") + std::string(20, '\1')),
         ""},
        {"another question",
         Header(0x8180, 1, 1) + Question("post.example") + Record(QName, 15, Word(10) + mx + Example), ""},
        {"question of another type",
         Header(0x8180, 1, 1) + Question("mail.example", 1) + Record(QName, 15, Word(10) + mx + Example), ""},
        {"data length past the end",
         Header(0x8180, 1, 1) + Question("mail.example") + QName + Word(15) + Word(1) +
             Bytes({0, 0, 0x0E, 0x10}) + Word(40) + Word(10) + Name("mx.example"),
         ""},
        {"no answers", Header(0x8180, 1, 0) + Question("mail.example"), ""},
        {"an answer for another domain",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(Name("post.example"), 15, Word(10) + mx + Example),
         ""},
        {"an answer for another domain, then ours",
         Header(0x8180, 1, 2) + Question("mail.example") +
             Record(Name("post.example"), 15, Word(10) + Bytes({5, 'o', 't', 'h', 'e', 'r'}) + Example) +
             Record(QName, 15, Word(20) + mx + Example),
         "mx.example"},
        {"a hyphen and digits",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15, Word(10) + Bytes({4, 'm', 'x', '-', '1'}) + Example),
         "mx-1.example"},
        {"a dot inside a label",
         Header(0x8180, 1, 1) + Question("mail.example") +
             Record(QName, 15, Word(10) + Bytes({4, 'm', 'x', '.', 'a'}) + Example),
         ""},
    };
    // Record types 15, 5 and 6 are MX, CNAME and SOA; flags 0x8183 carry the name-error code, and
    // a cleared top bit (0x0180) marks a query, not a reply. The 300-byte name is 299 characters,
    // past the 253 BuildMXQuery accepts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.host, ParseMXReply(c.reply, "mail.example"));
    }
    // Bytes no host name holds.
    for (const char bad : {'\r', '\n', '\0', '_', ' ', '\xE9'}) {
        SCOPED_TRACE(int(uint8_t(bad)));
        // The bad byte sits inside the label mx?, so the exchange would be mx?.example.
        const std::string reply = Header(0x8180, 1, 1) + Question("mail.example") +
                                  Record(QName, 15, Word(10) + Bytes({3, 'm', 'x', uint8_t(bad)}) + Example);
        EXPECT_EQ("", ParseMXReply(reply, "mail.example"));
    }
    // Every cut of the good reply: the host only once its first answer is whole.
    const std::string good = GoodReply();
    // For every prefix of the good reply the host appears only from FirstAnswerEnd on; the missing
    // second record does not matter.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(length >= FirstAnswerEnd ? "mx2.example" : "",
                  ParseMXReply(good.substr(0, length), "mail.example"));
    }
}

// The responder gives this reply to any query, whatever it asks.
std::string AnswerGood(const std::string&) { return GoodReply(); }

// A pass of seconds: the answer comes at once, and a loaded machine must not
// make the lookup ask again.
constexpr uint32_t RoomyPassMs = 3000;

TEST(MXLookup, AsksTheServersOverUdp) {
    DnsResponder server(AnswerGood);
    EXPECT_EQ("mx2.example",
              GetMXServerFromServers("someone@mail.example", RoomyPassMs, {"127.0.0.1"}, server.Port()));
    EXPECT_EQ("mx2.example",
              GetMXServerFromServers("mail.example", RoomyPassMs, {"127.0.0.1"}, server.Port()));
    const std::vector<std::string> seen = server.Received();
    ASSERT_EQ(2u, seen.size());
    // Both the address form and the bare domain send this same query, which matches the one
    // BuildMXQuery builds for mail.example.
    const std::string query = Bytes({'A', 'A', 1, 0,   0,   1,   0,   0,   0,   0,   0, 0, 4,    'm', 'a',
                                     'i', 'l', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0, 0, 0x0F, 0,   1});
    EXPECT_EQ(query, seen[0]);
    EXPECT_EQ(query, seen[1]);

    // Domains no query can name are refused before anything is sent.
    for (const char* address : {"a@", "a@x..example", "a@.",
                                "a@"
                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.test"}) {
        SCOPED_TRACE(address);
        // The domain in the expected error is the text after the @.
        const AnsiString domain = strchr(address, '@') + 1;
        try {
            GetMXServerFromServers(address, RoomyPassMs, {"127.0.0.1"}, server.Port());
            ADD_FAILURE() << "resolved";
        } catch (const ETavrinSocketError& e) {
            EXPECT_EQ(Format("Cannot resolve the \"%s\" MX record.", domain), e.Message);
        }
    }
    // The pause gives any query sent by a refused lookup time to arrive; the count must stay at
    // the two from before.
    Sleep(100);
    EXPECT_EQ(2u, server.Received().size());
}

// A stray datagram ahead of the answer is read past, within the pass.
TEST(MXLookup, AStrayReplyBeforeTheAnswerIsPassedOver) {
    DnsResponder server(AnswerGood);
    for (const std::string& stray : {Header(0x8180, 1, 1, 0, "AB") + Question("mail.example") +
                                         Record(QName, 15, Word(10) + Bytes({1, 'x'}) + Example),
                                     std::string("junk")}) {
        // The stray datagram goes out before the answer: first a reply with another identifier,
        // then four bytes of junk.
        server.SendFirst(stray);
        EXPECT_EQ("mx2.example",
                  GetMXServerFromServers("a@mail.example", RoomyPassMs, {"127.0.0.1"}, server.Port()));
    }
    // Two queries for two lookups: the stray did not make the lookup ask again.
    EXPECT_EQ(2u, server.Received().size()) << "one query each";
}

// Servers on other loopback addresses share the good one's port: silent
// ones, and one where nothing listens; a server whose client fails at once
// is 0.0.0.0, which the client refuses to open.
TEST(MXLookup, EachServerIsAskedInEveryPass) {
    // The silent responders answer nothing on other loopback addresses with the same port, and
    // nothing listens on 127.0.0.3.
    DnsResponder good(AnswerGood);
    DnsResponder silent([](const std::string&) { return std::string(); }, "127.0.0.2", good.Port());
    DnsResponder silentToo([](const std::string&) { return std::string(); }, "127.0.0.4", good.Port());
    struct {
        const char* name;
        std::vector<AnsiString> servers;
        const char* host;  // null: the lookup fails with error
        DWORD minMs;       // every silent server's passes
        const char* error;
    } cases[] = {
        {"a good server", {"127.0.0.1"}, "mx2.example", 0, nullptr},
        {"a silent server first", {"127.0.0.2", "127.0.0.1"}, "mx2.example", 30, nullptr},
        {"nothing listening first", {"127.0.0.3", "127.0.0.1"}, "mx2.example", 0, nullptr},
        {"a failing server first", {"0.0.0.0", "127.0.0.1"}, "mx2.example", 0, nullptr},
        // Five passes of 36, 86, 136, 186 and 236 ms for each server.
        {"nothing answers",
         {"127.0.0.2", "127.0.0.4"},
         nullptr,
         1300,
         "Cannot resolve the \"mail.example\" MX record."},
        {"nothing answers, one server failing",
         {"127.0.0.2", "0.0.0.0"},
         nullptr,
         600,
         "Cannot resolve the \"mail.example\" MX record.\r\nCannot resolve the host \"0.0.0.0\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD start = GetTickCount();
        try {
            // A pass of 30 ms keeps the waits on silent servers short and measurable.
            const AnsiString host = GetMXServerFromServers("a@mail.example", 30, c.servers, good.Port());
            EXPECT_TRUE(c.host) << host;
            if (c.host) {
                EXPECT_EQ(c.host, host);
            }
        } catch (const ETavrinSocketError& e) {
            EXPECT_FALSE(c.host) << e.Message;
            if (!c.host) {
                EXPECT_EQ(c.error, e.Message);
            }
        }
        const DWORD spent = GetTickCount() - start;
        printf("[ figure ] MX lookup, %s: %lu ms\n", c.name, spent);
        EXPECT_GE(spent, c.minMs);
    }
}

TEST(MXLookup, TheServerListEndsWithThePublicServer) {
    const std::vector<AnsiString> servers = GetDnsServers();
    ASSERT_FALSE(servers.empty());
    EXPECT_EQ("1.1.1.1", servers.back());
    for (const AnsiString& server : servers) {
        EXPECT_FALSE(server.empty());
        EXPECT_NE("0.0.0.0", server);
    }
}

}  // namespace
