// Exception interception (see Interception.h).
#include "crashreport/Interception.h"

#include <csignal>
#include <exception>

#include "crashreport/ApplicationHooks.h"
#include "crashreport/CodeReading.h"
#include "crashreport/Faults.h"
#include "crashreport/ReportPipeline.h"
#include "crashreport/StackOverflow.h"
#include "crashreport/TerminateHandler.h"
#include "crashreport/UnhandledFilter.h"

namespace {

// Handle returned by AddVectoredExceptionHandler; reset to null after removal, so the handler is
// unregistered at most once.
PVOID vectoredHandle = nullptr;
std::terminate_handler previousTerminate = nullptr;
// The SIGABRT handler in place at installation, or SIG_ERR when std::signal failed there, in which
// case nothing is restored.
void (*previousAbortSignal)(int) = SIG_DFL;

}  // namespace

void InstallInterception() {
    SetProgramCode(ReporterModule());
    previousTerminate = std::set_terminate(HookedExceptProc);
    previousAbortSignal = std::signal(SIGABRT, HookedAbortSignal);
    // A first argument of 1 puts the handler ahead of the vectored handlers already registered, so
    // faults reach it first.
    vectoredHandle = AddVectoredExceptionHandler(1, HookedVectoredHandler);
    InstallUnhandledFilter();
    InstallApplicationHooks();
    StartOverflowHelper();
}

void RemoveInterception() {
    // Mostly the reverse of InstallInterception: the overflow helper, started last, stops first.
    StopOverflowHelper();
    ForgetForeignFrames();
    RemoveApplicationHooks();
    RemoveUnhandledFilter();
    if (vectoredHandle) RemoveVectoredExceptionHandler(vectoredHandle);
    vectoredHandle = nullptr;
    std::set_terminate(previousTerminate);
    if (previousAbortSignal != SIG_ERR) std::signal(SIGABRT, previousAbortSignal);
}
