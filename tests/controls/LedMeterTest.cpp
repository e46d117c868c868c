// The LED bar graph: shades, lit counts and zones read from its pixels,
// geometry in every direction, the setters' comparisons and clamps, and
// painting at once (but not while hidden).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/LedMeter.h"
#include "controls/ShadeColors.h"
#include "ControlFormFixture.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kSeparator = 0x404000;
constexpr TColor kLowShade = 0x009900;
constexpr TColor kMidShade = 0x009999;
constexpr TColor kHighShade = 0x000099;

class LedMeterTest : public TFormFixture {
protected:
    LedMeterTest() : TFormFixture(200, 120, 200, 120, clWhite) {}

    // The level meter of the main window: 9 x 62, upward, 10 LEDs of 6
    // pixels from the bottom, no bevel.
    TLEDMeter* MainWindowMeter(int left = 10, int top = 10) {
        auto* meter = Place<TLEDMeter>(left, top, 9, 62);
        meter->SetBevelStyle(bvNone);
        meter->SetColorSeperator(kSeparator);
        meter->SetDirection(mdUp);
        meter->SetNumDigits(10);
        return meter;
    }
};

// Counts the change notifications it receives.
struct TChangeCounter : TObject {
    int Count = 0;
    void Changed(TObject*) { ++Count; }
};

// LED i of the main window's meter covers rows 62 - 6 (i + 1) .. + 5.
int LedTop(int i) { return 62 - 6 * (i + 1); }

// The colours at the LED centres, bottom LED first.
std::vector<TColor> LedCentres(const TPixelImage& image, int left, int top) {
    std::vector<TColor> colours;
    for (int i = 0; i < 10; ++i) colours.push_back(image.At(left + 4, top + LedTop(i) + 3));
    return colours;
}

// What the main window's meter shows with lit LEDs: zones low for LEDs 0
// to 7, middle for 8, high for 9.
std::vector<TColor> Expected(int lit, int onlyLit = -1) {
    std::vector<TColor> colours;
    for (int i = 0; i < 10; ++i) {
        const bool on = onlyLit >= 0 ? i == onlyLit : i < lit;
        if (i < 8)
            colours.push_back(on ? clLime : kLowShade);
        else if (i < 9)
            colours.push_back(on ? clYellow : kMidShade);
        else
            colours.push_back(on ? clRed : kHighShade);
    }
    return colours;
}

}  // namespace

TEST_F(LedMeterTest, ShadesFollowColourAndContrastChangesOnly) {
    TLEDMeter meter(nullptr);
    EXPECT_EQ(meter.LEDContrast(), 6);
    // The constructor's shades are those of step 4 whatever LEDContrast says.
    EXPECT_EQ(meter.ShadeLED1(), kLowShade);
    EXPECT_EQ(meter.ShadeLED2(), kMidShade);
    EXPECT_EQ(meter.ShadeLED3(), kHighShade);
    meter.SetLEDContrast(6);
    EXPECT_EQ(meter.ShadeLED1(), kLowShade) << "an unchanged contrast recomputes nothing";
    meter.SetColorLED1(clLime);
    EXPECT_EQ(meter.ShadeLED1(), kLowShade) << "an unchanged colour recomputes nothing";

    meter.SetLEDContrast(5);
    meter.SetLEDContrast(6);
    EXPECT_EQ(meter.ShadeLED1(), static_cast<TColor>(0x006600));
    EXPECT_EQ(meter.ShadeLED2(), static_cast<TColor>(0x006666));
    EXPECT_EQ(meter.ShadeLED3(), static_cast<TColor>(0x000066));

    // Steps outside 0 .. 9 are ignored: they would take the luminance past
    // 1 (a raise from the conversion) or below 0.
    for (int step : {10, 11, -1, -20}) {
        EXPECT_NO_THROW(meter.SetLEDContrast(step)) << step;
        EXPECT_EQ(meter.LEDContrast(), 6) << step;
        EXPECT_EQ(meter.ShadeLED1(), static_cast<TColor>(0x006600)) << step;
    }
    meter.SetLEDContrast(0);
    EXPECT_EQ(meter.ShadeLED3(), clRed) << "step 0 keeps the whole luminance";

    // A new colour takes the shade of the current step.
    meter.SetColorLED2(clWhite);
    EXPECT_EQ(meter.ShadeLED2(), clWhite);
    meter.SetLEDContrast(9);
    EXPECT_EQ(meter.ShadeLED2(), static_cast<TColor>(0x1A1A1A));
}

