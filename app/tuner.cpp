// The program entry: the main window and the message loop.
#include "app/TunerForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    try {
        TfrmTuner* frmTuner = nullptr;
        Application->CreateForm(frmTuner);
        Application->Run();
    } catch (Exception& E) {
        Application->ShowException(&E);
    }
    return 0;
}
