// The report mail through the user's mail client: Simple MAPI, and the
// program registered for "mailto:" links.
#include <windows.h>

#include <mapi.h>

#include <cstdint>
#include <memory>

#include "crashreport/MailClient.h"
#include "crashreport/OwnProcess.h"
#include "crashreport/SharedState.h"
#include "crashreport/SmtpClient.h"
#include "crashreport/ReportText.h"
#include "vcl/HandleOwners.h"

namespace {

// CreateProcessA refuses a command line of 32,767 characters and more.
constexpr size_t MaxCommandLine = 32766;
// At most this many files go with a Simple MAPI message.
constexpr size_t MaxMapiFiles = 32;
// The longest expanded path of the mail client's library.
constexpr DWORD MaxLibraryPath = 2048;

// A string value of a registry key (the key's default value when name is
// null); empty when the key or the value is missing or holds no text.
AnsiString RegistryText(HKEY root, const AnsiString& path, const char* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return AnsiString();
    TRegistryKey key(opened);
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return AnsiString();
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return AnsiString();
    AnsiString text(size, '\0');
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size) !=
        ERROR_SUCCESS)
        return AnsiString();
    text.resize(size);
    const AnsiString::size_type end = text.find('\0');
    if (end != AnsiString::npos) text.resize(end);
    return text;
}

// text with its environment variables expanded; empty when the result would
// be longer than limit characters.
AnsiString ExpandEnvironment(const AnsiString& text, DWORD limit) {
    std::unique_ptr<char[]> out(new char[limit + 1]);
    const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), out.get(), limit + 1);
    if (needed == 0 || needed > limit + 1) return AnsiString();
    return AnsiString(out.get());
}
AnsiString ExpandEnvironment(const AnsiString& text) {
    const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    return needed ? ExpandEnvironment(text, needed) : AnsiString();
}

// The library of the default mail client, else the system's; null when
// neither loads.
TLibraryHandle LoadMapiLibrary() {
    const AnsiString client = RegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", nullptr);
    TLibraryHandle library;
    if (!client.empty()) {
        const AnsiString path = ExpandEnvironment(
            RegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\" + client, "DLLPath"),
            MaxLibraryPath);
        if (!path.empty()) library.Reset(LoadLibraryA(path.c_str()));
    }
    if (!library) library.Reset(LoadLibraryA("mapi32.dll"));
    return library;
}

// A resolved recipient, copied whole: the client's own record is released
// before the message is sent, and a name or address may be of any length.
struct TResolvedRecipient {
    bool HasName = false;
    AnsiString Name, Address;
    std::vector<uint8_t> EntryId;
};

// Ends the Simple MAPI session on every path once it is open.
class TMapiSession {
public:
    TMapiSession(LPMAPILOGOFF logoff, LHANDLE session) : logoff_(logoff), session_(session) {}
    ~TMapiSession() { logoff_(session_, 0, 0, 0); }
    TMapiSession(const TMapiSession&) = delete;
    TMapiSession& operator=(const TMapiSession&) = delete;
    LHANDLE Get() const { return session_; }

private:
    LPMAPILOGOFF logoff_;
    LHANDLE session_;
};

void AppendEncoded(AnsiString& out, uint8_t c) {
    static const char Digits[] = "0123456789ABCDEF";
    out += '%';
    out += Digits[c >> 4];
    out += Digits[c & 15];
}

// The link's encoding: letters, digits, "-" and the bytes from 0x80 stay,
// every other byte becomes "%XX".
AnsiString EncodeMailtoText(const AnsiString& text) {
    AnsiString out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const uint8_t c = uint8_t(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c >= 0x80)
            out += ch;
        else
            AppendEncoded(out, c);
    }
    return out;
}

// The addresses stay as they are, except the bytes that would end the
// quoted argument, start a field of the link or break the command line.
AnsiString EncodeMailtoAddresses(const AnsiString& addresses) {
    AnsiString out;
    for (char ch : addresses) {
        const uint8_t c = uint8_t(ch);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '%' || c == '?' || c == '&' || c == '#' || c == ' ')
            AppendEncoded(out, c);
        else
            out += ch;
    }
    return out;
}

// The longest start of encoded that is at most limit characters and ends at
// a whole encoded byte.
AnsiString CutEncoded(const AnsiString& encoded, size_t limit) {
    size_t end = 0;
    while (end < encoded.size()) {
        const size_t unit = encoded[end] == '%' ? 3 : 1;
        if (end + unit > limit) break;
        end += unit;
    }
    return encoded.substr(0, end);
}

// The registered command with every "%1" replaced by the link. The body is
// cut when the whole line would be longer than CreateProcessA accepts.
AnsiString MailtoCommandLine(const AnsiString& command, const AnsiString& addresses,
                             const AnsiString& subject, const AnsiString& text) {
    const AnsiString head =
        "mailto:" + EncodeMailtoAddresses(addresses) + "?Subject=" + EncodeMailtoText(subject) + "&Body=";
    AnsiString body = EncodeMailtoText(text);
    std::vector<AnsiString::size_type> places;
    for (AnsiString::size_type at = command.find("%1"); at != AnsiString::npos;
         at = command.find("%1", at + 2))
        places.push_back(at);
    const size_t links = places.size();
    const size_t rest = command.size() - 2 * links;
    if (links && rest + links * (head.size() + body.size()) > MaxCommandLine) {
        const size_t fixed = rest + links * head.size();
        body = CutEncoded(body, fixed < MaxCommandLine ? (MaxCommandLine - fixed) / links : 0);
    }
    const AnsiString link = head + body;
    // One pass over the command: a "%1" that the link itself holds (a
    // control byte encoded as "%1F") stays as it is.
    AnsiString line;
    AnsiString::size_type from = 0;
    for (AnsiString::size_type at : places) {
        line.append(command, from, at - from);
        line += link;
        from = at + 2;
    }
    line.append(command, from, AnsiString::npos);
    return line;
}

}  // namespace

