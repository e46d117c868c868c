// Capture from a real device: a harmonic tone played into the sound
// server's sink is recorded by the sound input from the default device (the
// sink's monitor) at the tuner's format, paced as a device delivers, and the
// tuner workspace's per-buffer step finds the tone's bin.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/SoundInput.h"
#include "core/TunerWorkspace.h"
#include "tests/core/SyntheticSound.h"
#include "tests/support/RealSound.h"
#include "tests/support/Wait.h"
#include "vcl/HiddenWindow.h"
#include "vcl/MessageWait.h"

namespace {

// The owner of a capture as the main window is: its window receives the
// driver's notifications and hands them to the sound input; every filled
// buffer runs the tuner step.
class TTunerOwner : public TObject {
public:
    TTunerOwner() : window(AllocateHWnd(TWndMethod::Of<&TTunerOwner::wndProc>(this))) {}
    ~TTunerOwner() override { DeallocateHWnd(window); }

    TSoundInputEvent event() { return TSoundInputEvent::Of<&TTunerOwner::onSound>(this); }

    void wndProc(TMessage& m) {
        if ((m.Msg == MM_WIM_OPEN || m.Msg == MM_WIM_DATA || m.Msg == MM_WIM_CLOSE) && workspace)
            workspace->getSoundInput().onWaveMessage(m);
        else
            DefaultHandling(window, m);
    }
    int onSound(int status, CSoundInput* input) {
        if (status != 1 || !workspace) return 0;
        if (buffers++ == 0) firstBuffer = GetTickCount();
        lastBuffer = GetTickCount();
        std::vector<int32_t> left(input->getCopiedBytes() / input->getBlockAlign());
        int count = 0;
        input->extractChannels(input->getCopy(), input->getCopiedBytes(), left.data(), nullptr, count);
        recorded.insert(recorded.end(), left.begin(), left.begin() + count);
        workspace->feedCapturedBuffer();
        while (workspace->analyseFrame()) detected.push_back(workspace->getDetection().frequency);
        return 0;
    }

    HWND window;
    RTTunerWorkspace* workspace = nullptr;
    int buffers = 0;
    DWORD firstBuffer = 0, lastBuffer = 0;
    std::vector<int16_t> recorded;  // the left channel
    std::vector<float> detected;    // one decision per analysed frame
};

TEST(RealCapture, TheTunerFindsTheBinOfAHarmonicTonePlayedIntoTheSink) {
    ASSERT_EQ(realsound::MissingDevices(), "");

    TTunerOwner owner;
    RTTunerWorkspace workspace(TTunerSettings{}, owner.window, owner.event());
    CSoundInput& input = workspace.getSoundInput();
    ASSERT_EQ(input.getRate(), 11025);
    ASSERT_EQ(input.getChannels(), 2);
    owner.workspace = &workspace;

    // 110 Hz with three overtones, 16 s: longer than the test listens.
    const double frequency = 110.0;
    const int playRate = 44100;
    const std::vector<double> tone = synth::render({frequency, 4, 0.5}, playRate, 16 * playRate);
    std::vector<int16_t> pcm(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(tone[i] * 32767));
    double square = 0;
    for (double v : tone) square += v * v;
    const double toneRms = std::sqrt(square / tone.size());

    // The tone sounds before the capture starts, so that every analysed
    // frame lies within it.
    realsound::TPlayer player(pcm, playRate, 1);
    ASSERT_EQ(player.Start(), "");
    ASSERT_TRUE(SleepUntil([&] { return player.PlayedMs() >= 300; }, 10000)) << "the tone did not start";
    ASSERT_TRUE(input.startCapture()) << input.getErrorText().c_str();

    // The decisions in the bin of the tone, one bin spacing either way. A
    // real stream on a busy machine may drop out for a moment, and the click
    // spoils the few frames that hold it; the test listens on until six
    // decisions found the tone, or thirty were made. The first decision
    // comes about 0.8 s after the capture starts, the next every 0.37 s.
    const double spacing = 11025.0 / workspace.getN();
    const auto inBin = [&] {
        size_t count = 0;
        for (float f : owner.detected) count += std::fabs(f - frequency) <= spacing;
        return count;
    };
    const size_t wanted = 6, most = 30;
    const bool done =
        ProcessMessagesUntil([&] { return inBin() >= wanted || owner.detected.size() >= most; }, 20000);
    EXPECT_TRUE(input.stopCapture()) << input.getErrorText().c_str();
    owner.workspace = nullptr;
    ASSERT_TRUE(done) << "decisions: " << owner.detected.size() << " from " << owner.buffers << " buffers";
    std::string seen;
    for (float f : owner.detected) {
        char text[16];
        std::snprintf(text, sizeof text, " %.2f", f);
        seen += text;
    }
    EXPECT_GE(inBin(), wanted) << "decisions:" << seen;

    // Paced as a device: buffers of 507 frames at 11025 a second, not all
    // at once. Latency at the start and end is not counted.
    ASSERT_GT(owner.buffers, 10);
    const double seconds = (owner.lastBuffer - owner.firstBuffer) / 1000.0;
    const double rate = (owner.recorded.size() - input.getSamplesPerBuffer()) / seconds;
    EXPECT_NEAR(rate, 11025, 11025 * 0.15) << "samples a second while recording";

    // The recorded samples carry the tone's level and period.
    const realsound::TMeasure m = realsound::Measure(owner.recorded, 11025);
    EXPECT_NEAR(m.rms, toneRms, toneRms * 0.05);
    EXPECT_NEAR(m.frequency, frequency, frequency * 0.01);
    std::printf(
        "captured: decisions%s Hz (%zu of %zu in the bin, spacing %.2f Hz), period %.2f Hz, "
        "level %.4f of full scale (played %.4f), peak %.4f, %.0f samples/s over %d buffers\n",
        seen.c_str(), inBin(), owner.detected.size(), spacing, m.frequency, m.rms, toneRms, m.peak, rate,
        owner.buffers);
}

}  // namespace
