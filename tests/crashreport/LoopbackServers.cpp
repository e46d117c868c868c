// The loopback servers of the crash reporter's mail tests (see LoopbackServers.h).
#include "tests/crashreport/LoopbackServers.h"

SOCKET NewSocket(int type) {
    // The static initializer starts Windows Sockets once per process, on the first call; if that
    // fails, every later call returns INVALID_SOCKET and no new start is tried.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(0x0101, &data) == 0;
    }();
    return started ? socket(AF_INET, type, 0) : INVALID_SOCKET;
}

sockaddr_in Loopback(uint16_t port, const char* address) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(address);
    a.sin_port = htons(port);
    return a;
}

// With port 0 given to bind, the system picks a free port, and this reads back which one the
// socket got.
uint16_t BoundPort(SOCKET s) {
    sockaddr_in a{};
    int size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

bool Readable(SOCKET s, DWORD ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // The wait is split into seconds and microseconds, e.g. 1500 ms becomes 1 s and 500000 µs; a
    // timeout and an error both give false.
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

void SendAll(SOCKET s, const std::string& text) { send(s, text.data(), int(text.size()), 0); }

// --- SMTP ---------------------------------------------------------------------------------

SmtpServer::SmtpServer(Replies replies, const char* address, uint16_t port)
    : replies_(std::move(replies)),
      listener_(NewSocket(SOCK_STREAM)),
      released_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Binding, listening and reading the port all happen before the thread starts, so Port() is
    // valid once the constructor returns and Run finds a listening socket.
    const sockaddr_in a = Loopback(port, address);
    bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    listen(listener_.Get(), 5);
    port_ = BoundPort(listener_.Get());
    thread_ = std::thread([this] { Run(); });
}

SmtpServer::~SmtpServer() {
    // Releasing first ends any "~" wait, so the join is not held up to 20 s; the event is closed
    // only after the thread that waits on it has ended.
    Release();
    Join();
    CloseHandle(released_);
}

void SmtpServer::Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SmtpServer::Release() { SetEvent(released_); }

std::string SmtpServer::Reply(const std::string& line, const std::string& key, const char* fallback) const {
    // The lookup tries the session's whole line, the whole line, the session's key, then the key:
    // in session 2, "MAIL FROM:<a>" tries "2:MAIL FROM:<a>", "MAIL FROM:<a>", "2:MAIL", "MAIL",
    // then the fallback.
    const std::string session = std::to_string(sessions) + ":";
    for (const std::string& k : {session + line, line, session + key, key}) {
        const auto found = replies_.find(k);
        if (found != replies_.end()) return found->second;
    }
    return fallback;
}

// False when the connection is to be dropped.
bool SmtpServer::Answer(SOCKET s, const std::string& reply) {
    // CLOSE counts only as the whole reply; the caller then returns and the connection is dropped.
    if (reply == "CLOSE") return false;
    size_t start = 0;
    // The markers themselves are never sent: "250-a|250 b" sends "250-a", sleeps 1.5 s, then sends
    // "250 b". The event is manual-reset, so after one Release every later "~" returns at once.
    for (size_t at; (at = reply.find_first_of("|~", start)) != std::string::npos; start = at + 1) {
        SendAll(s, reply.substr(start, at - start));
        if (reply[at] == '|') {
            Sleep(1500);
        } else {
            holding_ = true;
            WaitForSingleObject(released_, 20000);
            holding_ = false;
        }
    }
    SendAll(s, reply.substr(start));
    return true;
}

void SmtpServer::Run() {
    // Connections are served one after another; a stop is seen between them.
    const DWORD start = GetTickCount();
    // The loop also gives up after 120 s in all; the 20 ms poll lets it see stop_ between
    // connections.
    while (!stop_ && GetTickCount() - start < 120000) {
        if (!Readable(listener_.Get(), 20)) continue;
        TSocketHandle s(accept(listener_.Get(), nullptr, nullptr));
        if (!s) continue;
        // The session count rises before Serve, so Reply's "<n>:" keys match the session being
        // served.
        connected = true;
        ++sessions;
        Serve(s.Get());
    }
}

void SmtpServer::Serve(SOCKET s) {
    if (!Answer(s, Reply("", "GREETING", "220 test.server ready\r\n"))) return;
    std::string buffer, text;
    enum { commands, user, password, data } state = commands;
    const DWORD start = GetTickCount();
    // One session lasts at most 40 s.
    while (GetTickCount() - start < 40000) {
        const size_t end = buffer.find("\r\n");
        if (end == std::string::npos) {
            // The client has said all it will once the test stops us.
            if (!Readable(s, 20)) {
                // A stop is seen only when no whole line is buffered and nothing waits to be read,
                // so what the client already sent is still answered.
                if (stop_) return;
                continue;
            }
            char chunk[4096];
            const int got = recv(s, chunk, sizeof chunk, 0);
            // Zero is the client's close and a negative count an error; both end the session.
            if (got <= 0) return;
            buffer.append(chunk, got);
            continue;
        }
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (state == data) {
            // A lone "." ends the message; any other line that starts with "." loses that first
            // period, so ".." is stored as ".".
            if (line == ".") {
                lines.push_back("<message>");
                messages.push_back(text);
                message = text;
                text.clear();
                state = commands;
                if (!Answer(s, Reply("", "END", "250 queued\r\n"))) return;
            } else {
                text += (line.size() > 0 && line[0] == '.' ? line.substr(1) : line) + "\r\n";
                if (holdMessageAfter_ && text.size() >= holdMessageAfter_) {
                    // The limit is cleared before the wait, so only the first message is held;
                    // while Answer waits nothing is read, and the client's sends fill the socket
                    // buffers.
                    holdMessageAfter_ = 0;
                    Answer(s, "~");
                }
            }
            continue;
        }
        lines.push_back(line);
        // The key is the command's first four characters, e.g. "EHLO"; after AUTH the next two
        // lines are credentials, so their keys become USER and PASS.
        std::string key = line.substr(0, 4);
        const char* fallback = "250 ok\r\n";
        if (state == user) {
            key = "USER", fallback = "334 UGFzc3dvcmQ6\r\n", state = password;
        } else if (state == password) {
            key = "PASS", fallback = "235 authenticated\r\n", state = commands;
        } else if (key == "AUTH") {
            fallback = "334 VXNlcm5hbWU6\r\n", state = user;
        } else if (key == "EHLO") {
            fallback = "250-test.server\r\n250-AUTH LOGIN\r\n250 HELP\r\n";
        } else if (key == "DATA") {
            fallback = "354 go ahead\r\n", state = data;
        }
        const std::string reply = Reply(line, key, fallback);
        // A scripted reply other than 354 or 334 puts the state back to commands, so the next line
        // is read as a command.
        if (key == "DATA" && reply.compare(0, 3, "354") != 0) state = commands;
        if (key == "AUTH" && reply.compare(0, 3, "334") != 0) state = commands;
        if (!Answer(s, reply)) return;
    }
}

// Each alphabet character adds 6 bits, and one byte is emitted whenever 8 are pending: "TQ=="
// gives 19 then 16, 12 bits, one byte 77 ('M'). The padding characters are skipped.
std::string Base64Decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t v = alphabet.find(c);
        if (v == std::string::npos) continue;
        bits = bits << 6 | uint32_t(v);
        if ((count += 6) >= 8) out += char(bits >> (count -= 8));
    }
    return out;
}

