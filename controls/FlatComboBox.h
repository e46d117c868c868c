// The class library's combo box drawn flat. The system's
// sunken edge is painted over with a one-pixel border in ColorBorder and
// two rings in Color; the system's drop-down button is covered by a narrow
// 11-pixel button in ColorArrowBackground, framed in ColorBorder, with a
// small triangle in ColorArrow pointing down, or up while the list is open.
#pragma once

#include "controls/FlatColors.h"
#include "vcl/StdCtrls.h"

using TAdvColors = int;  // a percentage, 0 .. 100

// The reading order a form may state for the combo box.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
const TEnumInfo& EnumInfoOf(TBiDiMode);

class TFlatComboBox : public TCustomComboBox {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TFlatComboBox(TComponent* AOwner);

    // Stored only: nothing in the control reads it.
    bool BorderDisable = false;
    TColor ColorArrow() const { return colors_[0]; }
    TColor ColorArrowBackground() const { return colors_[1]; }
    TColor ColorBorder() const { return colors_[2]; }
    // Index 0 ColorArrow, 1 ColorArrowBackground, 2 ColorBorder.
    void SetColors(int Index, TColor Value);
    TAdvColors AdvColorBorder() const { return advColors_[0]; }
    TAdvColors AdvColorArrowBackground() const { return advColors_[1]; }
    // Index 0 AdvColorBorder, 1 AdvColorArrowBackground.
    void SetAdvColors(int Index, TAdvColors Value);
    bool UseAdvColors() const { return useAdvColors_; }
    void SetUseAdvColors(bool Value);
    // Stored for the forms that state them; the window keeps reading left
    // to right. A mode of its own clears ParentBiDiMode; ParentBiDiMode
    // takes the parent's mode, which is always left to right here.
    TBiDiMode BiDiMode() const { return biDiMode_; }
    void SetBiDiMode(TBiDiMode Value);
    bool ParentBiDiMode() const { return parentBiDiMode_; }
    void SetParentBiDiMode(bool Value);
    bool IsBiDiModeStored() const { return !parentBiDiMode_; }

    // The narrow button's rectangle in client coordinates.
    TRect GetButtonRect();
    int ArrowWidth() const { return arrowWidth_; }

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) override;

    // With UseAdvColors, the border and button colours derived from the
    // parent's colour.
    void CalcAdvColors();
    void PaintButton();
    void PaintBorder();
    void RedrawBorders();
    void InvalidateSelection();
    bool GetSolidBorder();
    void SetSolidBorder();

private:
    static void Publish(TClassInfo& info);
    void WMPaint(TMessage& Message);
    bool ListStyle() const { return Style() == csDropDownList || IsOwnerDraw(); }
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    // Leaves the system's own button area out of the canvas's drawing.
    void ExcludeSystemButton(int extra);

    TColor colors_[3] = {clBlack, static_cast<TColor>(0xC5D6D9), static_cast<TColor>(0x8396A0)};
    TAdvColors advColors_[2] = {50, 10};
    bool useAdvColors_ = false;
    int arrowWidth_ = 11;
    int systemButtonWidth_;
    bool solidBorder_ = false;
    TBiDiMode biDiMode_ = bdLeftToRight;
    bool parentBiDiMode_ = true;
};
