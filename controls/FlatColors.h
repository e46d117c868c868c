// The flat style's drawing helpers, font metrics and the
// colour derivation behind the flat combo box's optional derived colours.
#pragma once

#include <windows.h>

#include "controls/ControlBases.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

enum TColorCalcType { lighten, darken };

// The parent colour's lightness (0 .. 240) plus 10, plus or minus Percent
// points, kept within 0 .. 240; a Percent of 0 gives OldColor unchanged.
TColor CalcAdvancedColor(TColor ParentColor, TColor OldColor, int Percent, TColorCalcType CalcType);

// The font's metrics on a screen device context.
void GetFontMetrics(TFont* Font, TEXTMETRICA& Metrics);
// The character height plus an eighth of it, rounded. Nothing in the
// program calls this yet.
int GetFontHeight(TFont* Font);
// The smaller of two 16-bit values (BitmapHelpers' Min).
WORD Min(WORD A, WORD B);
// True when the rectangles intersect.
bool RectInRect(const TRect& R1, const TRect& R2);

// The flat style's drawing routines below forward to the control library's
// where it has one. Nothing in the program calls them yet.

// Rings of highlight (left and top) and shadow (right and bottom), one per
// unit of Width, from the outside in: the control library's Frm3D.
void Frame3DBorder(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Width);
// The bitmap at (X, Y) with every pixel of TransparentColor left out: the
// control library's transparent draw, with no key value taken as special.
void DrawTransparentBmp(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor);
// The parent's background and contents behind Control, into Canvas: the
// parent erases and paints (all its graphic controls included) as for the
// screen, through ParentImage's PaintParentBehind.
void DrawParentImage(TControl* Control, TCanvas* Canvas);
// A new bitmap of Source's size on BackColor, with the pixels of Source
// that have OutlineColor painted in ShadowColor, first in HighlightColor one
// pixel right and down when DrawHighlight. The caller owns the result.
TBitmap* CreateDisabledBitmap(TBitmap* Source, TColor OutlineColor, TColor BackColor, TColor HighlightColor,
                              TColor ShadowColor, bool DrawHighlight);

// Where a glyph (one of NumGlyphs cells) and a single-line caption go inside
// Client, moved by Client's top-left corner plus Offset. Margin or Spacing
// of -1 share out the free room; along the layout the pair is then placed
// by CalcLCoord's margin rule, across it centred as (room - size + 1) div 2.
void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, TLayout Layout, int Spacing,
                      int Margin, TBitmap* Glyph, int NumGlyphs, const AnsiString& Caption, TRect& TextBounds,
                      TPoint& GlyphPos);
