// CAudioWorkspace: capture, sample ring and analysis objects of one configuration.
#include "core/AudioWorkspace.h"

#include <algorithm>

CAudioWorkspace::CAudioWorkspace(HWND window, int rate, int channels, int bits, int ringSize,
                                 int smoothingLevel, int order, int shiftRatio, const TSoundInputEvent& event,
                                 TSoundSource source) {
    if (order < MinOrder || order > MaxOrder) order = DefaultOrder;
    // N is the frame length: order 13 gives 8192 samples.
    const int n = 1 << order;
    if (smoothingLevel < 1 || smoothingLevel > MaxSmoothingLevel) smoothingLevel = DefaultSmoothingLevel;
    if (shiftRatio < 1 || shiftRatio > n) shiftRatio = DefaultShiftRatio;
    // The ring keeps one slot free: it must hold N + 1 samples for a frame.
    if (ringSize <= n + 1 || ringSize > MaxRingSize) ringSize = std::max(DefaultRingSize, 4 * n);

    // With an unusable ring size, order 13 gives max(32768, 4 x 8192) = 32768, and order 14 gives
    // max(32768, 65536) = 65536.
    ring_ = std::make_unique<CDataPipe>(ringSize);
    spareRing_ = std::make_unique<CDataPipe>(ringSize);
    soundInput_ = std::make_unique<CSoundInput>(window);
    soundInput_->setCallback(event);
    // A file source has its format set by setFileFormat, while the sound card uses setFormat.
    if (source == ssFile)
        soundInput_->setFileFormat(rate, channels, bits, 4);
    else
        soundInput_->setFormat(rate, channels, bits, 4);
    shiftRatio_ = shiftRatio;
    averager_ = std::make_unique<CArraySmoother>(n, smoothingLevel);
    shortAverager_ = std::make_unique<CArraySmoother>(3, 2 * smoothingLevel);
    longAverager_ = std::make_unique<CArraySmoother>(n, 30);
    fft_ = std::make_unique<CFFTHandler>(order);
    zeroCross_ = std::make_unique<CZeroCrossHandler>();
    harmonicScale_ = std::make_unique<CHarmonicScale>();
    // The frame's length in seconds is read only after the format is set above.
    qualifier_ = std::make_unique<CSpectrumQualifier>(n, soundInput_->samplesToSeconds(n));
    windows_ = std::make_unique<CSignalWindows>(n);
}
