// Crash program: a form's handler of a posted message raises a class
// library exception. The report's dialog shows (the suite's watcher
// presses OK), then the report ends the program (exit code 1).
#include "crashreport/Installation.h"
#include "vcl/Forms.h"

namespace {

const UINT kLoadTuning = WM_USER + 7;

class TCrashForm : public TForm {
public:
    using TForm::TForm;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == kLoadTuning) {
            throw EConvertError("'4x0' is not a valid frequency");  // CRASH-LINE
        }
        TForm::WndProc(Message);
    }
};

}  // namespace

int main() {
    if (!ForceApplicationTermination(tbTerminate)) return 2;
    TCrashForm* form = nullptr;
    Application->CreateForm(form);
    PostMessageA(form->Handle(), kLoadTuning, 0, 0);
    Application->Run();
    return 0;
}
