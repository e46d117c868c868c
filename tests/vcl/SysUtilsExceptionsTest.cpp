// The exception tree: class names, ancestors, messages; the checked
// arithmetic helpers.
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>

#include "vcl/SysUtils.h"

namespace {

// A test-only exception class placed under EInOutError through the ExceptionClass template; the
// inherited constructors give it both the plain form and the format-and-arguments form used below.
class ETestSocketError : public ExceptionClass<ETestSocketError, EInOutError> {
public:
    using ExceptionClass::ExceptionClass;
    // Its own class record; ancestry and InheritsFrom read the name and the parent from here.
    static const TClassInfo ClassInfo;
};
// The parent pointer links this record into the chain, so the ancestry of an instance continues
// through EInOutError's record up to TObject.
const TClassInfo ETestSocketError::ClassInfo{"ETestSocketError", &EInOutError::ClassInfo};

// Collects class names from the object's own class up through each Parent until a null parent,
// most derived first; for EZeroDivide that gives five names ending in TObject.
std::vector<AnsiString> ancestry(const TObject& o) {
    std::vector<AnsiString> names;
    for (TClass c = o.ClassType(); c; c = c->Parent) names.push_back(c->Name);
    return names;
}

TEST(Exceptions, NamesAndAncestors) {
    using V = std::vector<AnsiString>;
    EXPECT_EQ((V{"EZeroDivide", "EMathError", "EExternal", "Exception", "TObject"}),
              ancestry(EZeroDivide("x")));
    EXPECT_EQ((V{"EInvalidOp", "EMathError", "EExternal", "Exception", "TObject"}), ancestry(EInvalidOp()));
    EXPECT_EQ((V{"EOverflow", "EMathError", "EExternal", "Exception", "TObject"}), ancestry(EOverflow()));
    EXPECT_EQ((V{"EAccessViolation", "EExternal", "Exception", "TObject"}), ancestry(EAccessViolation()));
    EXPECT_EQ((V{"EExternalException", "EExternal", "Exception", "TObject"}), ancestry(EExternalException()));
    EXPECT_EQ((V{"EDivByZero", "EIntError", "EExternal", "Exception", "TObject"}), ancestry(EDivByZero()));
    EXPECT_EQ((V{"EReadError", "EFilerError", "EStreamError", "Exception", "TObject"}),
              ancestry(EReadError()));
    EXPECT_EQ((V{"EWriteError", "EFilerError", "EStreamError", "Exception", "TObject"}),
              ancestry(EWriteError()));
    EXPECT_EQ((V{"EFOpenError", "EStreamError", "Exception", "TObject"}), ancestry(EFOpenError()));
    EXPECT_EQ((V{"EFCreateError", "EStreamError", "Exception", "TObject"}), ancestry(EFCreateError()));
    EXPECT_EQ((V{"EOutOfMemory", "EHeapException", "Exception", "TObject"}), ancestry(EOutOfMemory()));
    EXPECT_EQ((V{"EStringListError", "Exception", "TObject"}), ancestry(EStringListError()));
    // Classes whose parent is Exception itself; they are made on the heap so that one loop can
    // take them all through a base pointer.
    for (const Exception* e : std::initializer_list<const Exception*>{
             new EAbort, new EConvertError, new EInvalidCast, new EInvalidOperation, new EInvalidGraphic,
             new EListError, new EIniFileException, new EOSError}) {
        // The expected first name is the object's own ClassName, so each entry checks only that
        // the next two links are Exception and TObject.
        EXPECT_EQ((V{e->ClassName(), "Exception", "TObject"}), ancestry(*e));
        delete e;
    }
    EXPECT_EQ((V{"ETestSocketError", "EInOutError", "Exception", "TObject"}),
              ancestry(ETestSocketError("s")));

    EZeroDivide z("z");
    EXPECT_TRUE(z.InheritsFrom(&EMathError::ClassInfo));
    // Names are matched whatever their case.
    EXPECT_TRUE(z.InheritsFrom("emathERROR"));
    EXPECT_TRUE(z.InheritsFrom("Exception"));
    EXPECT_FALSE(z.InheritsFrom(&EConvertError::ClassInfo));
    // A name must match a class name whole; a prefix of one does not count.
    EXPECT_FALSE(z.InheritsFrom("EConvert"));
    EXPECT_FALSE(EStringListError().InheritsFrom(&EListError::ClassInfo));  // a sibling, not a descendant
    // A null class is an ancestor of nothing.
    EXPECT_FALSE(z.InheritsFrom(static_cast<TClass>(nullptr)));
}

TEST(Exceptions, CaughtAsExceptionAndStdException) {
    try {
        throw EConvertError("bad value");
    } catch (Exception& e) {
        EXPECT_EQ("EConvertError", e.ClassName());
        EXPECT_EQ("bad value", e.Message);
    }
    try {
        throw EReadError("Stream read error");
    } catch (std::exception& e) {
        EXPECT_STREQ("Stream read error", e.what());
    }
    try {
        throw EFOpenError("x");
    } catch (EStreamError& e) {
        EXPECT_EQ("EFOpenError", e.ClassName());
    }
    try {
        // The braced list fills the %s in the message, as Format does.
        throw ETestSocketError("Cannot resolve the \"%s\" MX record.", {"example.com"});
    } catch (Exception& e) {
        EXPECT_EQ("Cannot resolve the \"example.com\" MX record.", e.Message);
    }
}

TEST(Exceptions, StandardLibraryExceptionsTranslateToTheClassLibrarys) {
    struct Case {
        const char* what;
        std::exception_ptr raised;
        const char* className;  // null: stays what it was
        const char* message;
    };
    const Case cases[] = {
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), "EOutOfMemory", "Out of memory"},
        {"a standard exception", std::make_exception_ptr(std::runtime_error("plain")), "Exception", "plain"},
        {"a standard logic error", std::make_exception_ptr(std::length_error("too long")), "Exception",
         "too long"},
        {"the class library's own", std::make_exception_ptr(EConvertError("kept")), "EConvertError", "kept"},
        {"anything else", std::make_exception_ptr(42), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases show what TranslateException makes of each: bad_alloc becomes EOutOfMemory,
        // other std::exception kinds become a plain Exception keeping what(), and the rest pass
        // through.
        std::exception_ptr translated = TranslateException(c.raised);
        try {
            std::rethrow_exception(translated);
        } catch (const Exception& e) {
            // Reaching here in the int case would mean a foreign exception was wrapped; the
            // streamed class name shows what came out.
            ASSERT_NE(c.className, nullptr) << e.ClassName();
            EXPECT_EQ(e.ClassName(), c.className);
            EXPECT_EQ(e.Message, c.message);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "still a standard exception: " << e.what();
        } catch (int) {
            EXPECT_EQ(c.className, nullptr);
        }
        // Only the cases that need no translation are expected back as the very same
        // exception_ptr.
        if (!c.className || AnsiString(c.className) == "EConvertError") {
            EXPECT_EQ(translated, c.raised) << "kept as it was";
        }
    }
    // An empty pointer translates to an empty pointer.
    EXPECT_FALSE(TranslateException(nullptr));
    try {
        // CallTranslated rethrows an escaping exception in its translated form; the next check
        // shows that a plain return value comes back unchanged.
        CallTranslated([] { throw std::bad_alloc(); });
        ADD_FAILURE();
    } catch (const EOutOfMemory&) {}
    EXPECT_EQ(CallTranslated([] { return 7; }), 7);
}

