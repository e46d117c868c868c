// Colour conversions for the LED meter: RGB and HLS (hexcone model) as
// triples of reals in 0 .. 1, and the darker shade of a colour that an
// unlit LED shows.
#pragma once

#include <array>

#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

// A component outside 0 .. 1 handed to a conversion.
class EColorConv : public ExceptionClass<EColorConv, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

// Red, green, blue.
using TRGBVector = std::array<double, 3>;
// Hue, luminance, saturation. Hue runs red 0, yellow 1/6, green 2/6, cyan
// 3/6, blue 4/6, magenta 5/6 and back to red at 1.
using THLSVector = std::array<double, 3>;

// Raise EColorConv "HLS2RGB: 0 <= Hue value <= 1 required" (and likewise
// for the other components) naming the first component out of range.
TRGBVector HLS2RGB(const THLSVector& hls);
TRGBVector HLS2RGB(double hue, double luminance, double saturation);
// Greys come out with hue 0 and saturation 0; a pure red has hue 1.
THLSVector RGB2HLS(const TRGBVector& rgb);
THLSVector RGB2HLS(double red, double green, double blue);

// Color (a system colour is looked up) with its luminance multiplied by
// factor; each channel rounded to the nearest byte, halves to even.
TColor GetShadeColors(TColor color, double factor);
// The unlit shade for contrast step 0 .. 9: factor (10 - step) / 10.
TColor CalcLEDShades(TColor color, int step);
