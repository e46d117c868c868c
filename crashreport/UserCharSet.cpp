// The character set of the user's language, for the dialogs' fonts.
#include "crashreport/UserCharSet.h"

#include "vcl/SysUtils.h"

BYTE UserCharSet() {
    char text[7] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, text, 6);
    const UINT codePage = static_cast<UINT>(StrToIntDef(text, static_cast<int>(GetACP())));
    CHARSETINFO info = {};
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(codePage)), &info,
                              TCI_SRCCODEPAGE))
        return DEFAULT_CHARSET;
    return static_cast<BYTE>(info.ciCharset);
}
