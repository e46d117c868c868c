// The effect buttons: the state table read from pixels after real mouse
// messages (bevel order, caption shift and colour), the bevel's width, the
// caption shadow, the noise under the caption, the see-through tint, the
// round pair's window regions (radius 0, radius changes, resizing, no window
// yet) and hit shape, refused widths and glyph counts, and a form text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ButtonPictures.h"
#include "ControlFormFixture.h"
#include "controls/EffectButtons.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

using buttons::Brightness;

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x405020);
constexpr TColor kFace = static_cast<TColor>(0x808080);
constexpr TColor kLight = static_cast<TColor>(0xC1C1C1);  // kFace + 65
constexpr TColor kDark = static_cast<TColor>(0x3F3F3F);   // kFace - 65
constexpr TColor kText = static_cast<TColor>(0x0000FF);
constexpr TColor kActive = static_cast<TColor>(0xFF0000);

// Counts clicks.
struct TClicks : TObject {
    int count = 0;
    void Clicked(TObject*) { ++count; }
};

class EffectButtonsTest : public TFormFixture {
protected:
    EffectButtonsTest() : TFormFixture(80, 80, 360, 260, kFormColor) {}

    template <typename B>
    B* Button(int left, int top, int width, int height, const char* caption = "Wg") {
        auto* b = Place<B>(left, top, width, height);
        b->SetColor(kFace);
        b->Font()->SetColor(kText);
        b->ActiveTextColor = kActive;
        b->SetCaption(caption);
        b->OnClick = TNotifyEvent::Of<&TClicks::Clicked>(&clicks);
        return b;
    }

    TClicks clicks;
};

// ---------------------------------------------------------------------------
// Faces
// ---------------------------------------------------------------------------

// What the face shows in each state, each state reached by real mouse
// messages: the bevel raised (light above, dark below) or sunken, the caption
// at its place or one pixel down and right, in the font or the hot colour.
TEST_F(EffectButtonsTest, StateTableFromPixels) {
    auto* b = Button<TepEfBtn>(20, 20, 90, 40);
    b->SetShadowOffset(0);
    Show();
    HWND parent = form->Handle();
    const TRect inner(4, 4, 86, 36);
    struct State {
        const char* name;
        bool sunken;
        TColor caption;
    };
    auto check = [&](const State& s) -> TRect {
        SCOPED_TRACE(s.name);
        const TPixelImage face = CaptureBitmap(PaintOf(b).get());
        // The top rows keep the bevel's colour exactly; the bottom ones are
        // blurred from above, so only their side of the face colour counts.
        const TColor top = s.sunken ? kDark : kLight;
        for (int row : {0, 1}) {
            EXPECT_EQ(face.At(45, row), top) << "row " << row;
            EXPECT_EQ(face.At(10, row), top) << "row " << row;
        }
        if (s.sunken)
            EXPECT_GT(Brightness(face.At(45, 39)), Brightness(kFace));
        else
            EXPECT_LT(Brightness(face.At(45, 39)), Brightness(kFace));
        const TRect ink = BoundsOf(face, inner, s.caption);
        EXPECT_TRUE(Found(ink));
        EXPECT_FALSE(Found(BoundsOf(face, inner, s.caption == kText ? kActive : kText)));
        return ink;
    };
    const TRect rest = check({"neither hot nor pressed", false, kText});
    SendMouse(parent, WM_MOUSEMOVE, 65, 40);
    ASSERT_TRUE(b->MouseInside);
    const TRect hot = check({"hot", false, kActive});
    SendMouse(parent, WM_LBUTTONDOWN, 65, 40, MK_LBUTTON);
    ASSERT_TRUE(b->Pressed);
    const TRect pressed = check({"pressed and hot", true, kActive});
    SendMouse(parent, WM_MOUSEMOVE, 200, 200, MK_LBUTTON);
    ASSERT_FALSE(b->MouseInside);
    const TRect gone = check({"pressed, pointer gone", false, kText});
    SendMouse(parent, WM_LBUTTONUP, 200, 200);
    EXPECT_EQ(clicks.count, 0);

    EXPECT_EQ(hot.Left, rest.Left);
    EXPECT_EQ(hot.Top, rest.Top);
    EXPECT_EQ(pressed.Left, hot.Left + 1);
    EXPECT_EQ(pressed.Top, hot.Top + 1);
    EXPECT_EQ(pressed.Right, hot.Right + 1);
    EXPECT_EQ(pressed.Bottom, hot.Bottom + 1);
    EXPECT_EQ(gone.Left, rest.Left);
    EXPECT_EQ(gone.Top, rest.Top);

    // Back in and released: one click.
    SendMouse(parent, WM_MOUSEMOVE, 65, 40);
    SendMouse(parent, WM_LBUTTONDOWN, 65, 40, MK_LBUTTON);
    SendMouse(parent, WM_LBUTTONUP, 65, 40);
    EXPECT_EQ(clicks.count, 1);
}

