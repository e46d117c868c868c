// The crash reporter's blocking client sockets and the mail-exchanger lookup.
#include "crashreport/ClientSockets.h"

#include "crashreport/SocketsLibrary.h"

#include <iphlpapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

const TClassInfo ETavrinSocketError::ClassInfo{"ETavrinSocketError", &Exception::ClassInfo};
const TClassInfo TTavrinClientSocket::ClassInfo{"TTavrinClientSocket", &TObject::ClassInfo};

namespace {

// A socket exists only once the library is loaded: what works on one finds
// it; Open, the name lookup and Close ask for it first.
const TSocketsLibrary& Api() { return *SocketsLibrary(); }

AnsiString LastSocketError() {
    const TSocketsLibrary* api = SocketsLibrary();
    return SysErrorMessage(api ? api->WSAGetLastError() : static_cast<int>(GetLastError()));
}

DWORD Elapsed(DWORD start) { return GetTickCount() - start; }

}  // namespace

TTavrinClientSocket::TTavrinClientSocket(const AnsiString& host, uint16_t port, bool tcp, uint32_t timeoutMs)
    : host_(host), port_(port), socketType_(tcp ? SOCK_STREAM : SOCK_DGRAM), timeout_(timeoutMs) {
    addr_.sin_family = AF_INET;
}

TTavrinClientSocket::~TTavrinClientSocket() {
    if (!connected_) return;
    try {
        Close();
    } catch (...) {}
}

uint32_t TTavrinClientSocket::LookupName(const AnsiString& host) {
    const TSocketsLibrary* api = SocketsLibrary();
    const hostent* entry = api ? api->gethostbyname(host.c_str()) : nullptr;
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) return 0;
    uint32_t address;
    memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}

void TTavrinClientSocket::Open() {
    if (connected_) return;
    // An empty name is this machine and 0.0.0.0 reaches it too: neither may
    // take the report anywhere the caller did not name.
    const uint32_t address = host_.empty() ? 0 : LookupName(host_);
    if (address == 0) Error("Cannot resolve the host \"%s\".", host_);
    if (!SocketsLibrary()) Error("Invalid socket: \"%s\".", LastSocketError());
    socket_.Reset(Api().socket(AF_INET, socketType_, 0));
    if (!socket_) Error("Invalid socket: \"%s\".", LastSocketError());
    addr_.sin_family = AF_INET;
    addr_.sin_addr.s_addr = address;
    addr_.sin_port = Api().htons(port_);
    Connect();
    connected_ = true;
    const auto* b = reinterpret_cast<const uint8_t*>(&addr_.sin_addr.s_addr);
    log_ =
        Format("Connected to %d.%d.%d.%d port %d", int(b[0]), int(b[1]), int(b[2]), int(b[3]), int(port_)) +
        "\r\n";
}

// A connect bounded by the time-out: a host that drops packets would
// otherwise hold the report for the system's own TCP time-out.
void TTavrinClientSocket::Connect() {
    Api().WSAAsyncSelect(socket_.Get(), nullptr, 0, 0);
    u_long nonBlocking = 1;
    Api().ioctlsocket(socket_.Get(), FIONBIO, &nonBlocking);
    int failure = 0;
    if (Api().connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&addr_), sizeof addr_) ==
        SOCKET_ERROR) {
        failure = Api().WSAGetLastError();
        if (failure == WSAEWOULDBLOCK || failure == WSAEINPROGRESS) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(socket_.Get(), &writable);
            FD_SET(socket_.Get(), &failed);
            timeval wait{static_cast<long>(timeout_ / 1000), static_cast<long>(timeout_ % 1000) * 1000};
            const int ready = Api().select(0, nullptr, &writable, &failed, &wait);
            if (ready == 0) {
                failure = WSAETIMEDOUT;
            } else if (ready == SOCKET_ERROR) {
                failure = Api().WSAGetLastError();
            } else {
                int code = 0;
                int size = sizeof code;
                Api().getsockopt(socket_.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size);
                failure = Api().WSAFDIsSet(socket_.Get(), &failed) && code == 0 ? WSAECONNREFUSED : code;
            }
        }
    }
    u_long blocking = 0;
    Api().ioctlsocket(socket_.Get(), FIONBIO, &blocking);
    if (failure != 0) {
        socket_.Reset();
        Error("Connection error: \"%s\"", SysErrorMessage(failure));
    }
}

