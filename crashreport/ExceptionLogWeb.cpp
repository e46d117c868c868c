// Web-application error output (see ExceptionLogWeb.h).
#include "crashreport/ExceptionLogWeb.h"

#include <windows.h>

#include <vector>

#include "crashreport/ExceptionLogEvents.h"
#include "crashreport/ExceptionLogProcess.h"
#include "vcl/HandleOwners.h"

namespace {

// The request state of the web frameworks.
struct TWebState {
    // The current ISAPI request's control block: HookedHttpExtensionProc sets it and ClearWebState
    // resets it to null.
    void* ControlBlock = nullptr;        // of the current ISAPI request
    void* IntraWebController = nullptr;  // never set: no IntraWeb here
    void* IntraWebApplication = nullptr;
    AnsiString IntraWebPageText;
};

TWebState& WebState() {
    // The state is allocated on first use and never deleted, so it outlives static destruction at
    // exit.
    static TWebState* state = new TWebState;
    return *state;
}

// The command line's parameters after the program's name.
std::vector<AnsiString> Parameters() {
    // A double quote toggles quoting and is dropped, and blanks inside quotes stay in the word:
    // prog.exe "a b" c gives ["a b", "c"].
    std::vector<AnsiString> result;
    const char* p = GetCommandLineA();
    bool first = true;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        AnsiString word;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            // The quotes may sit mid-word: x"y z"w becomes the single word xy zw.
            if (*p == '"')
                quoted = !quoted;
            else
                word += *p;
            ++p;
        }
        // The first word is the program's name and is skipped.
        if (!first) result.push_back(word);
        first = false;
    }
    return result;
}

AnsiString IniValue(const AnsiString& file, const char* section, const char* key) {
    char value[1024] = {};
    // A missing file, section or key gives the empty default; longer values are cut to 1023
    // characters.
    GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    return value;
}

AnsiString FullPath(const AnsiString& name) {
    char path[MAX_PATH + 1] = {};
    DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, path, nullptr);
    // When GetFullPathNameA fails (returns 0), the name is used as given.
    return n ? AnsiString(path, n) : name;
}

bool WriteAll(HANDLE file, const AnsiString& data) {
    DWORD written = 0;
    // A short write counts as failure, not only an API error.
    return WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr) && written == data.size();
}

}  // namespace

bool IsCGIApplication() {
    // CGI: a console program whose environment has REQUEST_METHOD.
    return IsConsoleApplication() && GetEnvironmentVariableA("REQUEST_METHOD", nullptr, 0) > 0;
}