// The bevel is FrameWidth + 1 pixels wide: under the blur, rows that have the
// bevel on both sides keep its colour exactly, so FrameWidth rows at the top
// stay light; with FrameWidth 0 the one light row is blurred but still
// lighter than the face.
TEST_F(EffectButtonsTest, BevelIsFrameWidthPlusOneWide) {
    for (int frameWidth : {0, 1, 2, 5}) {
        SCOPED_TRACE("FrameWidth " + std::to_string(frameWidth));
        auto* b = Button<TepEfBtn>(20, 20, 90, 40, "");
        b->SetFrameWidth(frameWidth);
        const TPixelImage face = CaptureBitmap(PaintOf(b).get());
        int lightRows = 0;
        while (lightRows < 20 && face.At(45, lightRows) == kLight) ++lightRows;
        EXPECT_EQ(lightRows, frameWidth);
        EXPECT_GT(Brightness(face.At(45, 0)), Brightness(kFace) + 30);
        EXPECT_EQ(face.At(45, 20), kFace);
        delete b;
    }
}

// The black caption shadow: none at offset 0; at offset 3 dark pixels lie
// around the caption moved by 3 both ways (softened by the blur).
TEST_F(EffectButtonsTest, CaptionShadow) {
    auto* b = Button<TepEfBtn>(20, 20, 90, 40, "W");
    b->Font()->SetColor(clYellow);
    const TRect inner(4, 4, 86, 36);
    auto darkBounds = [&](const TPixelImage& face) {
        TRect d(inner.Right, inner.Bottom, inner.Left - 1, inner.Top - 1);
        for (int y = inner.Top; y < inner.Bottom; ++y)
            for (int x = inner.Left; x < inner.Right; ++x)
                if (Brightness(face.At(x, y)) < Brightness(kFace) - 60) {
                    d.Left = std::min<int>(d.Left, x), d.Top = std::min<int>(d.Top, y);
                    d.Right = std::max<int>(d.Right, x), d.Bottom = std::max<int>(d.Bottom, y);
                }
        return d;
    };
    b->SetShadowOffset(0);
    TPixelImage face = CaptureBitmap(PaintOf(b).get());
    EXPECT_FALSE(Found(darkBounds(face)));
    const TRect caption = BoundsOf(face, inner, clYellow);
    ASSERT_TRUE(Found(caption));

    b->SetShadowOffset(3);
    face = CaptureBitmap(PaintOf(b).get());
    const TRect shadow = darkBounds(face);
    ASSERT_TRUE(Found(shadow));
    EXPECT_NEAR(shadow.Right, caption.Right + 3, 1);
    EXPECT_NEAR(shadow.Bottom, caption.Bottom + 3, 1);
    EXPECT_GE(shadow.Left, caption.Left + 1);
    EXPECT_GE(shadow.Top, caption.Top + 1);
    EXPECT_EQ(BoundsOf(face, inner, clYellow).Left, caption.Left) << "the caption stays where it was";
}

// The noise comes before the caption: every caption pixel keeps its colour
// exactly, while the face around it changes.
TEST_F(EffectButtonsTest, NoiseLiesUnderTheCaption) {
    auto* b = Button<TepEfBtn>(20, 20, 90, 40, "Wg");
    b->SetShadowOffset(0);
    const TPixelImage plain = CaptureBitmap(PaintOf(b).get());
    b->SetNoise(true);
    const TPixelImage noisy = CaptureBitmap(PaintOf(b).get());
    int caption = 0, changed = 0;
    for (int y = 0; y < plain.Height; ++y)
        for (int x = 0; x < plain.Width; ++x) {
            if (plain.At(x, y) == kText) {
                ++caption;
                EXPECT_EQ(noisy.At(x, y), kText) << x << ", " << y;
            } else if (noisy.At(x, y) != plain.At(x, y)) {
                ++changed;
            }
        }
    EXPECT_GT(caption, 10);
    EXPECT_GT(changed, plain.Width * plain.Height / 2);
}

