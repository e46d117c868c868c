// The tone generator: the wave file it builds (header, sizes, shapes,
// noise, partials, envelope), note texts, its binary property, playing
// from memory and the wave-out volume rules. A recorder stands in for the
// sound card; the no-device path runs on the real multimedia functions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "tests/support/TempFolder.h"
#include "tests/support/WinMMRecorder.h"
#include "player/ToneGenerator.h"
#include "vcl/Streams.h"

namespace {

// Reads a 32-bit header field at any offset in host byte order. memcpy avoids a misaligned or
// type-punned pointer read.
uint32_t Long(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

uint16_t Word(const uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// Each test gets a fresh recorder and a generator with default properties. Members are constructed
// in declaration order, so rec exists before gen's constructor runs and outlives gen's destructor.
class ToneGenTest : public ::testing::Test {
protected:
    // Sample frame of the 16-bit mono wave, left channel.
    int16_t Sample(uint32_t frame) {
        int16_t v;
        // The offset of 2 bytes a frame only holds for 16-bit mono. Tests that switch to 8-bit or
        // stereo index the buffer directly.
        std::memcpy(&v, gen->GetDataBuffer() + TToneGen::HeaderSize + 2 * frame, 2);
        return v;
    }
    // A full-scale square wave of 20 Hz: 2,400 frames low, 2,400 high.
    void Square() {
        gen->SetWaveform(tgSquare);
        // At the default 96,000 Hz rate, a 20 Hz period is 4,800 frames, half of them low and half
        // high.
        gen->SetFrequency(20);
    }

    TWinMMRecorder rec;
    std::unique_ptr<TToneGen> gen = std::make_unique<TToneGen>(nullptr);
};

TEST_F(ToneGenTest, TheWaveFileHeaderAndSizesFollowTheFormat) {
    const struct {
        TTGResolution resolution;
        TTGQuality quality;
        bool stereo;
        int16_t duration;
        uint32_t dataSize;
        uint16_t channels, bits;
        uint32_t rate;
    } cases[] = {
        {tg16Bit, tgHiQ, false, 100, 19200, 1, 16, 96000},
        {tg8Bit, tgHiQ, false, 100, 9600, 1, 8, 96000},
        {tg16Bit, tgLoQ, true, 100, 17640, 2, 16, 44100},
        {tg8Bit, tgLoQ, true, 10, 882, 2, 8, 44100},
    };
    // The data size is rate x channels x bytes per sample x duration. For example, 96,000 x 1 x 2
    // x 0.1 s = 19,200, and 44,100 x 2 x 1 x 0.01 s = 882.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.rate) + " Hz, " +
                     std::to_string(c.channels) + " channels, " + std::to_string(c.duration) + " ms");
        gen->SetResolution(c.resolution);
        gen->SetQuality(c.quality);
        gen->SetStereo(c.stereo);
        gen->SetDuration(c.duration);
        ASSERT_TRUE(gen->Prepare());
        const uint8_t* h = gen->GetDataBuffer();
        ASSERT_NE(h, nullptr);
        // The buffer holds the header, the sample data and a tail of spare bytes, all in one
        // allocation.
        EXPECT_EQ(gen->DataBufferSize(), TToneGen::HeaderSize + c.dataSize + TToneGen::SpareBytes);
        EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
        // The RIFF size counts everything after its own 8-byte chunk header: the 36 remaining
        // header bytes plus the data.
        EXPECT_EQ(Long(h + 4), c.dataSize + 36);
        EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Long(h + 16), 16u);
        // Format tag 1 is plain PCM.
        EXPECT_EQ(Word(h + 20), 1);
        EXPECT_EQ(Word(h + 22), c.channels);
        EXPECT_EQ(Long(h + 24), c.rate);
        const uint16_t blockAlign = c.channels * c.bits / 8;
        // The byte rate is rate x block align. For example, 44,100 x (2 channels x 2 bytes) =
        // 176,400.
        EXPECT_EQ(Long(h + 28), c.rate * blockAlign);
        EXPECT_EQ(Word(h + 32), blockAlign);
        EXPECT_EQ(Word(h + 34), c.bits);
        EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
        EXPECT_EQ(Long(h + 40), c.dataSize);
        // 8-bit samples are unsigned around 128 and 16-bit samples are signed around 0. The spare
        // bytes must hold that silence so that reading past the data stays quiet.
        const uint8_t silence = c.bits == 8 ? 128 : 0;
        const uint8_t* spare = h + TToneGen::HeaderSize + c.dataSize;
        for (int i = 0; i < TToneGen::SpareBytes; ++i) EXPECT_EQ(spare[i], silence) << "spare byte " << i;
    }
}