// The main window's settings: every LED centre in its exact lit or unlit
// colour, the separator on every LED outline, and the two rows above the
// top LED left alone.
TEST_F(LedMeterTest, LitCountsAndZonesFromPixels) {
    TLEDMeter* meter = MainWindowMeter();
    struct TCase {
        int Min, Max, Position;
        bool Single;
        std::vector<TColor> Shown;
    };
    const std::vector<TColor> allHigh(10, kHighShade);
    const TCase cases[] = {
        {0, 100, 0, false, Expected(0)},
        {0, 100, 50, false, Expected(5)},
        {0, 100, 25, false, Expected(2)},  // 2.5 goes to the even count
        {0, 100, 35, false, Expected(4)},  // 3.5 likewise
        {0, 100, 85, false, Expected(8)},
        {0, 100, 100, false, Expected(10)},
        {0, 100, 50, true, Expected(0, 4)},
        {0, 100, 100, true, Expected(0, 9)},
        // Scaled from 0, not from Min: 75 of 50 .. 100 lights all, and the
        // zone starts (15 and 18 LEDs) lie beyond the last LED.
        {50, 100, 75, false, std::vector<TColor>(10, clLime)},
        // An empty range lights nothing, all in the high zone's shade.
        {40, 40, 40, false, allHigh},
    };
    for (const TCase& c : cases) {
        meter->SetMin(0);
        meter->SetMax(c.Max);
        meter->SetMin(c.Min);
        meter->SetStartColor2(75);
        meter->SetStartColor3(90);
        meter->SetSingleLED(c.Single);
        meter->SetPosition(c.Position);
        auto painted = PaintOf(meter);
        const TPixelImage image = CaptureBitmap(painted.get());
        EXPECT_EQ(LedCentres(image, 0, 0), c.Shown) << c.Min << ".." << c.Max << " at " << c.Position;
        for (int i = 0; i < 10; ++i) {
            const int top = LedTop(i);
            for (const TPoint p :
                 {TPoint(0, top), TPoint(8, top), TPoint(4, top), TPoint(0, top + 5), TPoint(8, top + 5),
                  TPoint(4, top + 5), TPoint(0, top + 3), TPoint(8, top + 3)})
                ASSERT_EQ(image.At(p.X, p.Y), kSeparator) << "LED " << i << " at " << p.X << "," << p.Y;
        }
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(image.At(x, 0), clLime) << "row 0 is not painted";
            ASSERT_EQ(image.At(x, 1), clLime) << "row 1 is not painted";
        }
    }
}

