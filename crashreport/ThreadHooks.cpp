// The thread hooks and the wrappers (see ThreadHooks.h).
#include "crashreport/ThreadHooks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>

#include "crashreport/CodePatches.h"
#include "crashreport/SharedState.h"
#include "crashreport/Faults.h"
#include "crashreport/ReportingGate.h"
#include "crashreport/ThreadRecords.h"
#include "crashreport/ThreadState.h"
#include "crashreport/ExecuteCall.h"

// The program's import symbols of the five functions point at the hooks,
// so that every call of the program and its static libraries passes
// through them from the first instruction, without patching anything.
asm(R"(
    .data
    .globl __imp__CreateThread@24
__imp__CreateThread@24:
    .long _HookedCreateThread@24
    .globl __imp__ResumeThread@4
__imp__ResumeThread@4:
    .long _HookedResumeThread@4
    .globl __imp__ExitThread@4
__imp__ExitThread@4:
    .long _HookedExitThread@4
    .globl __imp___beginthreadex
__imp___beginthreadex:
    .long _HookedBeginThreadEx
    .globl __imp___endthreadex
__imp___endthreadex:
    .long _HookedEndThreadEx
    .text
)");

namespace {

// The system's functions, looked up by name on first use.
template <typename F>
F SystemFunction(F& cache, const char* name) {
    if (!cache)
        cache = reinterpret_cast<F>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
    return cache;
}
decltype(&HookedCreateThread) systemCreateThread = nullptr;
decltype(&HookedResumeThread) systemResumeThread = nullptr;
decltype(&HookedExitThread) systemExitThread = nullptr;
decltype(&HookedBeginThreadEx) runtimeBeginThreadEx = nullptr;
decltype(&HookedEndThreadEx) runtimeEndThreadEx = nullptr;

// The C run-time's own functions, looked up by name in its library on
// first use (the module that holds abort).
template <typename F>
F RuntimeFunction(F& cache, const char* name) {
    if (!cache) {
        HMODULE runtime = nullptr;
        GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&std::abort), &runtime);
        FARPROC found = runtime ? GetProcAddress(runtime, name) : nullptr;
        if (!found) found = GetProcAddress(GetModuleHandleA("msvcrt.dll"), name);
        cache = reinterpret_cast<F>(reinterpret_cast<void*>(found));
    }
    return cache;
}

bool Installed() { return Installation().Installed && TavrinThreadsList(); }

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

void** VirtualTableOf(TThread* thread) { return *reinterpret_cast<void***>(thread); }

// The code of the exception by which a program names a thread for a
// debugger: never reported.
const DWORD kThreadNameCode = 0x406D1388;

bool IsThreadNameException(Exception* e) {
    auto* external = dynamic_cast<EExternal*>(e);
    return external && external->ExceptionRecord &&
           external->ExceptionRecord->ExceptionCode == kThreadNameCode;
}

// Reports the exception that is ending a thread, in the catch that stopped it.
void ReportThreadException() {
    if (IsReportedAtRaise(std::current_exception())) return;
    TReportedException reported = ReportedException(std::current_exception());
    if (IsThreadNameException(dynamic_cast<Exception*>(reported.Object))) return;
    ExceptionManager(reported.Object, reported.Address, rtUnknown);
}

// Drops the record of the current thread: its routine or Execute has ended.
void DropCurrentRecord() {
    if (TTavrinThreadsList* list = TavrinThreadsList()) list->RemoveCurrentThread();
}

bool ReportSynchronized(const std::exception_ptr& error) {
    if (!Installed()) return false;
    TReportedException reported = ReportedException(error);
    return !ExceptionManager(reported.Object, reported.Address, rtUnknown);
}

}  // namespace

// --- The hooks -----------------------------------------------------------------------

