// MidiStreamHandle: the owner of an open MIDI stream of winmm, whose close
// is asynchronous: midiStreamClose is answered later by a close notification
// to the stream's window. Between the two the handle is still the stream's
// name in its notifications, but no longer the owner's to close.
#pragma once

#include <windows.h>
#include <mmsystem.h>

class TMidiStreamHandle {
public:
    TMidiStreamHandle() = default;
    // Closes a stream still open; one whose close was asked for is let go.
    ~TMidiStreamHandle() { CloseNow(); }
    // The stream's notifications name the handle that this owner holds, so
    // it stays where it was opened.
    TMidiStreamHandle(const TMidiStreamHandle&) = delete;
    TMidiStreamHandle& operator=(const TMidiStreamHandle&) = delete;

    // Opens a stream of one track on device, its notifications posted to
    // window with instance; the owner holds it when the open succeeds. A
    // stream held before is closed first.
    MMRESULT Open(UINT device, HWND window, DWORD_PTR instance);

    // The stream, from its open until it is let go (null: none).
    HMIDISTRM Get() const { return stream_; }
    // The same stream as a MIDI output, for the output functions.
    HMIDIOUT Out() const { return reinterpret_cast<HMIDIOUT>(stream_); }
    explicit operator bool() const { return stream_ != nullptr; }
    // Whether a notification naming handle is this stream's.
    bool Names(HMIDISTRM handle) const { return stream_ != nullptr && handle == stream_; }
    // midiStreamClose has been called; only its notification is awaited.
    bool Closing() const { return closing_; }

    // Asks the device to close the stream (midiStreamClose). True when its
    // close notification follows: the handle is then held until Closed or
    // CloseNow. A refused close lets the stream go at once.
    bool Close();
    // The close notification naming handle has come: lets the stream go and
    // answers true when it is this stream's and its close was asked for.
    bool Closed(HMIDISTRM handle);
    // Closes the stream without waiting for its notification, unless its
    // close was asked for already, and lets it go.
    void CloseNow();

private:
    // Holds nothing from now on.
    void Forget();

    HMIDISTRM stream_ = nullptr;
    bool closing_ = false;
};
