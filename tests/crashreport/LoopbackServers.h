// Servers of the crash reporter's mail tests, on threads of the test and on
// loopback addresses only: a scripted SMTP server and a UDP DNS responder,
// with the pieces of DNS wire format the tests build their answers from and
// a Base64 decoder for what the servers received.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crashreport/SocketHandle.h"

// A socket of the given type (SOCK_STREAM, SOCK_DGRAM) for the test's own
// servers, with Windows Sockets started for them first: the reporter
// starts its library only when it first sends.
SOCKET NewSocket(int type);
sockaddr_in Loopback(uint16_t port, const char* address = "127.0.0.1");
uint16_t BoundPort(SOCKET s);
bool Readable(SOCKET s, DWORD ms);
void SendAll(SOCKET s, const std::string& text);

using Replies = std::map<std::string, std::string>;

// A scripted SMTP server on a loopback address, serving one connection
// after another until Join. Each step of the dialogue has a reply, keyed
// HELO, EHLO, RSET, AUTH, USER, PASS, MAIL, RCPT, DATA and END (the end of
// the message), or GREETING; a key may also be a whole command line, and
// "<n>:" before a key limits it to the n-th session (from 1). In a reply,
// "|" is a pause of 1.5 s, "~" waits until Release (at most 20 s), and
// CLOSE drops the connection instead of answering. It records every line
// and each message as received, with its stuffed periods removed.
class SmtpServer {
public:
    explicit SmtpServer(Replies replies = {}, const char* address = "127.0.0.1", uint16_t port = 0);
    ~SmtpServer();
    uint16_t Port() const { return port_; }
    // Stops taking connections once the one being served has ended.
    void Join();
    // Ends a "~" wait.
    void Release();
    // Stops reading the first message, as a "~" wait, once that many of its
    // bytes are in: the client's sends then block part-way.
    void HoldMessageAfter(size_t bytes) { holdMessageAfter_ = bytes; }
    // Whether a reply waits at a "~" now.
    bool Holding() const { return holding_; }

    // After Join: the lines the client sent (each message as one entry
    // "<message>"), every message, the last one, the number of sessions.
    std::vector<std::string> lines;
    std::vector<std::string> messages;
    std::string message;
    int sessions = 0;
    bool connected = false;

private:
    std::string Reply(const std::string& line, const std::string& key, const char* fallback) const;
    bool Answer(SOCKET s, const std::string& reply);
    void Run();
    void Serve(SOCKET s);

    Replies replies_;
    TSocketHandle listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> holding_{false};
    std::atomic<size_t> holdMessageAfter_{0};
    HANDLE released_;
    std::thread thread_;
};

// A UDP responder on a loopback address: records each datagram and answers
// it with what the script gives (nothing for an empty answer), until it goes.
class DnsResponder {
public:
    explicit DnsResponder(std::function<std::string(const std::string&)> answer,
                          const char* address = "127.0.0.1", uint16_t port = 0);
    ~DnsResponder();
    uint16_t Port() const { return port_; }
    std::vector<std::string> Received();
    // Sends the datagram ahead of every answer from now on.
    void SendFirst(const std::string& datagram);

private:
    void Run();
    TSocketHandle socket_;
    std::function<std::string(const std::string&)> answer_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::string first_;
    std::thread thread_;
};

// What a Base64 text stands for; bytes outside the alphabet are skipped.
std::string Base64Decode(const std::string& text);

// DNS messages byte by byte.
namespace dnswire {

std::string Bytes(std::initializer_list<int> bytes);
std::string Word(int w);
// A name written out in labels, ending with the zero byte.
std::string Name(const std::string& dotted);
std::string Header(int flags, int qd, int an, int ns = 0, const char* id = "AA");
std::string Question(const std::string& domain, int type = 15);
std::string Record(const std::string& owner, int type, const std::string& data);
// A pointer to the question's name.
extern const std::string QName;
// The domain a query asks for ("" when it cannot be read).
std::string QueryDomain(const std::string& query);
// The answer to a query: one MX record naming exchange, or, for an empty
// exchange, "no such domain".
std::string MXAnswer(const std::string& query, const std::string& exchange);

}  // namespace dnswire
