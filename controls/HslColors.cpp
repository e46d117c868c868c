// RGB colours to hue, saturation and lightness and back.
#include "controls/HslColors.h"

#include <algorithm>
#include <cmath>

namespace {

// Conversions between packed RGB colours and hue, saturation and lightness, as reals in 0 .. 1 or
// as integers on the HSLRange scale. RGB to HSL takes the largest and smallest channels for
// lightness and saturation, and takes the hue from which channel is largest. The way back builds
// two bounds, p and q, from lightness and saturation. HueToChannel interpolates each channel from
// these bounds at hues shifted by a third. For pure red, L = 0.5 and S = 1, so q = 1 and p = 0.
// Red is read at t = 1/3, giving 1; green at t = 0, giving 0; and blue at -1/3, wrapped to 2/3,
// giving 0.
double HueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int ToByte(double v) { return std::clamp(static_cast<int>(std::lrint(v * 255)), 0, 255); }

}  // namespace

TColor HSLtoRGB(double H, double S, double L) {
    double r = L, g = L, b = L;
    if (S != 0) {
        const double q = L < 0.5 ? L * (1 + S) : L + S - L * S;
        const double p = 2 * L - q;
        r = HueToChannel(p, q, H + 1.0 / 3);
        g = HueToChannel(p, q, H);
        b = HueToChannel(p, q, H - 1.0 / 3);
    }
    return static_cast<TColor>(ToByte(r) | (ToByte(g) << 8) | (ToByte(b) << 16));
}

TColor HSLRangeToRGB(int H, int S, int L) {
    // The hue divides by 239 and the other two channels by 240, so an integer hue of 239 maps to a
    // real hue of 1.0, while S and L reach 1.0 only at 240.
    return HSLtoRGB(static_cast<double>(H) / (HSLRange - 1), static_cast<double>(S) / HSLRange,
                    static_cast<double>(L) / HSLRange);
}

void RGBtoHSL(TColor RGB, double& H, double& S, double& L) {
    // TColor holds red in the low byte, then green, then blue.
    const double r = (RGB & 0xFF) / 255.0;
    const double g = ((RGB >> 8) & 0xFF) / 255.0;
    const double b = ((RGB >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    L = (mx + mn) / 2;
    if (mx == mn) {
        H = 0;
        S = 0;
        return;
    }
    const double d = mx - mn;
    // With pure red, L = 0.5 is not below one half, so S = 1 / (2 - 1) = 1.
    S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx)
        H = (g - b) / d;
    else if (g == mx)
        H = 2 + (b - r) / d;
    else
        H = 4 + (r - g) / d;
    H /= 6;
    // A negative hue wraps into 0 .. 1. For magenta, red and blue are both 1 and red is taken as
    // largest, so H = (0 - 1) / 1 = -1, then -1/6, then 5/6.
    if (H < 0) H += 1;
}

void RGBtoHSLRange(TColor RGB, int& H, int& S, int& L) {
    double h, s, l;
    RGBtoHSL(RGB, h, s, l);
    // The reverse of HSLRangeToRGB's scales: hue times 239, so a real hue of 1 becomes 239, and
    // white's lightness becomes 240.
    H = static_cast<int>(std::lrint(h * (HSLRange - 1)));
    S = static_cast<int>(std::lrint(s * HSLRange));
    L = static_cast<int>(std::lrint(l * HSLRange));
}
