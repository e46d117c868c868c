// The report dialog's geometry file (see ExceptionLogGeometry.h).
#include "crashreport/ExceptionLogGeometry.h"

#include "vcl/SysUtils.h"

const char* const GeometryFileName = "TavrinLog.ini";
const char* const GeometrySection = "Coordinates";

namespace {

const int CallStackDefaults[6] = {80, 102, 105, 118, 137, 48};
const int ModulesDefaults[6] = {80, 100, 130, 65, 65, 150};

AnsiString ColumnKey(TGeometryList list, int column) {
    // The key is the list's prefix followed by the column number; for example, CallStack column 2
    // is "Col2" and Modules column 2 is "ColMod2".
    return (list == TGeometryList::CallStack ? "Col" : "ColMod") + IntToStr(column);
}

}  // namespace

int ReadGeometryValue(const char* key, int defaultValue) {
    char buffer[2048] = {};
    const AnsiString fallback = IntToStr(defaultValue);
    // The default goes in as the fallback text, so a missing key yields the default's digits,
    // which parse back to the same number.
    const DWORD length = GetPrivateProfileStringA(GeometrySection, key, fallback.c_str(), buffer,
                                                  sizeof buffer, GeometryFileName);
    // Only the returned length is taken, which excludes the terminating NUL; StrToIntDef handles
    // text that is not a number.
    return StrToIntDef(AnsiString(buffer, length), defaultValue);
}

void WriteGeometryValue(const char* key, int value) {
    WritePrivateProfileStringA(GeometrySection, key, IntToStr(value).c_str(), GeometryFileName);
}

TDialogGeometry ReadDialogGeometry(int checkBoxArea, int screenWidth, int screenHeight) {
    TDialogGeometry g;
    g.Width = ReadGeometryValue("Width", 640);
    g.Height = ReadGeometryValue("Height", 385);
    // The centring uses the width just read, not 640; for example, a stored width of 800 on a 1024
    // screen gives a left edge of 112.
    g.Left = ReadGeometryValue("Left", (screenWidth - g.Width) / 2);
    // For example, a screen height of 768, a height of 385 and a check-box area of 40 give a top
    // edge of (768 - 425) / 2 = 171.
    g.Top = ReadGeometryValue("Top", (screenHeight - (g.Height + checkBoxArea)) / 2);
    g.WindowsState = ReadGeometryValue("WindowsState", 1);
    return g;
}

void ReadColumnWidths(TGeometryList list, int widths[6]) {
    const int* defaults = list == TGeometryList::CallStack ? CallStackDefaults : ModulesDefaults;
    for (int i = 0; i < 6; ++i) widths[i] = ReadGeometryValue(ColumnKey(list, i).c_str(), defaults[i]);
}

void WriteColumnWidths(TGeometryList list, const int widths[6]) {
    for (int i = 0; i < 6; ++i) WriteGeometryValue(ColumnKey(list, i).c_str(), widths[i]);
}
