// The numeric stages between a frame of samples and the pitch decision.
#include "core/SpectrumChain.h"

#include <algorithm>
#include <cmath>

namespace {
const double Pi = 3.14159265358979323846;
}

// All four tables are built once for length n. Dividing by m = n - 1 puts the last sample at a
// full period, so the Hann and Blackman windows are 0 at both ends and Hamming is 0.08 at both
// ends.
CSignalWindows::CSignalWindows(int n) : n_(n), hamming_(n), hann_(n), triangular_(n), blackman_(n) {
    const double m = n - 1;
    for (int j = 0; j < n; ++j) {
        const double c1 = std::cos(2 * Pi * j / m), c2 = std::cos(4 * Pi * j / m);
        hamming_[j] = static_cast<float>(0.54 - 0.46 * c1);
        hann_[j] = static_cast<float>(0.5 - 0.5 * c1);
        // Rises as 2j/m over the first half and falls as 2 - 2j/m over the rest; with n = 4 (m =
        // 3) the values are 0, 2/3, 2/3, 0.
        triangular_[j] = static_cast<float>(j < n / 2 ? 2.0 * j / m : 2.0 - 2.0 * j / m);
        blackman_[j] = static_cast<float>(0.42 - 0.5 * c1 + 0.08 * c2);
    }
}

// The pointer refers to this object's table and holds n_ values. wtNone and any unknown type give
// null, which applyWindow takes to mean the frame is left as it is.
const float* CSignalWindows::getWindow(int type) const {
    switch (type) {
        case wtHamming:
            return hamming_.data();
        case wtHann:
            return hann_.data();
        case wtTriangular:
            return triangular_.data();
        case wtBlackman:
            return blackman_.data();
        default:
            return nullptr;
    }
}

void CSignalWindows::applyWindow(float* frame, int type) const {
    if (const float* w = getWindow(type))
        for (int j = 0; j < n_; ++j) frame[j] *= w[j];
}

// Reverses the lowest bits bits of value and drops any higher ones: with bits = 3, 6 (110) becomes
// 3 (011).
int CFFTHandler::bitReverse(int value, int bits) {
    int reversed = 0;
    for (int b = 0; b < bits; ++b, value >>= 1) reversed = reversed << 1 | (value & 1);
    return reversed;
}

// cosines_ covers one full turn of cos(2 pi i / N). The sine of any twiddle angle is read from the
// same table a quarter turn away, so no sine table is kept.
CFFTHandler::CFFTHandler(int order)
    : order_(order), n_(1 << order), cosines_(n_), bitReversed_(n_), imaginary_(n_) {
    for (int i = 0; i < n_; ++i) {
        cosines_[i] = static_cast<float>(std::cos(2 * Pi * i / n_));
        bitReversed_[i] = bitReverse(i, order_);
    }
}

