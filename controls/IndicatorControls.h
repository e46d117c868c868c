// Indicator controls: the framed caption button of every form, which blinks
// its caption when pressed and its frame when the mouse enters it; a
// seven-segment number panel; and a gauge made of a row or column of cells.
#pragma once

#include "controls/ControlBases.h"
#include "controls/WavePlayer.h"
#include "vcl/ExtCtrls.h"

class TepIndiButton : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepIndiButton(TComponent* AOwner);

    // Both repaint at once, also when the value is unchanged.
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor Value);
    // The colour of whatever is not lit, and of everything while disabled.
    TColor UnActiveColor() const { return unActiveColor_; }
    void SetUnActiveColor(TColor Value);
    // Players referenced, not owned; cleared when the player goes away,
    // whichever form owns it.
    TepWavePlayer* ClickSound() const { return clickSound_; }
    void SetClickSound(TepWavePlayer* Value);
    TepWavePlayer* ActiveSound() const { return activeSound_; }
    void SetActiveSound(TepWavePlayer* Value);

    // The blink state: what is lit now, the ticks of the current sequence,
    // and the timer that drives it (115 ms, off while idle).
    bool CaptionLit() const { return captionLit_; }
    bool FrameLit() const { return frameLit_; }
    int BlinkCount() const { return blinkCount_; }
    TTimer* BlinkTimer() const { return timer_; }

    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintFace() override;
    // Only the left button counts: any other is ignored entirely.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    static void Publish(TClassInfo& info);
    void SetSound(TepWavePlayer*& Field, TepWavePlayer* Value);
    // The caption sequence (mouse-down) and the frame sequence (entering).
    void TimerExpired1(TObject* Sender);
    void TimerExpired2(TObject* Sender);
    // One tick of a sequence: Blinking turns over and Steady is lit; after
    // Ticks ticks the timer stops with both lit.
    void BlinkTick(bool& Blinking, bool& Steady, int Ticks);
    void StartSequence(TNotifyEvent Tick);

    TColor frameColor_ = clBlue;
    TTimer* timer_;
    bool captionLit_ = true;
    bool frameLit_ = true;
    uint8_t blinkCount_ = 0;
    TColor unActiveColor_ = clGray;
    TepWavePlayer* clickSound_ = nullptr;
    TepWavePlayer* activeSound_ = nullptr;
};

class TepNumPanel : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepNumPanel(TComponent* AOwner);

    // Every setter stores and repaints at once. CountNums is meant to be
    // 1 .. 11; 0 draws no cells.
    uint8_t CountNums() const { return countNums_; }
    void SetCountNums(uint8_t Value);
    int Value() const { return value_; }
    void SetValue(int Value);
    // Half the thickness of a segment, 0 .. 30.
    uint8_t IndiWidth() const { return indiWidth_; }
    void SetIndiWidth(uint8_t Value);
    TColor IndiColor() const { return indiColor_; }
    void SetIndiColor(TColor Value);
    TColor UnActiveColor() const { return unActiveColor_; }
    void SetUnActiveColor(TColor Value);

    // One character in the cell (X1, Y1) - (X2, Y2) in the canvas's pen
    // colour: "0" to "9" and "-" as segments Thickness pixels either side
    // of their line; any other character draws nothing.
    void DrawNum(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, char Ch, int Thickness);

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    uint8_t countNums_ = 3;
    int value_ = 0;
    uint8_t indiWidth_ = 2;
    TColor indiColor_ = clLime;
    TColor unActiveColor_ = clGray;
};

enum TGaugeKind { gkHorizontalBar, gkVerticalBar };
const TEnumInfo& EnumInfoOf(TGaugeKind);

class TepIndiGauge : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepIndiGauge(TComponent* AOwner);

    // 0 draws no cells.
    uint8_t IndiNums() const { return indiNums_; }
    void SetIndiNums(uint8_t Value);
    TGaugeKind Kind() const { return kind_; }
    void SetKind(TGaugeKind Value);
    // An unchanged bound does nothing; a new one pulls Progress inside it.
    int MinValue() const { return minValue_; }
    void SetMinValue(int Value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int Value);
    // Clamped to MinValue .. MaxValue; repaints only when the number of lit
    // cells changes.
    int Progress() const { return progress_; }
    void SetProgress(int Value);
    // The margin around the cells and the gap between them.
    uint8_t IndiOffset() const { return indiOffset_; }
    void SetIndiOffset(uint8_t Value);
    TColor IndiColor() const { return indiColor_; }
    void SetIndiColor(TColor Value);
    // Lit cells beyond NormalValue take this colour.
    TColor UnNormalIndiColor() const { return unNormalIndiColor_; }
    void SetUnNormalIndiColor(TColor Value);
    int NormalValue() const { return normalValue_; }
    void SetNormalValue(int Value);
    TColor UnActiveColor() const { return unActiveColor_; }
    void SetUnActiveColor(TColor Value);

    // Whole percent of the range (0 for an empty range), the lit cells, and
    // the cells up to NormalValue, limited to 0 .. IndiNums.
    int GetPercent() const;
    int LitCells() const;
    int NormalCells() const;

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);
    // How far Value lies from MinValue towards MaxValue (a non-empty range),
    // as a fraction of the range.
    double RangeFraction(int Value) const;

    uint8_t indiNums_ = 10;
    TGaugeKind kind_ = gkHorizontalBar;
    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
    uint8_t indiOffset_ = 1;
    TColor indiColor_ = clLime;
    TColor unNormalIndiColor_ = clRed;
    int normalValue_ = 100;
    TColor unActiveColor_ = clGray;
};
