// WinMM: the multimedia functions that sound capture, the note player and
// the tone generator call, behind one replaceable object. The real object
// forwards to winmm; tests put a recorder in its place to stand in for the
// MIDI synthesiser and the sound card that a machine may lack.
#pragma once

#include <windows.h>
#include <mmsystem.h>

class TWinMM {
public:
    virtual ~TWinMM() = default;

    // MIDI output and streams.
    virtual UINT midiOutGetNumDevs();
    virtual MMRESULT midiOutOpen(LPHMIDIOUT handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                                 DWORD flags);
    virtual MMRESULT midiOutClose(HMIDIOUT handle);
    virtual MMRESULT midiOutReset(HMIDIOUT handle);
    virtual MMRESULT midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size);
    virtual MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size);
    virtual MMRESULT midiStreamOpen(LPHMIDISTRM stream, LPUINT deviceId, DWORD streams, DWORD_PTR callback,
                                    DWORD_PTR instance, DWORD flags);
    virtual MMRESULT midiStreamProperty(HMIDISTRM stream, LPBYTE data, DWORD property);
    virtual MMRESULT midiStreamOut(HMIDISTRM stream, LPMIDIHDR header, UINT size);
    virtual MMRESULT midiStreamRestart(HMIDISTRM stream);
    virtual MMRESULT midiStreamStop(HMIDISTRM stream);
    virtual MMRESULT midiStreamClose(HMIDISTRM stream);

    // Wave output: volume and the system's sound player.
    virtual MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size);
    virtual MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);
    virtual MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
    virtual BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

    // Wave input.
    virtual MMRESULT waveInOpen(LPHWAVEIN handle, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                DWORD_PTR instance, DWORD flags);
    virtual MMRESULT waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size);
    virtual MMRESULT waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size);
    virtual MMRESULT waveInStart(HWAVEIN handle);
    virtual MMRESULT waveInReset(HWAVEIN handle);
    virtual MMRESULT waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size);
    virtual MMRESULT waveInClose(HWAVEIN handle);
    virtual MMRESULT waveInGetErrorTextA(MMRESULT code, LPSTR text, UINT size);
};

// The object in use: the real one unless a test has put another in place.
// While the sound drivers load on their own thread, a question from any
// other thread waits here until they are loaded.
TWinMM& WinMM();

// The sound system loads its drivers at the first question put to it, and
// two threads asking before they are loaded fault inside the library. The
// program starts the loading on a thread of its own at its start, so that it
// runs beside the program's other work there; the loading asks the object in
// use. Called once; without a thread the first question loads them as usual.
void StartLoadingSoundDrivers();

// Puts api in place (null brings back the real one) and returns the object
// it replaces. The caller keeps ownership of api.
TWinMM* SetWinMM(TWinMM* api);