TEST_F(ToneGenTest, ShapesSpanTheFullScaleOfEachResolution) {
    Square();
    ASSERT_TRUE(gen->Prepare());
    // Full scale is symmetric at plus and minus 32,767; -32,768 is never produced.
    EXPECT_EQ(Sample(0), -32767);
    EXPECT_EQ(Sample(2399), -32767);
    EXPECT_EQ(Sample(2400), 32767);
    EXPECT_EQ(Sample(4800), -32767) << "the next period starts low again";

    gen->SetResolution(tg8Bit);
    gen->SetStereo(true);
    ASSERT_TRUE(gen->Prepare());
    const uint8_t* data = gen->GetDataBuffer() + TToneGen::HeaderSize;
    // In 8 bits the same full scale is 128 minus 127 = 1 and 128 plus 127 = 255.
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 1) << "the right channel repeats the left";
    EXPECT_EQ(data[2 * 2400], 255);
    EXPECT_EQ(data[2 * 2400 + 1], 255);

    gen->SetResolution(tg16Bit);
    gen->SetStereo(false);
    gen->SetWaveform(tgSine);
    ASSERT_TRUE(gen->Prepare());
    // In the 4,800-frame period, frame 1,200 is a quarter period (the peak) and frame 3,600 is
    // three quarters (the trough).
    EXPECT_EQ(Sample(0), 0);
    EXPECT_EQ(Sample(1200), 32767);
    EXPECT_EQ(Sample(3600), -32767);
}

TEST_F(ToneGenTest, TriangleAndSawtoothFollowPeriodsOfAFractionalLength) {
    // 1000 Hz at 44,100 Hz: a period of 44.1 samples. Periods end at
    // trunc(k x 44.1): nine of 44 samples, then one of 45 (396 to 440). The
    // half period is trunc(44.6) / 2 = 22 samples; the triangle climbs from
    // the low value by 65534 / 22 a sample and falls back, the sawtooth
    // climbs by 65534 / the length of its own period.
    const struct {
        uint32_t frame;
        int16_t triangle, sawtooth;
    } cases[] = {
        {0, -32767, -32767},  {22, 32767, 0},       {23, 29788, 1489},
        {43, -29788, 31277},  {44, -32767, -32767}, {418, 32767, -728},
        {439, -29788, 29854}, {440, -32767, 31310}, {441, -32767, -32767},
    };
    // tgLoQ selects 44,100 Hz, which gives the fractional 44.1-sample period.
    gen->SetQuality(tgLoQ);
    gen->SetFrequency(1000);
    gen->SetWaveform(tgTriangle);
    ASSERT_TRUE(gen->Prepare());
    // Frame 23 is one step past the peak: 32,767 - 65,534 / 22 = 29,788.2, truncated to 29,788.
    // For the sawtooth, frame 440 is 44 steps into the 45-sample period: -32,767 + 44 x 65,534 /
    // 45 = 31,310.
    for (const auto& c : cases) EXPECT_EQ(Sample(c.frame), c.triangle) << "triangle, frame " << c.frame;
    gen->SetWaveform(tgSawtooth);
    ASSERT_TRUE(gen->Prepare());
    for (const auto& c : cases) EXPECT_EQ(Sample(c.frame), c.sawtooth) << "sawtooth, frame " << c.frame;
}