void TTavrinClientSocket::Close() {
    // Closed here rather than by the owner, since a failure to close is an
    // error; closing when none is open fails as closing INVALID_SOCKET does.
    const SOCKET closing = Handle();
    socket_.Release();
    const TSocketsLibrary* api = SocketsLibrary();
    const int result = api ? api->closesocket(closing) : SOCKET_ERROR;
    const AnsiString failure = result == SOCKET_ERROR ? LastSocketError() : AnsiString();
    addr_ = sockaddr_in{};
    addr_.sin_family = AF_INET;
    connected_ = false;
    if (result == SOCKET_ERROR) Error("Cannot close the socket: \"%s\"", failure);
    log_.clear();
}

void TTavrinClientSocket::CloseKeepingLog() {
    const AnsiString log = log_;
    try {
        Close();
    } catch (const Exception&) {}
    log_ = log;
}

int TTavrinClientSocket::SendBuf(const void* data, int length) {
    if (!connected_) return 0;
    const int result = Api().send(socket_.Get(), static_cast<const char*>(data), length, 0);
    if (result == SOCKET_ERROR) {
        const int code = Api().WSAGetLastError();
        if (code == WSAEWOULDBLOCK) return -1;
        CloseKeepingLog();
        Error("Error into \"send\": \"%s\"", SysErrorMessage(code));
    }
    return result;
}

int TTavrinClientSocket::SendText(const AnsiString& text) {
    constexpr int piece = 1024;
    const int total = static_cast<int>(text.size());
    int sent = 0;
    const DWORD start = GetTickCount();
    for (int at = 0; at < total; at += piece) {
        // The whole text goes within the time-out: a peer that takes nothing
        // more, or a piece now and then, would otherwise hold a blocking
        // send, and the report, for ever or for hours.
        const DWORD spent = Elapsed(start);
        if (connected_ && (spent >= timeout_ || !WaitWritable(timeout_ - spent))) Error("Socket timeout.");
        const int result = SendBuf(text.data() + at, std::min(piece, total - at));
        sent += result;
        if (OnSent) OnSent(this, sent + 1, total);
    }
    return sent;
}

int TTavrinClientSocket::ReceiveBuf(void* buffer, int size) {
    if (!connected_) return 0;
    if (size == -1) {
        u_long waiting = 0;
        if (Api().ioctlsocket(socket_.Get(), FIONREAD, &waiting) == SOCKET_ERROR) return 0;
        return static_cast<int>(waiting);
    }
    const int result = Api().recv(socket_.Get(), static_cast<char*>(buffer), size, 0);
    if (result == SOCKET_ERROR) {
        const int code = Api().WSAGetLastError();
        if (code == WSAEWOULDBLOCK) return -1;
        CloseKeepingLog();
        Error("Error into \"recv\": \"%s\"", SysErrorMessage(code));
    }
    return result;
}

bool TTavrinClientSocket::WaitWritable(DWORD ms) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket_.Get(), &writable);
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
    return Api().select(0, nullptr, &writable, nullptr, &wait) > 0;
}

bool TTavrinClientSocket::WaitReadable(DWORD ms) {
    if (!connected_) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_.Get(), &readable);
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
    return Api().select(0, &readable, nullptr, nullptr, &wait) > 0;
}

