// The MIDI note player: the exact stream it queues, the notifications that
// drive its loops, its refusals and its recovery from a silent device. A
// recorder stands in for the synthesiser; the no-device path runs on the
// real multimedia functions.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/Wait.h"
#include "tests/support/WinMMRecorder.h"
#include "core/MidiInstrumentNames.h"
#include "player/MidiNotePlayer.h"

bool operator==(const TRecordedEvent& a, const TRecordedEvent& b) {
    return a.Delta == b.Delta && a.StreamId == b.StreamId && a.Word == b.Word;
}

void PrintTo(const TRecordedEvent& e, std::ostream* os) {
    *os << "{delta " << e.Delta << ", id " << e.StreamId << ", word 0x" << std::hex << e.Word << std::dec
        << "}";
}

namespace {

constexpr int kDrums = 9;  // channel 10

TRecordedEvent Event(DWORD delta, int status, int data1, int data2 = 0) {
    return {delta, 0, static_cast<DWORD>(status | data1 << 8 | data2 << 16)};
}

// The controller block that opens every buffer, for channel ch with the
// default properties; only its first event asks for a callback.
std::vector<TRecordedEvent> Header(int ch) {
    const int cc = 0xB0 | ch, drums = 0xB0 | kDrums;
    std::vector<TRecordedEvent> events = {
        Event(0, cc, 121),       Event(0, drums, 121),   Event(0, cc, 100),      Event(0, cc, 101),
        Event(0, cc, 6, 12),     Event(0, cc, 100, 127), Event(0, cc, 101, 127), Event(0, cc, 10, 64),
        Event(0, drums, 10, 64), Event(0, cc, 1, 0),     Event(0, cc, 7, 127),   Event(0, drums, 7, 127),
        Event(0, cc, 64, 0),     Event(0, cc, 91, 0),    Event(0, cc, 93, 0),
    };
    events[0].Word |= MEVT_F_CALLBACK;
    return events;
}

// The events after the controller block.
std::vector<TRecordedEvent> Body(const std::vector<TRecordedEvent>& events) {
    return events.size() < 15 ? events : std::vector<TRecordedEvent>(events.begin() + 15, events.end());
}

class MidiGenTest : public ::testing::Test {
protected:
    // Plays and lets the stream run to its close.
    bool PlayAndWait() {
        const bool played = gen->Play();
        EXPECT_TRUE(PumpUntil([&] { return !gen->IsPlaying(); }));
        return played;
    }

