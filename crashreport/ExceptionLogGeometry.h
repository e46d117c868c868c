// The report dialog's geometry file, "TavrinLog.ini" in the Windows folder:
// the unfolded dialog's size, position and show state, and the column
// widths of its call-stack and modules lists, kept between runs.
#pragma once

#include <windows.h>

#include "vcl/System.h"

// Named without a folder: the profile functions put it in the Windows
// folder.
extern const char* const GeometryFileName;
extern const char* const GeometrySection;

// A key's value as a whole number; the default when the key is missing,
// cannot be read, is not a whole number or lies outside 32 bits (a bad
// hand edit must not end every later report).
int ReadGeometryValue(const char* key, int defaultValue);
// Writes the value; a failing write is ignored.
void WriteGeometryValue(const char* key, int value);

// The unfolded dialog as stored, with the defaults for the screen: width
// and height (without the check-box area), left and top edge, show state
// (1 normal, 3 maximized, 6 minimized).
struct TDialogGeometry {
    int Width = 640;
    int Height = 385;
    int Left = 0;
    int Top = 0;
    int WindowsState = 1;
};
// Reads the stored geometry; the default position centres the dialog,
// check-box area included, on a screen of the given size.
TDialogGeometry ReadDialogGeometry(int checkBoxArea, int screenWidth, int screenHeight);

// The six column widths of the call-stack list ("Col0" to "Col5") or of
// the modules list ("ColMod0" to "ColMod5").
enum class TGeometryList { CallStack, Modules };
void ReadColumnWidths(TGeometryList list, int widths[6]);
void WriteColumnWidths(TGeometryList list, const int widths[6]);
