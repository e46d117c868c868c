// The boundary handler and exception descriptions (see Boundary.h).
#include "vcl/Boundary.h"

#include <cstdio>
#include <mutex>

#include "vcl/SysUtils.h"

namespace {

std::mutex& handlerLock() {
    static std::mutex lock;
    return lock;
}

// Empty means the default handler.
TBoundaryHandler& currentHandler() {
    static TBoundaryHandler handler;
    return handler;
}

bool isAbort(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

TBoundaryHandler SetBoundaryHandler(TBoundaryHandler handler) {
    std::lock_guard<std::mutex> guard(handlerLock());
    TBoundaryHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

TExceptionDescription DescribeException(const std::exception_ptr& error) noexcept {
    try {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            return {e.ClassName(), e.Message};
        } catch (const std::exception& e) {
            const char* what = e.what();  // may be a null pointer
            return {"std::exception", what ? what : ""};
        } catch (...) {
            return {"Unknown exception", ""};
        }
    } catch (...) {
        // Building the strings ran out of memory: nothing better to say.
        return {};
    }
}

void DefaultBoundaryHandler(const std::exception_ptr& error) noexcept {
    TExceptionDescription d = DescribeException(error);
    try {
        AnsiString line = d.ClassName + ": " + d.Message + "\n";
        OutputDebugStringA(line.c_str());
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    } catch (...) {}
}

void HandleBoundaryException(const std::exception_ptr& raised) noexcept {
    // Handlers see the class library's exceptions only.
    std::exception_ptr error = TranslateException(raised);
    if (!error || isAbort(error)) return;
    TBoundaryHandler handler;
    try {
        std::lock_guard<std::mutex> guard(handlerLock());
        handler = currentHandler();
    } catch (...) {}
    if (!handler) {
        DefaultBoundaryHandler(error);
        return;
    }
    try {
        handler(error);
    } catch (...) {
        // The handler failed: both exceptions still deserve a trace.
        DefaultBoundaryHandler(error);
        DefaultBoundaryHandler(std::current_exception());
    }
}
