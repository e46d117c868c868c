// A program for the form tests: it shows a form with a paint box, lets the
// window reach the screen, draws on the box's canvas outside a paint (the
// canvas keeps the device context it made for that), and then
//   exit_probe.exe        returns, leaving the form for the class library to
//                         free after main has returned; exit code 0;
//   exit_probe.exe free   frees the shown form itself; the exit code is the
//                         milliseconds that took.
#include <cstring>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/MessageWait.h"

int main(int argc, char** argv) {
    auto* form = new TForm(Application);
    form->SetBounds(40, 40, 160, 120);
    auto* box = new TPaintBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 60, 40);
    form->Show();
    ProcessMessagesUntil([] { return false; }, 200);
    box->Canvas()->FillRect(TRect(0, 0, 60, 40));
    if (argc < 2 || std::strcmp(argv[1], "free") != 0) return 0;
    const DWORD start = GetTickCount();
    form->Free();
    return static_cast<int>(GetTickCount() - start);
}
