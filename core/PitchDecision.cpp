// The pitch decision: one averaged magnitude spectrum in, one frequency out.
#include "core/PitchDecision.h"

#include <algorithm>
#include <climits>
#include <cmath>

CSpectrumQualifier::CSpectrumQualifier(int n, double secondsPerFrame)
    : n_(n),
      secondsPerFrame_(secondsPerFrame),
      analysis_(n),
      harmonicProduct_(n, 3),
      product_(n),
      normalized_(n) {}

void CSpectrumQualifier::setSmoothing(int n) {
    if (n > 0) smoothing_ = n;
}

void CSpectrumQualifier::clearResults() {
    for (TSpectrumPeak& r : results_) r = TSpectrumPeak();
}

void CSpectrumQualifier::qualify(const float* spectrum, const float* /*frame*/, double seconds) {
    minFrequency_ = MinFrequency;
    maxFrequency_ = MaxFrequency;
    std::fill(product_.begin(), product_.end(), 0.0f);
    clearResults();

    // Only the band counts: magnitudes outside it are taken as zero.
    int inBand = 0;
    float minimum = 1e10f, maximum = -1e10f;
    double sum = 0;
    for (int i = 0; i < n_; ++i) {
        const float f = static_cast<float>(i / seconds);
        const bool inside = f >= minFrequency_ && f <= maxFrequency_;
        const float magnitude = inside ? spectrum[i] : 0.0f;
        inBand += inside;
        minimum = std::min(minimum, magnitude);
        maximum = std::max(maximum, magnitude);
        sum += magnitude;
        analysis_.peaks[i] = {i, f, magnitude, 0.0f};
    }
    analysis_.minimum = minimum;
    analysis_.maximum = maximum;
    analysis_.mean = static_cast<float>(sum / (inBand + 1e-10));
    for (int i = 0; i < n_; ++i) {
        TSpectrumPeak& p = analysis_.peaks[i];
        p.normalizedMagnitude = static_cast<float>(p.magnitude / (maximum + 1e-10));
        normalized_[i] = p.normalizedMagnitude;
    }

    silent_ = maximum < SilenceThreshold;
    if (silent_) return;

    // The product reads each bin's harmonics above the band too, wherever
    // the spectrum holds them (below half the sampling rate), against the
    // same in-band maximum: otherwise no tone above a third of the band's
    // top would have a product at its own bin. Only the band's bins are
    // candidates.
    for (int i = 0; i < n_ / 2; ++i)
        if (analysis_.peaks[i].frequency > maxFrequency_)
            normalized_[i] = static_cast<float>(spectrum[i] / (maximum + 1e-10));
    harmonicProduct_.computeProduct(normalized_.data(), product_.data(), false);
    for (int i = 0; i < n_; ++i)
        if (analysis_.peaks[i].frequency > maxFrequency_) product_[i] = 0;
    int candidates[CandidateCount];
    findCandidates(candidates);
    // Without any positive product there is no bin to report.
    if (candidates[0] < 0) return;
    const int best = chooseFundamental(candidates);
    results_[0] = analysis_.peaks[best];
    results_[0].frequency = peakFrequency(spectrum, best, seconds);
}

// The frequency of the peak at bin, between bins: the vertex of the parabola
// through the strongest of the bin and its two neighbours and that one's
// neighbours, each raised to the power PeakShapePower, read on the spectrum
// as given (before the band and the normalisation). A tone's peak under the
// triangular, Hann or Hamming window, so raised, is a parabola to within a
// thousandth of a bin: on the peak's logarithm (a Gaussian's exact vertex)
// the triangular window's was up to 0.02 bins off, a cent on the bass's
// low E. Without neighbours or with a zero among the three the bin's own
// frequency stays; without a maximum, the strongest one's. The vertex is
// taken no further than half a bin from the strongest: where the three do
// not hold the peak, the parabola would reach out to any frequency, below
// zero even.
float CSpectrumQualifier::peakFrequency(const float* spectrum, int bin, double seconds) const {
    const float binFrequency = static_cast<float>(bin / seconds);
    if (bin < 2 || bin >= n_ / 2 - 2) return binFrequency;
    int k = bin - 1;
    if (spectrum[bin] > spectrum[k]) k = bin;
    if (spectrum[bin + 1] > spectrum[k]) k = bin + 1;
    const double a = spectrum[k - 1], c = spectrum[k], d = spectrum[k + 1];
    if (!(a > 0 && c > 0 && d > 0)) return binFrequency;
    const double pa = std::pow(a, PeakShapePower), pc = std::pow(c, PeakShapePower),
                 pd = std::pow(d, PeakShapePower);
    const double den = pa - 2 * pc + pd;
    const double delta = den < 0 ? std::max(-0.5, std::min(0.5, 0.5 * (pa - pd) / den)) : 0.0;
    return static_cast<float>((k + delta) / seconds);
}

