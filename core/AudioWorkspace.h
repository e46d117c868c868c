// CAudioWorkspace: the capture object, the sample ring and the analysis
// objects of tuner mode, built for one configuration.
#pragma once

#include <memory>

#include "core/SampleRing.h"
#include "core/SoundInput.h"
#include "core/SpectrumChain.h"
#include "core/PitchDecision.h"
#include "core/NoteTable.h"

// Analysis configuration used when the settings give none, or one that
// cannot work.
constexpr int DefaultRingSize = 32768;
constexpr int MaxRingSize = 1 << 24;
constexpr int DefaultSmoothingLevel = 2;
constexpr int MaxSmoothingLevel = 100;
constexpr int DefaultShiftRatio = 2;
constexpr int DefaultOrder = 13;
constexpr int MinOrder = 8;
constexpr int MaxOrder = 16;

// Where the samples come from: the sound card, whose format keeps to the
// card rates that the device takes, or a file, analysed at its own rate.
enum TSoundSource { ssCapture, ssFile };

class CAudioWorkspace {
public:
    // Values that cannot work take their defaults: an order outside
    // MinOrder..MaxOrder; a smoothing level outside 1..MaxSmoothingLevel; a
    // shift ratio outside 1..N (the hop would be empty); a ring too small
    // ever to hold more than N samples, or above MaxRingSize (then the larger
    // of the default and 4 N). The sound input corrects the format itself,
    // as capture or as a file's needs.
    CAudioWorkspace(HWND window, int rate, int channels, int bits, int ringSize, int smoothingLevel,
                    int order, int shiftRatio, const TSoundInputEvent& event,
                    TSoundSource source = ssCapture);
    CAudioWorkspace(const CAudioWorkspace&) = delete;
    CAudioWorkspace& operator=(const CAudioWorkspace&) = delete;

    int getOrder() const { return fft_->getOrder(); }
    int getN() const { return fft_->getN(); }
    int getShiftRatio() const { return shiftRatio_; }
    int getSmoothingLevel() const { return averager_->getDepth(); }

    CSoundInput& getSoundInput() { return *soundInput_; }
    CDataPipe& getRing() { return *ring_; }
    CFFTHandler& getFFT() { return *fft_; }
    CArraySmoother& getAverager() { return *averager_; }
    CSpectrumQualifier& getQualifier() { return *qualifier_; }
    const CSignalWindows& getWindows() const { return *windows_; }

private:
    std::unique_ptr<CSoundInput> soundInput_;
    std::unique_ptr<CDataPipe> ring_;
    std::unique_ptr<CDataPipe> spareRing_;  // carried, never used
    std::unique_ptr<CFFTHandler> fft_;
    std::unique_ptr<CZeroCrossHandler> zeroCross_;
    std::unique_ptr<CArraySmoother> averager_;
    std::unique_ptr<CArraySmoother> shortAverager_;  // carried, never used
    std::unique_ptr<CArraySmoother> longAverager_;   // carried, never used
    std::unique_ptr<CHarmonicScale> harmonicScale_;
    std::unique_ptr<CSpectrumQualifier> qualifier_;
    std::unique_ptr<CSignalWindows> windows_;
    int shiftRatio_ = DefaultShiftRatio;
};
