// The fixture mail-client library: how it answers the five Simple MAPI
// calls and what it received, shared by the library and the tests that load
// it. Both sides are built by the same compiler and allocate from the same C
// runtime, so the test reads the library's record directly.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TFixtureRecipient {
    unsigned long Class = 0;
    bool HasName = false;
    std::string Name, Address;
    unsigned long EntryIdSize = 0;
    std::string EntryId;  // the bytes MAPISendMail saw behind the pointer
};

struct TFixtureFile {
    unsigned long Reserved = 0, Flags = 0, Position = 0;
    std::string PathName, FileName;
    bool HasFileType = false;
};

struct TFixtureMessage {
    unsigned long Session = 0, UIParam = 0, Flags = 0, Reserved = 0;
    // ulReserved, type, date, conversation, message flags and originator.
    bool OtherFieldsZero = false;
    std::string Subject, NoteText;
    unsigned long RecipCount = 0;
    std::vector<TFixtureRecipient> Recips;
    unsigned long FileCount = 0;
    bool HasFileList = false;
    std::vector<TFixtureFile> Files;
};

struct TMapiFixture {
    // How the library answers. A name is resolved to itself, with the
    // address "SMTP:" + name and the entry identifier "EID:" + name; an
    // empty name does not resolve (as the system's library does).
    unsigned long LogonAnswer = 0;
    unsigned long SendAnswer = 0;
    unsigned long Session = 0x5E55;
    bool ResolveWithoutAddress = false;

    // What it received. Calls: "Logon", "Resolve", "Free", "Send" and
    // "Logoff", in order.
    std::vector<std::string> Calls;
    unsigned long LogonUIParam = 1, LogonFlags = 0, LogonReserved = 1;
    bool LogonProfile = true, LogonPassword = true;  // a profile or password was given
    unsigned long LogoffSession = 0;
    std::vector<std::string> AskedNames;
    unsigned long ResolveSession = 0, ResolveFlags = 1;
    std::vector<TFixtureMessage> Sent;
};

// Exported without decoration: the library's one record, and a fresh one.
using TMapiFixtureProc = TMapiFixture*(WINAPI*)();
using TMapiFixtureResetProc = void(WINAPI*)();
