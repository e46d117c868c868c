// The rotated label: its offsets and AutoSize against measured extents,
// the drawn text inside the box the turned text covers, the shared font
// cache (entries, handles, hash, change notifications) and the cache's
// life after the module's exit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "controls/RotatedLabel.h"
#include "ControlFormFixture.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

// The caption's extent in an unturned font of that face and height.
SIZE MeasuredExtent(const char* face, int height, const AnsiString& text) {
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return extent;
}

class RotatedLabelTest : public TFormFixture {
protected:
    RotatedLabelTest() : TFormFixture(150, 100, 300, 260, clWhite) {}

    TOrLabel* Label(int left, int top, int width, int height, int orient, const AnsiString& caption) {
        auto* label = Place<TOrLabel>(left, top, width, height);
        label->SetTransparent(true);
        label->OrFont()->SetName("Arial");
        label->OrFont()->SetHeight(-19);
        label->OrFont()->SetColor(clBlack);
        label->OrFont()->SetOrient(orient);
        label->SetCaption(caption);
        return label;
    }
};

// Records the label's enter and leave events.
struct TMouseLog : TObject {
    TObject* Watched = nullptr;
    std::vector<AnsiString> Events;
    void Entered(TObject* sender) { Events.push_back(sender == Watched ? "enter" : "enter?"); }
    void Exited(TObject* sender) { Events.push_back(sender == Watched ? "leave" : "leave?"); }
};

}  // namespace

// Orient 0 and 900 have exact offsets; with AutoSize the label takes the
// turned text's box.
TEST_F(RotatedLabelTest, OffsetsAndAutoSizeFromMeasuredExtents) {
    const AnsiString caption = "Fine tune";
    const SIZE e = MeasuredExtent("Arial", -19, caption);
    ASSERT_GT(e.cx, e.cy);
    TOrLabel* flat = Label(10, 10, 113, 89, 0, caption);
    EXPECT_EQ(flat->TextDX(), e.cx / 2);
    EXPECT_EQ(flat->TextDY(), e.cy / 2);
    TOrLabel* upright = Label(10, 10, 113, 89, 900, caption);
    EXPECT_EQ(upright->TextDX(), e.cy / 2);
    EXPECT_EQ(upright->TextDY(), -(e.cx / 2));
    TOrLabel* down = Label(10, 10, 113, 89, -900, caption);
    EXPECT_EQ(down->TextDX(), -(e.cy / 2));
    EXPECT_EQ(down->TextDY(), e.cx / 2);

    EXPECT_EQ(flat->BoundsRect(), TRect(10, 10, 123, 99)) << "no AutoSize, no resizing";
    flat->SetAutoSize(true);
    EXPECT_EQ(flat->Width(), e.cx);
    EXPECT_EQ(flat->Height(), e.cy);
    upright->SetAutoSize(true);
    EXPECT_EQ(upright->Width(), e.cy);
    EXPECT_EQ(upright->Height(), e.cx);
    // A caption change measures again.
    flat->SetCaption("Fine tune and more");
    EXPECT_EQ(flat->Width(), MeasuredExtent("Arial", -19, "Fine tune and more").cx);

    // A font change measures again.
    upright->SetAutoSize(false);
    upright->OrFont()->SetOrient(0);
    EXPECT_EQ(upright->TextDX(), e.cx / 2);
    EXPECT_EQ(upright->TextDY(), e.cy / 2);

    // An empty caption measures as width 0 and is placed at a right angle.
    flat->SetAutoSize(false);
    flat->SetCaption("");
    EXPECT_EQ(flat->TextDX(), 0);
    EXPECT_EQ(flat->TextDY(), MeasuredExtent("Arial", -19, "").cy / 2);
    EXPECT_NO_THROW(PaintOf(flat));
}

