// SysUtils: the exception tree, Format and the text, number and file helpers.
#include "vcl/SysUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "vcl/HandleOwners.h"

// ---------------------------------------------------------------------------
// Exception classes
// ---------------------------------------------------------------------------
const TClassInfo Exception::ClassInfo{"Exception", &TObject::ClassInfo};
// The parent links give the exception tree the same shape as the C++ types, so the class-name
// chain of any exception reaches Exception.
const TClassInfo EAbort::ClassInfo{"EAbort", &Exception::ClassInfo};
const TClassInfo EHeapException::ClassInfo{"EHeapException", &Exception::ClassInfo};
const TClassInfo EOutOfMemory::ClassInfo{"EOutOfMemory", &EHeapException::ClassInfo};
const TClassInfo EInvalidPointer::ClassInfo{"EInvalidPointer", &EHeapException::ClassInfo};
const TClassInfo EInOutError::ClassInfo{"EInOutError", &Exception::ClassInfo};
const TClassInfo EConvertError::ClassInfo{"EConvertError", &Exception::ClassInfo};
const TClassInfo EInvalidCast::ClassInfo{"EInvalidCast", &Exception::ClassInfo};
const TClassInfo EVariantError::ClassInfo{"EVariantError", &Exception::ClassInfo};
const TClassInfo EAssertionFailed::ClassInfo{"EAssertionFailed", &Exception::ClassInfo};
const TClassInfo EAbstractError::ClassInfo{"EAbstractError", &Exception::ClassInfo};
const TClassInfo EIntfCastError::ClassInfo{"EIntfCastError", &Exception::ClassInfo};
const TClassInfo ESafecallException::ClassInfo{"ESafecallException", &Exception::ClassInfo};
const TClassInfo EOSError::ClassInfo{"EOSError", &Exception::ClassInfo};
const TClassInfo EExternal::ClassInfo{"EExternal", &Exception::ClassInfo};
const TClassInfo EIntError::ClassInfo{"EIntError", &EExternal::ClassInfo};
const TClassInfo EDivByZero::ClassInfo{"EDivByZero", &EIntError::ClassInfo};
const TClassInfo ERangeError::ClassInfo{"ERangeError", &EIntError::ClassInfo};
const TClassInfo EIntOverflow::ClassInfo{"EIntOverflow", &EIntError::ClassInfo};
const TClassInfo EMathError::ClassInfo{"EMathError", &EExternal::ClassInfo};
const TClassInfo EInvalidOp::ClassInfo{"EInvalidOp", &EMathError::ClassInfo};
const TClassInfo EZeroDivide::ClassInfo{"EZeroDivide", &EMathError::ClassInfo};
const TClassInfo EOverflow::ClassInfo{"EOverflow", &EMathError::ClassInfo};
const TClassInfo EUnderflow::ClassInfo{"EUnderflow", &EMathError::ClassInfo};
const TClassInfo EAccessViolation::ClassInfo{"EAccessViolation", &EExternal::ClassInfo};
const TClassInfo EPrivilege::ClassInfo{"EPrivilege", &EExternal::ClassInfo};
const TClassInfo EStackOverflow::ClassInfo{"EStackOverflow", &EExternal::ClassInfo};
const TClassInfo EControlC::ClassInfo{"EControlC", &EExternal::ClassInfo};
const TClassInfo EExternalException::ClassInfo{"EExternalException", &EExternal::ClassInfo};
const TClassInfo EStreamError::ClassInfo{"EStreamError", &Exception::ClassInfo};
const TClassInfo EFCreateError::ClassInfo{"EFCreateError", &EStreamError::ClassInfo};
const TClassInfo EFOpenError::ClassInfo{"EFOpenError", &EStreamError::ClassInfo};
const TClassInfo EFilerError::ClassInfo{"EFilerError", &EStreamError::ClassInfo};
const TClassInfo EReadError::ClassInfo{"EReadError", &EFilerError::ClassInfo};
const TClassInfo EWriteError::ClassInfo{"EWriteError", &EFilerError::ClassInfo};
const TClassInfo EClassNotFound::ClassInfo{"EClassNotFound", &EFilerError::ClassInfo};
const TClassInfo EMethodNotFound::ClassInfo{"EMethodNotFound", &EFilerError::ClassInfo};
const TClassInfo EInvalidImage::ClassInfo{"EInvalidImage", &EFilerError::ClassInfo};
// EResNotFound hangs directly under Exception, not under EStreamError, although TResourceStream
// raises it.
const TClassInfo EResNotFound::ClassInfo{"EResNotFound", &Exception::ClassInfo};
const TClassInfo EListError::ClassInfo{"EListError", &Exception::ClassInfo};
const TClassInfo EStringListError::ClassInfo{"EStringListError", &Exception::ClassInfo};
const TClassInfo EBitsError::ClassInfo{"EBitsError", &Exception::ClassInfo};
const TClassInfo EComponentError::ClassInfo{"EComponentError", &Exception::ClassInfo};
const TClassInfo EParserError::ClassInfo{"EParserError", &Exception::ClassInfo};
// EOutOfResources derives from EOutOfMemory, so anything that handles EOutOfMemory also catches
// it.
const TClassInfo EOutOfResources::ClassInfo{"EOutOfResources", &EOutOfMemory::ClassInfo};
const TClassInfo EInvalidOperation::ClassInfo{"EInvalidOperation", &Exception::ClassInfo};
const TClassInfo EThread::ClassInfo{"EThread", &Exception::ClassInfo};
const TClassInfo EInvalidGraphic::ClassInfo{"EInvalidGraphic", &Exception::ClassInfo};
const TClassInfo EInvalidGraphicOperation::ClassInfo{"EInvalidGraphicOperation", &Exception::ClassInfo};
const TClassInfo EIniFileException::ClassInfo{"EIniFileException", &Exception::ClassInfo};

// Converts an exception into one of the class library's. Library exceptions and non-standard ones
// come back unchanged, std::bad_alloc becomes EOutOfMemory, and any other std::exception becomes a
// plain Exception carrying its what() text. A null pointer comes back null.
std::exception_ptr TranslateException(const std::exception_ptr& Error) noexcept {
    if (!Error) return Error;
    try {
        try {
            // The inner try sorts the exception by rethrowing it. The outer try catches whatever
            // fails while the replacement is built, such as copying the what() text.
            std::rethrow_exception(Error);
        } catch (const Exception&) {
            return Error;
        } catch (const std::bad_alloc&) {
            return std::make_exception_ptr(EOutOfMemory("Out of memory"));
        } catch (const std::exception& e) {
            // A what() may answer a null pointer: no text.
            const char* what = e.what();
            return std::make_exception_ptr(Exception(what ? what : ""));
        } catch (...) {
            return Error;
        }
    } catch (...) {
        // No memory even for the translation: the short text needs none of
        // its own, so this is the last resort.
        return std::make_exception_ptr(EOutOfMemory("Out of memory"));
    }
}

void Abort() { throw EAbort("Operation aborted"); }

AnsiString SysErrorMessage(DWORD code) {
    char buffer[1024];
    // The message is taken from the system table in the default language (0), and inserts are
    // ignored. A failed lookup returns 0, which gives an empty string.
    DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                               buffer, sizeof buffer, nullptr);
    while (len > 0 && (static_cast<unsigned char>(buffer[len - 1]) <= ' ' || buffer[len - 1] == '.')) --len;
    return AnsiString(buffer, len);
}

void RaiseLastOSError(DWORD code) {
    // A non-zero code gives "System Error.  Code: 5.\r\n" followed by the system text, with the
    // code stored in ErrorCode. Code 0 gives a generic message.
    if (code != 0) {
        EOSError e(Format("System Error.  Code: %d.\r\n%s", static_cast<int>(code), SysErrorMessage(code)));
        e.ErrorCode = code;
        throw e;
    }
    throw EOSError("A call to an OS function failed");
}

// GetLastError is read before anything else can change it.
void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseOutOfResources(const char* functionName, const char* what) {
    // The code is captured first because building the message could reset the last error.
    const DWORD code = GetLastError();
    RaiseOutOfResources(functionName, what, code);
}

