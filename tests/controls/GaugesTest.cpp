// The framed gauge's frames and bar rectangle read from pixels for the
// worked example, the thresholds, vertical bars and an empty range; the
// tiled bar; the percentage centred within its measured extent; the effect
// gauge's crisp outline for a plain and a system colour; repaints on a real
// window; loading from form text with the byte ranges.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "controls/Gauges.h"
#include "ControlFormFixture.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

using Gauges::gkHorizontalBar;
using Gauges::gkVerticalBar;
using Gauges::TGaugeKind;

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x204020);
constexpr TColor kBack = static_cast<TColor>(0x303030);
constexpr TColor kFrameInner = static_cast<TColor>(0x0000F0);
constexpr TColor kFrameOuter = static_cast<TColor>(0x00F000);
constexpr TColor kBarInner = static_cast<TColor>(0xF00000);
constexpr TColor kBarOuter = static_cast<TColor>(0x00F0F0);
constexpr TColor kBar = static_cast<TColor>(0x808000);
// What the blur may take from a plain area.
constexpr int kBlurLoss = 2;

std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) +
           ", " + std::to_string(r.Bottom) + ")";
}

// Each channel moved by Delta and kept inside a byte.
TColor Shifted(TColor Color, int Delta) {
    const uint32_t c = static_cast<uint32_t>(ColorToRGB(Color));
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int channel = static_cast<int>((c >> shift) & 0xFF) + Delta;
        channel = channel < 0 ? 0 : channel > 255 ? 255 : channel;
        result |= static_cast<uint32_t>(channel) << shift;
    }
    return static_cast<TColor>(result);
}

// The rectangle that text measured in Font takes when centred as the
// gauges centre it in a Width x Height face.
TRect CentredExtent(TFont* Font, const AnsiString& Text, int Width, int Height) {
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->SetFont(Font);
    const TSize size = measure.Canvas()->TextExtent(Text);
    const int x = Width / 2 - size.cx / 2, y = Height / 2 - size.cy / 2;
    return TRect(x, y, x + size.cx, y + size.cy);
}

bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

}  // namespace

class GaugesTest : public TFormFixture {
protected:
    GaugesTest() : TFormFixture(200, 120, 320, 240, kFormColor) {}

    // A framed gauge in colours of its own, without text.
    TepGauge* PlaceGauge(int width, int height) {
        auto* gauge = Place<TepGauge>(0, 0, width, height);
        gauge->SetColor(kBack);
        gauge->SetFrameInnerColor(kFrameInner);
        gauge->SetFrameOuterColor(kFrameOuter);
        gauge->SetBarInnerColor(kBarInner);
        gauge->SetBarOuterColor(kBarOuter);
        gauge->SetBarColor(kBar);
        gauge->SetShowText(false);
        return gauge;
    }
};

