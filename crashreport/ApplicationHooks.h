// The application object's two hook points, through which the class
// library's handling of an exception reaches the reporter, and the entries
// of the web, service and socket frameworks' handlers.
#pragma once

#include <cstdint>
#include <exception>

#include "crashreport/SharedState.h"

class TApplication;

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

// Puts the application object's hook points in place, and back the
// procedures they replaced.
void InstallApplicationHooks();
void RemoveApplicationHooks();
