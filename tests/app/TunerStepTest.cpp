// Tuner mode on the real window: synthetic sound reaches it as the driver
// delivers it, in MM_WIM_DATA messages (a recorder stands in for the sound
// card), and the level bar, the detected frequency and the needle follow.
//
// The needle's readings start afresh with each target and each start of
// tuner mode; the fixture keeps the detections since then and predicts the
// needle from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/TunerFixture.h"
#include "tests/core/SyntheticSound.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "tests/support/WinMMRecorder.h"
#include "vcl/SysUtils.h"

namespace {

constexpr TColor Grey = 0x808080;
constexpr TColor Green = 0x00FF00;
constexpr int Readings = 15;

// A two-string pitch pipe: the top button is A4 (220 Hz), the bottom one
// A3 (110 Hz).
const char* const PitchPipe =
    "[common]\r\nstrings=2\r\n"
    "[desc.1]\r\nname=Pitch pipe\r\nmidi=Flute\r\n"
    "[tuning.1]\r\nname=A\r\nstring.1=A3\r\nstring.2=A4\r\n";
constexpr int StringA4 = 0;
constexpr int StringA3 = 1;

// A guitar's two lowest strings, a fourth apart: the top button is A3
// (110 Hz), the bottom one E2 (82.41 Hz).
const char* const TwoGuitarStrings =
    "[common]\r\nstrings=2\r\n"
    "[desc.1]\r\nname=Two strings\r\nmidi=Flute\r\n"
    "[tuning.1]\r\nname=E A\r\nstring.1=E2\r\nstring.2=A3\r\n";
constexpr int GuitarA3 = 0;
constexpr int GuitarE2 = 1;

synth::TTone Tone(double frequency) { return {frequency, 4, 0.5, 0}; }

// The needle that the weighted mean of the newest readings (newest first)
// gives against target.
double ExpectedNeedle(const std::vector<double>& newestFirst, double target) {
    double sum = 0, weights = 0;
    for (size_t i = 0; i < newestFirst.size() && i < static_cast<size_t>(Readings); ++i) {
        sum += 100.0 / (i + 2) * static_cast<float>(newestFirst[i]);
        weights += 100.0 / (i + 2);
    }
    return std::max(-100.0, std::min(100.0, -100.0 * std::log2(sum / weights / target)));
}

class TunerStep : public ::testing::Test {
protected:
    explicit TunerStep(const char* instrument = PitchPipe) : folder({}) {
        ForceDirectories(folder.DataFolder() + "pitchpipe\\");
        folder.Folder().Write("data\\pitchpipe\\descr.txt", instrument);
        window = std::make_unique<TTunerWindow>(folder);
    }
    ~TunerStep() override {
        if (window && window->Form()) window->CloseAndDestroy();
    }

    TfrmTuner* Form() const { return window->Form(); }
    HWND Handle() const { return Form()->Handle(); }
    CSoundInput& Input() const { return Form()->Workspace()->getSoundInput(); }
    int Held() const { return Form()->Workspace()->getAudio().getRing().getAvailable(); }

