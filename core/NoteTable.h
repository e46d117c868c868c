// The equal-tempered note table of the tuner and the ways a note is written.
//
// Notes are indexes into one table of 120 semitones from A0 = 13.75 Hz.
// Octave numbers change at A, not at C: index = octave x 12 + semitones above
// A, so A2 (index 24) is 55 Hz, E2 (31) 82.41 Hz, A3 (36) 110 Hz and C3 (39)
// 130.81 Hz lies above A3.
#pragma once

#include <cstdint>

#include "vcl/System.h"

constexpr int NoteCount = 120;
constexpr double NoteBaseFrequency = 13.75;

// How one note index is written: natural letter, or sharp and flat letters.
struct TNoteInfo {
    int32_t index = -1;  // -1: no note
    uint8_t hasAccidental = 0;
    char flatLetter = 0;     // B for A#/Bb; 0 for a natural note
    char sharpLetter = 0;    // A for A#/Bb; 0 for a natural note
    char naturalLetter = 0;  // 0 for an accidental
    int8_t octave = 0;       // index div 12

    TNoteInfo() = default;
    explicit TNoteInfo(int index) { setIndex(index); }
    // An index outside the table keeps only the index: no letters, octave 0.
    void setIndex(int index);
};

// The index of letter + accidental ('#', 'b' or ' ') in octave, or -1 when
// no such note is spelt (B#, Cb, E#, Fb, other letters).
int noteIndexOf(char letter, int octave, char accidental);

class CNoteTable {
public:
    struct TEntry {
        int16_t index;
        int16_t sharpStaffStep;  // letter changes from index 0, sharp spelling
        int16_t flatStaffStep;   // the same in flat spelling
        double frequency;
    };

    CNoteTable();

    // The nearest note to frequency by relative distance, or -1 when the
    // frequency is not positive or above the table's last note.
    int findNearestNote(double frequency) const;
    int getNoteIndex(char letter, int octave, char accidental) const;
    // An index outside 0..119 gives the no-note entry (index -1, 0 Hz).
    const TEntry& getEntry(int index) const;
    int getStaffStep(int index, bool sharp) const;

private:
    double baseFrequency_ = NoteBaseFrequency;
    TEntry entries_[NoteCount + 1];  // the last one is the no-note entry
};

// The one note table of the process.
const CNoteTable& NoteTable();

// A parsed note text. A text that names no note (empty, unknown letter,
// unspellable accidental) gives index -1 and frequency 0.
struct TParsedNote {
    AnsiString syllable;          // "Do" .. "Si" ("R\xE9" for D, ANSI); "" without a letter
    AnsiString letter;            // "A" .. "G"; "" without a letter
    AnsiString accidental = " ";  // "#", "b" or " "
    int octave = 0;
    double frequency = 0;
    int index = -1;
};

// Parses a note text: a letter A..G or a French syllable (Do Re Mi Fa Sol La
// Si), an optional '#' or 'b', and an octave number, in any case and with
// blanks between, such as "E2", "f#3", "Sol 3", "Bb2".
TParsedNote parseNote(const AnsiString& text);

// The decimal number that text starts with (0 when none), at most limit so
// that a long run of digits cannot overflow.
int leadingDecimal(const AnsiString& text, int limit);

// Twelve semitone frequencies from A 55 Hz, the semitone ratio and the
// natural notes' offsets from A, filled once per process.
class CHarmonicScale {
public:
    CHarmonicScale();

    static double frequencies[12];
    static double semitoneRatio;
    static int naturalOffsets[7];
};
