// ExtCtrls: the panel (a window with bevels and children), the image (a
// graphic control showing a TPicture), the paint box (drawn by its OnPaint)
// and the timer (SetTimer on a hidden window).
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
const TEnumInfo& EnumInfoOf(TBevelCut);
using TPanelBevel = TBevelCut;

// Draws Width nested one-pixel frames just inside Rect, TopColor on the top
// and left edges, BottomColor on the bottom and right ones, and shrinks
// Rect by Width on every side.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// ---------------------------------------------------------------------------
// TPanel
// ---------------------------------------------------------------------------
class TCustomPanel : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TCustomPanel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel Value);
    // Each pixel of these widths is a frame drawn: kept within
    // 1 .. MaxFrameWidth (BevelWidth) and 0 .. MaxFrameWidth (BorderWidth).
    static constexpr int MaxFrameWidth = 255;
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int Value);
    // Space between the bevels, in the panel's colour.
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int Value);

    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    // Aligned children stay inside the bevels and the border.
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    void Changed();

    TAlignment alignment_ = taCenter;
    TPanelBevel bevelInner_ = bvNone;
    TPanelBevel bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
};

class TPanel : public TCustomPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};

// ---------------------------------------------------------------------------
// TImage
// ---------------------------------------------------------------------------
class TImage : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() const { return picture_.get(); }
    void SetPicture(TPicture* Value) { picture_->Assign(Value); }
    // Stretch fills the control; otherwise Center centres the picture at
    // its own size, or it sits at the top-left corner.
    bool Center() const { return center_; }
    void SetCenter(bool Value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool Value);
    // The picture's key colour (its bottom-left pixel) shows the parent.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);
    // Where the picture is drawn, in client coordinates.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);
    void PictureChanged(TObject* Sender);

    std::unique_ptr<TPicture> picture_;
    bool center_ = false;
    bool stretch_ = false;
    bool transparent_ = false;
};

// ---------------------------------------------------------------------------
// TPaintBox
// ---------------------------------------------------------------------------
class TPaintBox : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TPaintBox(TComponent* AOwner);

    // Draws on Canvas, which has the box's font and its colour as brush.
    TNotifyEvent OnPaint;

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);
};

// ---------------------------------------------------------------------------
// TTimer
// ---------------------------------------------------------------------------

// Calls OnTimer every Interval ms while Enabled and OnTimer is assigned;
// assigning any of the three starts the period again. A timer may be freed
// by its own OnTimer.
class TTimer : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned Value);
    TNotifyEvent OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    virtual void Timer();

private:
    static void Publish(TClassInfo& info);
    void UpdateTimer();
    void WndProc(TMessage& Message);

    HWND window_ = nullptr;  // made when a timer first runs
    bool enabled_ = true;
    unsigned interval_ = 1000;
    TNotifyEvent onTimer_;
};
