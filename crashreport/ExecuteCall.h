// The call of a thread object's Execute that a stack overflow can end: the
// call keeps its frame, and the overflow's handler points the thread's
// context at the call's end, every frame below it left behind.
#pragma once

#include <windows.h>

#include "crashreport/ThreadState.h"

class TThread;

// TavrinCallExecute (call, execute, thread) calls the thiscall execute of
// thread and answers 0; it keeps in call its frame and the thread's chain
// of structured exception handlers. TavrinEndExecute, reached with EAX
// pointing at call, puts both back and ends that call with 1, whatever ran
// below it: an overflowed stack has no room left to unwind.
extern "C" int TavrinCallExecute(TExecuteCall* call, void* execute, TThread* thread);
extern "C" void TavrinEndExecute();

// When the thread runs a thread object's Execute, points the context of its
// stack overflow at the end of that call (every frame below it is left
// behind, none unwound) and answers true; the wrapper then keeps
// EStackOverflow as the thread's FatalException. False on any other thread.
bool EndOverflowedExecute(CONTEXT* context);