void RaiseOutOfResources(const char* functionName, const AnsiString& what, DWORD code) {
    // The message reads "what (name failed, error N: reason)". Code 0 leaves only "what (name
    // failed)", and an empty system text drops the ": reason" part.
    AnsiString failure = Format("%s failed", functionName);
    if (code != 0) {
        failure += Format(", error %d", static_cast<int>(code));
        const AnsiString reason = SysErrorMessage(code);
        if (!reason.empty()) failure += ": " + reason;
    }
    throw EOutOfResources(Format("%s (%s)", {what, failure}));
}

double FloatDiv(double a, double b) {
    // A zero divisor is sorted as the FPU would sort it: 0/0 and NaN/0 are invalid operations, and
    // any other dividend, infinity included, is a zero divide. Other NaN or infinite quotients
    // fall to CheckFloat, so 1e308/1e-10 raises EOverflow.
    if (b == 0.0) {
        if (a == 0.0 || std::isnan(a)) throw EInvalidOp("Invalid floating point operation");
        throw EZeroDivide("Floating point division by zero");
    }
    return CheckFloat(a / b);
}

double CheckFloat(double v) {
    // NaN is tested before infinity. Underflow to zero or to a denormal passes through unchanged.
    if (std::isnan(v)) throw EInvalidOp("Invalid floating point operation");
    if (std::isinf(v)) throw EOverflow("Floating point overflow");
    return v;
}

int IntDiv(int a, int b) {
    // Only a zero divisor raises. The quotient truncates toward zero as in C++.
    if (b == 0) throw EDivByZero("Division by zero");
    return a / b;
}

int IntMod(int a, int b) {
    // The remainder takes the dividend's sign as in C++: IntMod(-7, 3) is -1.
    if (b == 0) throw EDivByZero("Division by zero");
    return a % b;
}

// ---------------------------------------------------------------------------
// Format settings
// ---------------------------------------------------------------------------
TFormatSettings FormatSettings;

namespace {
AnsiString localeText(LCTYPE type, const char* def) {
    char buffer[64];
    // GetLocaleInfoA counts the terminating null and returns 0 on failure. Only failure falls back
    // to def, so a locale value that is empty stays empty.
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    if (n <= 0) return def;
    return AnsiString(buffer);
}
int localeInt(LCTYPE type, int def) {
    // Empty or non-numeric locale text gives def through StrToIntDef.
    AnsiString s = localeText(type, "");
    return StrToIntDef(s, def);
}
struct FormatSettingsLoader {
    // The loader object fills FormatSettings during static initialization of this file.
    // FormatSettings is defined above it, so it is already constructed when GetFormatSettings
    // writes to it.
    FormatSettingsLoader() { GetFormatSettings(); }
} formatSettingsLoader;
}  // namespace

void GetFormatSettings() {
    AnsiString dec = localeText(LOCALE_SDECIMAL, ".");
    AnsiString thou = localeText(LOCALE_STHOUSAND, ",");
    // An empty decimal separator falls back to '.'. An empty thousand separator becomes '\0',
    // which the formatting code reads as "no grouping".
    FormatSettings.DecimalSeparator = dec.empty() ? '.' : dec[0];
    FormatSettings.ThousandSeparator = thou.empty() ? '\0' : thou[0];
    FormatSettings.CurrencyString = localeText(LOCALE_SCURRENCY, "$");
    // CurrencyFormat is cut to 0..3 and NegCurrFormat forced into 0..15, because applyCurrency
    // indexes its pattern tables with them.
    FormatSettings.CurrencyFormat = static_cast<uint8_t>(localeInt(LOCALE_ICURRENCY, 0) & 3);
    int neg = localeInt(LOCALE_INEGCURR, 0);
    FormatSettings.NegCurrFormat = static_cast<uint8_t>(neg >= 0 && neg <= 15 ? neg : 0);
    // CurrencyDecimals defaults to 2 when the locale value is missing or not a number.
    FormatSettings.CurrencyDecimals = static_cast<uint8_t>(localeInt(LOCALE_ICURRDIGITS, 2));
}

// ---------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------
namespace {
AnsiString uintToStr(uint64_t v) {
    // Digits are written backwards from the end of the buffer; 24 bytes hold the 20 digits of
    // UINT64_MAX. The do-while makes 0 print as "0".
    char buf[24];
    int i = sizeof buf;
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    return AnsiString(buf + i, sizeof buf - i);
}
AnsiString sintToStr(int64_t v) {
    // Negating the unsigned value gives INT64_MIN its magnitude, 9223372036854775808, without
    // signed overflow.
    if (v < 0) return "-" + uintToStr(0 - static_cast<uint64_t>(v));
    return uintToStr(static_cast<uint64_t>(v));
}
AnsiString uintToHex(uint64_t v, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    char buf[24];
    int i = sizeof buf;
    do {
        buf[--i] = hex[v & 15];
        v >>= 4;
    } while (v);
    AnsiString s(buf + i, sizeof buf - i);
    // Padding only lengthens: uintToHex(255, 4) is "00FF", and a digits value below the natural
    // length never drops digits.
    if (digits > static_cast<int>(s.size())) s.insert(0, digits - s.size(), '0');
    return s;
}
}  // namespace

AnsiString IntToStr(int v) { return sintToStr(v); }
AnsiString IntToStr(long v) { return sintToStr(v); }
AnsiString IntToStr(unsigned v) { return uintToStr(v); }
AnsiString IntToStr(unsigned long v) { return uintToStr(v); }
AnsiString IntToStr(long long v) { return sintToStr(v); }
AnsiString IntToStr(unsigned long long v) { return uintToStr(v); }
// int and long are cut to their 32-bit pattern, so IntToHex(-1, 0) is "FFFFFFFF". The long long
// overloads show all 64 bits.
AnsiString IntToHex(int v, int digits) { return uintToHex(static_cast<uint32_t>(v), digits); }
AnsiString IntToHex(long v, int digits) { return uintToHex(static_cast<uint32_t>(v), digits); }
AnsiString IntToHex(unsigned v, int digits) { return uintToHex(v, digits); }
AnsiString IntToHex(unsigned long v, int digits) { return uintToHex(static_cast<uint32_t>(v), digits); }
AnsiString IntToHex(long long v, int digits) { return uintToHex(static_cast<uint64_t>(v), digits); }
AnsiString IntToHex(unsigned long long v, int digits) { return uintToHex(v, digits); }

namespace {
// Pascal's Val for integers of `bits` bits. Leading blanks skipped, a sign,
// "$"/"x"/"X"/"0x"/"0X" hexadecimal, nothing after the digits.
bool valInt(const AnsiString& s, int bits, int64_t& out) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool neg = false;
    // The sign comes before any hexadecimal prefix, so "-$10" is -16.
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    bool hex = false;
    // A bare prefix such as "$" or "0x" fails at the i >= n test. A lone "0" stays decimal because
    // the two-character prefix needs the character after it.
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n) return false;
    uint64_t v = 0;
    // limit is the largest unsigned magnitude the width holds. The loop answers false before v
    // could pass it.
    const uint64_t limit = bits == 32 ? 0xFFFFFFFFull : 0xFFFFFFFFFFFFFFFFull;
    for (; i < n; ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (hex) {
            // In hexadecimal, a left shift by 4 would lose bits once v exceeds limit >> 4, for
            // example at a ninth digit for 32 bits.
            if (v > (limit >> 4)) return false;
            v = (v << 4) | static_cast<uint64_t>(d);
        } else {
            // In decimal, v * 10 + d stays within limit exactly when v <= (limit - d) / 10.
            if (v > (limit - d) / 10) return false;
            v = v * 10 + d;
        }
    }
    if (hex) {
        // The full width is allowed: $FFFFFFFF is -1.
        int64_t r = bits == 32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                               : static_cast<int64_t>(v);
        // The hex bit pattern is taken first and then negated, so "-$FFFFFFFF" for 32 bits gives
        // 1.
        out = neg ? -r : r;
        return true;
    }
    // Decimal results must fit the signed range, with one more allowed when negative. For 32 bits
    // "-2147483648" is accepted and "2147483648" fails.
    const uint64_t maxPos = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    if (neg) {
        if (v > maxPos + 1) return false;
        // 0 - v on the unsigned value gives the two's-complement pattern, so the most negative
        // value converts without signed overflow.
        out = static_cast<int64_t>(0 - v);
    } else {
        if (v > maxPos) return false;
        out = static_cast<int64_t>(v);
    }
    return true;
}
[[noreturn]] void invalidInteger(const AnsiString& s) {
    throw EConvertError(Format("'%s' is not a valid integer value", s));
}
}  // namespace