    void ClickControl(TControl* control) {
        Click(Handle(), control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
        PumpPending();
    }
    void ToggleTunerMode() {
        ClickControl(Form()->btnTunerMode);
        if (Form()->Mode() == tmTuner) seen_.clear();
    }
    // Selects the string by key, as in tuner mode: P steps down, Enter up.
    void SelectByKey(int string) {
        ChangingTarget([&] {
            for (int i = 0; i < 2 && Form()->SelectedString() != string; ++i) PressKey(Handle(), 'P');
            PumpPending();
        });
        ASSERT_EQ(Form()->SelectedString(), string);
    }
    // Runs change; a new target starts the readings afresh.
    void ChangingTarget(const std::function<void()>& change) {
        const double target = Form()->TargetFrequency();
        change();
        if (Form()->TargetFrequency() != target) seen_.clear();
    }

    // Feeds up to buffers buffers of tone, one driver delivery each, until
    // done() holds; answers what each analysed frame detected (0: nothing),
    // oldest first. Every non-zero detection is also kept in seen_, newest
    // first, until the readings start afresh.
    std::vector<double> Feed(const synth::TTone& tone, int buffers, const std::function<bool()>& done = {}) {
        return FeedSamples(
            synth::render(tone, Input().getRate(), buffers * Input().getSamplesPerBuffer(), ++seed_), done);
    }
    // The same for samples, in whole buffers.
    std::vector<double> FeedSamples(const std::vector<double>& samples,
                                    const std::function<bool()>& done = {}) {
        CSoundInput& input = Input();
        const int bytes = input.getBufferBytes();
        const int buffers = static_cast<int>(samples.size()) / input.getSamplesPerBuffer();
        const std::vector<uint8_t> sound = synth::pcm(samples, input.getChannels(), input.getBits());
        std::vector<double> frames;
        for (int b = 0; b < buffers && !(done && done()); ++b) {
            const int before = Held();
            driver.CompleteWaveIn(sound.data() + b * bytes, bytes);
            PumpPending();
            // A frame drops N / shift ratio samples, far more than a buffer
            // brings; a step that ran nothing leaves the ring as it was.
            if (Held() < before) {
                const double f = Form()->Workspace()->getDetection().frequency;
                frames.push_back(f);
                lastFrame_ = f;
                if (f != 0) seen_.insert(seen_.begin(), f);
            }
        }
        return frames;
    }
    // Feeds tone until count more frames have detected something; false
    // after far more buffers than that takes.
    bool FeedUntilDetections(const synth::TTone& tone, int count) {
        const size_t wanted = seen_.size() + count;
        Feed(tone, 20 + 9 * count, [&] { return seen_.size() >= wanted; });
        return seen_.size() >= wanted;
    }
    // Feeds tone until a frame detects nothing.
    bool FeedUntilSilent(const synth::TTone& tone) {
        lastFrame_ = -1;
        Feed(tone, 60, [&] { return lastFrame_ == 0; });
        return lastFrame_ == 0;
    }

    // Where the needle's grey part passes at 60 pixels from its pivot, in
    // window client coordinates.
    TPoint NeedlePoint(double needle) const {
        const double angle = needle * (3.14159265358979323846 / 4) * 0.01 + 3.14159265358979323846 / 4;
        return TPoint(Form()->pbArea->Left() + 4 + static_cast<int>(60 * std::cos(angle)),
                      Form()->pbArea->Top() + 4 + static_cast<int>(60 * std::sin(angle)));
    }
    TPoint DotCentre() const { return TPoint(Form()->pbArea->Left() + 103, Form()->pbArea->Top() + 103); }

    TWinMMRecorder driver;  // before the window: it outlives the capture
    TTunerFolder folder;
    std::unique_ptr<TTunerWindow> window;
    std::vector<double> seen_;  // the detections on the current target, newest first
    double lastFrame_ = -1;     // what the last frame analysed detected
    unsigned seed_ = 0;
};

// The in-process sound feed: a harmonic tone as a microphone would give it,
// against targets at, an octave above, and a little below what is played.
TEST_F(TunerStep, NeedleLabelAndLevelBarFollowTheSoundAgainstTheTarget) {
    ToggleTunerMode();
    ASSERT_EQ(Form()->Mode(), tmTuner);
    ASSERT_TRUE(Form()->pbArea->Visible());

    const struct {
        double tone;
        int string;
        double target;
        const char* caption;
        double needle, tolerance;
        bool dot;
    } cases[] = {
        {110.0, StringA3, 110.0, "110", 0, 1, true},
        {110.0, StringA4, 220.0, "110", 100, 1, false},     // an octave low
        {113.3, StringA3, 110.0, "113", -4.3, 0.5, false},  // about half a semitone sharp
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tone) + " Hz against " + std::to_string(c.target));
        SelectByKey(c.string);
        ASSERT_NEAR(Form()->TargetFrequency(), c.target, 0.01);
        ASSERT_TRUE(FeedUntilDetections(Tone(c.tone), Readings + 3));

        EXPECT_EQ(Form()->lblFreqDetected->Caption(), c.caption);
        EXPECT_EQ(Form()->lblFreqDetected->Font()->Color(), clBlack);
        EXPECT_EQ(Form()->lblFreqDetectedUnit->Font()->Color(), clBlack);
        EXPECT_NEAR(Form()->Needle(), c.needle, c.tolerance);
        EXPECT_NEAR(Form()->Needle(), ExpectedNeedle(seen_, c.target), 1e-3);
        EXPECT_GT(Form()->barGraph->Position(), 0);