// The drawn text lies inside the box that the turned text covers around
// the label's centre, at every angle the main window uses.
TEST_F(RotatedLabelTest, TextInsideTheTurnedBox) {
    const AnsiString caption = "Fine tune";
    const SIZE e = MeasuredExtent("Arial", -19, caption);
    for (int orient : {0, 450, 900, -450, 1800}) {
        TOrLabel* label = Label(0, 0, 140, 140, orient, caption);
        const TPixelImage image = CaptureBitmap(PaintOf(label, clWhite).get());
        const TRect ink = InkBounds(image, clWhite);
        ASSERT_GT(ink.Width(), 0) << orient;
        // The start point, and the text's axes on the screen (y down).
        const double phi = orient * 3.14159265358979323846 / 1800;
        const double sx = 70 - label->TextDX(), sy = 70 - label->TextDY();
        const double ux = std::cos(phi), uy = -std::sin(phi);  // along the line
        const double vx = std::sin(phi), vy = std::cos(phi);   // down the characters
        double left = sx, right = sx, top = sy, bottom = sy;
        for (const auto& corner : {std::make_pair(e.cx * ux, e.cx * uy), std::make_pair(e.cy * vx, e.cy * vy),
                                   std::make_pair(e.cx * ux + e.cy * vx, e.cx * uy + e.cy * vy)}) {
            left = std::min(left, sx + corner.first);
            right = std::max(right, sx + corner.first);
            top = std::min(top, sy + corner.second);
            bottom = std::max(bottom, sy + corner.second);
        }
        EXPECT_GE(ink.Left, std::floor(left) - 1) << orient;
        EXPECT_LE(ink.Right, std::ceil(right) + 1) << orient;
        EXPECT_GE(ink.Top, std::floor(top) - 1) << orient;
        EXPECT_LE(ink.Bottom, std::ceil(bottom) + 1) << orient;
        // Centred: the ink's middle near the label's.
        EXPECT_NEAR((ink.Left + ink.Right) / 2.0, 70, e.cy / 2.0 + 2) << orient;
        EXPECT_NEAR((ink.Top + ink.Bottom) / 2.0, 70, e.cy / 2.0 + 2) << orient;
        delete label;
    }
}

// Not transparent: every character cell on Color and nothing outside the
// cells; the text colour from OrFont.Color, a system colour looked up.
TEST_F(RotatedLabelTest, OpaqueCellsAndSystemTextColour) {
    const SIZE e = MeasuredExtent("Wingdings", -13, "\xE9");
    TOrLabel* arrow = Place<TOrLabel>(0, 0, 30, 30);
    arrow->OrFont()->SetName("Wingdings");
    arrow->OrFont()->SetHeight(-13);
    arrow->OrFont()->SetColor(clHighlight);
    arrow->SetParentColor(false);
    arrow->SetColor(clBlack);
    arrow->SetCaption("\xE9");
    const TPixelImage image = CaptureBitmap(PaintOf(arrow, clWhite).get());
    const TRect cell(15 - e.cx / 2, 15 - e.cy / 2, 15 - e.cx / 2 + e.cx, 15 - e.cy / 2 + e.cy);
    EXPECT_EQ(InkBounds(image, clWhite), cell);
    EXPECT_GT(CountColor(image, cell, clBlack), 0);
    EXPECT_GT(CountColor(image, cell, ColorToRGB(clHighlight)), 0) << "the system colour's value";
    EXPECT_EQ(CountColor(image, cell, clWhite), 0);

    arrow->SetTransparent(true);
    const TPixelImage clear = CaptureBitmap(PaintOf(arrow, clWhite).get());
    EXPECT_EQ(CountColor(clear, cell, clBlack), 0) << "transparent: no cell background";
    EXPECT_GT(CountColor(clear, cell, ColorToRGB(clHighlight)), 0);
}

