// SysUtils: the exception tree, Format and the text, number and file helpers
// of the class library, with the semantics where the program relies on
// them. 8-bit text (AnsiString = std::string) in the ANSI code page; file
// functions take names in it and reach files through the wide functions.
#pragma once

#include <windows.h>
// windows.h maps DeleteFile to DeleteFileA; the class library's DeleteFile
// below takes its place (it calls DeleteFileW).
#undef DeleteFile
// Likewise RegisterClass (RegisterClassA): the class registry's RegisterClass
// (System.h) takes its place.
#undef RegisterClass

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>

#include "vcl/System.h"

// ---------------------------------------------------------------------------
// Format's argument: one element of an "array of const".
// ---------------------------------------------------------------------------
struct TVarRec {
    enum TVType : uint8_t { vtNone, vtInteger, vtInt64, vtExtended, vtString, vtChar, vtPointer, vtBoolean };
    TVType VType = vtNone;
    union {
        int32_t VInteger;
        int64_t VInt64;
        double VExtended;
        char VChar;
        const void* VPointer;
        bool VBoolean;
        struct {
            const char* Data;  // points into the caller's string: valid during the call
            size_t Length;
        } VString;
    };

    TVarRec() : VInt64(0) {}
    TVarRec(int v) : VType(vtInteger), VInteger(v) {}
    TVarRec(long v) : VType(vtInteger), VInteger(static_cast<int32_t>(v)) {}
    TVarRec(short v) : VType(vtInteger), VInteger(v) {}
    TVarRec(signed char v) : VType(vtInteger), VInteger(v) {}
    TVarRec(unsigned char v) : VType(vtInteger), VInteger(v) {}
    TVarRec(unsigned short v) : VType(vtInteger), VInteger(v) {}
    // Unsigned 32-bit values keep their value: they travel as 64-bit.
    TVarRec(unsigned v) : VType(vtInt64), VInt64(v) {}
    TVarRec(unsigned long v) : VType(vtInt64), VInt64(v) {}
    TVarRec(long long v) : VType(vtInt64), VInt64(v) {}
    TVarRec(unsigned long long v) : VType(vtInt64), VInt64(static_cast<int64_t>(v)) {}
    TVarRec(float v) : VType(vtExtended), VExtended(v) {}
    TVarRec(double v) : VType(vtExtended), VExtended(v) {}
    TVarRec(long double v) : VType(vtExtended), VExtended(static_cast<double>(v)) {}
    TVarRec(char v) : VType(vtChar), VChar(v) {}
    TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
    TVarRec(const char* s);  // null reads as ""
    TVarRec(char* s) : TVarRec(static_cast<const char*>(s)) {}
    TVarRec(const AnsiString& s) : VType(vtString) {
        VString.Data = s.data();
        VString.Length = s.size();
    }
    TVarRec(const void* p) : VType(vtPointer), VPointer(p) {}
    TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
    template <typename T>
    TVarRec(T* p) : VType(vtPointer), VPointer(static_cast<const void*>(p)) {}
};

// Format(fmt, args...): the class library's Format. Specifiers
//   "%" [index ":"] ["-"] ["+"] [width] ["." precision] ["l" | "h"] type
// index, width and precision are digits or "*" (taken from the next
// argument, which must be an integer). "-" left-justifies; "+" signs
// positive d, e, f, g and n values; "l" and "h" are accepted and ignored.
// Types, upper or lower case:
//   d u x   integers; precision = minimum digit count (zero-padded);
//           x is upper-case hexadecimal (32-bit two's complement for int)
//   e       -d.ddddE+ddd, precision = total digits (default 15)
//   f       fixed, precision = decimals (default 2)
//   g       shortest of fixed/scientific, precision = significant digits (15)
//   n       like f with thousand separators
//   m       currency (CurrencyString, CurrencyFormat, NegCurrFormat;
//           default precision CurrencyDecimals)
//   p       pointer as 8 upper-case hex digits
//   s       string, char* or char; precision = maximum length
// "%%" is a percent sign. After "%n:" the following plain specifiers continue
// with argument n+1. An argument of the wrong kind, a missing argument or a
// malformed specifier raises EConvertError
// "Format '<fmt>' invalid or incompatible with argument".
// Reals use FormatSettings.DecimalSeparator / ThousandSeparator.
AnsiString FormatV(const AnsiString& fmt, const TVarRec* args, int count);
inline AnsiString Format(const AnsiString& fmt, std::initializer_list<TVarRec> args) {
    return FormatV(fmt, args.begin(), static_cast<int>(args.size()));
}
template <typename... A>
AnsiString Format(const AnsiString& fmt, const A&... args) {
    const TVarRec recs[sizeof...(A) + 1] = {TVarRec(args)..., TVarRec()};
    return FormatV(fmt, recs, static_cast<int>(sizeof...(A)));
}

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