bool TryStrToInt(const AnsiString& s, int& value) {
    int64_t v;
    // value is written only on success and is left unchanged otherwise.
    if (!valInt(s, 32, v)) return false;
    value = static_cast<int>(v);
    return true;
}
int StrToInt(const AnsiString& s) {
    int v;
    // Any text TryStrToInt rejects, including out-of-range numbers, raises EConvertError quoting
    // the whole text.
    if (!TryStrToInt(s, v)) invalidInteger(s);
    return v;
}
int StrToIntDef(const AnsiString& s, int def) {
    int v;
    return TryStrToInt(s, v) ? v : def;
}
// The 64-bit forms apply the same rules as the 32-bit ones, with the wider limits.
bool TryStrToInt64(const AnsiString& s, int64_t& value) { return valInt(s, 64, value); }
int64_t StrToInt64(const AnsiString& s) {
    int64_t v;
    if (!valInt(s, 64, v)) invalidInteger(s);
    return v;
}
int64_t StrToInt64Def(const AnsiString& s, int64_t def) {
    int64_t v;
    return valInt(s, 64, v) ? v : def;
}

// ---------------------------------------------------------------------------
// Reals
// ---------------------------------------------------------------------------
namespace {

// TFloatRec: value = 0.Digits * 10^Exponent; Digits without
// trailing zeros; empty for zero.
struct FloatRec {
    int Exponent = 0;
    bool Negative = false;
    bool Special = false;  // NaN or infinity (text in Digits)
    // Digits holds ASCII '0'..'9' starting with a non-zero digit, or "NAN"/"INF" when Special is
    // set.
    AnsiString Digits;
};

// Rounds half away from zero on the value's 18-digit decimal expansion
// to at most `precision` significant digits and `decimals` decimals.
FloatRec floatToDecimal(double v, int precision, int decimals) {
    FloatRec r;
    // NaN carries no sign and infinity keeps its sign. Zero, including -0, is an empty, unsigned
    // record.
    if (std::isnan(v)) {
        r.Special = true;
        r.Digits = "NAN";
        return r;
    }
    if (std::isinf(v)) {
        r.Special = true;
        r.Negative = v < 0;
        r.Digits = "INF";
        return r;
    }
    r.Negative = std::signbit(v);
    if (v == 0) {
        r.Negative = false;
        return r;
    }
    char buf[64];
    // "%.17e" prints 18 significant digits: 123.456 gives "1.23456000000000003e+02", so digits
    // becomes "123456000000000003" and exp10 is 2.
    snprintf(buf, sizeof buf, "%.17e", std::fabs(v));  // d.ddddddddddddddddde±x
    AnsiString digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp10 = *p == 'e' ? atoi(p + 1) : 0;
    // Adding 1 turns d.ddd × 10^x into 0.dddd × 10^(x+1), so 123.456 has Exponent 3.
    r.Exponent = exp10 + 1;
    if (precision > 18) precision = 18;
    if (precision < 1) precision = 1;
    int keep = precision;
    // keep is the number of significant digits kept: at most precision, and under a decimal limit
    // (9999 means none) at most Exponent + decimals. For 123.456 with 1 decimal, keep is 4, which
    // rounds to "1235".
    if (decimals < 9999 && r.Exponent + decimals < keep) keep = r.Exponent + decimals;
    // A negative keep means the first digit lies below the next decimal place, so the value
    // becomes zero: 0.0004 with 2 decimals has Exponent -3 and keep -1.
    if (keep < 0) {
        r.Digits.clear();
        r.Exponent = 0;
        r.Negative = false;
        return r;
    }
    if (keep < static_cast<int>(digits.size())) {
        // The first dropped digit decides the rounding. Trailing 9s carry, and a carry out of the
        // first digit shifts in a leading 1 and raises Exponent: 9.96 at 2 digits becomes "10",
        // later trimmed to "1" with Exponent 2.
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0)
                ++digits[i];
            else {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                // With keep 0 all digits were dropped, so the carry alone makes "1": 0.005 with 2
                // decimals (Exponent -2) becomes Digits "1" with Exponent -1, that is 0.01.
                if (keep == 0) digits = "1";
                ++r.Exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // A value that rounded to nothing is reported as an unsigned zero.
    if (digits.empty()) {
        r.Exponent = 0;
        r.Negative = false;
    }
    r.Digits = digits;
    return r;
}

AnsiString exponentText(int e, int minDigits, bool plusSign) {
    // For e = 5, minDigits 3 and plusSign set, the result is "E+005". minDigits is capped at 4,
    // and a negative exponent always shows '-'.
    AnsiString s = "E";
    if (e < 0)
        s += '-';
    else if (plusSign)
        s += '+';
    AnsiString d = uintToStr(static_cast<uint64_t>(e < 0 ? -e : e));
    if (minDigits > 4) minDigits = 4;
    if (static_cast<int>(d.size()) < minDigits) d.insert(0, minDigits - d.size(), '0');
    return s + d;
}

// Digits before the decimal point of r (at least "0"), with separators.
AnsiString integerPart(const FloatRec& r, char thousand) {
    AnsiString s;
    // Exponent at or below 0 means the value is below 1. Places past the stored digits are filled
    // with '0': Digits "12" with Exponent 4 gives "1200".
    if (r.Exponent <= 0) return "0";
    for (int i = 0; i < r.Exponent; ++i) s += i < static_cast<int>(r.Digits.size()) ? r.Digits[i] : '0';
    if (thousand) {
        AnsiString g;
        int n = static_cast<int>(s.size());
        for (int i = 0; i < n; ++i) {
            // A separator goes before each digit that leaves a multiple of three digits to its
            // right: "1234567" becomes "1,234,567".
            if (i > 0 && (n - i) % 3 == 0) g += thousand;
            g += s[i];
        }
        s = g;
    }
    return s;
}

AnsiString fractionPart(const FloatRec& r, int decimals) {
    AnsiString s;
    for (int i = 0; i < decimals; ++i) {
        // Decimals are read from index Exponent onward, and negative indices give '0'. Digits "5"
        // with Exponent -1 and 3 decimals give "050" (0.050).
        int idx = r.Exponent + i;
        s += idx >= 0 && idx < static_cast<int>(r.Digits.size()) ? r.Digits[idx] : '0';
    }
    return s;
}

AnsiString applyCurrency(const AnsiString& number, bool negative) {
    const AnsiString& cur = FormatSettings.CurrencyString;
    static const char* const positive[4] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negativeFmt[16] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                                "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                                "$ -1", "1- $", "($ 1)", "(1 $)"};
    // In the patterns, '$' stands for CurrencyString and '1' for the number; other characters are
    // literal, and the masks keep the indices inside the tables. With CurrencyString "$" and
    // NegCurrFormat 1, the number "1.50" becomes "-$1.50".
    const char* pattern = negative ? negativeFmt[FormatSettings.NegCurrFormat & 15]
                                   : positive[FormatSettings.CurrencyFormat & 3];
    AnsiString s;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$')
            s += cur;
        else if (*p == '1')
            s += number;
        else
            s += *p;
    }
    return s;
}

AnsiString floatToText(double v, TFloatFormat format, int precision, int digits) {
    const char dsep = FormatSettings.DecimalSeparator;
    // precision is clamped to 1..18 and digits to 0..18. digits counts decimals for the fixed
    // kinds and minimum exponent digits for the general and exponent kinds.
    if (precision > 18) precision = 18;
    if (precision < 1) precision = 1;
    if (digits < 0) digits = 0;
    if (digits > 18) digits = 18;
    FloatRec r;
    switch (format) {
        case ffGeneral:
        case ffExponent:
            // The general and exponent kinds round to precision significant digits with no decimal
            // limit. The fixed kinds round to digits decimals within 18 significant digits.
            r = floatToDecimal(v, precision, 9999);
            break;
        default:
            r = floatToDecimal(v, 18, digits);
            break;
    }
    // NaN and infinity print as "NAN", "INF" or "-INF" in every format.
    if (r.Special) return (r.Negative ? "-" : "") + r.Digits;
    AnsiString sign = r.Negative ? "-" : "";
    switch (format) {
        case ffGeneral: {
            if (r.Digits.empty()) return "0";
            // General switches to scientific when the integer part needs more than precision
            // digits or the value is below 0.0001. 1e-5 (Exponent -4) prints "1E-5", while 0.0001
            // (Exponent -3) prints "0.0001".
            if (r.Exponent > precision || r.Exponent < -3) {
                AnsiString s = sign + r.Digits.substr(0, 1);
                if (r.Digits.size() > 1) s += dsep + r.Digits.substr(1);
                return s + exponentText(r.Exponent - 1, digits, false);
            }
            AnsiString s = sign + integerPart(r, 0);
            // Exactly the significant digits after the point are shown: 123.456 (Digits "123456",
            // Exponent 3) gives "123.456".
            int decimals = static_cast<int>(r.Digits.size()) - r.Exponent;
            if (decimals > 0) s += dsep + fractionPart(r, decimals);
            return s;
        }
        case ffExponent: {
            AnsiString d = r.Digits;
            if (d.empty()) d = "0";
            // The mantissa always shows precision digits, padded with zeros: 1234.5 with precision
            // 4 and digits 2 gives "1.235E+03".
            d.resize(precision, '0');
            AnsiString s = sign + d.substr(0, 1);
            if (precision > 1) s += dsep + d.substr(1);
            // Zero shows exponent 0, for example "0.000E+00".
            return s + exponentText(r.Digits.empty() ? 0 : r.Exponent - 1, digits, true);
        }
        case ffFixed:
        case ffNumber:
        case ffCurrency: {
            // Past 18 integer digits, fixed notation gives way to general with 18 digits, so 1e20
            // prints "1E20".
            if (r.Exponent > 18) return floatToText(v, ffGeneral, 18, 0);  // too large for fixed
            // ffNumber and ffCurrency group thousands and ffFixed never does. All three always
            // show digits decimals, padded with zeros.
            AnsiString s = integerPart(r, format == ffFixed ? '\0' : FormatSettings.ThousandSeparator);
            if (digits > 0) s += dsep + fractionPart(r, digits);
            // Currency places the sign through the NegCurrFormat pattern instead of a leading '-'.
            if (format == ffCurrency) return applyCurrency(s, r.Negative);
            return sign + s;
        }
    }
    // Only a format value outside the enumerators reaches here, and it gives an empty string.
    return AnsiString();
}

}  // namespace

