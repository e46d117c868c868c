// The whole analysis chain of tuner mode on synthetic sound: the workspace's
// settings, detection of pure, harmonic, detuned and noisy tones, plucked
// strings, silence, and the pitchscan tool run as its own process on WAV
// files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/TunerWorkspace.h"
#include "tests/core/FrameLoop.h"
#include "tests/core/SyntheticSound.h"
#include "tests/core/ToneTables.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WinMMRecorder.h"
#include "vcl/SysUtils.h"

namespace {

// A file in a temporary folder of its own, removed with the object. A new
// folder each time: the system's profile cache may not notice a file
// rewritten under the same name within its time resolution.
struct TTempFile {
    // Members are initialised in declaration order, so folder exists before Write is called on it
    // here. Declaring path above folder would call Write on a folder not yet built.
    TTempFile(const std::string& name, const std::string& content) : path(folder.Write(name, content)) {}
    const TTempFolder folder;
    const std::string path;
};

// The file and the ini are locals, gone when this returns, so the workspace has to take everything
// it needs from the ini while it is being constructed. The two null pointers are passed as they
// stand to every workspace built here.
std::unique_ptr<RTTunerWorkspace> workspaceFrom(const std::string& settingsText) {
    const TTempFile file("settings.ini", settingsText);
    const TIniFile ini(file.path);
    return std::make_unique<RTTunerWorkspace>(&ini, nullptr, nullptr);
}

// The state read from the workspace right after one analysed frame; a frequency of 0 is what the
// tests treat as no reading.
struct TFrame {
    float level;
    float frequency;
    bool silent;
};

// Feeds samples in the workspace's capture format, one capture buffer at a
// time, and collects every analysed frame.
std::vector<TFrame> scan(RTTunerWorkspace& workspace, const std::vector<double>& samples) {
    // Samples are converted once into the workspace's own channel count and bit depth, then fed in
    // buffer-sized slices; the last slice may be shorter.
    const CSoundInput& input = workspace.getSoundInput();
    const std::vector<uint8_t> bytes = synth::pcm(samples, input.getChannels(), input.getBits());
    const int size = static_cast<int>(bytes.size());
    std::vector<TFrame> frames;
    for (int offset = 0; offset < size; offset += input.getBufferBytes()) {
        const int length = std::min(input.getBufferBytes(), size - offset);
        workspace.feedSamples(bytes.data() + offset, length);
        // length divided by the block alignment is the number of sample frames in this slice. The
        // callback records one TFrame for each frame analysed, and a false return from
        // analyseFrames ends the scan without feeding the rest.
        if (!analyseFrames(workspace, length / input.getBlockAlign(), [&] {
                frames.push_back(
                    {workspace.getLevel(), workspace.getDetection().frequency, workspace.isSilent()});
            }))
            break;
    }
    return frames;
}

// With nothing set, N is 8192 (order 13) and the ring holds four frames, 32768 samples. At 11025
// Hz the buffers come to 507 samples each.
TEST(TunerWorkspace, DefaultsWithEmptySettings) {
    const auto workspace = workspaceFrom("");
    const TTunerSettings& s = workspace->getSettings();
    EXPECT_EQ(workspace->getN(), 8192);
    EXPECT_EQ(s.ringSize, 32768);
    EXPECT_EQ(workspace->getAudio().getRing().getCapacity(), 32768);
    EXPECT_EQ(s.windowing, wtTriangular);
    EXPECT_EQ(workspace->getAudio().getSmoothingLevel(), 2);
    EXPECT_EQ(workspace->getAudio().getShiftRatio(), 2);
    EXPECT_EQ(s.maxLocal, 14);
    EXPECT_EQ(s.analysisSmoothing, 2);
    CSoundInput& input = workspace->getSoundInput();
    EXPECT_EQ(input.getRate(), 11025);
    EXPECT_EQ(input.getChannels(), 2);
    EXPECT_EQ(input.getBits(), 16);
    EXPECT_EQ(input.getBufferCount(), 4);
    EXPECT_EQ(input.getSamplesPerBuffer(), 507);
    EXPECT_FALSE(input.isRecording());
    EXPECT_EQ(workspace->getLevel(), 0);
    EXPECT_EQ(workspace->getPitchShift(), 0);
}

// Each case pairs a settings text with the values expected after any fallback. Out-of-range values
// revert one by one: rate=10 falls back to 11025 while its channels=1 is kept. bufferSize=8193 is
// refused but 8194 is kept, and order 15 raises the ring to 131072, four times its N of 32768.
TEST(TunerWorkspace, SettingsThatCannotWorkFallBackToTheirDefaults) {
    struct {
        const char* settings;
        int order, ringSize, smoothing, shiftRatio, rate, channels, bits;
    } const cases[] = {
        {"[spectrum]\r\norder=12\r\n[smoothing]\r\nlevel=5\r\nshiftratio=4\r\n[sampling]\r\nrate="
         "22050\r\nchannels=1\r\nbits=8\r\n",
         12, 32768, 5, 4, 22050, 1, 8},
        {"[smoothing]\r\nlevel=0\r\nshiftratio=0\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[smoothing]\r\nlevel=-4\r\nshiftratio=-1\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[smoothing]\r\nlevel=100000\r\nshiftratio=8193\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[spectrum]\r\norder=40\r\n[buffering]\r\nbufferSize=8193\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[spectrum]\r\norder=2\r\n[buffering]\r\nbufferSize=-1\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[spectrum]\r\norder=15\r\n", 15, 131072, 2, 2, 11025, 2, 16},
        {"[buffering]\r\nbufferSize=8194\r\n", 13, 8194, 2, 2, 11025, 2, 16},
        {"[sampling]\r\nrate=0\r\nchannels=6\r\nbits=12\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[sampling]\r\nrate=fast\r\n[spectrum]\r\norder=\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[sampling]\r\nrate=1\r\n", 13, 32768, 2, 2, 11025, 2, 16},
        {"[sampling]\r\nrate=10\r\nchannels=1\r\n", 13, 32768, 2, 2, 11025, 1, 16},
        {"[sampling]\r\nrate=1000000\r\n", 13, 32768, 2, 2, 11025, 2, 16},
    };
    for (const auto& c : cases) {
        const auto workspace = workspaceFrom(c.settings);
        const TTunerSettings& s = workspace->getSettings();
        EXPECT_EQ(s.order, c.order) << c.settings;
        EXPECT_EQ(workspace->getN(), 1 << c.order) << c.settings;
        EXPECT_EQ(s.ringSize, c.ringSize) << c.settings;
        EXPECT_EQ(s.smoothingLevel, c.smoothing) << c.settings;
        EXPECT_EQ(s.shiftRatio, c.shiftRatio) << c.settings;
        EXPECT_EQ(s.rate, c.rate) << c.settings;
        EXPECT_EQ(s.channels, c.channels) << c.settings;
        EXPECT_EQ(s.bits, c.bits) << c.settings;
        // And the chain runs on them: frames come and end.
        const std::vector<TFrame> frames =
            scan(*workspace, synth::render({220.0, 3, 0.5}, s.rate, 5 * (1 << s.order)));
        EXPECT_GE(frames.size(), 2u) << c.settings;
    }
}

// Sound from a file is analysed at its own rate, and building the workspace
// for it touches nothing of the sound system; a rate outside the range the
// analysis can read takes the default.
TEST(TunerWorkspace, SoundFromAFileKeepsItsRateAndAsksTheDeviceNothing) {
    // Rates from MinFileSampleRate to MaxFileSampleRate inclusive are kept; one step outside
    // either end takes 11025. The recorder is alive while the workspace is built, so any call to
    // the sound system would show in its lists.
    const struct {
        int rate, expected;
    } cases[] = {
        {14592, 14592}, {MinFileSampleRate, MinFileSampleRate}, {MaxFileSampleRate, MaxFileSampleRate},
        {44100, 44100}, {MinFileSampleRate - 1, 11025},         {MaxFileSampleRate + 1, 11025}};
    for (const auto& c : cases) {
        TWinMMRecorder driver;
        TTunerSettings settings;
        settings.rate = c.rate;
        settings.channels = 1;
        settings.bits = 8;
        RTTunerWorkspace workspace(settings, nullptr, nullptr, ssFile);
        EXPECT_EQ(workspace.getSettings().rate, c.expected) << c.rate;
        EXPECT_EQ(workspace.getSoundInput().getChannels(), 1) << c.rate;
        // 1 / samplesToSeconds(N) is the bin spacing, rate / 8192; at 44100 Hz that is about 5.383
        // Hz.
        EXPECT_NEAR(1 / workspace.getSoundInput().samplesToSeconds(workspace.getN()), c.expected / 8192.0,
                    1e-9)
            << c.rate;
        // gtest streams the message only when the check fails, so front() is reached only when
        // Calls holds something.
        EXPECT_TRUE(driver.Calls.empty()) << c.rate << ": " << driver.Calls.front();
        EXPECT_TRUE(driver.WaveInQueries.empty()) << c.rate;
    }
}

TEST(TunerWorkspace, OrderTwelveHalvesTheFrameAndDoublesTheBinSpacing) {
    const auto workspace = workspaceFrom("[spectrum]\r\norder=12\r\n");
    EXPECT_EQ(workspace->getN(), 4096);
    // 11025 / 4096 is about 2.6917 Hz per bin, twice the 1.3458 of order 13.
    EXPECT_NEAR(1 / workspace->getSoundInput().samplesToSeconds(4096), 2.69, 0.005);
}

// The hop is N / shiftRatio in integer division: 8192 / 3 gives 2730, and order 12 with ratio 4
// gives 1024. None of the cases touch the sampling section, so the stereo 16-bit feed below
// matches each workspace.
TEST(TunerWorkspace, EachFrameDropsNDivShiftRatioSamples) {
    struct {
        const char* settings;
        int hop;
    } const cases[] = {
        {"", 4096},
        {"[smoothing]\r\nshiftratio=3\r\n", 2730},
        {"[smoothing]\r\nshiftratio=1\r\n", 8192},
        {"[spectrum]\r\norder=12\r\n[smoothing]\r\nshiftratio=4\r\n", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const auto workspace = workspaceFrom(c.settings);
        const int n = workspace->getN();
        const CDataPipe& ring = workspace->getAudio().getRing();
        const auto feed = [&](int samples) {
            // The sample values do not matter here; only their count does.
            const std::vector<uint8_t> bytes = synth::pcm(std::vector<double>(samples, 0.25), 2, 16);
            workspace->feedSamples(bytes.data(), static_cast<int>(bytes.size()));
        };
        // A frame needs more than N samples in the ring: exactly N gives none, N + 1 gives one.
        feed(n);
        EXPECT_FALSE(workspace->analyseFrame()) << "N samples are not yet enough";
        feed(1);
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(workspace->analyseFrame()) << "frame " << frame;
            // After a frame the ring keeps N + 1 - hop; by default that is 8193 - 4096 = 4097, one
            // short of another frame until hop more samples arrive.
            EXPECT_EQ(ring.getAvailable(), n + 1 - c.hop) << "frame " << frame;
            EXPECT_FALSE(workspace->analyseFrame()) << "frame " << frame;
            feed(c.hop);  // exactly what the frame dropped: the next one is due
        }
    }
}

TEST(AnalysisChain, DetectsTonesWithinOneBinFromTheFirstFrame) {
    struct {
        const char* what;
        const char* settings;
        synth::TTone tone;
        double expected;
    } const cases[] = {
        {"harmonic A3", "", {110.0, 6, 0.8}, 110.0},
        {"harmonic low E", "", {82.41, 5, 0.5}, 82.41},
        {"detuned A3", "", {113.3, 5, 0.5}, 113.3},
        {"harmonic D4", "", {293.66, 6, 0.8}, 293.66},
        {"A3 in noise", "", {110.0, 6, 0.8, 0.1}, 110.0},
        {"8-bit mono G3", "[sampling]\r\nrate=22050\r\nchannels=1\r\nbits=8\r\n", {196.0, 6, 0.8}, 196.0},
        {"unwindowed, order 12",
         "[analysis]\r\nwindowing=0\r\n[spectrum]\r\norder=12\r\n",
         {147.0, 4, 0.5},
         147.0},
        {"Hann, shift 4",
         "[analysis]\r\nwindowing=2\r\n[smoothing]\r\nshiftratio=4\r\n",
         {98.0, 4, 0.5},
         98.0},
        {"Blackman, no overlap",
         "[analysis]\r\nwindowing=4\r\n[smoothing]\r\nshiftratio=1\r\n",
         {164.81, 6, 0.8},
         164.81},
    };
    for (const auto& c : cases) {
        const auto workspace = workspaceFrom(c.settings);
        const int rate = workspace->getSettings().rate;
        // Three seconds of sound gives several frames; the first four are required at least.
        const std::vector<TFrame> frames = scan(*workspace, synth::render(c.tone, rate, 3 * rate));
        ASSERT_GE(frames.size(), 4u) << c.what;
        const double bin = static_cast<double>(rate) / workspace->getN();
        for (const TFrame& f : frames) {
            EXPECT_FALSE(f.silent) << c.what;
            EXPECT_GT(f.level, 0) << c.what;
            EXPECT_NEAR(f.frequency, c.expected, bin) << c.what;
        }
    }
}

// The error in cents of every frame that read a frequency, oldest first.
std::vector<double> centsOff(const std::vector<TFrame>& frames, double frequency) {
    // Frames without a reading are skipped, so the result can be shorter than frames. For example
    // 110.0636 Hz against 110 Hz gives 1200 * log2(1.000578), about +1.0 cent.
    std::vector<double> cents;
    for (const TFrame& f : frames)
        if (f.frequency > 0) cents.push_back(1200 * std::log2(f.frequency / frequency));
    return cents;
}

std::string listed(const std::vector<double>& values) {
    std::ostringstream text;
    // Rounds to one decimal for the failure message: 0.347 becomes 0.3, and -1.25 becomes -1.3,
    // since lround rounds halves away from zero.
    for (double v : values) text << " " << std::lround(v * 10) / 10.0;
    return text.str();
}

// Every case uses the default settings at 11025 Hz. Equal sizes of cents and frames mean every
// frame read a frequency, and the worst absolute error must be at most one cent.
TEST(AnalysisChain, HarmonicTonesAcrossTheRangeReadWithinOneCent) {
    for (const tones::THarmonicCase& c : tones::harmonicRange()) {
        const auto workspace = workspaceFrom("");
        const std::vector<TFrame> frames = scan(*workspace, synth::render(c.tone, 11025, 3 * 11025));
        ASSERT_GE(frames.size(), 4u) << c.what;
        const std::vector<double> cents = centsOff(frames, c.tone.frequency);
        EXPECT_EQ(cents.size(), frames.size()) << c.what << ": frames without a reading";
        double worst = 0;
        for (double e : cents) worst = std::max(worst, std::fabs(e));
        EXPECT_LE(worst, 1.0) << c.what << ", cents off per frame:" << listed(cents);
    }
}

// A plucked string reads its own note in every frame: never an octave or
// another note away, and within a few cents in most.
TEST(AnalysisChain, PluckedStringsReadTheirOwnNote) {
    // Errors are measured against the plucked string only, even when another string rings along.
    for (const tones::TPluckCase& c : tones::pluckedStrings()) {
        const auto workspace = workspaceFrom("");
        const std::vector<TFrame> frames = scan(*workspace, c.render(11025, 3 * 11025));
        const std::vector<double> cents = centsOff(frames, c.pluck.frequency);
        // At least four readings are required, so the median index below always points into a
        // non-empty vector.
        ASSERT_GE(cents.size(), 4u) << c.what;
        double worst = 0;
        std::vector<double> sizes;
        for (double e : cents) {
            worst = std::max(worst, std::fabs(e));
            sizes.push_back(std::fabs(e));
        }
        // nth_element puts the middle element in place without sorting the rest; with an even
        // count it is the upper of the two middles, e.g. index 3 of 6.
        std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
        // Under 50 cents, half a semitone, means no frame reads a neighbouring note or an octave.
        EXPECT_LT(worst, 50) << c.what << ", cents off per frame:" << listed(cents);
        EXPECT_LE(sizes[sizes.size() / 2], 5) << c.what << ", cents off per frame:" << listed(cents);
    }
}

TEST(AnalysisChain, SilenceQuietTonesPureTonesAndNoise) {
    const auto silence = workspaceFrom("");
    // A tone of frequency 0 and no noise renders exact zeros, so even the level must be exactly 0.
    for (const TFrame& f : scan(*silence, synth::render({0.0}, 11025, 3 * 11025))) {
        EXPECT_TRUE(f.silent);
        EXPECT_EQ(f.frequency, 0);
        EXPECT_EQ(f.level, 0);
    }
    // Far below the silence threshold, but not nothing.
    const auto quiet = workspaceFrom("");
    // An amplitude of 0.002 must stay silent with no frequency, yet its level must be above zero.
    for (const TFrame& f : scan(*quiet, synth::render({110.0, 3, 0.002}, 11025, 3 * 11025))) {
        EXPECT_TRUE(f.silent);
        EXPECT_EQ(f.frequency, 0);
        EXPECT_GT(f.level, 0);
    }
    // A pure tone is sound, but without harmonics the harmonic product has
    // nothing to multiply: its pitch is not to be relied on.
    const auto pure = workspaceFrom("");
    // Only level and silence are checked for the pure tone; its frequency is left unchecked.
    for (const TFrame& f : scan(*pure, synth::render({220.0, 1, 0.5}, 11025, 3 * 11025))) {
        EXPECT_FALSE(f.silent);
        EXPECT_GT(f.level, 0);
    }
    const auto noise = workspaceFrom("");
    // Amplitude 0 and noise 0.5 give uniform noise alone, with samples between -0.5 and 0.5.
    const std::vector<TFrame> frames = scan(*noise, synth::render({0.0, 1, 0, 0.5}, 11025, 3 * 11025));
    ASSERT_FALSE(frames.empty());
    // Noise has no pitch, yet what it reads is a frequency: none, or one up
    // to the band's top and the peak's part of a bin beyond it. It may lie
    // below the band's bottom, found through the harmonics, as E1 is.
    const double bin = 11025.0 / 8192;
    for (const TFrame& f : frames) {
        EXPECT_FALSE(f.silent);
        EXPECT_GT(f.level, 0);
        // With a bin of about 1.346 Hz, the bound comes to about 2002.7 Hz.
        EXPECT_TRUE(f.frequency == 0 || (f.frequency > 0 && f.frequency < 2000 + 2 * bin)) << f.frequency;
    }
}

TEST(AnalysisChain, LevelIsTheWindowedFramesRmsOverN) {
    // A full-scale-relative sine of amplitude a: RMS a / sqrt 2, unwindowed.
    const auto workspace = workspaceFrom("[analysis]\r\nwindowing=0\r\n");
    // Windowing 0 leaves the frame as it is, so its RMS is that of the sine itself.
    const std::vector<TFrame> frames = scan(*workspace, synth::render({200.0, 1, 0.5}, 11025, 2 * 11025));
    ASSERT_FALSE(frames.empty());
    // The level is expected to be the RMS divided by N: 0.5 / sqrt 2 is about 0.3536, so level *
    // 8192 must lie within 0.002 of it, leaving room for 16-bit rounding.
    EXPECT_NEAR(frames[0].level * 8192, 0.5 / std::sqrt(2.0), 0.002);
}

// pitchscan.exe beside this test, run as its own process.
struct TRun {
    // The tool's exit code and all it wrote to standard output and standard error.
    DWORD exitCode = 0;
    std::string out, err;
};

// A run takes well under a second; one still going after this is ended and
// fails the test. So is one that writes without end.
constexpr DWORD kToolTimeoutMs = 10000;
// 4 << 20 is 4,194,304 bytes, the two streams counted together.
constexpr size_t kToolOutputLimit = 4 << 20;

// Appends what the pipe holds now, without waiting for more.
void readAvailable(HANDLE pipe, std::string& text) {
    // Only as much as PeekNamedPipe reports is read, so ReadFile never blocks. The loop stops once
    // the pipe is empty or either call fails, leaving what was read appended.
    char buffer[4096];
    DWORD available = 0, got = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) && got > 0)
        text.append(buffer, got);
}