bool InternalSendMail(const AnsiString& addresses, const AnsiString& subject, const AnsiString& body,
                      const std::vector<AnsiString>& attachments) {
    const std::vector<AnsiString> recipients = SplitMailAddresses(addresses);
    TLibraryHandle library = LoadMapiLibrary();
    if (!library) {
        ReportWarning(eeEmailMAPIError, AnsiString("Cannot open the MAPI dll."));
        return false;
    }
    auto logon =
        reinterpret_cast<LPMAPILOGON>(reinterpret_cast<void*>(GetProcAddress(library.Get(), "MAPILogon")));
    auto logoff =
        reinterpret_cast<LPMAPILOGOFF>(reinterpret_cast<void*>(GetProcAddress(library.Get(), "MAPILogoff")));
    auto send = reinterpret_cast<LPMAPISENDMAIL>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), "MAPISendMail")));
    auto resolve = reinterpret_cast<LPMAPIRESOLVENAME>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), "MAPIResolveName")));
    auto freeBuffer = reinterpret_cast<LPMAPIFREEBUFFER>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), "MAPIFreeBuffer")));
    if (!logon || !logoff || !send || !resolve || !freeBuffer) {
        ReportWarning(eeEmailMAPIError, AnsiString("Cannot found the MAPI functions."));
        return false;
    }
    LHANDLE handle = 0;
    if (logon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &handle) != SUCCESS_SUCCESS) {
        ReportWarning(eeEmailMAPIError, AnsiString("Cannot LogOn into the MAPI service."));
        return false;
    }
    TMapiSession session(logoff, handle);

    std::vector<AnsiString> paths, names;
    for (const AnsiString& attachment : attachments) {
        if (paths.size() == MaxMapiFiles) break;
        if (attachment.empty() || !FileExists(attachment)) continue;
        paths.push_back(ExpandFileName(attachment));
        names.push_back(ExtractFileName(attachment));
    }
    std::vector<MapiFileDesc> files(paths.size());
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].nPosition = 0xFFFFFFFF;
        files[i].lpszPathName = &paths[i][0];
        files[i].lpszFileName = &names[i][0];
    }

    std::vector<TResolvedRecipient> resolved(recipients.size());
    for (size_t i = 0; i < recipients.size(); ++i) {
        AnsiString name = recipients[i];
        lpMapiRecipDesc found = nullptr;
        // An address that does not resolve stops the message; the mailto
        // way follows, so no warning.
        if (resolve(session.Get(), 0, &name[0], 0, 0, &found) != SUCCESS_SUCCESS || !found) return false;
        TResolvedRecipient& r = resolved[i];
        r.HasName = found->lpszName != nullptr;
        if (found->lpszName) r.Name = found->lpszName;
        if (found->lpszAddress)
            r.Address = found->lpszAddress;
        else
            r.Address = r.Name;
        if (found->lpEntryID && found->ulEIDSize) {
            const auto* id = static_cast<const uint8_t*>(found->lpEntryID);
            r.EntryId.assign(id, id + found->ulEIDSize);
        }
        freeBuffer(found);
    }
    std::vector<MapiRecipDesc> recips(resolved.size());
    for (size_t i = 0; i < resolved.size(); ++i) {
        TResolvedRecipient& r = resolved[i];
        recips[i].ulRecipClass = MAPI_TO;
        recips[i].lpszName = r.HasName ? &r.Name[0] : nullptr;
        recips[i].lpszAddress = &r.Address[0];
        recips[i].ulEIDSize = ULONG(r.EntryId.size());
        recips[i].lpEntryID = r.EntryId.empty() ? nullptr : r.EntryId.data();
    }

    AnsiString subjectText = subject, noteText = body;
    MapiMessage message{};
    message.lpszSubject = &subjectText[0];
    message.lpszNoteText = &noteText[0];
    message.nRecipCount = ULONG(recips.size());
    message.lpRecips = recips.empty() ? nullptr : recips.data();
    message.nFileCount = ULONG(files.size());
    message.lpFiles = files.empty() ? nullptr : files.data();
    if (send(0, 0, &message, MAPI_LOGON_UI, 0) != SUCCESS_SUCCESS) {
        ReportWarning(eeEmailMAPIError, AnsiString("Cannot send the MAPI message."));
        return false;
    }
    return true;
}

bool SendByMailto(const AnsiString& addresses, const AnsiString& subject, const AnsiString& body) {
    const AnsiString command =
        ExpandEnvironment(RegistryText(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", nullptr));
    AnsiString line = MailtoCommandLine(command, addresses, subject,
                                        body + "\r\n\r\n\r\n" + CurrentReportTexts().ReportText);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                        &started)) {
        ReportWarning(eeEmailShellError, SysErrorMessage(GetLastError()));
        return false;
    }
    TKernelHandle process(started.hProcess), thread(started.hThread);
    WaitForInputIdle(process.Get(), 10000);
    Sleep(2000);
    if (HWND window = FindProcessMainWindow(started.dwProcessId)) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(window, SW_SHOWMAXIMIZED);
    }
    return true;
}
