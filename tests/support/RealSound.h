// Real sound for the tests that play and record through the run's sound
// server: a player and a recorder on the default wave devices (the default
// input is the monitor of the server's one sink, so it hears whatever is
// played) and the frequency, level and length of what was recorded. Header
// only: the tests that use it link winmm anyway.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace realsound {

constexpr double FullScale = 32768.0;

// Why the run has no sound devices, or "" when it has both directions.
inline std::string MissingDevices() {
    if (waveOutGetNumDevs() == 0 || waveInGetNumDevs() == 0)
        return "no wave-out or wave-in device: these tests need the private sound server that test.sh and "
               "scripts/ctest.sh start (PULSE_SERVER)";
    return "";
}

// Records mono 16-bit samples from the default device for a fixed length.
// Every buffer is queued at the start, so recording goes on while the
// test's thread is blocked in a synchronous play.
class TRecorder {
public:
    TRecorder(int rate, int milliseconds) : rate_(rate) {
        const int perBuffer = rate / 10;  // 100 ms each
        const int count = std::max(1, (milliseconds + 99) / 100);
        buffers_.assign(count, std::vector<int16_t>(perBuffer));
        headers_.assign(count, WAVEHDR{});
    }
    ~TRecorder() { Close(); }
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    // Opens the device and starts recording; false with Error() set when
    // the device refuses.
    bool Start() {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = rate_;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = rate_ * 2;
        if (!Check(waveInOpen(&handle_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), "waveInOpen")) {
            handle_ = nullptr;
            return false;
        }
        for (size_t i = 0; i < headers_.size(); ++i) {
            WAVEHDR& h = headers_[i];
            h.lpData = reinterpret_cast<LPSTR>(buffers_[i].data());
            h.dwBufferLength = static_cast<DWORD>(buffers_[i].size() * 2);
            if (!Check(waveInPrepareHeader(handle_, &h, sizeof h), "waveInPrepareHeader") ||
                !Check(waveInAddBuffer(handle_, &h, sizeof h), "waveInAddBuffer"))
                return false;
        }
        return Check(waveInStart(handle_), "waveInStart");
    }

    // Waits until the first buffer is filled, at most timeout
    // milliseconds: from then on the device is recording, and a sound
    // started now is recorded from its beginning.
    bool WaitRecording(DWORD timeout) {
        const DWORD end = GetTickCount() + timeout;
        while (handle_ && !(headers_.front().dwFlags & WHDR_DONE)) {
            if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
            Sleep(5);
        }
        return handle_ != nullptr;
    }

    // Waits until every buffer is filled, at most timeout milliseconds,
    // then stops and answers what was recorded (a short recording when the
    // time ran out; Error() says so).
    std::vector<int16_t> Finish(DWORD timeout) {
        const DWORD end = GetTickCount() + timeout;
        while (handle_ && !(headers_.back().dwFlags & WHDR_DONE)) {
            if (static_cast<LONG>(end - GetTickCount()) <= 0) {
                error_ = "the recording did not finish in time";
                break;
            }
            Sleep(10);
        }
        Close();
        std::vector<int16_t> samples;
        for (size_t i = 0; i < headers_.size(); ++i)
            samples.insert(samples.end(), buffers_[i].begin(),
                           buffers_[i].begin() + headers_[i].dwBytesRecorded / 2);
        return samples;
    }

    const std::string& Error() const { return error_; }

private:
    bool Check(MMRESULT result, const char* call) {
        if (result == MMSYSERR_NOERROR) return true;
        char text[MAXERRORLENGTH] = {};
        waveInGetErrorTextA(result, text, sizeof text);
        error_ = std::string(call) + ": " + text;
        return false;
    }
    void Close() {
        if (!handle_) return;
        waveInReset(handle_);
        for (WAVEHDR& h : headers_)
            if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(handle_, &h, sizeof h);
        waveInClose(handle_);
        handle_ = nullptr;
    }

    int rate_;
    HWAVEIN handle_ = nullptr;
    std::vector<std::vector<int16_t>> buffers_;
    std::vector<WAVEHDR> headers_;
    std::string error_;
};

