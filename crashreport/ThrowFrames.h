// The frames above a throw, found with the unwinder as the throw begins:
// the callers where a report may start instead of the throw's own frame,
// and the handlers of the enclosing frames that will take the exception.
#pragma once

#include <cstdint>
#include <typeinfo>

// A caller of the throw's frame, as it will run on once its call returns:
// the return address and the registers that the call keeps.
struct TThrowCaller {
    uint32_t ReturnAddress;
    uint32_t Esp, Ebp, Ebx, Esi, Edi;
};

constexpr int MaxThrowCallers = 4;

// Fills callers with the frames that called the throw's frame (the frame
// whose stack pointer is throwStackPointer at the throw), innermost first,
// at most MaxThrowCallers; answers how many.
int FindThrowCallers(uint32_t throwStackPointer, TThrowCaller* callers);

// How many of the throw's frame and the frames above it have a handler that
// catches the object being thrown (its object, type and destructor as the
// run-time's throw gets them), asking each frame's handler data as the
// run-time's own search does. The walk ends after a frame that holds one of
// the functions in stopAt (whose handler is counted too), at a frame that
// would end the program instead (a noexcept function), and at code without
// unwind information. A frame counts once however many of its own nested
// try blocks would catch it: the personality routine names the first
// handler of a frame only. -1 when the exception cannot be searched for.
int CountEnclosingHandlers(void* object, std::type_info* type, void (*destructor)(void*),
                           uint32_t throwStackPointer, const void* const* stopAt, int stopCount);