    TWinMMRecorder rec;
    std::unique_ptr<TMidiGen> gen = std::make_unique<TMidiGen>(nullptr);
};

TEST_F(MidiGenTest, PlaysOneNoteAsOneBufferOfTimedShortEvents) {
    ASSERT_TRUE(PlayAndWait());
    std::vector<TRecordedEvent> expected = Header(0);
    expected.push_back(Event(0, 0xC0, mgAcousticGrandPiano));
    expected.push_back(Event(0, 0x90, 48, 127));  // C of octave 4
    expected.push_back(Event(50, 0x90, 48, 0));
    EXPECT_EQ(rec.Events(), expected);
    EXPECT_EQ(rec.TimeDivision, 50u);
    const std::vector<std::string> calls = {
        "midiOutOpen",    "midiOutClose",       "midiStreamOpen",
        "midiOutReset",   "midiStreamProperty", "midiOutPrepareHeader",
        "midiStreamOut",  "midiStreamRestart",  "midiOutUnprepareHeader",
        "midiStreamStop", "midiOutReset",       "midiStreamClose",
    };
    EXPECT_EQ(rec.Calls, calls);
    EXPECT_EQ(rec.Stream, nullptr);
}

TEST_F(MidiGenTest, PropertiesBecomeControllerValuesInPercentOf127) {
    const struct {
        const char* property;
        int value;
        int controller;
        int expected;
        bool drumsToo;  // channel 10 gets the same value
    } cases[] = {
        {"Pan", -100, 10, 1, true},     {"Pan", 0, 10, 64, true},      {"Pan", 100, 10, 127, true},
        {"Volume", 50, 7, 63, true},    {"Volume", 0, 7, 0, true},     {"Modulation", 100, 1, 127, false},
        {"Sustain", 1, 64, 127, false}, {"Reverb", 50, 91, 63, false}, {"Chorus", 99, 93, 125, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        TWinMMRecorder local;
        TMidiGen player(nullptr);
        SetOrdProp(&player, c.property, c.value);
        ASSERT_TRUE(player.Play());
        ASSERT_TRUE(PumpUntil([&] { return !player.IsPlaying(); }));
        int found = 0;
        for (const TRecordedEvent& e : local.Events()) {
            const int status = e.Word & 0xFF, controller = (e.Word >> 8) & 0x7F;
            if ((status == 0xB0 || status == (0xB0 | kDrums)) && controller == c.controller) {
                EXPECT_EQ((e.Word >> 16) & 0x7F, DWORD(c.expected));
                ++found;
            }
        }
        EXPECT_EQ(found, c.drumsToo ? 2 : 1);
    }
}

TEST_F(MidiGenTest, OutOfRangeValuesAreClampedSilently) {
    const struct {
        const char* property;
        int value;
        int stored;
    } cases[] = {
        {"Volume", 101, 100},    {"Volume", -1, 0},         {"Pan", -37, -37},     {"Pan", 101, 100},
        {"Pan", -101, -100},     {"Reverb", 200, 100},      {"Chorus", -5, 0},     {"Modulation", 150, 100},
        {"PitchBend", 121, 120}, {"PitchBend", -121, -120}, {"PBDelay", 101, 100}, {"PBDuration", -1, 0},
        {"Octave", 11, 10},      {"Octave", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        SetOrdProp(gen.get(), c.property, c.value);
        EXPECT_EQ(GetOrdProp(gen.get(), c.property), c.stored);
    }
    gen->SetNote(static_cast<TMGNote>(12));
    EXPECT_EQ(gen->Note(), mgB);
    gen->SetInstrument(static_cast<TMGInstrument>(175));
    EXPECT_EQ(gen->Instrument(), mgOpenTriangle);
    gen->SetChannel(static_cast<TMGChannel>(-1));
    EXPECT_EQ(gen->Channel(), mgCh01);
}

TEST_F(MidiGenTest, ANoteAboveTheMidiRangePlaysAs127) {
    gen->SetNote(mgB);
    gen->SetOctave(10);
    ASSERT_TRUE(PlayAndWait());
    const std::vector<TRecordedEvent> expected = {Event(0, 0xC0, 0), Event(0, 0x90, 127, 127),
                                                  Event(50, 0x90, 127, 0)};
    EXPECT_EQ(Body(rec.Events()), expected);
}

TEST_F(MidiGenTest, PercussionSoundsPlayOnChannel10) {
    // From a melodic channel: program 127 and the sound's key on channel 10.
    gen->SetInstrument(mgAcousticBassDrum);
    ASSERT_TRUE(PlayAndWait());
    std::vector<TRecordedEvent> expected = {Event(0, 0xC9, 127), Event(0, 0x99, 35, 127),
                                            Event(50, 0x99, 35, 0)};
    EXPECT_EQ(Body(rec.Events(0)), expected);

    // On channel 10 itself a melodic instrument is the program ahead of the
    // note, and the note is played as it is.
    gen->SetChannel(mgCh10);
    gen->SetInstrument(mgViolin);
    ASSERT_TRUE(PlayAndWait());
    expected = Header(kDrums);
    expected.push_back(Event(0, 0xC9, mgViolin));
    expected.push_back(Event(0, 0x99, 48, 127));
    expected.push_back(Event(50, 0x99, 48, 0));
    EXPECT_EQ(rec.Events(1), expected);
}

TEST_F(MidiGenTest, PitchBendSweepsInOneTickStepsWithinTheNote) {
    const struct {
        int pitchBend, delay, duration;
        int count;  // pitch-bend events
        DWORD firstDelta;
        int step;
        int last;  // the bend the sweep ends on
    } cases[] = {
        {120, 0, 100, 50, 1, 163, 16342},  // 8355, 8518, ... 16342
        {120, 50, 50, 12, 26, 682, 16376}, {-60, 0, 100, 50, 1, -81, 4142},
        {120, 100, 100, 0, 0, 0, 0},  // starts at the note's end: none
        {120, 0, 0, 0, 0, 0, 0},      // no time to sweep: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("PitchBend " + std::to_string(c.pitchBend) + " PBDelay " + std::to_string(c.delay) +
                     " PBDuration " + std::to_string(c.duration));
        TWinMMRecorder local;
        TMidiGen player(nullptr);
        player.SetPitchBend(c.pitchBend);
        player.SetPBDelay(c.delay);
        player.SetPBDuration(c.duration);
        ASSERT_TRUE(player.Play());
        ASSERT_TRUE(PumpUntil([&] { return !player.IsPlaying(); }));
        const std::vector<TRecordedEvent> body = Body(local.Events());
        ASSERT_EQ(body.size(), size_t(3 + c.count));
        DWORD ticks = 0;
        for (int k = 1; k <= c.count; ++k) {
            const TRecordedEvent& e = body[1 + k];
            const int value = 8192 + k * c.step;
            EXPECT_EQ(e, Event(k == 1 ? c.firstDelta : 1, 0xE0, value & 0x7F, (value >> 7) & 0x7F))
                << "k " << k;
            ticks += e.Delta;
        }
        if (c.count > 0) {
            const DWORD word = body[1 + c.count].Word;
            EXPECT_EQ(int((word >> 8) & 0x7F) | int((word >> 16) & 0x7F) << 7, c.last);
        }
        const TRecordedEvent& noteOff = body.back();
        EXPECT_EQ(noteOff.Word, Event(0, 0x90, 48, 0).Word);
        EXPECT_EQ(ticks + noteOff.Delta, 50u) << "the note keeps its length";
    }
}

TEST_F(MidiGenTest, LoopsReplayTheBufferOnEachDoneNotification) {
    gen->SetLoops(3);
    ASSERT_TRUE(PlayAndWait());
    EXPECT_EQ(rec.Count("midiStreamOut"), 3);
    EXPECT_EQ(rec.Count("midiStreamRestart"), 3);
    EXPECT_EQ(rec.Count("midiStreamClose"), 1);
    ASSERT_EQ(rec.Buffers.size(), 3u);
    EXPECT_EQ(rec.Buffers[2], rec.Buffers[0]);
}

TEST_F(MidiGenTest, LoopsZeroRepeatsUntilStop) {
    rec.AutoPlay = false;
    gen->SetLoops(0);
    ASSERT_TRUE(gen->Play());
    rec.Post(MM_MOM_POSITIONCB);
    for (int pass = 2; pass <= 5; ++pass) {
        rec.Post(MM_MOM_DONE);
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("midiStreamOut") == pass; }));
    }
    EXPECT_TRUE(gen->IsPlaying());
    gen->Stop();  // the stopped stream hands its buffer back, and the play ends
    ASSERT_TRUE(PumpUntil([&] { return !gen->IsPlaying(); }));
    EXPECT_EQ(rec.Count("midiStreamOut"), 5);
    EXPECT_EQ(rec.Count("midiStreamClose"), 1);
}