AnsiString FloatToStrF(double v, TFloatFormat format, int precision, int digits) {
    return floatToText(v, format, precision, digits);
}

// General format at 15 significant digits with no exponent padding: 1/3 gives "0.333333333333333".
AnsiString FloatToStr(double v) { return floatToText(v, ffGeneral, 15, 0); }

// FormatFloat: one section of the format (see the header).
namespace {
std::vector<AnsiString> splitSections(const AnsiString& format) {
    // The result always has at least one section. A ';' inside single or double quotes stays in
    // its section, and the quote characters are kept for readLayout and writeSection.
    std::vector<AnsiString> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// The placeholders of one section: "0" and "#" for digits, "." and ",",
// "E+" or "E-" with the exponent's "0"s; quoted text is literal.
struct TSectionLayout {
    int intPlaces = 0;  // digit placeholders before the point
    int minInt = 0;     // integer digits always shown: from the first "0" on
    int decPlaces = 0;  // digit placeholders after the point
    int decZeros = 0;   // decimals always shown: up to the last "0"
    int expDigits = 0;  // the exponent's least number of digits
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;
    char expChar = 'E';
};

TSectionLayout readLayout(const AnsiString& fmt) {
    TSectionLayout layout;
    int firstZeroInt = -1;
    bool seenPoint = false;
    char quote = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (layout.scientific) {
            // After "E+" or "E-", only '0' counts, as an exponent digit; '#' and any other
            // characters there are ignored.
            if (c == '0') ++layout.expDigits;
        } else if (c == '0' || c == '#') {
            if (seenPoint) {
                ++layout.decPlaces;
                if (c == '0') layout.decZeros = layout.decPlaces;
            } else {
                if (c == '0' && firstZeroInt < 0) firstZeroInt = layout.intPlaces;
                ++layout.intPlaces;
            }
        } else if (c == '.') {
            seenPoint = true;
        } else if (c == ',') {
            layout.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < fmt.size() && (fmt[i + 1] == '+' || fmt[i + 1] == '-')) {
            layout.scientific = true;
            layout.expChar = c;
            layout.expPlus = fmt[i + 1] == '+';
            // Skips the exponent's sign character.
            ++i;
        }
    }
    // minInt counts the integer placeholders from the first '0' on. "#,##0.00" has intPlaces 4
    // with its '0' at slot 3, so minInt is 1, with decPlaces 2 and decZeros 2. "0.0#" has
    // decPlaces 2 and decZeros 1.
    layout.minInt = firstZeroInt < 0 ? 0 : layout.intPlaces - firstZeroInt;
    return layout;
}

// What a section shows of a value: its integer digits (at least minInt),
// its decimals, the exponent's text and the sign.
struct TSectionDigits {
    AnsiString intDigits;
    AnsiString fracDigits;
    AnsiString expText;
    bool negative = false;
};

// False when the value has more integer digits than a fixed section shows
// (FormatFloat then writes it as FloatToStr does).
bool readDigits(const TSectionLayout& layout, double v, TSectionDigits& digits) {
    if (layout.scientific) {
        // The mantissa gets one digit per integer placeholder, at least one, and the value is
        // rounded to that many digits plus the decimal placeholders. The exponent is what remains
        // after mant digits sit before the point: "0.00E+00" with 1234.5 gives "1", "23" and
        // "E+03".
        int mant = (layout.intPlaces > 0 ? layout.intPlaces : 1);
        FloatRec r = floatToDecimal(v, mant + layout.decPlaces, 9999);
        digits.negative = r.Negative;
        int e = r.Digits.empty() ? 0 : r.Exponent - mant;
        AnsiString d = r.Digits;
        d.resize(mant + layout.decPlaces, '0');
        digits.intDigits = d.substr(0, mant);
        digits.fracDigits = d.substr(mant);
        AnsiString ed = uintToStr(static_cast<uint64_t>(e < 0 ? -e : e));
        if (static_cast<int>(ed.size()) < layout.expDigits) ed.insert(0, layout.expDigits - ed.size(), '0');
        // A negative exponent always shows '-', and '+' appears only when the section says "E+".
        digits.expText = AnsiString(1, layout.expChar) + (e < 0 ? "-" : (layout.expPlus ? "+" : "")) + ed;
    } else {
        // In a fixed section the value is rounded to decPlaces decimals. More than 18 integer
        // digits cannot be laid out, and false sends the caller to FloatToStr.
        FloatRec r = floatToDecimal(v, 18, layout.decPlaces);
        digits.negative = r.Negative;
        if (r.Exponent > 18) return false;
        // Integer digits are filled with '0' where the stored digits run out. A value below 1
        // leaves intDigits empty.
        if (r.Exponent > 0)
            for (int i = 0; i < r.Exponent; ++i)
                digits.intDigits += i < static_cast<int>(r.Digits.size()) ? r.Digits[i] : '0';
        digits.fracDigits = fractionPart(r, layout.decPlaces);
        // Optional decimals (the '#' after the last '0') lose their trailing zeros. 2.5 keeps "5"
        // under "0.0#" and "50" under "0.00".
        while (static_cast<int>(digits.fracDigits.size()) > layout.decZeros && !digits.fracDigits.empty() &&
               digits.fracDigits.back() == '0')
            digits.fracDigits.pop_back();
    }
    // Minimum integer digits.
    AnsiString& intDigits = digits.intDigits;
    // Leading zeros come off, and the integer is padded back to minInt. So 0.5 shows ".5" under
    // "#.##" and "0.5" under "0.##".
    size_t lead = 0;
    while (lead < intDigits.size() && intDigits[lead] == '0') ++lead;
    intDigits.erase(0, lead);
    if (static_cast<int>(intDigits.size()) < layout.minInt)
        intDigits.insert(0, layout.minInt - intDigits.size(), '0');
    return true;
}

// The section with its digits in place: literals as they stand; the integer
// digits right-aligned over the integer placeholders, the extra ones at the
// first; the decimals at the decimal placeholders.
AnsiString writeSection(const AnsiString& fmt, const TSectionLayout& layout, const TSectionDigits& digits,
                        bool withSign) {
    const AnsiString& intDigits = digits.intDigits;
    const AnsiString& fracDigits = digits.fracDigits;
    const char dsep = FormatSettings.DecimalSeparator;
    // Grouping applies only in fixed sections that contain ',' and only when the locale provides a
    // separator.
    const char thousandSep =
        (layout.thousands && !layout.scientific) ? FormatSettings.ThousandSeparator : '\0';
    const int len = static_cast<int>(intDigits.size());
    int digitPos = 0;  // next digit of intDigits to emit
    // emitDigit adds a separator after a digit whenever the digits still to come are a non-zero
    // multiple of three.
    auto emitDigit = [&](AnsiString& o) {
        o += intDigits[digitPos];
        int rest = len - 1 - digitPos;
        if (thousandSep && rest > 0 && rest % 3 == 0) o += thousandSep;
        ++digitPos;
    };

    AnsiString out;
    if (digits.negative && withSign) out += '-';
    int intSeen = 0, decSeen = 0;
    bool seenPoint = false;
    bool inExp = false;
    char quote = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (inExp) {
            if (c != '0') out += c;
            continue;
        }
        // With intDigits "12345" and "#,##0" (4 placeholders), the first placeholder emits "12,"
        // and each later one emits one digit, giving "12,345". With fewer digits than
        // placeholders, the first placeholders emit nothing.
        if (c == '0' || c == '#') {
            if (!seenPoint) {
                int slot = intSeen++;
                // Placeholder slot (0-based of intPlaces) holds digit
                // len - intPlaces + slot; the first also takes all before.
                int target = len - layout.intPlaces + slot;
                while (digitPos <= target && digitPos < len) emitDigit(out);
            } else {
                // Decimal placeholders take the decimals in order. Those beyond the trimmed
                // fracDigits emit nothing.
                if (decSeen < static_cast<int>(fracDigits.size())) out += fracDigits[decSeen];
                ++decSeen;
            }
        } else if (c == '.') {
            if (!seenPoint) {
                while (digitPos < len) emitDigit(out);  // no integer placeholders
                // The decimal separator appears only when decimals remain after trimming, so 2.0
                // under "0.##" prints "2".
                if (!fracDigits.empty()) out += dsep;
            }
            seenPoint = true;
        } else if (c == ',') {
            // thousand separators are placed with the digits
        } else if ((c == 'E' || c == 'e') && layout.scientific && i + 1 < fmt.size() &&
                   (fmt[i + 1] == '+' || fmt[i + 1] == '-')) {
            while (digitPos < len) emitDigit(out);
            // After the exponent text, the exponent's '0' placeholders are skipped; other
            // characters there stay literal.
            out += digits.expText;
            ++i;
            inExp = true;
        } else {
            // Any other character, such as a space or a currency sign, is copied as it stands.
            out += c;
        }
    }
    return out;
}

