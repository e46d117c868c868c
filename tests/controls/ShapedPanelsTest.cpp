// The wallpaper, shaped, effect and shadow panels: window regions read back
// (made only for an existing window, reshaped at run time, none kept), bevel
// colours, the caption inside the bevels, the wallpaper (tiled, empty, freed
// on another form), the shadow bands halved to the bit against a capture
// with the panel hidden for every kind, aligned children in the face, the
// tint behind the effect panel, and a form text with every panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControlFormFixture.h"
#include "controls/ShapedPanels.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x405060);
constexpr TColor kFace = static_cast<TColor>(0x30A0F0);
constexpr TColor kInner = static_cast<TColor>(0x00E0E0);
constexpr TColor kOuter = static_cast<TColor>(0x800000);

class PanelsTest : public TFormFixture {
protected:
    PanelsTest() : TFormFixture(50, 50, 360, 240, kFormColor) {}

    // Everything painted, children included.
    void Settle() {
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpFor(30);
    }
    TPixelImage Screen() {
        Settle();
        return CaptureWindow(form->Handle());
    }
    // A picture below the panels whose every pixel differs: a halving shows
    // where it happened.
    void Backdrop() {
        auto* image = Place<TImage>(0, 0, 360, 240);
        TBitmap picture;
        picture.SetSize(360, 240);
        for (int y = 0; y < 240; ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < 360; ++x) {
                row[3 * x] = static_cast<uint8_t>(x * 7 + y);
                row[3 * x + 1] = static_cast<uint8_t>(x + y * 3);
                row[3 * x + 2] = static_cast<uint8_t>(200 - x + y * 5);
            }
        }
        picture.Changed();
        image->Picture()->SetGraphic(&picture);
    }
};

HRGN WindowRegionOf(HWND window) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window, rgn) == ERROR) {
        DeleteObject(rgn);
        return nullptr;
    }
    return rgn;
}

// Compared by their difference: Wine's EqualRgn also compares how the bands
// are split.
bool WindowShapedAs(HWND window, HRGN expected) {
    HRGN actual = WindowRegionOf(window);
    const bool same = actual && CombineRgn(expected, expected, actual, RGN_XOR) == NULLREGION;
    if (actual) DeleteObject(actual);
    DeleteObject(expected);
    return same;
}

TColor Halved(TColor c) {
    const uint32_t v = static_cast<uint32_t>(c);
    return static_cast<TColor>(((v & 0xFF) >> 1) | ((((v >> 8) & 0xFF) >> 1) << 8) |
                               ((((v >> 16) & 0xFF) >> 1) << 16));
}

