// The Wine side of the mail tests' network bed: whether this run is inside
// it, and the control connection on which a test tells the bed's servers
// what to accept and reads back, as JSON, what they received.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// The run's preset ("local": dnsmasq on 127.0.0.1 is the system's server;
// "ipv6only": the system lists no server Wine keeps); empty outside the bed.
std::string BedPreset();

// A JSON value; a missing member or item reads as null.
struct TJson {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<TJson> items;
    std::vector<std::pair<std::string, TJson>> members;

    const TJson& operator[](const char* name) const;
    const TJson& operator[](size_t index) const;
    size_t size() const { return kind == Array ? items.size() : members.size(); }
};

// The value of the text; false when it is not exactly one JSON value.
bool ParseJson(const std::string& text, TJson& value);

// One request to the bed's control server (a JSON object on one line) and
// its answer; an answer that does not come within timeoutMs, or is not
// JSON with "ok" true, fails the test and reads as null.
TJson BedRequest(const std::string& request, DWORD timeoutMs = 15000);

// Text as a JSON string, quotes included.
std::string JsonString(const std::string& text);
