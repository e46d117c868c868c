// Web-application error output (see WebOutput.h).
#include "crashreport/WebOutput.h"

#include <windows.h>
#include <httpext.h>

#include <vector>

#include "crashreport/CodePatches.h"
#include "crashreport/ReportEvents.h"
#include "crashreport/ReportingGate.h"
#include "crashreport/OwnProcess.h"
#include "vcl/HandleOwners.h"

namespace {

// The request state of the web frameworks.
struct TWebState {
    void* ControlBlock = nullptr;  // of the current ISAPI request
    // The text of the IntraWeb error page; ShowIntraWebErrorPage escapes it when the page is
    // built, and ClearWebState empties it together with the control block.
    AnsiString IntraWebPageText;
};

// The IntraWeb adapter, installed by such an application.
TIntraWebAdapter* intraWebAdapter = nullptr;

TWebState& WebState() {
    // The state is allocated on first use and never freed, so it needs no order of construction or
    // destruction against other statics.
    static TWebState* state = new TWebState;
    return *state;
}

// The command line's parameters after the program's name.
std::vector<AnsiString> Parameters() {
    // Outside quotes, blanks and tabs separate words; a double quote toggles quoting and is
    // dropped. The first word, the program's name, is skipped. Example: prog "a b" c"d e" gives
    // {"a b", "cd e"}.
    std::vector<AnsiString> result;
    const char* p = GetCommandLineA();
    bool first = true;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        AnsiString word;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"')
                quoted = !quoted;
            else
                word += *p;
            ++p;
        }
        if (!first) result.push_back(word);
        first = false;
    }
    return result;
}

AnsiString IniValue(const AnsiString& file, const char* section, const char* key) {
    // An absent key gives the empty default; a longer value is cut to 1023 characters by the
    // buffer.
    char value[1024] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    return value;
}

AnsiString FullPath(const AnsiString& name) {
    char path[MAX_PATH + 1] = {};
    // n is the length of the full path; when the call fails (0), the name is kept as given.
    DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, path, nullptr);
    return n ? AnsiString(path, n) : name;
}

bool WriteAll(HANDLE file, const AnsiString& data) {
    // True only when WriteFile succeeds and every byte of data was written.
    DWORD written = 0;
    return WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr) && written == data.size();
}

}  // namespace

bool IsCGIApplication() {
    // A CGI program is a console program whose environment has a non-empty REQUEST_METHOD.
    return IsConsoleApplication() && GetEnvironmentVariableA("REQUEST_METHOD", nullptr, 0) > 0;
}

// A WinCGI program is a GUI program whose first parameter names a file of at most 102400 bytes
// with a "Request Method" in its CGI section; the output file is the third parameter, else the
// file's System section's "Output File". Example: prog C:\req.ini in.dat out.dat gives out.dat.
AnsiString WinCGIOutputFile() {
    if (IsConsoleApplication()) return AnsiString();
    std::vector<AnsiString> params = Parameters();
    if (params.empty() || params[0].empty()) return AnsiString();
    const AnsiString data = FullPath(params[0]);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExA(data.c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || attributes.nFileSizeHigh ||
        attributes.nFileSizeLow > 102400)
        return AnsiString();
    if (IniValue(data, "CGI", "Request Method").empty()) return AnsiString();
    AnsiString output = params.size() >= 3 ? params[2] : AnsiString();
    if (output.empty()) output = IniValue(data, "System", "Output File");
    return output;
}

bool IsWinCGIApplication() {
    const AnsiString output = WinCGIOutputFile();
    // Only an output file that already exists makes the program a WinCGI one.
    return !output.empty() && FileExists(output);
}

bool IsISAPIModule() {
    // Only the reporter's own module is checked: it must be a library that exports
    // HttpExtensionProc.
    HMODULE own = ReporterModule();
    return IsDllModule(own) && GetProcAddress(own, "HttpExtensionProc") != nullptr;
}

bool IsIntraWebApplication() { return intraWebAdapter != nullptr; }

void SetIntraWebAdapter(TIntraWebAdapter* adapter) { intraWebAdapter = adapter; }

void SetIntraWebPageText(const AnsiString& text) { WebState().IntraWebPageText = text; }