TEST_F(MidiGenTest, AnEndlessPlayOnADeviceThatPlaysAtOnceIsReplacedAndStopped) {
    // Each restart plays the buffer at once: while Loops is 0 the stream's
    // notifications never stop coming, and no wait may hang on them.
    gen->SetLoops(0);
    ASSERT_TRUE(gen->Play());
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("midiStreamOut") >= 50; }));
    EXPECT_TRUE(gen->IsPlaying());

    // The first stream ends through its notifications: it replays nothing
    // more once stopped. A wait that timed out instead would have let it
    // replay for the whole wait.
    gen->SetNote(mgE);
    const int queued = rec.Count("midiStreamOut");
    ASSERT_TRUE(gen->Play());
    EXPECT_EQ(rec.Count("midiStreamOut"), queued + 1) << "only the new stream's buffer";
    EXPECT_EQ(rec.Count("midiStreamOpen"), 2);
    EXPECT_EQ(rec.Count("midiStreamClose"), 1);
    EXPECT_EQ(Body(rec.Events(rec.Buffers.size() - 1))[1], Event(0, 0x90, 52, 127));

    ASSERT_TRUE(PumpUntil([&] { return rec.Count("midiStreamOut") >= 100; }));
    gen->Stop();
    ASSERT_TRUE(PumpUntil([&] { return !gen->IsPlaying(); }));
    EXPECT_EQ(rec.Count("midiStreamClose"), 2);
}

