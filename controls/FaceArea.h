// The part of a control's face that one paint draws through its off-screen
// bitmap.
//
// The controls paint through an off-screen bitmap so that they never show
// half drawn. While the face is of ordinary size the bitmap holds the whole
// face: effects worked over the whole picture (gradients, blurs, shadows)
// then show the same pixels whichever part a paint renews. A larger face
// (a window can be 32767 pixels each way) gets a bitmap of the part the
// paint shows only, whose canvas still draws in the face's coordinates.
#pragma once

#include "vcl/Graphics.h"

// The most pixels a face may have to be painted whole.
constexpr long long WholeFacePixels = 2048 * 2048;

// The size of a picture of a whole Width x Height face, for a control that
// keeps one: each side cut so that it holds no more than WholeFacePixels.
TSize WholeFaceSize(int Width, int Height);
// The part of a Width x Height face, in its own coordinates, that a paint
// onto Target covers: the whole face while it is of ordinary size, else
// what Target's clip box shows of it (empty when nothing shows).
TRect FaceArea(TCanvas* Target, int Width, int Height);
// Whether Area holds no pixel.
bool AreaEmpty(const TRect& Area);
// Makes Bitmap the off-screen picture of Area: Area's size, its canvas
// drawing in the face's coordinates. Draw it back at Area's top-left.
void SizeToArea(TBitmap* Bitmap, const TRect& Area);
// The area a bitmap so made holds, in the face's coordinates.
TRect AreaOf(TBitmap* Bitmap);
