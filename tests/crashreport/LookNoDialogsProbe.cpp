// A window program linked with the crash reporter but without its dialog
// templates: the SMTP progress dialog cannot be made, its thread ends at
// once, and ShowSMTPDialog must return then, not at the end of its limit.
// The exit code is how long it waited, in milliseconds; 100000 when a
// dialog showed after all.
#include "crashreport/ProgressDialog.h"
#include "crashreport/Options.h"

int main() {
    TTavrinModuleOptions options(AnsiString(), false);
    options.SetSMTPShowDialog(true);
    options.SetEMailSendOptions(esoSMTPClient);
    const DWORD start = GetTickCount();
    ShowSMTPDialog(&options);
    const DWORD waited = GetTickCount() - start;
    if (SmtpProgressState().Dialog) return 100000;
    return static_cast<int>(waited);
}
