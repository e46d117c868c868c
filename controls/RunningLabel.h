// The running label: a text that runs once across the control in a fixed
// number of timer steps (the main window's message line).
#pragma once

#include <memory>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"

enum TRLabelStyle { rlNormal, rlRaised, rlLowered };
const TEnumInfo& EnumInfoOf(TRLabelStyle);
// rdTopToBottom enters at the bottom edge and moves up, rdBottomToTop
// enters at the top and moves down.
enum TRDirection { rdStatic, rdRightToLeft, rdLeftToRight, rdTopToBottom, rdBottomToTop };
const TEnumInfo& EnumInfoOf(TRDirection);

class TRunString : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TRunString(TComponent* AOwner);
    ~TRunString() override;

    TRLabelStyle LabelStyle() const { return labelStyle_; }
    void SetLabelStyle(TRLabelStyle Value);
    // Takes effect at the next step; nothing is repainted.
    TRDirection Direction() const { return direction_; }
    void SetDirection(TRDirection Value);
    AnsiString RText() const { return rText_; }
    void SetRText(const AnsiString& Value);
    // Steps of one pass; a value below 1 is refused.
    int Steps() const { return steps_; }
    virtual void SetSteps(int Value);
    // Milliseconds per step, kept within 1 .. 1000.
    int Speed() const { return speed_; }
    void SetSpeed(int Value);
    // The background.
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    TFont* RFont() const { return rFont_.get(); }
    void SetRFont(TFont* Value) { rFont_->Assign(Value); }
    // The step shown while designing; set only while designing.
    int StepToView() const { return stepToView_; }
    void SetStepToView(int Value);

    TNotifyEvent OnBegin;
    TNotifyEvent OnStep;
    TNotifyEvent OnEnd;

    // Starts a pass at Step (0 .. Steps; any other value keeps the current
    // step). While a pass runs, nothing happens: it goes on with whatever
    // RText now holds.
    void Start(int Step);
    // Stops the timer and answers the current step; the text stays where it
    // was last drawn.
    int Stop();
    bool Running() const { return timer_->Enabled(); }
    int CurStep() const { return curStep_; }
    // One timer step, as the timer runs it (only while running).
    void RunTimerTick(TObject* Sender);
    TTimer* Timer() const { return timer_.get(); }

    // The measured text box (text size plus the 3D offset on each side) and
    // the position that centres it.
    int TextW() const { return textW_; }
    int TextH() const { return textH_; }
    int CenterX() const { return centerX_; }
    int CenterY() const { return centerY_; }
    // Where the text box is drawn at the current step.
    TPoint TextPos() const;

protected:
    void Paint() override;
    // Measures the text in RFont off-screen and invalidates; only once the
    // label has a parent (without one the next paint measures).
    void RecalcText(TObject* Sender = nullptr);
    void DrawRunText(TCanvas* Canvas, int X, int Y, const AnsiString& Text);

private:
    void Measure(TCanvas* Canvas);

    TRLabelStyle labelStyle_ = rlNormal;
    TRDirection direction_ = rdRightToLeft;
    AnsiString rText_ = "Running label";
    int steps_ = 66;
    int speed_ = 200;
    std::unique_ptr<TTimer> timer_;
    TColor color_ = clBtnFace;
    std::unique_ptr<TFont> rFont_;
    int offset3D_ = 1;
    int stepToView_ = 33;
    int curStep_ = 0;
    int textW_ = 0;
    int textH_ = 0;
    int centerX_ = 0;
    int centerY_ = 0;
};

class TRunLabel : public TRunString {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TRunLabel(TComponent* AOwner) : TRunString(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};
