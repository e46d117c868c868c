// The reporting gate: whether an exception that a hook met is to be
// reported (the reporter active, the object reportable, no handler of the
// program's own above it), what a report names for it (its object or a
// stand-in, its raise address), and the common entry of the framework
// handlers.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "crashreport/SharedState.h"
#include "crashreport/StandInExceptions.h"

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

// Whether a report of object may be made at all: the reporter installed
// and active in this thread, and the object reportable.
bool MayReport(TObject* object);
// Whether the debug information gives the code at address a source line.
bool HasSourceLine(uint32_t address);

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
// The thread support's wrappers, as its installation told them.
const TThreadWrapping& ThreadWrapping();