TEST_F(MidiGenTest, StopBeforeTheFirstEventEndsThePlayAfterThisPass) {
    rec.AutoPlay = false;
    gen->SetLoops(1000);
    ASSERT_TRUE(gen->Play());
    gen->Stop();
    EXPECT_EQ(rec.Count("midiStreamStop"), 0);
    rec.Post(MM_MOM_POSITIONCB);
    rec.Post(MM_MOM_DONE);
    ASSERT_TRUE(PumpUntil([&] { return !gen->IsPlaying(); }));
    EXPECT_EQ(rec.Count("midiStreamOut"), 1);
}

TEST_F(MidiGenTest, ASecondPlayWaitsForTheFirstToSoundThenReplacesIt) {
    rec.AutoPlay = false;
    gen->SetLoops(0);
    ASSERT_TRUE(gen->Play());
    EXPECT_FALSE(gen->Play()) << "refused before the first event has played";
    rec.Post(MM_MOM_POSITIONCB);
    PumpFor(50);
    gen->SetNote(mgE);
    ASSERT_TRUE(gen->Play());
    EXPECT_EQ(rec.Count("midiStreamOpen"), 2);
    EXPECT_EQ(rec.Count("midiStreamClose"), 1);
    EXPECT_TRUE(gen->IsPlaying());
    ASSERT_EQ(rec.Buffers.size(), 2u);
    EXPECT_EQ(Body(rec.Events(1))[1], Event(0, 0x90, 52, 127));
    rec.Post(MM_MOM_POSITIONCB);  // so that the destructor's Stop ends it at once
    PumpFor(20);
}

TEST_F(MidiGenTest, OnlyTheInstanceThatOpenedTheStreamPlaysWhileItLives) {
    ASSERT_TRUE(PlayAndWait());
    auto other = std::make_unique<TMidiGen>(nullptr);
    EXPECT_FALSE(other->Play());
    EXPECT_EQ(rec.Count("midiStreamOpen"), 1);
    gen.reset();
    EXPECT_TRUE(other->Play());
    EXPECT_TRUE(PumpUntil([&] { return !other->IsPlaying(); }));
}

TEST_F(MidiGenTest, AFailedPlayLeavesNoStreamOpenAndTheNextPlayWorks) {
    const struct {
        const char* step;
        MMRESULT TWinMMRecorder::*result;
        int closes;  // of the failed play's stream: none when it never opened
    } steps[] = {
        {"open", &TWinMMRecorder::StreamOpenResult, 0},
        {"time division", &TWinMMRecorder::PropertyResult, 1},
        {"header preparation", &TWinMMRecorder::PrepareResult, 1},
        {"queueing", &TWinMMRecorder::StreamOutResult, 1},
        {"restart", &TWinMMRecorder::RestartResult, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        rec.*s.result = MMSYSERR_ERROR;
        const int before = rec.Count("midiStreamClose");
        EXPECT_FALSE(gen->Play());
        EXPECT_FALSE(gen->IsPlaying());
        EXPECT_EQ(rec.Stream, nullptr) << "the stream was closed";
        EXPECT_EQ(rec.Count("midiStreamClose"), before + s.closes);
        rec.*s.result = MMSYSERR_NOERROR;
        PumpFor(20);  // a late close notification of the failed stream changes nothing
        EXPECT_TRUE(PlayAndWait());
    }

    // The next play at once, on a stream that gets the failed one's handle:
    // the failed stream's notifications must not end it.
    rec.ReuseStreamHandles = true;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.step) + ", handle reused");
        rec.*s.result = MMSYSERR_ERROR;
        EXPECT_FALSE(gen->Play());
        rec.*s.result = MMSYSERR_NOERROR;
        const int closes = rec.Count("midiStreamClose");
        EXPECT_TRUE(PlayAndWait());
        EXPECT_EQ(rec.Count("midiStreamClose"), closes + 1) << "the new stream was closed";
        EXPECT_EQ(rec.Stream, nullptr);
    }
}

