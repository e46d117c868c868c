// The picture behind a control (the heart of every transparent
// control), rectangular, elliptic and rounded 3D frames, and a copy of a
// piece of the screen. The colour arithmetic (RGBChange, MiddleColor) lives
// in BitmapHelpers and is offered here too.
//
// TopColor is the highlight of the top and left edges, BottomColor the
// shadow of the bottom and right ones. The frame routines leave the
// canvas's pen width and colour changed.
#pragma once

#include <windows.h>

#include "controls/BitmapHelpers.h"
#include "vcl/Graphics.h"

class TControl;

// How the parent paints itself into the picture behind a control.
enum TParentPaint {
    ppPaintWindow,    // its window's own painting only (PaintWindow)
    ppEraseAndPaint,  // an erase and a paint message, as for the screen
};

// The one implementation of the pictures behind a control: Control's parent
// paints itself into DC shifted so that its client area lies where Control
// lies, clipped to that area; the DC is left as it was. Nothing without a
// parent.
void PaintParentBehind(TControl* Control, HDC DC, TParentPaint How);

// Paints Control's parent and the graphic siblings below Control (in the
// parent's z-order, intersecting it and visible) into Canvas, as they lie
// behind Control. Nothing without a parent.
void CopyParentImage(TControl* Control, TCanvas* Canvas);
// The same, then also the windowed custom controls before Control. Nothing
// in the program calls this yet.
void CopyParentImage1(TControl* Control, TCanvas* Canvas);

void Frm3D(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Width);
// Nothing in the program calls this yet.
void RndFrm3D(TCanvas* Canvas, TColor TopColor, TColor BottomColor, const TRect& Rect, int Width);
// A colour of clNone leaves its strokes out. Nothing in the program calls
// this yet.
void RndRectFrm3D(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Corner,
                  int Width);

// The screen area at (X, Y) of the bitmap's size, copied into the bitmap.
void GetScreenImage(int X, int Y, TBitmap* Bitmap);