TEST_F(ToneGenTest, NoiseIsTheSameAtEveryBuild) {
    gen->SetWaveform(tgNoise);
    ASSERT_TRUE(gen->Prepare());
    const std::vector<uint8_t> first(gen->GetDataBuffer(), gen->GetDataBuffer() + gen->DataBufferSize());
    // The run-time's generator seeded with 1, drawing values below 65,535.
    uint32_t seed = 1;
    for (uint32_t frame = 0; frame < 100; ++frame) {
        // The seed advances modulo 2^32. The high 32 bits of seed x 65,535 fall in 0 to 65,534,
        // and subtracting 32,767 centres that on 0.
        seed = seed * 134775813u + 1;
        const int expected = static_cast<int>((uint64_t(seed) * 65535) >> 32) - 32767;
        ASSERT_EQ(Sample(frame), expected) << "frame " << frame;
    }
    // Changing the frequency and back forces a real rebuild; the rebuilt noise must still match
    // the first build byte for byte.
    gen->SetFrequency(441);
    gen->SetFrequency(440);
    ASSERT_TRUE(gen->Prepare());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), gen->GetDataBuffer()));
}

TEST_F(ToneGenTest, PartialsOver100PercentAreScaledDownAndSilenceTheBaseTone) {
    Square();
    // The two 75 percent partials sum to 150, so each is scaled by 100 / 150 to 50 percent, and
    // nothing is left for the base tone.
    gen->SetAMParameter(0, 75, tgSquare, 1.0f);
    gen->SetAMParameter(1, 75, tgSquare, 1.0f);
    ASSERT_TRUE(gen->Prepare());
    // Two squares of 50 percent each, truncated separately.
    EXPECT_EQ(Sample(0), -2 * 16383);
    // 50 percent of 32,767 is 16,383.5, truncated to 16,383 per partial. The sum is therefore
    // 32,766, not full scale.
    EXPECT_EQ(Sample(2400), 2 * 16383);

    gen->ResetAM();
    gen->SetAMParameter(7, 40, tgSquare, 2.0f);  // 40 Hz: 1,200 frames low, 1,200 high
    ASSERT_TRUE(gen->Prepare());
    // 0.6 x 32,767 = 19,660.2, giving 19,660, and 0.4 x 32,767 = 13,106.8, giving 13,106. At frame
    // 1,200 the 40 Hz partial has turned high while the 20 Hz base tone is still low.
    EXPECT_EQ(Sample(0), -19660 - 13106);  // the base tone keeps 60 percent
    EXPECT_EQ(Sample(1200), -19660 + 13106);
}

TEST_F(ToneGenTest, APartialThatCannotBeDrawnIsLeftOut) {
    // A period shorter than one sample used to send the period walk into an
    // endless loop; such a partial now leaves only the base tone's 60 percent.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        bool multiplier;
        int16_t first;  // frame 0: the base tone's low, plus the partial's low when drawn
    } cases[] = {
        {20000.0f, false, -19660 - 13106},  // the highest note in hertz is drawn
        {96001.0f, false, -19660},          // above the sample rate
        {1e30f, false, -19660},
        {inf, false, -19660},
        {nan, false, -19660},
        {nan, true, -19660},
    };
    Square();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.multiplier ? " times Frequency" : " Hz"));
        // When the multiplier is off, the value is in hertz. When it is on, the value is
        // multiplied by the 20 Hz base, so NaN stays NaN.
        gen->SetAMUseMultiplier(c.multiplier);
        gen->SetAMParameter(0, 40, tgSquare, c.value);
        ASSERT_TRUE(gen->Prepare());
        // Frame 0 is low for both squares. A drawn partial adds its 40 percent low to the base
        // tone's 60 percent; a dropped partial leaves only the base tone's part.
        EXPECT_EQ(Sample(0), c.first);
    }
}

TEST_F(ToneGenTest, TheEnvelopeSharesAreScaledToTheSoundsLength) {
    // 40 + 20 + 40 + 100 percent become 20, 10, 20 and 50: attack to frame
    // 1,920, hold to 2,880, decay to the sustain level at 4,800, release.
    Square();
    gen->SetAttack(40);
    gen->SetHold(20);
    gen->SetDecay(40);
    gen->SetRelease(100);
    gen->SetSustain(50);
    // PrepareADSR applies the envelope that Prepare leaves out.
    ASSERT_TRUE(gen->PrepareADSR());
    const struct {
        uint32_t frame;
        int16_t sample;
    } cases[] = {
        {0, 0},          // attack from silence
        {960, -16383},   // half way up
        {2000, -32767},  // hold
        {3840, 24575},   // decay, 75 percent
        {4800, -16383},  // release from the sustain level
        {7200, 8191},    // half way down
    };
    // Traces: at frame 960, half of the attack gives 0.5 x -32,767, so -16,383. At frame 3,840,
    // half way from 1.0 down to 0.5 gives 0.75, and the square is high: 24,575. At frame 7,200,
    // half way down the release from 0.5 gives 0.25 of a high sample: 8,191.
    for (const auto& c : cases) EXPECT_EQ(Sample(c.frame), c.sample) << "frame " << c.frame;
}

