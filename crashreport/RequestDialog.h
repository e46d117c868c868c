// The dialog that asks the user how the error came about (the steps to
// reproduce it), shown after the report.
#pragma once

#include "crashreport/SharedState.h"

// Runs the REQUEST dialog modally, without owner, in the calling thread and
// answers the typed text trimmed of blanks and control characters at both
// ends (empty when the dialog could not be shown). Esc and closing keep the
// text as OK does. An exception inside the dialog ends it and is raised
// again here once the dialog is gone.
AnsiString ShowRequestDialog(const TReportInput& input);
