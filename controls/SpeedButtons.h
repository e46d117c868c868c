// The speed button: a tool-bar button that can stay down, with grouped
// buttons behaving as radio buttons, painted through the effect bitmap
// (gradient face, see-through tint), with sounds on entry and click. Also the
// small types that this button family shares (face shapes, the side of a
// colour swatch, the narrow widths).
#pragma once

#include <memory>

#include "controls/ControlBases.h"
#include "controls/EffectBitmap.h"
#include "controls/PressTracking.h"
#include "controls/WavePlayer.h"
#include "vcl/TypInfo.h"

// The effect buttons declare face shapes with the same identifiers and other
// values; this family's live in a namespace of their own and keep their type
// names and identifiers for the form streams.
namespace SpeedButtons {

enum TBtnKind { bkRect, bkEllipse, bkRndRect };
const TEnumInfo& EnumInfoOf(TBtnKind);

// The side of the colour button's swatch.
enum TMarkAlign { mkLeft, mkTop, mkRight, mkBottom };
const TEnumInfo& EnumInfoOf(TMarkAlign);

// The family's narrow widths (TSmType): 0 .. 50, one byte.
constexpr int kMinSmType = 0;
constexpr int kMaxSmType = 50;

// Cells of a glyph strip (TNumGlyphs): 1 .. 4.
constexpr int kMinNumGlyphs = 1;
constexpr int kMaxNumGlyphs = 4;

// Whether the effect bitmap can lay a gradient of Kind over a picture of
// Width x Height: a face too small for one is drawn without it.
bool GradientFits(TGradKind Kind, int Width, int Height);

}  // namespace SpeedButtons

class TepSpeedButton : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepSpeedButton(TComponent* AOwner);
    ~TepSpeedButton() override;

    // The face: a gradient towards GradColor (ActiveGradColor while hot), or
    // with Transparent and MiddleTransparent the picture behind tinted
    // halfway towards Color (and blended with the gradient when both are on).
    TColor ActiveGradColor() const { return activeGradColor_; }
    void SetActiveGradColor(TColor Value);
    TColor GradColor() const { return gradColor_; }
    void SetGradColor(TColor Value);
    bool GradEffect() const { return gradEffect_; }
    void SetGradEffect(bool Value);
    TGradKind GradKind() const { return gradKind_; }
    void SetGradKind(TGradKind Value);
    bool MiddleTransparent() const { return middleTransparent_; }
    void SetMiddleTransparent(bool Value);
    // Players referenced, not owned; cleared when the player goes away.
    TepWavePlayer* ClickSound() const { return clickSound_; }
    void SetClickSound(TepWavePlayer* Value);
    TepWavePlayer* ActiveSound() const { return activeSound_; }
    void SetActiveSound(TepWavePlayer* Value);
    // Caption colour while hot (no repaint of its own).
    TColor ActiveTextColor = clBlack;
    TLayout Layout() const { return layout_; }
    void SetLayout(TLayout Value);
    // 1 .. 4 cells; other counts are refused and the old one kept.
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);
    // Copies the given picture.
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    // The 3D edge of a button that is not flat: a byte, other values refused.
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int Value);
    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    // Checker colour of a held-down button (no repaint of its own).
    TColor PatternColor = clWhite;
    // A group shares one AllowAllUp: setting it, or the group, tells the
    // other members.
    bool AllowAllUp() const { return press_->AllowAllUp(); }
    void SetAllowAllUp(bool Value) { press_->SetAllowAllUp(Value); }
    int GroupIndex() const { return press_->GroupIndex(); }
    void SetGroupIndex(int Value) { press_->SetGroupIndex(Value); }
    // Held down. A lone button never stays down; a group member without
    // AllowAllUp comes up only when another one goes down.
    bool Down() const { return press_->Down(); }
    void SetDown(bool Value) { press_->SetDown(Value); }
    bool Flat() const { return flat_; }
    void SetFlat(bool Value);
    // -1 centres; values below are refused.
    int Margin() const { return margin_; }
    void SetMargin(int Value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int Value);

    // What the state machine holds, and where the last paint put the caption
    // and the glyph.
    TButtonState State() const { return press_->State(); }
    bool Hot() const { return press_->Hot(); }
    bool Dragging() const { return press_->Pressing(); }
    int TextX() const { return textX_; }
    int TextY() const { return textY_; }
    int GlyphX() const { return glyphX_; }
    int GlyphY() const { return glyphY_; }

    void Loaded() override;
    void Dispatch(TMessage& Message) override;

protected:
    // Plays ClickSound, then raises OnClick.
    void Click() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintFace() override;
    void PaintEffects() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // The state machine's hooks for this button.
    class TPress;

    static void Publish(TClassInfo& info);
    // Both ends inclusive: the release at (ClientWidth, y) counts as inside.
    bool Inside(int X, int Y) const;
    void ButtonPressed(TMessage& Message);
    void CreateBrushPattern();
    void SetLayoutCoord();
    void DrawGlyph();
    void SetSound(TepWavePlayer*& Field, TepWavePlayer* Value);
    static void PlaySound(TepWavePlayer* Player);

    TColor activeGradColor_ = clBlack;
    TColor gradColor_ = clBlack;
    bool gradEffect_ = false;
    TGradKind gradKind_ = gdRight;
    bool middleTransparent_ = false;
    TepWavePlayer* clickSound_ = nullptr;
    TepWavePlayer* activeSound_ = nullptr;
    TLayout layout_ = blGlyphLeft;
    int numGlyphs_ = 1;
    std::unique_ptr<TBitmap> glyph_;
    int frameWidth_ = 0;
    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    bool flat_ = false;
    int margin_ = -1;
    int spacing_ = 4;

    // The state, the hot flag (H), the dragging flag, Down and the group.
    std::unique_ptr<TPressTracking> press_;
    std::unique_ptr<TBitmap> pattern_;
    int textX_ = 0;
    int textY_ = 0;
    int glyphX_ = 0;
    int glyphY_ = 0;
};
