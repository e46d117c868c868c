// Boundary: where the class library's C++ exceptions must stop.
//
// A C++ exception thrown with this compiler cannot unwind through frames of
// Win32 (Wine) code: an exception that leaves a window procedure, dialog
// procedure, timer, thread or enumeration callback would terminate the
// process or corrupt the system's own state. Every such callback therefore
// runs its body through CallGuarded, which catches everything and hands it
// to one replaceable application-level handler. EAbort, the "abandon
// silently" exception, is swallowed without reaching the handler.
//
// The default handler writes "<class>: <message>" to the debugger output and
// to stderr; the application object binds its own handler, and the crash
// reporter takes it over later.
#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "vcl/System.h"

// Receives every exception that reaches a boundary (EAbort excepted), in
// the class library's form: std::bad_alloc as EOutOfMemory, any other
// std::exception as an Exception (see TranslateException). It runs on the
// thread where the exception stopped.
using TBoundaryHandler = std::function<void(const std::exception_ptr& error)>;

// Installs handler and returns the one it replaces; an empty handler brings
// back the default.
TBoundaryHandler SetBoundaryHandler(TBoundaryHandler handler);

// Hands error, translated (TranslateException), to the current handler
// (nothing for EAbort or a null error). An exception thrown by the handler
// itself goes to the default handler.
void HandleBoundaryException(const std::exception_ptr& error) noexcept;

// The default handler's work, for handlers that want it as their fallback.
void DefaultBoundaryHandler(const std::exception_ptr& error) noexcept;

// What an exception is, for reports: class name and message. Class
// library exceptions give their ClassName and Message; std::exception gives
// "std::exception" and what(); anything else "Unknown exception" and "".
struct TExceptionDescription {
    AnsiString ClassName;
    AnsiString Message;
};
TExceptionDescription DescribeException(const std::exception_ptr& error) noexcept;

// Runs body; an exception that escapes it goes to HandleBoundaryException
// and fallback is returned instead of the body's result.
template <typename F, typename R>
R CallGuarded(F&& body, R fallback) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        HandleBoundaryException(std::current_exception());
        return fallback;
    }
}

template <typename F>
void CallGuarded(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
        HandleBoundaryException(std::current_exception());
    }
}
