// The running label.
#include "controls/RunningLabel.h"

#include <cmath>

#include "controls/FaceArea.h"

// Implements a label whose text moves across it in Steps timer ticks. The timer calls
// RunTimerTick, which advances curStep_ and paints at once. TextPos turns the step into a position
// that runs from just off one edge to just off the other. Measure keeps textW_, textH_ and the
// centring offsets current: RecalcText runs it when text, font, style or colour change, and Paint
// runs it again on its own bitmap. While designing, StepToView replaces the running step so the
// text can be placed by hand, and TRunLabel only publishes the properties and events.
const TClassInfo TRunString::ClassInfo{"TRunString", &TGraphicControl::ClassInfo};
const TClassInfo TRunLabel::ClassInfo{"TRunLabel", &TRunString::ClassInfo, VirtualCreate<TRunLabel>,
                                      &TRunLabel::Publish};

const TEnumInfo& EnumInfoOf(TRLabelStyle) {
    static const TEnumInfo info{"TRLabelStyle", {"rlNormal", "rlRaised", "rlLowered"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TRDirection) {
    static const TEnumInfo info{
        "TRDirection", {"rdStatic", "rdRightToLeft", "rdLeftToRight", "rdTopToBottom", "rdBottomToTop"}};
    return info;
}

namespace {

const TClassRegistration registration{&TRunLabel::ClassInfo};

bool Designing(const TComponent* component) { return component->ComponentState().Contains(csDesigning); }

// Rounded to the nearest integer, halves to even.
int Rnd(double value) { return static_cast<int>(std::lrint(value)); }

}  // namespace

TRunString::TRunString(TComponent* AOwner)
    : TGraphicControl(AOwner), timer_(std::make_unique<TTimer>(nullptr)), rFont_(std::make_unique<TFont>()) {
    // The timer starts disabled with Speed as its interval, so nothing moves until Start.
    timer_->SetEnabled(false);
    timer_->SetInterval(static_cast<unsigned>(speed_));
    timer_->SetOnTimer(TNotifyEvent::Of<&TRunString::RunTimerTick>(this));
    rFont_->SetName("System");
    rFont_->SetSize(10);
    rFont_->SetColor(clBlack);
    // Any change to RFont remeasures the text through RecalcText.
    rFont_->OnChange = TNotifyEvent::Of<&TRunString::RecalcText>(this);
    SetBounds(Left(), Top(), 105, 20);
}

TRunString::~TRunString() { timer_->SetEnabled(false); }

// The box adds offset3D_ on every side so the raised or lowered copies, drawn up to 2 * offset3D_
// further on, still fit. A box not smaller than the control centres at 0. Example: text 80 by 14
// with offset 1 gives a box 82 by 16, and in a 105 by 20 label centerX_ is 11 and centerY_ is 2.
void TRunString::Measure(TCanvas* Canvas) {
    Canvas->SetFont(rFont_.get());
    const TSize extent = Canvas->TextExtent(rText_);
    textW_ = extent.cx + 2 * offset3D_;
    textH_ = extent.cy + 2 * offset3D_;
    centerX_ = textW_ < Width() ? (Width() - textW_) / 2 : 0;
    centerY_ = textH_ < Height() ? (Height() - textH_) / 2 : 0;
}

void TRunString::RecalcText(TObject*) {
    if (!Parent()) return;
    // Measured off-screen as Paint measures: the parent's window need not
    // exist (a form read without a display, as the text extractor reads it).
    TBitmap bitmap;
    Measure(bitmap.Canvas());
    Invalidate();
}

void TRunString::SetLabelStyle(TRLabelStyle Value) {
    if (Value == labelStyle_) return;
    labelStyle_ = Value;
    RecalcText();
}

void TRunString::SetDirection(TRDirection Value) { direction_ = Value; }

void TRunString::SetRText(const AnsiString& Value) {
    if (Value == rText_) return;
    rText_ = Value;
    RecalcText();
}

void TRunString::SetSteps(int Value) {
    // A pass of no steps has no fraction to place the text by.
    if (Value < 1 || Value == steps_) return;
    steps_ = Value;
    // While designing, the shown step moves to the middle of the new pass, for example step 5 of
    // 10. At run time a pass in progress keeps its curStep_.
    if (Designing(this)) {
        stepToView_ = steps_ / 2;
        Invalidate();
    }
}

void TRunString::SetSpeed(int Value) {
    if (Value == speed_) return;
    // A Value of 0 stores 1, and 5000 stores 1000.
    speed_ = std::min(std::max(Value, 1), 1000);
    timer_->SetInterval(static_cast<unsigned>(speed_));
}

void TRunString::SetColor(TColor Value) {
    if (Value == color_) return;
    color_ = Value;
    RecalcText();
}

void TRunString::SetStepToView(int Value) {
    // Outside design time this setter does nothing, so a StepToView read from a stored form at run
    // time is dropped.
    if (!Designing(this) || Value == stepToView_ || Value < 0 || Value > steps_) return;
    stepToView_ = Value;
    RecalcText();
}

void TRunString::Start(int Step) {
    if (timer_->Enabled()) return;
    if (Step >= 0 && Step <= steps_) curStep_ = Step;
    timer_->SetEnabled(true);
}

int TRunString::Stop() {
    timer_->SetEnabled(false);
    return curStep_;
}

void TRunString::RunTimerTick(TObject*) {
    // A tick that arrives after the timer was disabled is ignored.
    if (!timer_->Enabled()) return;
    // OnBegin fires only on a tick from step 0, so a pass started at another step never raises it.
    if (curStep_ == 0 && OnBegin) OnBegin(this);
    ++curStep_;
    // Painted at once; a hidden label shows its step at its next paint.
    if (Showing()) Paint();
    if (OnStep) OnStep(this);
    // At or past: Steps may have been lowered during the pass.
    if (curStep_ >= steps_) {
        timer_->SetEnabled(false);
        if (OnEnd) OnEnd(this);
        // The step is reset after OnEnd, so OnEnd still sees the final step and the next Start
        // begins at 0 unless it is given a step.
        curStep_ = 0;
    }
}

TPoint TRunString::TextPos() const {
    // f runs from 0 to 1 over a pass, and steps_ is never below 1. Example for rdRightToLeft with
    // an 82-wide box in a 105-wide label: f = 0 gives x = 105, at the right edge, and f = 1 gives
    // x = -82, just off the left.
    const double f = static_cast<double>(Designing(this) ? stepToView_ : curStep_) / steps_;
    switch (direction_) {
        case rdRightToLeft:
            return TPoint(Rnd((1 - f) * (textW_ + Width())) - textW_, centerY_);
        case rdLeftToRight:
            return TPoint(Rnd(f * (textW_ + Width())) - textW_, centerY_);
        case rdTopToBottom:
            return TPoint(centerX_, Rnd((1 - f) * (textH_ + Height())) - textH_);
        case rdBottomToTop:
            return TPoint(centerX_, Rnd(f * (textH_ + Height())) - textH_);
        default:
            return TPoint(centerX_, centerY_);
    }
}

void TRunString::Paint() {
    // A fresh off-screen bitmap each step, so the moving text does not
    // flicker.
    const TRect area = FaceArea(Canvas(), Width(), Height());
    if (AreaEmpty(area)) return;
    TBitmap bitmap;
    SizeToArea(&bitmap, area);
    TCanvas* face = bitmap.Canvas();
    // Measured again on the bitmap so the box matches the font selected there, even when
    // RecalcText has never run.
    Measure(face);
    face->Brush()->SetStyle(bsSolid);
    face->Brush()->SetColor(color_);
    face->FillRect(area);
    const TPoint at = TextPos();
    DrawRunText(face, at.X, at.Y, rText_);
    Canvas()->Draw(area.Left, area.Top, &bitmap);
}

void TRunString::DrawRunText(TCanvas* Canvas, int X, int Y, const AnsiString& Text) {
    const int m = offset3D_;
    // A clear brush keeps the filled background around each glyph.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->SetFont(rFont_.get());
    auto textAt = [&](int x, int y, TColor color) {
        Canvas->Font()->SetColor(color);
        Canvas->TextOut(x, y, Text);
    };
    // Raised draws a highlight copy at the box's top-left and a shadow copy at 2 * offset3D_, and
    // lowered swaps the two colours. The font's own colour is drawn last, between them, and it is
    // the only copy drawn for rlNormal.
    if (labelStyle_ == rlRaised) {
        textAt(X, Y, clBtnHighlight);
        textAt(X + 2 * m, Y + 2 * m, clBtnShadow);
    } else if (labelStyle_ == rlLowered) {
        textAt(X, Y, clBtnShadow);
        textAt(X + 2 * m, Y + 2 * m, clBtnHighlight);
    }
    textAt(X + m, Y + m, rFont_->Color());
}

void TRunLabel::Publish(TClassInfo& info) {
    TControlPublisher<TRunLabel> p(info);
    p.Align();
    p.Enabled();
    p.ParentShowHint();
    p.ShowHint();
    p.Visible();
    // These defaults match the member initialisers of TRunString.
    p.Prop<&TRunLabel::LabelStyle, &TRunLabel::SetLabelStyle>("LabelStyle").Default(rlNormal);
    p.Prop<&TRunLabel::Direction, &TRunLabel::SetDirection>("Direction").Default(rdRightToLeft);
    p.Prop<&TRunLabel::RText, &TRunLabel::SetRText>("RText");
    p.Prop<&TRunLabel::Steps, &TRunLabel::SetSteps>("Steps").Default(66);
    p.Prop<&TRunLabel::Speed, &TRunLabel::SetSpeed>("Speed").Default(200);
    p.Prop<&TRunLabel::Color, &TRunLabel::SetColor>("Color").Type("TColor").Default(clBtnFace);
    p.Prop<&TRunLabel::RFont, &TRunLabel::SetRFont>("RFont");
    p.Prop<&TRunLabel::StepToView, &TRunLabel::SetStepToView>("StepToView");
    p.Field<&TRunLabel::OnBegin>("OnBegin");
    p.Field<&TRunLabel::OnStep>("OnStep");
    p.Field<&TRunLabel::OnEnd>("OnEnd");
}
