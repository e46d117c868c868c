// Synthetic sound for the tuning core's tests: tones, plucked strings and
// noise as PCM bytes in the capture format, and WAV files made of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace synth {

struct TTone {
    double frequency = 0;        // 0: silence
    int harmonics = 1;           // partials 1..harmonics, amplitude 1/k each, or all equal
    double amplitude = 0.5;      // of the whole tone, full scale 1
    double noise = 0;            // amplitude of uniform white noise added
    bool equalPartials = false;  // every partial as strong as the first
};

// The partials of a tone at frequency that a sound card at rate can hear:
// those below half the rate, at most partials of them.
inline int audiblePartials(double frequency, int partials, int rate) {
    int k = 0;
    while (k < partials && (k + 1) * frequency < rate / 2.0) ++k;
    return k;
}

// Samples of tone at rate, scaled to full scale 1.
inline std::vector<double> render(const TTone& tone, int rate, int count, unsigned seed = 7) {
    const int harmonics = audiblePartials(tone.frequency, tone.harmonics, rate);
    double norm = 0;
    const auto partial = [&](int k) { return tone.equalPartials ? 1.0 : 1.0 / k; };
    for (int k = 1; k <= harmonics; ++k) norm += partial(k);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> out(count);
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < count; ++n) {
        double v = 0;
        if (tone.frequency > 0)
            for (int k = 1; k <= harmonics; ++k)
                v += std::sin(2 * pi * tone.frequency * k * n / rate + 0.3 * k) * partial(k);
        out[n] = tone.amplitude * v / norm + tone.noise * uniform(random);
    }
    return out;
}

// A plucked string as a microphone hears it: partials at whole multiples of
// the frequency, shaped by where the string was plucked, the fundamental
// weaker than the second partial, and every partial dying away, the higher
// ones sooner.
struct TPluck {
    double frequency = 0;
    int partials = 8;
    double fundamental = 0.3;  // the fundamental's amplitude against the second partial's
    double position = 0.13;    // where along the string it was plucked, 0..0.5
    double decay = 2.0;        // seconds for the fundamental to fall to 1/e
    double amplitude = 0.5;    // of the whole pluck at its start, full scale 1
};

inline std::vector<double> renderPluck(const TPluck& pluck, int rate, int count) {
    const double pi = 3.14159265358979323846;
    const int partials = audiblePartials(pluck.frequency, pluck.partials, rate);
    // A string plucked at position p sounds partial k with about sin(k pi p) / k^2
    // of its displacement; a pickup or microphone hears it nearer to 1 / k.
    const auto shape = [&](int k) { return std::fabs(std::sin(k * pi * pluck.position)) / k; };
    std::vector<double> amplitude(partials + 1), decay(partials + 1);
    double norm = 0;
    for (int k = 1; k <= partials; ++k) {
        amplitude[k] = k == 1 ? pluck.fundamental * shape(2) : shape(k);
        decay[k] = pluck.decay / (1 + 0.4 * (k - 1));
        norm += amplitude[k];
    }
    std::vector<double> out(count);
    for (int n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) / rate;
        double v = 0;
        for (int k = 1; k <= partials; ++k)
            v +=
                amplitude[k] * std::exp(-t / decay[k]) * std::sin(2 * pi * pluck.frequency * k * t + 0.7 * k);
        out[n] = pluck.amplitude * v / norm;
    }
    return out;
}

// Interleaved PCM bytes: every channel carries the same samples.
inline std::vector<uint8_t> pcm(const std::vector<double>& samples, int channels, int bits) {
    std::vector<uint8_t> bytes;
    for (double s : samples) {
        const double clipped = std::max(-1.0, std::min(s, 32767.0 / 32768));
        for (int c = 0; c < channels; ++c) {
            if (bits == 16) {
                const int16_t v = static_cast<int16_t>(std::lround(clipped * 32768));
                bytes.push_back(static_cast<uint8_t>(v & 0xFF));
                bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            } else {
                bytes.push_back(static_cast<uint8_t>(std::lround(clipped * 127) + 128));
            }
        }
    }
    return bytes;
}

inline void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// A canonical PCM WAV file image.
inline std::string wavImage(const std::vector<uint8_t>& data, int rate, int channels, int bits) {
    std::string s = "RIFF";
    put32(s, static_cast<uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<uint16_t>(channels));
    put32(s, static_cast<uint32_t>(rate));
    put32(s, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(s, static_cast<uint16_t>(channels * bits / 8));
    put16(s, static_cast<uint16_t>(bits));
    s += "data";
    put32(s, static_cast<uint32_t>(data.size()));
    s.append(data.begin(), data.end());
    return s;
}

// The same file in the extensible format, as many recorders write it: the
// format tag 0xFFFE and the real format in a sub-format GUID whose first
// word is subFormat (1 for PCM).
inline std::string wavExtensibleImage(const std::vector<uint8_t>& data, int rate, int channels, int bits,
                                      uint16_t subFormat, int validBits) {
    std::string s = "RIFF";
    put32(s, static_cast<uint32_t>(60 + data.size()));
    s += "WAVEfmt ";
    put32(s, 40);
    put16(s, 0xFFFE);
    put16(s, static_cast<uint16_t>(channels));
    put32(s, static_cast<uint32_t>(rate));
    put32(s, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(s, static_cast<uint16_t>(channels * bits / 8));
    put16(s, static_cast<uint16_t>(bits));
    put16(s, 22);  // extra bytes
    put16(s, static_cast<uint16_t>(validBits));
    put32(s, channels == 2 ? 3 : 4);  // front left and right, or front centre
    put32(s, subFormat);
    s.append("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    s += "data";
    put32(s, static_cast<uint32_t>(data.size()));
    s.append(data.begin(), data.end());
    return s;
}

}  // namespace synth
