// The effect buttons: push buttons whose face is a bevel in the button's own
// colour, softened by a blur and optionally sprinkled with colour noise, the
// caption and glyph drawn sharp on top. TepEfBtn and TepEfTrBtn (see-through)
// are rectangular graphic controls; TepEfRndBtn and TepEfTrRndBtn (see-through)
// are windows clipped to an ellipse or a rounded rectangle.
#pragma once

#include <windows.h>

#include "controls/ControlBases.h"

// The speed-button family declares face shapes with the same identifiers and
// other values; these live in a namespace of their own and keep their type
// name and identifiers for the form streams.
namespace EffectButtons {

enum TBtnKind { bkEllipse, bkRndRect };
const TEnumInfo& EnumInfoOf(TBtnKind);

// Bevel widths and shadow offsets (TSmType): 0 .. 100, one byte.
constexpr int kMinSmType = 0;
constexpr int kMaxSmType = 100;

}  // namespace EffectButtons

// What the four buttons share: the noise switch, the bevel width and the
// layout of caption and glyph. Base is TButtonGControl or TButtonCControl.
template <typename Base>
class TEffectButton : public Base {
public:
    explicit TEffectButton(TComponent* AOwner);

    bool Noise() const { return noise_; }
    void SetNoise(bool Value);
    // The bevel is FrameWidth + 1 pixels wide. 0 .. 100; other values are
    // refused and the old one kept.
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int Value);

    // Where the caption went at the last paint (the glyph's is GlyphX, GlyphY).
    int TextX() const { return textX_; }
    int TextY() const { return textY_; }

protected:
    // Measures the caption, places caption and glyph and moves both by one
    // pixel while the button is pressed and hot.
    void SetLayoutCoord();
    bool Sunken() const { return this->Pressed && this->MouseInside; }
    // The bevel's colours from Color: light and dark, swapped when sunken.
    TColor FirstColor() const;
    TColor SecondColor() const;
    // The caption in black, ShadowOffset down and right (0: none).
    void DrawShadow(int ShadowOffset);
    // The sharp caption and the glyph, drawn after the effects.
    void DrawContent();
    // The blur and the optional noise; the see-through buttons first tint the
    // picture behind them halfway towards Color.
    void RunEffects(bool Tint);

    int frameWidth_ = 2;

private:
    bool noise_ = false;
    int textX_ = 0;
    int textY_ = 0;
};

// The rectangular button with a black caption shadow.
class TepEfBtn : public TEffectButton<TButtonGControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepEfBtn(TComponent* AOwner);

    // 0 draws no shadow. 0 .. 100; other values are refused.
    int ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(int Value);

protected:
    void PaintFace() override;
    void PaintEffects() override;

private:
    static void Publish(TClassInfo& info);
    int shadowOffset_ = 2;
};

// The rectangular button seen through: the picture behind it tinted halfway
// towards Color.
class TepEfTrBtn : public TEffectButton<TButtonGControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepEfTrBtn(TComponent* AOwner);

protected:
    void PaintFace() override;
    void PaintEffects() override;

private:
    static void Publish(TClassInfo& info);
};

// What the two windowed buttons share: the shape, its window region and its
// hit test.
class TEffectRoundButton : public TEffectButton<TButtonCControl> {
public:
    explicit TEffectRoundButton(TComponent* AOwner);

    // Both setters reshape the window first, then repaint.
    int Radius() const { return radius_; }
    void SetRadius(int Value);
    EffectButtons::TBtnKind BtnKind() const { return btnKind_; }
    void SetBtnKind(EffectButtons::TBtnKind Value);

    // The ellipse or the rounded rectangle inside (1, 1, Width, Height).
    bool IsMouseIn(int X, int Y) override;
    void Dispatch(TMessage& Message) override;

protected:
    // Gives an existing window the region of the shape. A region handed to
    // the window is the window's from then on.
    void CreateR();
    // The bevel of the shape, in PenColor first when it is not clNone.
    void DrawFrame(TColor PenColor);

    int radius_ = 10;
    EffectButtons::TBtnKind btnKind_ = EffectButtons::bkEllipse;

private:
    // Only tells whether a region is set; never deleted here.
    HRGN region_ = nullptr;
};

class TepEfRndBtn : public TEffectRoundButton {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepEfRndBtn(TComponent* AOwner);

    // 0 draws no shadow. 0 .. 100; other values are refused.
    int ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(int Value);

protected:
    void PaintFace() override;
    void PaintEffects() override;

private:
    static void Publish(TClassInfo& info);
    int shadowOffset_ = 2;
};

class TepEfTrRndBtn : public TEffectRoundButton {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepEfTrRndBtn(TComponent* AOwner);

protected:
    void PaintFace() override;
    void PaintEffects() override;

private:
    static void Publish(TClassInfo& info);
};
