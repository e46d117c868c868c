// Sound capture: buffer sizing, channel extraction, the real wave-input
// device path (this machine has none) and, through a
// recorder standing in for the driver, the notification cycle on a real
// window.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/SoundInput.h"
#include "core/TunerWorkspace.h"
#include "tests/core/FrameLoop.h"
#include "tests/core/SyntheticSound.h"
#include "tests/support/Wait.h"
#include "tests/support/WinMMRecorder.h"
#include "vcl/HiddenWindow.h"

namespace {

TEST(SoundInput, BufferSizesAreWholeFramesOfAPowerOfTwoTrimmedToWholeMilliseconds) {
    CSoundInput fresh(nullptr);
    EXPECT_EQ(fresh.getBufferBytes(), 16228);  // 92 ms of 44100 Hz stereo: 4057 frames
    EXPECT_EQ(fresh.getBufferDuration(), 92);
    EXPECT_EQ(fresh.getBufferCount(), 2);

    struct {
        int rate, channels, bits;
        int actualRate, actualChannels, actualBits;
        int bufferBytes, samples, duration;
    } const cases[] = {
        {11025, 2, 16, 11025, 2, 16, 2028, 507, 46},    // the tuner's default
        {48000, 2, 16, 48000, 2, 16, 16320, 4080, 85},  // exact at a round rate
        {22050, 2, 16, 22050, 2, 16, 4056, 1014, 46},   // 4057 bytes would end in a partial frame
        {44100, 1, 8, 44100, 1, 8, 2028, 2028, 46},
        {8000, 1, 8, 8000, 1, 8, 512, 512, 64},            // the lowest card rate
        {192000, 2, 16, 192000, 2, 16, 65280, 16320, 85},  // the highest card rate
        {0, 2, 16, 11025, 2, 16, 2028, 507, 46},           // unusable formats take the defaults
        // Rates that no card takes, on which a driver's thread ends the
        // program, take the default too.
        {1, 1, 8, 11025, 1, 8, 507, 507, 46},
        {10, 2, 16, 11025, 2, 16, 2028, 507, 46},
        {1000000, 2, 16, 11025, 2, 16, 2028, 507, 46},
        {44101, 2, 16, 11025, 2, 16, 2028, 507, 46},
        {-5, 3, 24, 11025, 2, 16, 2028, 507, 46},
        {11025, 0, 4, 11025, 2, 16, 2028, 507, 46},
        {2000000, 2, 16, 11025, 2, 16, 2028, 507, 46},
    };
    for (const auto& c : cases) {
        CSoundInput input(nullptr);
        input.setFormat(c.rate, c.channels, c.bits, 4);
        EXPECT_EQ(input.getRate(), c.actualRate) << c.rate;
        EXPECT_EQ(input.getChannels(), c.actualChannels) << c.rate;
        EXPECT_EQ(input.getBits(), c.actualBits) << c.rate;
        EXPECT_EQ(input.getBufferBytes(), c.bufferBytes) << c.rate;
        EXPECT_EQ(input.getSamplesPerBuffer(), c.samples) << c.rate;
        EXPECT_EQ(input.getBufferDuration(), c.duration) << c.rate;
        EXPECT_EQ(input.getBufferCount(), 4);
    }
}

// A card rate is used only when the device does not refuse it in a query;
// a device that cannot be asked (none, no driver) leaves it to the open.
// The default rate, which a refusal would give anyway, is not asked about.
TEST(SoundInput, ARateTheDeviceRefusesTakesTheDefault) {
    TWinMMRecorder driver;
    driver.WaveInQuery = [](DWORD rate) {
        return rate == 48000 || rate == DefaultSampleRate ? WAVERR_BADFORMAT : MMSYSERR_NOERROR;
    };
    CSoundInput input(nullptr);
    input.setFormat(DefaultSampleRate, 1, 8, 4);
    EXPECT_EQ(input.getRate(), DefaultSampleRate);
    EXPECT_EQ(std::count(driver.WaveInQueries.begin(), driver.WaveInQueries.end(), DWORD(DefaultSampleRate)),
              0);
    input.setFormat(48000, 2, 16, 4);
    EXPECT_EQ(input.getRate(), DefaultSampleRate);
    EXPECT_NE(std::find(driver.WaveInQueries.begin(), driver.WaveInQueries.end(), 48000u),
              driver.WaveInQueries.end());
    input.setFormat(44100, 2, 16, 4);
    EXPECT_EQ(input.getRate(), 44100);
    driver.WaveInQuery = [](DWORD) { return MMSYSERR_NODRIVER; };
    input.setFormat(48000, 2, 16, 4);
    EXPECT_EQ(input.getRate(), 48000);
}

TEST(SoundInput, ExtractChannelsSplitsWholeFrames) {
    CSoundInput input(nullptr);
    input.setFormat(11025, 2, 16, 4);
    const uint8_t stereo16[] = {0xE8, 0x03, 0x30, 0xF8, 0x00, 0x80, 0xFF, 0x7F, 0x01};  // + a partial frame
    int32_t left[3] = {}, right[3] = {};
    int count = 0;
    input.extractChannels(stereo16, sizeof stereo16, left, right, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int32_t>(left, left + 2), (std::vector<int32_t>{1000, -32768}));
    EXPECT_EQ(std::vector<int32_t>(right, right + 2), (std::vector<int32_t>{-2000, 32767}));
    input.extractChannels(stereo16, sizeof stereo16, nullptr, right, count);
    EXPECT_EQ(count, 2);

    // 8-bit samples are unsigned: centred and brought to the 16-bit range.
    input.setFormat(8000, 1, 8, 4);
    const uint8_t mono8[] = {0, 128, 255};
    input.extractChannels(mono8, sizeof mono8, left, right, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(left, left + 3), (std::vector<int32_t>{-32768, 0, 32512}));
    EXPECT_EQ(std::vector<int32_t>(right, right + 3), (std::vector<int32_t>{-32768, 0, 32512}));

    input.setFormat(8000, 2, 8, 4);
    const uint8_t stereo8[] = {64, 192};
    input.extractChannels(stereo8, sizeof stereo8, left, right, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(left[0], -16384);
    EXPECT_EQ(right[0], 16384);
}

// The owner of a capture as the main window is: its window receives the
// driver's notifications and hands them to the sound input.
class TCaptureOwner : public TObject {
public:
    TCaptureOwner() : window(AllocateHWnd(TWndMethod::Of<&TCaptureOwner::wndProc>(this))) {}
    ~TCaptureOwner() override { DeallocateHWnd(window); }

    TSoundInputEvent event() { return TSoundInputEvent::Of<&TCaptureOwner::onSound>(this); }

    void wndProc(TMessage& m) {
        if ((m.Msg == MM_WIM_OPEN || m.Msg == MM_WIM_DATA || m.Msg == MM_WIM_CLOSE) && input)
            input->onWaveMessage(m);
        else
            DefaultHandling(window, m);
    }
    int onSound(int status, CSoundInput* from) {
        statuses.push_back(status);
        if (status == 1) copies.emplace_back(from->getCopy(), from->getCopy() + from->getCopiedBytes());
        if (onBuffer) onBuffer(status);
        return 0;
    }
    int countOf(int status) const {
        return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
    }

    HWND window;
    CSoundInput* input = nullptr;
    std::vector<int> statuses;
    std::vector<std::vector<uint8_t>> copies;
    std::function<void(int)> onBuffer;
};

// A recorder in place of winmm's wave input for one test: it drives the
// device as the system's driver does.
class CaptureCycle : public ::testing::Test {
protected:
    TWinMMRecorder driver;
    TCaptureOwner owner;
};

TEST_F(CaptureCycle, BuffersAreCopiedQueuedAgainAndReportedUntilTheStopReturnsThem) {
    CSoundInput input(owner.window);
    owner.input = &input;
    input.setCallback(owner.event());
    input.setFormat(11025, 2, 16, 4);
    ASSERT_TRUE(input.startCapture());
    EXPECT_EQ(input.getErrorText(), "");
    EXPECT_TRUE(input.isRecording());
    EXPECT_EQ(driver.WaveInWindow, owner.window);
    EXPECT_EQ(driver.WaveInInstance, reinterpret_cast<DWORD_PTR>(&input));
    EXPECT_EQ(driver.WaveInFormat.nSamplesPerSec, 11025u);
    EXPECT_EQ(driver.WaveInFormat.nBlockAlign, 4);
    EXPECT_EQ(driver.WaveInFormat.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(driver.WaveInQueued.size(), 4u);
    EXPECT_EQ(driver.Count("waveInStart"), 1);
    PumpPending();
    EXPECT_EQ(owner.statuses, (std::vector<int>{0}));

    const std::vector<uint8_t> first(2028, 0x11), second = {1, 2, 3, 4};
    driver.CompleteWaveIn(first);
    driver.CompleteWaveIn(second);
    PumpPending();
    EXPECT_EQ(owner.statuses, (std::vector<int>{0, 1, 1}));
    ASSERT_EQ(owner.copies.size(), 2u);
    EXPECT_EQ(owner.copies[0], first);
    EXPECT_EQ(owner.copies[1], second);
    EXPECT_EQ(input.getPending(), 2);
    EXPECT_EQ(driver.WaveInQueued.size(), 4u);  // both went back to the driver

    // The stop returns every queued buffer (status 2 each, not queued
    // again, the copy kept) and then the close.
    EXPECT_TRUE(input.stopCapture());
    EXPECT_FALSE(input.isRecording());
    PumpPending();
    EXPECT_EQ(owner.countOf(2), 5);
    EXPECT_EQ(owner.statuses.back(), 2);
    EXPECT_TRUE(driver.WaveInQueued.empty());
    EXPECT_EQ(driver.WaveInUnprepared, 4);
    EXPECT_EQ(driver.Count("waveInClose"), 1);
    EXPECT_EQ(std::vector<uint8_t>(input.getCopy(), input.getCopy() + input.getCopiedBytes()), second);
}

TEST_F(CaptureCycle, ABufferThatCannotBeQueuedAgainIsReportedAsFailed) {
    CSoundInput input(owner.window);
    owner.input = &input;
    input.setCallback(owner.event());
    ASSERT_TRUE(input.startCapture());
    driver.FailWaveInAddsFrom = driver.WaveInAdds;
    driver.CompleteWaveIn(std::vector<uint8_t>(64, 7));
    PumpPending();
    EXPECT_EQ(owner.statuses, (std::vector<int>{0, -1}));
    EXPECT_NE(input.getErrorText(), "");
    EXPECT_EQ(owner.copies.size(), 0u);
    EXPECT_EQ(input.getCopiedBytes(), 64);
}

TEST_F(CaptureCycle, AnOpenThatCannotQueueEveryBufferLeavesNoBufferPreparedOrQueued) {
    CSoundInput input(owner.window);
    owner.input = &input;
    input.setCallback(owner.event());
    input.setFormat(11025, 2, 16, 4);
    driver.FailWaveInAddsFrom = 2;  // the third buffer is refused
    input.startCapture();
    EXPECT_EQ(driver.Count("waveInPrepareHeader"), 3);
    EXPECT_TRUE(driver.WaveInQueued.empty()) << "the driver still holds buffers";
    EXPECT_TRUE(driver.WaveInPrepared.empty()) << driver.WaveInPrepared.size() << " buffers still prepared";
    PumpPending();
    // The buffers that the driver handed back are no recorded sound.
    EXPECT_EQ(owner.countOf(1), 0);
    EXPECT_EQ(owner.countOf(-1), 0);
    EXPECT_EQ(input.getPending(), 0);
    input.stopCapture();
    PumpPending();
    EXPECT_TRUE(driver.WaveInPrepared.empty());
    EXPECT_EQ(driver.Count("waveInClose"), 1);
}

TEST_F(CaptureCycle, DestroyingARunningCaptureStopsItFirst) {
    auto input = std::make_unique<CSoundInput>(owner.window);
    ASSERT_TRUE(input->startCapture());
    input.reset();
    EXPECT_EQ(driver.Count("waveInReset"), 1);
    EXPECT_EQ(driver.Count("waveInClose"), 1);
    EXPECT_EQ(driver.WaveInUnprepared, 2);
    PumpPending();  // the returned buffers' messages find no sound input any more
}

TEST_F(CaptureCycle, StartingAgainStopsFirstAndTheOldReturnsAreNotTakenAsData) {
    CSoundInput input(owner.window);
    owner.input = &input;
    input.setCallback(owner.event());
    ASSERT_TRUE(input.startCapture());
    // No message runs in between: the stop's returned buffers are only
    // posted when the second start queues the same buffers again.
    ASSERT_TRUE(input.startCapture());
    EXPECT_EQ(driver.Count("waveInReset"), 1);
    EXPECT_EQ(driver.Count("waveInClose"), 1);
    PumpPending();
    EXPECT_EQ(owner.statuses, (std::vector<int>{0, 2, 2, 2, 0}));
    EXPECT_EQ(driver.WaveInQueued.size(), 2u);  // each buffer queued once
    EXPECT_EQ(input.getPending(), 0);

    driver.CompleteWaveIn(std::vector<uint8_t>(8, 5));
    PumpPending();
    EXPECT_EQ(owner.statuses.back(), 1);
    EXPECT_EQ(input.getCopiedBytes(), 8);
    input.stopCapture();
    EXPECT_EQ(driver.Count("waveInClose"), 2);
    PumpPending();
}

TEST_F(CaptureCycle, TunerWorkspaceAnalysesRecordedBuffersFromTheSeventeenthOn) {
    RTTunerWorkspace workspace(static_cast<const TIniFile*>(nullptr), owner.window, owner.event());
    CSoundInput& input = workspace.getSoundInput();
    owner.input = &input;
    std::vector<int> frameAfterBuffer;
    std::vector<float> detected;
    int buffers = 0;
    bool framesEnd = true;
    owner.onBuffer = [&](int status) {
        if (status != 1 || !framesEnd) return;
        ++buffers;
        workspace.feedCapturedBuffer();
        framesEnd = analyseFrames(workspace, input.getCopiedBytes() / input.getBlockAlign(), [&] {
            frameAfterBuffer.push_back(buffers);
            detected.push_back(workspace.getDetection().frequency);
        });
    };
    ASSERT_TRUE(input.startCapture());
    const int bytesPerBuffer = input.getBufferBytes();
    const std::vector<uint8_t> tone =
        synth::pcm(synth::render({110.0, 4, 0.5}, 11025, 34 * input.getSamplesPerBuffer()), 2, 16);
    for (int b = 0; b < 34; ++b) {
        driver.CompleteWaveIn(tone.data() + b * bytesPerBuffer, bytesPerBuffer);
        PumpPending();
    }
    input.stopCapture();
    PumpPending();

    // 16 buffers of 507 samples are 8112 <= N = 8192; the 17th brings 8619.
    // Each frame then drops N / 2 samples: the next ones come with buffers 25 and 33.
    EXPECT_EQ(frameAfterBuffer, (std::vector<int>{17, 25, 33}));
    for (float f : detected) EXPECT_NEAR(f, 110.0, 11025.0 / 8192);
}

TEST(SoundInputWithoutDevice, StartFailsQuietlyWithTheDriverText) {
    if (waveInGetNumDevs() > 0) GTEST_SKIP() << "this machine has a wave-input device";
    TCaptureOwner owner;
    CSoundInput input(owner.window);
    owner.input = &input;
    input.setCallback(owner.event());
    EXPECT_FALSE(input.startCapture());
    EXPECT_NE(input.getErrorText(), "");
    EXPECT_FALSE(input.stopCapture());
    EXPECT_NE(input.getErrorText(), "");
    PumpPending();
    EXPECT_TRUE(owner.statuses.empty());
    EXPECT_TRUE(input.startCapture() == false);  // again, and the destructor stops it
}

}  // namespace
