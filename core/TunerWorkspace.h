// RTTunerWorkspace: tuner mode's analysis settings, its audio workspace and
// the per-buffer step from recorded bytes to a detected pitch. The main
// window and the pitchscan tool run exactly this step:
//
//     workspace.feedSamples(bytes, length);   // left channel into the ring
//     while (workspace.analyseFrame()) {      // one frame per N samples held
//         workspace.getLevel();               // level of that frame
//         workspace.getDetection().frequency; // 0 when nothing was detected
//     }
#pragma once

#include <memory>
#include <vector>

#include "core/AudioWorkspace.h"
#include "vcl/IniFiles.h"

// The analysis keys of the settings file, with their defaults.
struct TTunerSettings {
    int rate = DefaultSampleRate;                // "sampling" "rate"
    int channels = DefaultChannels;              // "sampling" "channels"
    int bits = DefaultBits;                      // "sampling" "bits"
    int ringSize = DefaultRingSize;              // "buffering" "bufferSize"
    int smoothingLevel = DefaultSmoothingLevel;  // "smoothing" "level"
    int shiftRatio = DefaultShiftRatio;          // "smoothing" "shiftratio"
    int order = DefaultOrder;                    // "spectrum" "order"
    int maxLocal = 14;                           // "analysis" "maxlocal"
    int windowing = wtTriangular;                // "analysis" "windowing"
    int analysisSmoothing = 2;                   // "analysis" "smoothing"

    // Reads every analysis key; a missing key keeps its default.
    void read(const TIniFile& settings);
};

class RTTunerWorkspace {
public:
    // Reads the analysis keys of settings (defaults without one); capture
    // notifications go to window and are reported to event.
    RTTunerWorkspace(const TIniFile* settings, HWND window, const TSoundInputEvent& event);
    // From settings in force; source says whether the samples come from the
    // card or from a file (then the format is the file's, as it is).
    RTTunerWorkspace(const TTunerSettings& settings, HWND window, const TSoundInputEvent& event,
                     TSoundSource source = ssCapture);
    RTTunerWorkspace(const RTTunerWorkspace&) = delete;
    RTTunerWorkspace& operator=(const RTTunerWorkspace&) = delete;

    // The configuration in force: what the settings asked for, with values
    // that cannot work replaced by their defaults.
    const TTunerSettings& getSettings() const { return settings_; }
    CAudioWorkspace& getAudio() { return *audio_; }
    CSoundInput& getSoundInput() { return audio_->getSoundInput(); }
    int getN() const { return audio_->getN(); }

    // Appends the left channel of recorded bytes (in the capture format) to
    // the sample ring.
    void feedSamples(const uint8_t* bytes, int length);
    // The same for the sound input's last delivered buffer.
    void feedCapturedBuffer();
    // While the ring holds more than N samples: analyses the N oldest, drops
    // N div shift ratio of them and returns true; otherwise false.
    bool analyseFrame();

    // Level of the last analysed frame: the windowed frame's RMS / N.
    float getLevel() const { return level_; }
    // The last decision: frequency 0 when nothing was detected.
    const TSpectrumPeak& getDetection() const { return audio_->getQualifier().getResult(0); }
    bool isSilent() const { return audio_->getQualifier().isSilent(); }

    // Global pitch shift in whole tones, kept for the main window.
    float getPitchShift() const { return pitchShift_; }
    void setPitchShift(float tones) { pitchShift_ = tones; }

private:
    std::unique_ptr<CAudioWorkspace> audio_;
    CNoteProducer noteProducer_;  // carried, never consulted
    TTunerSettings settings_;
    std::vector<int32_t> samples_;  // the left channel of one capture buffer
    std::vector<int32_t> frame_;    // N samples from the ring
    std::vector<float> spectrum_;   // scaled and windowed frame, then its (averaged) spectrum
    std::vector<float> copy_;       // scaled frame before windowing
    float level_ = 0;
    float pitchShift_ = 0;
};

// Target lists of a tuner configuration; nothing builds them yet.
struct TFreqTargetInfo {
    AnsiString name;
};
struct TInstrumentTarget {
    AnsiString name;
    std::vector<std::unique_ptr<TFreqTargetInfo>> targets;
};
struct TTunerConfig {
    std::vector<std::unique_ptr<TInstrumentTarget>> instruments;
};
