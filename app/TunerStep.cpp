// The tuner-mode step: every recorded buffer goes through the analysis
// chain to the level bar, the detected-frequency label and the deviation
// needle; and the needle's drawing.
#include "app/TunerForm.h"

#include <algorithm>
#include <cmath>

#include "vcl/SysUtils.h"

namespace {

// Above 0 while a step runs: a notification that arrives meanwhile (a paint
// that pumps messages, say) is dropped rather than analysed half-way.
int stepDepth = 0;

// Holds the step for its scope, so that an exception leaving the step cannot
// leave tuner mode deaf for the rest of the run.
class TStepScope {
public:
    TStepScope() { ++stepDepth; }
    ~TStepScope() { --stepDepth; }
    TStepScope(const TStepScope&) = delete;
    TStepScope& operator=(const TStepScope&) = delete;
};

constexpr TColor GreyText = 0x808080;
constexpr TColor NeedleGrey = 0x808080;
constexpr TColor OnTuneGreen = 0x00FF00;
constexpr double Pi = 3.14159265358979323846;

// The needle for the count readings taken into a ring of slots: -100 x log2
// of the weighted mean of the newest slots over the target (1/100 octave per
// unit; a low string gives a positive needle), limited to -100..100. The
// newest reading weighs 50, the one before 33.3, then 25, 20, ... Answers
// false when there is nothing to average.
bool WeightedNeedle(const float* readings, int count, int slots, double target, double& needle) {
    const int held = count < slots ? count : slots;
    double sum = 0;
    double weights = 0;
    for (int i = 0; i < held; ++i) {
        const double weight = 100.0 / (i + 2);
        sum += weight * readings[(count - 1 - i) % slots];
        weights += weight;
    }
    if (!(sum > 0)) return false;
    needle = -100.0 * std::log2(sum / weights / target);
    if (needle < -100) needle = -100.0;
    if (needle > 100) needle = 100.0;
    return true;
}

// Whether reading f may belong to the string of target: within the needle's
// reach of an octave either way, and a semitone more for a string tuned
// beyond it. Two strings sounding at once, as when the next one is plucked
// while the last still rings, can read a note far from both; such a reading
// must not hold the needle's mean. Without a target every reading counts.
bool NearTarget(double f, double target) {
    const double octaves = 1 + 1 / 12.0;
    return target == 0 || std::fabs(std::log2(f / target)) <= octaves;
}

}  // namespace

int TfrmTuner::ProcessSoundInput(int status, CSoundInput* input) {
    // A buffer that could not be queued again brings no analysis.
    if (status < 0 || !input) return 0;
    input->setPending(input->getPending() - 1);
    if (stepDepth > 0) return 0;
    TStepScope scope;
    if (!workspace_) return 0;

    // Only a delivered buffer is new sound. The notifications of the open and
    // of the stop carry none: feeding the last buffer again there would
    // analyse the same few milliseconds up to five times after every stop.
    if (status == 1) workspace_->feedSamples(input->getCopy(), input->getCopiedBytes());

    const float n = static_cast<float>(workspace_->getN());
    while (workspace_->analyseFrame()) {
        // About StartColor2 x log2(1 + 20 x RMS) of the windowed frame.
        const float t = (workspace_->getLevel() + 1e-15) * n;
        const float u = (1 / n + 1e-15) * n * 0.1;
        barGraph->SetPosition(static_cast<int>(std::log2(2.0 * t / u + 1) * barGraph->StartColor2()));

        const double f = workspace_->getDetection().frequency;
        if (f != 0) {
            if (NearTarget(f, targetFrequency_)) {
                readings_[readingCount_ % ReadingSlots] = static_cast<float>(f);
                ++readingCount_;
            }
            if (targetFrequency_ != 0) {
                double needle = 0;
                if (WeightedNeedle(readings_, readingCount_, ReadingSlots, targetFrequency_, needle))
                    needle_ = needle;
                pbArea->Repaint();
            }
            lblFreqDetected->SetCaption(FormatFrequency(f));
            lblFreqDetected->Font()->SetColor(clBlack);
            lblFreqDetectedUnit->Font()->SetColor(clBlack);
        } else {
            // Silence or nothing found: the last reading stays, greyed.
            lblFreqDetected->Font()->SetColor(GreyText);
            lblFreqDetectedUnit->Font()->SetColor(GreyText);
        }
    }
    return 0;
}

void TfrmTuner::StartReadingsAfresh() {
    std::fill(readings_, readings_ + ReadingSlots, 0.0f);
    readingCount_ = 0;
}

// The needle pivots at the top-left corner of the box: 0 points down-right
// at 45 degrees, -100 along the top edge, +100 straight down. The box has
// no background: the skin behind it shows through.
void TfrmTuner::pbAreaPaint(TObject*) {
    TCanvas* canvas = pbArea->Canvas();
    TRect r = pbArea->ClientRect();
    r = TRect(r.Left + 4, r.Top + 4, r.Right - 4, r.Bottom - 4);
    const double angle = needle_ * (Pi / 4) * 0.01 + Pi / 4;
    const double radius = 0.8 * (r.Right - r.Left);
    const double c = std::cos(angle);
    const double s = std::sin(angle);

    TPen* pen = canvas->Pen();
    pen->SetStyle(psSolid);
    pen->SetColor(NeedleGrey);
    pen->SetWidth(2);
    canvas->MoveTo(r.Left, r.Top);
    canvas->LineTo(static_cast<int>(r.Left + radius * c), static_cast<int>(r.Top + radius * s));
    pen->SetColor(clBlack);
    pen->SetWidth(5);
    canvas->LineTo(static_cast<int>(r.Left + (radius + 15) * c), static_cast<int>(r.Top + (radius + 15) * s));

    if (std::fabs(needle_) < 1) {
        pen->SetStyle(psClear);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(OnTuneGreen);
        canvas->Ellipse(r.Left + 95, r.Top + 95, r.Left + 103, r.Top + 103);
    }
}

AnsiString TfrmTuner::FormatFrequency(double f) {
    if (f > 100) return Format("%.0f", f);
    if (f > 0) return Format("%.1f", f);
    return "";
}