bool InInclusive(const TRect& r, int x, int y) {
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}
bool InFace(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// The bounds of the pixels inside r that differ from background by more
// than tolerance; empty when none does.
TRect InkIn(const TPixelImage& image, const TRect& r, TColor background, int tolerance) {
    TRect ink(r.Right, r.Bottom, r.Left, r.Top);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (!SameColor(image.At(x, y), background, tolerance)) {
                ink.Left = std::min<LONG>(ink.Left, x), ink.Top = std::min<LONG>(ink.Top, y);
                ink.Right = std::max<LONG>(ink.Right, x + 1), ink.Bottom = std::max<LONG>(ink.Bottom, y + 1);
            }
    return ink;
}

// ---------------------------------------------------------------------------
// Shaped panels
// ---------------------------------------------------------------------------

// No region before the window exists, whatever the setters do; the first
// size message shapes it: the ellipse (0, 0, 101, 61), then at run time the
// rounded rectangle and its radius. The window owns every region: none is
// kept.
TEST_F(PanelsTest, RoundPanelRegions) {
    auto* panel = Place<TepRndPanel>(20, 20, 100, 60);
    panel->SetPanelKind(pkRndRect);
    panel->SetRadius(12);
    panel->SetPanelKind(pkEllipse);
    EXPECT_FALSE(panel->HandleAllocated()) << "the setters made no window";
    EXPECT_EQ(panel->WindowRegion(), nullptr);
    Show();
    ASSERT_TRUE(panel->HandleAllocated());
    EXPECT_TRUE(WindowShapedAs(panel->Handle(), CreateEllipticRgn(0, 0, 101, 61)));

    panel->SetPanelKind(pkRndRect);
    EXPECT_TRUE(WindowShapedAs(panel->Handle(), CreateRoundRectRgn(1, 1, 99, 59, 24, 24)));
    panel->SetRadius(5);
    EXPECT_TRUE(WindowShapedAs(panel->Handle(), CreateRoundRectRgn(1, 1, 99, 59, 10, 10)));
    panel->SetBounds(20, 20, 80, 50);
    EXPECT_TRUE(WindowShapedAs(panel->Handle(), CreateRoundRectRgn(1, 1, 79, 49, 10, 10)));

    // Outside the shape the form shows.
    panel->SetColor(kFace);
    const TPixelImage image = Screen();
    EXPECT_EQ(image.At(20, 20), kFormColor);
    EXPECT_EQ(image.At(60, 45), kFace);

    int radius = 5;
    EXPECT_EQ(GdiObjectsKeptBy(10, [&] { panel->SetRadius(radius++ % 8 + 2); }), 0);
}

// ---------------------------------------------------------------------------
// Bevels, caption and wallpaper
// ---------------------------------------------------------------------------

// Raised: the inner colour on the top and left, the outer on the bottom and
// right; lowered the other way round; the inner bevel lies BorderWidth +
// BevelWidth inside the outer one. A right-justified caption is drawn right
// inside the bevels, centred vertically.
TEST_F(PanelsTest, BevelColoursAndCaption) {
    auto* panel = Place<TepImagePanel>(10, 10, 120, 60);
    panel->SetColor(kFace);
    panel->SetBevelInnerColor(kInner);
    panel->SetBevelOuterColor(kOuter);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    struct Row {
        TPanelBevel outer, inner;
        TColor outerTop, outerBottom, innerTop, innerBottom;
    } rows[] = {
        {bvRaised, bvLowered, kInner, kOuter, kOuter, kInner},
        {bvLowered, bvRaised, kOuter, kInner, kInner, kOuter},
        {bvNone, bvRaised, clNone, clNone, kInner, kOuter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("outer " + std::to_string(row.outer));
        panel->SetBevelOuter(row.outer);
        panel->SetBevelInner(row.inner);
        const TPixelImage image = CaptureBitmap(PaintOf(panel).get());
        if (row.outer != bvNone) {
            EXPECT_EQ(image.At(0, 30), row.outerTop);
            EXPECT_EQ(image.At(1, 30), row.outerTop);
            EXPECT_EQ(image.At(60, 0), row.outerTop);
            EXPECT_EQ(image.At(119, 30), row.outerBottom);
            EXPECT_EQ(image.At(60, 58), row.outerBottom);
            EXPECT_EQ(image.At(3, 30), kFace) << "the border between the bevels";
        }
        const int in = row.outer == bvNone ? 0 : 5;
        EXPECT_EQ(image.At(in, 30), row.innerTop);
        EXPECT_EQ(image.At(60, in + 1), row.innerTop);
        EXPECT_EQ(image.At(119 - in, 30), row.innerBottom);
        EXPECT_EQ(image.At(60, 59 - in - 1), row.innerBottom);
        EXPECT_EQ(image.At(60, 30), kFace);
    }

    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvRaised);
    panel->Font()->SetName("Arial");
    panel->Font()->SetHeight(-14);
    panel->Font()->SetColor(clBlack);
    panel->SetCaption("Strings");
    panel->SetAlignment(taRightJustify);
    const TPixelImage image = CaptureBitmap(PaintOf(panel).get());
    const TRect inside(10, 10, 110, 50);  // past both bevels and the border
    const TRect ink = InkIn(image, TRect(7, 7, 113, 53), kFace, 60);
    ASSERT_LT(ink.Left, ink.Right);
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(panel->Font());
    const TSize text = probe.Canvas()->TextExtent("Strings");
    EXPECT_LE(ink.Right, inside.Right);
    EXPECT_GE(ink.Right, inside.Right - 3) << "flush right";
    EXPECT_GE(ink.Left, inside.Right - text.cx - 1);
    const int top = (inside.Top + inside.Bottom - probe.Canvas()->TextHeight("W")) / 2;
    EXPECT_GE(ink.Top, top);
    EXPECT_LE(ink.Bottom, top + text.cy);
}

// A tile is repeated from the corner; a wallpaper without a picture leaves
// the plain colour; one freed on another form is forgotten.
TEST_F(PanelsTest, Wallpaper) {
    auto* panel = Place<TepImagePanel>(10, 10, 60, 40);
    panel->SetColor(kFace);
    panel->SetBevelOuter(bvNone);
    TForm other(nullptr);
    auto* paper = new TepBitmap(&other);
    panel->SetWallpaper(paper);
    EXPECT_EQ(CaptureBitmap(PaintOf(panel).get()).At(30, 20), kFace) << "no picture";

    TBitmap tile;
    tile.SetSize(16, 16);
    tile.Canvas()->Brush()->SetColor(clRed);
    tile.Canvas()->FillRect(TRect(0, 0, 16, 16));
    tile.Canvas()->SetPixels(0, 0, clYellow);
    tile.Changed();
    paper->Bitmap()->SetGraphic(&tile);
    TPixelImage image = CaptureBitmap(PaintOf(panel).get());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(image.At(x, y), (x % 16 == 0 && y % 16 == 0) ? clYellow : clRed) << x << "," << y;

    auto* round = Place<TepRndPanel>(80, 10, 60, 40);
    round->SetWallpaper(paper);
    EXPECT_EQ(CaptureBitmap(PaintOf(round).get()).At(32, 16), clYellow);
    auto* shadow = Place<TepShadowPanel>(150, 10, 60, 40);
    shadow->SetWallpaper(paper);
    shadow->SetBevelOuter(bvNone);
    EXPECT_EQ(CaptureBitmap(PaintOf(shadow).get()).At(16, 16), clYellow);

    EXPECT_EQ(GdiObjectsKeptBy(10,
                               [&] {
                                   PaintOf(panel);
                                   PaintOf(round);
                                   PaintOf(shadow);
                               }),
              0)
        << "painting keeps no GDI object";

    delete paper;
    EXPECT_EQ(panel->Wallpaper(), nullptr);
    EXPECT_EQ(round->Wallpaper(), nullptr);
    EXPECT_EQ(shadow->Wallpaper(), nullptr);
    EXPECT_EQ(CaptureBitmap(PaintOf(panel).get()).At(0, 0), kFace);
}

// ---------------------------------------------------------------------------
// Shadow panel
// ---------------------------------------------------------------------------

// For every kind, against the screen with the panel hidden: the face in
// Color, the table's strips (inclusive, gaps included) halved to the bit,
// the rest of the rectangle untouched; an alClient child fills the face.
// Also a panel narrower than its shadow.
TEST_F(PanelsTest, ShadowBandsHalveWhatLiesBehind) {
    Backdrop();
    Show();
    struct Case {
        TShadowKind kind;
        int width, height, shadow;
        TRect face, strip1, strip2;
    } cases[] = {
        {skRightBottom, 80, 50, 4, TRect(0, 0, 76, 46), TRect(4, 46, 75, 50), TRect(76, 4, 80, 50)},
        {skLeftTop, 80, 50, 4, TRect(4, 4, 80, 50), TRect(4, 0, 76, 4), TRect(0, 0, 3, 46)},
        {skRightTop, 80, 50, 6, TRect(0, 6, 74, 50), TRect(6, 0, 73, 6), TRect(74, 0, 80, 44)},
        {skLeftBottom, 80, 50, 5, TRect(5, 0, 80, 45), TRect(0, 5, 5, 44), TRect(0, 45, 75, 50)},
        // Narrower than its shadow: the width is limited to 2.
        {skRightTop, 2, 30, 4, TRect(0, 2, 0, 30), TRect(2, 0, -1, 2), TRect(0, 0, 2, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " width " + std::to_string(c.width));
        auto* panel = Place<TepShadowPanel>(30, 40, c.width, c.height);
        panel->SetBevelOuter(bvNone);
        panel->SetColor(kFace);
        panel->SetShadowKind(c.kind);
        panel->SetShadowWidth(c.shadow);
        // Painted like the face, so that only the shadow shows the backdrop.
        auto* child = new TPanel(form);
        child->SetParent(panel);
        child->SetColor(kFace);
        child->SetBevelOuter(bvNone);
        child->SetAlign(alClient);
        TRect strip1, strip2;
        panel->ShadowStrips(strip1, strip2);
        EXPECT_EQ(panel->FaceRect(), c.face);
        EXPECT_EQ(strip1, c.strip1);
        EXPECT_EQ(strip2, c.strip2);
        EXPECT_EQ(child->BoundsRect(), c.face) << "the child fills the face";

        panel->Hide();
        const TPixelImage behind = Screen();
        panel->Show();
        const TPixelImage shown = Screen();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const TColor back = behind.At(30 + x, 40 + y);
                const TColor expected = InFace(c.face, x, y) ? kFace
                                        : InInclusive(strip1, x, y) || InInclusive(strip2, x, y)
                                            ? Halved(back)
                                            : back;
                ASSERT_EQ(shown.At(30 + x, 40 + y), expected) << x << "," << y;
            }
        delete child;
        delete panel;
    }
}

// Children align in the face whatever the border and bevels; a new width
// or kind realigns them.
TEST_F(PanelsTest, ShadowChildrenFollowTheFace) {
    auto* panel = Place<TepShadowPanel>(10, 10, 100, 60);
    panel->SetBorderWidth(5);
    panel->SetBevelInner(bvRaised);
    auto* child = new TPanel(form);
    child->SetParent(panel);
    child->SetAlign(alClient);
    EXPECT_EQ(child->BoundsRect(), TRect(0, 0, 96, 56));
    panel->SetShadowWidth(10);
    EXPECT_EQ(child->BoundsRect(), TRect(0, 0, 90, 50));
    panel->SetShadowKind(skLeftTop);
    EXPECT_EQ(child->BoundsRect(), TRect(10, 10, 100, 60));
    panel->SetShadowWidth(-3);
    EXPECT_EQ(child->BoundsRect(), TRect(0, 0, 100, 60)) << "a negative width counts as none";
}

// ---------------------------------------------------------------------------
// Effect panel
// ---------------------------------------------------------------------------

// Over a white form with Color black, MiddleTransparent shows mid-grey; the
// setters only invalidate, so the picture changes with InvalidatePanel;
// noise stays within its amount.
TEST_F(PanelsTest, EffectPanelTint) {
    form->SetColor(clWhite);
    auto* panel = Place<TepEffectRndPanel>(20, 20, 100, 60);
    panel->SetColor(clBlack);
    panel->SetBevelOuter(bvNone);
    panel->SetMiddleTransparent(true);
    Show();
    EXPECT_EQ(Screen().At(70, 50), static_cast<TColor>(0x7F7F7F));
    EXPECT_TRUE(WindowShapedAs(panel->Handle(), CreateEllipticRgn(0, 0, 101, 61)));

    panel->SetMiddleTransparent(false);
    EXPECT_EQ(Screen().At(70, 50), static_cast<TColor>(0x7F7F7F)) << "until the background is made again";
    panel->InvalidatePanel();
    EXPECT_EQ(Screen().At(70, 50), clWhite);

    panel->SetMiddleTransparent(true);
    panel->SetNoise(true);
    panel->InvalidatePanel();
    const TPixelImage noisy = Screen();
    int varied = 0;
    for (int x = 50; x < 90; ++x) {
        const TColor c = noisy.At(x, 50);
        ASSERT_TRUE(SameColor(c, static_cast<TColor>(0x7F7F7F), 15)) << x;
        if (c != static_cast<TColor>(0x7F7F7F)) ++varied;
    }
    EXPECT_GT(varied, 10);
    EXPECT_EQ(GdiObjectsKeptBy(5,
                               [&] {
                                   panel->InvalidatePanel();
                                   Settle();
                               }),
              0);
}

// ---------------------------------------------------------------------------
// Form text
// ---------------------------------------------------------------------------

TEST(ShapedPanelsForm, EveryPanelFromFormText) {
    TForm form(nullptr);
    ReadFormText(&form,
                 "object Main: TForm\n"
                 "  object Paper: TepBitmap\n  end\n"
                 "  object Image: TepImagePanel\n    Left = 4\n    BevelOuter = bvLowered\n"
                 "    BevelInnerColor = clRed\n    BevelOuterColor = clNavy\n    Wallpaper = Paper\n"
                 "    Caption = 'Image'\n  end\n"
                 "  object Round: TepRndPanel\n    Width = 90\n    Height = 50\n    Wallpaper = Paper\n"
                 "    Radius = 7\n    PanelKind = pkRndRect\n  end\n"
                 "  object Effect: TepEffectRndPanel\n    Radius = 9\n    PanelKind = pkEllipse\n"
                 "    MiddleTransparent = True\n    Noise = True\n  end\n"
                 "  object Shadow: TepShadowPanel\n    ShadowWidth = 6\n    ShadowKind = skLeftBottom\n"
                 "    Color = clYellow\n"
                 "    object Inner: TPanel\n      Align = alClient\n    end\n  end\n"
                 "end\n",
                 "TForm");
    auto* image = dynamic_cast<TepImagePanel*>(form.FindComponent("Image"));
    auto* round = dynamic_cast<TepRndPanel*>(form.FindComponent("Round"));
    auto* effect = dynamic_cast<TepEffectRndPanel*>(form.FindComponent("Effect"));
    auto* shadow = dynamic_cast<TepShadowPanel*>(form.FindComponent("Shadow"));
    auto* inner = dynamic_cast<TPanel*>(form.FindComponent("Inner"));
    ASSERT_TRUE(image && round && effect && shadow && inner);
    EXPECT_EQ(image->ClassType()->Parent, &TPanel::ClassInfo);
    EXPECT_EQ(effect->ClassType()->Parent, &TPanel::ClassInfo);
    EXPECT_EQ(image->BevelOuter(), bvLowered);
    EXPECT_EQ(image->BevelInnerColor(), clRed);
    EXPECT_EQ(image->BevelOuterColor(), clNavy);
    EXPECT_EQ(image->Wallpaper(), form.FindComponent("Paper"));
    EXPECT_EQ(image->Width(), 100) << "constructed 100 x 100";
    EXPECT_EQ(round->Radius(), 7);
    EXPECT_EQ(round->PanelKind(), pkRndRect);
    EXPECT_EQ(round->Wallpaper(), form.FindComponent("Paper"));
    EXPECT_EQ(effect->Radius(), 9);
    EXPECT_TRUE(effect->MiddleTransparent());
    EXPECT_TRUE(effect->Noise());
    EXPECT_EQ(effect->BevelInnerColor(), clBtnHighlight);
    EXPECT_EQ(shadow->ShadowWidth(), 6);
    EXPECT_EQ(shadow->ShadowKind(), skLeftBottom);
    EXPECT_EQ(shadow->Color(), clYellow);
    EXPECT_EQ(inner->BoundsRect(), shadow->FaceRect());
    EXPECT_EQ(GetPropInfo(shadow, "Wallpaper")->Declarer, &TepShadowPanel::ClassInfo);
    EXPECT_EQ(GetPropInfo(effect, "Wallpaper"), nullptr) << "the effect panel has no wallpaper";
}

}  // namespace
