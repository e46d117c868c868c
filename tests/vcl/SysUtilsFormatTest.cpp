// Format's semantics, as a table of cases.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "tests/vcl/TextTestSupport.h"
#include "vcl/SysUtils.h"

namespace {

// Pairs an expected text with a Format result computed when the array is built, so the loop
// compares them all and reports each mismatch on its own.
struct Case {
    const char* expected;
    AnsiString actual;
};

TEST(Format, Integers) {
    // Fixes the separators and the currency for this test and restores the earlier settings when
    // it goes out of scope.
    FixedFormatSettings fixed;
    // The whole table is built here, so a Format call that raises stops the test before any
    // comparison.
    const Case cases[] = {
        {"42", Format("%d", 42)},
        {"   42", Format("%5d", 42)},
        {"42   |", Format("%-5d|", 42)},
        {"-007", Format("%.3d", -7)},
        {"05", Format("%0.2d", 5)},  // "0" is a width, ".2" the digit count
        {" 5", Format("%02d", 5)},   // no zero flag: 0 is read as part of the width
        {"-2147483648", Format("%d", INT_MIN)},
        {"9223372036854775807", Format("%d", INT64_MAX)},
        {"-9223372036854775808", Format("%d", INT64_MIN)},
        {"4000000000", Format("%d", 4000000000u)},
        {"4294967295", Format("%u", -1)},
        {"4000000000", Format("%u", 4000000000u)},
        {"FF", Format("%x", 255)},
        {"FFFFFFFF", Format("%x", -1)},
        {"00FF", Format("%.4x", 255)},
        {"      FF", Format("%8x", 255)},
        {"FFFFFFFFFFFFFFFF", Format("%x", static_cast<int64_t>(-1))},
        {"1", Format("%D", 1)},  // type letters in either case
        {"200", Format("%d", static_cast<unsigned char>(200))},
        {"-3", Format("%d", static_cast<short>(-3))},
        {"12", Format("%d", 12L)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, Strings) {
    // These cases use no separators or currency, so no FixedFormatSettings is needed.
    const Case cases[] = {
        {"abc", Format("%s", "abc")},
        {"   ab", Format("%5s", "ab")},
        {"ab   |", Format("%-5s|", "ab")},
        {"ab", Format("%.2s", "abcdef")},
        {"c", Format("%s", 'c')},
        {"std", Format("%s", AnsiString("std"))},
        {"", Format("%s", static_cast<const char*>(nullptr))},
        {"100%", Format("%d%%", 100)},
        {"plain", Format("plain")},
        {"b a", Format("%1:s %0:s", "a", "b")},
        {"b c", Format("%1:s %s", "a", "b", "c")},  // plain specifiers continue after an index
        {"a a", Format("%s %0:s", "a")},
        {"   42", Format("%*d", 5, 42)},
        {"42   |", Format("%-*d|", 5, 42)},
        {"1.500", Format("%.*f", 3, 1.5)},
        {"    3.14", Format("%*.*f", 8, 2, 3.14159)},
        {"x=1 y=two", Format("x=%d y=%s", {1, "two"})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual);
    // An AnsiString made with an explicit length holds the NUL; %s copies all three bytes instead
    // of stopping at it.
    AnsiString zero("a\0b", 3);
    EXPECT_EQ(zero, Format("%s", zero));
}

TEST(Format, Reals) {
    // %n and %m below depend on the separators and the currency fields fixed here.
    FixedFormatSettings fixed;
    // Worked case: %n on 1234567.891 takes two decimals by default, giving 1234567.89, and groups
    // thousands with ','; %m puts a negative amount in parentheses under NegCurrFormat 0, and .0
    // drops the decimals.
    const Case cases[] = {
        {"3.14", Format("%f", 3.14159)},
        {"3", Format("%.0f", 2.5)},  // halves round away from zero
        {"0.3", Format("%.1f", 0.25)},
        {"-0.3", Format("%.1f", -0.25)},
        {"0.00", Format("%.2f", -0.001)},  // no sign on a zero result
        {"1000000.00", Format("%f", 1e6)},
        {"110", Format("%.0f", 110.0)},
        {"82.4", Format("%.1f", 82.41)},
        {"82.4", Format("%.1f", 82.41f)},
        {"1.23450000000000E+003", Format("%e", 1234.5)},
        {"1.23E-004", Format("%.3e", 0.000123456)},
        {"0.00000000000000E+000", Format("%e", 0.0)},
        {"-1.0E+010", Format("%.2e", -1e10)},
        {"1.5", Format("%g", 1.5)},
        {"0.0001", Format("%g", 0.0001)},
        {"0", Format("%g", 0.0)},
        {"0.333333333333333", Format("%g", 1.0 / 3)},
        {"1E020", Format("%g", 1e20)},
        {"1,234,567.89", Format("%n", 1234567.891)},
        {"1,000", Format("%.0n", 999.5)},
        {"-1,234.50", Format("%n", -1234.5)},
        {"12.00", Format("%n", 12.0)},
        {"$12.50", Format("%m", 12.5)},
        {"($12.50)", Format("%m", -12.5)},
        {"$3", Format("%.0m", 3.0)},
        {"  1.50|", Format("%6.2f|", 1.5)},
        {"1.50  |", Format("%-6.2f|", 1.5)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, PrintfStyleSignAndSizeLetters) {
    FixedFormatSettings fixed;
    // As in printf, + forces a sign on signed numbers, even on zero, while %x and %s ignore it;
    // the l and h size letters change nothing in these results.
    const Case cases[] = {
        {"+0.5", Format("%+.1f", 0.5)},     {"-1.5", Format("%+.1f", -1.5)},
        {"+0.0", Format("%+.1f", 0.0)},     {"+12", Format("%+d", 12)},
        {"-12", Format("%+d", -12)},        {"  +12|", Format("%+5d|", 12)},
        {"+12  |", Format("%-+5d|", 12)},   {"+1.5E+000", Format("%+.2e", 1.5)},
        {"+1.5", Format("%+g", 1.5)},       {"+1,000.00", Format("%+n", 1000.0)},
        {"FF", Format("%+x", 255)},  // unsigned kinds take no sign
        {"ab", Format("%+s", "ab")},        {"1 && 1/2", Format("%ld && %ld/%ld", 1, 1, 2)},
        {"3/4 ", Format("%ld/%ld ", 3, 4)}, {"7", Format("%hd", 7)},
        {"0042", Format("%.4lx", 0x42)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, LocaleSeparators) {
    FixedFormatSettings fixed;
    // Later Format calls in this test read these changed values; the FixedFormatSettings object
    // restores the earlier ones at the end.
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = '.';
    EXPECT_EQ("1,5", Format("%.1f", 1.5));
    EXPECT_EQ("1.234,50", Format("%n", 1234.5));
    FormatSettings.CurrencyString = "EUR";
    FormatSettings.CurrencyFormat = 3;
    FormatSettings.NegCurrFormat = 8;
    // With CurrencyFormat 3 the currency string follows the amount after a space, and with
    // NegCurrFormat 8 the minus comes before the amount while the currency stays after it, as the
    // two expectations show.
    EXPECT_EQ("1,00 EUR", Format("%m", 1.0));
    EXPECT_EQ("-1,00 EUR", Format("%m", -1.0));
}

TEST(Format, Pointers) {
    // %p writes the address as eight zero-padded hex digits, so a null pointer is all zeros; for a
    // real address only the length is checked.
    EXPECT_EQ("00001234", Format("%p", reinterpret_cast<void*>(0x1234)));
    EXPECT_EQ("00000000", Format("%p", nullptr));
    int x = 0;
    EXPECT_EQ(8u, Format("%p", &x).size());
}

TEST(Format, ReportLines) {
    // Formats that the crash reporter and the main window use.
    EXPECT_EQ("Mon, 5 Jan 2004 07:05:09 +0200",
              Format("%s, %d %s %d %0.2d:%0.2d:%0.2d %s", "Mon", 5, "Jan", 2004, 7, 5, 9, "+0200"));
    EXPECT_EQ("\t500,\t\"A->B\"\n", Format("\t%d,\t\"%s\"\n", 500, "A->B"));
    EXPECT_EQ("[SMTP] failed", Format("[%s] %s", "SMTP", "failed"));
    // %.8x pads each number to eight hex digits: 0xABCD becomes 0000ABCD and 16 becomes 00000010.
    EXPECT_EQ("0000ABCD00000010MODULE", Format("%.8x%.8xMODULE", 0xABCD, 16));
}

// Runs the call and requires an EConvertError with exactly this message; a call that returns
// normally counts as a failure, and any other exception type passes on to the test.
void expectFormatError(const char* message, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception for " << message;
    } catch (EConvertError& e) {
        EXPECT_EQ(AnsiString(message), e.Message);
    }
}

TEST(Format, WrongArgumentsRaiseEConvertError) {
    const char* bad = "Format '%d' invalid or incompatible with argument";
    // %d takes only integer kinds: a string, a double, a bool and a char are all refused with the
    // same message.
    expectFormatError(bad, [] { Format("%d", "x"); });
    expectFormatError(bad, [] { Format("%d", 1.5); });
    expectFormatError(bad, [] { Format("%d", true); });
    expectFormatError(bad, [] { Format("%d", 'c'); });
    expectFormatError("Format '%f' invalid or incompatible with argument", [] { Format("%f", 1); });
    expectFormatError("Format '%s' invalid or incompatible with argument", [] { Format("%s", 1); });
    expectFormatError("Format '%p' invalid or incompatible with argument", [] { Format("%p", 1); });
    expectFormatError("Format '%x' invalid or incompatible with argument", [] { Format("%x", 1.0); });
    // An unknown type letter is reported with the whole format quoted.
    expectFormatError("Format '%z' invalid or incompatible with argument", [] { Format("%z", 1); });
    // A % at the very end has no type letter.
    expectFormatError("Format 'abc %' invalid or incompatible with argument", [] { Format("abc %", 1); });
    // * takes the width from an argument, which must be an integer.
    expectFormatError("Format '%*d' invalid or incompatible with argument", [] { Format("%*d", "x", 1); });
    // Too few arguments: the second %d has nothing to take.
    expectFormatError("No argument for format '%d %d'", [] { Format("%d %d", 1); });
    // Index 2 asks for a third argument where only two were given.
    expectFormatError("No argument for format '%2:s'", [] { Format("%2:s", "a", "b"); });
    // The message quotes at most 31 characters of the format.
    expectFormatError("No argument for format 'a long format string with %d an'",
                      [] { Format("a long format string with %d and more text"); });
}

}  // namespace
