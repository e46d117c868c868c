// The group box with a tiled wallpaper and an etched frame, and the open
// box, which a button at its top-left corner collapses to the button's
// height and opens again.
#pragma once

#include <memory>

#include "controls/ControlBases.h"
#include "controls/MediaLibrary.h"
#include "vcl/Controls.h"

class TepCustomGroupBox : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepCustomGroupBox(TComponent* AOwner);

    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    // Referenced, not owned; forgotten when the component goes away, also
    // when it lies on another form.
    TepBitmap* Wallpaper() const { return wallpaper_; }
    void SetWallPaper(TepBitmap* Value);

    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    // No full redraw on every size change: the box invalidates itself.
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    // Tiles the wallpaper's picture from the top-left corner.
    void DrawWallPaper();

private:
    int CaptionHeight();

    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    TepBitmap* wallpaper_ = nullptr;
};

class TepGroupBox : public TepCustomGroupBox {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TepCustomGroupBox::TepCustomGroupBox;

private:
    static void Publish(TClassInfo& info);
};

class TepOpenBox : public TEffectCControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepOpenBox(TComponent* AOwner);

    bool BtnTransparent() const { return btnTransparent_; }
    void SetBtnTransparent(bool Value);
    TColor BtnColor() const { return btnColor_; }
    void SetBtnColor(TColor Value);
    // -1 centres the glyph and caption on the button; below -1 is refused.
    int Margin() const { return margin_; }
    void SetMargin(int Value);
    // Below 0 is refused.
    int Spacing() const { return spacing_; }
    void SetSpacing(int Value);
    TColor BtnInnerColor() const { return btnInnerColor_; }
    void SetBtnInnerColor(TColor Value);
    TColor BtnOuterColor() const { return btnOuterColor_; }
    void SetBtnOuterColor(TColor Value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor Value);
    // 1 .. 3 cells; anything else is refused and the old count kept.
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);
    TLayout Layout() const { return layout_; }
    void SetLayout(TLayout Value);
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    bool CloseBox() const { return closeBox_; }
    void SetCloseBox(bool Value);
    int OpenHeight() const { return openHeight_; }
    void SetOpenHeight(int Value);
    int BtnWidth() const { return btnWidth_; }
    void SetBW(int Value);
    int BtnHeight() const { return btnHeight_; }
    void SetBH(int Value);

    // The pointer was last seen over the button.
    bool Hot() const { return hot_; }
    // The height the box keeps in its present state.
    int StateHeight() const { return closeBox_ ? btnHeight_ + 5 : openHeight_; }

    TNotifyEvent OnOpenBox;
    TNotifyEvent OnCloseBox;

    void Dispatch(TMessage& Message) override;

protected:
    // A form states CloseBox before BtnHeight and OpenHeight: the height of
    // the state is taken once all three are read, window or not.
    void Loaded() override;
    void PaintFace() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void DrawFrame();
    void SetLayoutCoord();
    void DrawButton();
    void PaintCaption();
    void DrawButtonGlyph();

private:
    static void Publish(TClassInfo& info);
    TRect ButtonRect() const { return TRect(5, 1, btnWidth_ + 5, btnHeight_ + 1); }
    void TakeStateHeight();

    bool btnTransparent_ = false;
    TColor btnColor_ = clBtnFace;
    int margin_ = -1;
    int spacing_ = 0;
    TColor btnInnerColor_ = clBtnHighlight;
    TColor btnOuterColor_ = clBtnShadow;
    TColor frameColor_ = clBtnShadow;
    int numGlyphs_ = 1;
    TLayout layout_ = blGlyphLeft;
    std::unique_ptr<TBitmap> glyph_;
    bool closeBox_ = false;
    int openHeight_ = 100;
    int btnWidth_ = 25;
    int btnHeight_ = 25;
    bool hot_ = false;
    int textX_ = 0, textY_ = 0, glyphX_ = 0, glyphY_ = 0;
};