AnsiString formatSection(const AnsiString& fmt, double v, bool withSign) {
    const TSectionLayout layout = readLayout(fmt);
    TSectionDigits digits;
    if (!readDigits(layout, v, digits)) return FloatToStr(v);
    return writeSection(fmt, layout, digits, withSign);
}
}  // namespace

AnsiString FormatFloat(const AnsiString& format, double v) {
    // An empty format and any NaN or infinity are written as FloatToStr writes them.
    if (format.empty()) return FloatToStr(v);
    std::vector<AnsiString> sections = splitSections(format);
    if (std::isnan(v) || std::isinf(v)) return FloatToStr(v);
    // A negative value with a non-empty second section formats its magnitude with no '-', so the
    // section shows its own sign, as in "(0.00)". An exact zero uses a non-empty third section.
    if (v < 0 && sections.size() >= 2 && !sections[1].empty()) return formatSection(sections[1], -v, false);
    if (v == 0 && sections.size() >= 3 && !sections[2].empty()) return formatSection(sections[2], v, false);
    AnsiString s = formatSection(sections[0], v, true);
    // A value that rounds to zero under the positive format uses the zero section.
    if (v != 0 && sections.size() >= 3 && !sections[2].empty()) {
        // Any character '1' to '9' in the result counts as a non-zero digit, literal text
        // included. So "0.00;(0.00);Zero" turns 0.001 into "Zero".
        bool allZero = true;
        for (char c : s)
            if (c >= '1' && c <= '9') allZero = false;
        if (allZero) return formatSection(sections[2], 0.0, false);
    }
    return s;
}

bool TryStrToFloat(const AnsiString& s, double& value) {
    // Only spaces are trimmed, at both ends. The text may hold an optional sign, digits with at
    // most one DecimalSeparator, and an exponent that has digits. Thousand separators or any other
    // text make it fail.
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    while (n > i && s[n - 1] == ' ') --n;
    AnsiString t;
    if (i < n && (s[i] == '+' || s[i] == '-')) t += s[i++];
    bool digits = false;
    while (i < n && s[i] >= '0' && s[i] <= '9') t += s[i++], digits = true;
    // The local separator is rewritten to '.' in the copy given to strtod, so "1,5" parses as 1.5
    // when DecimalSeparator is ','.
    if (i < n && s[i] == FormatSettings.DecimalSeparator) {
        t += '.';
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') t += s[i++], digits = true;
    }
    // The mantissa needs at least one digit: "." and "e5" fail, while ".5" and "5." pass.
    if (!digits) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        t += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) t += s[i++];
        bool expDigits = false;
        while (i < n && s[i] >= '0' && s[i] <= '9') t += s[i++], expDigits = true;
        if (!expDigits) return false;
    }
    if (i != n) return false;
    double v = strtod(t.c_str(), nullptr);
    // Values too large for a double, such as "1e400", fail. Tiny values that underflow are
    // accepted.
    if (std::isinf(v)) return false;
    value = v;
    return true;
}

double StrToFloat(const AnsiString& s) {
    double v;
    // Rejected text raises EConvertError quoting the whole text.
    if (!TryStrToFloat(s, v)) throw EConvertError(Format("'%s' is not a valid floating point value", s));
    return v;
}

double StrToFloatDef(const AnsiString& s, double def) {
    double v;
    // Any rejected text answers def.
    return TryStrToFloat(s, v) ? v : def;
}

// ---------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------
TVarRec::TVarRec(const char* s) : VType(vtString) {
    // A null pointer becomes an empty text, so %s of null prints nothing.
    VString.Data = s ? s : "";
    VString.Length = s ? strlen(s) : 0;
}

namespace {

[[noreturn]] void formatError(int code, const AnsiString& fmt) {
    // The message quotes at most 31 characters of the format.
    AnsiString shown = fmt.substr(0, 31);
    // Code 0 reports an invalid or incompatible format; any other code reports a missing argument.
    throw EConvertError(Format(
        code == 0 ? "Format '%s' invalid or incompatible with argument" : "No argument for format '%s'",
        shown));
}

// One specifier after its "%": [index ":"] ["-" | "+"]... [width]
// ["." precision] [size letters] type.
struct TFormatSpec {
    // A width or precision of -1 means the specifier did not give one.
    int width = -1;
    int precision = -1;
    bool left = false;
    bool plus = false;
    char type = 0;  // upper case
};

// Reads a format from the left, handing out its arguments in turn.
class TFormatReader {
public:
    TFormatReader(const AnsiString& fmt, const TVarRec* args, int count)
        : fmt_(fmt), n_(fmt.size()), args_(args), count_(count) {}

