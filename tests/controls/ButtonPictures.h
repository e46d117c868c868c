// Helpers for the button tests: text extents, glyph strips whose cell shows
// in one colour, window-region comparison and brightness.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>

#include "ControlFormFixture.h"
#include "controls/WavePlayer.h"
#include "tests/support/Pixels.h"
#include "vcl/Controls.h"
#include "vcl/Streams.h"
#include "vcl/Graphics.h"

namespace buttons {

// The extent of text in the control's font.
inline TSize TextSize(TControl* control, const AnsiString& text) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(control->Font());
    return probe.Canvas()->TextExtent(text);
}

// A strip of count cells of size x size, cell i filled with colors[i] and
// keyed on its bottom-left pixel (key), so the cell shown can be read from
// one pixel.
inline std::unique_ptr<TBitmap> CellStrip(int count, int size, const TColor* colors, TColor key) {
    auto strip = std::make_unique<TBitmap>();
    strip->SetSize(size * count, size);
    for (int i = 0; i < count; ++i) {
        strip->Canvas()->Brush()->SetColor(colors[i]);
        strip->Canvas()->FillRect(TRect(size * i, 0, size * i + size, size));
        SetPixel(strip->Canvas()->Handle(), size * i, size - 1, ColorToRGB(key));
    }
    strip->Changed();
    return strip;
}

// Does the window's region cover exactly expected (which is deleted)?
// Compared by their difference: Wine's EqualRgn also compares how the bands
// are split.
inline bool WindowRegionIs(HWND window, HRGN expected) {
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(window, actual) != ERROR;
    const bool same = has && CombineRgn(expected, expected, actual, RGN_XOR) == NULLREGION;
    DeleteObject(actual);
    DeleteObject(expected);
    return same;
}
inline bool HasWindowRegion(HWND window) {
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(window, probe) != ERROR;
    DeleteObject(probe);
    return has;
}

// Sum of the three channels: which of two pixels is the lighter.
inline int Brightness(TColor c) {
    const uint32_t v = static_cast<uint32_t>(c);
    return static_cast<int>((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF));
}

// A player holding the smallest wave, kept from the system (this machine has
// no sound device): its BeforePlay tells that a button played it.
inline void LoadTinyWave(TepWavePlayer* player) {
    const std::vector<uint8_t> bytes = TinyWave();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream.SetPosition(0);
    player->Wave()->LoadFromStream(&stream);
    player->Enabled = false;
}

}  // namespace buttons