bool IsWebApplication() {
    return IsCGIApplication() || IsWinCGIApplication() || IsISAPIModule() || IsIntraWebApplication();
}

bool IsGUIApplication() { return !IsWebApplication() && !IsConsoleApplication(); }

// Assigning a fresh state clears the control block and the page text together.
void ClearWebState() { WebState() = TWebState(); }

namespace {

using TExtensionProc = DWORD(WINAPI*)(EXTENSION_CONTROL_BLOCK*);

// The library's own entry and the export slot that held it.
TExtensionProc ownExtensionProc = nullptr;
// Non-null while the hook is in the export table; HookHttpExtensionProc installs nothing twice.
DWORD* patchedExportSlot = nullptr;
// The library's own entry as an address relative to the module, written back by
// UnhookHttpExtensionProc.
DWORD ownExportEntry = 0;

// The export table's slot (an address relative to module) of the function
// exported under name; null when module exports none.
DWORD* ExportSlot(HMODULE module, const char* name) {
    // Export-table entries are addresses relative to the module's base. The name at names[i] maps
    // through ordinals[i] to its entry in functions; the entry's address is returned so it can be
    // rewritten. Only exports with names are found.
    auto* base = reinterpret_cast<uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!entry.VirtualAddress || !entry.Size) return nullptr;
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        if (lstrcmpA(reinterpret_cast<const char*>(base + names[i]), name) == 0)
            return &functions[ordinals[i]];
    return nullptr;
}

}  // namespace

unsigned long __stdcall HookedHttpExtensionProc(void* controlBlock) {
    // The control block is kept before the call, so that WriteWebPage can answer this same request
    // if the entry raises.
    WebState().ControlBlock = controlBlock;
    if (!ownExtensionProc) return HSE_STATUS_ERROR;
    try {
        return ownExtensionProc(static_cast<EXTENSION_CONTROL_BLOCK*>(controlBlock));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // An exception already reported when it was raised is not reported a second time; either
        // way the request ends with HSE_STATUS_ERROR.
        if (!IsReportedAtRaise(error)) {
            TReportedException reported = ReportedException(error);
            ExceptionManager(reported.Object, reported.Address, rtWeb);
        }
    }
    return HSE_STATUS_ERROR;
}

void HookHttpExtensionProc() {
    HMODULE own = ReporterModule();
    if (patchedExportSlot || !IsDllModule(own)) return;
    DWORD* slot = ExportSlot(own, "HttpExtensionProc");
    if (!slot) return;
    // The hook's address less the module's base is the relative address that the export table
    // holds.
    const DWORD hook =
        DWORD(reinterpret_cast<uintptr_t>(&HookedHttpExtensionProc) - reinterpret_cast<uintptr_t>(own));
    const DWORD previous = *slot;
    // The entry and slot are kept only after the write succeeded, so a failed write leaves nothing
    // marked as hooked.
    if (!WriteMem(slot, &hook, sizeof hook)) return;
    ownExportEntry = previous;
    ownExtensionProc = reinterpret_cast<TExtensionProc>(reinterpret_cast<uint8_t*>(own) + previous);
    patchedExportSlot = slot;
}

void UnhookHttpExtensionProc() {
    if (!patchedExportSlot) return;
    // ownExtensionProc is left set: the hook still forwards if a caller kept its address.
    WriteMem(patchedExportSlot, &ownExportEntry, sizeof ownExportEntry);
    patchedExportSlot = nullptr;
}

AnsiString TextToHtml(const AnsiString& text) {
    // "&" is replaced first; done later, it would turn the "&lt;" added here into "&amp;lt;".
    // Example: a<b & c gives a&lt;b&nbsp;&amp;&nbsp;c.
    AnsiString result = QuickStringReplace(text, "&", "&amp;");
    result = QuickStringReplace(result, "<", "&lt;");
    result = QuickStringReplace(result, ">", "&gt;");
    result = QuickStringReplace(result, "\"", "&quot;");
    result = QuickStringReplace(result, "\r\n", "<br>");
    return QuickStringReplace(result, " ", "&nbsp;");
}

