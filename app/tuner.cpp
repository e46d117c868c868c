// The program entry: the four forms and the message loop.
#include "app/ProgramForms.h"
#include "app/TunerForm.h"
#include "vcl/WinMM.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    // The main window's construction asks the sound system several
    // questions; its drivers load meanwhile, beside the reading of the forms.
    StartLoadingSoundDrivers();
    try {
        CreateProgramForms();
        Application->Run();
    } catch (Exception& E) {
        Application->ShowException(&E);
    }
    // The forms go here, last created first as their owner frees them,
    // while the program is whole: once the entry has returned other threads
    // may still run and the crash reporter is partly taken down.
    Application->DestroyComponents();
    return 0;
}
