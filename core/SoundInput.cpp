// Wave-input capture into a ring of buffers (see SoundInput.h).
#include "core/SoundInput.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "vcl/SysUtils.h"
#include "vcl/WinMM.h"

// A card rate, and nothing asked of the device until capture is set up.
CSoundInput::CSoundInput(HWND window) : window_(window) { useFormat(44100, 2, 16, 2); }

CSoundInput::~CSoundInput() {
    if (recording_) stopCapture();
    freeBuffers();
}

void CSoundInput::freeBuffers() {
    buffers_.clear();
    headers_.clear();
    copy_.clear();
    copiedBytes_ = 0;
    bufferCount_ = 0;
}

namespace {

WAVEFORMATEX pcmFormat(int rate, int channels, int bits) {
    const int blockAlign = channels * bits / 8;
    return WAVEFORMATEX{WAVE_FORMAT_PCM,
                        static_cast<WORD>(channels),
                        static_cast<DWORD>(rate),
                        static_cast<DWORD>(rate * blockAlign),
                        static_cast<WORD>(blockAlign),
                        static_cast<WORD>(bits),
                        0};
}

// Whether the device answers a query for the format with a refusal. Any
// other failure (no device, no driver) says nothing about the format: the
// open reports it when capture starts.
bool deviceRefuses(int rate, int channels, int bits) {
    const WAVEFORMATEX format = pcmFormat(rate, channels, bits);
    return WinMM().waveInOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY) == WAVERR_BADFORMAT;
}

bool isCardRate(int rate) {
    // A driver's own thread fails on rates far from these (a division by
    // zero at a few hertz, an abort at a million).
    static const int Rates[] = {8000,  11025, 12000, 16000, 22050, 24000,  32000,
                                44100, 48000, 64000, 88200, 96000, 176400, 192000};
    return std::find(std::begin(Rates), std::end(Rates), rate) != std::end(Rates);
}

}  // namespace

void CSoundInput::setFormat(int rate, int channels, int bits, int count) {
    if (channels != 1 && channels != 2) channels = DefaultChannels;
    if (bits != 8 && bits != 16) bits = DefaultBits;
    // The default rate is what a refusal falls back to: it is not asked
    // about (a query starts the sound system's device thread and waits for it).
    if (rate != DefaultSampleRate && (!isCardRate(rate) || deviceRefuses(rate, channels, bits)))
        rate = DefaultSampleRate;
    useFormat(rate, channels, bits, count);
}

void CSoundInput::setFileFormat(int rate, int channels, int bits, int count) {
    if (channels != 1 && channels != 2) channels = DefaultChannels;
    if (bits != 8 && bits != 16) bits = DefaultBits;
    if (rate < MinFileSampleRate || rate > MaxFileSampleRate) rate = DefaultSampleRate;
    useFormat(rate, channels, bits, count);
}

void CSoundInput::useFormat(int rate, int channels, int bits, int count) {
    if (recording_) stopCapture();
    freeBuffers();
    rate_ = rate;
    channels_ = static_cast<uint16_t>(channels);
    bits_ = static_cast<uint16_t>(bits);

    bytesPerSecond_ = bits / 8 * rate * channels;
    const int blockAlign = channels * bits / 8;
    format_ = pcmFormat(rate, channels, bits);

    // Byte counts in integers: a factor of 0.001 in floating point can
    // leave a buffer of a round rate one byte short.
    const int64_t bytes = static_cast<int64_t>(bufferDuration_) * bytesPerSecond_ / 1000;
    int64_t frames = 1;  // the largest power of two not above the frame count, at least one frame
    while (frames * 2 <= bytes / blockAlign) frames *= 2;
    bufferDuration_ = std::max<int>(1, static_cast<int>(frames * blockAlign * 1000 / bytesPerSecond_));

    bufferCount_ = std::max(count, 1);
    // A whole number of sample frames, however the duration rounds.
    const int64_t bufferFrames = static_cast<int64_t>(bufferDuration_) * bytesPerSecond_ / 1000 / blockAlign;
    bufferBytes_ = static_cast<int>(std::max<int64_t>(bufferFrames, 1) * blockAlign);

    buffers_.assign(bufferCount_, std::vector<uint8_t>(bufferBytes_));
    headers_.assign(bufferCount_, WAVEHDR{});
    copy_.assign(bufferBytes_, 0);
}

int CSoundInput::getSamplesPerBuffer() const { return bufferBytes_ / format_.nBlockAlign; }

