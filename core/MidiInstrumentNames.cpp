/*
 * Provides a fixed table of 175 instrument names, where each name's position is the instrument's
 * value, and a lookup that turns a name back into that value. The table is constant data with no
 * other state, so lookups need no setup and may run in any order. matchMidiInstrument walks the
 * table from index 0 and stops at the first entry equal to the name without regard to case. Its
 * cost therefore grows with the index found, and an unknown name costs all 175 comparisons.
 */
#include "core/MidiInstrumentNames.h"

#include "vcl/SysUtils.h"

// Position is meaning here: entry i is value i, so inserting or removing a name shifts the value
// of every later entry. For example, AcousticBassDrum is 128 only because exactly 128 programs
// come before it.
const char* const MidiInstrumentNames[MidiInstrumentCount] = {
    // Programs 0..127
    "AcousticGrandPiano", "BrightAcousticPiano", "ElectricGrandPiano", "HonkyTonkPiano",
    "ElectricPiano1", "ElectricPiano2", "Harpsichord", "Clavinet", "Celesta", "Glockenspiel",
    "MusicBox", "Vibraphone", "Marimba", "Xylophone", "TubularBells", "Dulcimer", "DrawbarOrgan",
    "PercussiveOrgan", "RockOrgan", "ChurchOrgan", "ReedOrgan", "Accordion", "Harmonica",
    "TangoAccordion", "AcousticNylonGuitar", "AcousticSteelGuitar", "JazzElectricGuitar",
    "CleanElectricGuitar", "MutedElectricGuitar", "OverdrivenGuitar", "DistortionGuitar",
    "GuitarHarmonics", "AcousticBass", "FingeredElectricBass", "PickedElectricBass",
    "FretlessBass", "SlapBass1", "SlapBass2", "SynthBass1", "SynthBass2", "Violin", "Viola",
    "Cello", "Contrabass", "TremoloStrings", "PizzicatoStrings", "OrchestralHarp", "Timpani",
    "StringEsemble1", "StringEnsemble2", "SynthStrings1", "SynthStrings2", "ChoirAahs",
    "VoiceOohs", "SynthVoice", "OrchestraHit", "Trumpet", "Trombone", "Tuba", "MutedTrumpet",
    "FrenchHorn", "BrassSection", "SynthBrass1", "SynthBrass2", "SopranoSax", "AltoSax",
    "TenorSax", "BaritoneSax", "Oboe", "EnglishHorn", "Bassoon", "Clarinet", "Piccolo", "Flute",
    "Recorder", "PanFlute", "BlownBottle", "Shakuhachi", "Whistle", "Ocarina", "SquareLead",
    "SawtoothLead", "CalliopeLead", "ChiffLead", "CharangLead", "VoiceLead", "FifthsLead",
    "BassandLead", "NewAgePad", "WarmPad", "PolySynthPad", "ChoirPad", "BowedPad", "MetallicPad",
    "HaloPad", "SweepPad", "SynthFXRain", "SynthFXSoundtrack", "SynthFXCrystal",
    "SynthFXAtmosphere", "SynthFXBrightness", "SynthFXGoblins", "SynthFXEchoes", "SynthFXSciFi",
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai", "TinkleBell",
    "Agogo", "SteelDrums", "Woodblock", "TaikoDrum", "MelodicTom", "SynthDrum", "ReverseCymbal",
    "GuitarFretNoise", "BreathNoise", "Seashore", "BirdTweet", "TelephoneRing", "Helicopter",
    "Applause", "Gunshot",
    // Percussion sounds 128..174
    "AcousticBassDrum", "BassDrum1", "SideStick", "AcousticSnare", "HandClap", "ElectricSnare",
    "LowFloorTom", "ClosedHiHat", "HighFloorTom", "PedalHiHat", "LowTom", "OpenHiHat", "LowMidTom",
    "HiMidTom", "CrashCymbal1", "HighTom", "RideCymbal1", "ChineseCymbal", "RideBell",
    "Tambourine", "SplashCymbal", "Cowbell", "CrashCymbal2", "Vibraslap", "RideCymbal2", "HiBongo",
    "LowBongo", "MuteHiConga", "OpenHiConga", "LowConga", "HighTimbale", "LowTimbale", "HighAgogo",
    "LowAgogo", "Cabasa", "Maracas", "ShortWhistle", "LongWhistle", "ShortGuiro", "LongGuiro",
    "Claves", "HiWoodBlock", "LowWoodBlock", "MuteCuica", "OpenCuica", "MuteTriangle",
    "OpenTriangle",
};

int matchMidiInstrument(const AnsiString& name) {
    // The whole name is compared, so a prefix or a name with extra blanks does not match. "violin"
    // finds entry 40, while "Violin " finds none.
    for (int i = 0; i < MidiInstrumentCount; ++i)
        if (SameText(name, MidiInstrumentNames[i]))
            return i;
    // -1 lies outside 0..174, so a caller must test for it before using the result as an index
    // into MidiInstrumentNames.
    return -1;
}
