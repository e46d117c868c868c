// The stand-in for the multimedia devices (see WinMMRecorder.h).
#include "tests/support/WinMMRecorder.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

// Installs this recorder through SetWinMM and keeps whatever that call hands back, so the
// destructor can put it back; nested recorders therefore restore in reverse order.
TWinMMRecorder::TWinMMRecorder() : previous_(SetWinMM(this)) {}

TWinMMRecorder::~TWinMMRecorder() { SetWinMM(previous_); }

int TWinMMRecorder::Count(const std::string& call) const {
    // Matches whole names exactly; format queries to waveInOpen and midiOutGetNumDevs are never
    // entered in Calls, so they always count zero.
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
}

std::vector<TRecordedEvent> TWinMMRecorder::Events(size_t n) const {
    std::vector<TRecordedEvent> events;
    // An index past the recorded buffers yields no events rather than failing.
    if (n >= Buffers.size()) return events;
    const std::vector<uint8_t>& bytes = Buffers[n];
    // Only whole events are kept: 26 bytes with 12-byte events give 2 events, and the last 2 bytes
    // are dropped.
    events.resize(bytes.size() / sizeof(TRecordedEvent));
    std::memcpy(events.data(), bytes.data(), events.size() * sizeof(TRecordedEvent));
    return events;
}

void TWinMMRecorder::Post(UINT message) {
    // Only DONE and POSITIONCB carry the held header as lParam; OPEN and CLOSE carry 0.
    const LPARAM header =
        message == MM_MOM_DONE || message == MM_MOM_POSITIONCB ? reinterpret_cast<LPARAM>(queued_) : 0;
    // The done flag is set before posting, so the window finds the header finished when it reads
    // it.
    if (message == MM_MOM_DONE && queued_) queued_->dwFlags |= MHDR_DONE;
    // Posted, not sent: the window sees the notification only when the test pumps messages, never
    // inside the call.
    PostMessageA(Window, message, reinterpret_cast<WPARAM>(Stream), header);
}

UINT TWinMMRecorder::midiOutGetNumDevs() { return MidiDevice ? 1 : 0; }

