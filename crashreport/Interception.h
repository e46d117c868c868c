// How every exception of the process reaches the crash reporter with this
// compiler: the throw wrapper that records each raise, the vectored handler
// that turns a hardware fault in the program's code into a C++ exception at
// the faulting line, the terminate handler, the top-level filter, the
// application object's two hook points and the entries of the frameworks
// that this program does not have.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <memory>

#include "crashreport/StandInExceptions.h"
#include "crashreport/SharedState.h"
#include "crashreport/ThreadState.h"

class TApplication;

// The program's throw (the link wraps __cxa_throw): records the raise in
// the thread's state, then throws.
extern "C" void __wrap___cxa_throw(void* object, std::type_info* type, void (*destructor)(void*));
// The raise hook's record of one raise or fault (called by the wrapper's
// entry and by the fault thunk's throw).
void RecordRaiseContext(TThreadExceptionState* state, const CONTEXT& context, Exception* object,
                        uint32_t pendingAddress, bool fromRaise);

// Makes the exception object of a system exception record: the class of
// its code (EAccessViolation, EDivByZero, EIntOverflow, ERangeError,
// EZeroDivide, EOverflow, EUnderflow, EInvalidOp, EPrivilege,
// EStackOverflow, else EExternalException).
std::unique_ptr<Exception> HookedExceptObjProc(const EXCEPTION_RECORD& record, const CONTEXT* context);
// The same object for a code alone, without a throw and without a record
// (none would outlive its thread).
std::exception_ptr ExternalExceptionFor(DWORD code);
// The terminate handler: reports the active exception (without one, an
// EAbnormalTermination at the call that led here), then ends the process
// with exit code 1 (from any thread, without static destructors).
[[noreturn]] void HookedExceptProc();
// The handler of abort's signal: reports an EAbnormalTermination at the
// call of abort, then ends the process with abort's exit code 3.
void HookedAbortSignal(int signal);
LONG WINAPI HookedUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers);
// The program's SetUnhandledExceptionFilter (its import symbol is bound to
// it): while the reporter's filter is installed, the given filter is
// chained behind it and the one it replaces is answered.
extern "C" LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
HookedSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
LONG CALLBACK HookedVectoredHandler(EXCEPTION_POINTERS* pointers);

// The application object's hook points.
void HookedHandleException(TApplication* app, TObject* sender, const std::exception_ptr& error);
void HookedShowException(TApplication* app, Exception* e);
// Entries of the web, service and socket frameworks' handlers: this program
// has none of these frameworks, so nothing calls them; each carries out its
// decision when called and answers whether the replaced handler is to run.
bool HookedCGIServerException(TObject* object, uint32_t address);
bool HookedISAPIServerException(TObject* object, uint32_t address);
bool HookedIWDoException(TObject* application, Exception* e);
bool HookedServiceLogMessage(const AnsiString& message);
bool HookedIdThreadDoException(Exception* e);
// No safecall methods and no SEH unwinding here: an entry that does nothing.
void HookedRtlUnwind();

// The common entry of the framework handlers: true means that the replaced
// handler is to run.
extern "C" __declspec(dllexport) bool ExceptionManager(TObject* object, uint32_t address,
                                                       TRaiserType raiserType);
// The gate of the hooks: reports unless the object is not to be reported
// or will be handled; answers whether it reported.
bool NotifyFromHook(TObject* object, uint32_t address, bool fromRaise, bool forced);
// Whether the handlers of the frames above the throw being raised in this
// thread will take it: two or more that catch it, the thread's last resort
// (its wrapper's catch-all) among them, so that one of the program's own
// is there; else only when forced. False where no throw is being raised.
bool WillBeHandled(TObject* object, uint32_t address, bool forced);
// Whether error is the object that this thread reported as it was raised.
bool IsReportedAtRaise(const std::exception_ptr& error);

// The raise address of object when it is the thread's pending object
// (else 0, and the thread's saved context is dropped).
uint32_t PendingAddressFor(TObject* object, bool& fromRaise);
bool IsPendingObject(TObject* object);

// What a report names for error, the exception that reached a handler: the
// class library's exception itself, or a stand-in that names a foreign
// thrown object (a standard library exception, any class), also where the
// handler got the class library's translation of it. Its raise address
// when this thread's last throw threw it (else 0, and the thread's saved
// context is dropped, as by PendingAddressFor).
struct TReportedException {
    TObject* Object = nullptr;
    uint32_t Address = 0;
    bool FromRaise = false;
    std::unique_ptr<EStandInException> StandIn;  // owns the stand-in, when there is one
};
TReportedException ReportedException(const std::exception_ptr& error);

// Installs and removes the terminate handler, the vectored handler, the
// filter and the application's hook points.
void InstallInterception();
void RemoveInterception();

// What the thread support tells the interception as its hooks are
// installed (and clears, with an empty one, as they are removed): the
// functions of its wrappers, which report what leaves their thread
// themselves, so that the search for a throw's handlers ends with their
// frames (the table outlives the installation); and whether a thread
// object's Execute ends when its thread's stack overflows (EndOverflowedExecute).
struct TThreadWrapping {
    const void* const* SearchStops = nullptr;
    int SearchStopCount = 0;
    bool EndsOverflowedExecute = false;
};
void SetThreadWrapping(const TThreadWrapping& wrapping);

// The stack-overflow helper: reports for a thread whose stack is spent.
void StartOverflowHelper();
void StopOverflowHelper();
