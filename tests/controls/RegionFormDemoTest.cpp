// A skinned, region-shaped window built from its form resource: the region
// form holds the skin JPEG, its mask and the region that mask2region made
// from the mask at build time; a transparent control, a bevel and a flat
// combo box sit on the skin. Saves build/screenshots/region-form.png.
#include <gtest/gtest.h>

#include "controls/SimpleControls.h"
#include "controls/FlatComboBox.h"
#include "controls/ControlBases.h"
#include "controls/BitmapHelpers.h"
#include "controls/RegionForm.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"

namespace {

// A caption on a transparent effect face: what lies behind shows around
// the text.
class TDemoBadge : public TEffectGControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TDemoBadge(TComponent* AOwner) : TEffectGControl(AOwner) {}

protected:
    void PaintFace() override {
        TCanvas* canvas = FaceBitmap->Canvas();
        canvas->Brush()->SetStyle(bsClear);
        canvas->TextOut(4, 3, Caption());
    }

private:
    static void Publish(TClassInfo& info) {
        TControlPublisher<TDemoBadge> p(info);
        p.Caption();
        p.Font();
    }
};
const TClassInfo TDemoBadge::ClassInfo{"TDemoBadge", &TEffectGControl::ClassInfo, VirtualCreate<TDemoBadge>,
                                       &TDemoBadge::Publish};

class TRegionDemo : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TRegionDemo(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

    TepRegionForm* Skin = nullptr;
    TepBevel* Frame = nullptr;
    TDemoBadge* Badge = nullptr;
    TFlatComboBox* Language = nullptr;

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TRegionDemo> p(info);
        p.Field<&TRegionDemo::Skin>("Skin");
        p.Field<&TRegionDemo::Frame>("Frame");
        p.Field<&TRegionDemo::Badge>("Badge");
        p.Field<&TRegionDemo::Language>("Language");
    }
};
const TClassInfo TRegionDemo::ClassInfo{"TRegionDemo", &TForm::ClassInfo, VirtualCreate<TRegionDemo>,
                                        &TRegionDemo::Publish};

const bool registered = [] {
    RegisterClass(&TDemoBadge::ClassInfo);
    return true;
}();

// What the screen shows over the window's rectangle.
TPixelImage ScreenAt(const TRect& r) {
    HDC screen = GetDC(nullptr);
    TPixelImage image = CaptureDC(screen, r);
    ReleaseDC(nullptr, screen);
    return image;
}

// Skin colours as drawn into the JPEG (compression moves them a little).
constexpr TColor kTab = static_cast<TColor>(0xE8D8C8);
constexpr TColor kPanel = static_cast<TColor>(0x4A3218);
constexpr TColor kBlock = static_cast<TColor>(0x30A0E0);
constexpr int kJpeg = 12;

}  // namespace

TEST(RegionDemo, ShapedSkinnedWindowFromItsFormResource) {
    auto* form = new TRegionDemo(Application);
    ASSERT_NE(form->Skin, nullptr);
    ASSERT_NE(form->Language, nullptr);
    EXPECT_EQ(form->BorderStyle(), bsNone) << "the region form made the form borderless";
    const TRect bounds = form->BoundsRect();
    ASSERT_EQ(bounds.Width(), 240);
    ASSERT_EQ(bounds.Height(), 160);
    const TPixelImage before = ScreenAt(bounds);

    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; }));
    UpdateWindow(form->Handle());
    PumpFor(200);

    // The window's region is the region of the mask's black pixels: made at
    // build time, it equals what the scanner gives for the same mask now.
    HRGN window = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(form->Handle(), window), ERROR);
    std::vector<uint8_t> scanned;
    ASSERT_GT(CreateRgnFromBmp(form->Skin->Mask(), scanned), 32);
    HRGN expected = ExtCreateRegion(nullptr, static_cast<DWORD>(scanned.size()),
                                    reinterpret_cast<const RGNDATA*>(scanned.data()));
    EXPECT_TRUE(EqualRgn(window, expected));
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 0, false},    {20, 4, true},     {200, 4, false}, {204, 52, false},
                  {120, 100, true}, {239, 159, false}, {230, 80, true}};
    for (const auto& p : points)
        EXPECT_EQ(PtInRegion(window, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
    DeleteObject(expected);
    DeleteObject(window);

    const TPixelImage shown = ScreenAt(bounds);
    // The skin.
    EXPECT_TRUE(SameColor(shown.At(60, 8), kTab, kJpeg));
    EXPECT_TRUE(SameColor(shown.At(150, 70), kPanel, kJpeg));
    EXPECT_TRUE(SameColor(shown.At(210, 135), kBlock, kJpeg));
    // Outside the region the screen behind shows: the corners and the hole.
    for (const TPoint p : {TPoint(0, 0), TPoint(200, 4), TPoint(204, 52), TPoint(239, 159)})
        EXPECT_EQ(shown.At(p.X, p.Y), before.At(p.X, p.Y)) << p.X << "," << p.Y;
    // The transparent badge shows the skin around its caption.
    const TRect badge = form->Badge->BoundsRect();
    EXPECT_TRUE(SameColor(shown.At(badge.Right - 2, badge.Top + 1), kPanel, kJpeg));
    EXPECT_GT(CountColor(shown, badge, clWhite, 40), 10) << "the caption";
    // The raised frame: white top-left, dark grey bottom-right.
    EXPECT_EQ(shown.At(20, 60), clWhite);
    EXPECT_EQ(shown.At(180, 100), static_cast<TColor>(0x1F1F1F));
    // The flat combo box: grey border, black button with its grey arrow.
    const TRect combo = form->Language->BoundsRect();
    EXPECT_EQ(shown.At(combo.Left, combo.Top + 11), clGray);
    EXPECT_EQ(shown.At(combo.Left + 68, combo.Top + 5), clBlack);
    EXPECT_EQ(shown.At(combo.Left + 72, combo.Top + 10), clGray);

    const AnsiString file = ScreenshotPath("region-form.png");
    EXPECT_TRUE(SavePng(shown, file)) << file;
    delete form;
}