bool CSoundInput::checkError(MMRESULT code) {
    errorText_.clear();
    if (code == MMSYSERR_NOERROR) return false;
    char text[256] = "";
    if (WinMM().waveInGetErrorTextA(code, text, sizeof text) != MMSYSERR_NOERROR || !text[0])
        errorText_ = "Wave input error " + IntToStr(static_cast<int>(code));
    else
        errorText_ = text;
    return true;
}

int CSoundInput::openDevice() {
    TWinMM& mm = WinMM();
    MMRESULT result = mm.waveInOpen(&handle_, device_, &format_, reinterpret_cast<DWORD_PTR>(window_),
                                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_WINDOW);
    if (checkError(result)) {
        handle_ = nullptr;
        return -1;
    }
    for (int i = 0; i < bufferCount_; ++i) {
        WAVEHDR& header = headers_[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(buffers_[i].data());
        header.dwBufferLength = bufferBytes_;
        checkError(mm.waveInPrepareHeader(handle_, &header, sizeof header));
        result = mm.waveInAddBuffer(handle_, &header, sizeof header);
        if (checkError(result)) {
            // The driver refuses to unprepare a buffer that it holds: the
            // ones already queued are taken back first.
            mm.waveInReset(handle_);
            for (int j = i; j >= 0; --j) mm.waveInUnprepareHeader(handle_, &headers_[j], sizeof(WAVEHDR));
            break;
        }
    }
    return static_cast<int>(result);
}

void CSoundInput::closeDevice() {
    TWinMM& mm = WinMM();
    for (WAVEHDR& header : headers_) mm.waveInUnprepareHeader(handle_, &header, sizeof header);
    mm.waveInClose(handle_);
    handle_ = nullptr;
}

bool CSoundInput::startCapture() {
    // Starting again must not lose the device that is open.
    if (handle_) stopCapture();
    openDevice();
    recording_ = true;
    // Started even after a failed open: the invalid handle's error then
    // becomes the recorded one.
    return !checkError(WinMM().waveInStart(handle_));
}

bool CSoundInput::stopCapture() {
    recording_ = false;
    const bool stopped = !checkError(WinMM().waveInReset(handle_));
    closeDevice();
    return stopped;
}

void CSoundInput::notify(int status) {
    if (callback_.Assigned()) callback_(status, this);
}

// The header of one of our buffers, or null for anything else (a message
// left over from an earlier format whose buffers are gone).
WAVEHDR* CSoundInput::ownHeader(LPARAM lParam) {
    for (WAVEHDR& header : headers_)
        if (reinterpret_cast<LPARAM>(&header) == lParam) return &header;
    return nullptr;
}

void CSoundInput::onWaveMessage(TMessage& message) {
    switch (message.Msg) {
        case MM_WIM_OPEN:
            notify(0);
            break;
        case MM_WIM_CLOSE:
            notify(2);
            break;
        case MM_WIM_DATA: {
            WAVEHDR* header = ownHeader(message.LParam);
            // Returned by the stop: not queued again, the copy stays. That holds
            // too for a message that arrives only after a new start has queued
            // its buffer again (no longer done): the buffer is the driver's now;
            // and for one taken back and unprepared by an open that could not
            // queue every buffer.
            const DWORD delivered = WHDR_DONE | WHDR_PREPARED;
            if (!recording_ || (header && (header->dwFlags & delivered) != delivered)) {
                notify(2);
                break;
            }
            if (!header) break;
            ++pending_;
            copiedBytes_ = static_cast<int>(std::min<DWORD>(header->dwBytesRecorded, copy_.size()));
            if (copiedBytes_ > 0) std::memcpy(copy_.data(), header->lpData, copiedBytes_);
            const bool requeued = !checkError(WinMM().waveInAddBuffer(handle_, header, sizeof(WAVEHDR)));
            notify(requeued ? 1 : -1);
            break;
        }
    }
}

void CSoundInput::extractChannels(const uint8_t* bytes, int length, int32_t* left, int32_t* right,
                                  int& count) const {
    const int blockAlign = format_.nBlockAlign;
    count = blockAlign > 0 ? std::max(length, 0) / blockAlign : 0;
    if (channels_ != 1 && channels_ != 2) return;
    const bool wide = bits_ > 15;
    const int sampleBytes = wide ? 2 : 1;
    auto sampleAt = [&](const uint8_t* p) -> int32_t {
        if (wide) return static_cast<int16_t>(p[0] | p[1] << 8);
        return (p[0] - 128) * 256;  // unsigned 8-bit samples centre on 128
    };
    for (int i = 0; i < count; ++i) {
        const uint8_t* frame = bytes + i * blockAlign;
        const int32_t l = sampleAt(frame);
        const int32_t r = channels_ == 2 ? sampleAt(frame + sampleBytes) : l;
        if (left) left[i] = l;
        if (right) right[i] = r;
    }
}