// The root of the class library's exceptions. Catch as Exception&; it is
// also a std::exception whose what() is Message.
class Exception : public TObject, public std::exception {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    Exception() = default;
    explicit Exception(const AnsiString& msg) : Message(msg) {}
    // CreateFmt: Exception(fmt, {args...}).
    Exception(const AnsiString& fmt, std::initializer_list<TVarRec> args) : Message(Format(fmt, args)) {}

    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
    int HelpContext = 0;
};

// The part every exception class shares: its parent's constructors and the
// answer to ClassType. Each class names itself and its parent once:
//     class EFoo : public ExceptionClass<EFoo, Exception> { public: using ExceptionClass::ExceptionClass;
//     static const TClassInfo ClassInfo; };
// and defines its class information in one source file:
//     const TClassInfo EFoo::ClassInfo{"EFoo", &Exception::ClassInfo};
template <class Self, class Parent>
class ExceptionClass : public Parent {
public:
    using Parent::Parent;
    TClass ClassType() const override { return &Self::ClassInfo; }
};

// The usual tree (SysUtils, Classes, Graphics, IniFiles).
class EAbort : public ExceptionClass<EAbort, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};  // abandons an operation silently
class EHeapException : public ExceptionClass<EHeapException, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EOutOfMemory : public ExceptionClass<EOutOfMemory, EHeapException> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EInvalidPointer : public ExceptionClass<EInvalidPointer, EHeapException> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EInOutError : public ExceptionClass<EInOutError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EConvertError : public ExceptionClass<EConvertError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EInvalidCast : public ExceptionClass<EInvalidCast, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EVariantError : public ExceptionClass<EVariantError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EAssertionFailed : public ExceptionClass<EAssertionFailed, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EAbstractError : public ExceptionClass<EAbstractError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EIntfCastError : public ExceptionClass<EIntfCastError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class ESafecallException : public ExceptionClass<ESafecallException, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

// A Win32 failure: ErrorCode is GetLastError's value (RaiseLastOSError).
class EOSError : public Exception {
public:
    using Exception::Exception;
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    DWORD ErrorCode = 0;
};

// Processor and system exceptions (structured exceptions turned into
// objects). ExceptionRecord is the system's record when there is one.
class EExternal : public Exception {
public:
    using Exception::Exception;
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    PEXCEPTION_RECORD ExceptionRecord = nullptr;
};
class EIntError : public ExceptionClass<EIntError, EExternal> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EDivByZero : public ExceptionClass<EDivByZero, EIntError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class ERangeError : public ExceptionClass<ERangeError, EIntError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EIntOverflow : public ExceptionClass<EIntOverflow, EIntError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EMathError : public ExceptionClass<EMathError, EExternal> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EInvalidOp : public ExceptionClass<EInvalidOp, EMathError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EZeroDivide : public ExceptionClass<EZeroDivide, EMathError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EOverflow : public ExceptionClass<EOverflow, EMathError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EUnderflow : public ExceptionClass<EUnderflow, EMathError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EAccessViolation : public ExceptionClass<EAccessViolation, EExternal> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EPrivilege : public ExceptionClass<EPrivilege, EExternal> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EStackOverflow : public ExceptionClass<EStackOverflow, EExternal> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EControlC : public ExceptionClass<EControlC, EExternal> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EExternalException : public ExceptionClass<EExternalException, EExternal> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};  // a code without a class of its own

// Classes
class EStreamError : public ExceptionClass<EStreamError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EFCreateError : public ExceptionClass<EFCreateError, EStreamError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EFOpenError : public ExceptionClass<EFOpenError, EStreamError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EFilerError : public ExceptionClass<EFilerError, EStreamError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EReadError : public ExceptionClass<EReadError, EFilerError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EWriteError : public ExceptionClass<EWriteError, EFilerError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EClassNotFound : public ExceptionClass<EClassNotFound, EFilerError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EMethodNotFound : public ExceptionClass<EMethodNotFound, EFilerError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EInvalidImage : public ExceptionClass<EInvalidImage, EFilerError> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EResNotFound : public ExceptionClass<EResNotFound, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EListError : public ExceptionClass<EListError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EStringListError : public ExceptionClass<EStringListError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};  // not an EListError
class EBitsError : public ExceptionClass<EBitsError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EComponentError : public ExceptionClass<EComponentError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EParserError : public ExceptionClass<EParserError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EOutOfResources : public ExceptionClass<EOutOfResources, EOutOfMemory> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EInvalidOperation : public ExceptionClass<EInvalidOperation, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EThread : public ExceptionClass<EThread, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
// Graphics
class EInvalidGraphic : public ExceptionClass<EInvalidGraphic, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
class EInvalidGraphicOperation : public ExceptionClass<EInvalidGraphicOperation, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};
// IniFiles
class EIniFileException : public ExceptionClass<EIniFileException, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