// The six largest distinct positive products, largest first, each at its
// lowest bin; -1 where there are fewer.
void CSpectrumQualifier::findCandidates(int* bins) const {
    float below = INFINITY;
    for (int c = 0; c < CandidateCount; ++c) {
        int best = -1;
        float bestValue = 0;
        for (int i = 0; i < n_; ++i) {
            const float v = product_[i];
            if (v > 0 && v < below && v > bestValue) {
                best = i;
                bestValue = v;
            }
        }
        bins[c] = best;
        if (best >= 0) below = bestValue;
    }
}

// The strongest product peak, unless a peak at about half its bin shows it
// to be the octave, or two peaks in a small-integer ratio p/q show both to be
// harmonics of the strongest bin divided by p. Either other peak must hold a
// partial of its own: a product there made of the harmonics, or of the
// window's leakage between them, proves nothing. The octave check repeats
// from the half bin found, since with the harmonics above the band the
// strongest product may lie at the fourth harmonic.
int CSpectrumQualifier::chooseFundamental(const int* bins) const {
    const int b0 = bins[0];
    int best = b0;
    for (bool halved = true; halved;) {
        halved = false;
        for (int c = 1; c < CandidateCount && !halved; ++c) {
            const int bc = bins[c];
            if (bc < 0 || bc >= best || !holdsPartial(bc)) continue;
            const float r = static_cast<float>(best) / bc;
            if (std::fabs(r - 2.0) < 0.03) {
                best = bc;
                halved = true;
            }
        }
    }
    if (best != b0) return best;
    for (int c = 1; c < CandidateCount; ++c) {
        const int bc = bins[c];
        if (bc < 0 || !holdsPartial(bc)) continue;
        const float r = static_cast<float>(b0) / bc;
        if (std::fabs(r - 1.0) > 0.03) {
            int p, q;
            approximateFraction(r, p, q, 2);
            if (p > 1 && p <= 5 && q > 1 && q <= 5) return b0 / p;
        }
    }
    return b0;
}

bool CSpectrumQualifier::holdsPartial(int bin) const {
    return analysis_.peaks[bin].normalizedMagnitude >= MinPartial;
}

int approximateFraction(double x, int& numerator, int& denominator, int digits) {
    numerator = denominator = 0;
    if (!std::isfinite(x) || std::fabs(x) > INT_MAX) return 0;
    if (std::abs(digits) > 18) digits = 17;
    // Extended precision, so that 17 digits can be reached at all.
    const long double tolerance = std::pow(10.0L, -std::abs(digits));
    const long double target = x;
    long double a = std::floor(target), p = a, q = 1;
    if (target != a) {
        long double previousP = 1, previousQ = 0, y = target;
        do {
            const long double remainder = y - a;
            if (remainder == 0) break;  // the fraction is exact
            y = 1 / remainder;
            a = std::floor(y);
            const long double nextP = a * p + previousP, nextQ = a * q + previousQ;
            // Stop at the last convergent whose terms fit the outputs.
            if (std::fabs(nextP) > INT_MAX || nextQ > INT_MAX) break;
            previousP = p;
            p = nextP;
            previousQ = q;
            q = nextQ;
        } while (std::fabs(target - p / q) >= tolerance);
    }
    numerator = static_cast<int>(p);
    denominator = static_cast<int>(q);
    return denominator;
}
