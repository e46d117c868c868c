// analysis_bench: the median cost of one analysed frame of tuner mode (window,
// spectrum, averaging, pitch decision) at spectrum orders 12 to 15, on a
// synthetic harmonic tone, and what share of one core that is at the default
// rate and hop.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/TunerWorkspace.h"

namespace {

const int FramesPerOrder = 101;

// One capture buffer's worth of a 110 Hz tone with five harmonics, 16-bit stereo.
std::vector<uint8_t> toneBytes(int rate, int frames, long long& phase) {
    std::vector<uint8_t> bytes;
    bytes.reserve(frames * 4);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i, ++phase) {
        double v = 0;
        for (int k = 1; k <= 5; ++k) v += std::sin(2 * pi * 110.0 * k * phase / rate) / k;
        const int16_t s = static_cast<int16_t>(v * 8000);
        for (int c = 0; c < 2; ++c) {
            bytes.push_back(static_cast<uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
    }
    return bytes;
}

}  // namespace

int main() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::printf("order      N  median_ms  seconds_between_frames  core_percent\n");
    for (int order = 12; order <= 15; ++order) {
        TTunerSettings settings;
        settings.order = order;
        settings.ringSize = 4 << order;
        RTTunerWorkspace workspace(settings, nullptr, nullptr);
        const int n = workspace.getN();
        const int rate = workspace.getSettings().rate;
        const int hop = n / workspace.getSettings().shiftRatio;
        long long phase = 0;
        std::vector<uint8_t> bytes = toneBytes(rate, n, phase);
        workspace.feedSamples(bytes.data(), static_cast<int>(bytes.size()));

        std::vector<double> costs;
        float lastFrequency = 0;
        while (static_cast<int>(costs.size()) < FramesPerOrder) {
            bytes = toneBytes(rate, hop, phase);
            workspace.feedSamples(bytes.data(), static_cast<int>(bytes.size()));
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            const bool analysed = workspace.analyseFrame();
            QueryPerformanceCounter(&end);
            if (!analysed) continue;
            costs.push_back(1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart);
            lastFrequency = workspace.getDetection().frequency;
        }
        std::nth_element(costs.begin(), costs.begin() + costs.size() / 2, costs.end());
        const double median = costs[costs.size() / 2];
        const double interval = static_cast<double>(hop) / rate;
        std::printf("%5d %6d %10.3f %23.4f %13.4f   (detected %.2f Hz)\n", order, n, median, interval,
                    100.0 * median / 1000.0 / interval, lastFrequency);
    }
    return 0;
}
