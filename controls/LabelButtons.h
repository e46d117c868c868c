// Four graphic buttons with faces of their own: a caption that lights up
// (TepLabelButton), a raised button in a sunken well (TepEfButton), a colour
// picker showing a swatch (TepColorButton) and a flat shape casting a drop
// shadow onto what lies behind it (TepShadowBtn).
#pragma once

#include <memory>

#include "controls/ControlBases.h"
#include "controls/SpeedButtons.h"
#include "controls/WavePlayer.h"
#include "vcl/Dialogs.h"

// Caption and glyph at the edges, no face; the caption glows while hot.
class TepLabelButton : public TButtonGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepLabelButton(TComponent* AOwner);

    // Glow around the caption while hot (no repaint of its own).
    bool EfCaption = false;

    // The layout of caption and glyph (republished from the button base).
    int TextX() const { return textX_; }
    int TextY() const { return textY_; }

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);
    // Caption and glyph against the edges named by Layout.
    void SetCoord();

    int textX_ = 0;
    int textY_ = 0;
};

// A raised inner button in BtnColor set in a sunken well of Color, with a
// black ring between them, softened by a blur and re-sharpened at the edges.
class TepEfButton : public TButtonGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepEfButton(TComponent* AOwner);

    // Widths of the well and of the inner button's bevel: 0 .. 50, other
    // values refused.
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int Value);
    int BtnFrameWidth() const { return btnFrameWidth_; }
    void SetBtnFrameWidth(int Value);
    TColor BtnColor() const { return btnColor_; }
    void SetBtnColor(TColor Value);
    // A blurred glow of the caption while hot (no repaint of its own).
    bool EfCaption = false;

    int TextX() const { return textX_; }
    int TextY() const { return textY_; }

protected:
    void PaintFace() override;
    void PaintEffects() override;

private:
    static void Publish(TClassInfo& info);

    int frameWidth_ = 2;
    int btnFrameWidth_ = 3;
    TColor btnColor_ = clBtnFace;
    int textX_ = 0;
    int textY_ = 0;
};

// A colour picker: a swatch of ColorValue beside the caption and glyph; a
// left press runs ColorDialog and a new colour raises OnChange.
class TepColorButton : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepColorButton(TComponent* AOwner);
    ~TepColorButton() override;

    TColor ColorValue() const { return colorValue_; }
    void SetColorValue(TColor Value);
    // Referenced, not owned; cleared when the dialog goes away. Without one
    // a click does nothing.
    TColorDialog* ColorDialog() const { return colorDialog_; }
    void SetColorDialog(TColorDialog* Value);
    SpeedButtons::TMarkAlign MarkAlign() const { return markAlign_; }
    void SetMarkAlign(SpeedButtons::TMarkAlign Value);
    int MarkWidth() const { return markWidth_; }
    void SetMarkWidth(int Value);
    int MarkHeight() const { return markHeight_; }
    void SetMarkHeight(int Value);
    // Gap between swatch and content: a byte, other values refused.
    int MarkOffset() const { return markOffset_; }
    void SetMarkOffset(int Value);
    // A 1-pixel edge while hot (no repaint of its own).
    bool UseFrame = true;
    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    bool EfCaption = false;
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    // 1 .. 4 cells; other counts are refused.
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);
    TLayout Layout() const { return layout_; }
    void SetLayout(TLayout Value);
    int Margin() const { return margin_; }
    void SetMargin(int Value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int Value);
    TColor ActiveTextColor = clBlack;
    // Players referenced, not owned; cleared when the player goes away.
    TepWavePlayer* ClickSound() const { return clickSound_; }
    void SetClickSound(TepWavePlayer* Value);
    TepWavePlayer* ActiveSound() const { return activeSound_; }
    void SetActiveSound(TepWavePlayer* Value);
    TNotifyEvent OnChange;

    bool Hot() const { return hot_; }
    bool Pressed() const { return pressed_; }
    // Where the last paint put the swatch, the caption and the glyph.
    int MarkX() const { return markX_; }
    int MarkY() const { return markY_; }
    int TextX() const { return textX_; }
    int TextY() const { return textY_; }

    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintFace() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    static void Publish(TClassInfo& info);
    void SetLayoutCoord();
    void SetReference(TComponent* Value);
    static void PlaySound(TepWavePlayer* Player);

    TColor colorValue_ = clBlack;
    TColorDialog* colorDialog_ = nullptr;
    SpeedButtons::TMarkAlign markAlign_ = SpeedButtons::mkLeft;
    int markWidth_ = 10;
    int markHeight_ = 10;
    int markOffset_ = 2;
    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
    TLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 0;
    TepWavePlayer* clickSound_ = nullptr;
    TepWavePlayer* activeSound_ = nullptr;

    bool hot_ = false;
    bool pressed_ = false;
    int markX_ = 0;
    int markY_ = 0;
    int textX_ = 0;
    int textY_ = 0;
    int glyphX_ = 0;
    int glyphY_ = 0;
    int textW_ = 0;
    int textH_ = 0;
};

// A flat rectangle, ellipse or rounded rectangle in BtnColor casting a drop
// shadow (optionally blurred) onto whatever lies behind it. Only the face
// is hot: the pointer over the shadow or the margin is not over the button.
class TepShadowBtn : public TButtonGTControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepShadowBtn(TComponent* AOwner);

    TColor BtnColor() const { return btnColor_; }
    void SetBtnColor(TColor Value);
    SpeedButtons::TBtnKind BtnKind() const { return btnKind_; }
    void SetBtnKind(SpeedButtons::TBtnKind Value);
    int Radius() const { return radius_; }
    void SetRadius(int Value);
    // A byte; other values are refused.
    int ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(int Value);
    bool BlurShadow() const { return blurShadow_; }
    void SetBlurShadow(bool Value);

    // The face of the last paint (0 x 0 before the first one) and where its
    // caption went.
    int FaceWidth() const { return faceWidth_; }
    int FaceHeight() const { return faceHeight_; }
    TRect FaceRect() const { return face_; }
    int TextX() const { return textX_; }
    int TextY() const { return textY_; }

    // On the face of the last paint.
    bool IsMouseIn(int X, int Y) override;

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);
    void DrawShadow();

    TColor btnColor_ = static_cast<TColor>(0xFF0000);
    SpeedButtons::TBtnKind btnKind_ = SpeedButtons::bkRect;
    int radius_ = 10;
    int shadowOffset_ = 3;
    bool blurShadow_ = false;

    int faceWidth_ = 0;
    int faceHeight_ = 0;
    TRect face_;
    int textX_ = 0;
    int textY_ = 0;
};
