// The frames above a throw (see ThrowFrames.h).
#include "crashreport/ThrowFrames.h"

#include <cxxabi.h>
#include <unwind.h>

#include <cstddef>
#include <exception>

namespace {

// The run-time's record of a thrown object, which lies just before the
// object, as the C++ ABI lays it out. The search reads the handler switch
// value that the personality routine leaves in it.
struct TCxaException {
    std::type_info* ExceptionType;
    void* ExceptionDestructor;
    std::terminate_handler UnexpectedHandler;
    std::terminate_handler TerminateHandler;
    TCxaException* NextException;
    int HandlerCount;
    int HandlerSwitchValue;  // > 0: a catch clause; 0: terminate; < 0: a dynamic throw() list
    const unsigned char* ActionRecord;
    const unsigned char* LanguageSpecificData;
    void* CatchTemp;
    void* AdjustedPtr;
    _Unwind_Exception UnwindHeader;
};

}  // namespace

// The personality routine of C++ frames.
extern "C" _Unwind_Reason_Code __gxx_personality_v0(int version, _Unwind_Action actions,
                                                    _Unwind_Exception_Class exceptionClass,
                                                    _Unwind_Exception* exception, _Unwind_Context* context);

namespace {

// A frame's stack pointer at its call of the frame below it (the frame
// address of that one, as the unwinder keeps it). The throw's own frame has
// the throw's stack pointer; the recorder and the wrapper lie below it.
uint32_t StackPointer(_Unwind_Context* context) { return static_cast<uint32_t>(_Unwind_GetCFA(context)); }

uint32_t Register(_Unwind_Context* context, int column) {
    return static_cast<uint32_t>(_Unwind_GetGR(context, column));
}

// The unwinder's numbers of the registers that a call keeps.
const int kEbx = 3, kEbp = 5, kEsi = 6, kEdi = 7;

struct TCallerWalk {
    uint32_t ThrowStackPointer;
    TThrowCaller* Callers;
    int Count;
};

_Unwind_Reason_Code VisitCaller(_Unwind_Context* context, void* data) {
    auto* walk = static_cast<TCallerWalk*>(data);
    const uint32_t stackPointer = StackPointer(context);
    if (stackPointer <= walk->ThrowStackPointer) return _URC_NO_REASON;  // the throw's frame and below
    walk->Callers[walk->Count++] = {static_cast<uint32_t>(_Unwind_GetIP(context)),
                                    stackPointer,
                                    Register(context, kEbp),
                                    Register(context, kEbx),
                                    Register(context, kEsi),
                                    Register(context, kEdi)};
    return walk->Count < MaxThrowCallers ? _URC_NO_REASON : _URC_END_OF_STACK;
}

struct THandlerSearch {
    _Unwind_Exception* Exception;
    TCxaException* Record;
    uint32_t ThrowStackPointer;
    const void* const* StopAt;
    int StopCount;
    int Handlers;
};

_Unwind_Reason_Code SearchFrame(_Unwind_Context* context, void* data) {
    auto* search = static_cast<THandlerSearch*>(data);
    if (StackPointer(context) < search->ThrowStackPointer) return _URC_NO_REASON;
    const uintptr_t start = _Unwind_GetRegionStart(context);
    bool last = false;
    for (int i = 0; i < search->StopCount; ++i)
        if (start == reinterpret_cast<uintptr_t>(search->StopAt[i])) last = true;
    const _Unwind_Reason_Code next = last ? _URC_END_OF_STACK : _URC_NO_REASON;
    if (!_Unwind_GetLanguageSpecificData(context)) return next;
    search->Record->HandlerSwitchValue = 0;
    if (__gxx_personality_v0(1, _UA_SEARCH_PHASE, search->Exception->exception_class, search->Exception,
                             context) != _URC_HANDLER_FOUND)
        return next;
    if (search->Record->HandlerSwitchValue > 0) {
        ++search->Handlers;
        return next;
    }
    // The run-time would end the program here: no frame beyond is reached.
    return _URC_END_OF_STACK;
}

}  // namespace

int FindThrowCallers(uint32_t throwStackPointer, TThrowCaller* callers) {
    TCallerWalk walk{throwStackPointer, callers, 0};
    _Unwind_Backtrace(VisitCaller, &walk);
    return walk.Count;
}

int CountEnclosingHandlers(void* object, std::type_info* type, void (*destructor)(void*),
                           uint32_t throwStackPointer, const void* const* stopAt, int stopCount) {
    if (!object || !type) return -1;
    // The record as the run-time's throw fills it in (it does so again).
    // The wrapper passes the destructor on as it got it; the run-time
    // declares it with its own calling convention.
    abi::__cxa_init_primary_exception(object, type, reinterpret_cast<void(__thiscall*)(void*)>(destructor));
    // The record ends where the object begins.
    auto* exception = static_cast<_Unwind_Exception*>(object) - 1;
    auto* record = reinterpret_cast<TCxaException*>(reinterpret_cast<char*>(exception) -
                                                    offsetof(TCxaException, UnwindHeader));
    if (record->ExceptionType != type) return -1;  // not the layout this search knows
    THandlerSearch search{exception, record, throwStackPointer, stopAt, stopCount, 0};
    _Unwind_Backtrace(SearchFrame, &search);
    return search.Handlers;
}
