// What a report names in place of the thrown object where the object alone
// would say too little: a foreign thrown object (a standard library
// exception, any class), with its own class name and its what() text, and
// an exception raised while another one unwound, whose message then names
// the one it interrupted; and the exception reported for an end that raised
// no exception object at all.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "vcl/SysUtils.h"

class EStandInException : public Exception {
public:
    // The class information is named className and descends from parent.
    EStandInException(const std::string& className, TClass parent, const AnsiString& message);
    EStandInException(const EStandInException&) = delete;
    EStandInException& operator=(const EStandInException&) = delete;

    TClass ClassType() const override { return &classInfo_; }

private:
    std::string name_;
    TClassInfo classInfo_;
};

// The stand-in of a foreign object of class type; object is it as a
// std::exception, null when it is none. Its class is the type's readable
// name ("std::out_of_range"), descending from Exception for a
// std::exception (as the class library translates it), else from TObject;
// its message is what(), or "Unknown error message." without one.
std::unique_ptr<EStandInException> ForeignStandIn(const std::type_info& type, const std::exception* object);

// The stand-in of an exception (class name, class and message) raised while
// the one described by interruptedClass and interruptedMessage unwound:
// the same class, and a message that names the interrupted exception.
std::unique_ptr<EStandInException> InterruptingStandIn(const AnsiString& className, TClass cls,
                                                       const AnsiString& message,
                                                       const AnsiString& interruptedClass,
                                                       const AnsiString& interruptedMessage);

// The readable name of a C++ type ("std::runtime_error").
std::string DemangledTypeName(const std::type_info& type);

// Reported for an end that raised no exception object: abort (and so a
// failed assert), a pure virtual call, terminate without an exception.
class EAbnormalTermination : public ExceptionClass<EAbnormalTermination, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
    UINT EndCode = 1;  // the exit code of the way it ends
};
// The exit code with which a report of object ends the process: its own
// for an EAbnormalTermination, else 1.
UINT EndCodeOf(TObject* object);

// The exception object of error; null when it is no Exception.
Exception* ExceptionObjectOf(const std::exception_ptr& error);
