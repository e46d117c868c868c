// The spectrum chain: window tables, the FFT against a direct DFT, magnitude
// and level, the averager and the harmonic product.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "core/SpectrumChain.h"

namespace {

const double Pi = 3.14159265358979323846;

// The triangular table rises by 2/(n-1) per sample and falls back at the same rate: for n = 8,
// entry 4 is 2 - 8/7 = 6/7, equal to entry 3.
TEST(SignalWindows, TablesOfEachType) {
    CSignalWindows windows(8);
    const float expected[] = {0, 2 / 7.f, 4 / 7.f, 6 / 7.f, 2 - 8 / 7.f, 2 - 10 / 7.f, 2 - 12 / 7.f, 0};
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(windows.getWindow(wtTriangular)[j], expected[j], 1e-6) << j;
    // Symmetric tables with their usual end values.
    struct {
        int type;
        float end;
    } const ends[] = {{wtHamming, 0.08f}, {wtHann, 0.0f}, {wtBlackman, 0.0f}};
    for (const auto& e : ends) {
        const float* w = windows.getWindow(e.type);
        EXPECT_NEAR(w[0], e.end, 1e-6);
        EXPECT_NEAR(w[7], e.end, 1e-6);
        // With an even length the two middle entries form the symmetric pair, so they must match.
        EXPECT_NEAR(w[3], w[4], 1e-6);
    }
}

TEST(SignalWindows, ApplyMultipliesOnlyForKnownTypes) {
    CSignalWindows windows(8);
    const std::vector<float> frame = {1, -2, 3, -4, 5, -6, 7, -8};
    // The type 0, the out-of-range 5 and -1 all leave the frame untouched; only a known type such
    // as wtHann multiplies each sample by its table entry.
    for (int type : {0, 5, -1}) {
        std::vector<float> copy = frame;
        windows.applyWindow(copy.data(), type);
        EXPECT_EQ(copy, frame) << type;
    }
    std::vector<float> hann = frame;
    windows.applyWindow(hann.data(), wtHann);
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(hann[j], frame[j] * windows.getWindow(wtHann)[j]);
}

// The expected values use the forward sign e^(-2πikt/n) and are divided by n, so the transform is
// checked as a scaled forward DFT working in place on the real and imaginary arrays.
TEST(FFT, TransformEqualsTheScaledDirectDFT) {
    for (int order : {2, 3, 6, 10}) {
        const int n = 1 << order;
        // Seeding with the order keeps each size's random input the same on every run.
        std::mt19937 random(order);
        std::uniform_real_distribution<float> uniform(-1, 1);
        std::vector<float> re(n), im(n);
        for (int i = 0; i < n; ++i) {
            re[i] = uniform(random);
            im[i] = uniform(random);
        }
        std::vector<std::complex<double>> expected(n);
        for (int k = 0; k < n; ++k) {
            for (int t = 0; t < n; ++t)
                expected[k] += std::complex<double>(re[t], im[t]) * std::polar(1.0, -2 * Pi * k * t / n);
            expected[k] /= n;
        }
        CFFTHandler fft(order);
        fft.transform(re.data(), im.data());
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(re[k], expected[k].real(), 1e-5) << "order " << order << " bin " << k;
            EXPECT_NEAR(im[k], expected[k].imag(), 1e-5) << "order " << order << " bin " << k;
        }
    }
}

// Reversing within the given bit count: 001 becomes 100 = 4, 110 becomes 011 = 3, and bit 0 of 13
// bits moves to bit 12, which is 4096.
TEST(FFT, BitReverse) {
    EXPECT_EQ(CFFTHandler::bitReverse(1, 3), 4);
    EXPECT_EQ(CFFTHandler::bitReverse(6, 3), 3);
    EXPECT_EQ(CFFTHandler::bitReverse(1, 13), 4096);
}

TEST(FFT, SpectrumOfAConstantAndOfACosineOnABin) {
    const int order = 10, n = 1 << order;
    CFFTHandler fft(order);

    std::vector<float> constant(n, -0.75f);
    const float level = fft.computeSpectrum(constant.data());
    // The returned level is the frame's RMS divided by n: a constant -0.75 has RMS 0.75, giving
    // 0.75 / 1024.
    EXPECT_NEAR(level, 0.75 / n, 1e-9);
    // The frame is overwritten with magnitudes, so bin 0 holds 0.75, positive although the input
    // was negative.
    EXPECT_NEAR(constant[0], 0.75, 1e-6);
    for (int i = 1; i < n; ++i) ASSERT_NEAR(constant[i], 0, 1e-6) << i;

    const double amplitude = 0.6;
    for (int bin : {1, 37, n / 2 - 1}) {
        std::vector<float> cosine(n);
        for (int t = 0; t < n; ++t)
            cosine[t] = static_cast<float>(amplitude * std::cos(2 * Pi * bin * t / n));
        const float cosineLevel = fft.computeSpectrum(cosine.data());
        // A cosine of amplitude 0.6 has RMS 0.6 / √2, so its level is that divided by n.
        EXPECT_NEAR(cosineLevel, amplitude / (n * std::sqrt(2.0)), 1e-8);
        // The whole amplitude lands on the cosine's own bin and every other bin, its mirror n -
        // bin included, reads zero.
        EXPECT_NEAR(cosine[bin], amplitude, 1e-5) << bin;
        for (int i = 0; i < n; ++i) {
            if (i != bin) {
                ASSERT_NEAR(cosine[i], 0, 1e-5) << bin << " at " << i;
            }
        }
    }
}