        const TPixelImage shown = CaptureWindow(Handle());
        const TPoint dot = DotCentre();
        EXPECT_EQ(SameColor(shown.At(dot.X, dot.Y), Green, 8), c.dot) << std::hex << shown.At(dot.X, dot.Y);
        const TPoint on = NeedlePoint(Form()->Needle());
        EXPECT_GT(CountColor(shown, TRect(on.X - 1, on.Y - 1, on.X + 2, on.Y + 2), Grey, 8), 0)
            << "no needle at " << on.X << "," << on.Y;
    }
}

TEST_F(TunerStep, SilenceGreysTheLabelsAndKeepsTheCaptionAndTheNeedle) {
    ToggleTunerMode();
    SelectByKey(StringA3);
    ASSERT_TRUE(FeedUntilDetections(Tone(110.0), Readings + 1));
    const double needle = Form()->Needle();
    const int level = Form()->barGraph->Position();

    ASSERT_TRUE(FeedUntilSilent(Tone(0)));
    EXPECT_EQ(Form()->lblFreqDetected->Font()->Color(), Grey);
    EXPECT_EQ(Form()->lblFreqDetectedUnit->Font()->Color(), Grey);
    EXPECT_EQ(Form()->lblFreqDetected->Caption(), "110");
    // The fading tone still read on the way: the silent frames add nothing.
    EXPECT_NEAR(Form()->Needle(), ExpectedNeedle(seen_, 110.0), 1e-3);
    EXPECT_NEAR(Form()->Needle(), needle, 0.1);
    EXPECT_LT(Form()->barGraph->Position(), level);

    // The tone again: the labels turn black once more.
    ASSERT_TRUE(FeedUntilDetections(Tone(110.0), 1));
    EXPECT_EQ(Form()->lblFreqDetected->Font()->Color(), clBlack);
}

// Counts the paints of the needle box and draws it as the window does.
struct TPaintCounter : TObject {
    TfrmTuner* form = nullptr;
    int paints = 0;
    void Paint(TObject* Sender) {
        ++paints;
        form->pbAreaPaint(Sender);
    }
};

TEST_F(TunerStep, WithoutATargetTheLabelFollowsButTheNeedleStaysUnpainted) {
    ASSERT_EQ(Form()->TargetFrequency(), 0);  // no string chosen since the start
    ToggleTunerMode();
    TPaintCounter counter;
    counter.form = Form();
    Form()->pbArea->OnPaint = TNotifyEvent::Of<&TPaintCounter::Paint>(&counter);

    ASSERT_TRUE(FeedUntilDetections(Tone(110.0), 3));
    EXPECT_EQ(Form()->lblFreqDetected->Caption(), "110");
    EXPECT_EQ(Form()->Needle(), 0);
    EXPECT_EQ(counter.paints, 0);

    // The first detection once a target is there moves it and paints.
    SelectByKey(StringA3);
    counter.paints = 0;
    ASSERT_TRUE(FeedUntilDetections(Tone(110.0), 1));
    EXPECT_NEAR(Form()->Needle(), ExpectedNeedle(seen_, 110.0), 1e-3);
    EXPECT_GT(counter.paints, 0);
}

