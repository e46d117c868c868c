// The tables of tones that the analysis tests read and the analysis
// benchmark measures: steady harmonic tones across the range, and plucked
// strings of the program's instruments.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/NoteTable.h"
#include "tests/core/SyntheticSound.h"

namespace tones {

inline double detuned(double frequency, int cents) { return frequency * std::pow(2.0, cents / 1200.0); }

inline std::string centsText(int cents) {
    return cents == 0 ? std::string("in tune") : (cents > 0 ? "+" : "") + std::to_string(cents) + " cents";
}

struct THarmonicCase {
    std::string what;
    synth::TTone tone;
};

// Every E from the bass's lowest string to two octaves above the guitar's
// highest, in tune, 10 and 30 cents off, so that most lie between bins (E1
// falls at 30.6 bins, below the band: it is found through its harmonics);
// notes between them; and tones past two thirds of the band's top, whose
// third harmonic lies above it: all with eight harmonics. Then tones whose
// partials make the decision's corrections work: few harmonics, whose
// spectrum leaks between them; the bass's low E with six; and twelve
// partials as strong as the fundamental, whose strongest product lies at
// the fourth harmonic.
inline std::vector<THarmonicCase> harmonicRange() {
    std::vector<THarmonicCase> cases;
    const auto add = [&](const char* note, int cents, int harmonics, bool equalPartials = false) {
        synth::TTone tone{detuned(parseNote(note).frequency, cents), harmonics, 0.5};
        tone.equalPartials = equalPartials;
        std::string what = std::string(note) + " " + centsText(cents);
        if (harmonics != 8)
            what += ", " + std::to_string(harmonics) + (equalPartials ? " equal partials" : " harmonics");
        cases.push_back({what, tone});
    };
    for (const char* note : {"E1", "E2", "E3", "E4", "E5", "E6"})
        for (int cents : {0, 10, -10, 30, -30}) add(note, cents, 8);
    const struct {
        const char* note;
        int cents;
    } between[] = {{"A2", -10}, {"F2", 30}, {"A3", -30}, {"D3", 10}, {"G3", 30}, {"B4", -10}, {"A5", 30}};
    for (const auto& b : between) add(b.note, b.cents, 8);
    for (double frequency : {670.0, 685.0, 800.0})
        cases.push_back({std::to_string(frequency) + " Hz", {frequency, 8, 0.5}});
    for (int harmonics : {3, 4, 5}) add("F2", 30, harmonics);
    add("E1", -30, 6);
    add("E4", 30, 12, true);
    add("E4", -30, 12, true);
    add("D4", 0, 12, true);
    return cases;
}

struct TPluckCase {
    std::string what;
    synth::TPluck pluck;
    synth::TPluck along;  // another string ringing with it; frequency 0 for none

    std::vector<double> render(int rate, int count) const {
        std::vector<double> samples = synth::renderPluck(pluck, rate, count);
        if (along.frequency > 0) {
            const std::vector<double> other = synth::renderPluck(along, rate, count);
            for (int i = 0; i < count; ++i) samples[i] += other[i];
        }
        return samples;
    }
};

// The strings of the program's instruments from E1 to E5, plucked, in tune
// and 10 and 30 cents off: partials and their decay as each instrument has
// them, and always a fundamental weaker than the second partial; and the
// guitar's top string with an open low string ringing along.
inline std::vector<TPluckCase> pluckedStrings() {
    const struct {
        const char* instrument;
        std::vector<const char*> strings;
        int partials;
        double fundamental, position, decay;
    } instruments[] = {
        {"bass", {"E1", "A2", "D2", "G2"}, 12, 0.3, 0.18, 3.0},
        {"guitar", {"E2", "A3", "D3", "G3", "B4", "E4"}, 10, 0.4, 0.13, 2.0},
        {"ukulele", {"G4", "C4", "A5"}, 6, 0.6, 0.22, 1.0},
        {"violin", {"D4", "E5"}, 8, 0.5, 0.16, 0.8},
    };
    std::vector<TPluckCase> cases;
    for (const auto& i : instruments)
        for (const char* string : i.strings)
            for (int cents : {0, 10, -10, 30, -30}) {
                synth::TPluck pluck;
                pluck.frequency = detuned(parseNote(string).frequency, cents);
                pluck.partials = i.partials;
                pluck.fundamental = i.fundamental;
                pluck.position = i.position;
                pluck.decay = i.decay;
                cases.push_back(
                    {std::string(i.instrument) + " " + string + " " + centsText(cents), pluck, {}});
            }
    // The guitar's top string with the low E ringing along at a tenth of its
    // strength, as an open low string does: its octave, E3, lies at about
    // half the top string's bin.
    for (int cents : {0, 10, -10, 30, -30}) {
        synth::TPluck top;
        top.frequency = detuned(parseNote("E4").frequency, cents);
        top.partials = 10;
        top.fundamental = 0.4;
        synth::TPluck low = top;
        low.frequency = parseNote("E2").frequency;
        low.amplitude = top.amplitude / 10;
        cases.push_back({"guitar E4 " + centsText(cents) + ", E2 ringing along", top, low});
    }
    return cases;
}

}  // namespace tones