// The see-through pair show the picture behind them tinted halfway towards
// their colour; the opaque ones fill with it.
TEST_F(EffectButtonsTest, SeeThroughPairTintTheParent) {
    auto* graphic = Button<TepEfTrBtn>(20, 20, 90, 40, "");
    auto* windowed = Button<TepEfTrRndBtn>(150, 20, 90, 60, "");
    graphic->SetColor(static_cast<TColor>(0xFF00FF));
    windowed->SetColor(static_cast<TColor>(0xFF00FF));
    ASSERT_TRUE(graphic->Transparent());
    ASSERT_TRUE(windowed->Transparent());
    Show();
    // kFormColor 0x405020 halfway to 0xFF00FF, per channel, truncated.
    const TColor tint = static_cast<TColor>(0x9F288F);
    // The blur may take one step off a channel that the bevel darkens above.
    EXPECT_TRUE(SameColor(CaptureBitmap(PaintOf(graphic).get()).At(45, 20), tint, 1));
    EXPECT_TRUE(SameColor(CaptureBitmap(PaintOf(windowed).get()).At(45, 30), tint, 1));
    graphic->SetTransparent(false);
    EXPECT_EQ(CaptureBitmap(PaintOf(graphic).get()).At(45, 20), static_cast<TColor>(0xFF00FF));
}

// ---------------------------------------------------------------------------
// The round pair: regions and hit shape
// ---------------------------------------------------------------------------

TEST_F(EffectButtonsTest, EllipseRegionFollowsTheSize) {
    auto* b = Button<TepEfRndBtn>(20, 20, 65, 65);
    Show();
    EXPECT_TRUE(buttons::WindowRegionIs(b->Handle(), CreateEllipticRgn(1, 1, 65, 65)));
    b->SetBounds(20, 20, 100, 50);
    EXPECT_TRUE(buttons::WindowRegionIs(b->Handle(), CreateEllipticRgn(1, 1, 100, 50)));
}

// bkRndRect: a radius rounds the region; Radius 0 while a region is set
// removes the window region altogether; a build with Radius 0 and no region
// gives the plain rectangle (1, 1, W, H).
TEST_F(EffectButtonsTest, RoundedRectangleAndRadiusZero) {
    auto* b = Button<TepEfTrRndBtn>(20, 20, 80, 50);
    ASSERT_EQ(b->Radius(), 0);
    b->SetBtnKind(EffectButtons::bkRndRect);
    Show();
    b->SetRadius(12);
    EXPECT_TRUE(buttons::WindowRegionIs(b->Handle(), CreateRoundRectRgn(1, 1, 80, 50, 24, 24)));
    b->SetRadius(0);
    EXPECT_FALSE(buttons::HasWindowRegion(b->Handle()));
    b->SetRadius(0);
    {
        // A rectangle from (1, 1); the system's rounded-rectangle region
        // without corners may end a pixel short of (Width, Height).
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetWindowRgn(b->Handle(), region), SIMPLEREGION);
        RECT box{};
        GetRgnBox(region, &box);
        DeleteObject(region);
        EXPECT_EQ(box.left, 1);
        EXPECT_EQ(box.top, 1);
        EXPECT_GE(box.right, 79);
        EXPECT_GE(box.bottom, 49);
    }
    // Square corners in the face: the bevel reaches the corner pixel.
    b->SetTransparent(false);
    const TPixelImage face = CaptureBitmap(PaintOf(b).get());
    EXPECT_NE(face.At(1, 2), face.At(40, 25));
}

// Before the window exists the shape setters make no region and no window;
// the first WM_SIZE of the window shapes it.
TEST_F(EffectButtonsTest, NoRegionBeforeTheWindow) {
    auto* b = new TepEfRndBtn(form);
    const int kept = GdiObjectsKeptBy(20, [&] {
        b->SetRadius(7);
        b->SetBtnKind(EffectButtons::bkRndRect);
        b->SetBtnKind(EffectButtons::bkEllipse);
    });
    EXPECT_EQ(kept, 0);
    EXPECT_FALSE(b->HandleAllocated());
    b->SetBtnKind(EffectButtons::bkRndRect);
    b->SetParent(form);
    b->SetBounds(10, 10, 60, 40);
    Show();
    EXPECT_TRUE(buttons::WindowRegionIs(b->Handle(), CreateRoundRectRgn(1, 1, 60, 40, 14, 14)));
}

// A press inside the control but outside the shape starts nothing; one in
// the middle clicks.
TEST_F(EffectButtonsTest, CornerOfAnEllipseDoesNotClick) {
    auto* b = Button<TepEfRndBtn>(20, 20, 65, 65);
    Show();
    Click(b->Handle(), 4, 4);
    EXPECT_FALSE(b->Pressed);
    EXPECT_EQ(clicks.count, 0);
    Click(b->Handle(), 32, 32);
    EXPECT_EQ(clicks.count, 1);
}

// ---------------------------------------------------------------------------
// Values and form text
// ---------------------------------------------------------------------------

