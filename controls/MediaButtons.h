// The media buttons: a family of windowed push buttons that keep their own
// press state and hover flag (rather than the button bases' flags), close a
// modal form through ModalResult and click on Enter. TepMediaButton is a
// bevelled button with a tiled wallpaper and an engraved caption;
// TepCustomButton paints a face on an off-screen bitmap, and
// TepLightLabelButton is a caption that glows under the pointer. The bitmap
// buttons of BitmapButtons.h share the same state machine.
#pragma once

#include "controls/MediaLibrary.h"
#include "controls/WavePlayer.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

// The effect and speed buttons declare face shapes with the same
// identifiers; this family's types live in a namespace of their own and keep
// their type names and identifiers for the form streams.
namespace MediaButtons {

// abPush: pressed with the pointer inside; abUnPush: pressed with the pointer
// outside, or released and not yet back to idle. Only abPush looks pressed.
enum TBtnState { abNone, abPush, abUnPush };
const TEnumInfo& EnumInfoOf(TBtnState);

// The face of the blur button.
enum TepKind { bkRect, bkRoundRect, bkEllipse };
const TEnumInfo& EnumInfoOf(TepKind);

}  // namespace MediaButtons

// The state machine every media button shares: any mouse button presses
// (without OnMouseDown or OnMouseUp), leaving lifts the press and entering
// again restores it, Enter clicks, and a click hands ModalResult to the
// parent form before OnClick.
class TMediaButtonControl : public TCustomControl {
public:
    explicit TMediaButtonControl(TComponent* AOwner);

    // Handed to the parent form on every click, 0 included.
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult Value);
    // Referenced, not owned; forgotten when the player goes away, also when
    // it lies on another form. The click sound plays only for a click with
    // the pointer over the button.
    TepWavePlayer* ClickSound() const { return clickSound_; }
    void SetClickSound(TepWavePlayer* Value);
    TepWavePlayer* ActiveSound() const { return activeSound_; }
    void SetActiveSound(TepWavePlayer* Value);

    MediaButtons::TBtnState BtnState() const { return state_; }
    // The pointer is over the button.
    bool IsActive() const { return active_; }

    void Dispatch(TMessage& Message) override;

protected:
    // True: pressed (abPush); False: lifted (abUnPush). Each invalidates on
    // a change only.
    virtual void Press(bool Value);
    // Stores the hover flag; entering plays ActiveSound.
    virtual void Active(bool Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyPress(char& Key) override;
    // Paints the control into the DC of a WM_ERASEBKGND (design time only).
    void PaintInto(HDC DC);

    MediaButtons::TBtnState state_ = MediaButtons::abNone;
    bool active_ = false;

private:
    static void PlaySound(TepWavePlayer* Player);
    void SetSound(TepWavePlayer*& Field, TepWavePlayer* Value);

    TModalResult modalResult_ = mrNone;
    TepWavePlayer* clickSound_ = nullptr;
    TepWavePlayer* activeSound_ = nullptr;
};

// The members every media button publishes, in the family's order.
template <typename C>
void PublishMediaCommon(TControlPublisher<C>& p) {
    p.Caption();
    p.Enabled();
    p.Font();
    p.Visible();
    p.OnClick();
    p.template Prop<&C::ModalResult, &C::SetModalResult>("ModalResult").Type("TModalResult").Default(0);
}

class TepMediaButton : public TMediaButtonControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepMediaButton(TComponent* AOwner);

    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    // The caption's colour while the pointer is over the button, and while
    // pressed; stored only.
    TColor ActiveColor() const { return activeColor_; }
    void SetActiveColor(TColor Value) { activeColor_ = Value; }
    // Kept within 0 .. MaxMediaBevelWidth.
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int Value);
    // Referenced, not owned; forgotten when the component goes away.
    TepBitmap* Wallpaper() const { return wallpaper_; }
    void SetWallpaper(TepBitmap* Value);

    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;

private:
    static void Publish(TClassInfo& info);
    void DrawWallpaper(TCanvas* Canvas, bool Pressed);

    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    TColor activeColor_ = clBlack;
    int bevelWidth_ = 2;
    TepBitmap* wallpaper_ = nullptr;
};

// Paints through PaintFace on an off-screen bitmap 5 pixels wider and
// taller than the control, over its Color or, when Transparent, over the
// picture behind it.
class TepCustomButton : public TMediaButtonControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepCustomButton(TComponent* AOwner);

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);

    void Dispatch(TMessage& Message) override;

    // Alive only during a paint.
    TBitmap* FaceBitmap = nullptr;

protected:
    void Paint() override;
    virtual void PaintFace() {}

private:
    static void Publish(TClassInfo& info);

    bool transparent_ = false;
};

class TepLightLabelButton : public TepCustomButton {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepLightLabelButton(TComponent* AOwner);

    TColor NormalColor() const { return normalColor_; }
    void SetNormalColor(TColor Value);
    TColor ActiveColor() const { return activeColor_; }
    void SetActiveColor(TColor Value);
    TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(TColor Value);

    // Where the sharp caption goes: 6 while pressed, else 5, on both axes.
    int CaptionOffset() const { return state_ == MediaButtons::abPush ? 6 : 5; }

protected:
    void PaintFace() override;

private:
    static void Publish(TClassInfo& info);

    TColor normalColor_ = clBlack;
    TColor activeColor_ = static_cast<TColor>(0x00FFFF);
    TColor shadowColor_ = clBtnShadow;
};
