// TMidiGen, the non-visual component that plays a note (or a short
// list of notes) through the MIDI stream interface of winmm. A play is built
// as one buffer of timed short events -- controller settings, program
// change, note on, an optional pitch-bend sweep, note off -- queued on a
// stream of the MIDI mapper at 50 ticks per quarter note. The stream's
// notifications reach a hidden window of the component on the
// user-interface thread; from them it replays the buffer for the requested
// number of loops and closes the stream at the end.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <vector>

#include "player/MidiStreamHandle.h"
#include "vcl/Classes.h"
#include "vcl/Messages.h"

enum TMGNote { mgC, mgCsharp, mgD, mgDsharp, mgE, mgF, mgFsharp, mgG, mgGsharp, mgA, mgAsharp, mgB };
const TEnumInfo& EnumInfoOf(TMGNote);

enum TMGChannel {
    mgCh01,
    mgCh02,
    mgCh03,
    mgCh04,
    mgCh05,
    mgCh06,
    mgCh07,
    mgCh08,
    mgCh09,
    mgCh10,
    mgCh11,
    mgCh12,
    mgCh13,
    mgCh14,
    mgCh15,
    mgCh16,
};
const TEnumInfo& EnumInfoOf(TMGChannel);

// The 128 General MIDI programs, then the 47 percussion sounds of keys 35
// to 81 (value - 93 is the key).
enum TMGInstrument {
    mgAcousticGrandPiano,
    mgBrightAcousticPiano,
    mgElectricGrandPiano,
    mgHonkyTonkPiano,
    mgElectricPiano1,
    mgElectricPiano2,
    mgHarpsichord,
    mgClavinet,
    mgCelesta,
    mgGlockenspiel,
    mgMusicBox,
    mgVibraphone,
    mgMarimba,
    mgXylophone,
    mgTubularBells,
    mgDulcimer,
    mgDrawbarOrgan,
    mgPercussiveOrgan,
    mgRockOrgan,
    mgChurchOrgan,
    mgReedOrgan,
    mgAccordion,
    mgHarmonica,
    mgTangoAccordion,
    mgAcousticNylonGuitar,
    mgAcousticSteelGuitar,
    mgJazzElectricGuitar,
    mgCleanElectricGuitar,
    mgMutedElectricGuitar,
    mgOverdrivenGuitar,
    mgDistortionGuitar,
    mgGuitarHarmonics,
    mgAcousticBass,
    mgFingeredElectricBass,
    mgPickedElectricBass,
    mgFretlessBass,
    mgSlapBass1,
    mgSlapBass2,
    mgSynthBass1,
    mgSynthBass2,
    mgViolin,
    mgViola,
    mgCello,
    mgContrabass,
    mgTremoloStrings,
    mgPizzicatoStrings,
    mgOrchestralHarp,
    mgTimpani,
    mgStringEnsemble1,
    mgStringEnsemble2,
    mgSynthStrings1,
    mgSynthStrings2,
    mgChoirAahs,
    mgVoiceOohs,
    mgSynthVoice,
    mgOrchestraHit,
    mgTrumpet,
    mgTrombone,
    mgTuba,
    mgMutedTrumpet,
    mgFrenchHorn,
    mgBrassSection,
    mgSynthBrass1,
    mgSynthBrass2,
    mgSopranoSax,
    mgAltoSax,
    mgTenorSax,
    mgBaritoneSax,
    mgOboe,
    mgEnglishHorn,
    mgBassoon,
    mgClarinet,
    mgPiccolo,
    mgFlute,
    mgRecorder,
    mgPanFlute,
    mgBlownBottle,
    mgShakuhachi,
    mgWhistle,
    mgOcarina,
    mgSquareLead,
    mgSawtoothLead,
    mgCalliopeLead,
    mgChiffLead,
    mgCharangLead,
    mgVoiceLead,
    mgFifthsLead,
    mgBassandLead,
    mgNewAgePad,
    mgWarmPad,
    mgPolySynthPad,
    mgChoirPad,
    mgBowedPad,
    mgMetallicPad,
    mgHaloPad,
    mgSweepPad,
    mgSynthFXRain,
    mgSynthFXSoundtrack,
    mgSynthFXCrystal,
    mgSynthFXAtmosphere,
    mgSynthFXBrightness,
    mgSynthFXGoblins,
    mgSynthFXEchoes,
    mgSynthFXSciFi,
    mgSitar,
    mgBanjo,
    mgShamisen,
    mgKoto,
    mgKalimba,
    mgBagpipe,
    mgFiddle,
    mgShanai,
    mgTinkleBell,
    mgAgogo,
    mgSteelDrums,
    mgWoodblock,
    mgTaikoDrum,
    mgMelodicTom,
    mgSynthDrum,
    mgReverseCymbal,
    mgGuitarFretNoise,
    mgBreathNoise,
    mgSeashore,
    mgBirdTweet,
    mgTelephoneRing,
    mgHelicopter,
    mgApplause,
    mgGunshot,
    mgAcousticBassDrum,
    mgBassDrum1,
    mgSideStick,
    mgAcousticSnare,
    mgHandClap,
    mgElectricSnare,
    mgLowFloorTom,
    mgClosedHiHat,
    mgHighFloorTom,
    mgPedalHiHat,
    mgLowTom,
    mgOpenHiHat,
    mgLowMidTom,
    mgHiMidTom,
    mgCrashCymbal1,
    mgHighTom,
    mgRideCymbal1,
    mgChineseCymbal,
    mgRideBell,
    mgTambourine,
    mgSplashCymbal,
    mgCowbell,
    mgCrashCymbal2,
    mgVibraslap,
    mgRideCymbal2,
    mgHiBongo,
    mgLowBongo,
    mgMuteHiConga,
    mgOpenHiConga,
    mgLowConga,
    mgHighTimbale,
    mgLowTimbale,
    mgHighAgogo,
    mgLowAgogo,
    mgCabasa,
    mgMaracas,
    mgShortWhistle,
    mgLongWhistle,
    mgShortGuiro,
    mgLongGuiro,
    mgClaves,
    mgHiWoodBlock,
    mgLowWoodBlock,
    mgMuteCuica,
    mgOpenCuica,
    mgMuteTriangle,
    mgOpenTriangle,
};
const TEnumInfo& EnumInfoOf(TMGInstrument);