TEST(NoteToFrequency, NoteTextsGiveHertzAndTheirOctave) {
    const struct {
        const char* text;
        int octave;     // before
        int frequency;  // 0: no note
        int octaveAfter;
    } cases[] = {
        {"A", 4, 440, 4},   {" c ", 4, 523, 4}, {"G#", 4, 831, 4},  {"O5A", 4, 880, 5}, {">A", 4, 880, 5},
        {"<<A", 4, 110, 2}, {"A-", 4, 415, 3},  {"N48", 4, 440, 4}, {"N0", 4, 28, 4},   {"E#", 4, 0, 4},
        {"B+", 4, 0, 4},    {"C-", 4, 0, 4},    {"A-", 0, 0, 0},    {"N122", 4, 0, 4},  {"N121", 4, 0, 4},
        {"A4", 4, 0, 4},    {"H", 4, 0, 4},     {"", 4, 0, 4},
    };
    // The octave is both input and output. Every case that yields 0 also leaves it as it was,
    // including "A-" at octave 0.
    for (const auto& c : cases) {
        int octave = c.octave;
        EXPECT_EQ(NoteToFrequency(c.text, octave), c.frequency) << '"' << c.text << '"';
        EXPECT_EQ(octave, c.octaveAfter) << '"' << c.text << '"';
    }
}

TEST_F(ToneGenTest, SetNoteChangesOnlyOnAValidNote) {
    // "E#" is not a note, so the frequency keeps its default of 440.
    EXPECT_EQ(gen->SetNote("E#"), 0);
    EXPECT_EQ(gen->Frequency(), 440);
    EXPECT_EQ(gen->SetNote("C"), 523);
    EXPECT_EQ(gen->Frequency(), 523);
    // ">C" starts from octave 4, which the previous "C" left in place, and ends at 1,047 Hz.
    EXPECT_EQ(gen->SetNote(">C"), 1047) << "the octave of the last note is kept";

    gen->SetFrequency(440);
    // With the multiplier on, which is the default here, SetAMNote returns the note's ratio to
    // Frequency: 880 / 440 = 2.0. With it off, the result is in hertz.
    EXPECT_FLOAT_EQ(gen->SetAMNote(0, "O5A"), 2.0f);
    gen->SetAMUseMultiplier(false);
    EXPECT_FLOAT_EQ(gen->SetAMNote(1, "O5A"), 880.0f);
    // Partial index 8 lies past the eight partials 0 to 7, so the result is 0.
    EXPECT_EQ(gen->SetAMNote(8, "A"), 0.0f);
}

TEST_F(ToneGenTest, OutOfRangeValuesAreClampedSilently) {
    const struct {
        const char* property;
        int value;
        int stored;
    } cases[] = {
        {"Frequency", 10, 20},    {"Frequency", 25000, 20000}, {"Frequency", 1000, 1000},
        {"Duration", 5, 10},      {"Attack", 101, 100},        {"Sustain", -1, 0},
        {"LeftVolume", 120, 100}, {"AMAmplitude", 200, 100},
    };
    for (const auto& c : cases) {
        // SetOrdProp goes through the published setters, so the same clamps apply to values read
        // from a stream.
        SetOrdProp(gen.get(), c.property, c.value);
        EXPECT_EQ(GetOrdProp(gen.get(), c.property), c.stored) << c.property << " " << c.value;
    }
}

