// Light controls drawn straight on their own canvas: a bevel with
// colours of its own, a picture drawn plain, transparent, stretched or
// tiled, an invisible area that drags its owner form, and a splitter bar
// that resizes the neighbouring aligned control.
#pragma once

#include <memory>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/HandleOwners.h"

enum TepBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
const TEnumInfo& EnumInfoOf(TepBevelShape);
enum TepBevelStyle { bsLowered, bsRaised };
const TEnumInfo& EnumInfoOf(TepBevelStyle);

// Copies of Glyph from the top-left corner over a Width x Height area (one
// more than fits in each direction, clipped by the canvas); only those
// inside the canvas's clip box are drawn.
void TileGlyph(TCanvas* Canvas, int Width, int Height, TGraphic* Glyph);

class TepBevel : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepBevel(TComponent* AOwner);

    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    TepBevelShape Shape() const { return shape_; }
    void SetShape(TepBevelShape Value);
    TepBevelStyle Style() const { return style_; }
    void SetStyle(TepBevelStyle Value);

protected:
    // Lines only: everything else shows what lies behind the bevel.
    void Paint() override;

private:
    static void Publish(TClassInfo& info);

    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    TepBevelShape shape_ = bsBox;
    TepBevelStyle style_ = bsLowered;
};

class TepImage : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepImage(TComponent* AOwner);

    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    // Keyed on the glyph's bottom-left pixel.
    bool GlyphTransparent() const { return glyphTransparent_; }
    void SetGlyphTransparent(bool Value);
    // Tiles the glyph; wins over Stretch.
    bool WallStyle() const { return wallStyle_; }
    void SetWallStyle(bool Value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool Value);

protected:
    void Paint() override;

private:
    static void Publish(TClassInfo& info);

    std::unique_ptr<TBitmap> glyph_;
    bool glyphTransparent_ = false;
    bool wallStyle_ = false;
    bool stretch_ = false;
};

// An invisible area: dragging it with the left button moves the owner form.
class TepMoveForm : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepMoveForm(TComponent* AOwner);

protected:
    void Paint() override;
    // No mouse events are raised.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    static void Publish(TClassInfo& info);

    bool dragging_ = false;
    TPoint grab_;
};

using NaturalNumber = int;  // 1 .. the largest integer

// A bar that resizes the control on its aligned side: dragging shows an
// inverted line, releasing resizes, Escape cancels.
class TepSplitter : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepSplitter(TComponent* AOwner);

    NaturalNumber MinSize = 30;
    bool Beveled() const { return beveled_; }
    void SetBeveled(bool Value);
    bool UseGlyph() const { return useGlyph_; }
    void SetUseGlyph(bool Value);
    TColor InnerColor() const { return innerColor_; }
    void SetInnerColor(TColor Value);
    TColor OuterColor() const { return outerColor_; }
    void SetOuterColor(TColor Value);
    TBitmap* SplitterGlyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);

    TNotifyEvent OnMoved;

    // The control being resized while a drag is under way.
    TControl* Sizing() const { return control_; }
    bool LineVisible() const { return lineVisible_; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    TControl* FindControl() const;
    void AllocateLineDC();
    void DrawLine();
    void ReleaseLineDC();
    void UpdateSize(int X, int Y);
    // Ends a drag (the line goes, the key handler comes back) and raises
    // OnMoved.
    void StopSizing();
    void FocusKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

private:
    static void Publish(TClassInfo& info);
    bool Vertical() const { return Align() == alLeft || Align() == alRight; }

    bool beveled_ = true;
    bool useGlyph_ = false;
    TColor innerColor_ = clBtnHighlight;
    TColor outerColor_ = clBtnShadow;
    std::unique_ptr<TBitmap> glyph_;

    TControl* control_ = nullptr;
    TPoint down_;
    int split_ = 0;
    int newSize_ = 0;
    int maxSize_ = 0;
    TWindowDC lineDC_;  // the parent's, while a drag shows the line
    bool lineVisible_ = false;
    TWinControl* activeControl_ = nullptr;
    TKeyEvent oldKeyDown_;
};
