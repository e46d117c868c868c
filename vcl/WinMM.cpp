// The real multimedia functions (see WinMM.h).
#include "vcl/WinMM.h"

#include <atomic>

#include "vcl/HandleOwners.h"

namespace {

// The object that SetWinMM brings back when given null; it lives for the whole program.
TWinMM realWinMM;
// Read by every question and by the loader thread, and swapped by SetWinMM without any lock.
TWinMM* current = &realWinMM;

// The thread that loads the sound drivers, and whether it may still run.
TKernelHandle driverLoader;
// Lets a call to WinMM made on the loader thread itself return at once instead of waiting on its
// own handle.
DWORD driverLoaderId = 0;
// Set only once the thread exists, so a failed start never makes WinMM wait.
std::atomic<bool> driversLoading{false};

// Two queries whose results are thrown away; asking them is what loads the drivers. They go
// through current directly rather than through WinMM, so the loader never waits on itself.
DWORD WINAPI LoadSoundDrivers(void*) {
    WAVEOUTCAPSA caps;
    current->waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps);
    current->midiOutGetNumDevs();
    return 0;
}

// Once the loading is seen done, questions no longer look at the thread.
void WaitForSoundDrivers() {
    // Nothing to wait for: no loading was started, it is already seen done, or this is the loader
    // thread.
    if (!driversLoading.load() || GetCurrentThreadId() == driverLoaderId) return;
    // Several threads may wait here at once; all of them go on when the loader thread ends.
    WaitForSingleObject(driverLoader.Get(), INFINITE);
    // Later questions skip the wait; the handle itself stays held by driverLoader.
    driversLoading = false;
}

}  // namespace

TWinMM& WinMM() {
    // Every question passes through here first, so none reaches the library while the loader
    // thread runs.
    WaitForSoundDrivers();
    return *current;
}

void StartLoadingSoundDrivers() {
    DWORD id = 0;
    // Created suspended so that the id and the flag are in place before the loader asks its first
    // question.
    driverLoader.Reset(CreateThread(nullptr, 0, LoadSoundDrivers, nullptr, CREATE_SUSPENDED, &id));
    // Creation failed: the flag stays false and the first question loads the drivers on its own
    // thread.
    if (!driverLoader) return;
    driverLoaderId = id;
    driversLoading = true;
    ResumeThread(driverLoader.Get());
}

TWinMM* SetWinMM(TWinMM* api) {
    TWinMM* previous = current;
    // Null means the real object, so current is never null.
    current = api ? api : &realWinMM;
    return previous;
}

// Each method below hands its arguments unchanged to the winmm function of the same name and
// returns that function's result.
UINT TWinMM::midiOutGetNumDevs() { return ::midiOutGetNumDevs(); }

MMRESULT TWinMM::midiOutOpen(LPHMIDIOUT handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                             DWORD flags) {
    return ::midiOutOpen(handle, deviceId, callback, instance, flags);
}

MMRESULT TWinMM::midiOutClose(HMIDIOUT handle) { return ::midiOutClose(handle); }

MMRESULT TWinMM::midiOutReset(HMIDIOUT handle) { return ::midiOutReset(handle); }

MMRESULT TWinMM::midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
    return ::midiOutPrepareHeader(handle, header, size);
}

MMRESULT TWinMM::midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) {
    return ::midiOutUnprepareHeader(handle, header, size);
}

MMRESULT TWinMM::midiStreamOpen(LPHMIDISTRM stream, LPUINT deviceId, DWORD streams, DWORD_PTR callback,
                                DWORD_PTR instance, DWORD flags) {
    return ::midiStreamOpen(stream, deviceId, streams, callback, instance, flags);
}

MMRESULT TWinMM::midiStreamProperty(HMIDISTRM stream, LPBYTE data, DWORD property) {
    return ::midiStreamProperty(stream, data, property);
}

MMRESULT TWinMM::midiStreamOut(HMIDISTRM stream, LPMIDIHDR header, UINT size) {
    return ::midiStreamOut(stream, header, size);
}

MMRESULT TWinMM::midiStreamRestart(HMIDISTRM stream) { return ::midiStreamRestart(stream); }

MMRESULT TWinMM::midiStreamStop(HMIDISTRM stream) { return ::midiStreamStop(stream); }

MMRESULT TWinMM::midiStreamClose(HMIDISTRM stream) { return ::midiStreamClose(stream); }

MMRESULT TWinMM::waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size) {
    return ::waveOutGetDevCapsA(deviceId, caps, size);
}

MMRESULT TWinMM::waveOutGetVolume(HWAVEOUT device, LPDWORD volume) {
    return ::waveOutGetVolume(device, volume);
}

MMRESULT TWinMM::waveOutSetVolume(HWAVEOUT device, DWORD volume) {
    return ::waveOutSetVolume(device, volume);
}

BOOL TWinMM::PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
    return ::PlaySoundA(sound, module, flags);
}

MMRESULT TWinMM::waveInOpen(LPHWAVEIN handle, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                            DWORD_PTR instance, DWORD flags) {
    return ::waveInOpen(handle, deviceId, format, callback, instance, flags);
}

MMRESULT TWinMM::waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    return ::waveInPrepareHeader(handle, header, size);
}

MMRESULT TWinMM::waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    return ::waveInAddBuffer(handle, header, size);
}

MMRESULT TWinMM::waveInStart(HWAVEIN handle) { return ::waveInStart(handle); }

MMRESULT TWinMM::waveInReset(HWAVEIN handle) { return ::waveInReset(handle); }

MMRESULT TWinMM::waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    return ::waveInUnprepareHeader(handle, header, size);
}

MMRESULT TWinMM::waveInClose(HWAVEIN handle) { return ::waveInClose(handle); }

MMRESULT TWinMM::waveInGetErrorTextA(MMRESULT code, LPSTR text, UINT size) {
    return ::waveInGetErrorTextA(code, text, size);
}
