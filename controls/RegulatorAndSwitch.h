// The vertical fader (a knob dragged along a slot sets an integer value) and
// the two-position switch, both rounded plates shaped by a window region.
#pragma once

#include <cstdint>

#include "vcl/Controls.h"

enum TState { sOff, sOn };
const TEnumInfo& EnumInfoOf(TState);

class TepRegulator : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRegulator(TComponent* AOwner);
    ~TepRegulator() override;

    // Milliseconds between the drag timer's ticks; read when a drag starts.
    uint32_t TimeInt = 100;
    TNotifyEvent OnChange;

    int Value() const { return value_; }
    void SetValue(int Value);
    int MinValue() const { return minValue_; }
    void SetMinValue(int Value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int Value);
    TColor BtnColor() const { return btnColor_; }
    void SetBtnColor(TColor Value);
    // 1 .. 100; other values are refused.
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int Value);

    // The knob's centre y, half the width, and whether a drag is under way.
    int KnobY() const { return btnPos_; }
    int Radius() const { return r_; }
    bool Dragging() const { return dragging_; }

    // Recomputes the knob position from Value and the range.
    void CalcBtnPos();
    // Value from the knob position.
    void CalcValue();
    bool PointinBtn(int X, int Y) const;

protected:
    void Paint() override;
    void Loaded() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;

    void DrawBtn(int Y);
    void CreateR();

private:
    static void Publish(TClassInfo& info);
    bool Loading() const {
        return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
    }
    int Travel() const { return Height() - 2 * r_; }
    void PlaceKnob(int Y);
    void StopDrag();
    void Tick();

    int value_ = 0;
    int minValue_ = 0;
    int maxValue_ = 100;
    TColor btnColor_ = clBtnFace;
    int frameWidth_ = 1;
    int btnPos_ = 0;
    int lastPos_ = 0;
    int prevY_ = 0;
    int curY_ = 0;
    bool dragging_ = false;
    int r_ = 0;
};

class TepSwitch : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepSwitch(TComponent* AOwner);
    ~TepSwitch() override;

    TColor OnBtnColor() const { return onBtnColor_; }
    void SetOnBtnColor(TColor Value);
    TColor OffBtnColor() const { return offBtnColor_; }
    void SetOffBtnColor(TColor Value);
    TState State() const { return state_; }
    // Repaints and raises OnOn or OnOff on every assignment.
    void SetState(TState Value);
    // 1 .. 100; other values are refused.
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int Value);

    TNotifyEvent OnOn;
    TNotifyEvent OnOff;

    int Radius() const { return r_; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;

    void DrawRndSwitch();
    void CreateR();

private:
    static void Publish(TClassInfo& info);

    TColor onBtnColor_ = clLime;
    TColor offBtnColor_ = clBtnFace;
    TState state_ = sOff;
    int frameWidth_ = 1;
    int r_ = 0;
};
