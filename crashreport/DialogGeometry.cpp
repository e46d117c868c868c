// The report dialog's geometry file (see DialogGeometry.h).
#include "crashreport/DialogGeometry.h"

#include <algorithm>
#include <cstdint>

#include "vcl/SysUtils.h"

const char* const GeometryFileName = "TavrinLog.ini";
const char* const GeometrySection = "Coordinates";

namespace {

const int CallStackDefaults[6] = {80, 102, 105, 118, 137, 48};
const int ModulesDefaults[6] = {80, 100, 130, 65, 65, 150};

// Builds the key from the list's prefix and the column index, so column 2 of the modules list
// reads "ColMod2" and of the call-stack list "Col2".
AnsiString ColumnKey(TGeometryList list, int column) {
    return (list == TGeometryList::CallStack ? "Col" : "ColMod") + IntToStr(column);
}

}  // namespace

int ReadGeometryValue(const char* key, int defaultValue) {
    char buffer[2048] = {};
    const AnsiString fallback = IntToStr(defaultValue);
    const DWORD length = GetPrivateProfileStringA(GeometrySection, key, fallback.c_str(), buffer,
                                                  sizeof buffer, GeometryFileName);
    // Only the length characters that the profile call copied are parsed; when the key is missing,
    // the buffer holds the fallback text, which parses back to defaultValue.
    return StrToIntDef(AnsiString(buffer, length), defaultValue);
}

void WriteGeometryValue(const char* key, int value) {
    WritePrivateProfileStringA(GeometrySection, key, IntToStr(value).c_str(), GeometryFileName);
}

void FitDialogSize(TDialogGeometry& g, int checkBoxArea, const TGeometryBounds& bounds) {
    const int64_t area = checkBoxArea;
    const int64_t workWidth = int64_t(bounds.WorkArea.right) - bounds.WorkArea.left;
    const int64_t workHeight = int64_t(bounds.WorkArea.bottom) - bounds.WorkArea.top;
    // The stored height excludes the check-box area, so the area is added before the clamp and
    // taken off again after it: with Height 385, area 40 and a work area 400 high, 425 is cut to
    // 400 and Height becomes 360 (unless the minimum is higher).
    const int64_t width = std::max<int64_t>(bounds.Minimum.cx, std::min<int64_t>(g.Width, workWidth));
    const int64_t height =
        std::max<int64_t>(bounds.Minimum.cy, std::min<int64_t>(int64_t(g.Height) + area, workHeight));
    g.Width = int(width);
    g.Height = int(height - area);
}

TDialogGeometry ReadDialogGeometry(int checkBoxArea, const TGeometryBounds& bounds) {
    TDialogGeometry g;
    g.Width = ReadGeometryValue("Width", 640);
    g.Height = ReadGeometryValue("Height", 385);
    FitDialogSize(g, checkBoxArea, bounds);
    const int64_t width = g.Width, height = int64_t(g.Height) + checkBoxArea;
    const int64_t screenWidth = bounds.ScreenWidth, screenHeight = bounds.ScreenHeight;
    // Centring uses the fitted size: a 640-wide dialog on a 1024-wide screen defaults to left 192.
    int64_t left = ReadGeometryValue("Left", int((screenWidth - width) / 2));
    int64_t top = ReadGeometryValue("Top", int((screenHeight - height) / 2));
    // The bottom that counts is the check-box area's.
    if (top + height > screenHeight) top = screenHeight - height;
    // The pull-back runs before the clamp to 0, so a dialog wider or taller than the screen ends
    // at edge 0.
    if (left + width > screenWidth) left = screenWidth - width;
    g.Left = int(std::max<int64_t>(left, 0));
    g.Top = int(std::max<int64_t>(top, 0));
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
