// GDI objects the control library must give back, counted by the free
// handle slots (tests/support/GdiSlots): the region form loaded from form
// text and destroyed, transparent blits, effect bitmaps, and the flat combo
// box and windowed controls painting themselves. Each check runs its round
// at least 100 times, so a leak of one object per round cannot hide in
// caches filled on first use.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/TransparentDrawing.h"
#include "controls/EffectBitmap.h"
#include "controls/ControlBases.h"
#include "controls/FlatComboBox.h"
#include "controls/MediaLibrary.h"
#include "controls/BitmapHelpers.h"
#include "controls/RegionForm.h"
#include "ControlFormFixture.h"
#include "PixelPictures.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

using namespace pixels;

namespace {

constexpr int kRounds = 100;

// The stored "Region" value of a mask as form text: { hex bytes }.
AnsiString RegionText(const std::vector<std::string>& mask) {
    const std::vector<uint8_t> bytes = StoredRegion(mask);
    AnsiString hex = "{ ";
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof(digits), "%02X", byte);
        hex += digits;
    }
    return hex + " }";
}

// A small picture with a key colour and a glyph strip to draw from.
void PaintKeyed(TBitmap& bitmap) {
    Paint(bitmap, {"RRGG..BB", "R.G..B.B", "RRGG..BB", "........"},
          {{'R', clRed}, {'G', clLime}, {'B', clBlue}, {'.', clFuchsia}});
}

class GdiLeakTest : public TFormFixture {
protected:
    GdiLeakTest() : TFormFixture(200, 160, 260, 120, clBlack) {}
};

}  // namespace

// The measure itself: objects kept show one for one, objects freed do not.
TEST(GdiSlotCount, SeesEveryObjectKept) {
    const auto start = std::chrono::steady_clock::now();
    const int free = FreeGdiSlots();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("free GDI slots: %d, counted in %.1f ms\n", free, ms);
    ASSERT_GT(free, 10000) << "too few slots to tell leaks apart";

    std::vector<HBRUSH> kept;
    for (int i = 0; i < 10; ++i) kept.push_back(CreateSolidBrush(RGB(i, 0, 0)));
    EXPECT_EQ(FreeGdiSlots(), free - 10) << "10 brushes kept";
    for (HBRUSH brush : kept) DeleteObject(brush);
    EXPECT_EQ(FreeGdiSlots(), free) << "and given back";

    // A round that keeps one pen: the warm-up round is not counted.
    std::vector<HPEN> pens;
    EXPECT_EQ(GdiObjectsKeptBy(kRounds, [&] { pens.push_back(CreatePen(PS_SOLID, 1, 0)); }), kRounds);
    for (HPEN pen : pens) DeleteObject(pen);
    EXPECT_EQ(GdiObjectsKeptBy(kRounds, [] { DeleteObject(CreatePen(PS_SOLID, 1, 0)); }), 0);
}

// Form text with a region form, as the program's forms hold it: the region
// is set on the window, the face painted with title and bevel, all freed
// with the form.
TEST(GdiLeaks, RegionFormLoadedShownAndDestroyed) {
    const AnsiString text =
        "object RegionLeak: TForm\n"
        "  Left = 220\n  Top = 180\n  ClientWidth = 10\n  ClientHeight = 6\n"
        "  object Skin: TepRegionForm\n"
        "    Left = 0\n    Top = 0\n    Width = 10\n    Height = 6\n"
        "    Align = alClient\n    ShowTitle = True\n    ShowBevel = True\n"
        "    TitleHeight = 2\n"
        "    Region = " +
        RegionText({"..######..", ".########.", "##########", "##########", "####..####", "##########"}) +
        "\n  end\nend\n";
    const int kept = GdiObjectsKeptBy(kRounds, [&] {
        auto* form = new TForm(nullptr);
        ReadFormText(form, text, "TForm");
        form->Show();
        UpdateWindow(form->Handle());
        auto* skin = dynamic_cast<TepRegionForm*>(form->FindComponent("Skin"));
        ASSERT_NE(skin, nullptr);
        ASSERT_NE(skin->WindowRegion()->RegionHandle, nullptr);
        PaintOf(skin);
        delete form;
    });
    EXPECT_EQ(kept, 0);
}

