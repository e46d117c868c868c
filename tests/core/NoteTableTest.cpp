// The note table, note records and note-text parsing.
#include <gtest/gtest.h>

#include <cmath>

#include "core/NoteTable.h"

namespace {

// Fetched once and shared by every test here.
const CNoteTable& table = NoteTable();

// Index 0 is 13.75 Hz, and each step multiplies by the twelfth root of 2, so 24 is two octaves up
// at 55 Hz and 60 is 440 Hz. Valid indexes run from 0 to 119; any other gives index -1 and
// frequency 0.
TEST(NoteTable, EntriesFollowEqualTemperamentFromA0) {
    struct {
        int index;
        double frequency;
    } const cases[] = {{0, 13.75},     {24, 55.0},  {31, 82.4069},  {36, 110.0},
                       {39, 130.8128}, {60, 440.0}, {119, 13289.75}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.getEntry(c.index).index, c.index);
        EXPECT_NEAR(table.getEntry(c.index).frequency, c.frequency, 1e-3) << c.index;
    }
    for (int outside : {-1, 120, -1000, 100000}) {
        EXPECT_EQ(table.getEntry(outside).index, -1);
        EXPECT_EQ(table.getEntry(outside).frequency, 0.0);
    }
}

// Counts letters from A0. Index 1 spelt A# is still letter A (step 0), but spelt Bb it is one
// letter on (step 1). Index 12 is A1, seven letters on. Indexes outside the table give 0.
TEST(NoteTable, StaffStepsCountLetterChangesInEachSpelling) {
    struct {
        int index, sharp, flat;
    } const cases[] = {{0, 0, 0},  {1, 0, 1},    {2, 1, 1},    {3, 2, 2},     {4, 2, 3},
                       {12, 7, 7}, {22, 13, 13}, {43, 25, 25}, {119, 69, 70}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.getStaffStep(c.index, true), c.sharp) << c.index;
        EXPECT_EQ(table.getStaffStep(c.index, false), c.flat) << c.index;
    }
}

// The boundary is the arithmetic midpoint: between 110 Hz (36) and about 116.54 Hz (37) it lies
// near 113.27, so 113.0 goes down and 113.3 goes up. Below index 0 a positive frequency gives 0,
// while zero, negatives and 13300 give -1.
TEST(NoteTable, NearestNote) {
    struct {
        double frequency;
        int expected;
    } const cases[] = {{440.0, 60},    {13.75, 0},  {82.41, 31}, {110.35, 36},
                       {113.0, 36},    {113.3, 37}, {5.0, 0},    {13289.75, 119},
                       {13200.0, 119}, {0.0, -1},   {-3.0, -1},  {13300.0, -1}};
    for (const auto& c : cases) EXPECT_EQ(table.findNearestNote(c.frequency), c.expected) << c.frequency;
}

// A frequency whose relative distance to entries a and a + 1 is exactly
// equal, or 0 when doubles cannot hold such a tie for that pair.
double exactTie(int a) {
    const double low = table.getEntry(a).frequency, high = table.getEntry(a + 1).frequency;
    double f = (low + high) / 2;
    for (int step = 0; step < 4; ++step, f = std::nextafter(f, high))
        if (std::fabs(low - f) / f == std::fabs(high - f) / f) return f;
    return 0;
}

// Only the first three ties found from index 30 upward are checked, and at least one must exist.
TEST(NoteTable, TiesGoUpwardAtTheBottomAndToTheLowerNoteInside) {
    const double bottom = exactTie(0);
    ASSERT_NE(bottom, 0.0);
    EXPECT_EQ(table.findNearestNote(bottom), 1);
    int tested = 0;
    for (int a = 30; a < 110 && tested < 3; ++a) {
        if (const double f = exactTie(a)) {
            EXPECT_EQ(table.findNearestNote(f), a) << f;
            ++tested;
        }
    }
    EXPECT_GT(tested, 0);
}

TEST(NoteInfo, LettersOfNaturalsAndAccidentals) {
    // Octave numbers change at A: index 31 is E2, seven steps above A2 at 24.
    const TNoteInfo a0(0);
    EXPECT_EQ(a0.naturalLetter, 'A');
    EXPECT_FALSE(a0.hasAccidental);
    const TNoteInfo aSharp(1);
    EXPECT_TRUE(aSharp.hasAccidental);
    EXPECT_EQ(aSharp.sharpLetter, 'A');
    EXPECT_EQ(aSharp.flatLetter, 'B');
    EXPECT_EQ(aSharp.naturalLetter, 0);
    const TNoteInfo e2(31);
    EXPECT_EQ(e2.naturalLetter, 'E');
    EXPECT_EQ(e2.octave, 2);
    // -1 and 120 lie outside the table.
    for (int none : {-1, 120}) {
        const TNoteInfo info(none);
        EXPECT_EQ(info.index, none);
        EXPECT_FALSE(info.hasAccidental);
        EXPECT_EQ(info.naturalLetter | info.sharpLetter | info.flatLetter, 0);
        EXPECT_EQ(info.octave, 0);
    }
    EXPECT_EQ(TNoteInfo().index, -1);
}

