// The crash reporter in a web application: how the kind of application is
// recognised, and the report written as an HTML error page for the CGI and
// WinCGI programs, an ISAPI library's request and an IntraWeb application
// (reached through the adapter that such an application installs).
#pragma once

#include "vcl/SysUtils.h"

bool IsCGIApplication();
bool IsWinCGIApplication();
bool IsISAPIModule();
bool IsIntraWebApplication();  // an IntraWeb adapter is installed
bool IsWebApplication();
// Neither a web application nor a console program.
bool IsGUIApplication();

// The WinCGI output file (empty when this is no WinCGI program).
AnsiString WinCGIOutputFile();

// Escapes "&", "<", ">" and the double quote, then makes every CR LF
// "<br>" and every blank "&nbsp;".
AnsiString TextToHtml(const AnsiString& text);
// Writes the response header and html for the kind of web application;
// false (with the reporter's last error) when it could not.
bool WriteWebPage(const AnsiString& html);
// What an IntraWeb application's adapter gives the error page: its server
// controller's template folder (the published "TemplateDir") and its
// application's show-message entry (TIWApplication.ShowMessage) for the
// request that raised.
class TIntraWebAdapter {
public:
    virtual ~TIntraWebAdapter() = default;
    virtual AnsiString TemplateDir() = 0;
    virtual void ShowMessage(const AnsiString& text, int messageType, const AnsiString& templateName) = 0;
};
// Installs the adapter (null: none), which makes the program an IntraWeb
// application; the adapter stays the caller's.
void SetIntraWebAdapter(TIntraWebAdapter* adapter);
// The page's text (the report, set by ShowWebReport).
void SetIntraWebPageText(const AnsiString& text);
// The IntraWeb error page: the text escaped, written as the template
// "TavrinLog_IWShowMessage.html" (in the temporary folder when it is on the
// template folder's drive, else in that drive's "\Temp\", else in the
// template folder) and shown through the application's show-message entry
// with message type 2; every failure is recorded. Without an adapter only
// the warning and false.
bool ShowIntraWebErrorPage();
// Creates the folder of path when it is missing, then the file with text;
// true when every byte was written.
bool WriteTextFile(const AnsiString& text, const AnsiString& path);
// The ISAPI extension's entry, in the library's export table in place of
// its own HttpExtensionProc: remembers the request's control block and
// calls the library's own entry; an exception that leaves it is reported
// (as the error page of that request) and ends the request with
// HSE_STATUS_ERROR, never reaching the server.
extern "C" unsigned long __stdcall HookedHttpExtensionProc(void* controlBlock);
// Puts the hook into the reporter's own library's export table when it
// exports HttpExtensionProc, and puts the library's entry back.
void HookHttpExtensionProc();
void UnhookHttpExtensionProc();

// Clears the remembered request state (installation).
void ClearWebState();
// Shows the error text and then text as the error page of the current kind
// of web application; true when it was written.
bool ShowWebReport(const AnsiString& text);
