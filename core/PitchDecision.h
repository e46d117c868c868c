// The pitch decision: one averaged magnitude spectrum in, one detected
// frequency (or silence) out.
#pragma once

#include <cstdint>
#include <vector>

#include "core/SpectrumChain.h"

// One spectrum bin, and the form of each decision result.
struct TSpectrumPeak {
    int32_t bin = 0;
    float frequency = 0;  // Hz
    float magnitude = 0;
    float normalizedMagnitude = 0;
};

// The per-bin records of the last decision.
class CSpectrumAnalysis {
public:
    explicit CSpectrumAnalysis(int n) : n(n), peaks(n) {}
    int n;
    std::vector<TSpectrumPeak> peaks;
    float minimum = 0, maximum = 0, mean = 0;
};

class CSpectrumQualifier {
public:
    static constexpr double MinFrequency = 57.0;
    static constexpr double MaxFrequency = 2000.0;
    // A largest in-band magnitude below this is silence. Compared in double:
    // the float nearest 0.005 lies below it and counts as silence.
    static constexpr double SilenceThreshold = 0.005;
    static constexpr int CandidateCount = 6;
    // A candidate that corrects the strongest product's bin (an octave, a
    // small-integer ratio) needs at least this normalised magnitude of its
    // own: a product there made of the harmonics alone is no partial.
    static constexpr float MinPartial = 0.1f;
    // The power of the magnitudes whose parabola places a peak between bins.
    static constexpr double PeakShapePower = 0.22;

    CSpectrumQualifier(int n, double secondsPerFrame);

    // Decides the pitch of spectrum (N magnitudes; bin i lies at i / seconds
    // Hz). frame is not used. Result 0 is the chosen bin with the frequency
    // of its peak between bins, all zero when nothing was detected; results
    // 1 and 2 are always zero.
    void qualify(const float* spectrum, const float* frame, double seconds);
    // True when the last decision found silence.
    bool isSilent() const { return silent_; }
    const TSpectrumPeak& getResult(int i) const { return results_[i]; }
    const CSpectrumAnalysis& getAnalysis() const { return analysis_; }

    // Kept for the settings file; the decision does not use them.
    void setSmoothing(int n);
    void setMaxLocal(int n) { maxLocal_ = n; }
    int getSmoothing() const { return smoothing_; }
    int getMaxLocal() const { return maxLocal_; }

private:
    void clearResults();
    void findCandidates(int* bins) const;
    int chooseFundamental(const int* bins) const;
    bool holdsPartial(int bin) const;
    float peakFrequency(const float* spectrum, int bin, double seconds) const;

    double minFrequency_ = MinFrequency;
    double maxFrequency_ = MaxFrequency;
    int n_;
    double secondsPerFrame_;
    CSpectrumAnalysis analysis_;
    int smoothing_ = 2;
    int maxLocal_ = 4;
    CHPSOperator harmonicProduct_;
    std::vector<float> product_;
    std::vector<float> normalized_;
    TSpectrumPeak results_[3];
    bool silent_ = false;
};

// Does nothing; the audio workspace carries one.
class CZeroCrossHandler {};

// x as numerator / denominator by continued fractions, to within
// 10^-digits (17 digits when |digits| > 18). Returns the denominator.
// 1.5 gives 3/2, 0.6667 with 2 digits 2/3, 2.0 2/1.
int approximateFraction(double x, int& numerator, int& denominator, int digits);
