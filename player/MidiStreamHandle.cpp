// The owner of a MIDI stream (see MidiStreamHandle.h).
#include "player/MidiStreamHandle.h"

#include "vcl/WinMM.h"

MMRESULT TMidiStreamHandle::Open(UINT device, HWND window, DWORD_PTR instance) {
    CloseNow();
    HMIDISTRM stream = nullptr;
    const MMRESULT result = WinMM().midiStreamOpen(&stream, &device, 1, reinterpret_cast<DWORD_PTR>(window),
                                                   instance, CALLBACK_WINDOW);
    // A failed open names no stream, whatever it left in the handle.
    if (result == MMSYSERR_NOERROR) stream_ = stream;
    return result;
}

bool TMidiStreamHandle::Close() {
    if (!stream_ || closing_) return closing_;
    if (WinMM().midiStreamClose(stream_) == MMSYSERR_NOERROR) {
        closing_ = true;
        return true;
    }
    Forget();
    return false;
}

// Only a close that was asked for is answered: a stream let go without its
// notification may leave one that comes later still, naming a handle that
// the device has given to the next stream meanwhile.
bool TMidiStreamHandle::Closed(HMIDISTRM handle) {
    if (!closing_ || !Names(handle)) return false;
    Forget();
    return true;
}

void TMidiStreamHandle::CloseNow() {
    if (stream_ && !closing_) WinMM().midiStreamClose(stream_);
    Forget();
}

void TMidiStreamHandle::Forget() {
    stream_ = nullptr;
    closing_ = false;
}
