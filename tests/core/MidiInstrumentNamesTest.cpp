// The General MIDI instrument names and their match by name.
#include <gtest/gtest.h>

#include "core/MidiInstrumentNames.h"

namespace {

// Matching ignores case but keeps the table's own spellings, so StringEsemble1 matches 48 and
// StringEnsemble1 matches nothing. The empty name matches nothing, and the names after GunShot
// (127) continue from 128 to 174.
TEST(MidiNames, MatchIgnoresCaseAndKeepsTheTableSpelling) {
    struct {
        const char* name;
        int value;
    } const cases[] = {{"acousticgrandpiano", 0},
                       {"StringEsemble1", 48},
                       {"STRINGENSEMBLE2", 49},
                       {"StringEnsemble1", -1},
                       {"", -1},
                       {"Violin", 40},
                       {"GunShot", 127},
                       {"AcousticBassDrum", 128},
                       {"opentriangle", 174}};
    for (const auto& c : cases) EXPECT_EQ(matchMidiInstrument(c.name), c.value) << c.name;
    // Every table name maps back to its own index.
    for (int i = 0; i < MidiInstrumentCount; ++i)
        EXPECT_EQ(matchMidiInstrument(MidiInstrumentNames[i]), i) << MidiInstrumentNames[i];
}

}  // namespace