    // Appends the text up to the next specifier to out ("%%" as "%");
    // false at the end of the format.
    bool CopyLiteral(AnsiString& out) {
        // Copies whole runs up to the next '%', and "%%" gives one '%'. A '%' at the very end
        // raises. An answer of true leaves i_ just after the '%' of a specifier.
        while (i_ < n_) {
            if (fmt_[i_] != '%') {
                size_t j = fmt_.find('%', i_);
                if (j == AnsiString::npos) j = n_;
                out.append(fmt_, i_, j - i_);
                i_ = j;
                continue;
            }
            ++i_;
            if (i_ >= n_) formatError(0, fmt_);
            if (fmt_[i_] != '%') return true;
            out += '%';
            ++i_;
        }
        return false;
    }

    TFormatSpec ReadSpec() {
        TFormatSpec spec;
        // [index ":"]
        {
            // The index is tentative: a number not followed by ':' was really the width, so the
            // reader rewinds. argIndex_ is restored too, because a '*' read here has already taken
            // an argument.
            size_t save = i_;
            int saveArg = argIndex_;
            int value;
            if (readNumber(value) && i_ < n_ && fmt_[i_] == ':') {
                // An index sets where arguments are taken from next: "%1:s %0:s %s" with "a" and
                // "b" gives "b a b".
                argIndex_ = value;
                ++i_;
            } else {
                i_ = save;
                argIndex_ = saveArg;
            }
        }
        // '-' and '+' may appear in any mix; '-' left-aligns and '+' asks for a sign.
        for (; i_ < n_ && (fmt_[i_] == '-' || fmt_[i_] == '+'); ++i_)
            (fmt_[i_] == '-' ? spec.left : spec.plus) = true;
        readNumber(spec.width);
        if (i_ < n_ && fmt_[i_] == '.') {
            ++i_;
            // A '.' with no number gives precision 0, so "%.s" prints an empty text.
            if (!readNumber(spec.precision)) spec.precision = 0;
        }
        // Texts written for C's printf carry size letters ("%ld"): arguments
        // bring their own size, so the letters say nothing.
        while (i_ < n_ && (fmt_[i_] == 'l' || fmt_[i_] == 'h')) ++i_;
        // A format that ends before the type letter raises.
        if (i_ >= n_) formatError(0, fmt_);
        char type = fmt_[i_++];
        if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
        spec.type = type;
        // A negative index, possible only through '*', raises here.
        if (argIndex_ < 0) formatError(0, fmt_);
        return spec;
    }

    const TVarRec& NextArg() {
        // Reading past the last argument raises "No argument for format". Unused arguments at the
        // end are ignored.
        if (argIndex_ >= count_) formatError(1, fmt_);
        return args_[argIndex_++];
    }

private:
    // Digits or "*" (the next argument) as value; false when there is neither.
    bool readNumber(int& value) {
        // '*' takes the next argument, which must be an integer. Digit runs above 0x7FFFFFFF
        // raise.
        if (i_ < n_ && fmt_[i_] == '*') {
            ++i_;
            const TVarRec& a = NextArg();
            if (a.VType != TVarRec::vtInteger) formatError(0, fmt_);
            value = a.VInteger;
            return true;
        }
        if (i_ < n_ && fmt_[i_] >= '0' && fmt_[i_] <= '9') {
            int64_t v = 0;
            while (i_ < n_ && fmt_[i_] >= '0' && fmt_[i_] <= '9') {
                v = v * 10 + (fmt_[i_] - '0');
                if (v > 0x7FFFFFFF) formatError(0, fmt_);
                ++i_;
            }
            value = static_cast<int>(v);
            return true;
        }
        return false;
    }

    // fmt_ is a reference, so the reader must not outlive the format text. argIndex_ is the index
    // of the argument NextArg hands out next.
    const AnsiString& fmt_;
    size_t i_ = 0;
    const size_t n_;
    const TVarRec* args_;
    int count_;
    int argIndex_ = 0;
};

// %d and %u: an integer argument, with at least precision digits.
AnsiString integerText(const TVarRec& a, bool asUnsigned, int precision, const AnsiString& fmt) {
    bool negative = false;
    uint64_t mag;
    // %u reads a 32-bit int as unsigned, so -1 prints 4294967295. For %d, the magnitude of INT_MIN
    // is taken through unsigned arithmetic.
    if (a.VType == TVarRec::vtInteger) {
        if (asUnsigned)
            mag = static_cast<uint32_t>(a.VInteger);
        else {
            negative = a.VInteger < 0;
            mag = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(a.VInteger))
                           : static_cast<uint64_t>(a.VInteger);
        }
    } else if (a.VType == TVarRec::vtInt64) {
        if (asUnsigned)
            mag = static_cast<uint64_t>(a.VInt64);
        else {
            negative = a.VInt64 < 0;
            mag = negative ? 0 - static_cast<uint64_t>(a.VInt64) : static_cast<uint64_t>(a.VInt64);
        }
    } else {
        // Arguments that are not integers raise; formatError never returns, so mag is never used
        // unset.
        formatError(0, fmt);
    }
    AnsiString text = uintToStr(mag);
    // Zeros for the precision go after the sign: "%.4d" of -12 gives "-0012".
    if (precision > static_cast<int>(text.size())) text.insert(0, precision - text.size(), '0');
    if (negative) text.insert(0, 1, '-');
    return text;
}

// %x: an integer argument in hexadecimal, with at least precision digits.
AnsiString hexText(const TVarRec& a, int precision, const AnsiString& fmt) {
    uint64_t v;
    if (a.VType == TVarRec::vtInteger)
        v = static_cast<uint32_t>(a.VInteger);
    else if (a.VType == TVarRec::vtInt64)
        v = static_cast<uint64_t>(a.VInt64);
    else
        formatError(0, fmt);
    // An int counts as 32 bits, so %x of -1 gives "FFFFFFFF", and precision pads: "%.4x" of 255
    // gives "00FF".
    return uintToHex(v, precision);
}

// %e, %f, %g, %n and %m: a floating-point argument.
AnsiString realText(const TVarRec& a, char type, int precision, const AnsiString& fmt) {
    if (a.VType != TVarRec::vtExtended) formatError(0, fmt);
    double v = a.VExtended;
    // Without a precision, %e and %g use 15 significant digits, %f and %n 2 decimals and %m the
    // locale's CurrencyDecimals. %e and %g pad the exponent to 3 digits: "%e" of 1234.5 gives
    // "1.23450000000000E+003", and "%.3f" of 2.5 gives "2.500".
    switch (type) {
        case 'E':
            return floatToText(v, ffExponent, precision < 0 ? 15 : precision, 3);
        case 'F':
            return floatToText(v, ffFixed, 18, precision < 0 ? 2 : precision);
        case 'G':
            return floatToText(v, ffGeneral, precision < 0 ? 15 : precision, 3);
        case 'N':
            return floatToText(v, ffNumber, 18, precision < 0 ? 2 : precision);
        // The default case handles 'M', the only other type argumentText sends here.
        default:
            return floatToText(v, ffCurrency, 18,
                               precision < 0 ? FormatSettings.CurrencyDecimals : precision);
    }
}

// %s: a text or a character, cut to precision characters.
AnsiString stringText(const TVarRec& a, int precision, const AnsiString& fmt) {
    AnsiString text;
    if (a.VType == TVarRec::vtString)
        text.assign(a.VString.Data, a.VString.Length);
    else if (a.VType == TVarRec::vtChar)
        text.assign(1, a.VChar);
    else
        formatError(0, fmt);
    // The precision cuts the text: "%.3s" of "abcdef" gives "abc". A character argument is a
    // one-character text.
    if (precision >= 0 && precision < static_cast<int>(text.size())) text.resize(precision);
    return text;
}

AnsiString argumentText(const TFormatSpec& spec, const TVarRec& a, const AnsiString& fmt) {
    switch (spec.type) {
        case 'D':
        case 'U':
            return integerText(a, spec.type == 'U', spec.precision, fmt);
        case 'X':
            return hexText(a, spec.precision, fmt);
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M':
            return realText(a, spec.type, spec.precision, fmt);
        case 'P':
            if (a.VType != TVarRec::vtPointer) formatError(0, fmt);
            // Pointers print as at least 8 upper-case hex digits.
            return uintToHex(reinterpret_cast<uintptr_t>(a.VPointer), 8);
        case 'S':
            return stringText(a, spec.precision, fmt);
        default:
            // Any other type letter raises; formatError never returns, so no value follows.
            formatError(0, fmt);
    }
}