// --- DNS -----------------------------------------------------------------------------------

DnsResponder::DnsResponder(std::function<std::string(const std::string&)> answer, const char* address,
                           uint16_t port)
    : socket_(NewSocket(SOCK_DGRAM)), answer_(std::move(answer)) {
    const sockaddr_in a = Loopback(port, address);
    bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    port_ = BoundPort(socket_.Get());
    thread_ = std::thread([this] { Run(); });
}

DnsResponder::~DnsResponder() {
    // Run sees the stop within one 20 ms poll, so the join returns quickly.
    stop_ = true;
    thread_.join();
}

std::vector<std::string> DnsResponder::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void DnsResponder::Run() {
    while (!stop_) {
        if (!Readable(socket_.Get(), 20)) continue;
        char buffer[2048];
        sockaddr_in from{};
        int size = sizeof from;
        const int got =
            recvfrom(socket_.Get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) continue;
        const std::string query(buffer, got);
        std::string first;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(query);
            // first_ is copied under the lock, so the test thread may call SendFirst while
            // datagrams are being answered.
            first = first_;
        }
        // The SendFirst datagram goes out ahead of the script's answer, each only when it is
        // non-empty, and both go to the query's sender.
        for (const std::string& reply : {first, answer_(query)})
            if (!reply.empty())
                sendto(socket_.Get(), reply.data(), int(reply.size()), 0, reinterpret_cast<sockaddr*>(&from),
                       size);
    }
}

void DnsResponder::SendFirst(const std::string& datagram) {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = datagram;
}

namespace dnswire {

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

// Two bytes, high first: 0x8180 gives 0x81, 0x80.
std::string Word(int w) { return Bytes({w >> 8, w & 0xFF}); }

std::string Name(const std::string& dotted) {
    std::string s;
    size_t start = 0;
    while (start < dotted.size()) {
        size_t dot = dotted.find('.', start);
        if (dot == std::string::npos) dot = dotted.size();
        // Each label is written with its length in front: "mx.test" becomes 2,"mx",4,"test",0; an
        // empty name is the single zero byte.
        s += char(dot - start) + dotted.substr(start, dot - start);
        start = dot + 1;
    }
    return s + '\0';
}

std::string Header(int flags, int qd, int an, int ns, const char* id) {
    // The 12-byte header holds the two id characters, the flags, then the question, answer,
    // authority and additional counts; the additional count is always 0.
    return std::string(id, 2) + Word(flags) + Word(qd) + Word(an) + Word(ns) + Word(0);
}

std::string Question(const std::string& domain, int type) { return Name(domain) + Word(type) + Word(1); }

std::string Record(const std::string& owner, int type, const std::string& data) {
    // The record has type, class 1, the TTL bytes 0,0,0x0E,0x10 (3600 s), then the data length and
    // the data.
    return owner + Word(type) + Word(1) + Bytes({0, 0, 0x0E, 0x10}) + Word(int(data.size())) + data;
}

// A compression pointer to offset 12, where the question's name starts right after the header.
const std::string QName = Bytes({0xC0, 12});

std::string QueryDomain(const std::string& query) {
    std::string domain;
    // Labels are read from offset 12 up to the zero byte, and compression pointers are not
    // followed. A label that runs past the end gives "".
    for (size_t p = 12; p < query.size() && query[p] != 0;) {
        const size_t length = uint8_t(query[p]);
        if (p + 1 + length > query.size()) return std::string();
        if (!domain.empty()) domain += '.';
        domain += query.substr(p + 1, length);
        p += length + 1;
    }
    return domain;
}

std::string MXAnswer(const std::string& query, const std::string& exchange) {
    const std::string domain = QueryDomain(query);
    // Both answers echo the question. 0x8183 is a response with rcode 3 (no such domain) and no
    // answer; 0x8180 carries one MX record with preference 10 and the exchange's name.
    if (exchange.empty()) return Header(0x8183, 1, 0) + Question(domain);
    return Header(0x8180, 1, 1) + Question(domain) + Record(QName, 15, Word(10) + Name(exchange));
}

}  // namespace dnswire
