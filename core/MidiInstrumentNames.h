// The General MIDI instrument names that description files use for ear mode,
// and the name-to-value match shared by the tuning core and the note player.
#pragma once

#include "vcl/System.h"

constexpr int MidiInstrumentCount = 175;

// Index i is the value of instrument i: the 128 General MIDI programs, then
// the 47 percussion sounds. Entry 48 is spelt "StringEsemble1": description
// files rely on that spelling.
extern const char* const MidiInstrumentNames[MidiInstrumentCount];

// The index of name in MidiInstrumentNames, compared without regard to case;
// -1 when the name is unknown.
int matchMidiInstrument(const AnsiString& name);