// The "+" of a signed number and the padding to the width.
AnsiString padded(AnsiString text, const TFormatSpec& spec) {
    const char type = spec.type;
    // '+' is added only for %d, %e, %f, %g and %n, and only when there is no '-'. Spaces then pad
    // to the width, on the right for '-': "%-5d|" of 42 gives "42   |", and "%+5d" gives "  +42".
    if (spec.plus && (type == 'D' || (type >= 'E' && type <= 'G') || type == 'N') && text[0] != '-')
        text.insert(0, 1, '+');
    if (spec.width > static_cast<int>(text.size())) {
        if (spec.left)
            text.append(spec.width - text.size(), ' ');
        else
            text.insert(0, spec.width - text.size(), ' ');
    }
    return text;
}

}  // namespace

AnsiString FormatV(const AnsiString& fmt, const TVarRec* args, int count) {
    // Each specifier is read before its value is taken, so '*' widths and precisions use arguments
    // ahead of the value: "%*d" with 5 and 42 gives "   42".
    TFormatReader reader(fmt, args, count);
    AnsiString out;
    while (reader.CopyLiteral(out)) {
        const TFormatSpec spec = reader.ReadSpec();
        const TVarRec& a = reader.NextArg();
        out += padded(argumentText(spec, a, fmt), spec);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------
AnsiString Trim(const AnsiString& s) {
    // Every character up to ' ', control characters included, counts as blank.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}
AnsiString TrimLeft(const AnsiString& s) {
    size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    return s.substr(b);
}
AnsiString TrimRight(const AnsiString& s) {
    size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(0, e);
}
AnsiString UpperCase(const AnsiString& s) {
    AnsiString r = s;
    // Only ASCII letters change; bytes above 127 are kept as they are.
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}
AnsiString LowerCase(const AnsiString& s) {
    AnsiString r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}
AnsiString AnsiUpperCase(const AnsiString& s) {
    AnsiString r = s;
    // The copy is converted in place by the system's locale rules; an empty string skips the call.
    if (!r.empty()) CharUpperBuffA(&r[0], static_cast<DWORD>(r.size()));
    return r;
}
AnsiString AnsiLowerCase(const AnsiString& s) {
    AnsiString r = s;
    if (!r.empty()) CharLowerBuffA(&r[0], static_cast<DWORD>(r.size()));
    return r;
}
int CompareStr(const AnsiString& a, const AnsiString& b) {
    // Bytes compare as unsigned, and a prefix sorts first by the length difference: "ab" against
    // "abc" gives -1.
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (d) return d;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}
int CompareText(const AnsiString& a, const AnsiString& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded, to upper case, so "a" equals "A" but accented pairs
        // differ.
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}
bool SameText(const AnsiString& a, const AnsiString& b) {
    // Unequal lengths answer false before any characters are compared.
    return a.size() == b.size() && CompareText(a, b) == 0;
}
int AnsiCompareStr(const AnsiString& a, const AnsiString& b) {
    // CompareStringA answers 1, 2 or 3 for less, equal or greater, so subtracting 2 gives -1, 0 or
    // 1; a failed call, which answers 0, gives -2.
    return CompareStringA(LOCALE_USER_DEFAULT, 0, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) -
           2;
}
int AnsiCompareText(const AnsiString& a, const AnsiString& b) {
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) -
           2;
}
bool AnsiSameText(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) == 0; }
AnsiString QuotedStr(const AnsiString& s) {
    AnsiString r = "'";
    for (char c : s) {
        // Each quote is doubled: it's becomes 'it''s'.
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         int flags) {
    // An empty pattern returns s unchanged. find would match it at every position, and pos would
    // never advance.
    if (oldPattern.empty()) return s;
    // For rfIgnoreCase, matches are found in upper-cased copies, while text is copied from s at
    // the same offsets. This relies on the conversion keeping the length, which holds because
    // CharUpperBuffA works in place. Replacing "b" by "x" in "aBc" gives "axc".
    AnsiString src = (flags & rfIgnoreCase) ? AnsiUpperCase(s) : s;
    AnsiString pat = (flags & rfIgnoreCase) ? AnsiUpperCase(oldPattern) : oldPattern;
    AnsiString out;
    size_t pos = 0;
    while (true) {
        size_t f = src.find(pat, pos);
        if (f == AnsiString::npos) break;
        out.append(s, pos, f - pos);
        out += newPattern;
        pos = f + pat.size();
        // Without rfReplaceAll only the first match is replaced.
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s, pos, AnsiString::npos);
    return out;
}

// ---------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------
namespace {
// Index of the last character of s found in delims, or npos.
size_t lastDelimiter(const char* delims, const AnsiString& s) {
    // s[i] is tested for non-zero because strchr also finds the terminating null, so an embedded
    // '\0' would otherwise count as a delimiter.
    for (size_t i = s.size(); i-- > 0;)
        if (s[i] && strchr(delims, s[i])) return i;
    return AnsiString::npos;
}
}  // namespace

AnsiString ExtractFilePath(const AnsiString& fileName) {
    // The path keeps its trailing '\' or ':': "C:\dir\file.txt" gives "C:\dir\", and "C:file"
    // gives "C:".
    size_t i = lastDelimiter("\\:", fileName);
    return i == AnsiString::npos ? AnsiString() : fileName.substr(0, i + 1);
}
AnsiString ExtractFileDir(const AnsiString& fileName) {
    size_t i = lastDelimiter("\\:", fileName);
    if (i == AnsiString::npos) return AnsiString();
    // The last backslash is dropped unless it follows a drive colon or another backslash. So
    // "C:\dir\file" gives "C:\dir", but "C:\file" gives "C:\".
    if (i > 0 && fileName[i] == '\\' && fileName[i - 1] != '\\' && fileName[i - 1] != ':')
        return fileName.substr(0, i);
    return fileName.substr(0, i + 1);
}
AnsiString ExtractFileDrive(const AnsiString& fileName) {
    // The drive is "C:" or, for a UNC name, the server and share: "\\server\share\dir" gives
    // "\\server\share". The scan stops at the second backslash after the leading pair, or at the
    // end of the name.
    if (fileName.size() >= 2 && fileName[1] == ':') return fileName.substr(0, 2);
    if (fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\') {
        size_t j = 2;
        int slashes = 0;
        while (j < fileName.size()) {
            if (fileName[j] == '\\' && ++slashes == 2) break;
            ++j;
        }
        return fileName.substr(0, j);
    }
    return AnsiString();
}
AnsiString ExtractFileName(const AnsiString& fileName) {
    size_t i = lastDelimiter("\\:", fileName);
    // Without any delimiter the whole name is the file name.
    return i == AnsiString::npos ? fileName : fileName.substr(i + 1);
}
AnsiString ExtractFileExt(const AnsiString& fileName) {
    // The extension includes the dot and counts only when the last '.' comes after the last '\' or
    // ':'. "C:\a.b\c" has none, and "x.tar.gz" gives ".gz".
    size_t i = lastDelimiter(".\\:", fileName);
    if (i != AnsiString::npos && fileName[i] == '.') return fileName.substr(i);
    return AnsiString();
}
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
    size_t i = lastDelimiter(".\\:", fileName);
    // With no extension the new one is appended; otherwise it replaces the old one, dot included:
    // "a.txt" with ".bak" gives "a.bak".
    if (i == AnsiString::npos || fileName[i] != '.') i = fileName.size();
    return fileName.substr(0, i) + extension;
}

namespace {

std::wstring wideName(const AnsiString& name) {
    if (name.empty()) return std::wstring();
    // The first call counts the wide characters and the second converts from the ANSI code page.
    // An empty name returns early because a zero length cannot be converted.
    const int n = MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), &wide[0], n);
    return wide;
}

// wide in the ANSI code page; usedDefault tells whether a character had no
// place there.
AnsiString ansiName(const wchar_t* wide, bool* usedDefault = nullptr) {
    const int length = lstrlenW(wide);
    if (length == 0) return AnsiString();
    BOOL lost = FALSE;
    // With WC_NO_BEST_FIT_CHARS, a character the code page lacks becomes the default character
    // rather than a look-alike, and lost records that it happened.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &lost);
    AnsiString name(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, &name[0], n, nullptr, &lost);
    if (usedDefault) *usedDefault = lost != FALSE;
    return name;
}