TEST_F(ToneGenTest, FormStreamsReachThePropertiesAndTheSelectedPartial) {
    // Created by class name from the registry, as the form reader creates it.
    std::unique_ptr<TObject> object(FindClass("TToneGen")->Create(nullptr));
    TObject* tone = object.get();
    SetEnumProp(tone, "Waveform", "tgNoise");
    SetEnumProp(tone, "Quality", "tgLoQ");
    // AMAmplitude, AMWaveform and AMFrequency act on the partial selected by AMLevel. Level 8 is
    // index 7, and switching to level 1 shows that partial 0 was left untouched.
    SetEnumProp(tone, "AMLevel", "tgAMLevel8");
    SetOrdProp(tone, "AMAmplitude", 30);
    SetEnumProp(tone, "AMWaveform", "tgSawtooth");
    SetFloatProp(tone, "AMFrequency", 2.5);
    auto* t = static_cast<TToneGen*>(tone);
    EXPECT_EQ(t->Waveform(), tgNoise);
    EXPECT_EQ(t->Quality(), tgLoQ);
    t->SetAMLevel(tgAMLevel1);
    EXPECT_EQ(t->AMAmplitude(), 0);
    t->SetAMLevel(tgAMLevel8);
    EXPECT_EQ(t->AMAmplitude(), 30);
    EXPECT_EQ(t->AMWaveform(), tgSawtooth);
    EXPECT_FLOAT_EQ(t->AMFrequency(), 2.5f);
    for (const char* method :
         {"Play", "PlayADSR", "Stop", "PresetVolume", "Prepare", "PrepareADSR", "ResetAM", "SetAMParameter",
          "GetDataBuffer", "ExportFile", "SetNote", "SetAMNote"})
        EXPECT_TRUE(MethodAddress(tone, method).Assigned()) << method;
}

// --- AMArrayData ------------------------------------------------------------

std::vector<uint8_t> PartialBlock(int32_t last, int entries) {
    // The block is the stored last index, then the given number of 12-byte entries with no check
    // between the two. This lets the tests build oversized, negative and short tables. Entry i has
    // amplitude 10 + i, waveform i % 5 and frequency 1.5 + i.
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &last, 4);
    for (int i = 0; i < entries; ++i) {
        const int32_t amplitude = 10 + i, waveform = i % 5;
        const float frequency = 1.5f + i;
        for (const void* field : {static_cast<const void*>(&amplitude), static_cast<const void*>(&waveform),
                                  static_cast<const void*>(&frequency)}) {
            const uint8_t* b = static_cast<const uint8_t*>(field);
            bytes.insert(bytes.end(), b, b + 4);
        }
    }
    return bytes;
}

// Hands bytes to the tone generator's "AMArrayData" reader, as the form
// loader does.
void ReadPartials(TToneGen& tone, const std::vector<uint8_t>& bytes) {
    TDefinedProperties defined(&tone);
    // Finds the binary property the generator defines under this name; null means it defines none.
    const TDefinedProperty* p = defined.Find("AMArrayData");
    ASSERT_NE(p, nullptr);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream.SetPosition(0);
    p->ReadBinary(&stream);
}

TEST_F(ToneGenTest, ThePartialTableStreamsAs100Bytes) {
    gen->SetAMParameter(2, 40, tgTriangle, 1.5f);
    TDefinedProperties defined(gen.get());
    const TDefinedProperty* p = defined.Find("AMArrayData");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Binary);
    EXPECT_TRUE(p->HasData);
    TMemoryStream stream;
    p->WriteBinary(&stream);
    // The table is 4 + 8 x 12 = 100 bytes: the last index, then eight entries.
    ASSERT_EQ(stream.Size(), 100);
    std::vector<uint8_t> bytes(100);
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), 100);
    EXPECT_EQ(Long(&bytes[0]), 7u);
    // Entry i starts at byte 4 + 12 x i. Its amplitude is at +0, its waveform at +4 and its
    // frequency at +8.
    EXPECT_EQ(Long(&bytes[4 + 2 * 12]), 40u);
    EXPECT_EQ(Long(&bytes[4 + 2 * 12 + 4]), uint32_t(tgTriangle));
    float frequency;
    std::memcpy(&frequency, &bytes[4 + 2 * 12 + 8], 4);
    EXPECT_EQ(frequency, 1.5f);
    std::memcpy(&frequency, &bytes[4 + 7 * 12 + 8], 4);
    EXPECT_EQ(frequency, 4.0f) << "untouched partials keep their reset values";

    TToneGen copy(nullptr);
    // Reading the written bytes into a fresh generator must reproduce partial 2.
    ReadPartials(copy, bytes);
    copy.SetAMLevel(tgAMLevel3);
    EXPECT_EQ(copy.AMAmplitude(), 40);
    EXPECT_EQ(copy.AMWaveform(), tgTriangle);
    EXPECT_FLOAT_EQ(copy.AMFrequency(), 1.5f);
}

