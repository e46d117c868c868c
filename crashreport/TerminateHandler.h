// The end of a program by the run-time: the terminate handler, which
// reports the exception that nothing caught (or the call that led to
// terminate without one), and the handler of abort's signal.
#pragma once

// The terminate handler: reports the active exception (without one, an
// EAbnormalTermination at the call that led here), then ends the process
// with exit code 1 (from any thread, without static destructors).
[[noreturn]] void HookedExceptProc();
// The handler of abort's signal: reports an EAbnormalTermination at the
// call of abort, then ends the process with abort's exit code 3.
void HookedAbortSignal(int signal);
