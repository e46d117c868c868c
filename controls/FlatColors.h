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
// The character height plus an eighth of it, rounded.
int GetFontHeight(TFont* Font);
WORD Min(WORD A, WORD B);
// True when the rectangles intersect.
bool RectInRect(const TRect& R1, const TRect& R2);

// Rings of highlight (left and top) and shadow (right and bottom), one per
// unit of Width, from the outside in.
void Frame3DBorder(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Width);
// The bitmap at (X, Y) with every pixel of TransparentColor left out.
void DrawTransparentBmp(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor);
// The parent's background and contents behind Control, into Canvas.
void DrawParentImage(TControl* Control, TCanvas* Canvas);
// A new bitmap of Source's size on BackColor, with the pixels of Source
// that differ from OutlineColor painted in ShadowColor, first in
// HighlightColor one pixel right and down when DrawHighlight. The caller
// owns the result.
TBitmap* CreateDisabledBitmap(TBitmap* Source, TColor OutlineColor, TColor BackColor, TColor HighlightColor,
                              TColor ShadowColor, bool DrawHighlight);

// Where a glyph (one of NumGlyphs cells) and a single-line caption go inside
// Client, moved by Client's top-left corner plus Offset. Margin or Spacing
// of -1 share out the free room.
void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, TLayout Layout,
                      int Spacing, int Margin, TBitmap* Glyph, int NumGlyphs, const AnsiString& Caption,
                      TRect& TextBounds, TPoint& GlyphPos);