// The whole path of name, at any length.
std::wstring fullWidePath(const std::wstring& name) {
    // Asked with no buffer, GetFullPathNameW answers the size including the null, and the second
    // call answers the length without it, hence the resize. A first answer of 0 gives an empty
    // path.
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), size, &full[0], nullptr));
    return full;
}

// Below this length every file function takes a name as it is: a folder
// must leave room for an 8.3 name within MAX_PATH.
constexpr size_t ShortPathLimit = MAX_PATH - 12;

}  // namespace

AnsiString ExpandFileName(const AnsiString& fileName) {
    if (fileName.empty()) return AnsiString();
    const std::wstring full = fullWidePath(wideName(fileName));
    // If no full path can be built, the name is returned unchanged.
    return full.empty() ? fileName : ansiName(full.c_str());
}

std::wstring LongFileName(const AnsiString& fileName) {
    std::wstring wide = wideName(fileName);
    // Names under ShortPathLimit, or already carrying "\\?\", pass unchanged. Longer names are
    // made absolute before being prefixed, because the prefix turns off the usual path parsing and
    // works only with full paths.
    if (wide.size() < ShortPathLimit || wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
    const std::wstring full = fullWidePath(wide);
    // "C:\..." becomes "\\?\C:\...". "\\server\share" becomes "\\?\UNC\server\share", with
    // substr(1) dropping one leading backslash. Device paths ("\\.\") and other forms are left as
    // given.
    if (full.size() > 2 && full[1] == L':') return L"\\\\?\\" + full;
    if (full.compare(0, 2, L"\\\\") == 0 && full.compare(0, 4, L"\\\\.\\") != 0)
        return L"\\\\?\\UNC" + full.substr(1);
    return wide;
}

AnsiString IncludeTrailingBackslash(const AnsiString& s) {
    // At most one backslash is added or removed, and an empty string gives "\".
    if (!s.empty() && s.back() == '\\') return s;
    return s + "\\";
}
AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) { return IncludeTrailingBackslash(s); }
AnsiString ExcludeTrailingBackslash(const AnsiString& s) {
    if (!s.empty() && s.back() == '\\') return s.substr(0, s.size() - 1);
    return s;
}
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) { return ExcludeTrailingBackslash(s); }

// ---------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------
bool FileExists(const AnsiString& fileName) {
    if (fileName.empty()) return false;
    DWORD a = GetFileAttributesW(LongFileName(fileName).c_str());
    // A folder does not count as a file, and a missing or unreadable name gives false.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
bool DirectoryExists(const AnsiString& dir) {
    if (dir.empty()) return false;
    DWORD a = GetFileAttributesW(LongFileName(dir).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool CreateDir(const AnsiString& dir) { return CreateDirectoryW(LongFileName(dir).c_str(), nullptr) != 0; }
bool RemoveDir(const AnsiString& dir) { return RemoveDirectoryW(LongFileName(dir).c_str()) != 0; }
bool ForceDirectories(const AnsiString& dirIn) {
    // An empty name raises EInOutError, and a trailing backslash is removed first. Names under 3
    // characters such as "C:", existing folders and roots count as done; otherwise parents are
    // created first by recursion.
    if (dirIn.empty()) throw EInOutError("Unable to create directory");
    AnsiString dir = ExcludeTrailingBackslash(dirIn);
    if (dir.size() < 3 || DirectoryExists(dir) || ExtractFilePath(dir) == dir) return true;
    AnsiString parent = ExtractFilePath(dir);
    if (!parent.empty() && !ForceDirectories(parent)) return false;
    // A folder that appears even though creation failed, for instance one made meanwhile by
    // someone else, still counts as success.
    return CreateDir(dir) || DirectoryExists(dir);
}
bool DeleteFile(const AnsiString& fileName) { return DeleteFileW(LongFileName(fileName).c_str()) != 0; }
bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
    return MoveFileW(LongFileName(oldName).c_str(), LongFileName(newName).c_str()) != 0;
}
AnsiString GetCurrentDir() {
    char buffer[MAX_PATH];
    // GetCurrentDirectoryA answers the size it needs when the buffer is too small. So n at or
    // above MAX_PATH gives an empty string, as does failure (0).
    DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    return n && n < MAX_PATH ? AnsiString(buffer, n) : AnsiString();
}
// The ANSI name is passed on without long-name handling.
bool SetCurrentDir(const AnsiString& dir) { return SetCurrentDirectoryA(dir.c_str()) != 0; }
int FileGetAttr(const AnsiString& fileName) {
    DWORD a = GetFileAttributesW(LongFileName(fileName).c_str());
    // A missing or unreadable name gives -1.
    return a == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(a);
}

// Identifies a file by its volume serial number and 64-bit file index, which stay the same
// whichever path or hard link reaches it, so two names can be tested for the same file.
// FILE_FLAG_BACKUP_SEMANTICS lets folders open as well.
bool GetFileIdentity(const AnsiString& fileName, TFileIdentity& identity) {
    // No access asked: a file that others hold without sharing is known too.
    const TKernelHandle file(CreateFileW(LongFileName(fileName).c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    // On failure the answer is false and identity is left untouched.
    if (!file || !GetFileInformationByHandle(file.Get(), &information)) return false;
    identity.Volume = information.dwVolumeSerialNumber;
    identity.Index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

namespace {
int findMatchingFile(TSearchRec& rec) {
    // Entries that carry any excluded attribute are skipped. Running out of entries answers the
    // system error, typically ERROR_NO_MORE_FILES.
    while (rec.FindData.dwFileAttributes & static_cast<DWORD>(rec.ExcludeAttr)) {
        if (!FindNextFileW(rec.FindHandle, &rec.FindData)) return static_cast<int>(GetLastError());
    }
    FILETIME local;
    WORD date = 0, time = 0;
    FileTimeToLocalFileTime(&rec.FindData.ftLastWriteTime, &local);
    FileTimeToDosDateTime(&local, &date, &time);
    // Time packs the DOS date in the high word and the DOS time in the low word, both from local
    // time.
    rec.Time = static_cast<int>((static_cast<uint32_t>(date) << 16) | time);
    rec.Size = (static_cast<int64_t>(rec.FindData.nFileSizeHigh) << 32) | rec.FindData.nFileSizeLow;
    rec.Attr = static_cast<int>(rec.FindData.dwFileAttributes);
    // A name outside the ANSI code page comes with "?" in its place, which
    // names no file; its short form reaches it.
    bool lost = false;
    rec.Name = ansiName(rec.FindData.cFileName, &lost);
    if (lost && rec.FindData.cAlternateFileName[0]) rec.Name = ansiName(rec.FindData.cAlternateFileName);
    return 0;
}
}  // namespace

int FindFirst(const AnsiString& path, int attr, TSearchRec& rec) {
    const int special = faHidden | faSysFile | faVolumeID | faDirectory;
    // ExcludeAttr holds the special attributes the caller did not ask for. With attr 0, only
    // entries without the hidden, system, volume or directory attributes are found; adding
    // faDirectory lets folders through. Entries with none of these attributes always match.
    rec.ExcludeAttr = ~attr & special;
    rec.FindHandle = FindFirstFileW(LongFileName(path).c_str(), &rec.FindData);
    if (rec.FindHandle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    int result = findMatchingFile(rec);
    // When the search fails, its handle is already closed, so the caller need not call FindClose.
    // A result of 0 means rec holds the first match.
    if (result != 0) FindClose(rec);
    return result;
}

int FindNext(TSearchRec& rec) {
    // Continues from rec, skipping excluded entries; a non-zero answer is the system error code.
    if (FindNextFileW(rec.FindHandle, &rec.FindData)) return findMatchingFile(rec);
    return static_cast<int>(GetLastError());
}

void FindClose(TSearchRec& rec) {
    if (rec.FindHandle != INVALID_HANDLE_VALUE) {
        ::FindClose(rec.FindHandle);
        // The call above names the Win32 function with :: to bypass this overload. Resetting the
        // handle makes a second FindClose do nothing.
        rec.FindHandle = INVALID_HANDLE_VALUE;
    }
}
