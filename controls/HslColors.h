// RGB colours to hue, saturation and lightness and back, as reals
// in 0 .. 1 or as integers on the 0 .. HSLRange scale (hue 0 .. 239).
#pragma once

#include "vcl/Graphics.h"

constexpr int HSLRange = 240;

// Each channel rounded from value * 255 (halves to even) and kept in 0 .. 255.
TColor HSLtoRGB(double H, double S, double L);
TColor HSLRangeToRGB(int H, int S, int L);
// The colour's red, green and blue as they stand (no system colour lookup).
void RGBtoHSL(TColor RGB, double& H, double& S, double& L);
void RGBtoHSLRange(TColor RGB, int& H, int& S, int& L);
