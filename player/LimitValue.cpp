// Clamping of property values (see LimitValue.h).
#include "player/LimitValue.h"

#include <windows.h>

#include "vcl/SysUtils.h"

int LimitValue(int low, int high, int value, bool designing) {
    // A value outside the range goes to the bound it passed: with 0..100, 150 gives 100 and -5
    // gives 0, after the designer's box.
    if (value >= low && value <= high) return value;
    if (designing) {
        const AnsiString message = "Value must be between " + IntToStr(low) + " and " + IntToStr(high);
        MessageBoxA(nullptr, message.c_str(), "Error", MB_OK | MB_ICONERROR);
    }
    return value > high ? high : low;
}

int GetPercentage(int value, bool designing) { return LimitValue(0, 100, value, designing); }