TEST_F(EffectButtonsTest, OutOfRangeValuesAreRefused) {
    auto* b = Button<TepEfRndBtn>(20, 20, 65, 65);
    const struct {
        const char* name;
        void (TepEfRndBtn::*set)(int);
        int (TepEfRndBtn::*get)() const;
        int bad;
    } cases[] = {
        {"FrameWidth", &TepEfRndBtn::SetFrameWidth, &TepEfRndBtn::FrameWidth, 101},
        {"FrameWidth", &TepEfRndBtn::SetFrameWidth, &TepEfRndBtn::FrameWidth, -1},
        {"FrameWidth", &TepEfRndBtn::SetFrameWidth, &TepEfRndBtn::FrameWidth, 256 + 3},
        {"ShadowOffset", &TepEfRndBtn::SetShadowOffset, &TepEfRndBtn::ShadowOffset, 101},
        {"NumGlyphs", &TepEfRndBtn::SetNumGlyphs, &TepEfRndBtn::NumGlyphs, 0},
        {"NumGlyphs", &TepEfRndBtn::SetNumGlyphs, &TepEfRndBtn::NumGlyphs, 5},
    };
    for (const auto& c : cases) {
        const int before = (b->*c.get)();
        (b->*c.set)(c.bad);
        EXPECT_EQ((b->*c.get)(), before) << c.name << " = " << c.bad;
    }
    b->SetFrameWidth(100);
    EXPECT_EQ(b->FrameWidth(), 100);
}

// The four read from a form text, with the unit's own shape identifiers; a
// left-out Spacing is the constructed 0, a stated 4 is 4; values outside a
// range are refused naming the property.
TEST_F(EffectButtonsTest, LoadedFromFormText) {
    TForm loaded(Application);
    ReadFormText(&loaded,
                 "object frmEffect: TForm\n"
                 " object btn1: TepEfBtn\n Left = 4\n Top = 4\n Caption = 'One'\n Noise = True\n"
                 "  FrameWidth = 7\n ShadowOffset = 0\n Spacing = 4\n NumGlyphs = 4\n end\n"
                 " object btn2: TepEfTrBtn\n Left = 80\n Top = 4\n end\n"
                 " object btn3: TepEfRndBtn\n Left = 4\n Top = 80\n BtnKind = bkRndRect\n Radius = 6\n"
                 "  Layout = blGlyphTop\n Margin = 2\n end\n"
                 " object btn4: TepEfTrRndBtn\n Left = 80\n Top = 80\n Color = clRed\n end\n"
                 "end\n",
                 "frmEffect");
    auto* one = dynamic_cast<TepEfBtn*>(loaded.FindComponent("btn1"));
    auto* two = dynamic_cast<TepEfTrBtn*>(loaded.FindComponent("btn2"));
    auto* three = dynamic_cast<TepEfRndBtn*>(loaded.FindComponent("btn3"));
    auto* four = dynamic_cast<TepEfTrRndBtn*>(loaded.FindComponent("btn4"));
    ASSERT_TRUE(one && two && three && four);
    EXPECT_EQ(one->Caption(), "One");
    EXPECT_TRUE(one->Noise());
    EXPECT_EQ(one->FrameWidth(), 7);
    EXPECT_EQ(one->ShadowOffset(), 0);
    EXPECT_EQ(one->Spacing(), 4);
    EXPECT_EQ(one->NumGlyphs(), 4);
    EXPECT_EQ(one->Width(), 65);
    EXPECT_EQ(two->Spacing(), 0) << "left out: the constructed value";
    EXPECT_EQ(two->Width(), 75);
    EXPECT_TRUE(two->Transparent());
    EXPECT_EQ(three->BtnKind(), EffectButtons::bkRndRect);
    EXPECT_EQ(three->Radius(), 6);
    EXPECT_EQ(three->FrameWidth(), 3);
    EXPECT_EQ(three->Layout(), blGlyphTop);
    EXPECT_EQ(three->Margin(), 2);
    EXPECT_EQ(four->Radius(), 0);
    EXPECT_EQ(four->Color(), clRed);

    const struct {
        const char* text;
        const char* property;
    } bad[] = {
        {" object b: TepEfBtn\n FrameWidth = 101\n end\n", "FrameWidth"},
        {" object b: TepEfRndBtn\n ShadowOffset = -1\n end\n", "ShadowOffset"},
        {" object b: TepEfTrBtn\n NumGlyphs = 0\n end\n", "NumGlyphs"},
        {" object b: TepEfTrRndBtn\n NumGlyphs = 5\n end\n", "NumGlyphs"},
        {" object b: TepEfRndBtn\n BtnKind = bkRect\n end\n", "BtnKind"},
    };
    for (const auto& c : bad) {
        TForm target(Application);
        try {
            ReadFormText(&target, AnsiString("object frmBad: TForm\n") + c.text + "end\n", "frmBad");
            ADD_FAILURE() << c.text << " was taken";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.property), std::string::npos) << e.what();
        }
    }
}

}  // namespace
