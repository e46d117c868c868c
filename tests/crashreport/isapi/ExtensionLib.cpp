// An ISAPI extension library linked with the crash reporter, for the test
// that calls it as a web server would: its HttpExtensionProc raises, so
// that the request's answer is the report as an error page.
#include <windows.h>
#include <httpext.h>

#include "vcl/SysUtils.h"

extern "C" BOOL WINAPI GetExtensionVersion(HSE_VERSION_INFO* version) {
    version->dwExtensionVersion = MAKELONG(0, 1);
    lstrcpynA(version->lpszExtensionDesc, "Tuning requests", HSE_MAX_EXT_DLL_NAME_LEN);
    return TRUE;
}

extern "C" DWORD WINAPI HttpExtensionProc(EXTENSION_CONTROL_BLOCK* block) {
    if (block->cbTotalBytes == 0) throw EReadError("The tuning request is empty");
    return HSE_STATUS_SUCCESS;
}
