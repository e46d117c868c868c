// How every exception of the process reaches the crash reporter with this
// compiler: the throw hook (ThrowHook.h), the faults (Faults.h), the
// terminate and abort handlers (TerminateHandler.h), the stack-overflow
// helper (StackOverflow.h), the top-level filter (UnhandledFilter.h) and
// the application object's hook points (ApplicationHooks.h), all of which
// report through the reporting gate (ReportingGate.h). This unit puts them
// in place and takes them away.
#pragma once

// Installs and removes the terminate handler, the vectored handler, the
// filter and the application's hook points.
void InstallInterception();
void RemoveInterception();
