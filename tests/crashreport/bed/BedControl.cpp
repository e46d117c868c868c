// The control connection to the network bed's servers, and a small JSON
// reader for their answers.
#include "tests/crashreport/bed/BedControl.h"

#include <winsock.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A shared null returned by reference for a missing member or item, so it must outlive every
// caller.
const TJson NullJson;

// Recursive reader over a borrowed text; at_ is the cursor, each method moves it past what it
// used, and a false result can leave the value partly filled.
class TReader {
public:
    explicit TReader(const std::string& text) : s_(text) {}

    // Nesting is cut off past 64 levels to bound the recursion. The first non-blank character
    // picks the kind; anything else is read with strtod, so for "12.5," the number is 12.5 and at_
    // moves 4, stopping at the comma.
    bool Value(TJson& v, int depth = 0) {
        if (depth > 64) return false;
        Blanks();
        // Empty or blank-only text is not a value.
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.kind = TJson::String;
            return String(v.text);
        }
        if (Word("true") || Word("false")) {
            v.kind = TJson::Bool;
            v.boolean = c == 't';
            return true;
        }
        // null leaves v as it came in; every caller passes a fresh TJson, so it stays Null.
        if (Word("null")) return true;
        const char* start = s_.c_str() + at_;
        char* end = nullptr;
        v.number = strtod(start, &end);
        if (end == start) return false;
        v.kind = TJson::Number;
        at_ += end - start;
        return true;
    }
    // ParseJson uses this to reject text left after the value.
    bool AtEnd() {
        Blanks();
        return at_ == s_.size();
    }

private:
    void Blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n'))
            ++at_;
    }
    // Matches the word at the cursor and moves past it; at_ never passes the end here, because
    // Value checked it first.
    bool Word(const char* w) {
        const size_t n = strlen(w);
        if (s_.compare(at_, n, w) != 0) return false;
        at_ += n;
        return true;
    }
    bool Expect(char c) {
        Blanks();
        if (at_ >= s_.size() || s_[at_] != c) return false;
        ++at_;
        return true;
    }
    // The cursor is on '{'. Duplicate names are all kept in order, and operator[] finds the first
    // one.
    bool Object(TJson& v, int depth) {
        v.kind = TJson::Object;
        ++at_;
        if (Expect('}')) return true;
        do {
            std::pair<std::string, TJson> member;
            Blanks();
            if (!String(member.first) || !Expect(':') || !Value(member.second, depth + 1)) return false;
            v.members.push_back(std::move(member));
        } while (Expect(','));
        return Expect('}');
    }
    // The item is appended before it is read, so a failed item stays in items.
    bool Array(TJson& v, int depth) {
        v.kind = TJson::Array;
        ++at_;
        if (Expect(']')) return true;
        do {
            v.items.emplace_back();
            if (!Value(v.items.back(), depth + 1)) return false;
        } while (Expect(','));
        return Expect(']');
    }
    // A string with its escapes; \u escapes of the Basic Multilingual Plane
    // become UTF-8 (the servers escape every byte over 127 that way).
    bool String(std::string& out) {
        if (at_ >= s_.size() || s_[at_] != '"') return false;
        ++at_;
        out.clear();
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) return false;
            const char e = s_[at_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (at_ + 4 > s_.size()) return false;
                    const unsigned code = unsigned(strtoul(s_.substr(at_, 4).c_str(), nullptr, 16));
                    at_ += 4;
                    if (code < 0x80) {
                        out += char(code);
                    } else if (code < 0x800) {
                        out += char(0xC0 | code >> 6);
                        out += char(0x80 | (code & 0x3F));
                    } else {
                        out += char(0xE0 | code >> 12);
                        out += char(0x80 | (code >> 6 & 0x3F));
                        out += char(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    out += e;  // " \ /
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    // Only a reference: the text must outlive the reader, as it does inside ParseJson.
    const std::string& s_;
    size_t at_ = 0;
};

}  // namespace

std::string BedPreset() {
    char value[64] = {};
    const DWORD n = GetEnvironmentVariableA("TUNER_BED", value, sizeof value);
    // GetEnvironmentVariableA returns the length without the terminator, or the size it needs when
    // the buffer is too small; so a value of 64 or more characters, or a missing variable, gives
    // an empty string.
    return n && n < sizeof value ? std::string(value) : std::string();
}

// Linear search in member order; a name that is not present yields NullJson.
const TJson& TJson::operator[](const char* name) const {
    for (const auto& member : members)
        if (member.first == name) return member.second;
    return NullJson;
}

const TJson& TJson::operator[](size_t index) const { return index < items.size() ? items[index] : NullJson; }

bool ParseJson(const std::string& text, TJson& value) {
    TReader reader(text);
    // Cleared first, so a reused TJson keeps nothing from an earlier parse.
    value = TJson();
    return reader.Value(value) && reader.AtEnd();
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uint8_t(c) < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// TClose closes the socket and calls WSACleanup on every return path; the socket is made after
// WSAStartup, because the member is initialised after it.
TJson BedRequest(const std::string& request, DWORD timeoutMs) {
    WSADATA data;
    WSAStartup(0x0101, &data);
    struct TClose {
        SOCKET s;
        ~TClose() {
            if (s != INVALID_SOCKET) closesocket(s);
            WSACleanup();
        }
    } socket_{socket(AF_INET, SOCK_STREAM, 0)};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(2525);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(socket_.s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ADD_FAILURE() << "no control server: " << WSAGetLastError();
        return TJson();
    }
    // The server reads one request per line, hence the newline.
    const std::string line = request + "\n";
    if (send(socket_.s, line.data(), int(line.size()), 0) != int(line.size())) {
        ADD_FAILURE() << "the request did not go";
        return TJson();
    }
    std::string answer;
    const DWORD start = GetTickCount();
    // Reads until a newline arrives or the time runs out; select waits only for what is left, e.g.
    // 15000 ms with 2300 spent gives 12 s and 700000 µs.
    while (answer.find('\n') == std::string::npos) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs) break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_.s, &readable);
        const DWORD left = timeoutMs - spent;
        timeval wait{long(left / 1000), long(left % 1000 * 1000)};
        // A select that times out or fails goes back to the loop, which recomputes spent and stops
        // once it reaches timeoutMs.
        if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
        char buffer[65536];
        const int got = recv(socket_.s, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.append(buffer, got);
    }
    TJson value;
    // The answer's trailing newline is whitespace, which AtEnd skips; a missing "ok" reads as
    // null, whose boolean is false.
    if (!ParseJson(answer, value) || !value["ok"].boolean) {
        ADD_FAILURE() << "control answer to " << request << ": " << answer.substr(0, 500);
        return TJson();
    }
    return value;
}
