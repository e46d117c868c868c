// Playing for real: the tone generator's sound (through the system's sound
// player) and the wave player's, recorded from the monitor of the sound
// server's sink, have the frequency, level and length they were made with.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/WavePlayer.h"
#include "player/ToneGenerator.h"
#include "tests/core/SyntheticSound.h"
#include "tests/support/RealSound.h"
#include "vcl/Streams.h"

namespace {

constexpr int RecordRate = 44100;

// Records while play() runs and for a while after it, and measures what was
// recorded.
template <typename Play>
realsound::TMeasure RecordWhile(const std::string& label, Play play) {
    realsound::TRecorder recorder(RecordRate, 3500);
    if (!recorder.Start() || !recorder.WaitRecording(3000)) {
        ADD_FAILURE() << label << ": " << (recorder.Error().empty() ? "no recording" : recorder.Error());
        return {};
    }
    play();
    const std::vector<int16_t> samples = recorder.Finish(10000);
    EXPECT_EQ(recorder.Error(), "") << label;
    const realsound::TMeasure m = realsound::Measure(samples, RecordRate);
    std::printf("%s: %.2f Hz, level %.4f of full scale, peak %.4f, sounding %.3f s (gaps %.3f s)\n",
                label.c_str(), m.frequency, m.rms, m.peak, m.seconds, m.gaps);
    return m;
}

TEST(RealPlayback, TheToneGeneratorsSoundHasItsFrequencyLevelAndLength) {
    ASSERT_EQ(realsound::MissingDevices(), "");
    const struct {
        const char* label;
        int16_t frequency;
        bool async;
        TTGQuality quality;
        TTGResolution resolution;
        bool stereo;
        int16_t octaveAmplitude;  // a partial an octave up, percent
        double level;             // RMS of full scale
    } cases[] = {
        // The defaults, as the main window's instance would play: a full-scale sine.
        {"440 Hz sine", 440, true, tgHiQ, tg16Bit, false, 0, 1 / std::sqrt(2.0)},
        // Synchronous: the thread waits for the end while the recording runs on.
        {"220 Hz sine, 44.1 kHz stereo, synchronous", 220, false, tgLoQ, tg16Bit, true, 0,
         1 / std::sqrt(2.0)},
        // Unsigned bytes around 128, at most 127 from it.
        {"1000 Hz sine, 8 bits", 1000, true, tgHiQ, tg8Bit, false, 0, 127.0 / 128 / std::sqrt(2.0)},
        // Two layers of half amplitude mixed: the period is the base tone's.
        {"330 Hz sine and its octave", 330, true, tgHiQ, tg16Bit, false, 50, 0.5},
    };
    for (const auto& c : cases) {
        TToneGen gen(nullptr);
        gen.SetFrequency(c.frequency);
        gen.SetDuration(1500);
        gen.SetAsync(c.async);
        gen.SetQuality(c.quality);
        gen.SetResolution(c.resolution);
        gen.SetStereo(c.stereo);
        gen.SetAMParameter(1, c.octaveAmplitude, tgSine, 2.0f);

        const realsound::TMeasure m = RecordWhile(std::string("tone generator, ") + c.label,
                                                  [&] { EXPECT_EQ(gen.Play(), !c.async) << c.label; });
        gen.Stop();
        EXPECT_NEAR(m.frequency, c.frequency, c.frequency * 0.005) << c.label;
        EXPECT_NEAR(m.rms, c.level, c.level * 0.05) << c.label;
        EXPECT_NEAR(m.seconds, 1.5, 0.05) << c.label;
    }
}

TEST(RealPlayback, TheWavePlayersSoundHasTheWavesFrequencyLevelAndLength) {
    ASSERT_EQ(realsound::MissingDevices(), "");
    const int rate = 22050;
    const double frequency = 330, amplitude = 0.25;
    const std::vector<uint8_t> data =
        synth::pcm(synth::render({frequency, 1, amplitude}, rate, rate * 3 / 2), 2, 16);
    const std::string image = synth::wavImage(data, rate, 2, 16);

    TepWavePlayer player(nullptr);
    TMemoryStream stream;
    stream.WriteBuffer(image.data(), static_cast<int>(image.size()));
    stream.SetPosition(0);
    player.Wave()->LoadFromStream(&stream);

    DWORD played = 0;
    const realsound::TMeasure m = RecordWhile("wave player, 330 Hz at a quarter of full scale", [&] {
        const DWORD started = GetTickCount();
        player.Play();  // synchronous: returns when the sound has ended
        played = GetTickCount() - started;
    });
    EXPECT_GE(played, 1400u) << "a synchronous play lasts as long as its sound";
    EXPECT_NEAR(m.frequency, frequency, frequency * 0.005);
    EXPECT_NEAR(m.rms, amplitude / std::sqrt(2.0), amplitude / std::sqrt(2.0) * 0.05);
    EXPECT_NEAR(m.seconds, 1.5, 0.05);
}

}  // namespace
