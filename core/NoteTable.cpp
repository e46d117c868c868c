// The equal-tempered note table and the ways a note is written.
#include "core/NoteTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vcl/SysUtils.h"

namespace {

// Two characters per semitone above A: the letter, then '#', 'b' or a blank.
const char SharpNames[] = "A A#B C C#D D#E F F#G G#";
// This has the same cell layout as SharpNames, so semitone 1 reads "Bb" here and "A#" there, and
// both tables hold the same natural cells.
const char FlatNames[] = "A BbB C DbD EbE F GbG Ab";

// There is no range check, so semitone must be 0..11; every caller gets it from a non-negative
// index % 12 or from a 0..11 loop.
const char* cellOf(const char* names, int semitone) { return names + 2 * semitone; }

// An octave number this large names no note; stopping there keeps the
// index arithmetic far from overflow.
constexpr int MaxParsedOctave = 99999;

}  // namespace

void TNoteInfo::setIndex(int newIndex) {
    *this = TNoteInfo();
    index = newIndex;
    if (newIndex < 0 || newIndex >= NoteCount) return;
    const int semitone = newIndex % 12;
    const char* sharp = cellOf(SharpNames, semitone);
    // A blank second character marks a natural. For index 25, semitone 1 reads "A#" and "Bb", so
    // sharpLetter is A, flatLetter is B and octave is 2.
    if (sharp[1] == ' ') {
        naturalLetter = sharp[0];
    } else {
        hasAccidental = 1;
        sharpLetter = sharp[0];
        flatLetter = cellOf(FlatNames, semitone)[0];
    }
    octave = static_cast<int8_t>(newIndex / 12);
}

int noteIndexOf(char letter, int octave, char accidental) {
    const char* names = accidental == 'b' ? FlatNames : SharpNames;
    for (int semitone = 0; semitone < 12; ++semitone) {
        const char* cell = cellOf(names, semitone);
        // Naturals match with accidental ' ' because their cells hold a blank. ('B', 2, 'b') finds
        // "Bb" and gives 25, while ('C', 2, 'b') finds no cell and gives -1. The octave is not
        // range-checked.
        if (cell[0] == letter && cell[1] == accidental) return octave * 12 + semitone;
    }
    return -1;
}

CNoteTable::CNoteTable() {
    int16_t sharpStep = 0, flatStep = 0;
    for (int i = 0; i < NoteCount; ++i) {
        if (i > 0) {
            const int semitone = i % 12, previous = (i - 1) % 12;
            // The step rises only where a letter differs from the previous semitone's letter. In
            // sharp spelling, indexes 0..4 give steps 0,0,1,2,2; in flat spelling they give
            // 0,1,1,2,3.
            sharpStep += cellOf(SharpNames, semitone)[0] != cellOf(SharpNames, previous)[0];
            flatStep += cellOf(FlatNames, semitone)[0] != cellOf(FlatNames, previous)[0];
        }
        // Index 119 gives 13.75 × 2^(119/12), about 13290 Hz, which is the highest frequency that
        // findNearestNote accepts.
        entries_[i] = {static_cast<int16_t>(i), sharpStep, flatStep,
                       baseFrequency_ * std::pow(2.0, i / 12.0)};
    }
    entries_[NoteCount] = {-1, 0, 0, 0.0};
}

const CNoteTable::TEntry& CNoteTable::getEntry(int index) const {
    return entries_[index >= 0 && index < NoteCount ? index : NoteCount];
}

int CNoteTable::getStaffStep(int index, bool sharp) const {
    const TEntry& e = getEntry(index);
    return sharp ? e.sharpStaffStep : e.flatStaffStep;
}

int CNoteTable::getNoteIndex(char letter, int octave, char accidental) const {
    return noteIndexOf(letter, octave, accidental);
}