// Plays interleaved 16-bit samples on the default wave-out device, without
// waiting; the sound stops when the object goes.
class TPlayer {
public:
    TPlayer(std::vector<int16_t> samples, int rate, int channels) : samples_(std::move(samples)) {
        format_.wFormatTag = WAVE_FORMAT_PCM;
        format_.nChannels = static_cast<WORD>(channels);
        format_.nSamplesPerSec = rate;
        format_.wBitsPerSample = 16;
        format_.nBlockAlign = static_cast<WORD>(2 * channels);
        format_.nAvgBytesPerSec = rate * format_.nBlockAlign;
    }
    ~TPlayer() {
        if (!handle_) return;
        waveOutReset(handle_);
        if (header_.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(handle_, &header_, sizeof header_);
        waveOutClose(handle_);
    }
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // "" when the sound started, else the failing call's text.
    std::string Start() {
        MMRESULT result = waveOutOpen(&handle_, WAVE_MAPPER, &format_, 0, 0, CALLBACK_NULL);
        if (result != MMSYSERR_NOERROR) {
            handle_ = nullptr;
            return "waveOutOpen: " + Text(result);
        }
        header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
        header_.dwBufferLength = static_cast<DWORD>(samples_.size() * 2);
        result = waveOutPrepareHeader(handle_, &header_, sizeof header_);
        if (result == MMSYSERR_NOERROR) result = waveOutWrite(handle_, &header_, sizeof header_);
        return result == MMSYSERR_NOERROR ? "" : "waveOutWrite: " + Text(result);
    }
    // How much of the sound the device has played, in milliseconds.
    DWORD PlayedMs() const {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        if (!handle_ || waveOutGetPosition(handle_, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
        if (time.wType == TIME_SAMPLES)
            return static_cast<DWORD>(1000.0 * time.u.sample / format_.nSamplesPerSec);
        if (time.wType == TIME_BYTES) return static_cast<DWORD>(1000.0 * time.u.cb / format_.nAvgBytesPerSec);
        return time.wType == TIME_MS ? time.u.ms : 0;
    }

private:
    static std::string Text(MMRESULT result) {
        char text[MAXERRORLENGTH] = {};
        waveOutGetErrorTextA(result, text, sizeof text);
        return text;
    }

    std::vector<int16_t> samples_;
    WAVEFORMATEX format_{};
    HWAVEOUT handle_ = nullptr;
    WAVEHDR header_{};
};

// What a recording holds: the part from the first to the last sample
// louder than a tenth of its peak, measured without a tenth at either end
// (the attack and the release). A stream that runs dry on a busy machine
// leaves gaps in the sound: runs of a millisecond or more that stand still
// (silence, or a constant that an unsigned 8-bit stream's gap becomes).
// The gaps are counted out, so that what is measured is the sound itself.
struct TMeasure {
    double frequency = 0;  // hertz, 0 when nothing periodic was found
    double rms = 0;        // of full scale
    double peak = 0;       // of full scale
    double seconds = 0;    // how long it sounds, gaps left out
    double gaps = 0;       // seconds of gaps within the sound
};

// Frequency of the strongest periodicity between 50 and 2000 Hz: the first
// autocorrelation maximum nearly as high as the best one (so a harmonic tone
// gives its fundamental, not a multiple of its period), refined between
// neighbouring lags.
inline double PeriodicFrequency(const int16_t* x, int n, int rate) {
    const int minLag = rate / 2000, maxLag = rate / 50;
    const int length = n - maxLag - 1;
    if (minLag < 1 || length < maxLag) return 0;
    std::vector<double> r(maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double sum = 0, energy = 0;
        for (int i = 0; i < length; ++i) {
            sum += static_cast<double>(x[i]) * x[i + lag];
            energy += static_cast<double>(x[i]) * x[i];
        }
        r[lag] = energy > 0 ? sum / energy : 0;
    }
    double best = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
    if (best < 0.5) return 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denominator = a - 2 * b + c;
            const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
            return rate / (lag + shift);
        }
    }
    return 0;
}

// Marks the samples of runs that stand still (every step at most a few
// units) for at least a millisecond.
inline std::vector<bool> StandingRuns(const std::vector<int16_t>& x, int rate) {
    std::vector<bool> standing(x.size(), false);
    const size_t minimum = std::max(2, rate / 1000);
    size_t start = 0;
    for (size_t i = 1; i <= x.size(); ++i) {
        if (i < x.size() && std::abs(static_cast<int>(x[i]) - x[i - 1]) <= 4) continue;
        if (i - start >= minimum) std::fill(standing.begin() + start, standing.begin() + i, true);
        start = i;
    }
    return standing;
}

inline TMeasure Measure(const std::vector<int16_t>& samples, int rate) {
    TMeasure m;
    int loudest = 0;
    for (int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    if (loudest == 0) return m;
    const int threshold = loudest / 10;
    const auto loud = [&](int16_t s) { return std::abs(static_cast<int>(s)) > threshold; };
    const int first = static_cast<int>(std::find_if(samples.begin(), samples.end(), loud) - samples.begin());
    const int last =
        static_cast<int>(samples.rend() - std::find_if(samples.rbegin(), samples.rend(), loud)) - 1;
    const std::vector<bool> standing = StandingRuns(samples, rate);
    int gapSamples = 0;
    for (int i = first; i <= last; ++i) gapSamples += standing[i];
    m.gaps = static_cast<double>(gapSamples) / rate;
    m.seconds = static_cast<double>(last - first + 1 - gapSamples) / rate;

    const int margin = (last - first) / 10;
    const int begin = first + margin, end = last - margin;
    double energy = 0;
    int counted = 0, peak = 0;
    // The longest stretch without a gap gives the period.
    int stretch = 0, longest = 0, longestEnd = begin;
    for (int i = begin; i < end; ++i) {
        if (standing[i]) {
            stretch = 0;
            continue;
        }
        energy += static_cast<double>(samples[i]) * samples[i];
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        ++counted;
        if (++stretch > longest) {
            longest = stretch;
            longestEnd = i + 1;
        }
    }
    if (counted < rate / 10) return m;
    m.rms = std::sqrt(energy / counted) / FullScale;
    m.peak = peak / FullScale;
    // Half a second of it is plenty; a tenth is enough.
    const int window = std::min(longest, rate / 2);
    if (window >= rate / 10)
        m.frequency = PeriodicFrequency(samples.data() + longestEnd - window, window, rate);
    return m;
}

}  // namespace realsound