TEST(GdiLeaks, TransparentBlits) {
    TBitmap picture;
    PaintKeyed(picture);
    TBitmap target;
    target.SetSize(120, 60);
    TCanvas* canvas = target.Canvas();
    const int kept = GdiObjectsKeptBy(kRounds, [&] {
        DrawBitmapTransparent(canvas, 2, 2, &picture, clDefault);
        DrawBitmapTransparent(canvas, 12, 2, &picture, clFuchsia);
        DrawBitmapTransparent(canvas, 22, 2, &picture, clNone);
        DrawBitmapRectTransparent(canvas, 32, 2, TRect(2, 0, 6, 3), &picture, clFuchsia);
        StretchBitmapRectTransparent(canvas, 42, 2, 16, 8, TRect(0, 0, 4, 3), &picture, clDefault);
        StretchBitmapRectTransparent(canvas, 62, 2, 16, 8, TRect(0, 0, 4, 3), &picture, clNone);
        bitmap_helpers::DrawBitmapTransparent(canvas, 82, 2, &picture, clFuchsia);
        DrawTransparentBitmap(canvas->Handle(), picture.Handle(), 92, 2, clFuchsia);
        PaintGlyph(canvas, 102, 2, &picture, 2, 4);
        std::vector<uint8_t> data;
        CreateRFromBmp(&picture, data);
        CreateRgnFromBmp(&picture, data);
    });
    EXPECT_EQ(kept, 0);
}

TEST(GdiLeaks, EffectBitmaps) {
    TBitmap picture;
    PaintKeyed(picture);
    TBitmap target;
    target.SetSize(120, 60);
    TCanvas* canvas = target.Canvas();
    const int kept = GdiObjectsKeptBy(kRounds, [&] {
        TEffectBmp fromHandle(picture.Handle());
        TEffectBmp copy(&fromHandle);
        TEffectBmp made(12, 9);
        fromHandle.Resize(&made);
        made.Wave(3, 3, 2);
        made.Draw(canvas->Handle(), 0, 20);
        made.Stretch(canvas->Handle(), 20, 20, 24, 18);
        made.DrawRect(canvas->Handle(), 50, 20, 0, 3, 5, 6);
        made.TileDraw(canvas->Handle(), 60, 20, 40, 30);
        const TFBitmap fast(picture.Handle());
    });
    EXPECT_EQ(kept, 0);
}

TEST_F(GdiLeakTest, FlatComboBoxPainting) {
    auto* combo = Place<TFlatComboBox>(20, 60, 79, 23);
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetColor(clBlack);
    combo->SetItemHeight(17);
    combo->Items()->Add("English");
    combo->Items()->Add("Deutsch");
    combo->SetItemIndex(0);
    auto* other = Place<TFlatComboBox>(120, 60, 79, 23);  // csDropDown, with an edit
    other->Items()->Add("one");
    Show();
    const int kept = GdiObjectsKeptBy(kRounds, [&] {
        for (TFlatComboBox* c : {combo, other}) {
            c->SetFocus();
            c->SetDroppedDown(true);
            c->SetDroppedDown(false);
            RedrawWindow(c->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            c->SetEnabled(false);
            RedrawWindow(c->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            c->SetEnabled(true);
            PaintOf(c);
        }
        ::SetFocus(form->Handle());
        PumpPending();
    });
    EXPECT_EQ(kept, 0);
}

// Windowed controls of the library painting in paint cycles of their own,
// as the screen asks them to: every cycle gives its DC back.
TEST_F(GdiLeakTest, WindowedControlsPaintingThemselves) {
    TBitmap strip;
    PaintKeyed(strip);
    auto* button = Place<TButtonCControl>(10, 10, 40, 20);
    button->SetGlyph(&strip);
    button->SetNumGlyphs(4);
    auto* fade = Place<TepMorphing>(60, 10, 8, 4);
    fade->SetSource(&strip);
    fade->SetDest(&strip);
    fade->FadeAmount = 0.5;
    Show();
    const int kept = GdiObjectsKeptBy(kRounds, [&] {
        for (TWinControl* c : {static_cast<TWinControl*>(button), static_cast<TWinControl*>(fade)})
            RedrawWindow(c->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
    EXPECT_EQ(kept, 0);
}
