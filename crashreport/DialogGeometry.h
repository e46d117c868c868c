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
// What the unfolded dialog must fit: the least window size that shows every
// button (check-box area included), the work area and the screen.
struct TGeometryBounds {
    SIZE Minimum{0, 0};
    RECT WorkArea{0, 0, 0, 0};
    int ScreenWidth = 0;
    int ScreenHeight = 0;
};
// Keeps the size between the minimum and the work area (the minimum wins
// on a screen too small for it), with the check-box area added to the
// height; the sums are made in 64 bits, so no stored value can overflow
// them.
void FitDialogSize(TDialogGeometry& g, int checkBoxArea, const TGeometryBounds& bounds);
// Reads the stored geometry with its size fitted; the default position
// centres the dialog, check-box area included, on the screen, and a stored
// one is pulled back onto it (a bottom below the screen up, a right edge
// beyond it in, a negative edge to 0).
TDialogGeometry ReadDialogGeometry(int checkBoxArea, const TGeometryBounds& bounds);

// The six column widths of the call-stack list ("Col0" to "Col5") or of
// the modules list ("ColMod0" to "ColMod5").
enum class TGeometryList { CallStack, Modules };
void ReadColumnWidths(TGeometryList list, int widths[6]);
void WriteColumnWidths(TGeometryList list, const int widths[6]);
