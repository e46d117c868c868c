// The top-level filter (see UnhandledFilter.h).
#include "crashreport/UnhandledFilter.h"

#include <memory>

#include "crashreport/CodeReading.h"
#include "crashreport/ExecuteCall.h"
#include "crashreport/Faults.h"
#include "crashreport/ReportPipeline.h"
#include "crashreport/ReportingGate.h"
#include "crashreport/StackOverflow.h"
#include "crashreport/ThreadState.h"

// The program's import symbol of SetUnhandledExceptionFilter points at
// the reporter's hook: a filter that the program sets follows the
// reporter's instead of replacing it.
asm(R"(
    .data
    .globl __imp__SetUnhandledExceptionFilter@4
__imp__SetUnhandledExceptionFilter@4:
    .long _HookedSetUnhandledExceptionFilter@4
    .text
)");

namespace {

void* previousFilterProc = nullptr;
bool filterInstalled = false;

}  // namespace

LONG WINAPI HookedUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
    TThreadExceptionState* state = ExistingThreadState();
    if (Installation().Installed && state && pointers != state->LastFilteredRecord) {
        state->LastFilteredRecord = pointers;
        if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
            ReportOverflow(pointers);
            // A thread object's Execute ends there, its stack pointer back at
            // the call: the thread then ends as after any other exception.
            if (ThreadWrapping().EndsOverflowedExecute && EndOverflowedExecute(pointers->ContextRecord))
                return EXCEPTION_CONTINUE_EXECUTION;
            // Any other thread (the main thread too) has no stack left to go
            // on with: once reported, the program ends, rather than in the
            // system's crash handling, which would hang it.
            if (IsOverflowHelperRunning()) TerminateProcess(GetCurrentProcess(), 1);
        } else {
            try {
                // The object of this record, never an earlier pending one.
                std::unique_ptr<Exception> object =
                    HookedExceptObjProc(*pointers->ExceptionRecord, pointers->ContextRecord);
                state->Context = *pointers->ContextRecord;
                state->Context.ContextFlags = FullContextFlags;
                state->ScanStart = state->Context.Esp;
                state->HookStackPosition = state->Context.Esp;
                CopyStackAbove(state, state->Context.Esp);
                NotifyFromHook(object.get(), AddressOf(pointers->ExceptionRecord->ExceptionAddress), false,
                               false);
            } catch (...) {}
        }
    }
    auto previous = reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previousFilterProc);
    return previous ? previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

namespace {

// The system's own SetUnhandledExceptionFilter, looked up by name.
LPTOP_LEVEL_EXCEPTION_FILTER SystemSetFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    static decltype(&SetUnhandledExceptionFilter) system = nullptr;
    if (!system)
        system = reinterpret_cast<decltype(&SetUnhandledExceptionFilter)>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetUnhandledExceptionFilter")));
    return system ? system(filter) : nullptr;
}

}  // namespace

extern "C" LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
HookedSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    // While the reporter's filter is in place, the program's becomes the
    // one that the reporter's calls after its report; the program gets
    // back the filter it would have replaced.
    if (!filterInstalled) return SystemSetFilter(filter);
    auto previous = reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previousFilterProc);
    previousFilterProc = reinterpret_cast<void*>(filter);
    return previous;
}

void InstallUnhandledFilter() {
    previousFilterProc = reinterpret_cast<void*>(SystemSetFilter(HookedUnhandledExceptionFilter));
    filterInstalled = true;
}

void RemoveUnhandledFilter() {
    filterInstalled = false;
    SystemSetFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previousFilterProc));
}
