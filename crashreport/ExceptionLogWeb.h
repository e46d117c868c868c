// The crash reporter in a web application: how the kind of application is
// recognised, and the report written as an HTML error page for the CGI and
// WinCGI programs (an ISAPI library or an IntraWeb application only get
// their warnings: this program is neither).
#pragma once

#include "vcl/SysUtils.h"

bool IsCGIApplication();
bool IsWinCGIApplication();
bool IsISAPIModule();
bool IsIntraWebApplication();  // always false: no IntraWeb controller here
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
// The IntraWeb error page: without a controller only the warning and false.
bool ShowIntraWebErrorPage();
// The ISAPI extension's entry: remembers the request's control block.
extern "C" unsigned long __stdcall HookedHttpExtensionProc(void* controlBlock);

// Clears the remembered request state (installation).
void ClearWebState();
// Shows the error text and then text as the error page of the current kind
// of web application; true when it was written.
bool ShowWebReport(const AnsiString& text);
