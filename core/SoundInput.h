// CSoundInput: records the default wave-input device into a small ring of
// buffers. The driver notifies the owner's window (MM_WIM_OPEN, MM_WIM_DATA,
// MM_WIM_CLOSE); the window hands those messages to onWaveMessage, which
// copies each filled buffer, queues it again and reports it through a
// closure, all on the user-interface thread. The device is reached through
// WinMM(), where tests put a driver of their own.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <vector>

#include "vcl/Messages.h"
#include "vcl/System.h"

class CSoundInput;

// Status: 0 device opened, 1 buffer delivered and queued again, 2 device
// closed or buffer returned after the stop, -1 buffer delivered but queueing
// it again failed. The result is ignored.
using TSoundInputEvent = Closure<int(int status, CSoundInput* input)>;

// The capture format that the tuner uses when its settings name none, or
// one that cannot be recorded.
constexpr int DefaultSampleRate = 11025;
constexpr int DefaultChannels = 2;
constexpr int DefaultBits = 16;
// Above this the byte counts of a buffer would no longer be sane.
constexpr int MaxSampleRate = 1000000;
// The rates at which sound from a file is analysed as it is: below the
// lowest, the pitch decision's band (up to 2000 Hz) lies beyond half the
// rate; above the highest, the bins of a frame grow too coarse for the
// lowest strings.
constexpr int MinFileSampleRate = 4000;
constexpr int MaxFileSampleRate = 192000;

class CSoundInput {
public:
    // Notifications go to window; the format starts as 44100 Hz, stereo,
    // 16 bits, two buffers of about 100 ms.
    explicit CSoundInput(HWND window);
    // Stops a capture that still runs before the buffers go.
    virtual ~CSoundInput();
    CSoundInput(const CSoundInput&) = delete;
    CSoundInput& operator=(const CSoundInput&) = delete;

    void setCallback(const TSoundInputEvent& callback) { callback_ = callback; }
    // Sizes count buffers of about the current buffer duration for the
    // format: a power of two of sample frames, then trimmed to the whole
    // milliseconds it lasts. A rate that is not a standard card rate (8000 to
    // 192000 Hz) or that the device refuses in a query, channels other than
    // 1 or 2 and bits other than 8 or 16 take the defaults. Stops a running
    // capture first: the driver must not hold buffers being freed.
    void setFormat(int rate, int channels, int bits, int count);
    // The same for sound that comes from a file, not from the card: any rate
    // from MinFileSampleRate to MaxFileSampleRate stays as it is, and the
    // device is not asked (nothing of the sound system is touched). Other
    // rates, channels and bits take the defaults.
    void setFileFormat(int rate, int channels, int bits, int count);

    int getSamplesPerBuffer() const;
    double samplesToSeconds(int n) const { return static_cast<double>(n) / rate_; }

    // Opens the device, queues every buffer and starts recording; true when
    // recording started. Failures are kept in getErrorText().
    virtual bool startCapture();
    // Stops recording (the driver returns the queued buffers, which arrive
    // as MM_WIM_DATA reported with status 2) and closes the device; true
    // when the stop succeeded.
    virtual bool stopCapture();
    // MM_WIM_OPEN, MM_WIM_DATA and MM_WIM_CLOSE of the notification window.
    void onWaveMessage(TMessage& message);

    // Splits interleaved sample frames into left and right samples (either
    // may be null); count receives the number of whole frames. 16-bit
    // samples are signed; 8-bit samples are unsigned bytes, centred and
    // scaled to the 16-bit range. Mono gives both outputs the same sample.
    void extractChannels(const uint8_t* bytes, int length, int32_t* left, int32_t* right, int& count) const;

    int getRate() const { return rate_; }
    int getChannels() const { return channels_; }
    int getBits() const { return bits_; }
    int getBlockAlign() const { return format_.nBlockAlign; }
    int getBufferCount() const { return bufferCount_; }
    int getBufferBytes() const { return bufferBytes_; }
    int getBufferDuration() const { return bufferDuration_; }
    bool isRecording() const { return recording_; }
    // The driver's text for the last wave-input error; "" after a success.
    const AnsiString& getErrorText() const { return errorText_; }
    // The last delivered buffer.
    const uint8_t* getCopy() const { return copy_.data(); }
    int getCopiedBytes() const { return copiedBytes_; }
    // Delivered buffers not yet taken by the tuner step.
    int getPending() const { return pending_; }
    void setPending(int pending) { pending_ = pending; }

protected:
    int openDevice();
    void closeDevice();
    bool checkError(MMRESULT code);
    void freeBuffers();

private:
    // Sizes the buffers for a format already checked.
    void useFormat(int rate, int channels, int bits, int count);
    void notify(int status);
    WAVEHDR* ownHeader(LPARAM lParam);

    int rate_ = 0;
    uint16_t channels_ = 0;
    uint16_t bits_ = 0;
    int bufferCount_ = 0;
    TSoundInputEvent callback_;
    UINT device_ = WAVE_MAPPER;
    int bufferDuration_ = 100;  // milliseconds
    int bytesPerSecond_ = 0;
    HWND window_;
    HWAVEIN handle_ = nullptr;
    std::vector<WAVEHDR> headers_;
    WAVEFORMATEX format_{};
    bool recording_ = false;
    int bufferBytes_ = 0;
    std::vector<std::vector<uint8_t>> buffers_;
    AnsiString errorText_;
    std::vector<uint8_t> copy_;
    int copiedBytes_ = 0;
    int pending_ = 0;
};
