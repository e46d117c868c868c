// Colour values written as text in the description files.
#include "core/ColorText.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of the two characters from position first, up to the first
// character that is not a hexadecimal digit.
int hexPart(const AnsiString& text, size_t first) {
    int value = 0;
    for (size_t i = first; i < first + 2 && i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

int32_t hexToColor(const AnsiString& text) {
    return hexPart(text, 0) | hexPart(text, 2) << 8 | hexPart(text, 4) << 16;
}