TEST_F(ToneGenTest, AnOversizedOrBrokenPartialTableIsBounded) {
    // A stored last index of 11: twelve entries, of which eight are kept.
    ReadPartials(*gen, PartialBlock(11, 12));
    gen->SetAMLevel(tgAMLevel8);
    // Only entries 0 to 7 are kept. Level 8 is entry 7: amplitude 10 + 7 = 17, frequency 1.5 + 7 =
    // 8.5.
    EXPECT_EQ(gen->AMAmplitude(), 17);
    EXPECT_FLOAT_EQ(gen->AMFrequency(), 8.5f);

    // A negative index reads nothing.
    gen->ResetAM();
    ReadPartials(*gen, PartialBlock(-1, 0));
    EXPECT_EQ(gen->AMAmplitude(), 0);

    // A truncated block or an unknown waveform is a read error that leaves
    // the partials as they were.
    for (std::vector<uint8_t> bytes : {PartialBlock(7, 5), PartialBlock(0, 1)}) {
        if (bytes.size() == 16) bytes[8] = 9;  // waveform 9
        EXPECT_THROW(ReadPartials(*gen, bytes), EReadError);
        EXPECT_EQ(gen->AMAmplitude(), 0);
        // After ResetAM, a partly applied read would leave partial 0 with amplitude 10. Level 1
        // reading 0 shows the read was all or nothing.
        gen->SetAMLevel(tgAMLevel1);
        EXPECT_EQ(gen->AMAmplitude(), 0);
        gen->SetAMLevel(tgAMLevel8);
    }
}

// --- Playing --------------------------------------------------------------

TEST_F(ToneGenTest, PlaysTheWaveImageFromMemory) {
    const struct {
        bool loop, async;
        DWORD flags;
        bool result;  // played synchronously to its end
    } cases[] = {
        {true, true, SND_ASYNC | SND_MEMORY | SND_LOOP, false},
        {false, true, SND_ASYNC | SND_MEMORY, false},
        {false, false, SND_MEMORY, true},
    };
    for (const auto& c : cases) {
        gen->SetLoop(c.loop);
        gen->SetAsync(c.async);
        // Play returns true only for a synchronous play that ran to its end.
        EXPECT_EQ(gen->Play(), c.result) << "flags " << c.flags;
        ASSERT_FALSE(rec.Sounds.empty());
        EXPECT_EQ(rec.Sounds.back().Flags, c.flags);
        EXPECT_EQ(rec.Sounds.back().Data, gen->GetDataBuffer());
    }
    gen->Stop();
    // Stop shows up in the recorder as a sound call with no data pointer.
    EXPECT_EQ(rec.Sounds.back().Data, nullptr);
}

TEST_F(ToneGenTest, APlayingSoundIsStoppedBeforeItsBufferIsRebuilt) {
    ASSERT_FALSE(gen->Play());  // asynchronous
    const void* playing = rec.Sounds.back().Data;
    std::vector<bool> bufferAlive;
    // The hook runs when the recorder sees the stop. Comparing the buffer address there shows
    // whether the old buffer was still in place when the sound was stopped.
    rec.OnStopSound = [&] { bufferAlive.push_back(gen->GetDataBuffer() == playing); };
    gen->SetFrequency(880);
    gen->Play();
    rec.OnStopSound = nullptr;
    ASSERT_FALSE(bufferAlive.empty());
    EXPECT_TRUE(bufferAlive.front()) << "stopped while the old buffer was still there";
}

TEST_F(ToneGenTest, PlayADSRRebuildsAWaveMadeWithoutTheEnvelope) {
    Square();
    // Play and PlayADSR each rebuild when the existing wave was made the other way, with or
    // without the envelope.
    gen->Play();
    EXPECT_EQ(Sample(0), -32767);
    gen->PlayADSR();
    EXPECT_EQ(Sample(0), 0) << "the attack starts from silence";
    gen->Play();
    EXPECT_EQ(Sample(0), -32767);
}

