// The focusable framed button (TepTransparentBtn: a frame only, plain, 3D or
// rounded, over its Color or the picture behind it) and the gradient button
// (TepFocusButton: a 3D edge around a gradient or tinted face). Both take
// the keyboard focus, show it, and work from the keyboard like a standard
// push button: space presses and releases, Enter and the caption's
// accelerator click at once.
#pragma once

#include "controls/ControlBases.h"
#include "controls/EffectBitmap.h"

// Focus, keyboard and layout, shared by both buttons.
class TFocusableButton : public TButtonCControl {
public:
    explicit TFocusableButton(TComponent* AOwner);

    // Stored only: takes effect at the next paint or focus change.
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool Value) { showFocus_ = Value; }

    // This button holds the focus, as the last focus change said.
    bool HasFocus() const { return focused_; }
    // The space bar went down on this button and has not come up; the
    // mouse is locked out meanwhile.
    bool KeyPressed() const { return keyPressed_; }
    // The caption's box of the last paint (its width leaves out an "&").
    TRect CaptionRect() const { return TRect(textX_, textY_, textX_ + textW_, textY_ + textH_); }

    // A left press first gives the button the focus; a press that cannot
    // take it is dropped, and its release with it.
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    // The keyboard's click (the mouse's comes from the button base).
    void Click() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    // The pointer lies over the control's rectangle, edges included.
    bool IsCursorIn() const;
    // Measures the caption and the glyph cell on the face and places them;
    // PressShift moves both by (1, 1) while pressed and hot.
    void SetLayoutCoord(bool PressShift);
    // Draws the caption into its box, DT_CENTER ("&" underlines).
    void DrawCaption();

    // The framed button keeps a disabled button's hot look on leaving.
    virtual bool LeaveNeedsEnabled() const = 0;
    virtual void FocusChanged(bool WasFocused) = 0;

    bool showFocus_ = true;
    bool focused_ = false;
    bool keyPressed_ = false;
    // Set only while a click gives the button the focus.
    bool focusing_ = false;
    // The last left press was dropped because the focus was refused: its
    // release is dropped too, or a hot button would click on it.
    bool refusedPress_ = false;
    int textX_ = 0, textY_ = 0, textW_ = 0, textH_ = 0;
    int glyphW_ = 0, glyphH_ = 0;
};

class TepTransparentBtn : public TFocusableButton {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepTransparentBtn(TComponent* AOwner);

    // False also turns FrameRnd off, leaving a rounded window region in
    // place until the next size change.
    bool Frame() const { return frame_; }
    void SetFrame(bool Value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor Value);
    bool Frame3D() const { return frame3D_; }
    void SetFrame3D(bool Value);
    // Clips the window to a rectangle with corners of Radius.
    bool FrameRnd() const { return frameRnd_; }
    void SetFrameRnd(bool Value);
    // 1 .. 255; other values are refused.
    int Radius() const { return radius_; }
    void SetRadius(int Value);
    // Stored only.
    TColor FrameInnerColor() const { return frameInnerColor_; }
    void SetFrameInnerColor(TColor Value) { frameInnerColor_ = Value; }
    TColor FrameOuterColor() const { return frameOuterColor_; }
    void SetFrameOuterColor(TColor Value) { frameOuterColor_ = Value; }
    // Transparent and MiddleTransparent tint the picture behind halfway
    // towards Color.
    bool MiddleTransparent() const { return middleTransparent_; }
    void SetMiddleTransparent(bool Value);

    // A rounded button's presses count within semicircular ends, whatever
    // Radius clips.
    bool IsMouseIn(int X, int Y) override;
    void Dispatch(TMessage& Message) override;

protected:
    void PaintFace() override;
    void PaintEffects() override;
    bool LeaveNeedsEnabled() const override { return true; }
    void FocusChanged(bool WasFocused) override;
    // Sets or removes the rounded window region; nothing before the window
    // exists, whose first size change shapes it.
    void CreateR();

private:
    static void Publish(TClassInfo& info);
    void DrawFrame();
    void DrawFocus(int A, int B, int C, int D);

    bool frame_ = true;
    TColor frameColor_ = clBlack;
    bool frame3D_ = false;
    bool frameRnd_ = false;
    int radius_ = 5;
    TColor frameInnerColor_ = clBtnHighlight;
    TColor frameOuterColor_ = clBtnShadow;
    bool middleTransparent_ = false;
    // A region was set on the window (which owns and frees it).
    bool regionSet_ = false;
};

class TepFocusButton : public TFocusableButton {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepFocusButton(TComponent* AOwner);

    // 0 .. 50; other values are refused. 0 shows no edge, and the content
    // does not move when pressed.
    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int Value);
    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    // The face as a gradient towards GradColor (ActiveGradColor while hot);
    // a face too small for the gradient is drawn without it.
    bool GradEffect() const { return gradEffect_; }
    void SetGradEffect(bool Value);
    TGradKind GradKind() const { return gradKind_; }
    void SetGradKind(TGradKind Value);
    TColor GradColor() const { return gradColor_; }
    void SetGradColor(TColor Value);
    TColor ActiveGradColor() const { return activeGradColor_; }
    void SetActiveGradColor(TColor Value);
    bool MiddleTransparent() const { return middleTransparent_; }
    void SetMiddleTransparent(bool Value);

protected:
    void PaintFace() override;
    void PaintEffects() override;
    bool LeaveNeedsEnabled() const override { return false; }
    void FocusChanged(bool WasFocused) override;

private:
    static void Publish(TClassInfo& info);
    TColor CurrentGradColor() const { return MouseInside ? activeGradColor_ : gradColor_; }

    int frameWidth_ = 1;
    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    bool gradEffect_ = false;
    TGradKind gradKind_ = gdRight;
    TColor gradColor_ = clBlack;
    TColor activeGradColor_ = clBlack;
    bool middleTransparent_ = false;
};