TEST_F(MidiGenTest, ASilentDeviceDoesNotHoldTheDestructor) {
    // The device falls silent while the note plays, or once the play has
    // asked it to close the stream: either way the stream is closed once.
    for (const bool closeAsked : {false, true}) {
        SCOPED_TRACE(closeAsked ? "close asked for" : "playing");
        TWinMMRecorder local;
        local.AutoPlay = closeAsked;
        local.NotifyClose = false;
        auto player = std::make_unique<TMidiGen>(nullptr);
        ASSERT_TRUE(player->Play());
        if (closeAsked) {
            ASSERT_TRUE(PumpUntil([&] { return local.Count("midiStreamClose") == 1; }));
        }
        player.reset();  // returns, after the player's own wait for the device
        EXPECT_EQ(local.Count("midiStreamClose"), 1);
        EXPECT_EQ(local.Count("midiOutUnprepareHeader"), 1);
    }
}

TEST_F(MidiGenTest, ACloseNotificationAfterItsWaitEndsNoLaterStream) {
    // The first stream's close notification is late: the next play waits
    // for it in vain and opens its stream on the same handle, which the late
    // notification then names.
    rec.ReuseStreamHandles = true;
    rec.NotifyClose = false;
    ASSERT_TRUE(gen->Play());
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("midiStreamClose") == 1; }));
    rec.AutoPlay = false;
    rec.NotifyClose = true;
    gen->SetNote(mgE);
    ASSERT_TRUE(gen->Play());
    ASSERT_EQ(rec.Count("midiStreamOpen"), 2);
    PostMessageA(rec.Window, MM_MOM_CLOSE, reinterpret_cast<WPARAM>(rec.Stream), 0);
    PumpFor(50);
    EXPECT_TRUE(gen->IsPlaying()) << "the second stream plays on";

    rec.Post(MM_MOM_POSITIONCB);  // so that the destructor's Stop ends it at once
    PumpFor(20);
    gen.reset();
    EXPECT_EQ(rec.Count("midiStreamClose"), 2);
    EXPECT_EQ(rec.Stream, nullptr) << "the second stream was closed";
}

TEST_F(MidiGenTest, TheNotificationWindowNeverVetoesTheSessionEnd) {
    ASSERT_TRUE(PlayAndWait());
    ASSERT_NE(rec.Window, nullptr);
    EXPECT_NE(SendMessageA(rec.Window, WM_QUERYENDSESSION, 0, 0), 0);
}

TEST_F(MidiGenTest, PlayStringSortsItsItemsAndRepeatsLeftOutFields) {
    // Times count from the previous sounding item; a left-out time repeats
    // the last one given, a left-out octave or duration the current one.
    ASSERT_TRUE(gen->PlayString(" c4;10 , 30;e , ;G-5;5, i40, x9, ;n61 "));
    ASSERT_TRUE(PumpUntil([&] { return !gen->IsPlaying(); }));
    const std::vector<TRecordedEvent> expected = {
        Event(0, 0xC0, 0),                                 // the instrument ahead of the first note
        Event(0, 0x90, 48, 127),  Event(10, 0x90, 48, 0),  // C4 at 0 for 10
        Event(20, 0x90, 52, 127), Event(10, 0x90, 52, 0),  // E4 at 30
        Event(20, 0x90, 66, 127), Event(5, 0x90, 66, 0),   // G flat 5 at 60 for 5
        Event(25, 0xC0, 40),                               // program 40 at 90
        Event(30, 0x90, 61, 127), Event(5, 0x90, 61, 0),   // note 61 at 120; "x9" is no note
    };
    EXPECT_EQ(Body(rec.Events()), expected);
}

TEST_F(MidiGenTest, PlayStringPlaysPercussionSoundsOnChannel10) {
    // A program change sorts before a note off of the same time.
    ASSERT_TRUE(gen->PlayString("C;10,10;I128,;D,10;I0,;E"));
    ASSERT_TRUE(PumpUntil([&] { return !gen->IsPlaying(); }));
    const std::vector<TRecordedEvent> expected = {
        Event(0, 0xC0, 0),        Event(0, 0x90, 48, 127),   // C4 at 0
        Event(10, 0xC9, 127),     Event(0, 0x90, 48, 0),     // the bass drum selected at 10
        Event(10, 0x99, 35, 127), Event(10, 0xC0, 0),        // "D" sounds the drum at 20; piano at 30
        Event(0, 0x99, 35, 0),    Event(10, 0x90, 52, 127),  // E4 at 40
        Event(10, 0x90, 52, 0),
    };
    EXPECT_EQ(Body(rec.Events()), expected);
}

