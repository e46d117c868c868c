// Region-shaped controls: a graphic control whose visible and clickable area
// is a region (made from the non-white pixels of a mask, or read from the
// binary form-stream property "Region" in the control's own coordinates), a
// speed button of that shape with its glyph cache, and the routines that
// draw a flat or a 3D edge along a region.
//
// The regions belong to the controls: a graphic control gives no region to a
// window.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "controls/PressTracking.h"
#include "controls/RegionForm.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"

// Edges drawn just outside a region. RgnA (moved by (-1, -1)) is framed in
// the highlight, RgnB (moved by (1, 1)) in the shadow, swapped when Down;
// with Fill, Rgn is then filled with clBtnFace. A null region is skipped;
// every region ends where it started.
void DrawRegionEdge(TCanvas* Canvas, HRGN Rgn, HRGN RgnA, HRGN RgnB, bool Down, bool Fill);
// The same as a two-pixel 3D edge (dark shadow and shadow, highlight and
// light, swapped when Down).
void DrawRegionEdgeStd(TCanvas* Canvas, HRGN Rgn, HRGN RgnA, HRGN RgnB, bool Down, bool Fill);

// ---------------------------------------------------------------------------
// TepRegionGraphicControl
// ---------------------------------------------------------------------------
class TepRegionGraphicControl : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRegionGraphicControl(TComponent* AOwner);
    ~TepRegionGraphicControl() override;

    // Copies Value; a mask that is not empty gives the control its size and
    // a new region of its non-white pixels. An empty mask changes nothing else.
    TBitmap* Mask() const { return mask_.get(); }
    void SetMask(TBitmap* Value);

    // The control's region; its handle is null when there is none. A region
    // may be empty (a stored block without rectangles): nothing is filled
    // then and nothing is clickable.
    TepRegionType* ShapeRegion() const { return shapeRegion_.get(); }
    HRGN Region() const { return region_.Get(); }

    // Replaces the region with the one described by Count bytes of region
    // data. A block that is not valid region data leaves no region.
    virtual void NewRegion(int Count, const void* Data);

    // With a region, only its pixels answer the hit test: a click outside
    // the shape reaches the control below.
    void Dispatch(TMessage& Message) override;

protected:
    void DefineProperties(TFiler* Filer) override;
    void Paint() override;
    // The "Region" value: an int32 byte count, then the region data block
    // (int32 0 for no region).
    virtual void ReadData(TStream* Stream);
    virtual void WriteData(TStream* Stream);
    // Installs Region (or none), keeping the holder in step.
    void SetRegion(TGdiObject<HRGN> Region);

private:
    static void Publish(TClassInfo& info);

    std::unique_ptr<TBitmap> mask_;
    std::unique_ptr<TepRegionType> shapeRegion_;
    TGdiObject<HRGN> region_;
};

// ---------------------------------------------------------------------------
// TButtonGlyph: the speed button's glyph cache
// ---------------------------------------------------------------------------

// A strip of up to four glyph cells (up, disabled, down, held down) and the
// images prepared from it, one per button state; draws glyph and caption
// laid out in a rectangle.
class TButtonGlyph : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TButtonGlyph();
    ~TButtonGlyph() override;

    // The source strip, owned. Its change drops the prepared images, takes
    // its key colour (bottom-left pixel) and, for a strip whose width is a
    // multiple of its height, the cell count; then OnChange runs.
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    // 1 .. 4; other values are refused and the old one kept.
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int Value);

    TColor TransparentColor = static_cast<TColor>(0xFF00FF);
    bool WordWrap = false;
    TAlignment Alignment = taCenter;
    TNotifyEvent OnChange;

    // The image of a state, prepared on first request and kept: the state's
    // cell (cell 0 where the strip has none for it), or for a single cell in
    // the disabled state an embossed image on clBtnFace. Null without a glyph.
    TBitmap* Image(TButtonState State);
    // Drops the prepared images.
    void Invalidate();

    // Caption fitted to Width: without word wrap each line is cut and ended
    // with "..." until it fits; at most 255 characters; trailing blanks go.
    AnsiString FitText(TCanvas* Canvas, const AnsiString& Caption, int Width) const;

    // Where glyph and caption go in Client (all divisions truncate): the
    // glyph's top-left, the caption's bounds and the fitted caption.
    void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption,
                          TButtonLayout Layout, int Margin, int Spacing, bool Arrow, TPoint& GlyphPos,
                          TRect& TextBounds, AnsiString& Text);

    // Draws the state's glyph and the caption laid out in Client with the
    // canvas's font; a disabled caption is engraved. Answers the caption's
    // bounds.
    TRect Draw(TCanvas* Canvas, const TRect& Client, const AnsiString& Caption, TButtonLayout Layout,
               int Margin, int Spacing, TButtonState State, bool Arrow = false);