TEST(FFT, MagnitudeOfASteadyToneDoesNotDependOnItsPhase) {
    // The same tone started at eight phases over half a cycle, as successive
    // frames catch it: on a bin its peak is its amplitude, between bins (with
    // a window, as the analysis has) its peak stays the same size and place.
    const int order = 10, n = 1 << order;
    CFFTHandler fft(order);
    CSignalWindows windows(n);
    const double amplitude = 0.6;
    struct {
        double bin;
        int window;
    } const tones[] = {{37, wtNone}, {37.4, wtHann}, {120.5, wtTriangular}};
    for (const auto& tone : tones) {
        // lround rounds half away from zero, so 37.4 checks bin 37 and 120.5 checks bin 121.
        const int peak = static_cast<int>(std::lround(tone.bin));
        float smallest = INFINITY, largest = 0;
        for (int step = 0; step < 8; ++step) {
            std::vector<float> frame(n);
            for (int t = 0; t < n; ++t)
                frame[t] =
                    static_cast<float>(amplitude * std::cos(2 * Pi * tone.bin * t / n + step * Pi / 8));
            windows.applyWindow(frame.data(), tone.window);
            fft.computeSpectrum(frame.data());
            const auto top = std::max_element(frame.begin(), frame.end());
            // The largest bin must lie within half a bin of the tone: 120 or 121 for 120.5.
            EXPECT_LE(std::abs(top - frame.begin() - tone.bin), 0.5) << tone.bin << " at step " << step;
            smallest = std::min(smallest, frame[peak]);
            largest = std::max(largest, frame[peak]);
        }
        if (tone.window == wtNone) {
            EXPECT_NEAR(smallest, amplitude, 1e-5);
            EXPECT_NEAR(largest, amplitude, 1e-5);
        }
        // Across the eight phases the peak may vary by less than 0.1 percent.
        EXPECT_LT(largest / smallest, 1.001) << tone.bin;
    }
}

TEST(ArraySmoother, AveragesTheLastDepthFrames) {
    CArraySmoother smoother(3, 2);
    std::vector<float> out(3, 9);
    // Before any frame the average is all zeros; the 9s prove the output is overwritten.
    smoother.getAverage(out.data());
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0}));

    const float frames[3][3] = {{1, 2, 3}, {3, 4, 5}, {7, 8, 9}};
    smoother.addFrame(frames[0]);
    smoother.getAverage(out.data());
    // With one frame held the average is that frame, not half of it, so the division is by the
    // frames held rather than by the depth.
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3}));
    smoother.addFrame(frames[1]);
    smoother.addFrame(frames[2]);
    smoother.getAverage(out.data());
    // At depth 2 only the last two frames count: (3 + 7) / 2 = 5, (4 + 8) / 2 = 6, (5 + 9) / 2 =
    // 7.
    EXPECT_EQ(out, (std::vector<float>{5, 6, 7}));

    CArraySmoother noDepth(3, 0);  // keeps one frame rather than dividing by zero
    noDepth.addFrame(frames[2]);
    noDepth.getAverage(out.data());
    EXPECT_EQ(out, (std::vector<float>{7, 8, 9}));
}

TEST(HPSOperator, ProductOfTheSpectrumAtEachHarmonic) {
    const std::vector<float> source = {5, 2, 3, 4, 0.5f, 6, 1, 1};
    std::vector<float> product(8), root(8);
    CHPSOperator hps(8, 3);
    hps.computeProduct(source.data(), product.data(), false);
    // Each bin k multiplies source[k], source[2k] and source[3k]; bin 0 gives 5 · 5 · 5 = 125.
    EXPECT_FLOAT_EQ(product[0], 125);
    EXPECT_FLOAT_EQ(product[1], 2 * 3 * 4);
    // Bin 2 takes source[2], source[4] and source[6]: 3 · 0.5 · 1.
    EXPECT_FLOAT_EQ(product[2], 3 * 0.5f * 1);
    for (int k = 3; k < 8; ++k)  // 3k lies beyond the spectrum
        EXPECT_EQ(product[k], 0) << k;
    hps.computeProduct(source.data(), root.data(), true);
    // With the last argument true, the product is replaced by its cube root, one root per harmonic
    // counted.
    EXPECT_NEAR(root[1], std::cbrt(24.0), 1e-5);
}

}  // namespace
