// Colour values written as text in the description files.
#pragma once

#include <cstdint>

#include "vcl/System.h"

// Six hexadecimal digits RRGGBB to a colour value with red in the low byte:
// "FF0000" is pure red, "FFFFFF" white. Each two-digit part is read up to its
// first character that is not a hexadecimal digit; an empty part is 0.
int32_t hexToColor(const AnsiString& text);
