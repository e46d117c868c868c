// The bases on which the skinned controls stand.
//
// Paint model of TEffectGControl (graphic) and TEffectCControl (windowed):
// every paint goes through a fresh off-screen bitmap, FaceBitmap, one pixel
// wider and taller than the control (of a very large control, only the part
// the paint shows: see FaceArea.h). Its background is the control's Color
// or, when Transparent, the picture behind the control (the parent and the
// graphic siblings below it); PaintFace draws the face on it; the bitmap is
// copied to the control's canvas in one operation. A descendant that wants
// pixel effects calls PaintEf from PaintFace: the bitmap so far is wrapped in
// a TEffectBmp, PaintEffects changes it, and it is drawn back before
// PaintFace goes on.
//
// The button bases add a strip of up to four glyph cells (normal, hot,
// pressed, disabled), a hot state, sounds for entering and clicking and a
// click fired on the left button's release.
#pragma once

#include <memory>

#include "controls/EffectBitmap.h"
#include "controls/WavePlayer.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"

// The skinned buttons place glyph and caption as the class library's buttons do.
using TLayout = TButtonLayout;

// Places a glyph and a caption inside Rect. Margin -1 centres the pair;
// otherwise the glyph keeps Margin from the edge of its side and the text
// follows at Spacing. Divisions truncate.
void CalcLCoord(TLayout Layout, const TRect& Rect, int GlyphW, int GlyphH, int TextW, int TextH, int Spacing,
                int Margin, int& TextX, int& TextY, int& GlyphX, int& GlyphY);

// The paint model, shared by the graphic and the windowed base.
template <typename Base>
class TEffectControl : public Base {
public:
    explicit TEffectControl(TComponent* AOwner);

    bool Transparent() const { return transparent_; }
    // WM_MOVE repaints a transparent control: its background depends on
    // its position.
    void Dispatch(TMessage& Message) override;

    // Alive only during a paint, and during PaintEf.
    TBitmap* FaceBitmap = nullptr;
    TEffectBmp* EffectBitmap = nullptr;

protected:
    void Paint() override;
    virtual void PaintFace() {}
    virtual void PaintEffects() {}
    // The background from behind the control.
    void PaintTransparent();
    // Runs PaintEffects on the face painted so far.
    void PaintEf();

    bool transparent_ = false;
};

class TEffectGControl : public TEffectControl<TGraphicControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TEffectGControl(TComponent* AOwner);

    // A transparent graphic control is not opaque: its parent shows first.
    void SetTransparent(bool Value);
    // Repaints straight onto the parent: csOpaque is present for the
    // duration, so the parent's area is not invalidated (no flicker).
    void XPaint();

protected:
    // The usual setter of a property that is drawn: stores the value and
    // repaints at once, also when the value is unchanged.
    template <typename T>
    void StoreAndPaint(T& Field, T Value) {
        Field = Value;
        XPaint();
    }

private:
    static void Publish(TClassInfo& info);
};

class TEffectCControl : public TEffectControl<TCustomControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TEffectCControl(TComponent* AOwner);

    void SetTransparent(bool Value);
    void Dispatch(TMessage& Message) override;

private:
    static void Publish(TClassInfo& info);
};

// What the three button bases share. Base is TEffectGControl or
// TEffectCControl; RepaintButton is XPaint or Repaint accordingly.
template <typename Base>
class TButtonControl : public Base {
public:
    explicit TButtonControl(TComponent* AOwner);

    TColor ActiveTextColor = clBlack;
    // 1 .. 4 cells; other counts are refused and the old one kept.
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    int Margin() const { return margin_; }
    void SetMargin(int Value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int Value);
    TLayout Layout() const { return layout_; }
    void SetLayout(TLayout Value);
    // Players referenced, not owned; cleared when the player goes away.
    TepWavePlayer* ClickSound() const { return clickSound_; }
    void SetClickSound(TepWavePlayer* Value);
    TepWavePlayer* ActiveSound() const { return activeSound_; }
    void SetActiveSound(TepWavePlayer* Value);

    // The hot state, the pressed state, and where the glyph goes.
    bool MouseInside = false;
    bool Pressed = false;
    int GlyphX = 0;
    int GlyphY = 0;

    // Column 0 and row 0 count as outside; round shapes override it.
    virtual bool IsMouseIn(int X, int Y);

protected:
    virtual void RepaintButton() = 0;
    // The glyph cell of the state on FaceBitmap at (GlyphX, GlyphY).
    void DrawButtonGlyph();
    // Plays a referenced player that holds a sound.
    static void PlaySound(TepWavePlayer* Player);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Mouse enter, leave and text change as the hot-tracking buttons see
    // them; true when Message was one of them.
    bool HandleHotMessage(TMessage& Message);

private:
    void SetSound(TepWavePlayer*& Field, TepWavePlayer* Value);

    int numGlyphs_ = 1;
    std::unique_ptr<TBitmap> glyph_;
    int margin_ = -1;
    int spacing_ = 0;
    TLayout layout_ = blGlyphLeft;
    TepWavePlayer* clickSound_ = nullptr;
    TepWavePlayer* activeSound_ = nullptr;
    // The last press ended outside the button (as a press does that loses
    // the capture): the next release clicks nothing.
    bool pressLost_ = false;
};

class TButtonGControl : public TButtonControl<TEffectGControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TButtonGControl(TComponent* AOwner);
    void Dispatch(TMessage& Message) override;

protected:
    void RepaintButton() override { XPaint(); }

private:
    static void Publish(TClassInfo& info);
};

// A graphic button whose hot state follows the mouse position; a timer
// clears it shortly after the mouse came in if it has left by then.
class TButtonGTControl : public TButtonControl<TEffectGControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TButtonGTControl(TComponent* AOwner);
    void Dispatch(TMessage& Message) override;

    // Present only for 300 ms after the mouse came in (leaveTimer_'s).
    TTimer* LeaveTimer = nullptr;

protected:
    void RepaintButton() override { XPaint(); }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;

private:
    static void Publish(TClassInfo& info);
    void LeaveTimerFired(TObject* Sender);

    std::unique_ptr<TTimer> leaveTimer_;
};

class TButtonCControl : public TButtonControl<TEffectCControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TButtonCControl(TComponent* AOwner);
    void Dispatch(TMessage& Message) override;

protected:
    void RepaintButton() override { Repaint(); }

private:
    static void Publish(TClassInfo& info);
};
