// Four container panels that replace the panel's painting: on a tiled
// wallpaper with bevels in chosen colours (TepImagePanel), the same shaped
// as an ellipse or a rounded rectangle by a window region (TepRndPanel), a
// shaped panel whose background is the picture behind it, tinted and
// optionally noisy (TepEffectRndPanel), and a panel casting a drop shadow
// on what lies behind it (TepShadowPanel).
//
// Bevels everywhere: a lowered one has BevelOuterColor on its top and left
// and BevelInnerColor on its bottom and right, a raised one the other way
// round; bvNone and bvSpace draw nothing. A window region handed to the
// window is the window's: a panel never deletes it.
#pragma once

#include <windows.h>

#include <memory>

#include "controls/MediaLibrary.h"
#include "vcl/ExtCtrls.h"

enum TPanelKind { pkEllipse, pkRndRect };
const TEnumInfo& EnumInfoOf(TPanelKind);
enum TShadowKind { skLeftTop, skRightTop, skLeftBottom, skRightBottom };
const TEnumInfo& EnumInfoOf(TShadowKind);

// The bevel colours and the wallpaper reference the four panels share. The
// shared bases have no type information of their own: each panel's type
// information names the class library's panel as its parent.
class TepCustomShapedPanel : public TPanel {
public:
    explicit TepCustomShapedPanel(TComponent* AOwner);

    // Setters store and invalidate.
    TColor BevelInnerColor() const { return bevelInnerColor_; }
    void SetBevelInnerColor(TColor Value);
    TColor BevelOuterColor() const { return bevelOuterColor_; }
    void SetBevelOuterColor(TColor Value);

    void Dispatch(TMessage& Message) override;

protected:
    // A reference, cleared when the component goes away (on any form).
    TepBitmap* wallpaper() const { return wallpaper_; }
    void setWallpaper(TepBitmap* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The wallpaper counts when it is set and its picture holds a graphic.
    bool HasWallpaper() const;
    // Tiles the wallpaper from (0, 0) over Width x Height of Canvas; a
    // picture without size draws nothing.
    void DrawWallPaper(TCanvas* Canvas, int Width, int Height) const;
    // The top-left and bottom-right colours of a bevel; false for none.
    bool BevelColors(TPanelBevel Bevel, TColor& TopColor, TColor& BottomColor) const;
    // Rectangular bevels on Rect (shrunk past each bevel that is not bvNone
    // by BorderWidth + BevelWidth), then the caption in what remains.
    void PaintBevelsAndCaption(TCanvas* Canvas, TRect Rect);
    // The caption centred vertically in Rect, aligned after Alignment.
    void PaintCaption(TCanvas* Canvas, const TRect& Rect);

private:
    TColor bevelInnerColor_ = clBtnHighlight;
    TColor bevelOuterColor_ = clBtnShadow;
    TepBitmap* wallpaper_ = nullptr;
};

class TepImagePanel : public TepCustomShapedPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepImagePanel(TComponent* AOwner);

    TepBitmap* Wallpaper() const { return wallpaper(); }
    void SetWallpaper(TepBitmap* Value) { setWallpaper(Value); }

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);
};

// The region of the shaped panels: made on every size change once the
// window exists, never before.
class TepCustomRndPanel : public TepCustomShapedPanel {
public:
    explicit TepCustomRndPanel(TComponent* AOwner);

    // Setters store, reshape the window and invalidate.
    int Radius() const { return radius_; }
    void SetRadius(int Value);
    TPanelKind PanelKind() const { return panelKind_; }
    void SetPanelKind(TPanelKind Value);

    // The region last handed to the window (the window's), or null.
    HRGN WindowRegion() const { return windowRegion_; }
    void Dispatch(TMessage& Message) override;

protected:
    // Gives the window the ellipse (0, 0, Width + 1, Height + 1) or the
    // rounded rectangle (1, 1, Width - 1, Height - 1) of corner 2 x Radius.
    void CreateR();
    // The kind's bevels on the whole panel, then the caption.
    void PaintShapedBevels(TCanvas* Canvas);

private:
    int radius_ = 20;
    TPanelKind panelKind_ = pkEllipse;
    HRGN windowRegion_ = nullptr;
};

class TepRndPanel : public TepCustomRndPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRndPanel(TComponent* AOwner) : TepCustomRndPanel(AOwner) {}

    TepBitmap* Wallpaper() const { return wallpaper(); }
    void SetWallpaper(TepBitmap* Value) { setWallpaper(Value); }

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);
};

class TepEffectRndPanel : public TepCustomRndPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepEffectRndPanel(TComponent* AOwner);

    // Both setters only invalidate: the new setting shows once the
    // background is made again (a background erase or InvalidatePanel).
    bool MiddleTransparent() const { return middleTransparent_; }
    void SetMiddleTransparent(bool Value);
    bool Noise() const { return noise_; }
    void SetNoise(bool Value);

    // The picture behind the panel, tinted halfway towards Color with
    // MiddleTransparent and with colour noise 30 with Noise.
    TBitmap* Background() const { return background_.get(); }
    void CreatePI();
    // Makes the background again and repaints.
    void InvalidatePanel();

    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);

    bool middleTransparent_ = false;
    bool noise_ = false;
    std::unique_ptr<TBitmap> background_;
};

class TepShadowPanel : public TepCustomShapedPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepShadowPanel(TComponent* AOwner);

    TepBitmap* Wallpaper() const { return wallpaper(); }
    void SetWallpaper(TepBitmap* Value) { setWallpaper(Value); }
    // Setters store, invalidate and realign the children.
    int ShadowWidth() const { return shadowWidth_; }
    void SetShadowWidth(int Value);
    TShadowKind ShadowKind() const { return shadowKind_; }
    void SetShadowKind(TShadowKind Value);

    // The face (exclusive right and bottom) and the two shadow strips
    // (inclusive, one pixel beyond the panel at the far edges), with the
    // shadow width limited to 0 .. min(Width, Height).
    TRect FaceRect() const;
    void ShadowStrips(TRect& Strip1, TRect& Strip2) const;

protected:
    void Paint() override;
    // Children fill the face, bevels and border not subtracted.
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    static void Publish(TClassInfo& info);
    int Shadow() const;

    int shadowWidth_ = 4;
    TShadowKind shadowKind_ = skRightBottom;
};