TEST_F(ToneGenTest, ExportFileWritesTheWholeImage) {
    const TTempFolder folder;
    const AnsiString name = folder.File("tonegen-export-test.wav");
    EXPECT_FALSE(gen->ExportFile(name)) << "no wave yet";
    ASSERT_TRUE(gen->Prepare());
    ASSERT_TRUE(gen->ExportFile(name));
    std::ifstream in(name, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The default 100 ms of 16-bit mono at 96 kHz is 19,200 data bytes. The file holds those bytes
    // plus the header and the spare bytes.
    ASSERT_EQ(file.size(), 19276u);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), gen->GetDataBuffer()));
    // A missing folder makes the export return false instead of throwing.
    EXPECT_FALSE(gen->ExportFile(folder.File("no-such-folder\\tone.wav")));
}

// --- Wave-out volume ------------------------------------------------------

TEST(ToneGenVolume, TheFirstInstanceSetsFullVolumeAndTheLastPutsBackWhatWasRead) {
    const struct {
        const char* device;
        bool readable;
        DWORD support;
        DWORD before;
        DWORD restored;  // 0: nothing is put back
    } cases[] = {
        {"left and right volume", true, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME, 0x12345678, 0x12345678},
        {"mono volume", true, WAVECAPS_VOLUME, 0x9ABC5678, 0x56785678},
        {"unreadable volume", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        TWinMMRecorder rec;
        rec.WaveDevice = c.readable;
        rec.Support = c.support;
        rec.DeviceVolume = c.before;
        auto first = std::make_unique<TToneGen>(nullptr);
        auto second = std::make_unique<TToneGen>(nullptr);
        // The volume state is shared between instances: only the first instance reads and sets it,
        // and only the last one's destruction puts it back.
        EXPECT_EQ(rec.Count("waveOutGetVolume"), 1) << "read once, by the first instance";
        ASSERT_EQ(rec.VolumesSet.size(), 1u);
        EXPECT_EQ(rec.VolumesSet[0], 0xFFFFFFFFu);
        first.reset();
        EXPECT_EQ(rec.VolumesSet.size(), 1u) << "another instance still lives";
        second.reset();
        // A mono device restores its low word to both halves: 0x5678 becomes 0x56785678.
        if (c.restored) {
            ASSERT_EQ(rec.VolumesSet.size(), 2u);
            EXPECT_EQ(rec.VolumesSet[1], c.restored);
        } else {
            EXPECT_EQ(rec.VolumesSet.size(), 1u);
        }
    }
}

TEST_F(ToneGenTest, VolumeChangesWaitWhileASoundPlays) {
    rec.VolumesSet.clear();
    gen->SetLeftVolume(50);
    ASSERT_EQ(rec.VolumesSet.size(), 1u);
    // The low word is the left channel: 50 percent of 0xFFFF gives 0x7FFF, while the right channel
    // stays at 0xFFFF.
    EXPECT_EQ(rec.VolumesSet[0], 0xFFFF7FFFu);
    gen->Play();  // asynchronous: the sound plays on
    const size_t sets = rec.VolumesSet.size();
    gen->SetRightVolume(0);
    // While a sound plays, the change is only stored. PresetVolume applies it after Stop: right 0,
    // left 0x7FFF.
    EXPECT_EQ(rec.VolumesSet.size(), sets);
    gen->Stop();
    gen->PresetVolume();
    EXPECT_EQ(rec.VolumesSet.back(), 0x00007FFFu);
}

TEST(ToneGenNoDevice, RealCallsFailQuietly) {
    // This test runs only on a machine without a wave-out device, using the real multimedia calls.
    if (waveOutGetNumDevs() > 0) GTEST_SKIP() << "this machine has a wave-out device";
    TToneGen gen(nullptr);
    gen.SetAsync(false);
    EXPECT_FALSE(gen.Play());
    // The wave is still built even though playing it fails.
    EXPECT_NE(gen.GetDataBuffer(), nullptr);
    gen.PresetVolume();
    gen.Stop();
}

}  // namespace
