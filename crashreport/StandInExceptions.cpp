// The stand-ins that a report names (see StandInExceptions.h).
#include "crashreport/StandInExceptions.h"

#include <cxxabi.h>

#include <cstdlib>

// __cxa_demangle returns a buffer the caller must free. When it fails (status not 0), the raw name
// from type_info stands instead, and freeing a null result does nothing.
std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

// The class info's name points into name_, so it is set in the body once name_ holds the text. The
// given parent makes InheritsFrom follow that parent's chain.
EStandInException::EStandInException(const std::string& className, TClass parent, const AnsiString& message)
    : Exception(message), name_(className), classInfo_{nullptr, parent} {
    classInfo_.Name = name_.c_str();
}

std::unique_ptr<EStandInException> ForeignStandIn(const std::type_info& type, const std::exception* object) {
    // A what() that answers a null pointer has no text to give either.
    const char* what = object ? object->what() : nullptr;
    return std::make_unique<EStandInException>(DemangledTypeName(type),
                                               object ? &Exception::ClassInfo : &TObject::ClassInfo,
                                               AnsiString(what ? what : "Unknown error message."));
}

std::unique_ptr<EStandInException> InterruptingStandIn(const AnsiString& className, TClass cls,
                                                       const AnsiString& message,
                                                       const AnsiString& interruptedClass,
                                                       const AnsiString& interruptedMessage) {
    // For example, "Bad value", "EFoo" and "lost" give "Bad value. It was raised while EFoo
    // unwound: lost". An empty message makes the text start at "It was".
    AnsiString text = message;
    if (!text.empty() && text.back() != '.') text += '.';
    text += (text.empty() ? "" : " ") + AnsiString("It was raised while ") + interruptedClass +
            " unwound: " + interruptedMessage;
    return std::make_unique<EStandInException>(className, cls, text);
}

const TClassInfo EAbnormalTermination::ClassInfo{"EAbnormalTermination", &Exception::ClassInfo};

// An object of EAbnormalTermination, or of a class derived from it, gives its EndCode; null or any
// other object gives 1.
UINT EndCodeOf(TObject* object) {
    if (object && object->InheritsFrom(&EAbnormalTermination::ClassInfo))
        return static_cast<EAbnormalTermination*>(object)->EndCode;
    return 1;
}

Exception* ExceptionObjectOf(const std::exception_ptr& error) {
    // An empty pointer answers null without a rethrow, and a thrown object that is not an
    // Exception answers null too.
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (Exception& e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}