void TTavrinClientSocket::ReadWaiting(AnsiString& text) {
    const int waiting = ReceiveBuf(nullptr, -1);
    // A closed connection is readable with nothing to read: without this the
    // client would wait out its whole time-out on it. One byte past the cap
    // is read to see that the reply is longer; neither the reply nor the log
    // keeps more than the cap.
    const size_t room = MaxSocketReply + 1 - std::min(text.size(), MaxSocketReply);
    AnsiString chunk(std::min<size_t>(std::max(waiting, 1), room), '\0');
    const int got = ReceiveBuf(&chunk[0], static_cast<int>(chunk.size()));
    if (got == 0) {
        CloseKeepingLog();
        Error("Connection closed by the peer.");
    }
    if (got < 0) return;
    chunk.resize(std::min<size_t>(got, MaxSocketReply - std::min(text.size(), MaxSocketReply)));
    text += chunk;
    log_ += chunk;
    if (size_t(got) > chunk.size()) {
        CloseKeepingLog();
        Error("The reply is longer than %d bytes.", int(MaxSocketReply));
    }
}

// A reply must be whole within the time-out from the start of the read: a
// peer that sends a byte now and then would otherwise hold the read for ever.
AnsiString TTavrinClientSocket::ReceiveTextUntil(DWORD start, DWORD limitMs) {
    AnsiString text;
    for (;;) {
        const DWORD spent = Elapsed(start);
        if (text.empty()) {
            if (spent >= limitMs || !WaitReadable(1)) return text;
        } else {
            // Still arriving at the limit, or the second of quiet that ends
            // the reply cut short by it: the reply did not come whole in time.
            if (spent >= limitMs) Error("Socket timeout.");
            const DWORD left = limitMs - spent;
            if (!WaitReadable(std::min<DWORD>(1000, left))) {
                if (left > 1000) return text;
                Error("Socket timeout.");
            }
        }
        ReadWaiting(text);
    }
}

AnsiString TTavrinClientSocket::ReceiveText() { return ReceiveTextUntil(GetTickCount(), timeout_); }

AnsiString TTavrinClientSocket::GetFulltext() {
    const DWORD start = GetTickCount();
    for (;;) {
        AnsiString text = ReceiveTextUntil(start, timeout_);
        if (!text.empty() || Elapsed(start) >= timeout_) return text;
        Sleep(1);
    }
}

AnsiString TTavrinClientSocket::ReceiveFullText() {
    AnsiString text = GetFulltext();
    if (text.empty()) Error("Socket timeout.");
    return text;
}

AnsiString TTavrinClientSocket::ReceiveDatagram() { return ReceiveDatagram(timeout_); }

AnsiString TTavrinClientSocket::ReceiveDatagram(DWORD waitMs) {
    if (!WaitReadable(waitMs)) return AnsiString();
    AnsiString datagram(std::max(ReceiveBuf(nullptr, -1), 512), '\0');
    const int got = ReceiveBuf(&datagram[0], static_cast<int>(datagram.size()));
    datagram.resize(std::max(got, 0));
    return datagram;
}

AnsiString PrintableSocketText(const AnsiString& text) {
    AnsiString out;
    out.reserve(std::min(text.size(), MaxSocketErrorText) + 16);
    for (size_t i = 0; i < text.size() && out.size() < MaxSocketErrorText; ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x" + IntToHex(int(c), 2);
        } else {
            out += char(c);
        }
    }
    if (out.size() > MaxSocketErrorText) out.resize(MaxSocketErrorText);
    return out;
}

void TTavrinClientSocket::Error(const AnsiString& message) {
    AnsiString text = message;
    if (text.find(log_) == AnsiString::npos) text += "\r\nSocket log:\r\n" + log_;
    // The peer's bytes reach message boxes, the debugger output and the log.
    text = PrintableSocketText(text);
    if (OnError) OnError(this, -1, text);
    if (quietErrors_) Abort();
    throw ETavrinSocketError(text);
}

// ---------------------------------------------------------------------------
// The mail-exchanger lookup
// ---------------------------------------------------------------------------

