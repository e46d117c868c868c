// A stand-in for the MIDI synthesiser and the sound card in tests. It
// records every multimedia call, keeps the bytes of every buffer queued on a
// MIDI stream, answers a stream with the notifications a driver sends, and
// drives a wave-input device whose buffers the test fills; notifications are
// posted to the window that opened the device, as drivers do.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "vcl/WinMM.h"

// One stream event as the player queues it.
struct TRecordedEvent {
    DWORD Delta;
    DWORD StreamId;
    DWORD Word;
};

class TWinMMRecorder : public TWinMM {
public:
    TWinMMRecorder();            // puts itself in place of the real functions
    ~TWinMMRecorder() override;  // and gives them back

    // --- How the devices behave -------------------------------------------
    bool MidiDevice = true;
    // A restart plays every queued buffer at once (MOM_POSITIONCB, then
    // MOM_DONE); without it the test posts the notifications itself.
    bool AutoPlay = true;
    // midiStreamClose answers with MOM_CLOSE.
    bool NotifyClose = true;
    // Every stream gets the same handle, as a driver that reuses the slot
    // of a closed stream does.
    bool ReuseStreamHandles = false;
    MMRESULT StreamOpenResult = MMSYSERR_NOERROR;
    MMRESULT PropertyResult = MMSYSERR_NOERROR;
    MMRESULT PrepareResult = MMSYSERR_NOERROR;
    MMRESULT StreamOutResult = MMSYSERR_NOERROR;
    MMRESULT RestartResult = MMSYSERR_NOERROR;

    bool WaveDevice = true;
    DWORD DeviceVolume = 0x12345678;
    DWORD Support = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    // Called at every PlaySoundA that stops the sound.
    std::function<void()> OnStopSound;
    // Wave input: like the system's driver, it queues only prepared buffers
    // and refuses to unprepare a buffer that it still holds. Adds from this
    // one on (counting the successful ones) fail; -1: none fails.
    int FailWaveInAddsFrom = -1;
    // What a format query (WAVE_FORMAT_QUERY) answers for a rate; every
    // rate queried is noted in WaveInQueries.
    std::function<MMRESULT(DWORD rate)> WaveInQuery = [](DWORD) { return MMSYSERR_NOERROR; };
    std::vector<DWORD> WaveInQueries;

    // --- What happened ----------------------------------------------------
    std::vector<std::string> Calls;             // function names in call order
    std::vector<std::vector<uint8_t>> Buffers;  // bytes of every midiStreamOut
    HWND Window = nullptr;                      // callback window of the last stream open
    HMIDISTRM Stream = nullptr;                 // the open stream, null when closed
    DWORD TimeDivision = 0;
    std::vector<DWORD> VolumesSet;
    struct TSound {
        const void* Data;
        DWORD Flags;
    };
    std::vector<TSound> Sounds;  // every PlaySoundA
    // Wave input: the open's callback window, instance and format, the
    // buffers the device holds (oldest first) and the buffers prepared now.
    HWND WaveInWindow = nullptr;
    DWORD_PTR WaveInInstance = 0;
    WAVEFORMATEX WaveInFormat{};
    std::deque<WAVEHDR*> WaveInQueued;
    std::set<const WAVEHDR*> WaveInPrepared;
    int WaveInAdds = 0;        // buffers queued
    int WaveInUnprepared = 0;  // buffers unprepared (refusals not counted)

    int Count(const std::string& call) const;
    // The events of queued buffer n.
    std::vector<TRecordedEvent> Events(size_t n = 0) const;
    // Posts a stream notification for the open stream, as a driver does.
    void Post(UINT message);
    // The oldest queued wave-input buffer is filled with bytes (as much as
    // fits) and handed back to the window; with none queued the test fails.
    void CompleteWaveIn(const std::vector<uint8_t>& bytes);
    void CompleteWaveIn(const uint8_t* bytes, int length);
    static HWAVEIN WaveInHandle() { return reinterpret_cast<HWAVEIN>(0x5157); }

    UINT midiOutGetNumDevs() override;
    MMRESULT midiOutOpen(LPHMIDIOUT handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
                         DWORD flags) override;
    MMRESULT midiOutClose(HMIDIOUT handle) override;
    MMRESULT midiOutReset(HMIDIOUT handle) override;
    MMRESULT midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) override;
    MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size) override;
    MMRESULT midiStreamOpen(LPHMIDISTRM stream, LPUINT deviceId, DWORD streams, DWORD_PTR callback,
                            DWORD_PTR instance, DWORD flags) override;
    MMRESULT midiStreamProperty(HMIDISTRM stream, LPBYTE data, DWORD property) override;
    MMRESULT midiStreamOut(HMIDISTRM stream, LPMIDIHDR header, UINT size) override;
    MMRESULT midiStreamRestart(HMIDISTRM stream) override;
    MMRESULT midiStreamStop(HMIDISTRM stream) override;
    MMRESULT midiStreamClose(HMIDISTRM stream) override;
    MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size) override;
    MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume) override;
    MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) override;
    BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) override;
    MMRESULT waveInOpen(LPHWAVEIN handle, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                        DWORD_PTR instance, DWORD flags) override;
    MMRESULT waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) override;
    MMRESULT waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size) override;
    MMRESULT waveInStart(HWAVEIN handle) override;
    MMRESULT waveInReset(HWAVEIN handle) override;
    MMRESULT waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) override;
    MMRESULT waveInClose(HWAVEIN handle) override;

private:
    TWinMM* previous_;
    LPMIDIHDR queued_ = nullptr;  // the buffer the stream holds, if any
    uintptr_t nextHandle_ = 0x1000;
};
