// TepBitmap, the non-visual picture holder that several controls
// (or the application) share, and four small controls: a panel with
// two-colour bevels and a tiled wallpaper, a stand-alone bevel, a control
// that reports the mouse entering and leaving, and a cross-fading control.
#pragma once

#include <memory>

#include "controls/EffectBitmap.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"

class TepBitmap : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepBitmap(TComponent* AOwner);

    TPicture* Bitmap() const { return bitmap_.get(); }
    void SetBitmap(TPicture* Value) { bitmap_->Assign(Value); }

private:
    static void Publish(TClassInfo& info);
    std::unique_ptr<TPicture> bitmap_;
};

// The widest bevel that the media bevel and button take: a real one is a few
// pixels; 255, as the frame widths of the other controls.
const int MaxMediaBevelWidth = 255;

// Draws Width bevel rings: InnerColor on the top and left, OuterColor on the
// bottom and right, as MoveTo/LineTo lines (end points excluded).
void DrawMediaBevel(TCanvas* Canvas, int Width, int Height, int BevelWidth, TColor InnerColor,
                    TColor OuterColor);

class TepCustomMediaPanel : public TCustomPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepCustomMediaPanel(TComponent* AOwner);

    // Referenced, not owned; forgotten when the component goes away.
    TepBitmap* Wallpaper() const { return wallpaper_; }
    void SetWallpaper(TepBitmap* Value);
    TColor InnerColor() const { return innerColor_; }
    void SetInner(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuter(TColor Value);

    // Where the wallpaper tiles start: the client area within the border
    // and the bevels.
    TRect WallpaperRect() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Bevel lines and wallpaper only: no background or caption of the
    // class library's panel.
    void Paint() override;

private:
    TepBitmap* wallpaper_ = nullptr;
    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
};

class TepMediaPanel : public TepCustomMediaPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepMediaPanel(TComponent* AOwner) : TepCustomMediaPanel(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};

class TepMediaBevel : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepMediaBevel(TComponent* AOwner);

    // Kept within 0 .. MaxMediaBevelWidth.
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int Value);
    TColor InnerColor() const { return innerColor_; }
    void SetInner(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuter(TColor Value);

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);
    int bevelWidth_ = 2;
    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
};

// Reports the mouse entering and leaving, nothing else.
class TepTracker : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepTracker(TComponent* AOwner);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    void Dispatch(TMessage& Message) override;

private:
    static void Publish(TClassInfo& info);
};

enum TDirect { mdForward, mdBackward };
const TEnumInfo& EnumInfoOf(TDirect);

// Cross-fades Source into Dest (mdForward) or back, in Step ticks of 50 ms.
class TepMorphing : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepMorphing(TComponent* AOwner);

    TBitmap* Dest() const { return dest_.get(); }
    void SetDest(TBitmap* Value);
    TBitmap* Source() const { return source_.get(); }
    void SetSource(TBitmap* Value);
    TDirect Direct = mdForward;
    uint8_t Step = 20;

    // Starts a fade; EZeroDivide with Step 0.
    void Morphing();

    double FadeAmount = 0;  // how far the fade has gone, 0 .. 1
    double FadeStep = 0;
    TTimer* Timer() const { return timer_; }

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);
    void Tick(TObject* Sender);

    std::unique_ptr<TBitmap> dest_;
    std::unique_ptr<TBitmap> source_;
    TTimer* timer_;  // owned as a component
};