// One entry of the note list that PlayNote and PlayString build.
enum TMGItemKind { mgProgramChange, mgNoteOn, mgNoteOff };
struct TMGNoteItem {
    uint32_t Time;  // absolute ticks from the start
    TMGItemKind Kind;
    int Value;    // program, MIDI note number or TMGInstrument value
    int Channel;  // 0..15
};

class TMidiGen : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TMidiGen(TComponent* AOwner);
    ~TMidiGen() override;

    // Plays Note + 12 x Octave with the current properties. False when the
    // play cannot start: no device, the previous play not started yet,
    // another instance owning the MIDI stream, or a device call failing.
    bool Play();
    bool PlayNote(int note);
    // Plays a note list: items "time;note;duration" separated by commas.
    // time is ticks after the previous sounding item, note is a letter note
    // ("C", "F#3", "B-"), "N" and a MIDI note number or "I" and a
    // TMGInstrument value (a program change); left-out fields repeat the
    // last time, octave and duration given.
    bool PlayString(const AnsiString& text);
    // Ends the play: at once when its first event has sounded, else at the
    // end of the current pass. The stream then closes through its
    // notifications.
    void Stop();
    // Whether a MIDI output device can be opened (true while playing).
    bool MidiAvailable();
    // Chooses the output device for later plays (-1 is the MIDI mapper);
    // answers whether it exists.
    bool SetDevice(UINT id);

    int Volume() const { return volume_; }
    void SetVolume(int value);
    int Pan() const { return pan_; }
    void SetPan(int value);
    int Reverb() const { return reverb_; }
    void SetReverb(int value);
    int Chorus() const { return chorus_; }
    void SetChorus(int value);
    bool Sustain() const { return sustain_; }
    void SetSustain(bool value) { sustain_ = value; }
    int Modulation() const { return modulation_; }
    void SetModulation(int value);
    // Target of the pitch-bend sweep in tenths of a semitone.
    int PitchBend() const { return pitchBend_; }
    void SetPitchBend(int value);
    int PBDelay() const { return pbDelay_; }
    void SetPBDelay(int value);
    int PBDuration() const { return pbDuration_; }
    void SetPBDuration(int value);
    // Note length in stream ticks (10 ms each at the stream's tempo).
    uint32_t Duration() const { return duration_; }
    void SetDuration(uint32_t value) { duration_ = value; }
    TMGNote Note() const { return note_; }
    void SetNote(TMGNote value);
    int Octave() const { return octave_; }
    void SetOctave(int value);
    TMGInstrument Instrument() const { return instrument_; }
    void SetInstrument(TMGInstrument value);
    TMGChannel Channel() const { return channel_; }
    void SetChannel(TMGChannel value);
    // Passes of the event buffer; 0 repeats it until Stop.
    uint32_t Loops() const { return loops_; }
    void SetLoops(uint32_t value) { loops_ = value; }
    // From the stream's opening to its closing.
    bool IsPlaying() const { return isPlaying_; }

    // How long a wait for a stream notification lasts before the component
    // gives up on the device and closes the stream itself.
    static constexpr DWORD NotificationTimeoutMs = 3000;

private:
    static void Publish(TClassInfo& info);

    bool designing() const { return ComponentState().Contains(csDesigning); }
    bool StartCheck();
    bool Fail();
    bool PlayData(bool sweepAllowed, std::vector<TMGNoteItem> items);
    bool ExtractNotes(const AnsiString& text, std::vector<TMGNoteItem>& items) const;
    void BuildEvents(const std::vector<TMGNoteItem>& items, bool sweep);
    void AppendEvent(uint32_t delta, int status, int channel, int data1, int data2);
    uint32_t AppendSweep(uint32_t noteOffDelta, int channel);
    bool StartStream();
    void OnDone();
    void EndPlay();
    void WaitForClose();
    void CloseStreamNow();
    void MarkClosed();
    void FreeEvents();
    void WndProc(TMessage& Message);

    int volume_ = 100;
    int pan_ = 0;
    int reverb_ = 0;
    int chorus_ = 0;
    bool sustain_ = false;
    int modulation_ = 0;
    int pitchBend_ = 0;
    int pbDelay_ = 0;
    int pbDuration_ = 100;
    uint32_t duration_ = 50;
    TMGNote note_ = mgC;
    int octave_ = 4;
    TMGInstrument instrument_ = mgAcousticGrandPiano;
    TMGChannel channel_ = mgCh01;
    uint32_t loops_ = 1;
    bool isPlaying_ = false;

    // The play's stream, held from its open until its close has ended.
    TMidiStreamHandle stream_;
    UINT deviceId_ = MIDI_MAPPER;
    // Stream events of 12 bytes each: delta time, stream id 0, event word.
    std::vector<DWORD> events_;
    MIDIHDR header_{};
    bool headerPrepared_ = false;
    int id_;
    int activeChannel_ = 0;
    bool open_ = false;
    bool started_ = false;
    uint32_t remaining_ = 0;
    bool ready_ = true;
    HWND window_ = nullptr;
};