// The tool is looked for in the folder of the running test executable. Arguments are appended as
// given, so callers quote paths that may hold spaces.
TRun runPitchscan(const std::string& arguments) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    const std::string command = "\"" + ExtractFilePath(exe) + "pitchscan.exe\" " + arguments;

    // Both pipes are created inheritable, then their read ends are made non-inheritable, so the
    // child receives only the write ends.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write into its command line, so it gets a writable copy ending in a null
    // character.
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    TRun run;
    const bool started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The parent's write ends are closed whether or not the tool started. Otherwise the pipes
    // would stay open on this side after the child ended.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (started) {
        // Both pipes are read while the tool runs, so that neither fills up
        // and holds it.
        const DWORD start = GetTickCount();
        // Waiting 10 ms at a time and draining both pipes on each pass. The break comes only after
        // a final drain, so output written just before the exit is kept.
        for (;;) {
            const bool ended = WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
            readAvailable(outRead, run.out);
            readAvailable(errRead, run.err);
            if (ended) break;
            // The DWORD subtraction stays correct even if the tick count wraps around.
            if (GetTickCount() - start > kToolTimeoutMs ||
                run.out.size() + run.err.size() > kToolOutputLimit) {
                ADD_FAILURE() << "pitchscan " << arguments << " did not end: stopped after "
                              << GetTickCount() - start << " ms and " << run.out.size() << " bytes";
                // 0xDEAD is neither 0 nor 2, so a tool stopped here also fails the exit-code
                // checks of every test.
                TerminateProcess(process.hProcess, 0xDEAD);
                WaitForSingleObject(process.hProcess, 5000);
                break;
            }
        }
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        // A tool that could not be started reports the same 0xDEAD.
        run.exitCode = 0xDEAD;
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