int CNoteTable::findNearestNote(double f) const {
    const int last = NoteCount - 1;
    // Writing the test as !(f > 0) also rejects NaN.
    if (!(f > 0) || f > entries_[last].frequency) return -1;
    // Truncating drops less than one semitone, so the nearest note lies within k-1..k+1. For
    // example, 110 Hz gives 12 × log2(8), which is 36.
    const int k = static_cast<int>(12.0 * std::log(f / baseFrequency_) / std::log(2.0));
    auto distance = [&](int e) { return std::fabs(entries_[e].frequency - f) / f; };
    // At the ends the neighbour outward wins a tie; inside, the lower note.
    if (k <= 0) return distance(1) > distance(0) ? 0 : 1;
    if (k >= last) return distance(last) > distance(last - 1) ? last - 1 : last;
    // Because the comparison is strict, the lower index wins a tie.
    int best = k - 1;
    for (int e = k; e <= k + 1; ++e)
        if (distance(e) < distance(best)) best = e;
    return best;
}

const CNoteTable& NoteTable() {
    // The function-local static is built on the first call, so the 120 pow calls run once per
    // process.
    static const CNoteTable table;
    return table;
}

int leadingDecimal(const AnsiString& text, int limit) {
    int value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = static_cast<int>(std::min<int64_t>(value * 10LL + (text[i] - '0'), limit));
    return value;
}

TParsedNote parseNote(const AnsiString& text) {
    struct TSyllable {
        const char* text;
        char letter;
    };
    static const TSyllable Syllables[] = {{"DO", 'C'}, {"RE", 'D'}, {"MI", 'E'}, {"FA", 'F'},
                                          {"LA", 'A'}, {"SI", 'B'}, {"SOL", 'G'}};
    // The entries are ordered A to G so that letter - 'A' selects the syllable.
    static const char* const SyllableOfLetter[] = {"La", "Si", "Do", "R\xE9", "Mi", "Fa", "Sol"};

    TParsedNote note;
    const AnsiString t = UpperCase(Trim(text));
    char letter = 0;
    AnsiString rest;
    for (const TSyllable& s : Syllables) {
        const size_t n = std::strlen(s.text);
        if (t.compare(0, n, s.text) == 0) {
            letter = s.letter;
            rest = Trim(t.substr(n, 10));
            break;
        }
    }
    // This is reached only when no syllable matched, so "FA3" is read as F3 and not as F followed
    // by "A3".
    if (!letter && !t.empty() && t[0] >= 'A' && t[0] <= 'G') {
        letter = t[0];
        rest = Trim(t.substr(1, 10));
    }
    if (!letter) return note;

    char accidental = ' ';
    // After UpperCase a flat appears as 'B', so "Bb2" arrives as "BB2": letter B, then a flat,
    // giving index 25.
    if (!rest.empty() && (rest[0] == '#' || rest[0] == 'B')) {
        accidental = rest[0] == '#' ? '#' : 'b';
        rest = Trim(rest.substr(1));
    }
    const int octave = leadingDecimal(rest, MaxParsedOctave);

    note.syllable = SyllableOfLetter[letter - 'A'];
    note.letter = AnsiString(1, letter);
    note.accidental = AnsiString(1, accidental);
    note.octave = octave;
    // An unspellable pair such as E# gives -1, and getEntry then yields frequency 0.
    note.index = NoteTable().getNoteIndex(letter, octave, accidental);
    note.frequency = NoteTable().getEntry(note.index).frequency;
    return note;
}

double CHarmonicScale::frequencies[12];
double CHarmonicScale::semitoneRatio;
int CHarmonicScale::naturalOffsets[7];

CHarmonicScale::CHarmonicScale() {
    // The lambda runs once per process, on the first construction; later constructions leave the
    // shared arrays untouched.
    static const bool filled = [] {
        semitoneRatio = std::pow(2.0, 1.0 / 12.0);
        // For example, i = 3 gives 55 × 2^(1/4), about 65.41 Hz.
        for (int i = 0; i < 12; ++i) frequencies[i] = 55.0 * std::pow(2.0, i / 12.0);
        const int offsets[7] = {0, 2, 3, 5, 7, 8, 10};
        std::memcpy(naturalOffsets, offsets, sizeof offsets);
        return true;
    }();
    (void)filled;
}