// The class library's form of an exception, the one place that decides it:
// std::bad_alloc becomes EOutOfMemory "Out of memory", any other
// std::exception that is no Exception becomes an Exception with its text,
// and everything else stays as it is. Callers above the standard library
// (readers, boundaries, the application's handling) see only Exceptions.
std::exception_ptr TranslateException(const std::exception_ptr& Error) noexcept;
// Runs Body and answers its result; an exception leaves it translated.
template <typename F>
decltype(auto) CallTranslated(F&& Body) {
    try {
        return std::forward<F>(Body)();
    } catch (...) {
        std::rethrow_exception(TranslateException(std::current_exception()));
    }
}

// Raises EAbort ("Operation aborted").
[[noreturn]] void Abort();
// Raises EOSError with the system's message for GetLastError (or code).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(DWORD code);
// The system's message text for an error code, without the final line end.
AnsiString SysErrorMessage(DWORD code);
// Raises EOutOfResources with what, then the Win32 function that failed and
// its error code: "Out of system resources (GetDC failed, error 1400:
// Invalid window handle)". Call it at once after the failed call: it reads
// GetLastError before anything else can change it. A code of 0 (a function
// that reports none) leaves only the function's name.
[[noreturn]] void RaiseOutOfResources(const char* functionName, const char* what = "Out of system resources");
// The same with the code the caller read, where the text must be built
// after the failure.
[[noreturn]] void RaiseOutOfResources(const char* functionName, const AnsiString& what, DWORD code);

// Floating-point exceptions stay masked; where code must raise on a bad
// operand these checked helpers do it as an unmasked FPU would:
//   FloatDiv: zero divisor -> EZeroDivide "Floating point division by zero"
//             (0/0 -> EInvalidOp "Invalid floating point operation");
//   CheckFloat: NaN -> EInvalidOp, infinity -> EOverflow
//             "Floating point overflow"; otherwise the value itself;
//   IntDiv/IntMod: zero divisor -> EDivByZero "Division by zero".
double FloatDiv(double a, double b);
double CheckFloat(double v);
int IntDiv(int a, int b);
int IntMod(int a, int b);

// ---------------------------------------------------------------------------
// Locale-dependent settings (read from the user's locale at start-up as
// the classic defaults; tests and callers may change them).
// ---------------------------------------------------------------------------
struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    AnsiString CurrencyString = "$";
    uint8_t CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    uint8_t NegCurrFormat = 0;   // 0 "($1)" ... 15 "(1 $)" as Windows' LOCALE_INEGCURR
    uint8_t CurrencyDecimals = 2;
};
extern TFormatSettings FormatSettings;
void GetFormatSettings();  // reloads FormatSettings from the user's locale

// ---------------------------------------------------------------------------
// Numbers and text
// ---------------------------------------------------------------------------
AnsiString IntToStr(int v);
AnsiString IntToStr(long v);
AnsiString IntToStr(unsigned v);
AnsiString IntToStr(unsigned long v);
AnsiString IntToStr(long long v);
AnsiString IntToStr(unsigned long long v);
// Upper-case hexadecimal, at least digits digits (zero-padded). 32-bit
// values print as their 32-bit two's complement (IntToHex(-1, 2) = FFFFFFFF).
AnsiString IntToHex(int v, int digits);
AnsiString IntToHex(long v, int digits);
AnsiString IntToHex(unsigned v, int digits);
AnsiString IntToHex(unsigned long v, int digits);
AnsiString IntToHex(long long v, int digits);
AnsiString IntToHex(unsigned long long v, int digits);

// Pascal's Val rules: leading blanks are skipped, an optional sign, then
// decimal digits or hexadecimal after "$", "x", "X", "0x" or "0X"; nothing
// may follow (a trailing blank is an error). Hexadecimal may use the full
// 32 (64) bits. StrToInt raises EConvertError "'<s>' is not a valid integer
// value"; StrToIntDef answers def instead.
int StrToInt(const AnsiString& s);
int StrToIntDef(const AnsiString& s, int def);
bool TryStrToInt(const AnsiString& s, int& value);
int64_t StrToInt64(const AnsiString& s);
int64_t StrToInt64Def(const AnsiString& s, int64_t def);
bool TryStrToInt64(const AnsiString& s, int64_t& value);