// One output line of the tool: frame number, time in seconds, level, frequency, and 1 or 0 for
// silence.
struct TLine {
    int frame;
    double time, level, frequency;
    int silence;
};

std::vector<TLine> linesOf(const std::string& out) {
    std::vector<TLine> lines;
    std::istringstream in(out);
    std::string text;
    // getline splits at LF, and a CR left over from CRLF lies after the last field, where sscanf
    // ignores it. Any line without all five fields, a blank one included, is reported as a
    // failure.
    while (std::getline(in, text)) {
        TLine l{};
        if (std::sscanf(text.c_str(), "%d %lf %lf %lf %d", &l.frame, &l.time, &l.level, &l.frequency,
                        &l.silence) == 5)
            lines.push_back(l);
        else
            ADD_FAILURE() << "malformed line: " << text;
    }
    return lines;
}

TEST(Pitchscan, HarmonicToneInAStereoWavFileFromTheSeventeenthBufferOn) {
    // Three seconds of a five-harmonic A at 110 Hz, in stereo 16-bit, the default capture format.
    const std::vector<uint8_t> pcm = synth::pcm(synth::render({110.0, 5, 0.6}, 11025, 3 * 11025), 2, 16);
    const TTempFile wav("a3.wav", synth::wavImage(pcm, 11025, 2, 16));
    const TRun run = runPitchscan("\"" + wav.path + "\"");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<TLine> lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 6u);
    // 17 buffers of 507 samples: the first time the ring holds more than 8192.
    const std::string first = run.out.substr(0, run.out.find_first_of("\r\n"));
    // 16 buffers hold 8112 samples, not enough; 17 hold 8619, and 8619 / 11025 is 0.781769 s.
    EXPECT_EQ(first.substr(0, 11), "0 0.781769 ") << first;
    // The first line ends with the frequency and a silence flag of 0.
    EXPECT_EQ(first.substr(first.size() - 11), " 109.9994 0") << first;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].frame, static_cast<int>(i));
        EXPECT_NEAR(lines[i].frequency, 110.0, 0.1);
        EXPECT_EQ(lines[i].silence, 0);
        EXPECT_GT(lines[i].level, 0);
    }
    // After the first frame the ring keeps 8619 - 4096 = 4523 samples. Seven more buffers reach
    // only 8072, while eight reach 8579, which is above 8192.
    EXPECT_NEAR(lines[1].time, (17 + 8) * 507 / 11025.0, 1e-6);
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(Pitchscan, ExtensibleFilesWithThePcmSubFormatReadAsPcm) {
    struct {
        int channels, bits, validBits;
    } const cases[] = {{2, 16, 16}, {1, 8, 8}, {1, 16, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.validBits) + " of " +
                     std::to_string(c.bits) + " bits");
        const std::vector<uint8_t> pcm =
            synth::pcm(synth::render({110.0, 5, 0.6}, 11025, 2 * 11025), c.channels, c.bits);
        const TTempFile plain("plain.wav", synth::wavImage(pcm, 11025, c.channels, c.bits));
        const TTempFile extensible("extensible.wav",
                                   synth::wavExtensibleImage(pcm, 11025, c.channels, c.bits, 1, c.validBits));
        const TRun expected = runPitchscan(quoted(plain.path));
        ASSERT_EQ(expected.exitCode, 0u) << expected.err;
        const TRun run = runPitchscan(quoted(extensible.path));
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_GE(linesOf(run.out).size(), 2u);
        // Byte-for-byte equal output means the extensible header changes nothing in the analysis.
        EXPECT_EQ(run.out, expected.out);
    }
}

