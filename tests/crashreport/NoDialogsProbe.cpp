// A window program linked with the crash reporter and its data but without
// the dialog templates: its report dialog cannot be shown, so the report
// falls back to a message box with the dialog message, which the test
// closes. Exit code 0 when the warning was recorded too; 1: the reporter is
// not installed; 2: no warning "Cannot show the DialogBox window.".
#include "crashreport/Installation.h"
#include "crashreport/ReportingGate.h"
#include "crashreport/ReportPipeline.h"

int main() {
    if (!IsTavrinLogInstalled()) return 1;
    TTavrinModuleOptions* options = CurrentTavrinLogOptions();
    // Nothing after the dialog step may overwrite its warning.
    options->SetSaveLogFile(false);
    options->SetEMailSendOptions(esoNoSend);
    EConvertError error("The probe's report cannot be shown.");
    ExceptionManager(&error, 0, rtUnknown);
    return LastInternalErrorMessage() == "Cannot show the DialogBox window." ? 0 : 2;
}
