// A window program linked with the crash reporter but without its dialog
// templates: the SMTP progress dialog cannot be made, its thread ends at
// once, and ShowSMTPDialog must return then, not at the end of its limit.
// The call is made ten times, so that a wait to the limit (50 seconds in
// all) stands far from any load's delay. The exit code is how long the
// calls waited in all, in milliseconds; 100000 when a dialog showed after
// all.
#include "crashreport/ProgressDialog.h"
#include "crashreport/Options.h"

int main() {
    TTavrinModuleOptions options(AnsiString(), false);
    options.SetSMTPShowDialog(true);
    options.SetEMailSendOptions(esoSMTPClient);
    const DWORD start = GetTickCount();
    for (int i = 0; i < 10; ++i) {
        ShowSMTPDialog(&options);
        if (SmtpProgressState().Dialog) return 100000;
    }
    return static_cast<int>(GetTickCount() - start);
}