std::vector<AnsiString> GetDnsServers() {
    std::vector<AnsiString> servers;
    if (const TLibraryHandle library{LoadLibraryA("IPHLPAPI.DLL")}) {
        using GetNetworkParamsFn = DWORD(WINAPI*)(PFIXED_INFO, PULONG);
        auto getNetworkParams = reinterpret_cast<GetNetworkParamsFn>(
            reinterpret_cast<void*>(GetProcAddress(library.Get(), "GetNetworkParams")));
        ULONG size = 0;
        if (getNetworkParams && getNetworkParams(nullptr, &size) == ERROR_BUFFER_OVERFLOW) {
            std::unique_ptr<char[]> buffer(new char[size]);
            auto* info = reinterpret_cast<PFIXED_INFO>(buffer.get());
            if (getNetworkParams(info, &size) == ERROR_SUCCESS) {
                for (const IP_ADDR_STRING* entry = &info->DnsServerList; entry; entry = entry->Next) {
                    const AnsiString address =
                        Trim(AnsiString(entry->IpAddress.String, strnlen(entry->IpAddress.String, 16)));
                    // Wine lists one empty entry when the system has only IPv6 servers.
                    if (!address.empty() && address != "0.0.0.0") servers.push_back(address);
                }
            }
        }
    }
    servers.push_back(PublicDnsServer);
    return servers;
}

namespace {

// The domain as the query names it (a single final dot dropped); false for
// one no query can name: an empty part would end the name early and a part
// over 63 bytes has no length byte.
bool QueryDomain(const AnsiString& domain, AnsiString& name) {
    name = domain;
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (name.empty() || name.size() > 253) return false;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const size_t length = (dot == AnsiString::npos ? name.size() : dot) - start;
        if (length == 0 || length > 63) return false;
        if (dot == AnsiString::npos) return true;
        start = dot + 1;
    }
}

int Word(const AnsiString& s, size_t at) { return (uint8_t(s[at]) << 8) | uint8_t(s[at + 1]); }