namespace {

// Starts a thread through create (start routine, parameter, flags, id
// variable) -> handle, recorded with its start routine, which the
// wrapper of raw threads then calls. The thread starts suspended and is
// resumed through the resumption hook (which copies the creator's stack)
// unless the caller asked for it suspended.
template <typename Create>
HANDLE StartRecordedThread(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD threadId,
                           LPTHREAD_START_ROUTINE wrapper, Create create) {
    TTavrinThreadsList* list = TavrinThreadsList();
    auto* record = new TThreadRecord;
    record->Parameter = parameter;
    DWORD ownId = 0;
    if (!threadId) threadId = &ownId;
    list->Lock();
    // A reused thread id: the old record belongs to a thread that is gone.
    HANDLE thread = nullptr;
    if (start == TThread::ThreadProcedure()) {
        // The object is still being constructed (its table is its base
        // class's): its Execute slot is patched when it is resumed.
        record->ThreadObject = static_cast<TThread*>(parameter);
        thread = create(start, parameter, flags | CREATE_SUSPENDED, threadId);
    } else {
        record->SavedStartRoutine = start;
        thread = create(wrapper, parameter, flags | CREATE_SUSPENDED, threadId);
    }
    if (!thread) {
        const DWORD error = GetLastError();
        FreeThreadRecord(record);
        list->Unlock();
        SetLastError(error);
        return nullptr;
    }
    record->ThreadID = *threadId;
    record->Handle = thread;
    int old = list->FindByThreadID(record->ThreadID);
    if (old >= 0) list->RemoveRecord(old);
    // A record of a thread that still runs may hold a handle that its
    // creator has closed since, and that the new thread now has.
    for (int i = list->FindByHandle(thread); i >= 0; i = list->FindByHandle(thread))
        list->GetItem(i)->Handle = nullptr;
    list->AddRecord(record);
    list->Unlock();
    // Other flags pass through; only a caller that asked for a suspended
    // thread resumes it itself.
    if (!(flags & CREATE_SUSPENDED)) HookedResumeThread(thread);
    return thread;
}

}  // namespace

extern "C" HANDLE WINAPI HookedCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                            LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                            LPDWORD threadId) {
    auto create = SystemFunction(systemCreateThread, "CreateThread");
    if (!Installed()) return create(attributes, stackSize, start, parameter, flags, threadId);
    return StartRecordedThread(start, parameter, flags, threadId, ThreadProcWrapper,
                               [&](LPTHREAD_START_ROUTINE routine, LPVOID p, DWORD f, LPDWORD id) {
                                   return create(attributes, stackSize, routine, p, f, id);
                               });
}

extern "C" uintptr_t __cdecl HookedBeginThreadEx(void* security, unsigned stackSize,
                                                 unsigned(__stdcall* start)(void*), void* parameter,
                                                 unsigned flags, unsigned* threadId) {
    auto begin = RuntimeFunction(runtimeBeginThreadEx, "_beginthreadex");
    if (!begin) {
        errno = EINVAL;
        return 0;
    }
    if (!Installed()) return begin(security, stackSize, start, parameter, flags, threadId);
    // The run-time's start routine and the system's have the same shape.
    static_assert(sizeof(unsigned) == sizeof(DWORD));
    auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(start));
    return reinterpret_cast<uintptr_t>(StartRecordedThread(
        routine, parameter, flags, reinterpret_cast<LPDWORD>(threadId), RuntimeThreadWrapper,
        [&](LPTHREAD_START_ROUTINE wrapped, LPVOID p, DWORD f, LPDWORD id) {
            auto entry = reinterpret_cast<unsigned(__stdcall*)(void*)>(reinterpret_cast<void*>(wrapped));
            return reinterpret_cast<HANDLE>(
                begin(security, stackSize, entry, p, f, reinterpret_cast<unsigned*>(id)));
        }));
}

extern "C" void __cdecl HookedEndThreadEx(unsigned code) {
    auto end = RuntimeFunction(runtimeEndThreadEx, "_endthreadex");
    if (Installed()) DropCurrentRecord();
    if (end) end(code);
    ExitThread(code);
}

extern "C" DWORD WINAPI HookedResumeThread(HANDLE thread) {
    auto resume = SystemFunction(systemResumeThread, "ResumeThread");
    TTavrinThreadsList* list = TavrinThreadsList();
    if (Installed()) {
        const DWORD error = GetLastError();
        list->Lock();
        int i = list->FindByHandle(thread);
        if (i >= 0) {
            TThreadRecord* record = list->GetItem(i);
            // A thread object is whole by the time it is resumed.
            if (record->ThreadObject && !record->SavedExecute)
                record->SavedExecute =
                    HookVirtualMethod(VirtualTableOf(record->ThreadObject), TThread::ExecuteSlot(),
                                      reinterpret_cast<void*>(&ThreadExecuteWrapper));
            if (record->CreatorStack) HeapFree(GetProcessHeap(), 0, record->CreatorStack);
            record->CreatorStack = nullptr;
            record->CreatorStackSize = 0;
            // The resuming thread's stack, from this hook's return address up.
            const uint32_t from = AddressOf(__builtin_frame_address(0)) + 4;
            const uint32_t top = CurrentStackTop();
            uint32_t size = top > from ? top - from : 0;
            if (size > MaxStackScanSize) size = MaxStackScanSize;
            if (size && IsReadableMemory(reinterpret_cast<const void*>(uintptr_t(from)), size)) {
                record->CreatorStack = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size));
                if (record->CreatorStack) {
                    std::memcpy(record->CreatorStack, reinterpret_cast<const void*>(uintptr_t(from)), size);
                    record->CreatorStackSize = int32_t(size);
                    record->CreatorStackAddress = from;
                }
            }
        }
        list->Unlock();
        SetLastError(error);
    }
    return resume(thread);
}

