// The labels of the control library, all painted off screen: a caption
// with optional 3D copies on a tinted or gradient background, a caption
// over a darkened and optionally blurred shadow, several lines of text, a
// caption filled with a tiled picture, and a caption bent by a wave.
//
// Every setter stores its value and repaints at once (XPaint), also when
// the value is unchanged; a caption change repaints too.
#pragma once

#include <memory>

#include "controls/ControlBases.h"
#include "controls/EffectBitmap.h"
#include "vcl/Lists.h"

class TepCustomLabel : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepCustomLabel(TComponent* AOwner);

    // With Transparent: the picture behind, half tinted with Color.
    bool MiddleTransparent() const { return middleTransparent_; }
    void SetMiddleTransparent(bool Value);
    bool UseInnerColor() const { return useInnerColor_; }
    void SetUseInnerColor(bool Value);
    bool UseOuterColor() const { return useOuterColor_; }
    void SetUseOuterColor(bool Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    // The copies one pixel up-left (inner) and down-right (outer) of the
    // caption, drawn when Text3D and their Use flag are on.
    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    bool Text3D() const { return text3D_; }
    void SetText3D(bool Value);
    // A background gradient towards GradColor. A label too small for the
    // gradient is drawn without it.
    bool GradEffect() const { return gradEffect_; }
    void SetGradEffect(bool Value);
    TGradKind GradKind() const { return gradKind_; }
    void SetGradKind(TGradKind Value);
    TColor GradColor() const { return gradColor_; }
    void SetGradColor(TColor Value);

    void Dispatch(TMessage& Message) override;

protected:
    void PaintFace() override;
    void PaintEffects() override;

private:
    bool middleTransparent_ = false;
    bool useInnerColor_ = true;
    bool useOuterColor_ = true;
    TAlignment alignment_ = taLeftJustify;
    TColor innerColor_ = clLime;
    TColor outerColor_ = clLime;
    bool text3D_ = true;
    bool gradEffect_ = false;
    TGradKind gradKind_ = gdRight;
    TColor gradColor_ = clBlack;
};

class TepLabel : public TepCustomLabel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepLabel(TComponent* AOwner) : TepCustomLabel(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};

class TepShadowLabel : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepShadowLabel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    // How far down-right the shadow lies.
    uint8_t ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(uint8_t Value);
    bool BlurShadow() const { return blurShadow_; }
    void SetBlurShadow(bool Value);

    void Dispatch(TMessage& Message) override;

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    TAlignment alignment_ = taLeftJustify;
    uint8_t shadowOffset_ = 0;
    bool blurShadow_ = false;
};

class TepTextLabel : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepTextLabel(TComponent* AOwner);
    ~TepTextLabel() override;

    // The text, line by line (owned; the setter copies). A change of the
    // lines repaints.
    TStrings* Lines() const { return lines_.get(); }
    void SetLines(TStrings* Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TColor TextInnerColor() const { return textInnerColor_; }
    void SetTextInnerColor(TColor Value);
    TColor TextOuterColor() const { return textOuterColor_; }
    void SetTextOuterColor(TColor Value);
    bool Text3D() const { return text3D_; }
    void SetText3D(bool Value);
    bool MiddleTransparent() const { return middleTransparent_; }
    void SetMiddleTransparent(bool Value);

protected:
    void PaintFace() override;
    void PaintEffects() override;

private:
    static void Publish(TClassInfo& info);
    void LinesChanged(TObject* Sender);

    std::unique_ptr<TStringList> lines_;
    TAlignment alignment_ = taLeftJustify;
    TColor textInnerColor_ = clBlack;
    TColor textOuterColor_ = clBlack;
    bool text3D_ = false;
    bool middleTransparent_ = false;
};

class TepBitLabel : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepBitLabel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    // The picture that fills the caption (owned; the setter copies).
    TBitmap* Wallpaper() const { return wallpaper_.get(); }
    void SetWallpaper(TBitmap* Value);
    // The colour around the letters in the cached text image.
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor Value);
    bool Text3D() const { return text3D_; }
    void SetText3D(bool Value);
    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    bool UseInnerColor() const { return useInnerColor_; }
    void SetUseInnerColor(bool Value);
    bool UseOuterColor() const { return useOuterColor_; }
    void SetUseOuterColor(bool Value);

    // The caption filled with the wallpaper, made again at the next paint
    // after a change of wallpaper, key colour, caption or font.
    TBitmap* TextImage() const { return cache_.get(); }
    bool RebuildPending() const { return rebuild_; }

    void Dispatch(TMessage& Message) override;

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);
    void Rebuild(TCanvas* Measure);

    TAlignment alignment_ = taLeftJustify;
    std::unique_ptr<TBitmap> wallpaper_;
    bool rebuild_ = true;
    std::unique_ptr<TBitmap> cache_;
    TColor transparentColor_ = clWhite;
    bool text3D_ = false;
    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    bool useInnerColor_ = true;
    bool useOuterColor_ = true;
};

class TepWaveLabel : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepWaveLabel(TComponent* AOwner);

    // Where the caption starts before the wave bends it.
    int TextX() const { return textX_; }
    void SetTextX(int Value);
    int TextY() const { return textY_; }
    void SetTextY(int Value);
    // The wave's periods (0: no wave) and its amplitude.
    int XDiv() const { return xDiv_; }
    void SetXDiv(int Value);
    int YDiv() const { return yDiv_; }
    void SetYDiv(int Value);
    int RatioVal() const { return ratioVal_; }
    void SetRatioVal(int Value);
    bool UseInnerColor() const { return useInnerColor_; }
    void SetUseInnerColor(bool Value);
    bool UseOuterColor() const { return useOuterColor_; }
    void SetUseOuterColor(bool Value);
    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);

    void Dispatch(TMessage& Message) override;

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    int textX_ = 1;
    int textY_ = 1;
    int xDiv_ = 0;
    int yDiv_ = 0;
    int ratioVal_ = 0;
    bool useInnerColor_ = false;
    bool useOuterColor_ = false;
    TColor innerColor_ = clBlack;
    TColor outerColor_ = clBlack;
};