// The percentage: truncated, exact for ranges near the whole int range,
// limited to 0 .. 100, and 0 for an empty range.
TEST_F(GaugesTest, PercentIsExactAndLimited) {
    const struct {
        int minValue, maxValue, progress, percent;
    } cases[] = {
        {0, 100, 50, 50},          {0, 3, 2, 66},
        {0, 100, 29, 29},          {-2000000000, 2000000000, 0, 50},
        {INT_MIN, INT_MAX, 0, 50}, {INT_MIN, INT_MAX, INT_MAX, 100},
        {0, 10, 20, 100},          {0, 10, -5, 0},
        {50, 50, 50, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gauges::GaugePercent(c.minValue, c.maxValue, c.progress), c.percent)
            << c.progress << " of " << c.minValue << ".." << c.maxValue;
}

// Progress is clamped to the bounds; a new bound pulls it inside.
TEST_F(GaugesTest, ProgressFollowsTheBounds) {
    auto* gauge = PlaceGauge(100, 50);
    auto* effect = Place<TepEffectGauge>(0, 60, 100, 50);
    gauge->SetProgress(150);
    effect->SetProgress(150);
    EXPECT_EQ(gauge->Progress(), 100);
    EXPECT_EQ(effect->Progress(), 100);
    gauge->SetMaxValue(40);
    effect->SetMaxValue(40);
    EXPECT_EQ(gauge->Progress(), 40);
    EXPECT_EQ(effect->Progress(), 40);
    gauge->SetMinValue(45);
    effect->SetMinValue(45);
    EXPECT_EQ(gauge->Progress(), 45);
    EXPECT_EQ(effect->Progress(), 45);
    gauge->SetProgress(-7);
    EXPECT_EQ(gauge->Progress(), 45);
}

// The frames and the bar rectangle of the framed gauge, read from pixels:
// the worked example, the 4-pixel threshold, vertical bars, an empty range
// and a range that overflows 32-bit arithmetic.
TEST_F(GaugesTest, FramedGaugeBarRectangle) {
    const struct {
        const char* name;
        TGaugeKind kind;
        int width, height, minValue, maxValue, progress;
        TRect bar;  // empty: no bar
    } cases[] = {
        {"worked example", gkHorizontalBar, 100, 50, 0, 100, 50, TRect(2, 2, 49, 48)},
        {"full", gkHorizontalBar, 100, 50, 0, 100, 100, TRect(2, 2, 98, 48)},
        {"bar of 4", gkHorizontalBar, 100, 50, 0, 100, 5, TRect(2, 2, 4, 48)},
        {"bar of 3 is absent", gkHorizontalBar, 100, 50, 0, 100, 4, TRect()},
        {"vertical", gkVerticalBar, 50, 100, 0, 100, 50, TRect(2, 51, 48, 98)},
        {"vertical bar of 3 is absent", gkVerticalBar, 50, 100, 0, 100, 4, TRect()},
        {"Max = Min", gkHorizontalBar, 100, 50, 50, 50, 50, TRect()},
        // The bar's rectangle would be inverted: no bar, and no bar frame.
        {"too flat for a bar", gkHorizontalBar, 100, 4, 0, 100, 50, TRect()},
        {"wide range", gkHorizontalBar, 100, 50, -2000000000, 2000000000, 0, TRect(2, 2, 49, 48)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* gauge = PlaceGauge(c.width, c.height);
        gauge->SetKind(c.kind);
        gauge->SetMinValue(c.minValue);
        gauge->SetMaxValue(c.maxValue);
        gauge->SetMinValue(c.minValue);
        gauge->SetProgress(c.progress);
        const TPixelImage image = CaptureBitmap(PaintOf(gauge).get());
        EXPECT_EQ(RectText(gauge->BarRect()), RectText(c.bar));
        const int w = c.width, h = c.height;
        EXPECT_EQ(image.At(0, 0), kFrameInner);
        EXPECT_EQ(image.At(w / 2, 0), kFrameInner);
        EXPECT_EQ(image.At(w - 1, h - 1), kFrameOuter);
        EXPECT_EQ(image.At(w - 1, h / 2), kFrameOuter);
        EXPECT_EQ(image.At(1, 1), kFrameOuter);
        EXPECT_EQ(image.At(w - 2, h - 2), kFrameInner);
        const TRect& b = c.bar;
        if (b.Right == 0) {
            EXPECT_EQ(CountColor(image, TRect(0, 0, w, h), kBar), 0);
            EXPECT_EQ(CountColor(image, TRect(0, 0, w, h), kBarInner), 0);
            EXPECT_EQ(CountColor(image, TRect(2, 2, w - 2, h - 2), kBack), (w - 4) * (h - 4));
        } else {
            // Top and left edges in the inner colour, right and bottom in
            // the outer one, which takes both end corners.
            EXPECT_EQ(CountColor(image, TRect(b.Left, b.Top, b.Right - 1, b.Top + 1), kBarInner),
                      b.Width() - 1);
            EXPECT_EQ(CountColor(image, TRect(b.Left, b.Top, b.Left + 1, b.Bottom - 1), kBarInner),
                      b.Height() - 1);
            EXPECT_EQ(CountColor(image, TRect(b.Right - 1, b.Top, b.Right, b.Bottom), kBarOuter), b.Height());
            EXPECT_EQ(CountColor(image, TRect(b.Left, b.Bottom - 1, b.Right, b.Bottom), kBarOuter),
                      b.Width());
            EXPECT_EQ(CountColor(image, TRect(0, 0, w, h), kBarInner), b.Width() + b.Height() - 3);
            // The fill is exactly the inside of the bar's frame.
            const int inside = (b.Width() - 2) * (b.Height() - 2);
            EXPECT_EQ(CountColor(image, TRect(b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1), kBar),
                      inside);
            EXPECT_EQ(CountColor(image, TRect(0, 0, w, h), kBar), inside);
        }
        delete gauge;
    }
}

// UseGlyph tiles the picture from the bar's top-left corner; an empty
// picture leaves the bar's inside showing the background.
TEST_F(GaugesTest, TiledBar) {
    auto* gauge = PlaceGauge(100, 50);
    TBitmap tile;
    tile.SetSize(3, 2);
    const TColor colors[2][3] = {
        {static_cast<TColor>(0x0000C0), static_cast<TColor>(0x00C000), static_cast<TColor>(0xC00000)},
        {static_cast<TColor>(0x00C0C0), static_cast<TColor>(0xC0C000), static_cast<TColor>(0xC000C0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) tile.Canvas()->SetPixels(x, y, colors[y][x]);
    gauge->SetUseGlyph(true);
    gauge->SetProgressGlyph(&tile);
    gauge->SetProgress(50);
    {
        const TPixelImage image = CaptureBitmap(PaintOf(gauge).get());
        int wrong = 0;
        for (int y = 3; y < 47; ++y)
            for (int x = 3; x < 48; ++x)
                if (image.At(x, y) != colors[(y - 2) % 2][(x - 2) % 3]) ++wrong;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(image.At(2, 2), kBarInner);
        EXPECT_EQ(image.At(48, 47), kBarOuter);
        EXPECT_EQ(CountColor(image, TRect(0, 0, 100, 50), kBar), 0);
    }
    TBitmap empty;
    gauge->SetProgressGlyph(&empty);
    const TPixelImage image = CaptureBitmap(PaintOf(gauge).get());
    EXPECT_EQ(CountColor(image, TRect(3, 3, 48, 47), kBack), 45 * 44);
    EXPECT_EQ(image.At(2, 2), kBarInner);
}

// "50%" lies within its measured extent centred on the face; Max = Min
// shows "0%"; without ShowText there is no ink.
TEST_F(GaugesTest, FramedGaugePercentText) {
    const struct {
        int minValue, maxValue, progress;
        const char* text;
        bool showText;
    } cases[] = {
        {0, 100, 50, "50%", true},
        {50, 50, 50, "0%", true},
        {0, 100, 50, "50%", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.showText ? " shown" : " hidden"));
        auto* gauge = PlaceGauge(100, 50);
        // Everything but the text in the background colour.
        for (auto set : {&TepGauge::SetFrameInnerColor, &TepGauge::SetFrameOuterColor,
                         &TepGauge::SetBarInnerColor, &TepGauge::SetBarOuterColor, &TepGauge::SetBarColor})
            (gauge->*set)(kBack);
        gauge->Font()->SetName("Arial");
        gauge->Font()->SetHeight(-16);
        gauge->Font()->SetColor(clWhite);
        gauge->SetMinValue(c.minValue);
        gauge->SetMaxValue(c.maxValue);
        gauge->SetMinValue(c.minValue);
        gauge->SetProgress(c.progress);
        gauge->SetShowText(c.showText);
        const TPixelImage image = CaptureBitmap(PaintOf(gauge).get());
        const TRect ink = InkBounds(image, kBack);
        if (!c.showText) {
            EXPECT_EQ(RectText(ink), RectText(TRect()));
        } else {
            const TRect extent = CentredExtent(gauge->Font(), c.text, 100, 50);
            EXPECT_GT(ink.Width(), extent.Width() / 2);
            EXPECT_TRUE(Inside(ink, extent)) << RectText(ink) << " within " << RectText(extent);
        }
        delete gauge;
    }
}

// After the blur the bar gets a crisp one-pixel outline in BarColor's
// channels plus 70 (top-left) and minus 70 (bottom-right). A system colour
// is resolved first. The bar's inside keeps BarColor.
TEST_F(GaugesTest, EffectGaugeOutline) {
    const struct {
        const char* name;
        TColor barColor;
        TGaugeKind kind;
        TRect outline;
    } cases[] = {
        {"clBlue", clBlue, gkHorizontalBar, TRect(0, 0, 50, 50)},
        {"clHighlight", clHighlight, gkHorizontalBar, TRect(0, 0, 50, 50)},
        {"vertical", clBlue, gkVerticalBar, TRect(0, 26, 100, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* gauge = Place<TepEffectGauge>(0, 0, 100, 50);
        gauge->SetColor(kBack);
        gauge->SetShowText(false);
        gauge->SetBarColor(c.barColor);
        gauge->SetKind(c.kind);
        gauge->SetProgress(50);
        const TColor light = Shifted(c.barColor, 70), dark = Shifted(c.barColor, -70);
        EXPECT_EQ(gauge->LightColor(), light);
        EXPECT_EQ(gauge->DarkColor(), dark);
        const TPixelImage image = CaptureBitmap(PaintOf(gauge).get());
        const TRect& o = c.outline;
        EXPECT_EQ(CountColor(image, TRect(o.Left, o.Top, o.Right - 1, o.Top + 1), light), o.Width() - 1);
        EXPECT_EQ(CountColor(image, TRect(o.Left, o.Top, o.Left + 1, o.Bottom - 1), light), o.Height() - 1);
        EXPECT_EQ(CountColor(image, TRect(o.Right - 1, o.Top, o.Right, o.Bottom), dark), o.Height());
        EXPECT_EQ(CountColor(image, TRect(o.Left, o.Bottom - 1, o.Right, o.Bottom), dark), o.Width());
        const TPoint middle((o.Left + o.Right) / 2, (o.Top + o.Bottom) / 2);
        // The blur halves with truncation: a plain area may lose a unit.
        EXPECT_TRUE(SameColor(image.At(middle.X, middle.Y), ColorToRGB(c.barColor), kBlurLoss));
        const TPoint away = c.kind == gkHorizontalBar ? TPoint(80, 25) : TPoint(50, 10);
        EXPECT_TRUE(SameColor(image.At(away.X, away.Y), kBack, kBlurLoss));
        delete gauge;
    }
}

// ShowText False shows only the bar: no bar (0 %) leaves a plain face, while
// the text leaves ink within its extent, moved by the shadow offset.
TEST_F(GaugesTest, EffectGaugeText) {
    for (bool show : {false, true}) {
        SCOPED_TRACE(show ? "shown" : "hidden");
        auto* gauge = Place<TepEffectGauge>(0, 0, 100, 50);
        gauge->SetColor(kBack);
        gauge->Font()->SetName("Arial");
        gauge->Font()->SetHeight(-16);
        gauge->Font()->SetColor(clWhite);
        gauge->SetShowText(show);
        const TPixelImage image = CaptureBitmap(PaintOf(gauge).get());
        const TRect ink = InkBounds(image, kBack, kBlurLoss);
        if (!show) {
            EXPECT_EQ(RectText(ink), RectText(TRect()));
        } else {
            TRect extent = CentredExtent(gauge->Font(), "0%", 100, 50);
            // The shadow lies ShadowOffset down-right, widened by the blur.
            extent.Right += 2 + 1;
            extent.Bottom += 2 + 1;
            EXPECT_GT(ink.Width(), 0);
            EXPECT_TRUE(Inside(ink, extent)) << RectText(ink) << " within " << RectText(extent);
            // The crisp text is white: the shadow never covers all of it.
            EXPECT_GT(CountColor(image, extent, clWhite), 0);
        }
        delete gauge;
    }
}

// The setters repaint on the window at once, without a paint message.
TEST_F(GaugesTest, SettersRepaintOnScreen) {
    auto* gauge = PlaceGauge(100, 50);
    auto* effect = Place<TepEffectGauge>(0, 60, 100, 50);
    effect->SetColor(kBack);
    effect->SetShowText(false);
    Show();
    TPixelImage before = CaptureWindow(form->Handle());
    EXPECT_EQ(before.At(20, 25), kBack);
    EXPECT_EQ(before.At(20, 85), kBack);
    gauge->SetProgress(50);
    effect->SetProgress(50);
    const TPixelImage after = CaptureWindow(form->Handle());
    EXPECT_EQ(after.At(20, 25), kBar);
    EXPECT_TRUE(SameColor(after.At(20, 85), clBlue, kBlurLoss));
}

// Both gauges from form text; byte properties outside 0 .. 255 are refused,
// by code keeping the old value and by a form stream naming the property.
TEST_F(GaugesTest, LoadFromFormText) {
    ReadFormText(
        form,
        "object Main: TForm\n"
        "  object Gauge: TepGauge\n"
        "    Left = 4\n    Top = 4\n    Width = 120\n    Height = 30\n"
        "    FrameInnerColor = clRed\n    FrameOuterColor = clLime\n    BarInnerColor = clBlue\n"
        "    BarOuterColor = clYellow\n    UseGlyph = True\n    Kind = gkVerticalBar\n"
        "    ShowText = False\n    BarColor = clAqua\n    MinValue = -10\n    MaxValue = 10\n"
        "    Progress = 5\n  end\n"
        "  object Effect: TepEffectGauge\n"
        "    Left = 4\n    Top = 40\n    Width = 120\n    Height = 30\n"
        "    ShadowOffset = 3\n    BorderWidth = 5\n    Kind = gkVerticalBar\n    ShowText = False\n"
        "    BarColor = clHighlight\n    MinValue = 10\n    MaxValue = 20\n    Progress = 15\n  end\n"
        "end\n",
        "TForm");
    auto* gauge = dynamic_cast<TepGauge*>(form->FindComponent("Gauge"));
    auto* effect = dynamic_cast<TepEffectGauge*>(form->FindComponent("Effect"));
    ASSERT_TRUE(gauge && effect);
    EXPECT_EQ(gauge->FrameInnerColor(), clRed);
    EXPECT_EQ(gauge->FrameOuterColor(), clLime);
    EXPECT_EQ(gauge->BarInnerColor(), clBlue);
    EXPECT_EQ(gauge->BarOuterColor(), clYellow);
    EXPECT_TRUE(gauge->UseGlyph());
    EXPECT_EQ(gauge->Kind(), gkVerticalBar);
    EXPECT_FALSE(gauge->ShowText());
    EXPECT_EQ(gauge->BarColor(), clAqua);
    EXPECT_EQ(gauge->MinValue(), -10);
    EXPECT_EQ(gauge->Progress(), 5);
    EXPECT_EQ(effect->ShadowOffset(), 3);
    EXPECT_EQ(effect->BorderWidth(), 5);
    EXPECT_EQ(effect->Kind(), gkVerticalBar);
    EXPECT_EQ(effect->BarColor(), clHighlight);
    EXPECT_EQ(effect->MinValue(), 10);
    EXPECT_EQ(effect->MaxValue(), 20);
    EXPECT_EQ(effect->Progress(), 15);

    for (int bad : {256, -1}) {
        effect->SetBorderWidth(bad);
        effect->SetShadowOffset(bad);
    }
    EXPECT_EQ(effect->BorderWidth(), 5);
    EXPECT_EQ(effect->ShadowOffset(), 3);
    for (const char* prop : {"BorderWidth", "ShadowOffset"}) {
        TForm other(nullptr);
        try {
            ReadFormText(&other,
                         AnsiString("object Main: TForm\n  object Effect: TepEffectGauge\n    ") + prop +
                             " = 256\n  end\nend\n",
                         "TForm");
            ADD_FAILURE() << prop << " 256 was accepted";
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message.find(prop), std::string::npos) << e.Message;
        }
    }
}

// Gauges too small for their frames, bars or the blur paint without raising.
TEST_F(GaugesTest, TinyGaugesPaint) {
    TBitmap tile;
    tile.SetSize(2, 2);
    for (const TSize size : {TSize{0, 0}, TSize{1, 1}, TSize{3, 3}, TSize{2, 50}, TSize{50, 2}}) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        auto* gauge = PlaceGauge(size.cx, size.cy);
        gauge->SetUseGlyph(true);
        gauge->SetProgressGlyph(&tile);
        auto* effect = Place<TepEffectGauge>(0, 0, size.cx, size.cy);
        effect->SetBorderWidth(0);
        for (TGaugeKind kind : {gkHorizontalBar, gkVerticalBar}) {
            gauge->SetKind(kind);
            effect->SetKind(kind);
            for (int progress : {0, 100}) {
                gauge->SetProgress(progress);
                effect->SetProgress(progress);
                for (TControl* control : {static_cast<TControl*>(gauge), static_cast<TControl*>(effect)}) {
                    TBitmap canvas;
                    canvas.SetSize(16, 64);
                    EXPECT_NO_THROW(
                        control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(canvas.Canvas()->Handle()), 0))
                        << control->ClassName().c_str() << " kind " << kind << " progress " << progress;
                }
            }
        }
        delete gauge;
        delete effect;
    }
}
