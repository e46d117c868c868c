// The program entry: the four forms and the message loop.
#include "app/ProgramForms.h"
#include "app/TunerForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    try {
        CreateProgramForms();
        Application->Run();
    } catch (Exception& E) {
        Application->ShowException(&E);
    }
    return 0;
}
