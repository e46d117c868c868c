// The LED bar graph: a row or column of rectangular LEDs in three colour
// zones, lit up to Position. An unlit LED shows a darker shade of its
// zone's colour.
#pragma once

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"

enum TMeterDirection { mdDown, mdLeft, mdRight, mdUp };
const TEnumInfo& EnumInfoOf(TMeterDirection);

// Contrast steps 0 .. 9: the unlit shade keeps (10 - step) / 10 of the
// colour's luminance.
using TContrast = int;

class TLEDMeter : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TLEDMeter(TComponent* AOwner);

    // Every setter acts only on a changed value. All but LEDContrast paint
    // the meter at once, without waiting for a paint message; LEDContrast
    // invalidates. A hidden meter draws nothing and shows its state at its
    // next paint.
    TBevelCut BevelStyle() const { return bevelStyle_; }
    void SetBevelStyle(TBevelCut Value);
    TColor ColorLED1() const { return colorLED_[0]; }
    void SetColorLED1(TColor Value) { SetColorLED(0, Value); }
    TColor ColorLED2() const { return colorLED_[1]; }
    void SetColorLED2(TColor Value) { SetColorLED(1, Value); }
    TColor ColorLED3() const { return colorLED_[2]; }
    void SetColorLED3(TColor Value) { SetColorLED(2, Value); }
    TColor ColorSeperator() const { return colorSeperator_; }
    void SetColorSeperator(TColor Value);
    TMeterDirection Direction() const { return direction_; }
    void SetDirection(TMeterDirection Value);
    // Values outside 0 .. 9 are ignored.
    TContrast LEDContrast() const { return ledContrast_; }
    void SetLEDContrast(TContrast Value);
    // Max and Min pull the zone starts inside the range; Position stays.
    int Max() const { return max_; }
    void SetMax(int Value);
    int Min() const { return min_; }
    void SetMin(int Value);
    // Below 1 no LEDs are drawn; kept within 0 .. MaxNumDigits.
    static constexpr int MaxNumDigits = 255;
    int NumDigits() const { return numDigits_; }
    void SetNumDigits(int Value);
    // Compared before it is clamped to Min .. Max, so an out-of-range value
    // set twice paints and raises OnChange twice.
    int Position() const { return position_; }
    void SetPosition(int Value);
    bool SingleLED() const { return singleLED_; }
    void SetSingleLED(bool Value);
    int StartColor2() const { return startColor2_; }
    void SetStartColor2(int Value);
    int StartColor3() const { return startColor3_; }
    void SetStartColor3(int Value);

    // The unlit colours of the low, middle and high zones.
    TColor ShadeLED1() const { return shadeLED_[0]; }
    TColor ShadeLED2() const { return shadeLED_[1]; }
    TColor ShadeLED3() const { return shadeLED_[2]; }

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    virtual void Change();

private:
    static void Publish(TClassInfo& info);
    void SetColorLED(int Zone, TColor Value);
    // Paint now, straight on the meter's canvas, when it can be seen.
    void PaintNow();

    TBevelCut bevelStyle_ = bvLowered;
    TColor colorLED_[3] = {clLime, clYellow, clRed};
    TColor shadeLED_[3];
    TColor colorSeperator_ = clBlack;
    TMeterDirection direction_ = mdRight;
    TContrast ledContrast_ = 6;
    int max_ = 100;
    int min_ = 0;
    int numDigits_ = 20;
    int position_ = 0;
    bool singleLED_ = false;
    int startColor2_ = 75;
    int startColor3_ = 90;
};