// Reals. FloatToStr is FloatToStrF(v, ffGeneral, 15, 0).
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
AnsiString FloatToStr(double v);
AnsiString FloatToStrF(double v, TFloatFormat format, int precision, int digits);
// Format strings of "0", "#", ".", ",", "E+"/"E-"/"e+"/"e-", quoted literals
// and up to three ";"-separated sections (positive;negative;zero).
AnsiString FormatFloat(const AnsiString& format, double v);
// Blanks around the number are allowed; the decimal separator is
// FormatSettings.DecimalSeparator. Raises EConvertError
// "'<s>' is not a valid floating point value".
double StrToFloat(const AnsiString& s);
double StrToFloatDef(const AnsiString& s, double def);
bool TryStrToFloat(const AnsiString& s, double& value);

// Trim removes leading and trailing characters <= ' ' (blanks and controls).
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);
// ASCII case mapping (a-z / A-Z only).
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
// Case mapping of the user's ANSI code page (CharUpperBuffA/CharLowerBuffA).
AnsiString AnsiUpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);
// ASCII comparisons: < 0, 0, > 0.
int CompareStr(const AnsiString& a, const AnsiString& b);
int CompareText(const AnsiString& a, const AnsiString& b);  // case-insensitive
bool SameText(const AnsiString& a, const AnsiString& b);
// Locale comparisons (CompareStringA on the user's locale), as TStringList
// sorts: < 0, 0, > 0.
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
AnsiString QuotedStr(const AnsiString& s);  // 'it''s'
enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         int flags);

// ---------------------------------------------------------------------------
// File names (backslash and drive colon are the delimiters)
// ---------------------------------------------------------------------------
AnsiString ExtractFilePath(const AnsiString& fileName);  // with final "\" or ":"
AnsiString ExtractFileDir(const AnsiString& fileName);   // without final "\" (unless a root)
AnsiString ExtractFileDrive(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);  // with the dot; "" when none
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
AnsiString ExpandFileName(const AnsiString& fileName);  // GetFullPathName, at any length
AnsiString IncludeTrailingBackslash(const AnsiString& s);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& s);
AnsiString ExcludeTrailingBackslash(const AnsiString& s);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s);

// ---------------------------------------------------------------------------
// Files and folders, at any length of their names
// ---------------------------------------------------------------------------
// The name for the wide file functions, which reach a file at any length:
// fileName in UTF-16, made a full path with the long-path prefix where it
// is too long for MAX_PATH. Every file function of the class library opens
// its files through it; the ANSI functions fail beyond MAX_PATH.
std::wstring LongFileName(const AnsiString& fileName);
bool FileExists(const AnsiString& fileName);  // an existing file, not a folder
bool DirectoryExists(const AnsiString& dir);
// Creates dir and every missing parent; false when one cannot be created.
// An empty dir raises EInOutError "Unable to create directory".
bool ForceDirectories(const AnsiString& dir);
bool CreateDir(const AnsiString& dir);
bool RemoveDir(const AnsiString& dir);
bool DeleteFile(const AnsiString& fileName);
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& dir);
int FileGetAttr(const AnsiString& fileName);  // -1 when not found

// What tells one file from another however it is reached (through a linked
// folder, by another spelling of its path): its volume's serial number and
// its index on that volume.
struct TFileIdentity {
    DWORD Volume = 0;
    uint64_t Index = 0;
    bool operator==(const TFileIdentity& other) const {
        return Volume == other.Volume && Index == other.Index;
    }
};
// The identity of an existing file or folder; false when it cannot be
// opened.
bool GetFileIdentity(const AnsiString& fileName, TFileIdentity& identity);

// File attributes of TSearchRec::Attr and FindFirst.
enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

struct TSearchRec {
    int Time = 0;  // local time as a DOS date and time (date high word)
    int64_t Size = 0;
    int Attr = 0;
    AnsiString Name;  // file name without folder
    int ExcludeAttr = 0;
    HANDLE FindHandle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW FindData{};
};

// FindFirst(path with wildcards, attr, rec): 0 and the first entry, or a
// Win32 error code (ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_FILES,
// ERROR_PATH_NOT_FOUND...). As usual, entries with faHidden, faSysFile,
// faVolumeID or faDirectory are returned only when attr asks for that
// attribute; all others always. Call FindClose after a 0 result.
int FindFirst(const AnsiString& path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// Calls FindClose on a search when the scope ends, on every path:
//     if (FindFirst(pattern, faAnyFile, rec) != 0) return;
//     const TFindGuard guard(rec);
class TFindGuard {
public:
    explicit TFindGuard(TSearchRec& rec) : rec_(rec) {}
    ~TFindGuard() { FindClose(rec_); }
    TFindGuard(const TFindGuard&) = delete;
    TFindGuard& operator=(const TFindGuard&) = delete;

private:
    TSearchRec& rec_;
};