// Letters, digits, hyphens and the dots between labels: a name the SMTP
// client can connect to, and nothing that could end a line or a text.
bool IsHostName(const AnsiString& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(uint8_t(c)) && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

AnsiString BuildMXQuery(const AnsiString& domain) {
    AnsiString name;
    if (!QueryDomain(domain, name)) return AnsiString();
    AnsiString query("AA\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const size_t end = dot == AnsiString::npos ? name.size() : dot;
        query += char(end - start);
        query.append(name, start, end - start);
        if (dot == AnsiString::npos) break;
        start = dot + 1;
    }
    query.append("\x00\x00\x0F\x00\x01", 5);
    return query;
}

// Every byte read is checked against the message; a pointer must lead to
// before the run of labels it ends, so the jumps cannot form a cycle.
bool ReadDnsName(const AnsiString& message, size_t& pos, AnsiString& name) {
    const size_t n = message.size();
    name.clear();
    size_t p = pos;
    size_t run = pos;  // where the labels being read began
    size_t after = AnsiString::npos;
    size_t wire = 1;
    for (;;) {
        if (p >= n) return false;
        const uint8_t a = uint8_t(message[p]);
        if ((a & 0xC0) == 0xC0) {
            if (p + 1 >= n) return false;
            const size_t target = size_t(a & 0x3F) << 8 | uint8_t(message[p + 1]);
            if (target >= run) return false;
            if (after == AnsiString::npos) after = p + 2;
            p = run = target;
            continue;
        }
        if (a > 63) return false;
        if (a == 0) break;
        if (p + 1 + a > n) return false;
        // A dot inside a label could not be told from two labels.
        if (std::memchr(message.data() + p + 1, '.', a)) return false;
        wire += a + 1;
        if (wire > 255) return false;
        name.append(message, p + 1, a);
        name += '.';
        p += a + 1;
    }
    if (!name.empty()) name.pop_back();
    pos = after != AnsiString::npos ? after : p + 1;
    return true;
}

// Only a reply to our own question counts: a stray datagram, a "no such
// domain" answer or a CNAME would otherwise give a made-up host.
AnsiString ParseMXReply(const AnsiString& reply, const AnsiString& domain) {
    AnsiString wanted;
    if (!QueryDomain(domain, wanted)) return AnsiString();
    if (reply.size() < 12 || reply[0] != 'A' || reply[1] != 'A') return AnsiString();
    const uint8_t flags = uint8_t(reply[2]);
    if (!(flags & 0x80) || (flags & 0x78) != 0 || (uint8_t(reply[3]) & 0x0F) != 0) return AnsiString();
    if (Word(reply, 4) != 1) return AnsiString();
    const int answers = Word(reply, 6);
    size_t pos = 12;
    AnsiString question;
    if (!ReadDnsName(reply, pos, question) || pos + 4 > reply.size()) return AnsiString();
    if (!SameText(question, wanted) || Word(reply, pos) != 15 || Word(reply, pos + 2) != 1)
        return AnsiString();
    pos += 4;
    for (int i = 0; i < answers; ++i) {
        AnsiString owner;
        if (!ReadDnsName(reply, pos, owner) || pos + 10 > reply.size()) return AnsiString();
        const int type = Word(reply, pos), cls = Word(reply, pos + 2);
        const size_t length = size_t(Word(reply, pos + 8));
        const size_t data = pos + 10;
        if (data + length > reply.size()) return AnsiString();
        // The first MX answer for the domain gives the host, whatever its
        // preference; one for another name is passed over.
        if (type == 15 && cls == 1 && SameText(owner, wanted)) {
            if (length < 3) return AnsiString();
            const AnsiString record = reply.substr(0, data + length);
            size_t at = data + 2;
            AnsiString exchange;
            if (!ReadDnsName(record, at, exchange) || !IsHostName(exchange)) return AnsiString();
            return exchange;
        }
        pos = data + length;
    }
    return AnsiString();
}

const TDnsServerOverride* DnsServerOverride = nullptr;

AnsiString GetMXServerFromEmail(const AnsiString& address, uint32_t timeout) {
    if (const TDnsServerOverride* servers = DnsServerOverride)
        return GetMXServerFromServers(address, timeout, servers->Servers, servers->Port);
    return GetMXServerFromServers(address, timeout, GetDnsServers());
}

AnsiString GetMXServerFromServers(const AnsiString& address, uint32_t timeout,
                                  const std::vector<AnsiString>& servers, uint16_t port) {
    const size_t at = address.find('@');
    const AnsiString domain = at == AnsiString::npos ? address : address.substr(at + 1);
    const AnsiString failure = Format("Cannot resolve the \"%s\" MX record.", domain);
    const AnsiString query = BuildMXQuery(domain);
    if (query.empty()) throw ETavrinSocketError(failure);
    // Every server is asked in every pass, each within the pass's limit: one
    // silent or failing server must not keep the others from answering.
    uint32_t limit = (timeout + 150) / 5;
    AnsiString lastError;
    for (int pass = 0; pass < 5; ++pass, limit += 50) {
        for (const AnsiString& server : servers) {
            try {
                TTavrinClientSocket client(server, port, false, limit);
                client.Open();
                const DWORD start = GetTickCount();
                if (client.SendText(query) != int(query.size())) continue;
                // A stray datagram (another id, another question) does not
                // end the wait for the answer.
                for (DWORD spent; (spent = Elapsed(start)) < limit;) {
                    const AnsiString reply = client.ReceiveDatagram(limit - spent);
                    if (reply.empty()) break;
                    const AnsiString host = ParseMXReply(reply, domain);
                    if (!host.empty()) return host;
                }
            } catch (const ETavrinSocketError& e) {
                lastError = e.Message;
            }
        }
    }
    throw ETavrinSocketError(lastError.empty() ? failure : failure + "\r\n" + lastError);
}
