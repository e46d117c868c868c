// The wave player and its wave: the system flags of its options, a play on
// this machine's (absent) sound device, the private copy it plays, and the
// wave's stream data.
#include <gtest/gtest.h>

#include <vector>

#include "controls/WavePlayer.h"
#include "ControlFormFixture.h"
#include "vcl/Streams.h"

namespace {

// Writes the bytes into a memory stream and rewinds it to the start before the wave reads it. An
// empty vector writes nothing, so the wave loads from an empty stream.
void Fill(TepWave* wave, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream.SetPosition(0);
    wave->LoadFromStream(&stream);
}

// One call to the sound entry: the pointer it was given and the flags it was given.
struct TPlayed {
    const uint8_t* sound;
    UINT flags;
};
// Shared by the tests in this file. The private-copy test clears it before its first play.
std::vector<TPlayed> played;
// Installed as SndPlaySoundProc, so each play is appended to the list instead of reaching a
// device. It reports success on every call.
BOOL WINAPI Record(LPCSTR sound, UINT flags) {
    played.push_back({reinterpret_cast<const uint8_t*>(sound), flags});
    return TRUE;
}

// Records notifications in the order they arrive, so a test can compare whole sequences.
struct TEvents : TObject {
    std::vector<std::string> seen;
    void Before(TObject*) { seen.push_back("before"); }
    void After(TObject*) { seen.push_back("after"); }
    void Changed(TObject*) { seen.push_back("changed"); }
};

}  // namespace

// Each option set is checked against the flags the player reports. SND_MEMORY is in every expected
// value. Bits() labels a failing case.
TEST(WavePlayer, OptionsGiveTheSystemFlags) {
    const struct {
        TOptionsSet options;
        UINT flags;
    } cases[] = {
        {TOptionsSet{wpoSync}, SND_MEMORY},
        {TOptionsSet{wpoAsync, wpoLoop}, SND_MEMORY | SND_ASYNC | SND_LOOP},
        {TOptionsSet{wpoLoop}, SND_MEMORY | SND_ASYNC | SND_LOOP},  // a loop never blocks the thread
        {TOptionsSet{wpoNoDefault, wpoNoStop}, SND_MEMORY | SND_NODEFAULT | SND_NOSTOP},
    };
    for (const auto& c : cases) {
        TepWavePlayer player(nullptr);
        player.SetOptions(c.options);
        EXPECT_EQ(player.PlayFlags(), c.flags) << c.options.Bits();
    }
}

// With the real entry in place, a synchronous play fires BeforePlay and then AfterPlay. The test
// then checks that Abort during a loop, and destroying the player while a loop runs, both
// complete.
TEST(WavePlayer, PlaysOnThisMachinesDeviceAndStops) {
    TepWavePlayer player(nullptr);
    TEvents events;
    player.BeforePlay = TNotifyEvent::Of<&TEvents::Before>(&events);
    player.AfterPlay = TNotifyEvent::Of<&TEvents::After>(&events);
    Fill(player.Wave(), TinyWave());
    player.Play();  // synchronous: returns once played, or at once without a device
    EXPECT_EQ(events.seen, (std::vector<std::string>{"before", "after"}));
    player.SetOptions(TOptionsSet{wpoAsync, wpoLoop});
    player.Play();
    player.Abort();
    player.Play();  // still looping when the player goes
}

// Keeps the installed entry so it can be put back once the test ends.
TEST(WavePlayer, PlaysAPrivateCopyOnlyOfSoundWaveImages) {
    const TSndPlaySoundProc old = SndPlaySoundProc;
    SndPlaySoundProc = Record;
    played.clear();
    {
        // The inner block ends the player's life before the last two checks, so its destructor's
        // call can be counted.
        TepWavePlayer player(nullptr);
        player.SetOptions(TOptionsSet{wpoAsync});
        const std::vector<uint8_t> wave = TinyWave();
        Fill(player.Wave(), wave);
        player.Play();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_NE(played[0].sound, player.Wave()->Data->Memory())
            << "the system never plays the wave's own bytes";
        // The recorded pointer still holds the first wave's bytes after the wave is refilled with
        // 100 bytes of 7.
        Fill(player.Wave(), std::vector<uint8_t>(100, 7));  // the wave changes while the sound plays
        EXPECT_EQ(std::vector<uint8_t>(played[0].sound, played[0].sound + wave.size()), wave);

        // Returns the playable wave with one byte changed, so each refused case differs from a
        // good wave in a single place.
        auto patched = [&](size_t offset, uint8_t v) {
            std::vector<uint8_t> copy = wave;
            copy[offset] = v;
            return copy;
        };
        const struct {
            const char* name;
            std::vector<uint8_t> bytes;
        } refused[] = {
            {"no bytes", {}},
            {"not a wave", std::vector<uint8_t>(46, 1)},
            {"a RIFF size beyond the bytes", patched(4, 200)},
            {"a chunk beyond the RIFF", patched(40, 90)},
            {"cut short", std::vector<uint8_t>(wave.begin(), wave.end() - 3)},
            {"no data chunk", patched(36, 'x')},
        };
        // Each malformed wave is refused before the sound entry is called, so the count stays at
        // one.
        for (const auto& r : refused) {
            Fill(player.Wave(), r.bytes);
            player.Play();
            EXPECT_EQ(played.size(), 1u) << r.name;
        }
        Fill(player.Wave(), wave);
        // A valid wave on a disabled player also makes no call.
        player.Enabled = false;
        player.Play();
        EXPECT_EQ(played.size(), 1u) << "disabled";
    }
    // Destroying the player makes exactly one more call, and that call carries a null sound.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].sound, nullptr) << "the player stops its sound when it goes";
    SndPlaySoundProc = old;
}

TEST(WavePlayer, WaveStreamsAndCopies) {
    TepWave wave;
    TEvents events;
    wave.OnChange = TNotifyEvent::Of<&TEvents::Changed>(&events);
    {
        // Scoped so that this view of the empty wave's properties is gone before the wave is
        // filled.
        TDefinedProperties props(&wave);
        ASSERT_NE(props.Find("Data"), nullptr);
        EXPECT_FALSE(props.Find("Data")->HasData) << "an empty wave writes no Data";
    }
    Fill(&wave, TinyWave());
    EXPECT_TRUE(wave.Modified());
    TDefinedProperties props(&wave);
    EXPECT_TRUE(props.Find("Data")->HasData);
    TMemoryStream stored;
    props.Find("Data")->WriteBinary(&stored);
    // The written Data holds exactly as many bytes as the loaded wave.
    EXPECT_EQ(stored.Size(), static_cast<int64_t>(TinyWave().size()));

    auto* source = new TepWave;
    stored.SetPosition(0);
    TDefinedProperties(source).Find("Data")->ReadBinary(&stored);
    TepWave copy;
    // Deleting the source right after Assign checks that the copy holds bytes of its own.
    copy.Assign(source);
    delete source;
    ASSERT_EQ(copy.Data->Size(), static_cast<int64_t>(TinyWave().size()));
    EXPECT_EQ(static_cast<const uint8_t*>(copy.Data->Memory())[45], 0x80) << "the copy keeps its bytes";

    events.seen.clear();
    // Assign(nullptr) fires OnChange once but keeps the data.
    wave.SetModified(false);
    wave.Assign(nullptr);
    EXPECT_EQ(events.seen, std::vector<std::string>{"changed"});
    EXPECT_FALSE(wave.GetEmpty()) << "nil copies nothing";
}
