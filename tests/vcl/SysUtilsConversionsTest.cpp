// Number conversions, text helpers and file-name helpers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "tests/vcl/TextTestSupport.h"
#include "vcl/SysUtils.h"

namespace {

TEST(Conversions, IntToStrAndHex) {
    EXPECT_EQ("-5", IntToStr(-5));
    EXPECT_EQ("0", IntToStr(0));
    // INT_MIN and INT64_MIN have no positive counterpart, so these cases catch a conversion that
    // negates before printing.
    EXPECT_EQ("-2147483648", IntToStr(INT_MIN));
    // 4000000000u is above INT_MAX and must print as unsigned, not as a wrapped negative.
    EXPECT_EQ("4000000000", IntToStr(4000000000u));
    EXPECT_EQ("-9223372036854775808", IntToStr(INT64_MIN));
    // The digit count is a minimum width: 255 with 4 gives "00FF", with 1 still "FF", and 0 with 0
    // gives "0".
    EXPECT_EQ("00FF", IntToHex(255, 4));
    EXPECT_EQ("FF", IntToHex(255, 1));
    EXPECT_EQ("0", IntToHex(0, 0));
    // A negative int prints as its 32-bit two's complement, so -1 gives eight F's; the int64
    // overload gives sixteen.
    EXPECT_EQ("FFFFFFFF", IntToHex(-1, 2));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", IntToHex(static_cast<int64_t>(-1), 1));
    EXPECT_EQ("0000000000000010", IntToHex(static_cast<int64_t>(16), 16));
    EXPECT_EQ("DEADBEEF", IntToHex(0xDEADBEEFu, 8));
}

TEST(Conversions, StrToIntAcceptsPascalForms) {
    EXPECT_EQ(12, StrToInt("12"));
    EXPECT_EQ(12, StrToInt("   12"));  // leading blanks are skipped
    EXPECT_EQ(7, StrToInt("+7"));
    // "$" marks hex after the sign, so "-$10" is -16; "$FFFFFFFF" wraps to -1 in 32 bits; "0x" and
    // "x" also mark hex.
    EXPECT_EQ(-16, StrToInt("-$10"));
    EXPECT_EQ(-1, StrToInt("$FFFFFFFF"));
    EXPECT_EQ(31, StrToInt("0x1F"));
    EXPECT_EQ(31, StrToInt("x1f"));
    // The exact limits are accepted; one past either limit is rejected in the next test.
    EXPECT_EQ(INT_MAX, StrToInt("2147483647"));
    EXPECT_EQ(INT_MIN, StrToInt("-2147483648"));
    EXPECT_EQ(INT64_MAX, StrToInt64("9223372036854775807"));
    EXPECT_EQ(-1, StrToInt64("$FFFFFFFFFFFFFFFF"));
}

TEST(Conversions, StrToIntRejects) {
    // Refused here: trailing blanks, empty or blank text, values out of range, hex over 32 bits,
    // decimals, a lone "$", a doubled sign and exponent notation.
    for (const char* s :
         {"12 ", "", " ", "abc", "2147483648", "-2147483649", "$1FFFFFFFF", "1.5", "$", "--1", "1e3"}) {
        try {
            StrToInt(s);
            ADD_FAILURE() << "accepted '" << s << "'";
        } catch (EConvertError& e) {
            // The message quotes the input exactly as given.
            EXPECT_EQ(Format("'%s' is not a valid integer value", s), e.Message);
        }
        // The Def and Try forms refuse the same inputs, and TryStrToInt leaves its output
        // untouched when it fails.
        EXPECT_EQ(77, StrToIntDef(s, 77));
        int v = 5;
        EXPECT_FALSE(TryStrToInt(s, v));
        EXPECT_EQ(5, v);
    }
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(-3, StrToInt64Def("x", -3));
}

TEST(Conversions, Reals) {
    FixedFormatSettings fixed;
    EXPECT_EQ("0.1", FloatToStr(0.1));
    EXPECT_EQ("100", FloatToStr(100));
    EXPECT_EQ("-2.5", FloatToStr(-2.5));
    // FloatToStr keeps fixed notation down to 0.0001 and up to 15 significant digits; 0.00001
    // becomes "1E-5", and 123456789012345678 is rounded to 15 digits in exponent form.
    EXPECT_EQ("1E20", FloatToStr(1e20));
    EXPECT_EQ("-1.5E-7", FloatToStr(-1.5e-7));
    EXPECT_EQ("0.0001", FloatToStr(0.0001));
    EXPECT_EQ("1E-5", FloatToStr(0.00001));
    EXPECT_EQ("0.333333333333333", FloatToStr(1.0 / 3));
    EXPECT_EQ("1.23456789012346E17", FloatToStr(123456789012345678.0));
    EXPECT_EQ("123456789012345", FloatToStr(123456789012345.0));
    // ffExponent with precision 3 and 2 exponent digits turns 150 into "1.50E+02".
    EXPECT_EQ("1.50E+02", FloatToStrF(150, ffExponent, 3, 2));
    EXPECT_EQ("150.000", FloatToStrF(150, ffFixed, 15, 3));

    EXPECT_EQ("1.5", FormatFloat("0.##", 1.5));
    EXPECT_EQ("2", FormatFloat("0.##", 2.0));
    // "#" digits are optional and rounded: 1.239 gives "1.24", 2.0 gives "2", and "#.##" drops the
    // leading zero of 0.5.
    EXPECT_EQ("1.24", FormatFloat("0.##", 1.239));
    EXPECT_EQ("0.5", FormatFloat("0.##", 0.5));
    EXPECT_EQ(".5", FormatFloat("#.##", 0.5));
    EXPECT_EQ("1,234,567.89", FormatFloat("#,##0.00", 1234567.891));
    EXPECT_EQ("-0.50", FormatFloat("0.00", -0.5));
    EXPECT_EQ("007", FormatFloat("000", 7));
    EXPECT_EQ("12345", FormatFloat("0", 12345));
    EXPECT_EQ("1.23E+04", FormatFloat("0.00E+00", 12345));
    // Sections are positive;negative;zero, and the negative section prints the absolute value
    // inside its literal parentheses.
    EXPECT_EQ("(5)", FormatFloat("0;(0);zero", -5));
    EXPECT_EQ("zero", FormatFloat("0;(0);zero", 0));
    // Text in single or double quotes is copied as is.
    EXPECT_EQ("x5 Gb", FormatFloat("'x'0 \"Gb\"", 5));

    EXPECT_DOUBLE_EQ(1.5, StrToFloat("1.5"));
    EXPECT_DOUBLE_EQ(-2.5e3, StrToFloat(" -2.5E3 "));
    EXPECT_DOUBLE_EQ(7, StrToFloat("7"));
    // With '.' as the separator, "1,5" is not a number, so the default 9 comes back.
    EXPECT_DOUBLE_EQ(9, StrToFloatDef("1,5", 9));
    try {
        StrToFloat("abc");
        ADD_FAILURE();
    } catch (EConvertError& e) {
        EXPECT_EQ("'abc' is not a valid floating point value", e.Message);
    }
    // With ',' as the separator, both parsing and formatting change: a "." in a pattern stands for
    // the current separator.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_DOUBLE_EQ(1.5, StrToFloat("1,5"));
    EXPECT_EQ("0,75", FormatFloat("0.##", 0.75));
    EXPECT_EQ("0,25", FloatToStr(0.25));
}

TEST(Text, TrimAndCase) {
    EXPECT_EQ("a b", Trim("  a b \t\r\n"));
    // TrimLeft also drops control characters such as \x01, and TrimRight keeps leading blanks.
    EXPECT_EQ("a b \t", TrimLeft("\x01 a b \t"));
    EXPECT_EQ("  a", TrimRight("  a \r\n"));
    EXPECT_EQ("", Trim("   "));
    EXPECT_EQ("ABC\xE4", UpperCase("abC\xE4"));  // ASCII only
    EXPECT_EQ("abc\xC4", LowerCase("ABc\xC4"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(0, CompareText("Hello", "hELLO"));
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    // CompareStr is case-sensitive, so 'a' sorts after 'B' by character code.
    EXPECT_GT(CompareStr("a", "B"), 0);
    EXPECT_EQ(0, AnsiCompareText("Guitar", "GUITAR"));
    EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
    EXPECT_EQ("'it''s'", QuotedStr("it's"));
    EXPECT_EQ("a-b-c", StringReplace("a.b.c", ".", "-", rfReplaceAll));
    // Flags of 0 replace only the first match; rfIgnoreCase lets "a" match "A".
    EXPECT_EQ("a-b.c", StringReplace("a.b.c", ".", "-", 0));
    EXPECT_EQ("xbxb", StringReplace("AbAb", "a", "x", rfReplaceAll | rfIgnoreCase));
}

TEST(FileNames, Parts) {
    EXPECT_EQ("C:\\a\\", ExtractFilePath("C:\\a\\b.txt"));
    // With no backslash, the path is just the drive "C:".
    EXPECT_EQ("C:", ExtractFilePath("C:b.txt"));
    EXPECT_EQ("", ExtractFilePath("b.txt"));
    EXPECT_EQ("b.txt", ExtractFileName("C:\\a\\b.txt"));
    EXPECT_EQ("b.txt", ExtractFileName("b.txt"));
    EXPECT_EQ("C:\\a", ExtractFileDir("C:\\a\\b.txt"));
    // At the root, the folder keeps its backslash, "C:\".
    EXPECT_EQ("C:\\", ExtractFileDir("C:\\b.txt"));
    EXPECT_EQ("C:", ExtractFileDrive("C:\\a\\b.txt"));
    EXPECT_EQ("\\\\srv\\share", ExtractFileDrive("\\\\srv\\share\\x.txt"));
    EXPECT_EQ(".txt", ExtractFileExt("C:\\a\\b.txt"));
    EXPECT_EQ(".gz", ExtractFileExt("x.tar.gz"));
    // Only the last name part is searched, so a dot in a folder name gives no extension.
    EXPECT_EQ("", ExtractFileExt("C:\\a.b\\c"));
    EXPECT_EQ("C:\\a\\prog.ini", ChangeFileExt("C:\\a\\prog.exe", ".ini"));
    EXPECT_EQ("C:\\a.b\\prog.ini", ChangeFileExt("C:\\a.b\\prog", ".ini"));
    EXPECT_EQ("report.tlf", ChangeFileExt("report", ".tlf"));
    EXPECT_EQ("C:\\a\\", IncludeTrailingBackslash("C:\\a"));
    EXPECT_EQ("C:\\a\\", IncludeTrailingBackslash("C:\\a\\"));
    // An empty path becomes a lone backslash.
    EXPECT_EQ("\\", IncludeTrailingBackslash(""));
    EXPECT_EQ("C:\\a", ExcludeTrailingBackslash("C:\\a\\"));
    // ".." is resolved, and a relative name is based on the current folder.
    EXPECT_EQ("C:\\b.txt", ExpandFileName("C:\\a\\..\\b.txt"));
    EXPECT_EQ(IncludeTrailingBackslash(GetCurrentDir()) + "rel.txt", ExpandFileName("rel.txt"));
}

}  // namespace
