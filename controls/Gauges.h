// Two progress gauges: a framed bar painted off screen, optionally filled
// with a tiled picture, and a bar with a blurred shadow and a crisp outline.
// Both show Progress between MinValue and MaxValue as a whole percentage.
#pragma once

#include <memory>

#include "controls/ControlBases.h"
#include "vcl/Controls.h"

// The cell gauge of the indicator controls declares an enumeration with the
// same identifiers; this one lives in a namespace of its own and keeps its
// type name and identifiers for the form streams.
namespace Gauges {

enum TGaugeKind { gkHorizontalBar, gkVerticalBar };
const TEnumInfo& EnumInfoOf(TGaugeKind);

// Whole percent of Progress in MinValue .. MaxValue, truncated, computed in
// 64 bits and limited to 0 .. 100; an empty range (Max = Min) is 0 %.
int GaugePercent(int MinValue, int MaxValue, int Progress);

}  // namespace Gauges

class TepGauge : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepGauge(TComponent* AOwner);

    // Every setter repaints through XPaint; the bounds and Progress only on
    // a changed value.
    TColor FrameInnerColor() const { return frameInnerColor_; }
    void SetFrameInnerColor(TColor Value);
    TColor FrameOuterColor() const { return frameOuterColor_; }
    void SetFrameOuterColor(TColor Value);
    TColor BarInnerColor() const { return barInnerColor_; }
    void SetBarInnerColor(TColor Value);
    TColor BarOuterColor() const { return barOuterColor_; }
    void SetBarOuterColor(TColor Value);
    // The bar is tiled with ProgressGlyph instead of filled with BarColor.
    bool UseGlyph() const { return useGlyph_; }
    void SetUseGlyph(bool Value);
    // Copies the given picture.
    TBitmap* ProgressGlyph() const { return progressGlyph_.get(); }
    void SetProgressGlyph(TBitmap* Value);
    Gauges::TGaugeKind Kind() const { return kind_; }
    void SetKind(Gauges::TGaugeKind Value);
    bool ShowText() const { return showText_; }
    void SetShowText(bool Value);
    TColor BarColor() const { return barColor_; }
    void SetBarColor(TColor Value);
    // A new bound pulls Progress inside it.
    int MinValue() const { return minValue_; }
    void SetMinValue(int Value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int Value);
    // Clamped to MinValue .. MaxValue.
    int Progress() const { return progress_; }
    void SetProgress(int Value);

    // What the last GetPercent found: the percentage and the bar's size.
    int Percent() const { return percent_; }
    int BarWidth() const { return barWidth_; }
    int BarHeight() const { return barHeight_; }
    // The bar's rectangle on the face; empty when no bar is drawn.
    TRect BarRect() const;

protected:
    void PaintFace() override;
    void GetPercent();

private:
    static void Publish(TClassInfo& info);

    TColor frameInnerColor_ = clBtnHighlight;
    TColor frameOuterColor_ = clBtnShadow;
    TColor barInnerColor_ = clBtnHighlight;
    TColor barOuterColor_ = clBtnShadow;
    std::unique_ptr<TBitmap> progressGlyph_;
    std::unique_ptr<TBitmap> tileCache_;
    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
    bool showText_ = true;
    bool useGlyph_ = false;
    int barWidth_ = 0;
    int barHeight_ = 0;
    int percent_ = 0;
    Gauges::TGaugeKind kind_ = Gauges::gkHorizontalBar;
    TColor barColor_ = clBtnFace;
};

class TepEffectGauge : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepEffectGauge(TComponent* AOwner);

    // Every setter repaints through Repaint; the bounds and Progress only on
    // a changed value.
    int MinValue() const { return minValue_; }
    void SetMinValue(int Value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int Value);
    int Progress() const { return progress_; }
    void SetProgress(int Value);
    bool ShowText() const { return showText_; }
    void SetShowText(bool Value);
    Gauges::TGaugeKind Kind() const { return kind_; }
    void SetKind(Gauges::TGaugeKind Value);
    // Resolved with ColorToRGB before the outline's darker and lighter
    // shades are made from it.
    TColor BarColor() const { return barColor_; }
    void SetBarColor(TColor Value);
    // Bytes: a value outside 0 .. 255 is refused and the old one kept.
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int Value);
    int ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(int Value);

    int Percent() const { return percent_; }
    int BarWidth() const { return barWidth_; }
    int BarHeight() const { return barHeight_; }
    // The outline's shades: BarColor's channels less and plus 70.
    TColor DarkColor() const;
    TColor LightColor() const;

protected:
    void Paint() override;
    void GetPercent();

private:
    static void Publish(TClassInfo& info);

    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
    bool showText_ = true;
    int barWidth_ = 0;
    int barHeight_ = 0;
    int percent_ = 0;
    Gauges::TGaugeKind kind_ = Gauges::gkHorizontalBar;
    TColor barColor_ = clBlue;
    int borderWidth_ = 2;
    int shadowOffset_ = 2;
};
