// RTTunerWorkspace: tuner mode's settings and the step from recorded bytes to a pitch.
#include "core/TunerWorkspace.h"

#include <algorithm>

// Each key holds a pointer to a member, so one loop reads all ten keys. The field's current value
// is the fallback, so a missing key keeps whatever the struct held before.
void TTunerSettings::read(const TIniFile& ini) {
    struct TKey {
        const char* section;
        const char* name;
        int TTunerSettings::*value;
    };
    static const TKey Keys[] = {
        {"sampling", "rate", &TTunerSettings::rate},
        {"sampling", "channels", &TTunerSettings::channels},
        {"sampling", "bits", &TTunerSettings::bits},
        {"buffering", "bufferSize", &TTunerSettings::ringSize},
        {"smoothing", "level", &TTunerSettings::smoothingLevel},
        {"smoothing", "shiftratio", &TTunerSettings::shiftRatio},
        {"spectrum", "order", &TTunerSettings::order},
        {"analysis", "maxlocal", &TTunerSettings::maxLocal},
        {"analysis", "windowing", &TTunerSettings::windowing},
        {"analysis", "smoothing", &TTunerSettings::analysisSmoothing},
    };
    for (const TKey& key : Keys) this->*key.value = ini.ReadInteger(key.section, key.name, this->*key.value);
}

namespace {
// With no settings file, the struct's defaults are returned unchanged.
TTunerSettings readSettings(const TIniFile* ini) {
    TTunerSettings settings;
    if (ini) settings.read(*ini);
    return settings;
}
}  // namespace

RTTunerWorkspace::RTTunerWorkspace(const TIniFile* settings, HWND window, const TSoundInputEvent& event)
    : RTTunerWorkspace(readSettings(settings), window, event) {}

RTTunerWorkspace::RTTunerWorkspace(const TTunerSettings& settings, HWND window, const TSoundInputEvent& event,
                                   TSoundSource source)
    : settings_(settings) {
    audio_ = std::make_unique<CAudioWorkspace>(window, settings.rate, settings.channels, settings.bits,
                                               settings.ringSize, settings.smoothingLevel, settings.order,
                                               settings.shiftRatio, event, source);
    // Keep what is in force, not what was asked for.
    CSoundInput& input = audio_->getSoundInput();
    settings_.rate = input.getRate();
    settings_.channels = input.getChannels();
    settings_.bits = input.getBits();
    settings_.ringSize = audio_->getRing().getCapacity();
    settings_.smoothingLevel = audio_->getSmoothingLevel();
    settings_.shiftRatio = audio_->getShiftRatio();
    settings_.order = audio_->getOrder();

    // frame_, spectrum_ and copy_ hold one analysis frame of the N in force. samples_ holds one
    // capture buffer's worth of frames, which is the chunk size feedSamples uses.
    const int n = audio_->getN();
    frame_.resize(n);
    spectrum_.resize(n);
    copy_.resize(n);
    samples_.resize(input.getSamplesPerBuffer());
}

void RTTunerWorkspace::feedSamples(const uint8_t* bytes, int length) {
    CSoundInput& input = audio_->getSoundInput();
    // At most one capture buffer at a time: that is what the samples array holds.
    const int chunk = static_cast<int>(samples_.size()) * input.getBlockAlign();
    // Example: with 2048 samples per buffer in stereo 16-bit (block 4), chunks are 8192 bytes.
    // 10000 bytes then give one full chunk and 1808 bytes, or 452 frames. Only the left channel is
    // kept, since right is null.
    for (int offset = 0; offset < length; offset += chunk) {
        int count = 0;
        input.extractChannels(bytes + offset, std::min(chunk, length - offset), samples_.data(), nullptr,
                              count);
        audio_->getRing().pushData(samples_.data(), count);
    }
}

void RTTunerWorkspace::feedCapturedBuffer() {
    CSoundInput& input = audio_->getSoundInput();
    feedSamples(input.getCopy(), input.getCopiedBytes());
}

bool RTTunerWorkspace::analyseFrame() {
    CDataPipe& ring = audio_->getRing();
    const int n = audio_->getN();
    // More than N samples are needed: a ring holding exactly N samples gives false.
    if (ring.getAvailable() <= n) return false;

    int copied = 0;
    // peekData copies without consuming. skipData then drops copied / shift ratio samples, so
    // successive frames overlap: with 4096 copied and shift ratio 4, the frame advances by 1024
    // samples and each sample is analysed four times.
    ring.peekData(frame_.data(), n, copied);
    ring.skipData(copied / audio_->getShiftRatio());

    const float scale = 1.0f / 32768;  // 16-bit samples to about -1..1
    for (int i = 0; i < n; ++i) spectrum_[i] = frame_[i] * scale;
    // copy_ keeps the scaled, unwindowed frame, because the window and the FFT overwrite spectrum_
    // in place; the qualifier receives both.
    copy_ = spectrum_;
    audio_->getWindows().applyWindow(spectrum_.data(), settings_.windowing);
    level_ = audio_->getFFT().computeSpectrum(spectrum_.data());

    CArraySmoother& averager = audio_->getAverager();
    averager.addFrame(spectrum_.data());
    // The average is written back over spectrum_, so the qualifier sees the mean of the spectra
    // the averager keeps, not this frame alone.
    averager.getAverage(spectrum_.data());

    CSpectrumQualifier& qualifier = audio_->getQualifier();
    // The analysis settings are passed to the qualifier on every frame. The frame's duration is N
    // / rate, e.g. 4096 / 11025, about 0.37 s.
    qualifier.setSmoothing(settings_.analysisSmoothing);
    qualifier.setMaxLocal(settings_.maxLocal);
    qualifier.qualify(spectrum_.data(), copy_.data(), audio_->getSoundInput().samplesToSeconds(n));
    return true;
}