extern "C" void WINAPI HookedExitThread(DWORD code) {
    auto exitThread = SystemFunction(systemExitThread, "ExitThread");
    if (Installed()) DropCurrentRecord();
    exitThread(code);
}

// --- The wrappers ---------------------------------------------------------------------

void __attribute__((thiscall)) ThreadExecuteWrapper(TThread* thread) {
    TThreadRecord record;
    bool found = false;
    if (TTavrinThreadsList* list = TavrinThreadsList()) {
        list->Lock();
        int i = list->FindByThreadObject(thread);
        if (i >= 0) {
            record = *list->GetItem(i);
            record.CreatorStack = nullptr;  // not this copy's to free
            found = true;
        }
        list->Unlock();
    }
    // The class's own Execute, whatever this object's record says.
    void* execute = OriginalVirtualMethod(VirtualTableOf(thread), TThread::ExecuteSlot());
    const bool ownThread = found && record.ThreadID == GetCurrentThreadId();
    // Only the thread's own Execute may end at a stack overflow: elsewhere
    // (the main thread) the overflow ends the program.
    TExecuteCall call{};
    TThreadExceptionState* state = ownThread ? ThreadState() : nullptr;
    if (state) state->ExecuteCall = &call;
    bool overflowed = false;
    try {
        overflowed = TavrinCallExecute(&call, execute, thread) != 0;
    } catch (...) {
        if (state) state->ExecuteCall = nullptr;
        if (ownThread) ReportThreadException();
        if (found) DropCurrentRecord();
        throw;
    }
    if (state) state->ExecuteCall = nullptr;
    if (found) DropCurrentRecord();
    // Reported already, by the overflow's helper: kept without a throw,
    // which would report it again.
    if (overflowed) TThread::KeepOnCurrentThread(ExternalExceptionFor(EXCEPTION_STACK_OVERFLOW));
}

namespace {

// A copy of the current thread's record, when it has one with a start routine.
bool CurrentRoutine(TThreadRecord& record) {
    bool found = false;
    if (TTavrinThreadsList* list = TavrinThreadsList()) {
        list->Lock();
        int i = list->FindByThreadID(GetCurrentThreadId());
        if (i >= 0) {
            record = *list->GetItem(i);
            record.CreatorStack = nullptr;
            found = true;
        }
        list->Unlock();
    }
    return found && record.SavedStartRoutine;
}

}  // namespace

DWORD WINAPI ThreadProcWrapper(LPVOID) {
    TThreadRecord record;
    if (!CurrentRoutine(record)) return DWORD(-1);
    DWORD result = DWORD(-1);
    try {
        result = record.SavedStartRoutine(record.Parameter);
    } catch (...) {
        ReportThreadException();
        result = DWORD(-1);
    }
    DropCurrentRecord();
    return result;
}

DWORD WINAPI RuntimeThreadWrapper(LPVOID) {
    TThreadRecord record;
    if (!CurrentRoutine(record)) return DWORD(-1);
    DWORD result = DWORD(-1);
    try {
        result = record.SavedStartRoutine(record.Parameter);
    } catch (...) {
        // The run-time ends the program here (a std::thread's rule); the
        // terminate handler reports the exception unless its raise did.
        std::terminate();
    }
    DropCurrentRecord();
    return result;
}

DWORD ThreadFuncWrapper() { return DWORD(-1); }

// --- Reports --------------------------------------------------------------------------------

namespace {

// The wrappers at whose frames the interception's search for a throw's
// handlers stops.
const void* const wrapperFunctions[] = {reinterpret_cast<const void*>(&ThreadProcWrapper),
                                        reinterpret_cast<const void*>(&RuntimeThreadWrapper),
                                        reinterpret_cast<const void*>(&ThreadExecuteWrapper)};

}  // namespace

void InstallThreadHooks() {
    StartHooks();
    CreateThreadRecords();
    SynchronizeReportProc = ReportSynchronized;
    SetThreadWrapping({wrapperFunctions, int(std::size(wrapperFunctions)), true});
}

void RemoveThreadHooks() {
    SetThreadWrapping({});
    if (SynchronizeReportProc == ReportSynchronized) SynchronizeReportProc = nullptr;
    // Threads that still run keep passing the hooks: the list goes, the
    // hooks then pass straight through.
    FreeThreadRecords();
    EndHooks();
}
