// Hit tests for buttons whose clickable area is not rectangular.
#pragma once

#include "vcl/Graphics.h"

// Inside the rounded rectangle with corner radius Radius: the middle band
// (Left + r .. Right - r, right and bottom exclusive), the four corner
// circles (distance to a corner centre at most r), or the side band
// (Top + r .. Bottom - r) when it is not empty. Nothing in the program calls
// this yet.
bool PointinRndRect(int X, int Y, int Radius, const TRect& Rect);
// Inside the ellipse bounded by Rect; a zero half-axis counts as 1. Nothing
// in the program calls this yet.
bool PointinEllipse(int X, int Y, const TRect& Rect);