MMRESULT TWinMMRecorder::midiOutOpen(LPHMIDIOUT handle, UINT, DWORD_PTR, DWORD_PTR, DWORD) {
    Calls.push_back("midiOutOpen");
    if (!MidiDevice) return MIDIERR_NODEVICE;
    *handle = reinterpret_cast<HMIDIOUT>(nextHandle_++);
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::midiOutClose(HMIDIOUT) {
    Calls.push_back("midiOutClose");
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::midiOutReset(HMIDIOUT) {
    Calls.push_back("midiOutReset");
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::midiOutPrepareHeader(HMIDIOUT, LPMIDIHDR header, UINT) {
    Calls.push_back("midiOutPrepareHeader");
    // A configured failure leaves the header unprepared.
    if (PrepareResult == MMSYSERR_NOERROR) header->dwFlags |= MHDR_PREPARED;
    return PrepareResult;
}

MMRESULT TWinMMRecorder::midiOutUnprepareHeader(HMIDIOUT, LPMIDIHDR header, UINT) {
    Calls.push_back("midiOutUnprepareHeader");
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::midiStreamOpen(LPHMIDISTRM stream, LPUINT, DWORD, DWORD_PTR callback, DWORD_PTR,
                                        DWORD flags) {
    Calls.push_back("midiStreamOpen");
    // A failing open returns before Window or Stream change, so both keep their earlier values.
    if (StreamOpenResult != MMSYSERR_NOERROR) return StreamOpenResult;
    // Notifications are posted to a window, so any other callback kind is refused.
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_WINDOW) return MMSYSERR_INVALPARAM;
    Window = reinterpret_cast<HWND>(callback);
    Stream = reinterpret_cast<HMIDISTRM>(ReuseStreamHandles ? 0x2000 : nextHandle_++);
    *stream = Stream;
    // Posted after *stream is set, so the player already knows the handle the message carries.
    Post(MM_MOM_OPEN);
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::midiStreamProperty(HMIDISTRM, LPBYTE data, DWORD property) {
    Calls.push_back("midiStreamProperty");
    // Only a set of the time division is recorded; a get or any other property leaves TimeDivision
    // as it was.
    if (PropertyResult == MMSYSERR_NOERROR && property == (MIDIPROP_SET | MIDIPROP_TIMEDIV))
        TimeDivision = reinterpret_cast<MIDIPROPTIMEDIV*>(data)->dwTimeDiv;
    return PropertyResult;
}

MMRESULT TWinMMRecorder::midiStreamOut(HMIDISTRM, LPMIDIHDR header, UINT) {
    Calls.push_back("midiStreamOut");
    if (StreamOutResult != MMSYSERR_NOERROR) return StreamOutResult;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(header->lpData);
    // dwBytesRecorded bytes are copied, not the whole buffer length.
    Buffers.emplace_back(bytes, bytes + header->dwBytesRecorded);
    header->dwFlags &= ~MHDR_DONE;
    // Only one buffer is held; a later midiStreamOut replaces it.
    queued_ = header;
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::midiStreamRestart(HMIDISTRM) {
    Calls.push_back("midiStreamRestart");
    if (RestartResult != MMSYSERR_NOERROR) return RestartResult;
    // Without AutoPlay the buffer stays held until the test posts for it or the stream stops.
    if (AutoPlay && queued_) {
        Post(MM_MOM_POSITIONCB);
        Post(MM_MOM_DONE);
        // Cleared only after both posts, because Post reads queued_ for the lParam.
        queued_ = nullptr;
    }
    return MMSYSERR_NOERROR;
}

// A stopped stream hands back the buffer it holds.
MMRESULT TWinMMRecorder::midiStreamStop(HMIDISTRM) {
    Calls.push_back("midiStreamStop");
    if (queued_) {
        Post(MM_MOM_DONE);
        queued_ = nullptr;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::midiStreamClose(HMIDISTRM) {
    Calls.push_back("midiStreamClose");
    // Posted while Stream is still set, so the message carries the closing handle.
    if (NotifyClose) Post(MM_MOM_CLOSE);
    Stream = nullptr;
    queued_ = nullptr;
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveOutGetDevCapsA(UINT_PTR, LPWAVEOUTCAPSA caps, UINT) {
    Calls.push_back("waveOutGetDevCapsA");
    if (!WaveDevice) return MMSYSERR_BADDEVICEID;
    caps->dwSupport = Support;
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveOutGetVolume(HWAVEOUT, LPDWORD volume) {
    Calls.push_back("waveOutGetVolume");
    if (!WaveDevice) return MMSYSERR_BADDEVICEID;
    *volume = DeviceVolume;
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveOutSetVolume(HWAVEOUT, DWORD volume) {
    Calls.push_back("waveOutSetVolume");
    // Recorded before the device check, so refused calls are listed too.
    VolumesSet.push_back(volume);
    if (!WaveDevice) return MMSYSERR_BADDEVICEID;
    DeviceVolume = volume;
    return MMSYSERR_NOERROR;
}

BOOL TWinMMRecorder::PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
    Calls.push_back("PlaySoundA");
    Sounds.push_back({sound, flags});
    // A null sound is a stop request.
    if (!sound && OnStopSound) OnStopSound();
    return WaveDevice;
}

MMRESULT TWinMMRecorder::waveInOpen(LPHWAVEIN handle, UINT, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                    DWORD_PTR instance, DWORD flags) {
    // Queries open nothing and are kept apart from Calls.
    if (flags == WAVE_FORMAT_QUERY) {
        WaveInQueries.push_back(format->nSamplesPerSec);
        return WaveInQuery(format->nSamplesPerSec);
    }
    Calls.push_back("waveInOpen");
    // The flags must equal CALLBACK_WINDOW exactly; any extra bit is refused.
    if (flags != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
    WaveInWindow = reinterpret_cast<HWND>(callback);
    WaveInInstance = instance;
    WaveInFormat = *format;
    *handle = WaveInHandle();
    // The handle is the fixed WaveInHandle value, the same for every open.
    PostMessageA(WaveInWindow, MM_WIM_OPEN, reinterpret_cast<WPARAM>(WaveInHandle()), 0);
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveInPrepareHeader(HWAVEIN, LPWAVEHDR header, UINT) {
    Calls.push_back("waveInPrepareHeader");
    header->dwFlags |= WHDR_PREPARED;
    WaveInPrepared.insert(header);
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveInAddBuffer(HWAVEIN, LPWAVEHDR header, UINT) {
    Calls.push_back("waveInAddBuffer");
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    // With FailWaveInAddsFrom 2, the first two adds succeed and every later one fails, since
    // WaveInAdds counts only successes.
    if (FailWaveInAddsFrom >= 0 && WaveInAdds >= FailWaveInAddsFrom) return MMSYSERR_NOMEM;
    ++WaveInAdds;
    // Sets INQUEUE and clears DONE, so unprepare refuses this buffer until it comes back.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    WaveInQueued.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveInStart(HWAVEIN) {
    Calls.push_back("waveInStart");
    return MMSYSERR_NOERROR;
}

// A reset hands back every queued buffer, empty.
MMRESULT TWinMMRecorder::waveInReset(HWAVEIN) {
    Calls.push_back("waveInReset");
    while (!WaveInQueued.empty()) CompleteWaveIn(nullptr, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveInUnprepareHeader(HWAVEIN, LPWAVEHDR header, UINT) {
    Calls.push_back("waveInUnprepareHeader");
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    ++WaveInUnprepared;
    WaveInPrepared.erase(header);
    return MMSYSERR_NOERROR;
}

MMRESULT TWinMMRecorder::waveInClose(HWAVEIN) {
    Calls.push_back("waveInClose");
    // Closing leaves WaveInQueued as it is.
    PostMessageA(WaveInWindow, MM_WIM_CLOSE, reinterpret_cast<WPARAM>(WaveInHandle()), 0);
    return MMSYSERR_NOERROR;
}

void TWinMMRecorder::CompleteWaveIn(const std::vector<uint8_t>& bytes) {
    CompleteWaveIn(bytes.data(), static_cast<int>(bytes.size()));
}

void TWinMMRecorder::CompleteWaveIn(const uint8_t* bytes, int length) {
    if (WaveInQueued.empty()) {
        ADD_FAILURE() << "no wave-input buffer is queued";
        return;
    }
    WAVEHDR* header = WaveInQueued.front();
    WaveInQueued.pop_front();
    // Clipped to the buffer: 100 bytes into a 64-byte buffer record 64.
    header->dwBytesRecorded = std::min<DWORD>(length, header->dwBufferLength);
    // With null bytes the buffer contents stay unchanged and only the count is set.
    if (bytes) std::copy_n(bytes, header->dwBytesRecorded, header->lpData);
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    // lParam is the header, so the window can tell which buffer came back.
    PostMessageA(WaveInWindow, MM_WIM_DATA, reinterpret_cast<WPARAM>(WaveInHandle()),
                 reinterpret_cast<LPARAM>(header));
}