TEST(Pitchscan, SilenceAndTheSettingsFile) {
    // 8000 Hz mono 8-bit silence: every line must say silent with no frequency.
    const std::vector<uint8_t> pcm = synth::pcm(synth::render({0.0}, 8000, 2 * 8000), 1, 8);
    const TTempFile wav("silence.wav", synth::wavImage(pcm, 8000, 1, 8));
    const TRun silent = runPitchscan("\"" + wav.path + "\"");
    ASSERT_EQ(silent.exitCode, 0u) << silent.err;
    const std::vector<TLine> lines = linesOf(silent.out);
    ASSERT_FALSE(lines.empty());
    for (const TLine& l : lines) {
        EXPECT_EQ(l.silence, 1);
        EXPECT_EQ(l.frequency, 0);
    }

    // order 12 from the settings: the first frame needs more than 4096 samples.
    const TTempFile ini("order12.ini", "[spectrum]\r\norder=12\r\n[sampling]\r\nrate=44100\r\n");
    // Here the settings ask for order 12 and 44100 Hz, but the file's 8000 Hz is what is used.
    const TRun shorter = runPitchscan("--ini \"" + ini.path + "\" \"" + wav.path + "\"");
    ASSERT_EQ(shorter.exitCode, 0u) << shorter.err;
    const std::vector<TLine> small = linesOf(shorter.out);
    ASSERT_FALSE(small.empty());
    CSoundInput sizing(nullptr);
    sizing.setFileFormat(8000, 1, 8, 4);  // the file's format wins over the settings' rate
    const int perBuffer = sizing.getSamplesPerBuffer();
    // The first frame comes after the smallest whole number of buffers holding more than 4096
    // samples: 4096 / perBuffer + 1 of them, even when 4096 divides evenly.
    EXPECT_NEAR(small[0].time, (4096 / perBuffer + 1) * perBuffer / 8000.0, 1e-6);
}

