// The program entry: the four forms and the message loop.
#include "app/ProgramForms.h"
#include "app/TunerForm.h"
#include "vcl/HandleOwners.h"
#include "vcl/WinMM.h"

namespace {

// The sound system loads its drivers at the first question put to it, and
// the main window's construction puts several. Put first on a thread of its
// own, the loading runs beside the reading of the forms.
DWORD WINAPI LoadSoundDrivers(void*) {
    WAVEOUTCAPSA caps;
    WinMM().waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps);
    WinMM().midiOutGetNumDevs();
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    TKernelHandle soundDrivers(CreateThread(nullptr, 0, LoadSoundDrivers, nullptr, 0, nullptr));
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
