// The pitch decision on constructed spectra, and continued fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "core/PitchDecision.h"

namespace {

// Spectrum length used by every qualifier here.
const int N = 1024;

// A spectrum of N bins at 1 Hz each (the band 57..2000 Hz holds bins 57 to
// 1023) with the given magnitudes and zeros elsewhere.
std::vector<float> spectrumOf(const std::map<int, float>& bins) {
    // Every bin not named stays zero; each key must be below N.
    std::vector<float> s(N);
    for (const auto& b : bins) s[b.first] = b.second;
    return s;
}

// Uses 1 Hz a bin and checks that results 1 and 2 stay empty, so only result 0 carries a decision.
TSpectrumPeak decide(const std::map<int, float>& bins, bool* silent = nullptr) {
    CSpectrumQualifier qualifier(N, 1.0);
    const std::vector<float> spectrum = spectrumOf(bins);
    qualifier.qualify(spectrum.data(), nullptr, 1.0);
    for (int r = 1; r < 3; ++r) EXPECT_EQ(qualifier.getResult(r).bin, 0);
    if (silent) *silent = qualifier.isSilent();
    return qualifier.getResult(0);
}

// Candidates are scored by the product of bins b, 2b and 3b; for the plain series, 100 scores 1 x
// 0.7 x 0.5. In the octave case 200 scores 1 against 0.25 for 100, then halves to 100 because the
// half bin holds a partial of its own: 0.1 there counts, 0.09 does not. In the 3/2 case the
// fundamental is 300 / 3 = 100, and 5/4 gives 250 / 5 = 50.
TEST(PitchDecision, StrongestHarmonicProductWithOctaveAndRatioCorrections) {
    struct {
        const char* what;
        std::map<int, float> bins;
        int expected;
    } const cases[] = {
        {"a plain harmonic series", {{100, 1}, {200, 0.7f}, {300, 0.5f}}, 100},
        {"octave: strongest 200, second 100", {{200, 1}, {400, 1}, {600, 1}, {100, 0.5f}, {300, 0.5f}}, 100},
        {"ratio 3/2: strongest 300, second 200", {{300, 1}, {600, 1}, {900, 1}, {200, 0.5f}, {400, 1}}, 100},
        {"ratio 2/3: strongest 200, second 300", {{200, 1}, {400, 1}, {600, 1}, {300, 0.5f}, {900, 1}}, 100},
        {"neighbours 300 and 290: no small ratio",
         {{300, 1}, {600, 1}, {900, 1}, {290, 0.8f}, {580, 0.8f}, {870, 0.8f}},
         300},
        {"ratio 5/4: strongest 250, second 200, the strongest bin over 5",
         {{250, 1}, {500, 1}, {750, 1}, {200, 0.5f}, {400, 1}, {600, 1}},
         50},
        {"ratio 6/5: a term above 5, no correction",
         {{300, 1}, {600, 1}, {900, 1}, {250, 0.5f}, {500, 1}, {750, 1}},
         300},
        {"ratio 5/6: a term above 5, no correction",
         {{250, 1}, {500, 1}, {750, 1}, {300, 0.5f}, {600, 1}, {900, 1}},
         250},
        {"energy below the band never counts", {{0, 1000}, {20, 500}, {100, 1}, {200, 1}, {300, 1}}, 100},
        {"equal products: the lowest bin is the candidate",
         {{100, 1}, {200, 1}, {300, 1}, {400, 1}, {600, 1}},
         100},
        {"octave without a partial of its own at the half bin: no correction",
         {{200, 1}, {400, 1}, {600, 1}, {100, 0.09f}, {300, 0.5f}},
         200},
        {"octave with the least partial of its own that counts",
         {{200, 1}, {400, 1}, {600, 1}, {100, 0.1f}, {300, 0.5f}},
         100},
        {"the octave check repeats from the half bin: strongest product at the fourth harmonic",
         {{60, 0.5f}, {120, 0.8f}, {180, 0.5f}, {240, 1}, {360, 1}, {480, 1}, {720, 1}},
         60},
        {"and stops where the half bin holds no partial of its own",
         {{60, 0.09f}, {120, 0.8f}, {180, 0.5f}, {240, 1}, {360, 1}, {480, 1}, {720, 1}},
         120},
        {"ratio 3/2 without a partial of its own at the other peak: no correction",
         {{300, 1}, {600, 1}, {900, 1}, {200, 0.09f}, {400, 1}},
         300},
        {"ratio 3/2 with the least partial of its own that counts",
         {{300, 1}, {600, 1}, {900, 1}, {200, 0.1f}, {400, 1}},
         100},
        {"the octave check over all candidates comes before any ratio",
         {{300, 1}, {600, 1}, {900, 1}, {200, 0.9f}, {400, 1}, {150, 0.8f}, {450, 1}},
         150},
    };
    for (const auto& c : cases) {
        const TSpectrumPeak peak = decide(c.bins);
        EXPECT_EQ(peak.bin, c.expected) << c.what;
        // At 1 Hz a bin the frequency equals the bin, because isolated bins with zero neighbours
        // are not shifted.
        EXPECT_FLOAT_EQ(peak.frequency, static_cast<float>(c.expected)) << c.what;
    }
}

// At 8 Hz a bin the band ends at bin 250, half the sampling rate lies at
// bin 512.
TEST(PitchDecision, HarmonicsAboveTheBandCountUpToHalfTheRate) {
    const double seconds = 1 / 8.0;
    struct {
        const char* what;
        std::map<int, float> bins;
        float frequency;
    } const cases[] = {
        {"680 Hz: the third harmonic above the band", {{85, 1}, {170, 0.8f}, {255, 0.6f}}, 680},
        {"its harmonics above the band against the in-band maximum",
         {{85, 0.5f}, {170, 0.4f}, {255, 1}},
         680},
        {"1600 Hz: the third harmonic at the rate's half or above counts nothing",
         {{200, 1}, {400, 0.8f}, {600, 0.6f}},
         0},
        {"a tone above the band is no candidate", {{260, 1}, {520, 0.8f}, {780, 0.6f}, {100, 0.01f}}, 0},
    };
    for (const auto& c : cases) {
        CSpectrumQualifier qualifier(N, seconds);
        const std::vector<float> spectrum = spectrumOf(c.bins);
        qualifier.qualify(spectrum.data(), nullptr, seconds);
        EXPECT_FALSE(qualifier.isSilent()) << c.what;
        EXPECT_FLOAT_EQ(qualifier.getResult(0).frequency, c.frequency) << c.what;
    }
}

TEST(PitchDecision, ResultCarriesTheBinsMagnitudes) {
    // Bin 0 lies below the band, so its 1000 neither competes nor scales: bin 200's 1 is the
    // maximum.
    const TSpectrumPeak peak = decide({{0, 1000}, {100, 0.5f}, {200, 1}, {300, 0.25f}});
    EXPECT_EQ(peak.bin, 100);
    EXPECT_FLOAT_EQ(peak.magnitude, 0.5f);
    EXPECT_NEAR(peak.normalizedMagnitude, 0.5f, 1e-6);  // against the in-band maximum only
}

// Peaks shaped as a tone's under the triangular window, (sin(x pi / 2) /
// (x pi / 2))^2 at x bins from each centre, over its main lobe (within 2).
std::map<int, float> triangularPeaks(std::initializer_list<double> centres) {
    const double pi = 3.14159265358979323846;
    std::map<int, float> bins;
    for (double c : centres)
        for (int i = static_cast<int>(std::ceil(c - 2)); i < c + 2; ++i) {
            const double x = (i - c) * pi / 2;
            // x is 0 only at a centre that falls on a whole bin, where the limit 1 is used instead
            // of dividing by zero.
            bins[i] = static_cast<float>(x == 0 ? 1 : std::pow(std::sin(x) / x, 2));
        }
    return bins;
}

// The bin is decided from the products, then the frequency is refined from that bin and its
// neighbours. This gives 100.3 from the window shape, 100.5 for a flat top, and 98.5, half a bin
// below bin 99. At 2 seconds bin 151 is 75.35 Hz; at 1/60 second bin 1 is 60 Hz, inside the band.
TEST(PitchDecision, FrequencyOfThePeakBetweenBins) {
    struct {
        const char* what;
        double seconds;  // bin i lies at i / seconds Hz
        std::map<int, float> bins;
        int bin;
        float frequency;
    } const cases[] = {
        {"a windowed tone's centre", 1.0, triangularPeaks({100.3, 200.6, 300.9}), 100, 100.3f},
        {"the same at half a hertz a bin", 2.0, triangularPeaks({150.7, 301.4, 452.1}), 151, 75.35f},
        {"at the band's edge the neighbour below it counts", 1.0, triangularPeaks({57.4, 114.8, 172.2}), 57,
         57.4f},
        {"a zero neighbour keeps the bin", 1.0, {{100, 1}, {101, 0.5f}, {200, 1}, {300, 1}}, 100, 100},
        {"a flat top gives its middle",
         1.0,
         {{99, 0.5f}, {100, 1}, {101, 1}, {102, 0.5f}, {200, 1}, {300, 1}},
         100,
         100.5f},
        {"the stronger neighbour's peak, the decided bin",
         1.0,
         {{100, 0.8f}, {101, 1}, {102, 0.8f}, {200, 1}, {300, 1}},
         100,
         101},
        {"a slope without a maximum: the strongest neighbour",
         1.0,
         {{98, 4}, {99, 1}, {100, 0.5f}, {101, 0.25f}, {200, 1}, {300, 1}},
         100,
         99},
        {"a peak beyond the three: half a bin from the strongest, no further",
         1.0,
         {{98, 2}, {99, 1}, {100, 0.3f}, {200, 1}, {300, 1}},
         100,
         98.5f},
        {"bin 1 keeps its own frequency", 1 / 60.0, {{0, 0.5f}, {1, 1}, {2, 0.8f}, {3, 0.8f}}, 1, 60},
    };
    for (const auto& c : cases) {
        CSpectrumQualifier qualifier(N, c.seconds);
        const std::vector<float> spectrum = spectrumOf(c.bins);
        qualifier.qualify(spectrum.data(), nullptr, c.seconds);
        const TSpectrumPeak& peak = qualifier.getResult(0);
        EXPECT_EQ(peak.bin, c.bin) << c.what;
        EXPECT_NEAR(peak.frequency, c.frequency, 1e-3) << c.what;
        // The magnitude is the decided bin's own value, not that of the refined peak.
        EXPECT_FLOAT_EQ(peak.magnitude, c.bins.at(c.bin)) << c.what;
        // The per-bin records keep the bins' own frequencies.
        EXPECT_FLOAT_EQ(qualifier.getAnalysis().peaks[c.bin].frequency, static_cast<float>(c.bin / c.seconds))
            << c.what;
    }
}

TEST(PitchDecision, QuietBandIsSilence) {
    bool silent = false;
    // The in-band 0.0049 lies below the 0.005 threshold, and the 50 and 3 at bins 0 and 20 lie
    // below the band and do not count, so the result is all zeros.
    const TSpectrumPeak quiet =
        decide({{0, 50}, {20, 3}, {100, 0.0049f}, {200, 0.0049f}, {300, 0.0049f}}, &silent);
    EXPECT_TRUE(silent);
    EXPECT_EQ(quiet.bin, 0);
    EXPECT_EQ(quiet.frequency, 0);
    EXPECT_EQ(quiet.magnitude, 0);

    // The threshold is 0.005 itself: the float nearest to it lies below it.
    struct {
        float magnitude;
        bool silent;
    } const edges[] = {{0.005f, true}, {std::nextafter(0.005f, 1.0f), false}};
    for (const auto& e : edges) {
        decide({{100, e.magnitude}, {200, e.magnitude}, {300, e.magnitude}}, &silent);
        EXPECT_EQ(silent, e.silent) << e.magnitude;
    }
}

TEST(PitchDecision, BandHoldsBothEdgeFrequencies) {
    struct {
        double seconds;  // bin i lies at i / seconds Hz
        int bin;
        bool inside;
    } const cases[] = {{1.0, 56, false}, {1.0, 57, true}, {0.5, 1000, true}, {0.5, 1001, false}};
    for (const auto& c : cases) {
        CSpectrumQualifier qualifier(N, c.seconds);
        const std::vector<float> spectrum = spectrumOf({{c.bin, 1}});
        qualifier.qualify(spectrum.data(), nullptr, c.seconds);
        EXPECT_EQ(qualifier.isSilent(), !c.inside) << c.bin / c.seconds << " Hz";
        EXPECT_EQ(qualifier.getAnalysis().peaks[c.bin].magnitude, c.inside ? 1.0f : 0.0f)
            << c.bin / c.seconds;
    }
}

TEST(PitchDecision, NoPositiveProductMeansNoFrequency) {
    // Energy only above a third of the spectrum: no bin has all three harmonics.
    bool silent = true;
    const TSpectrumPeak peak = decide({{700, 1}, {800, 0.5f}, {1000, 0.7f}}, &silent);
    // Not silent, since the band holds energy, yet there is no candidate, so the result is bin 0
    // at 0 Hz.
    EXPECT_FALSE(silent);
    EXPECT_EQ(peak.bin, 0);
    EXPECT_EQ(peak.frequency, 0);
}

TEST(PitchDecision, SettingsAreKeptButDoNotChangeTheDecision) {
    CSpectrumQualifier qualifier(N, 1.0);
    // setSmoothing(0) leaves 2, while 5 is kept, and a negative max-local value is kept as given;
    // the plain series still decides bin 100.
    qualifier.setSmoothing(0);
    EXPECT_EQ(qualifier.getSmoothing(), 2);
    qualifier.setSmoothing(5);
    qualifier.setMaxLocal(-3);
    EXPECT_EQ(qualifier.getSmoothing(), 5);
    EXPECT_EQ(qualifier.getMaxLocal(), -3);
    const std::vector<float> spectrum = spectrumOf({{100, 1}, {200, 0.7f}, {300, 0.5f}});
    qualifier.qualify(spectrum.data(), nullptr, 0.5);  // the seconds given to the call place the bins
    EXPECT_EQ(qualifier.getResult(0).bin, 100);
    // Bin 100 at the call's 0.5 seconds is 200 Hz, although the qualifier was built with 1.0.
    EXPECT_FLOAT_EQ(qualifier.getResult(0).frequency, 200.0f);
}

// Returns the denominator and writes both parts, which start at -7 to show that they are set. With
// few digits it stops early: 0.6667 at 2 digits gives 2/3, 1.0345 gives 29/28 and pi at 6 gives
// 355/113. A negative x keeps its sign in the numerator, and -3 digits still gives the exact 1/4.
TEST(ApproximateFraction, ContinuedFractions) {
    struct {
        double x;
        int digits, numerator, denominator;
    } const cases[] = {
        {1.5, 17, 3, 2},
        {0.6667, 2, 2, 3},
        {2.0, 17, 2, 1},
        {1.5, 25, 3, 2},
        {-0.5, 2, -1, 2},
        {1.0345, 2, 29, 28},
        {3.14159265358979, 6, 355, 113},
        {0.25, -3, 1, 4},
    };
    for (const auto& c : cases) {
        int p = -7, q = -7;
        EXPECT_EQ(approximateFraction(c.x, p, q, c.digits), c.denominator) << c.x;
        EXPECT_EQ(p, c.numerator) << c.x;
        EXPECT_EQ(q, c.denominator) << c.x;
    }
}

// Asks for 17 digits, more than a double holds. The search must still end with a positive
// denominator and with p/q within 1e-9, scaled by x above 1. A NaN gives 0 and sets the numerator
// to 0.
TEST(ApproximateFraction, EndsWithinRangeWhereDoublesCannotReachTheTolerance) {
    for (double x : {0.6667, 0.1, 1e-30, 123456.789}) {
        int p = 0, q = 0;
        approximateFraction(x, p, q, 17);
        ASSERT_GT(q, 0) << x;
        EXPECT_NEAR(static_cast<double>(p) / q, x, 1e-9 * std::max(1.0, x)) << x;
    }
    int p = 1, q = 1;
    EXPECT_EQ(approximateFraction(std::numeric_limits<double>::quiet_NaN(), p, q, 2), 0);
    EXPECT_EQ(p, 0);
}

}  // namespace