// A file is read at its own rate, whether or not a sound card would take it.
TEST(Pitchscan, FilesAreReadAtTheirOwnRate) {
    // A rate that is not a common card rate, a low one and a high one; each must read 110 Hz
    // within 0.1 Hz.
    for (int rate : {14592, 8000, 48000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        const std::vector<uint8_t> pcm = synth::pcm(synth::render({110.0, 5, 0.6}, rate, 3 * rate), 1, 16);
        const TTempFile wav("rate.wav", synth::wavImage(pcm, rate, 1, 16));
        const TRun run = runPitchscan(quoted(wav.path));
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<TLine> lines = linesOf(run.out);
        ASSERT_GE(lines.size(), 2u);
        for (const TLine& l : lines) EXPECT_NEAR(l.frequency, 110.0, 0.1);
        // The first frame when the ring first holds more than N samples.
        TWinMMRecorder driver;  // sizing the buffers asks no device either
        CSoundInput sizing(nullptr);
        sizing.setFileFormat(rate, 1, 16, 4);
        const int perBuffer = sizing.getSamplesPerBuffer();
        // The same rule as above, with N = 8192 at this file's own rate.
        EXPECT_NEAR(lines[0].time, (8192 / perBuffer + 1) * perBuffer / static_cast<double>(rate), 1e-6);
    }
}

TEST(Pitchscan, BadFilesGetOneErrorLineAndExitCodeTwo) {
    // The header offsets used below follow wavImage's layout: format tag at 20, channels at 22,
    // bits per sample at 34, and the data chunk starting at 36.
    const std::vector<uint8_t> pcm = synth::pcm(synth::render({110.0}, 11025, 11025), 1, 16);
    std::string wrongBits = synth::wavImage(pcm, 11025, 1, 16);
    wrongBits[34] = 24;  // bits per sample
    std::string threeChannels = synth::wavImage(pcm, 11025, 1, 16);
    threeChannels[22] = 3;
    std::string compressed = synth::wavImage(pcm, 11025, 1, 16);
    compressed[20] = 2;  // ADPCM
    std::string foreignGuid = synth::wavExtensibleImage(pcm, 11025, 1, 16, 1, 16);
    // In the extensible layout the 16-byte sub-format begins at 44, so byte 59 is its last.
    foreignGuid[59] = 0x72;  // the last byte of the sub-format GUID
    std::string shortExtensible = synth::wavImage(pcm, 11025, 1, 16);
    // The tag 0xFFFE is stored little-endian as FE FF, while the format chunk stays 16 bytes long.
    shortExtensible[20] = '\xFE';  // the extensible tag without its extra bytes
    shortExtensible[21] = '\xFF';
    const std::string files[][2] = {
        {"float.wav", synth::wavExtensibleImage(pcm, 11025, 1, 16, 3, 16)},  // IEEE float samples
        {"guid.wav", foreignGuid},
        {"shortext.wav", shortExtensible},
        {"validbits.wav", synth::wavExtensibleImage(pcm, 11025, 1, 16, 1, 20)},
        {"text.wav", "this is not a wave file"},
        {"short.wav", "RIFF"},
        {"nodata.wav", synth::wavImage(pcm, 11025, 1, 16).substr(0, 36)},
        {"bits.wav", wrongBits},
        {"channels.wav", threeChannels},
        {"adpcm.wav", compressed},
        // Rates the analysis cannot read.
        {"slow.wav", synth::wavImage(pcm, MinFileSampleRate - 1, 1, 16)},
        {"fast.wav", synth::wavImage(pcm, MaxFileSampleRate + 1, 1, 16)},
    };
    // Each bad file must give exit code 2, nothing on standard output, and exactly one line on
    // standard error.
    for (const auto& f : files) {
        const TTempFile wav(f[0], f[1]);
        const TRun run = runPitchscan("\"" + wav.path + "\"");
        EXPECT_EQ(run.exitCode, 2u) << f[0];
        EXPECT_EQ(run.out, "") << f[0];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << f[0] << ": " << run.err;
    }
    const TRun missing = runPitchscan("\"no such file.wav\"");
    EXPECT_EQ(missing.exitCode, 2u);
    EXPECT_EQ(missing.out, "");
    // No arguments at all must also end with exit code 2.
    EXPECT_EQ(runPitchscan("").exitCode, 2u);
}

}  // namespace
