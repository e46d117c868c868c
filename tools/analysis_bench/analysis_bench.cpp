// analysis_bench: the median cost of one analysed frame of tuner mode (window,
// spectrum, averaging, pitch decision) at spectrum orders 12 to 15, on a
// synthetic harmonic tone, and what share of one core that is at the default
// rate and hop. Then the accuracy of every analysed frame on two tables of
// synthetic harmonic tones (the analysis tests' tones, and notes from E1 to
// E5 in tune and detuned), then on the analysis tests' tables of harmonic
// tones and plucked strings: the share of frames read within 5 cents, the
// median error per tone, the frames read a whole octave or another note
// away, and the tones that read so in any frame.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/TunerWorkspace.h"
#include "tests/core/SyntheticSound.h"
#include "tests/core/ToneTables.h"

namespace {

const int FramesPerOrder = 101;

// One capture buffer's worth of a 110 Hz tone with five harmonics, 16-bit stereo.
std::vector<uint8_t> toneBytes(int rate, int frames, long long& phase) {
    std::vector<uint8_t> bytes;
    bytes.reserve(frames * 4);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i, ++phase) {
        double v = 0;
        for (int k = 1; k <= 5; ++k) v += std::sin(2 * pi * 110.0 * k * phase / rate) / k;
        const int16_t s = static_cast<int16_t>(v * 8000);
        for (int c = 0; c < 2; ++c) {
            bytes.push_back(static_cast<uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
    }
    return bytes;
}

struct TAccuracyCase {
    std::string what;
    TTunerSettings settings;
    double frequency;
    std::function<std::vector<double>(int rate, int count)> render;
};

TAccuracyCase toneCase(const std::string& what, const TTunerSettings& settings, const synth::TTone& tone) {
    return {what, settings, tone.frequency,
            [tone](int rate, int count) { return synth::render(tone, rate, count); }};
}

// The error in cents of every frame analysed on three seconds of the tone,
// fed one capture buffer at a time; a frame that detected nothing counts as
// an infinite error.
std::vector<double> frameErrors(const TAccuracyCase& c) {
    RTTunerWorkspace workspace(c.settings, nullptr, nullptr);
    const CSoundInput& input = workspace.getSoundInput();
    const int rate = input.getRate();
    const std::vector<uint8_t> bytes =
        synth::pcm(c.render(rate, 3 * rate), input.getChannels(), input.getBits());
    std::vector<double> errors;
    const int size = static_cast<int>(bytes.size());
    for (int offset = 0; offset < size; offset += input.getBufferBytes()) {
        workspace.feedSamples(bytes.data() + offset, std::min(input.getBufferBytes(), size - offset));
        while (workspace.analyseFrame()) {
            const double f = workspace.getDetection().frequency;
            errors.push_back(f > 0 ? 1200 * std::log2(f / c.frequency) : INFINITY);
        }
    }
    return errors;
}

double median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void reportAccuracy(const char* title, const std::vector<TAccuracyCase>& cases) {
    std::printf("\n%s\n%-34s %9s %11s %12s %8s\n", title, "tone", "frames", "within_5c", "median_cents",
                "octaves");
    int frames = 0, within = 0, octaves = 0, otherNotes = 0, misses = 0, misread = 0;
    std::vector<double> medians;
    for (const TAccuracyCase& c : cases) {
        const std::vector<double> errors = frameErrors(c);
        std::vector<double> sizes;
        int toneWithin = 0, toneOctaves = 0, toneWrong = 0;
        for (double e : errors) {
            sizes.push_back(std::fabs(e));
            if (std::isinf(e)) {
                ++misses;
                continue;
            }
            const double octave = std::round(e / 1200);
            toneWrong += std::fabs(e) >= 50;
            if (std::fabs(e) <= 5)
                ++toneWithin;
            else if (octave != 0 && std::fabs(e - 1200 * octave) < 50)
                ++toneOctaves;
            else if (std::fabs(e) >= 50)
                ++otherNotes;
        }
        misread += toneWrong > 0;
        frames += static_cast<int>(errors.size());
        within += toneWithin;
        octaves += toneOctaves;
        medians.push_back(median(sizes));
        std::printf("%-34s %9zu %10.1f%% %12.2f %8d\n", c.what.c_str(), errors.size(),
                    100.0 * toneWithin / std::max<size_t>(errors.size(), 1), medians.back(), toneOctaves);
    }
    std::sort(medians.begin(), medians.end());
    std::printf(
        "all: %d frames, %.1f%% within 5 cents; median error per tone: median %.2f cents, 90th "
        "percentile %.2f cents; %d frames an octave off, %d another note, %d without a reading; %d of %zu "
        "tones (%.1f%%) misread, a frame an octave or another note away\n",
        frames, 100.0 * within / std::max(frames, 1), median(medians),
        medians[std::min(medians.size() - 1, medians.size() * 9 / 10)], octaves, otherNotes, misses, misread,
        cases.size(), 100.0 * misread / std::max<size_t>(cases.size(), 1));
}

// The tones of the analysis tests, with their settings.
std::vector<TAccuracyCase> testTones() {
    const TTunerSettings defaults;
    TTunerSettings mono8 = defaults, order12 = defaults, hann = defaults, blackman = defaults;
    mono8.rate = 22050;
    mono8.channels = 1;
    mono8.bits = 8;
    order12.windowing = wtNone;
    order12.order = 12;
    hann.windowing = wtHann;
    hann.shiftRatio = 4;
    blackman.windowing = wtBlackman;
    blackman.shiftRatio = 1;
    return {
        toneCase("harmonic A3", defaults, {110.0, 6, 0.8}),
        toneCase("harmonic low E", defaults, {82.41, 5, 0.5}),
        toneCase("detuned A3", defaults, {113.3, 5, 0.5}),
        toneCase("harmonic D4", defaults, {293.66, 6, 0.8}),
        toneCase("A3 in noise", defaults, {110.0, 6, 0.8, 0.1}),
        toneCase("8-bit mono G3", mono8, {196.0, 6, 0.8}),
        toneCase("unwindowed, order 12", order12, {147.0, 4, 0.5}),
        toneCase("Hann, shift 4", hann, {98.0, 4, 0.5}),
        toneCase("Blackman, no overlap", blackman, {164.81, 6, 0.8}),
    };
}

// Notes across the instruments' range, in tune, 10 and 30 cents off.
std::vector<TAccuracyCase> rangeTones() {
    const struct {
        const char* name;
        double frequency;
    } notes[] = {{"E1", 41.2034},  {"A1", 55.0},     {"E2", 82.4069},  {"A2", 110.0}, {"D3", 146.8324},
                 {"G3", 195.9977}, {"B3", 246.9417}, {"E4", 329.6276}, {"A4", 440.0}, {"E5", 659.2551}};
    std::vector<TAccuracyCase> cases;
    for (const auto& note : notes)
        for (int cents : {0, 10, -10, 30, -30}) {
            char what[40];
            std::snprintf(what, sizeof what, "%s %+d cents", note.name, cents);
            cases.push_back(
                toneCase(what, TTunerSettings(), {note.frequency * std::pow(2.0, cents / 1200.0), 6, 0.5}));
        }
    return cases;
}

}  // namespace

int main() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::printf("order      N  median_ms  seconds_between_frames  core_percent\n");
    for (int order = 12; order <= 15; ++order) {
        TTunerSettings settings;
        settings.order = order;
        settings.ringSize = 4 << order;
        RTTunerWorkspace workspace(settings, nullptr, nullptr);
        const int n = workspace.getN();
        const int rate = workspace.getSettings().rate;
        const int hop = n / workspace.getSettings().shiftRatio;
        long long phase = 0;
        std::vector<uint8_t> bytes = toneBytes(rate, n, phase);
        workspace.feedSamples(bytes.data(), static_cast<int>(bytes.size()));

        std::vector<double> costs;
        float lastFrequency = 0;
        while (static_cast<int>(costs.size()) < FramesPerOrder) {
            bytes = toneBytes(rate, hop, phase);
            workspace.feedSamples(bytes.data(), static_cast<int>(bytes.size()));
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            const bool analysed = workspace.analyseFrame();
            QueryPerformanceCounter(&end);
            if (!analysed) continue;
            costs.push_back(1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart);
            lastFrequency = workspace.getDetection().frequency;
        }
        std::nth_element(costs.begin(), costs.begin() + costs.size() / 2, costs.end());
        const double median = costs[costs.size() / 2];
        const double interval = static_cast<double>(hop) / rate;
        std::printf("%5d %6d %10.3f %23.4f %13.4f   (detected %.2f Hz)\n", order, n, median, interval,
                    100.0 * median / 1000.0 / interval, lastFrequency);
    }
    reportAccuracy("accuracy on the analysis tests' tones", testTones());
    reportAccuracy("accuracy from E1 to E5", rangeTones());

    // The analysis tests' tables of harmonic tones and plucked strings.
    std::vector<TAccuracyCase> harmonic, plucked;
    for (const tones::THarmonicCase& c : tones::harmonicRange())
        harmonic.push_back(toneCase(c.what, TTunerSettings(), c.tone));
    for (const tones::TPluckCase& c : tones::pluckedStrings())
        plucked.push_back({c.what, TTunerSettings(), c.pluck.frequency,
                           [c](int rate, int count) { return c.render(rate, count); }});
    reportAccuracy("accuracy on the analysis tests' harmonic tones, E1 to E6", harmonic);
    reportAccuracy("accuracy on the analysis tests' plucked strings", plucked);
    return 0;
}