TEST_F(RotatedLabelTest, LabelsShareEntriesAndHandles) {
    TOrLabel* a = Label(0, 0, 80, 80, 450, "Volume");
    TOrLabel* b = Label(0, 0, 80, 80, 450, "Fine tune");
    TOrFontEntry* shared = a->OrFont()->Entry();
    EXPECT_EQ(b->OrFont()->Entry(), shared);
    EXPECT_EQ(shared->RefCount, 2);
    EXPECT_EQ(a->OrFont()->Handle(), b->OrFont()->Handle());
    const int entries = OrFontManager->EntryCount();

    b->OrFont()->SetOrient(-450);
    EXPECT_NE(b->OrFont()->Entry(), shared);
    EXPECT_EQ(shared->RefCount, 1);
    EXPECT_NE(b->OrFont()->Handle(), a->OrFont()->Handle());
    EXPECT_EQ(OrFontManager->EntryCount(), entries + 1);
    b->OrFont()->SetOrient(450);
    EXPECT_EQ(b->OrFont()->Entry(), shared);
    EXPECT_EQ(OrFontManager->EntryCount(), entries) << "the -450 entry went with its last font";

    // Assign shares the source's entry and takes its colour.
    TOrFont copy;
    copy.SetColor(clRed);
    b->OrFont()->SetColor(0x404040);
    copy.Assign(b->OrFont());
    EXPECT_EQ(copy.Entry(), shared);
    EXPECT_EQ(shared->RefCount, 3);
    EXPECT_EQ(copy.Color(), static_cast<TColor>(0x404040));

    // The made font follows the description; Charset and Pitch stay out.
    copy.SetStyle(TFontStyles{fsBold, fsItalic});
    copy.SetIncline(300);
    copy.SetWidth(7);
    copy.SetCharset(204);
    copy.SetPitch(fpFixed);
    LOGFONTA made{};
    ASSERT_EQ(GetObjectA(copy.Handle(), sizeof made, &made), static_cast<int>(sizeof made));
    EXPECT_EQ(made.lfHeight, -19);
    EXPECT_EQ(made.lfWidth, 7);
    EXPECT_EQ(made.lfEscapement, 450);
    EXPECT_EQ(made.lfOrientation, 300);
    EXPECT_EQ(made.lfWeight, FW_BOLD);
    EXPECT_TRUE(made.lfItalic);
    EXPECT_FALSE(made.lfUnderline);
    EXPECT_EQ(made.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(made.lfPitchAndFamily, 0);
    EXPECT_STREQ(made.lfFaceName, "Arial");
    EXPECT_EQ(copy.Charset(), 204);
    EXPECT_EQ(copy.Pitch(), fpFixed);
}

// Entries made and dropped as a label turns take their font handles with
// them.
TEST_F(RotatedLabelTest, TurningKeepsNoFontHandles) {
    TOrLabel* label = Label(10, 10, 80, 80, 0, "Volume");
    int orient = 0;
    const int kept = GdiObjectsKeptBy(100, [&] {
        orient = orient == 450 ? -450 : 450;
        label->OrFont()->SetOrient(orient);
        PaintOf(label);
    });
    EXPECT_EQ(kept, 0);
}

// A field set to the value it has finds the same entry: no OnChange. A new
// value gives exactly one.
TEST(OrFont, ChangeNotificationsOnlyForNewValues) {
    TOrFont font;
    int changes = 0;
    struct TCounter : TObject {
        int* Count;
        void Changed(TObject*) { ++*Count; }
    } counter;
    counter.Count = &changes;
    font.OnChange = TNotifyEvent::Of<&TCounter::Changed>(&counter);
    struct TCase {
        const char* Field;
        std::function<void(TOrFont&)> Same, Other;
    };
    const TCase cases[] = {
        {"Height", [](TOrFont& f) { f.SetHeight(f.Height()); }, [](TOrFont& f) { f.SetHeight(-40); }},
        {"Size", [](TOrFont& f) { f.SetSize(f.Size()); }, [](TOrFont& f) { f.SetSize(20); }},
        {"Name", [](TOrFont& f) { f.SetName("Arial"); }, [](TOrFont& f) { f.SetName("Arial Narrow"); }},
        {"Style", [](TOrFont& f) { f.SetStyle(f.Style()); },
         [](TOrFont& f) { f.SetStyle(TFontStyles{fsUnderline}); }},
        {"Charset", [](TOrFont& f) { f.SetCharset(f.Charset()); }, [](TOrFont& f) { f.SetCharset(0); }},
        {"Pitch", [](TOrFont& f) { f.SetPitch(f.Pitch()); }, [](TOrFont& f) { f.SetPitch(fpVariable); }},
        {"Orient", [](TOrFont& f) { f.SetOrient(f.Orient()); }, [](TOrFont& f) { f.SetOrient(-450); }},
        {"Incline", [](TOrFont& f) { f.SetIncline(f.Incline()); }, [](TOrFont& f) { f.SetIncline(900); }},
        {"Width", [](TOrFont& f) { f.SetWidth(f.Width()); }, [](TOrFont& f) { f.SetWidth(5); }},
        {"Color", [](TOrFont& f) { f.SetColor(f.Color()); }, [](TOrFont& f) { f.SetColor(clGray); }},
    };
    for (const TCase& c : cases) {
        TOrFontEntry* before = font.Entry();
        changes = 0;
        c.Same(font);
        EXPECT_EQ(changes, 0) << c.Field;
        EXPECT_EQ(font.Entry(), before) << c.Field;
        c.Other(font);
        EXPECT_EQ(changes, 1) << c.Field;
    }

    // The defaults, and the name rules: empty is ignored, 31 characters kept.
    TOrFont fresh;
    EXPECT_EQ(fresh.Name(), "Arial");
    EXPECT_EQ(fresh.Color(), clWindowText);
    EXPECT_EQ(fresh.Height(), -MulDiv(8, fresh.PixelsPerInch(), 72));
    EXPECT_EQ(fresh.Size(), 8);
    EXPECT_EQ(fresh.Pitch(), fpDefault);
    EXPECT_EQ(fresh.Charset(), DEFAULT_CHARSET);
    fresh.SetName("");
    EXPECT_EQ(fresh.Name(), "Arial");
    fresh.SetName(AnsiString(40, 'x'));
    EXPECT_EQ(fresh.Name(), AnsiString(31, 'x'));
    fresh.SetName("Arial");
    EXPECT_EQ(fresh.Entry()->Data.Name[6], 0) << "the name buffer is zero past the name";
}

TEST(OrFont, HashOfDescriptionBytes) {
    const uint8_t two[] = {1, 2};
    EXPECT_EQ(OrFontHash(two, 2), 0x0022);  // 1, rotated to 0x20, then ^ 2
    // The top bits come round to the bottom: 0x80 -> 0x1000 -> 0x0002 -> 0x0040.
    const uint8_t wrap[] = {0x80, 0, 0, 0};
    EXPECT_EQ(OrFontHash(wrap, 4), 0x0040);
    const uint8_t ones[] = {0xFF, 0xFF};
    EXPECT_EQ(OrFontHash(ones, 2), 0x1FE0 ^ 0xFF);  // 0x00FF rotated is 0x1FE0
    EXPECT_EQ(OrFontHash(nullptr, 0), 0);
}

// The module may let go of the cache while fonts still use it (forms are
// freed after the module's exit): the cache stays usable until the last
// entry goes, then frees itself, and every font handle is deleted.
TEST(OrFontCache, ReleaseAfterFinalization) {
    // A form with a turned label and a font of its own, freed after the
    // module's exit when finalize is set.
    const auto round = [](bool finalize) {
        auto* form = new TForm(nullptr);
        auto* label = new TOrLabel(form);
        label->SetParent(form);
        label->SetCaption("+1.5");
        label->OrFont()->SetOrient(450);
        auto font = std::make_unique<TOrFont>();
        font->SetHeight(-33);
        ASSERT_NE(font->Handle(), nullptr);
        TResourceManager* cache = OrFontManager;
        if (finalize) {
            FinalizeOrFontCache();
            EXPECT_EQ(OrFontManager, cache) << "still in use";
        }
        font->SetOrient(900);
        EXPECT_NE(font->Handle(), nullptr) << "usable after the module's exit";
        EXPECT_NO_THROW(PaintOf(label));
        font.reset();
        delete form;
        if (finalize) {
            EXPECT_EQ(OrFontManager, nullptr) << "freed with its last entry";
        }
    };
    round(false);  // what the first round caches is not a leak
    const int freeBefore = FreeGdiSlots();
    round(true);
    // A font made now gets a cache of its own, freed the same way.
    {
        TOrFont late;
        EXPECT_NE(late.Handle(), nullptr);
        EXPECT_NE(OrFontManager, nullptr);
    }
    EXPECT_EQ(OrFontManager, nullptr);
    EXPECT_EQ(FreeGdiSlots(), freeBefore) << "every font handle deleted";

    InitializeOrFontCache();
    ASSERT_NE(OrFontManager, nullptr);
    TOrFont again;
    EXPECT_EQ(again.Entry()->RefCount, 1);
}

// A label read from form text measures while loading: the loader gives it
// its parent first.
TEST_F(RotatedLabelTest, LoadsFromFormText) {
    ReadFormText(form,
                 "object Main: TForm\n"
                 "  object lblPitch: TOrLabel\n"
                 "    Left = 48\n    Top = 16\n    Width = 73\n    Height = 57\n"
                 "    Transparent = True\n    InclineMode = IM_COMPATIBLE\n"
                 "    OrFont.Charset = 1\n    OrFont.Color = $006F6F6F\n    OrFont.Height = -19\n"
                 "    OrFont.Name = 'Arial'\n    OrFont.Style = []\n    OrFont.Orient = 450\n"
                 "    OrFont.Incline = 0\n    OrFont.Width = 0\n    Caption = '+1.5'\n"
                 "  end\n"
                 "end\n",
                 "TForm");
    auto* loaded = dynamic_cast<TOrLabel*>(form->FindComponent("lblPitch"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Transparent());
    EXPECT_EQ(loaded->OrFont()->Color(), static_cast<TColor>(0x6F6F6F));
    EXPECT_EQ(loaded->OrFont()->Orient(), 450);
    EXPECT_EQ(loaded->Caption(), "+1.5");
    TOrLabel* made = Label(48, 16, 73, 57, 450, "+1.5");
    EXPECT_EQ(loaded->OrFont()->Entry(), made->OrFont()->Entry());
    EXPECT_NE(made->TextDX(), 0);
    EXPECT_EQ(loaded->TextDX(), made->TextDX());
    EXPECT_EQ(loaded->TextDY(), made->TextDY());
}

TEST_F(RotatedLabelTest, MouseEnterAndLeave) {
    TOrLabel* label = Label(20, 20, 60, 30, 0, "Volume");
    TMouseLog log;
    log.Watched = label;
    label->OnMouseEnter = TNotifyEvent::Of<&TMouseLog::Entered>(&log);
    label->OnMouseLeave = TNotifyEvent::Of<&TMouseLog::Exited>(&log);
    Show();
    SendMouse(form->Handle(), WM_MOUSEMOVE, 5, 5);
    SendMouse(form->Handle(), WM_MOUSEMOVE, 40, 30);
    SendMouse(form->Handle(), WM_MOUSEMOVE, 45, 35);
    SendMouse(form->Handle(), WM_MOUSEMOVE, 150, 150);
    EXPECT_EQ(log.Events, (std::vector<AnsiString>{"enter", "leave"}));
}
