// The numeric stages between a frame of samples and the pitch decision:
// window tables, a radix-2 FFT that also gives the signal level, the
// spectrum averager and the harmonic product. All of them work on
// single-precision arrays of one fixed length N = 2^order.
#pragma once

#include <cstdint>
#include <vector>

// Window types of the "analysis" "windowing" setting; any other value
// leaves a frame unwindowed.
enum TWindowType { wtNone = 0, wtHamming = 1, wtHann = 2, wtTriangular = 3, wtBlackman = 4 };

class CSignalWindows {
public:
    explicit CSignalWindows(int n);
    int getN() const { return n_; }
    // Multiplies the frame element by element with the window of that type.
    void applyWindow(float* frame, int type) const;
    const float* getWindow(int type) const;  // null for "no window"

private:
    int n_;
    std::vector<float> hamming_, hann_, triangular_, blackman_;
};

class CFFTHandler {
public:
    explicit CFFTHandler(int order);
    int getOrder() const { return order_; }
    int getN() const { return n_; }

    // Replaces a real frame of N samples by its magnitude spectrum, 2 |X[i]|
    // below N/2 (|X[0]| at 0, bins from N/2 on 0), and returns the level:
    // the frame's RMS divided by N.
    float computeSpectrum(float* frame);
    // In-place forward DFT of N points, scaled by 1/N, in natural order.
    void transform(float* re, float* im) const;
    // sqrt(sum of re^2 + im^2 over all N bins) / N.
    float computeLevel(const float* re, const float* im) const;
    static int bitReverse(int value, int bits);

private:
    int order_;
    int n_;
    std::vector<float> cosines_;
    std::vector<int> bitReversed_;
    std::vector<float> imaginary_;  // scratch of computeSpectrum
};

// Keeps the last depth frames (at least one) and gives their element-wise mean.
class CArraySmoother {
public:
    CArraySmoother(int length, int depth);
    int getLength() const { return length_; }
    int getDepth() const { return depth_; }
    void addFrame(const float* frame);
    // The mean of the frames kept so far (all zero before the first one).
    void getAverage(float* out) const;

private:
    int length_;
    int depth_;
    std::vector<std::vector<float>> frames_;
    // 64 bits: a count that wrapped would pick a slot outside the frames.
    int64_t framesAdded_ = 0;
};

// Harmonic product spectrum: bin k becomes the product of the source at k,
// 2k, ... Hk (0 beyond the spectrum).
class CHPSOperator {
public:
    CHPSOperator(int n, int rows);
    // With root set, each product is raised to the power 1/rows.
    void computeProduct(const float* source, float* destination, bool root);

private:
    int rows_;
    int n_;
    std::vector<std::vector<float>> decimated_;
};

// A note-tracking holder that the tuner workspace carries but never consults.
class CNoteProducer {
public:
    CNoteProducer();

private:
    int lastNote_ = -1;
    int capacity_ = 150;
    std::vector<float> history_;
    int minimumHits_ = 10;
    int hits_ = 0;
    double tolerance_ = 0.01;
};