AnsiString WinCGIOutputFile() {
    // WinCGI programs are GUI programs whose first parameter names the request's ini-style data
    // file.
    if (IsConsoleApplication()) return AnsiString();
    std::vector<AnsiString> params = Parameters();
    if (params.empty() || params[0].empty()) return AnsiString();
    const AnsiString data = FullPath(params[0]);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    // The data file must exist, be no directory and be at most 102400 bytes.
    if (!GetFileAttributesExA(data.c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || attributes.nFileSizeHigh ||
        attributes.nFileSizeLow > 102400)
        return AnsiString();
    if (IniValue(data, "CGI", "Request Method").empty()) return AnsiString();
    // The third parameter names the output file; without it, the data file's [System] Output File
    // does.
    AnsiString output = params.size() >= 3 ? params[2] : AnsiString();
    if (output.empty()) output = IniValue(data, "System", "Output File");
    return output;
}

bool IsWinCGIApplication() {
    const AnsiString output = WinCGIOutputFile();
    // The output file must already exist as well.
    return !output.empty() && FileExists(output);
}

bool IsISAPIModule() {
    HMODULE own = ReporterModule();
    // ISAPI: the reporter's module is a DLL that exports HttpExtensionProc.
    return IsDllModule(own) && GetProcAddress(own, "HttpExtensionProc") != nullptr;
}

bool IsIntraWebApplication() { return false; }

bool IsWebApplication() {
    return IsCGIApplication() || IsWinCGIApplication() || IsISAPIModule() || IsIntraWebApplication();
}

bool IsGUIApplication() { return !IsWebApplication() && !IsConsoleApplication(); }

// Assigns a fresh default state; the heap object itself stays.
void ClearWebState() { WebState() = TWebState(); }

unsigned long __stdcall HookedHttpExtensionProc(void* controlBlock) {
    WebState().ControlBlock = controlBlock;
    return 0;
}

AnsiString TextToHtml(const AnsiString& text) {
    // The ampersand goes first, or the later entities would be escaped again: "<" would become
    // "&lt;" and then "&amp;lt;".
    AnsiString result = QuickStringReplace(text, "&", "&amp;");
    result = QuickStringReplace(result, "<", "&lt;");
    result = QuickStringReplace(result, ">", "&gt;");
    result = QuickStringReplace(result, "\"", "&quot;");
    // A lone LF is left as it is; only the CR LF pair becomes "<br>".
    result = QuickStringReplace(result, "\r\n", "<br>");
    // Blanks last, so that the blanks inside earlier replacements are not touched.
    return QuickStringReplace(result, " ", "&nbsp;");
}

bool WriteWebPage(const AnsiString& html) {
    const bool cgi = IsCGIApplication();
    const bool winCgi = !cgi && IsWinCGIApplication();
    // Only CGI and WinCGI get a Status line; both share the rest of the header.
    AnsiString header = (cgi || winCgi) ? AnsiString("Status: 200 Error\r\n") : AnsiString();
    header += "Content-Type: text/html\r\n";
    // The length counts the html bytes only, not the header.
    header += "Content-Length: " + IntToStr(int(html.size())) + "\r\n";
    header += "Content:\r\n\r\n";
    // ISAPI is checked before any write: it only warns and answers false.
    if (IsISAPIModule()) {
        // Only a library's request reaches here, and this program is none.
        ReportWarning(eeShowError, "ISAPI: ServerECB = nil");
        return false;
    }
    if (cgi) {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (!WriteAll(out, header)) {
            ReportWarning(eeShowError, "CGI: Cannot write in the ouput file.");
            return false;
        }
        // A failure in the body's write answers false without a warning.
        return WriteAll(out, html);
    }
    if (winCgi) {
        try {
            const AnsiString name = WinCGIOutputFile();
            // The file is created when absent; an existing one is opened as it is.
            TKernelHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, FileExists(name) ? OPEN_EXISTING : CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
            // Both failures become exceptions so that one catch gives the warning and false.
            if (!IsKernelHandle(file.Get()))
                throw EFCreateError("Cannot open the WinCGI output file " + name);
            if (!WriteAll(file.Get(), header) || !WriteAll(file.Get(), html))
                throw EWriteError("Cannot write the WinCGI output file " + name);
        } catch (const Exception& e) {
            ReportWarning(eeShowError, "[WinCGI] " + e.Message);
            return false;
        }
    }
    // Also reached when the program is none of the three kinds: nothing is written, yet the answer
    // is true.
    return true;
}

bool ShowIntraWebErrorPage() {
    TWebState& state = WebState();
    // Either way the answer is false: with a controller the page is not shown here either.
    if (!state.IntraWebController || !state.IntraWebApplication) {
        ReportWarning(eeShowError,
                      "IntraWeb: IntraWebApplication e/o IntraWebServerController are set to nil.");
        return false;
    }
    return false;
}

namespace {

bool intraWebResult = false;
// The function takes and returns nothing, so its answer travels through intraWebResult, which is
// read right after the call.
void RunIntraWebErrorPage() { intraWebResult = ShowIntraWebErrorPage(); }

}  // namespace

bool ShowWebReport(const AnsiString& text) {
    TTavrinModuleOptions* options = PipelineOptions();
    auto caption = [options](TMessageType t) {
        // Without module options each caption is empty.
        return options ? options->GetCustomizedTexts(t) : AnsiString();
    };
    // The page opens with the error text, as the dialog does.
    const AnsiString shown = caption(mtDialog_ErrorMsgCaption) + "\r\n\r\n" + text;
    if (IsIntraWebApplication()) {
        WebState().IntraWebPageText = shown;
        CallInRaisingThread(RunIntraWebErrorPage);
        return intraWebResult;
    }
    return WriteWebPage("<html><head><title>" + caption(mtDialog_Caption) + "</title></head><body>" +
                        "<p><small><font face=\"Lucida Console,Courier\">" + TextToHtml(shown) +
                        "</font></small></p></body></html>");
}