// Four LEDs with a bevel; the one lit LED (a quarter) sits at the start of
// the direction.
TEST_F(LedMeterTest, DirectionsAndBevel) {
    struct TCase {
        TMeterDirection Direction;
        int Width, Height;
        TRect FirstLed;  // its outline, right and bottom exclusive
    };
    // Across: w = (W - 2) div 4, h = H - 2. Along: w = W - 3, h = (H - 2) div 4.
    const TCase cases[] = {
        {mdRight, 42, 12, TRect(1, 1, 12, 11)},
        {mdLeft, 42, 12, TRect(30, 1, 41, 11)},
        {mdUp, 12, 42, TRect(1, 31, 11, 41)},
        {mdDown, 12, 42, TRect(1, 1, 11, 11)},
    };
    for (const TCase& c : cases) {
        auto* meter = Place<TLEDMeter>(5, 5, c.Width, c.Height);
        meter->SetNumDigits(4);
        meter->SetDirection(c.Direction);
        meter->SetPosition(25);
        auto painted = PaintOf(meter, clFuchsia);
        const TPixelImage image = CaptureBitmap(painted.get());
        const TRect& r = c.FirstLed;
        EXPECT_EQ(image.At((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), clLime) << c.Direction;
        EXPECT_EQ(image.At(r.Left, r.Top), clBlack) << c.Direction;
        EXPECT_EQ(image.At(r.Right - 1, r.Bottom - 1), clBlack) << c.Direction;
        EXPECT_EQ(BoundsOf(image, TRect(0, 0, image.Width, image.Height), clLime),
                  TRect(r.Left + 1, r.Top + 1, r.Right - 2, r.Bottom - 2))
            << "only the first LED is lit, inside its outline; direction " << c.Direction;
        EXPECT_EQ(CountColor(image, TRect(0, 0, c.Width, c.Height), clLime),
                  (r.Width() - 2) * (r.Height() - 2))
            << c.Direction;
        // The lowered bevel: shadow on the top and left, highlight on the
        // bottom and right.
        EXPECT_EQ(image.At(c.Width / 2, 0), ColorToRGB(clBtnShadow));
        EXPECT_EQ(image.At(0, c.Height / 2), ColorToRGB(clBtnShadow));
        EXPECT_EQ(image.At(c.Width / 2, c.Height - 1), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(image.At(c.Width - 1, c.Height / 2), ColorToRGB(clBtnHighlight));
        delete meter;
    }

    // Raised swaps the two colours.
    auto* meter = Place<TLEDMeter>(5, 5, 42, 12);
    meter->SetBevelStyle(bvRaised);
    const TPixelImage raised = CaptureBitmap(PaintOf(meter).get());
    EXPECT_EQ(raised.At(20, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(raised.At(20, 11), ColorToRGB(clBtnShadow));
}

// Fewer than one LED: the bevel alone, no division by zero.
TEST_F(LedMeterTest, NoDigitsDrawsTheBevelOnly) {
    auto* meter = Place<TLEDMeter>(5, 5, 40, 12);
    meter->SetPosition(50);
    Show();
    for (int digits : {0, -3}) {
        EXPECT_NO_THROW(meter->SetNumDigits(digits));
        for (TMeterDirection direction : {mdRight, mdUp}) {
            EXPECT_NO_THROW(meter->SetDirection(direction));
            const TPixelImage image = CaptureBitmap(PaintOf(meter, clFuchsia).get());
            EXPECT_EQ(CountColor(image, TRect(1, 1, 39, 11), clFuchsia), 38 * 10) << digits;
            EXPECT_EQ(image.At(20, 0), ColorToRGB(clBtnShadow));
        }
    }
}

TEST_F(LedMeterTest, SettersCompareFirstAndClamp) {
    TLEDMeter* meter = MainWindowMeter();
    TChangeCounter counter;
    int& changes = counter.Count;
    meter->OnChange = TNotifyEvent::Of<&TChangeCounter::Changed>(&counter);

    meter->SetPosition(50);
    EXPECT_EQ(changes, 1);
    meter->SetPosition(50);
    EXPECT_EQ(changes, 1) << "an unchanged position does nothing";
    // The comparison comes before the clamp: the same out-of-range value
    // changes (and paints) again.
    meter->SetPosition(150);
    EXPECT_EQ(meter->Position(), 100);
    EXPECT_EQ(changes, 2);
    meter->SetPosition(150);
    EXPECT_EQ(changes, 3);
    meter->SetPosition(-7);
    EXPECT_EQ(meter->Position(), 0);
    EXPECT_EQ(changes, 4);

    // Max and Min pull the zone starts in, and leave Position.
    meter->SetPosition(80);
    meter->SetMax(60);
    EXPECT_EQ(meter->StartColor2(), 60);
    EXPECT_EQ(meter->StartColor3(), 60);
    EXPECT_EQ(meter->Position(), 80);
    meter->SetMax(100);
    meter->SetMin(70);
    EXPECT_EQ(meter->StartColor2(), 70);
    EXPECT_EQ(meter->StartColor3(), 70);
    meter->SetMin(0);

    // The zone starts stay within Min .. Max and in order.
    struct TCase {
        bool Second;
        int Value;
        int Start2, Start3;
    };
    meter->SetStartColor2(20);
    meter->SetStartColor3(60);
    const TCase cases[] = {
        {false, -5, 0, 60},   {false, 80, 60, 60}, {false, 30, 30, 60},
        {true, 500, 30, 100}, {true, 10, 30, 30},  {true, 90, 30, 90},
    };
    for (const TCase& c : cases) {
        if (c.Second)
            meter->SetStartColor3(c.Value);
        else
            meter->SetStartColor2(c.Value);
        EXPECT_EQ(meter->StartColor2(), c.Start2) << c.Second << " " << c.Value;
        EXPECT_EQ(meter->StartColor3(), c.Start3) << c.Second << " " << c.Value;
    }
}

// The meter paints as soon as a setter runs, without the message loop; a
// hidden meter draws nothing and shows its state at its next paint.
TEST_F(LedMeterTest, PaintsAtOnceButNotWhileHidden) {
    TLEDMeter* meter = MainWindowMeter(20, 20);
    TLEDMeter* hidden = MainWindowMeter(60, 20);
    hidden->SetVisible(false);
    Show();
    const auto screen = [&] {
        HDC dc = GetDC(form->Handle());
        TPixelImage image = CaptureDC(dc, TRect(0, 0, 120, 100));
        ReleaseDC(form->Handle(), dc);
        return image;
    };
    ASSERT_EQ(LedCentres(screen(), 20, 20), Expected(0));

    meter->SetPosition(50);
    hidden->SetPosition(85);
    hidden->SetColorSeperator(clRed);
    const TPixelImage now = screen();
    EXPECT_EQ(LedCentres(now, 20, 20), Expected(5)) << "shown before any message ran";
    EXPECT_EQ(CountColor(now, TRect(55, 0, 120, 100), clWhite), 65 * 100) << "the hidden meter left no pixel";

    hidden->SetVisible(true);
    UpdateWindow(form->Handle());
    PumpFor(30);
    const TPixelImage later = screen();
    EXPECT_EQ(LedCentres(later, 60, 20), Expected(8));
    EXPECT_EQ(later.At(60, 20 + LedTop(0)), clRed);
}

// The main window's form text: the stored colours and contrast equal the
// constructor's, so the shades keep the factor 0.6.
TEST(LedMeterStream, MainWindowSettingsKeepTheConstructorsShades) {
    TForm form(nullptr);
    ReadFormText(&form,
                 "object Main: TForm\n"
                 "  object barGraph: TLEDMeter\n"
                 "    Left = 357\n    Top = 324\n    Width = 9\n    Height = 62\n"
                 "    BevelStyle = bvNone\n    ColorLED1 = clLime\n    ColorLED2 = clYellow\n"
                 "    ColorLED3 = clRed\n    ColorSeperator = $00404000\n    Direction = mdUp\n"
                 "    LEDContrast = 6\n    Max = 100\n    Min = 0\n    NumDigits = 10\n    Position = 0\n"
                 "    SingleLED = False\n    StartColor2 = 75\n    StartColor3 = 90\n    Visible = False\n"
                 "  end\n"
                 "end\n",
                 "TForm");
    auto* meter = dynamic_cast<TLEDMeter*>(form.FindComponent("barGraph"));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->Parent(), &form);
    EXPECT_EQ(meter->BevelStyle(), bvNone);
    EXPECT_EQ(meter->ColorSeperator(), kSeparator);
    EXPECT_EQ(meter->Direction(), mdUp);
    EXPECT_EQ(meter->NumDigits(), 10);
    EXPECT_FALSE(meter->Visible());
    EXPECT_EQ(meter->BoundsRect(), TRect(357, 324, 366, 386));
    EXPECT_EQ(meter->ShadeLED1(), kLowShade);
    EXPECT_EQ(meter->ShadeLED2(), kMidShade);
    EXPECT_EQ(meter->ShadeLED3(), kHighShade);
    // Published in order, the meter's own properties without defaults.
    std::vector<AnsiString> names;
    for (TPropInfo* p : OwnPublishedProps(&TLEDMeter::ClassInfo)) names.push_back(p->Name);
    const std::vector<AnsiString> expected = {
        "Anchors",   "BevelStyle",  "ColorLED1",   "ColorLED2",  "ColorLED3",   "ColorSeperator",
        "Cursor",    "Direction",   "DragCursor",  "DragMode",   "LEDContrast", "Max",
        "Min",       "NumDigits",   "Position",    "SingleLED",  "StartColor2", "StartColor3",
        "Visible",   "OnChange",    "OnClick",     "OnDblClick", "OnDragDrop",  "OnDragOver",
        "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp"};
    EXPECT_EQ(names, expected);
    for (const char* name : {"BevelStyle", "NumDigits", "Position", "LEDContrast"})
        EXPECT_TRUE(IsStoredProp(meter, name)) << name << " is always written";
}