TEST(NoteInfo, IndexOfSpelledNotes) {
    // Octave blocks run from A to G#, so octave 2 holds 24 to 35. C3 (39) lies above A3 (36), and
    // Ab2 names the top of that block, 35, not the step below A2. B#, E#, Cb, Fb and a letter
    // outside A to G give -1.
    EXPECT_EQ(noteIndexOf('A', 2, 'b'), 35);  // Ab is G#2's index
    EXPECT_EQ(noteIndexOf('B', 2, 'b'), 25);
    EXPECT_EQ(noteIndexOf('C', 3, ' '), 39);
    for (char letter : {'B', 'E'}) EXPECT_EQ(noteIndexOf(letter, 2, '#'), -1);
    for (char letter : {'C', 'F'}) EXPECT_EQ(noteIndexOf(letter, 2, 'b'), -1);
    EXPECT_EQ(noteIndexOf('H', 2, ' '), -1);
}

// Accepts letters or syllables in any case, with spaces around and inside, and ignores trailing
// text. With no octave digits the octave is 0, so DO is index 3. E#2 and Fb2 keep their letter and
// accidental but get index -1.
TEST(ParseNote, LettersSyllablesAndAccidentals) {
    struct {
        const char* text;
        const char* letter;
        const char* accidental;
        int octave;
        int index;
        const char* syllable;
    } const cases[] = {
        {"E2", "E", " ", 2, 31, "Mi"},      {"f#3", "F", "#", 3, 45, "Fa"},
        {"Sol 3", "G", " ", 3, 46, "Sol"},  {"Bb2", "B", "b", 2, 25, "Si"},
        {"  bB 2 ", "B", "b", 2, 25, "Si"}, {"re2", "D", " ", 2, 29, "R\xE9"},
        {"DO", "C", " ", 0, 3, "Do"},       {"La3", "A", " ", 3, 36, "La"},
        {"MIb1", "E", "b", 1, 18, "Mi"},    {"SOLb2", "G", "b", 2, 33, "Sol"},
        {"Ab2", "A", "b", 2, 35, "La"},     {"A3 extra", "A", " ", 3, 36, "La"},
        {"E#2", "E", "#", 2, -1, "Mi"},     {"Fb2", "F", "b", 2, -1, "Fa"},
    };
    for (const auto& c : cases) {
        const TParsedNote note = parseNote(c.text);
        EXPECT_EQ(note.letter, c.letter) << c.text;
        EXPECT_EQ(note.accidental, c.accidental) << c.text;
        EXPECT_EQ(note.octave, c.octave) << c.text;
        EXPECT_EQ(note.index, c.index) << c.text;
        EXPECT_EQ(note.syllable, c.syllable) << c.text;
        // The frequency equals the table's entry for the index, which is 0 for index -1.
        EXPECT_EQ(note.frequency, table.getEntry(c.index).frequency) << c.text;
    }
    EXPECT_NEAR(parseNote("E2").frequency, 82.41, 0.005);
    EXPECT_NEAR(parseNote("A3").frequency, 110.0, 1e-9);
}

TEST(ParseNote, TextsThatNameNoNoteGiveNoNote) {
    // A10 names a real letter, but octave 10 puts it at index 120, outside the table, so texts
    // that keep a letter are checked only for their frequency.
    for (const char* text : {"", "   ", "H2", "x", "#3", "12", "\xE9", "C99999999999999999999", "A10"}) {
        const TParsedNote note = parseNote(text);
        EXPECT_EQ(note.frequency, 0.0) << text;
        if (note.letter.empty()) {
            EXPECT_EQ(note.index, -1) << text;
            EXPECT_EQ(note.syllable, "") << text;
        }
    }
    // A huge octave saturates instead of overflowing into a valid index.
    const TParsedNote huge = parseNote("C99999999999999999999");
    EXPECT_EQ(huge.letter, "C");
    // An index above 119, which the table maps to no frequency.
    EXPECT_GT(huge.index, 119);
}

}  // namespace
