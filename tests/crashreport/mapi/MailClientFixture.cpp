// A mail-client library for the tests: the five Simple MAPI functions,
// answering as the test sets and recording what they received.
#include <windows.h>

#include <mapi.h>

#include <cstdlib>
#include <cstring>

#include "tests/crashreport/mapi/MailClientFixture.h"

namespace {

// Built on first call and kept for the library's lifetime, this single record is what MapiFixture
// hands to the test and what every MAPI function below reads its answers from and writes its
// observations into.
TMapiFixture& Fixture() {
    static TMapiFixture fixture;
    return fixture;
}

// A resolved recipient is one block: its size, the record, then the name,
// the address and the entry identifier, so that the free can spoil all of
// it as a real client's release would.
struct TBlockHeader {
    // Byte count of the whole block, this header included, so that MAPIFreeBuffer can overwrite
    // all of it from the header alone.
    size_t Size;
};

// Copies text and its terminating zero to at, moves at just past them and returns where the copy
// began; "Ann" takes 4 bytes.
char* CopyInto(char*& at, const std::string& text) {
    char* start = at;
    std::memcpy(at, text.c_str(), text.size() + 1);
    at += text.size() + 1;
    return start;
}

// A null pointer becomes an empty string, so the record cannot tell a missing text from an empty
// one.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

extern "C" {

TMapiFixture* WINAPI MapiFixture() { return &Fixture(); }

// Assigning a default-built record clears both the answers the test set and everything recorded so
// far.
void WINAPI MapiFixtureReset() { Fixture() = TMapiFixture(); }

// Only whether a profile or password was passed is kept, never their text; with a non-success
// LogonAnswer the session is not written.
ULONG WINAPI MAPILogon(ULONG_PTR uiParam, LPSTR profile, LPSTR password, FLAGS flags, ULONG reserved,
                       LPLHANDLE session) {
    TMapiFixture& f = Fixture();
    f.Calls.push_back("Logon");
    f.LogonUIParam = uiParam;
    f.LogonProfile = profile != nullptr;
    f.LogonPassword = password != nullptr;
    f.LogonFlags = flags;
    f.LogonReserved = reserved;
    if (f.LogonAnswer != SUCCESS_SUCCESS) return f.LogonAnswer;
    *session = f.Session;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
    Fixture().Calls.push_back("Logoff");
    Fixture().LogoffSession = session;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR, LPSTR name, FLAGS flags, ULONG,
                             lpMapiRecipDesc* recip) {
    TMapiFixture& f = Fixture();
    f.Calls.push_back("Resolve");
    f.ResolveSession = session;
    f.ResolveFlags = flags;
    const std::string asked = Text(name);
    f.AskedNames.push_back(asked);
    // The empty name is recorded in Calls and AskedNames before it is refused, and nothing is
    // allocated for it.
    if (asked.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
    const std::string address = f.ResolveWithoutAddress ? std::string() : "SMTP:" + asked;
    const std::string id = "EID:" + asked;
    // For "Ann": header + record + 4 ("Ann" and its zero) + 9 ("SMTP:Ann" and its zero) + 7
    // ("EID:Ann" with no zero, as the entry identifier is sized by ulEIDSize).
    const size_t size =
        sizeof(TBlockHeader) + sizeof(MapiRecipDesc) + asked.size() + 1 + address.size() + 1 + id.size();
    auto* block = static_cast<char*>(std::malloc(size));
    reinterpret_cast<TBlockHeader*>(block)->Size = size;
    auto* desc = reinterpret_cast<MapiRecipDesc*>(block + sizeof(TBlockHeader));
    std::memset(desc, 0, sizeof *desc);
    char* at = reinterpret_cast<char*>(desc + 1);
    desc->ulRecipClass = MAPI_TO;
    desc->lpszName = CopyInto(at, asked);
    // The empty address is still copied as one zero byte, matching the size above, but the record
    // then points to null.
    char* addressCopy = CopyInto(at, address);
    desc->lpszAddress = f.ResolveWithoutAddress ? nullptr : addressCopy;
    std::memcpy(at, id.data(), id.size());
    desc->ulEIDSize = ULONG(id.size());
    desc->lpEntryID = at;
    *recip = desc;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIFreeBuffer(LPVOID buffer) {
    Fixture().Calls.push_back("Free");
    // Freeing null is counted as a "Free" call too.
    if (!buffer) return SUCCESS_SUCCESS;
    char* block = static_cast<char*>(buffer) - sizeof(TBlockHeader);
    // Overwriting the whole block before release makes a caller that keeps using the recipient's
    // name, address or identifier read changed bytes.
    std::memset(block, 0xDD, reinterpret_cast<TBlockHeader*>(block)->Size);
    std::free(block);
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags,
                          ULONG reserved) {
    TMapiFixture& f = Fixture();
    f.Calls.push_back("Send");
    TFixtureMessage m;
    m.Session = session;
    m.UIParam = uiParam;
    m.Flags = flags;
    m.Reserved = reserved;
    // True only when all six fields are unset.
    m.OtherFieldsZero = message->ulReserved == 0 && !message->lpszMessageType && !message->lpszDateReceived &&
                        !message->lpszConversationID && message->flFlags == 0 && !message->lpOriginator;
    m.Subject = Text(message->lpszSubject);
    m.NoteText = Text(message->lpszNoteText);
    m.RecipCount = message->nRecipCount;
    // lpRecips is read nRecipCount times without a null check, so a caller giving recipients must
    // pass the array.
    for (ULONG i = 0; i < message->nRecipCount; ++i) {
        const MapiRecipDesc& r = message->lpRecips[i];
        TFixtureRecipient out;
        out.Class = r.ulRecipClass;
        out.HasName = r.lpszName != nullptr;
        out.Name = Text(r.lpszName);
        out.Address = Text(r.lpszAddress);
        out.EntryIdSize = r.ulEIDSize;
        // Copied by the stated size, so the recorded identifier holds exactly the bytes that were
        // passed, with no terminator needed.
        if (r.lpEntryID) out.EntryId.assign(static_cast<const char*>(r.lpEntryID), r.ulEIDSize);
        m.Recips.push_back(out);
    }
    m.FileCount = message->nFileCount;
    m.HasFileList = message->lpFiles != nullptr;
    // A null file list with a nonzero count records the count and HasFileList false, but no files.
    for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i) {
        const MapiFileDesc& d = message->lpFiles[i];
        TFixtureFile out;
        out.Reserved = d.ulReserved;
        out.Flags = d.flFlags;
        out.Position = d.nPosition;
        out.PathName = Text(d.lpszPathName);
        out.FileName = Text(d.lpszFileName);
        out.HasFileType = d.lpFileType != nullptr;
        m.Files.push_back(out);
    }
    // The message is kept even when SendAnswer makes the call fail.
    f.Sent.push_back(m);
    return f.SendAnswer;
}

}  // extern "C"