void CFFTHandler::transform(float* re, float* im) const {
    // Butterflies from the widest span down; each block's twiddle factor is
    // indexed by its bit-reversed position, so the output comes out in
    // bit-reversed order and is put straight afterwards.
    for (int s = order_ - 1; s >= 0; --s) {
        const int half = 1 << s;
        for (int a = 0; a < n_; a += 2 * half) {
            // a >> s numbers the block within this stage, and its bit-reversed value c selects the
            // twiddle angle 2 pi c / N.
            const int c = bitReversed_[a >> s];
            const float wr = cosines_[c];
            // N/4 - c is negative for c > N/4, so the double modulus wraps it into 0..N-1: with N
            // = 8 and c = 3, -1 becomes 7, and cos(2 pi 7/8) = sin(2 pi 3/8).
            const float wi = -cosines_[((n_ / 4 - c) % n_ + n_) % n_];  // -sin(2 pi c / N)
            for (int b = a; b < a + half; ++b) {
                const float tr = wr * re[b + half] - wi * im[b + half];
                const float ti = wr * im[b + half] + wi * re[b + half];
                re[b + half] = re[b] - tr;
                im[b + half] = im[b] - ti;
                re[b] += tr;
                im[b] += ti;
            }
        }
    }
    // The test i < j swaps each pair exactly once and leaves indices that map to themselves alone.
    for (int i = 0; i < n_; ++i) {
        const int j = bitReversed_[i];
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    const float scale = 1.0f / n_;
    for (int i = 0; i < n_; ++i) {
        re[i] *= scale;
        im[i] *= scale;
    }
}

float CFFTHandler::computeLevel(const float* re, const float* im) const {
    double power = 0;
    for (int i = 0; i < n_; ++i)
        power += static_cast<double>(re[i]) * re[i] + static_cast<double>(im[i]) * im[i];
    // With bins scaled by 1/N, the sum of |X|^2 equals the frame's mean square (Parseval), so its
    // root is the RMS; the further division by N gives the level.
    return static_cast<float>(std::sqrt(power) / n_);
}

float CFFTHandler::computeSpectrum(float* frame) {
    // The imaginary parts are zeroed on every call because transform works in place and leaves the
    // previous frame's values in the scratch array.
    std::fill(imaginary_.begin(), imaginary_.end(), 0.0f);
    transform(frame, imaginary_.data());
    const float level = computeLevel(frame, imaginary_.data());
    // Twice the modulus of each bin below N/2, so that a steady tone keeps
    // its peak whatever its phase within the frame; the upper half, the
    // mirror of the lower for a real frame, is cleared.
    frame[0] = std::fabs(frame[0]);
    for (int i = 1; i < n_ / 2; ++i) {
        const double re = frame[i], im = imaginary_[i];
        frame[i] = static_cast<float>(2 * std::sqrt(re * re + im * im));
    }
    std::fill(frame + n_ / 2, frame + n_, 0.0f);
    return level;
}

// frames_ is sized from depth_, not from depth. Member order makes depth_ the clamped value by
// then, so a depth of 0 still gives one slot.
CArraySmoother::CArraySmoother(int length, int depth)
    : length_(length), depth_(std::max(depth, 1)), frames_(depth_, std::vector<float>(length)) {}

void CArraySmoother::addFrame(const float* frame) {
    // Once depth frames are held, the oldest slot is overwritten: with depth 3, the fourth frame
    // goes to slot 0. The frame must hold length floats.
    std::copy_n(frame, length_, frames_[framesAdded_ % depth_].begin());
    ++framesAdded_;
}

void CArraySmoother::getAverage(float* out) const {
    // Until the ring fills, only slots 0 to framesAdded - 1 are averaged. After that all depth
    // slots are averaged, and their order does not change the mean.
    const int kept = static_cast<int>(std::min<int64_t>(framesAdded_, depth_));
    for (int i = 0; i < length_; ++i) {
        double sum = 0;
        for (int f = 0; f < kept; ++f) sum += frames_[f][i];
        out[i] = kept > 0 ? static_cast<float>(sum / kept) : 0.0f;
    }
}

CHPSOperator::CHPSOperator(int n, int rows) : rows_(rows), n_(n), decimated_(rows, std::vector<float>(n)) {}

void CHPSOperator::computeProduct(const float* source, float* destination, bool root) {
    for (int r = 0; r < rows_; ++r) {
        const int step = r + 1;
        std::vector<float>& row = decimated_[r];
        // Row r holds the source decimated by r + 1, with zeros once the index passes n: with n =
        // 8 and r = 1, the row is source[0], [2], [4], [6], 0, 0, 0, 0.
        for (int k = 0; k < n_; ++k) row[k] = static_cast<long long>(step) * k < n_ ? source[step * k] : 0.0f;
    }
    for (int k = 0; k < n_; ++k) {
        double product = 1;
        for (int r = 0; r < rows_; ++r) product *= decimated_[r][k];
        // root turns the product into the geometric mean of the rows: factors 8, 1 and 1 give 2
        // instead of 8. A zero factor gives 0 either way.
        destination[k] = static_cast<float>(root ? std::pow(product, 1.0 / rows_) : product);
    }
}

CNoteProducer::CNoteProducer() : history_(40) {}
