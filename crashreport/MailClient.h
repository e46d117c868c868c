// The report mail through the user's mail client: Simple MAPI, and the
// program registered for "mailto:" links.
#pragma once

#include <vector>

#include "vcl/SysUtils.h"

// Sends through the default mail client's Simple MAPI library (else
// "mapi32.dll"); attachments that are empty or name no file are left out.
// False, with a warning eeEmailMAPIError, when it could not.
bool InternalSendMail(const AnsiString& addresses, const AnsiString& subject, const AnsiString& body,
                      const std::vector<AnsiString>& attachments);
// Starts the program registered for "mailto:" links with a prepared
// message: the body, three line breaks and the current report text.
// False, with a warning eeEmailShellError, when it could not.
bool SendByMailto(const AnsiString& addresses, const AnsiString& subject, const AnsiString& body);