bool WriteWebPage(const AnsiString& html) {
    const bool cgi = IsCGIApplication();
    const bool winCgi = !cgi && IsWinCGIApplication();
    // Only CGI and WinCGI output opens with a Status line; an ISAPI request is given its status
    // separately.
    AnsiString header = (cgi || winCgi) ? AnsiString("Status: 200 Error\r\n") : AnsiString();
    header += "Content-Type: text/html\r\n";
    header += "Content-Length: " + IntToStr(int(html.size())) + "\r\n";
    header += "Content:\r\n\r\n";
    // ISAPI is checked first: the header goes out through the server's support function with
    // status "200 Error", then the page through WriteClient. Both take writable buffers, hence the
    // copies.
    if (IsISAPIModule()) {
        auto* block = static_cast<EXTENSION_CONTROL_BLOCK*>(WebState().ControlBlock);
        if (!block) {
            ReportWarning(eeShowError, "ISAPI: ServerECB = nil");
            return false;
        }
        block->dwHttpStatusCode = 200;
        AnsiString status = "200 Error";
        DWORD statusSize = DWORD(status.size());
        block->ServerSupportFunction(block->ConnID, HSE_REQ_SEND_RESPONSE_HEADER, &status[0], &statusSize,
                                     reinterpret_cast<LPDWORD>(&header[0]));
        AnsiString page = html;
        DWORD size = DWORD(page.size());
        block->WriteClient(block->ConnID, &page[0], &size, HSE_IO_SYNC);
        return true;
    }
    if (cgi) {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        // A header that cannot be written is reported; a failure on the page itself only gives
        // false.
        if (!WriteAll(out, header)) {
            ReportWarning(eeShowError, "CGI: Cannot write in the ouput file.");
            return false;
        }
        return WriteAll(out, html);
    }
    if (winCgi) {
        // Both failures are thrown as exceptions so that the one handler below reports them with
        // the file's name.
        try {
            const AnsiString name = WinCGIOutputFile();
            TKernelHandle file(CreateFileW(WideFileName(name).c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!IsKernelHandle(file.Get()))
                throw EFCreateError("Cannot open the WinCGI output file " + name);
            if (!WriteAll(file.Get(), header) || !WriteAll(file.Get(), html))
                throw EWriteError("Cannot write the WinCGI output file " + name);
        } catch (const Exception& e) {
            ReportWarning(eeShowError, "[WinCGI] " + e.Message);
            return false;
        }
    }
    return true;
}

bool WriteTextFile(const AnsiString& text, const AnsiString& path) {
    const std::wstring wide = WideFileName(path);
    auto create = [&] {
        return CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    };
    TKernelHandle file(create());
    // A missing folder is made, and the file tried once more.
    const AnsiString folder = ExtractFileDir(path);
    // Only ERROR_PATH_NOT_FOUND leads to the folder being made; any other failure ends with false
    // at once.
    if (!IsKernelHandle(file.Get()) && GetLastError() == ERROR_PATH_NOT_FOUND && !folder.empty() &&
        ForceDirectories(folder))
        file.Reset(create());
    return IsKernelHandle(file.Get()) && WriteAll(file.Get(), text);
}

namespace {

// The path of file relative to folder (both full paths on one drive).
AnsiString RelativePath(const AnsiString& folder, const AnsiString& file) {
    // Splits at backslashes and drops empty parts, so doubled or trailing backslashes make no
    // empty part.
    auto parts = [](const AnsiString& path) {
        std::vector<AnsiString> result;
        size_t from = 0;
        while (from <= path.size()) {
            size_t to = path.find('\\', from);
            if (to == AnsiString::npos) to = path.size();
            if (to > from) result.push_back(path.substr(from, to - from));
            from = to + 1;
        }
        return result;
    };
    const std::vector<AnsiString> base = parts(ExcludeTrailingBackslash(folder)), target = parts(file);
    size_t same = 0;
    while (same < base.size() && same + 1 < target.size() && SameText(base[same], target[same])) ++same;
    AnsiString result;
    for (size_t i = same; i < base.size(); ++i) result += "..\\";
    for (size_t i = same; i < target.size(); ++i) result += target[i] + (i + 1 < target.size() ? "\\" : "");
    return result;
}

}  // namespace

bool ShowIntraWebErrorPage() {
    TWebState& state = WebState();
    TIntraWebAdapter* adapter = intraWebAdapter;
    if (!adapter) {
        ReportWarning(eeShowError,
                      "IntraWeb: IntraWebApplication e/o IntraWebServerController are set to nil.");
        return false;
    }
    try {
        // Unlike TextToHtml, this escapes the single quote too and replaces only pairs of blanks,
        // so single blanks stay as they are.
        AnsiString text = QuickStringReplace(state.IntraWebPageText, "&", "&amp;");
        text = QuickStringReplace(text, "\"", "&quot;");
        text = QuickStringReplace(text, "'", "&#039;");
        text = QuickStringReplace(text, "<", "&lt;");
        text = QuickStringReplace(text, ">", "&gt;");
        text = QuickStringReplace(text, "  ", "&nbsp;&nbsp;");
        text = QuickStringReplace(text, "\r\n", "<br>\r\n");
        TTavrinModuleOptions* options = PipelineOptions();
        const AnsiString caption = options ? options->GetCustomizedTexts(mtDialog_Caption) : AnsiString();
        const AnsiString page =
            "<html><head><title>" + caption +
            "</title></head><body TopMargin=10 LeftMargin=10><table width=\"100%\" border=\"0\"><tr><td "
            "nowrap><font face=\"Lucida Console, Courier\" size=\"2\">" +
            text + "<br>{%butnOK%}</font></td></tr></table></body></html>";
        const AnsiString templateFolder = Trim(adapter->TemplateDir());
        const AnsiString drive = ExtractFileDrive(templateFolder);
        const AnsiString tempFolder = TempFolder();
        std::vector<AnsiString> folders;
        // The temporary folder is tried first, but only when it is on the template folder's drive;
        // then that drive's \Temp\, then the template folder itself.
        if (!tempFolder.empty() && SameText(ExtractFileDrive(tempFolder), drive))
            folders.push_back(tempFolder);
        folders.push_back(drive + "\\Temp\\");
        folders.push_back(IncludeTrailingBackslash(templateFolder));
        const char* const fileName = "TavrinLog_IWShowMessage.html";
        AnsiString written, tried;
        for (const AnsiString& folder : folders) {
            tried = folder + fileName;
            // The first folder that takes the file wins; when all fail, written stays empty and
            // tried names the last attempt, for the warning.
            if (WriteTextFile(page, tried)) {
                written = tried;
                break;
            }
        }
        const AnsiString templateName =
            written.empty() ? AnsiString() : RelativePath(templateFolder, written);
        try {
            adapter->ShowMessage(text, 2, templateName);
        } catch (...) {
            ReportWarning(eeShowError, "IntraWeb: Cannot show the error page.");
        }
        if (written.empty())
            ReportWarning(eeShowError, "IntraWeb: Cannot create the \"" + tried + "\" template.");
    } catch (...) {
        ReportWarning(eeShowError, "IntraWeb", true);
        return false;
    }
    return true;
}

namespace {

bool intraWebResult = false;
// CallInRaisingThread takes a plain function, so the result comes back through intraWebResult,
// read once the call returns.
void RunIntraWebErrorPage() { intraWebResult = ShowIntraWebErrorPage(); }

}  // namespace

bool ShowWebReport(const AnsiString& text) {
    TTavrinModuleOptions* options = PipelineOptions();
    auto caption = [options](TMessageType t) {
        return options ? options->GetCustomizedTexts(t) : AnsiString();
    };
    // The page opens with the error text, as the dialog does.
    const AnsiString shown = caption(mtDialog_ErrorMsgCaption) + "\r\n\r\n" + text;
    if (IsIntraWebApplication()) {
        SetIntraWebPageText(shown);
        // The IntraWeb page is shown from the thread that raised, through the adapter, instead of
        // by writing a response here.
        CallInRaisingThread(RunIntraWebErrorPage);
        return intraWebResult;
    }
    return WriteWebPage("<html><head><title>" + caption(mtDialog_Caption) + "</title></head><body>" +
                        "<p><small><font face=\"Lucida Console,Courier\">" + TextToHtml(shown) +
                        "</font></small></p></body></html>");
}
