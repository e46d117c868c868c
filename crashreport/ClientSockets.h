// The crash reporter's blocking client sockets over Windows Sockets 1.1
// (wsock32), and the mail-exchanger lookup with its own DNS query over UDP.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <cstdint>
#include <vector>

#include "crashreport/SocketHandle.h"
#include "vcl/SysUtils.h"

class ETavrinSocketError : public ExceptionClass<ETavrinSocketError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

using TSocketErrorEvent = Closure<void(TObject* Sender, int ErrorCode, const AnsiString& ErrorMsg)>;
using TSocketSendEvent = Closure<void(TObject* Sender, int BytesSent, int TotalBytes)>;

// A TCP or UDP client that connects to one host and port, sends text in
// pieces and collects replies with a time-out, keeping a log of the
// conversation for its error messages.
class TTavrinClientSocket : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    TTavrinClientSocket(const AnsiString& host, uint16_t port, bool tcp, uint32_t timeoutMs);
    // Closes the socket when connected; a failure to close is dropped here,
    // since nothing may leave a destructor.
    ~TTavrinClientSocket() override;

    virtual void Open();
    virtual void Close();

    // The result of send: 0 when not connected, -1 when it would block.
    int SendBuf(const void* data, int length);
    // Sends in pieces of at most 1,024 bytes; OnSent after each piece with
    // the position after it counted from 1. A peer that takes nothing for
    // the time-out is "Socket timeout.".
    int SendText(const AnsiString& text);
    // size -1: the number of bytes waiting; otherwise the result of recv.
    int ReceiveBuf(void* buffer, int size);
    // Everything that arrives until one second passes without new data.
    AnsiString ReceiveText();
    // ReceiveText until it brings something, within the time-out.
    AnsiString GetFulltext();
    // GetFulltext; nothing at all is "Socket timeout.".
    AnsiString ReceiveFullText();
    // One datagram, waited for within the time-out, or within waitMs; empty
    // when none came.
    AnsiString ReceiveDatagram();
    AnsiString ReceiveDatagram(DWORD waitMs);

    // The first IPv4 address of the name, 0 when it is unknown.
    static uint32_t LookupName(const AnsiString& host);

    // Raises ETavrinSocketError (or abandons with quiet errors) with the
    // text and the socket log, made printable, after OnError.
    [[noreturn]] void Error(const AnsiString& message);
    template <typename... A>
    [[noreturn]] void Error(const AnsiString& fmt, const A&... args) {
        Error(Format(fmt, args...));
    }

    const AnsiString& Host() const { return host_; }
    uint16_t Port() const { return port_; }
    bool Connected() const { return connected_; }
    // INVALID_SOCKET when closed.
    SOCKET Handle() const { return socket_ ? socket_.Get() : INVALID_SOCKET; }
    const AnsiString& Log() const { return log_; }
    uint32_t Timeout() const { return timeout_; }
    void SetTimeout(uint32_t ms) { timeout_ = ms; }
    bool QuietErrors() const { return quietErrors_; }
    void SetQuietErrors(bool quiet) { quietErrors_ = quiet; }

    TSocketErrorEvent OnError;
    TSocketSendEvent OnSent;

protected:
    // Waits up to ms for the socket to become readable, or writable.
    bool WaitReadable(DWORD ms);
    bool WaitWritable(DWORD ms);
    // Reads what is waiting onto text and the log; a readable socket with
    // nothing to read is a connection the peer closed, and an error.
    void ReadWaiting(AnsiString& text);
    // Text read with the one-second rule, all of it within deadline (a tick
    // count); over 64 KB or past the deadline is an error.
    AnsiString ReceiveTextUntil(DWORD start, DWORD limitMs);
    // Closes after a failed call, keeping the log for the error that follows.
    void CloseKeepingLog();
    AnsiString& LogText() { return log_; }

private:
    void Connect();

    sockaddr_in addr_{};
    AnsiString host_;
    uint16_t port_ = 0;
    int socketType_ = SOCK_STREAM;
    uint32_t timeout_ = 0;
    bool connected_ = false;
    TSocketHandle socket_;
    AnsiString log_;
    bool quietErrors_ = false;
};

// The longest reply a client takes.
constexpr size_t MaxSocketReply = 64 * 1024;
// The longest error text: a whole reply and the commands before it.
constexpr size_t MaxSocketErrorText = MaxSocketReply + 4096;

// The text with CR LF pairs kept and every other control byte shown as
// "\xHH", cut at MaxSocketErrorText characters.
AnsiString PrintableSocketText(const AnsiString& text);

// The public DNS server asked after the system's own.
constexpr const char* PublicDnsServer = "1.1.1.1";

// The system's DNS servers (no empty or 0.0.0.0 entries), then the public one.
std::vector<AnsiString> GetDnsServers();

// The query for the domain's MX record; empty for a domain no query can
// name well (empty, an empty part, a part over 63 bytes, a name over 253
// bytes). A single final dot is dropped.
AnsiString BuildMXQuery(const AnsiString& domain);
// The name at pos (0-based) and, in pos, the position after it; false for
// a name that is cut off, too long, has a dot inside a label, or whose
// pointers do not lead back.
bool ReadDnsName(const AnsiString& message, size_t& pos, AnsiString& name);
// The exchange name of the first MX answer for the domain in a reply to our
// query for it; empty when the reply is not one, or the answer's name is not
// a host name (letters, digits, hyphens and dots).
AnsiString ParseMXReply(const AnsiString& reply, const AnsiString& domain);

// The servers GetMXServerFromEmail asks in place of the system's and the
// public one, with their port. Null but in tests, which point the lookup at
// servers of their own on the loopback.
struct TDnsServerOverride {
    std::vector<AnsiString> Servers;
    uint16_t Port = 53;
};
extern const TDnsServerOverride* DnsServerOverride;

// The mail exchanger of the address's domain (the text after the first
// "@", or the whole address), asking each server in every pass.
AnsiString GetMXServerFromEmail(const AnsiString& address, uint32_t timeout);
// The same lookup asking the given servers on the given port.
AnsiString GetMXServerFromServers(const AnsiString& address, uint32_t timeout,
                                  const std::vector<AnsiString>& servers, uint16_t port = 53);