// The readings before a new target are of another string: the first
// reading on the new one sets the needle by itself, whichever way the target
// changed. Until then the needle stays.
TEST_F(TunerStep, ANewTargetTakesTheNeedleFromItsFirstReadingAlone) {
    ToggleTunerMode();
    SelectByKey(StringA3);  // so that each case's A4 is a new target
    const double semitoneDown = std::pow(2.0, -1 / 12.0);
    const struct {
        const char* how;
        std::function<void()> change;
        double target;
    } cases[] = {
        {"by key", [this] { SelectByKey(StringA3); }, 110.0},
        {"by mouse", [this] { ClickControl(Form()->StringButton(StringA3)); }, 110.0},
        {"by the fine tune", [this] { Form()->sliderPitch->SetValue(-1); }, 220.0 * semitoneDown},
        // A new instrument or tuning keeps the selected string's target; the
        // readings start afresh all the same.
        {"by an instrument chosen",
         [this] {
             Form()->SelectInstrument();
             seen_.clear();
         },
         220.0},
        {"by a tuning chosen",
         [this] {
             Form()->SelectTuning();
             seen_.clear();
         },
         220.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Form()->sliderPitch->SetValue(0);
        SelectByKey(StringA4);
        // The first frames still hold the tone before: these readings pass.
        ASSERT_TRUE(FeedUntilDetections(Tone(220.0), Readings + 3));
        ASSERT_NEAR(Form()->Needle(), ExpectedNeedle(seen_, 220.0), 1e-3);
        ASSERT_NEAR(Form()->Needle(), 0, 0.5);
        // A pause between the strings, so that the first new reading is of
        // the new tone only.
        ASSERT_TRUE(FeedUntilSilent(Tone(0)));
        ASSERT_TRUE(FeedUntilSilent(Tone(0)));
        const double needle = Form()->Needle();

        ChangingTarget(c.change);
        ASSERT_NEAR(Form()->TargetFrequency(), c.target, 0.01);
        ASSERT_TRUE(seen_.empty());
        EXPECT_EQ(Form()->Needle(), needle);
        // Twenty cents flat: 1.67 units from this reading alone.
        ASSERT_TRUE(FeedUntilDetections(Tone(c.target * std::pow(2.0, -20 / 1200.0)), 1));
        EXPECT_NEAR(Form()->Needle(), ExpectedNeedle({seen_[0]}, c.target), 1e-3);
        EXPECT_NEAR(Form()->Needle(), 20 / 12.0, 0.5);
    }
}

class TunerStepOnTwoStrings : public TunerStep {
protected:
    TunerStepOnTwoStrings() : TunerStep(TwoGuitarStrings) {}
};

// The next string is chosen as it is plucked, the last one still ringing:
// the first frames hear both, and what they read (one string, the other, or
// a note of neither) must not hold the needle. Within a second of sound it
// shows the new string's deviation.
TEST_F(TunerStepOnTwoStrings, AStringChosenAsItIsPluckedShowsWithinASecond) {
    ToggleTunerMode();
    SelectByKey(GuitarE2);
    const int rate = Input().getRate();
    const int perBuffer = Input().getSamplesPerBuffer();
    synth::TPluck e2;
    e2.frequency = 82.407;
    e2.partials = 10;
    e2.fundamental = 0.4;
    e2.decay = 1;  // plucked two seconds before: still ringing, much weaker
    synth::TPluck a3 = e2;
    a3.frequency = 110.0 * std::pow(2.0, -20 / 1200.0);  // twenty cents flat: 1.67 units
    const int before = 2 * rate / perBuffer * perBuffer, after = rate / perBuffer * perBuffer;
    std::vector<double> sound = synth::renderPluck(e2, rate, before + after);
    const std::vector<double> plucked = synth::renderPluck(a3, rate, after);
    for (int i = 0; i < after; ++i) sound[before + i] += plucked[i];

    FeedSamples(std::vector<double>(sound.begin(), sound.begin() + before));
    ASSERT_NEAR(Form()->Needle(), 0, 0.5);
    SelectByKey(GuitarA3);
    ASSERT_NEAR(Form()->TargetFrequency(), 110.0, 0.01);
    const std::vector<double> frames = FeedSamples(std::vector<double>(sound.begin() + before, sound.end()));
    std::string read;
    for (double f : frames) read += " " + std::to_string(f);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_NEAR(Form()->Needle(), 20 / 12.0, 0.5) << "frames read" << read;
}

TEST_F(TunerStep, AfterStopAndRestartTheFirstReadingAloneSetsTheNeedle) {
    ToggleTunerMode();
    SelectByKey(StringA3);
    ASSERT_TRUE(FeedUntilDetections(Tone(113.3), Readings + 1));
    // Silence clears the sample ring and the spectrum average of the tone,
    // not the needle.
    ASSERT_TRUE(FeedUntilSilent(Tone(0)));
    ASSERT_TRUE(FeedUntilSilent(Tone(0)));
    const double before = Form()->Needle();
    ASSERT_NEAR(before, -4.3, 0.5);

    ToggleTunerMode();
    ASSERT_EQ(Form()->Mode(), tmIdle);
    ToggleTunerMode();
    ASSERT_EQ(Form()->Mode(), tmTuner);
    EXPECT_EQ(Form()->Needle(), before);
    // Thirty cents flat now: 2.5 units, from this reading alone.
    ASSERT_TRUE(FeedUntilDetections(Tone(110.0 * std::pow(2.0, -30 / 1200.0)), 1));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_NEAR(Form()->Needle(), ExpectedNeedle({seen_[0]}, 110.0), 1e-3);
    EXPECT_NEAR(Form()->Needle(), 2.5, 0.5);
}

// Each window keeps its own readings: another window's new target does not
// take them from this one's needle.
TEST_F(TunerStep, EachWindowKeepsItsOwnReadings) {
    ToggleTunerMode();
    SelectByKey(StringA3);
    ASSERT_TRUE(FeedUntilDetections(Tone(110.0), Readings + 1));

    // Made without an owner: the application already holds a window of the
    // form's name. Freed as the program frees a form.
    const auto free = [](TfrmTuner* form) { form->Free(); };
    const std::unique_ptr<TfrmTuner, decltype(free)> other(new TfrmTuner(nullptr), free);
    other->SelectString(StringA4);
    ASSERT_NEAR(other->TargetFrequency(), 220.0, 0.01);
    ASSERT_TRUE(FeedUntilDetections(Tone(113.3), 1));
    EXPECT_NEAR(Form()->Needle(), ExpectedNeedle(seen_, 110.0), 1e-3);
    EXPECT_EQ(other->Needle(), 0);
}

TEST_F(TunerStep, OnlyDeliveredBuffersFeedTheSampleRing) {
    ToggleTunerMode();  // the open: status 0
    EXPECT_EQ(Held(), 0);
    Feed(Tone(110.0), 5);
    const int fed = 5 * Input().getSamplesPerBuffer();
    EXPECT_EQ(Held(), fed);

    ToggleTunerMode();  // the stop returns every queued buffer, then the close: status 2
    EXPECT_GE(driver.Count("waveInReset"), 1);
    EXPECT_EQ(Held(), fed);
    ToggleTunerMode();
    EXPECT_EQ(Held(), fed);
}

// Throws from the level bar's change event, inside the step, once.
struct TFailingMeter : TObject {
    int changes = 0;
    void Changed(TObject*) {
        if (++changes == 1) throw Exception("level bar failed");
    }
};

TEST_F(TunerStep, AnExceptionInsideTheStepLeavesTheNextBuffersAnalysed) {
    ToggleTunerMode();
    SelectByKey(StringA3);
    TFailingMeter meter;
    Form()->barGraph->OnChange = TNotifyEvent::Of<&TFailingMeter::Changed>(&meter);

    // The first frame fails at the level bar, before its detection is shown.
    for (int buffers = 0; buffers < 40 && meter.changes == 0; ++buffers) Feed(Tone(110.0), 1);
    ASSERT_EQ(meter.changes, 1);
    ASSERT_EQ(window->Errors.size(), 1u);
    EXPECT_EQ(window->Errors[0], "level bar failed");
    EXPECT_EQ(Form()->lblFreqDetected->Caption(), "");

    // The next buffers still reach the ring, and their frames the labels.
    const int held = Held();
    Feed(Tone(110.0), 1);
    EXPECT_EQ(Held(), held + Input().getSamplesPerBuffer());
    ASSERT_TRUE(FeedUntilDetections(Tone(110.0), 1));
    EXPECT_NEAR(seen_[0], 110, 2);
    EXPECT_EQ(Form()->lblFreqDetected->Caption(), TfrmTuner::FormatFrequency(seen_[0]));
    EXPECT_EQ(window->Errors.size(), 1u);
}

TEST(FormatFrequency, WholeHertzAbove100TenthsUpTo100NothingForNone) {
    const struct {
        double f;
        const char* text;
    } cases[] = {
        {110.35, "110"}, {100.4, "100"}, {1000.6, "1001"}, {100.0, "100.0"}, {99.5, "99.5"},
        {55.0, "55.0"},  {0.26, "0.3"},  {0.0, ""},        {-3.0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TfrmTuner::FormatFrequency(c.f), c.text) << c.f;
}

}  // namespace
