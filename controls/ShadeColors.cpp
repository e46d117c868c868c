// Colour conversions for the LED meter and its unlit shades.
#include "controls/ShadeColors.h"

#include <algorithm>
#include <cmath>

// Converts colours between RGB and a hue, luminance and saturation model built on a hue hexagon,
// with every component in 0 .. 1, and derives darker shades of a colour for the LED meter. HLS2RGB
// interpolates between two neighbouring hexagon corners, then blends towards black or white by
// luminance. RGB2HLS inverts this by stretching the channels onto the hexagon. GetShadeColors
// converts a TColor to HLS, scales its luminance and converts back, and any component outside 0 ..
// 1 raises EColorConv.
const TClassInfo EColorConv::ClassInfo{"EColorConv", &Exception::ClassInfo};

namespace {

// Differences at or below this count as zero, which guards the divisions.
constexpr double kTiny = 1e-8;

enum { R, G, B };

// The hue hexagon's corners, red, yellow, green, cyan, blue, magenta, as
// RGB in -1 .. 1.
constexpr double kCorners[6][3] = {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};

// The first component outside 0 .. 1 (NaN included) raises, named in message.
void CheckRange(const char* message, const std::array<double, 3>& values, const char* const names[3]) {
    for (int k = 0; k < 3; ++k)
        if (!(values[k] >= 0 && values[k] <= 1)) throw EColorConv(message, {names[k]});
}

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// A channel of 0.5 gives 128, because 127.5 rounds to even.
int ToByte(double channel) { return std::clamp(static_cast<int>(std::lrint(channel * 255)), 0, 255); }

}  // namespace

TRGBVector HLS2RGB(const THLSVector& hls) {
    static const char* const names[3] = {"Hue", "Luminance", "Saturation"};
    CheckRange("HLS2RGB: 0 <= %s value <= 1 required", hls, names);
    const double hue = hls[0], luminance = hls[1], saturation = hls[2];
    // Example: hue 0.25 gives sector 1.5, so i = 1 (yellow), j = 2 (green) and f = 0.5. Hue 1
    // gives sector 6, and i wraps to 0, red.
    const double sector = hue * 6;
    const int i = static_cast<int>(std::trunc(sector)) % 6;
    const int j = (i + 1) % 6;
    const double f = sector - std::trunc(sector);
    TRGBVector rgb;
    for (int k = 0; k < 3; ++k) {
        const double c = (kCorners[i][k] + (kCorners[j][k] - kCorners[i][k]) * f) * saturation;
        // At luminance 0.5 and saturation 1, c = 1 gives 1 and c = -1 gives 0. Luminance above 0.5
        // pulls channels towards 1, and below it towards 0. The hue 0.25 example then yields red
        // 0.5, green 1, blue 0.
        const double channel = luminance > 0.5 ? (1 - luminance) * c + luminance : (c + 1) * luminance;
        rgb[k] = Clamp01(channel);
    }
    return rgb;
}

TRGBVector HLS2RGB(double hue, double luminance, double saturation) {
    return HLS2RGB(THLSVector{hue, luminance, saturation});
}

THLSVector RGB2HLS(const TRGBVector& rgb) {
    static const char* const names[3] = {"Red", "Green", "Blue"};
    CheckRange("RGB2HLS: 0 <= %s value <= 1 required", rgb, names);
    double v[3], w[3];
    // Channels are mapped to -1 .. 1 around middle grey.
    for (int k = 0; k < 3; ++k) v[k] = 2 * rgb[k] - 1;
    // The channel furthest from middle grey.
    int d = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(v[k]) > std::fabs(v[d])) d = k;
    const double m = std::fabs(v[d]);
    // Middle grey has no hue and no saturation.
    if (m < kTiny) return THLSVector{0, 0.5, 0};
    for (int k = 0; k < 3; ++k) w[k] = v[k] / m;

    // Stretch w onto the hexagon: largest channel 1, smallest -1.
    const bool lighter = v[d] > 0;
    if (lighter) {
        const double spread = std::max({1 - w[R], 1 - w[G], 1 - w[B]});
        // Equal channels lighter than middle grey give the grey's luminance with hue and
        // saturation 0.
        if (spread < kTiny) return THLSVector{0, rgb[R], 0};
        for (double& c : w) c = (c - 1) * 2 / spread + 1;
        d = 0;
        for (int k = 1; k < 3; ++k)
            if (w[k] < w[d]) d = k;
    } else {
        const double spread = std::max({w[R] + 1, w[G] + 1, w[B] + 1});
        if (spread < kTiny) return THLSVector{0, rgb[R], 0};
        for (double& c : w) c = (c + 1) * 2 / spread - 1;
    }

    // In both branches d now names the smallest channel, which picks the hexagon's half, and h
    // comes out in 0 .. 6.
    double h;
    switch (d) {
        case R:
            h = w[G] > w[B] ? (w[B] + 1) / 2 + 2 : 4 - (w[G] + 1) / 2;
            break;
        case G:
            h = w[B] > w[R] ? (w[R] + 1) / 2 + 4 : 6 - (w[B] + 1) / 2;
            break;
        default:
            h = w[G] < w[R] ? (w[G] + 1) / 2 : 2 - (w[R] + 1) / 2;
            break;
    }

    // v = l + (1 - |l|) * saturation * w, solved from one pair of channels.
    static const int pairs[3][2] = {{R, G}, {G, B}, {R, B}};
    double saturation = 0;
    for (const auto& pair : pairs) {
        const int i = pair[0], j = pair[1];
        // A pair of equal channels gives no equation and is skipped, so saturation stays 0 when
        // every pair is equal.
        if (std::fabs(v[j] - v[i]) <= kTiny) continue;
        saturation = lighter ? (v[j] - v[i]) / ((v[j] - 1) * w[i] - (v[i] - 1) * w[j])
                             : (v[j] - v[i]) / ((v[i] + 1) * w[j] - (v[j] + 1) * w[i]);
        break;
    }
    // Red alone gives the value used when every pair of w is equal.
    double luminance = lighter ? 1 + 0.5 * (v[R] - 1) : 0.5 * (v[R] + 1);
    for (const auto& pair : pairs) {
        const int i = pair[0], j = pair[1];
        if (std::fabs(w[j] - w[i]) <= kTiny) continue;
        luminance = lighter ? 1 + 0.5 * ((v[i] - 1) * w[j] - (v[j] - 1) * w[i]) / (w[j] - w[i])
                            : 0.5 * ((v[i] + 1) * w[j] - (v[j] + 1) * w[i]) / (w[j] - w[i]);
        break;
    }
    return THLSVector{Clamp01(h / 6), Clamp01(luminance), Clamp01(saturation)};
}

THLSVector RGB2HLS(double red, double green, double blue) { return RGB2HLS(TRGBVector{red, green, blue}); }

TColor GetShadeColors(TColor color, double factor) {
    const TColor rgb = ColorToRGB(color);
    // After ColorToRGB resolves system colours, red is the low byte, green the next and blue the
    // third.
    THLSVector hls = RGB2HLS((rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
    // Factor 1 keeps the luminance and 0 gives black. A factor that takes the luminance past 1
    // makes HLS2RGB raise EColorConv.
    hls[1] *= factor;
    const TRGBVector shade = HLS2RGB(hls);
    return static_cast<TColor>(RGB(ToByte(shade[R]), ToByte(shade[G]), ToByte(shade[B])));
}

// Step 0 keeps the colour, step 5 halves its luminance and step 10 gives black.
TColor CalcLEDShades(TColor color, int step) { return GetShadeColors(color, (10 - step) / 10.0); }