TEST(Exceptions, AbortAndOSError) {
    try {
        Abort();
        FAIL();
    } catch (EAbort& e) {
        EXPECT_EQ("Operation aborted", e.Message);
    }
    try {
        RaiseLastOSError(ERROR_FILE_NOT_FOUND);
        FAIL();
    } catch (EOSError& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), e.ErrorCode);
        // A find result of 0 means the message starts with this text; ERROR_FILE_NOT_FOUND is code
        // 2, and whatever follows the line break is left unchecked.
        EXPECT_EQ(0u, e.Message.find("System Error.  Code: 2.\r\n"));
    }
    EXPECT_FALSE(SysErrorMessage(ERROR_ACCESS_DENIED).empty());
}

TEST(Exceptions, CheckedArithmetic) {
    EXPECT_DOUBLE_EQ(2.5, FloatDiv(5, 2));
    try {
        FloatDiv(1, 0);
        FAIL();
    } catch (EZeroDivide& e) {
        EXPECT_EQ("Floating point division by zero", e.Message);
    }
    // 0/0 has no value at all, so it raises EInvalidOp rather than the EZeroDivide of 1/0 above.
    EXPECT_THROW(FloatDiv(0, 0), EInvalidOp);
    EXPECT_THROW(CheckFloat(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
    // CheckFloat returns a finite value as given, maps NaN to EInvalidOp and maps infinity to
    // EOverflow.
    EXPECT_THROW(CheckFloat(std::numeric_limits<double>::infinity()), EOverflow);
    EXPECT_DOUBLE_EQ(1.5, CheckFloat(1.5));
    // The quotient drops the fraction: 7 div 2 gives 3, and 7 mod 2 gives 1.
    EXPECT_EQ(3, IntDiv(7, 2));
    EXPECT_EQ(1, IntMod(7, 2));
    try {
        IntDiv(1, 0);
        FAIL();
    } catch (EDivByZero& e) {
        EXPECT_EQ("Division by zero", e.Message);
    }
}

}  // namespace
