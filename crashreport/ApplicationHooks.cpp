// The application object's hook points (see ApplicationHooks.h).
#include "crashreport/ApplicationHooks.h"

#include "crashreport/ReportingGate.h"
#include "vcl/Forms.h"

namespace {

// These are the handlers in place before InstallApplicationHooks. When one is null, the hook calls
// the standard handler instead.
THandleExceptionProc previousHandleException = nullptr;
TShowExceptionProc previousShowException = nullptr;

}  // namespace

void HookedHandleException(TApplication* app, TObject* sender, const std::exception_ptr& error) {
    TReportedException reported = ReportedException(error);
    // The exception goes on to the previous or standard handler only when the manager returns
    // true; on false it stops here.
    if (ExceptionManager(reported.Object, reported.Address, rtLocal))
        (previousHandleException ? previousHandleException : StandardHandleException)(app, sender, error);
}

void HookedShowException(TApplication* app, Exception* e) {
    bool standard = true;
    // Exceptions that MayReport rejects go straight to the previous or standard display. For the
    // others, the display runs only when the manager returns true.
    if (MayReport(e)) {
        bool fromRaise = false;
        const uint32_t address = PendingAddressFor(e, fromRaise);
        standard = ExceptionManager(e, address, rtLocal);
    }
    if (standard) (previousShowException ? previousShowException : StandardShowException)(app, e);
}

// --- Entries of frameworks this program does not have ------------------------------

bool HookedCGIServerException(TObject* object, uint32_t address) {
    return ExceptionManager(object, address, rtWeb);
}

bool HookedISAPIServerException(TObject* object, uint32_t address) {
    return ExceptionManager(object, address, rtWeb);
}

bool HookedIWDoException(TObject*, Exception* e) {
    bool fromRaise = false;
    return ExceptionManager(e, PendingAddressFor(e, fromRaise), rtWeb);
}

bool HookedServiceLogMessage(const AnsiString&) {
    std::exception_ptr error = std::current_exception();
    // Outside a handler there is no current exception, and the hook returns true without calling
    // the manager.
    if (!error) return true;
    Exception* e = ExceptionObjectOf(error);
    bool fromRaise = false;
    return ExceptionManager(e, PendingAddressFor(e, fromRaise), rtUnknown);
}

bool HookedIdThreadDoException(Exception* e) {
    bool fromRaise = false;
    return ExceptionManager(e, PendingAddressFor(e, fromRaise), rtUnknown);
}

void HookedRtlUnwind() {}

void InstallApplicationHooks() {
    // The current handlers are saved before they are replaced, so the hooks can pass exceptions on
    // to them.
    previousHandleException = HandleExceptionProc;
    previousShowException = ShowExceptionProc;
    HandleExceptionProc = HookedHandleException;
    ShowExceptionProc = HookedShowException;
}

void RemoveApplicationHooks() {
    // A handler is restored only if ours is still installed; a handler set up later by other code
    // is left in place.
    if (HandleExceptionProc == HookedHandleException) HandleExceptionProc = previousHandleException;
    if (ShowExceptionProc == HookedShowException) ShowExceptionProc = previousShowException;
}