TEST_F(MidiGenTest, PlayStringSweepsOnlyForOneChord) {
    const struct {
        const char* text;
        bool sweep;
    } cases[] = {{"C,E,G", true}, {"C;10,0;E;20", false}, {"C,10;E", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TWinMMRecorder local;
        TMidiGen player(nullptr);
        player.SetPitchBend(120);
        ASSERT_TRUE(player.PlayString(c.text));
        ASSERT_TRUE(PumpUntil([&] { return !player.IsPlaying(); }));
        int bends = 0;
        for (const TRecordedEvent& e : local.Events()) bends += (e.Word & 0xF0) == 0xE0;
        EXPECT_EQ(bends > 0, c.sweep);
    }
}

TEST_F(MidiGenTest, AnEmptyNoteListIsRefusedAndLeavesThePlayerReady) {
    EXPECT_FALSE(gen->PlayString(""));
    EXPECT_FALSE(gen->PlayString("H9,x"));
    EXPECT_EQ(rec.Count("midiStreamOpen"), 0);
    EXPECT_TRUE(PlayAndWait());
}

TEST(MidiGenNoDevice, PlayIsRefusedAndNoStreamOpens) {
    if (midiOutGetNumDevs() > 0) GTEST_SKIP() << "this machine has a MIDI output device";
    TMidiGen gen(nullptr);
    EXPECT_FALSE(gen.MidiAvailable());
    EXPECT_FALSE(gen.SetDevice(MIDI_MAPPER));
    EXPECT_FALSE(gen.SetDevice(0));
    EXPECT_FALSE(gen.Play());
    EXPECT_FALSE(gen.PlayString("C,E,G"));
    EXPECT_FALSE(gen.IsPlaying());
    gen.Stop();
}

TEST(MidiGenPublished, FormStreamsReachEveryPropertyByName) {
    TClass cls = FindClass("TMidiGen");
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TObject> object(cls->Create(nullptr));
    TObject* gen = object.get();

    SetEnumProp(gen, "Instrument", "mgStringEnsemble1");
    EXPECT_EQ(GetOrdProp(gen, "Instrument"), 48);
    SetEnumProp(gen, "Channel", "mgCh10");
    EXPECT_EQ(GetOrdProp(gen, "Channel"), 9);
    SetEnumProp(gen, "Note", "mgFsharp");
    EXPECT_EQ(GetOrdProp(gen, "Note"), 6);

    // The identifiers are the shared General MIDI names behind "mg", except
    // for the names table's spelling of entry 48.
    const TEnumInfo& instruments = EnumInfoOf(mgAcousticGrandPiano);
    ASSERT_EQ(instruments.Count(), MidiInstrumentCount);
    EXPECT_EQ(GetEnumName(instruments, mgAcousticBassDrum), "mgAcousticBassDrum");
    EXPECT_EQ(GetEnumName(instruments, mgOpenTriangle), "mgOpenTriangle");
    for (int v = 0; v < MidiInstrumentCount; ++v) {
        const AnsiString expected =
            AnsiString("mg") + (v == mgStringEnsemble1 ? "StringEnsemble1" : MidiInstrumentNames[v]);
        EXPECT_EQ(GetEnumName(instruments, v), expected);
    }

    // The main window's stream: Pan 100 and Duration 250 are written, defaults are not.
    SetOrdProp(gen, "Pan", 100);
    SetOrdProp(gen, "Duration", 250);
    EXPECT_TRUE(IsStoredProp(gen, "Pan"));
    EXPECT_TRUE(IsStoredProp(gen, "Duration"));
    EXPECT_FALSE(IsStoredProp(gen, "Volume"));
    EXPECT_FALSE(GetPropInfo(gen, "IsPlaying")->Writable());
    for (const char* method : {"MidiAvailable", "Play", "PlayNote", "PlayString", "SetDevice", "Stop"})
        EXPECT_TRUE(MethodAddress(gen, method).Assigned()) << method;
}

}  // namespace