private:
    void GlyphChanged(TObject* Sender);
    void DrawArrow(TCanvas* Canvas, int X, int Y, TButtonState State);

    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
    std::array<std::unique_ptr<TBitmap>, 4> images_;
};

// ---------------------------------------------------------------------------
// TepRegionSpeedButton
// ---------------------------------------------------------------------------

// A speed button of its region's shape; without a region it is drawn like
// the system's push button and its rectangle is its shape. A press starts
// only on the shape (on its whole rectangle the button takes the mouse).
class TepRegionSpeedButton : public TepRegionGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRegionSpeedButton(TComponent* AOwner);
    ~TepRegionSpeedButton() override;

    // Buttons sharing a non-zero GroupIndex under one parent are exclusive:
    // one going down brings the other up. A group shares one AllowAllUp.
    bool AllowAllUp() const { return press_->AllowAllUp(); }
    void SetAllowAllUp(bool Value) { press_->SetAllowAllUp(Value); }
    int GroupIndex() const { return press_->GroupIndex(); }
    void SetGroupIndex(int Value) { press_->SetGroupIndex(Value); }
    // Always False outside a group; a held-down member of a group without
    // AllowAllUp comes up only when another member goes down.
    bool Down() const { return press_->Down(); }
    void SetDown(bool Value) { press_->SetDown(Value); }
    bool Flat() const { return flat_; }
    void SetFlat(bool Value);
    TBitmap* Glyph() const { return glyph_->Glyph(); }
    void SetGlyph(TBitmap* Value);
    // Top-left of the area in which glyph and caption are laid out when the
    // button has a region.
    int GlyphPosX() const { return glyphPosX_; }
    void SetGlyphPosX(int Value);
    int GlyphPosY() const { return glyphPosY_; }
    void SetGlyphPosY(int Value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout Value);
    // -1 centres; smaller values are ignored.
    int Margin() const { return margin_; }
    void SetMargin(int Value);
    int NumGlyphs() const { return glyph_->NumGlyphs(); }
    void SetNumGlyphs(int Value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int Value);

    TButtonState State() const { return press_->State(); }
    bool MouseInControl() const { return press_->Hot(); }
    bool Tracking() const { return press_->Pressing(); }
    HRGN EdgeRegionA() const { return edgeA_.Get(); }
    HRGN EdgeRegionB() const { return edgeB_.Get(); }
    TButtonGlyph* GlyphCache() const { return glyph_.get(); }
    // No palette: glyphs are drawn in true colour.
    HPALETTE GetPalette() const { return nullptr; }

    // The region and its two edge copies.
    void NewRegion(int Count, const void* Data) override;
    void Loaded() override;
    void Dispatch(TMessage& Message) override;

    // The 8 x 8 checkerboard shared by every button while one lives (null
    // until a held-down button first paints).
    static TBitmap* Pattern();

protected:
    void Paint() override;
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // The state machine's hooks for this button.
    class TPress;

    static void Publish(TClassInfo& info);
    void GlyphChanged(TObject* Sender);
    // Whether (X, Y) lies on the shape (the rectangle without a region).
    bool OnShape(int X, int Y) const;
    void PrepareImage();

    std::unique_ptr<TButtonGlyph> glyph_;
    TGdiObject<HRGN> edgeA_;
    TGdiObject<HRGN> edgeB_;
    // The state, MouseInControl, Tracking, Down and the group.
    std::unique_ptr<TPressTracking> press_;
    bool flat_ = false;
    int glyphPosX_ = 0;
    int glyphPosY_ = 0;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
};
