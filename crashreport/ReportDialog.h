// The report dialog: folded to the message and its buttons at first,
// unfolded by Details into a resizable window with the General, Call
// Stack, Modules and CPU pages; its check boxes choose what happens to the
// report, and its Terminate or Restart button ends the program after it.
// Also the source-position record that a call-stack row sends to the
// development environment's plug-in.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/SharedState.h"

// The report step: shows the dialog until it closes without a vetoed
// termination, and fills choices from its check boxes and buttons. A
// dialog that never showed is replaced by a message box and recorded as a
// warning; an exception inside the dialog is raised again here, after the
// dialog has gone.
bool RunExceptionDialog(const TReportInput& input, const AnsiString& text, TDialogChoices& choices);

// The record of one source position, as the plug-in reads it.
#pragma pack(push, 1)
struct TSourcePosition {
    char UnitName[2048];  // 8-bit, zero-terminated, the rest zero
    int32_t Line;
};
#pragma pack(pop)
static_assert(sizeof(TSourcePosition) == 2052, "the plug-in reads records of 2,052 bytes");

// The record of unit and line; a longer unit name is cut so that its
// terminating zero fits.
TSourcePosition MakeSourcePosition(const AnsiString& unitName, int32_t line);
// Writes the record to the mailslot "\\.\mailslot\<name>" in one write;
// false when the mailslot is missing or the write was short.
bool SendToSourceViewer(const AnsiString& name, const TSourcePosition& record);
// The mailslot that a call-stack row is sent to.
extern const char* const SourceViewerMailslot;

// The modules list's version text: cut after its second "." to "a.b.x".
AnsiString ShortModuleVersion(const AnsiString& version);
