// The group box's etched frame with and without a caption, its wallpaper
// (tiled, empty, freed on another form), its child area, accelerator and
// window class; the open box clicked closed and open by real mouse
// messages, its height kept by code and under alignment, the frame, button
// bevel and glyph cell per state, the embossed disabled caption, refused
// glyph counts, and both loaded from form text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControlFormFixture.h"
#include "controls/GroupBoxes.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x203040);
constexpr TColor kBoxColor = static_cast<TColor>(0x405060);
constexpr TColor kInner = static_cast<TColor>(0x00E0F0);
constexpr TColor kOuter = static_cast<TColor>(0x0000A0);
constexpr TColor kKey = static_cast<TColor>(0xFF00FF);
const TColor kCells[3] = {static_cast<TColor>(0x0000FF), static_cast<TColor>(0x00FF00),
                          static_cast<TColor>(0xFF0000)};

class BoxesTest : public TFormFixture {
protected:
    BoxesTest() : TFormFixture(40, 40, 400, 300, kFormColor) {}
};

// Height of "0" in the control's font: the group box's caption band.
int ZeroHeight(TControl* control) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(control->Font());
    return probe.Canvas()->TextHeight("0");
}

TSize TextSize(TControl* control, const AnsiString& text) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(control->Font());
    return probe.Canvas()->TextExtent(text);
}

// A strip of Count 8 x 8 cells in kCells' colours, each keyed on its
// bottom-left pixel, so the cell shown can be read from one pixel.
std::unique_ptr<TBitmap> CellStrip(int count) {
    auto strip = std::make_unique<TBitmap>();
    strip->SetSize(8 * count, 8);
    for (int i = 0; i < count; ++i) {
        strip->Canvas()->Brush()->SetColor(kCells[i]);
        strip->Canvas()->FillRect(TRect(8 * i, 0, 8 * i + 8, 8));
        SetPixel(strip->Canvas()->Handle(), 8 * i, 7, ColorToRGB(kKey));
    }
    strip->Changed();
    return strip;
}

// ---------------------------------------------------------------------------
// Group box
// ---------------------------------------------------------------------------

// The etched line: outer colour one pixel up and left of the inner colour.
// A caption covers the top line from x = 8 over its measured width on the
// box's colour; without one the top line runs through.
TEST_F(BoxesTest, GroupBoxFrameAndCaption) {
    for (const char* caption : {"", "Strings"}) {
        SCOPED_TRACE(std::string("caption \"") + caption + "\"");
        auto* box = Place<TepGroupBox>(10, 10, 185, 105);
        box->SetColor(kBoxColor);
        box->SetInnerColor(kInner);
        box->SetOuterColor(kOuter);
        box->Font()->SetColor(clWhite);
        box->SetCaption(caption);
        const TPixelImage image = CaptureBitmap(PaintOf(box).get());
        const int h = ZeroHeight(box), top = h / 2, w = box->Width(), ht = box->Height();
        // Sides and bottom: outer at (0, y) and (x, ht - 2), inner right and below.
        EXPECT_EQ(image.At(0, 60), kOuter);
        EXPECT_EQ(image.At(1, 60), kInner);
        EXPECT_EQ(image.At(w - 2, 60), kOuter);
        EXPECT_EQ(image.At(w - 1, 60), kInner);
        EXPECT_EQ(image.At(90, ht - 2), kOuter);
        EXPECT_EQ(image.At(90, ht - 1), kInner);
        EXPECT_EQ(image.At(90, 60), kBoxColor) << "the face is filled with Color";
        EXPECT_EQ(image.At(4, top - 1), kOuter) << "left of the caption the line runs";
        EXPECT_EQ(image.At(4, top), kInner);
        const int textW = TextSize(box, caption).cx;
        EXPECT_EQ(image.At(8 + textW + 4, top - 1), kOuter) << "right of the caption the line runs";
        if (*caption == 0) {
            for (int x = 1; x < w - 2; ++x)
                ASSERT_EQ(image.At(x, top - 1), kOuter) << "closed top at x " << x;
            continue;
        }
        // Over the caption's box the line is gone: only Color and the text's ink.
        for (int x = 8; x < 8 + textW; ++x) {
            const TColor c = image.At(x, top - 1);
            ASSERT_TRUE(c != kOuter && c != kInner) << "frame line under the caption at x " << x;
        }
        const TRect textInk = BoundsOf(image, TRect(2, 0, w - 3, h), clWhite);
        EXPECT_GE(textInk.Left, 8);
        EXPECT_LT(textInk.Right, 8 + textW);
        EXPECT_LT(textInk.Bottom, h);
        delete box;
    }
}

// A tile is repeated from the corner; a wallpaper whose picture is empty,
// or one freed on another form, leaves the plain Color.
TEST_F(BoxesTest, GroupBoxWallpaper) {
    auto* box = Place<TepGroupBox>(10, 10, 185, 105);
    box->SetColor(kBoxColor);
    TForm other(nullptr);
    auto* paper = new TepBitmap(&other);
    box->SetWallPaper(paper);
    EXPECT_EQ(CaptureBitmap(PaintOf(box).get()).At(90, 60), kBoxColor) << "empty picture";

    TBitmap tile;
    tile.SetSize(16, 16);
    tile.Canvas()->Brush()->SetColor(clRed);
    tile.Canvas()->FillRect(TRect(0, 0, 16, 16));
    tile.Canvas()->Brush()->SetColor(clYellow);
    tile.Canvas()->FillRect(TRect(0, 0, 1, 1));
    paper->Bitmap()->SetGraphic(&tile);
    TPixelImage image = CaptureBitmap(PaintOf(box).get());
    EXPECT_EQ(image.At(96, 64), clYellow) << "the tile's corner at (6 x 16, 4 x 16)";
    EXPECT_EQ(image.At(97, 64), clRed);
    EXPECT_EQ(image.At(176, 96), clYellow) << "tiles reach the last partial row and column";

    delete paper;
    ASSERT_EQ(box->Wallpaper(), nullptr) << "freed on another form";
    EXPECT_EQ(CaptureBitmap(PaintOf(box).get()).At(90, 60), kBoxColor);
}

// Aligned children lie below the caption band and 2 pixels in from every
// side; the accelerator focuses the first child; size changes do not
// redraw the whole window by class style.
TEST_F(BoxesTest, GroupBoxChildrenAcceleratorAndClass) {
    auto* box = Place<TepGroupBox>(10, 10, 185, 105);
    box->SetCaption("&Tuning");
    auto* child = new TepOpenBox(form);
    child->SetParent(box);
    child->SetAlign(alLeft);
    child->SetCloseBox(false);
    const int h = ZeroHeight(box);
    EXPECT_EQ(child->Left(), 2);
    EXPECT_EQ(child->Top(), h + 2);
    child->SetAlign(alTop);
    EXPECT_EQ(child->Width(), 185 - 4);

    Show();
    const DWORD style = GetClassLongA(box->Handle(), GCL_STYLE);
    EXPECT_EQ(style & (CS_HREDRAW | CS_VREDRAW), 0u);

    auto* edit = new TepGroupBox(form);  // a windowed child that takes the focus
    edit->SetParent(box);
    edit->SetBounds(120, 40, 40, 40);
    edit->SetTabStop(true);
    form->Perform(WM_NULL, 0, 0);
    EXPECT_EQ(box->Perform(CM_DIALOGCHAR, 'x', 0), 0) << "not the accelerator";
    EXPECT_NE(GetFocus(), edit->Handle());
    EXPECT_EQ(box->Perform(CM_DIALOGCHAR, 't', 0), 1) << "case-insensitive accelerator";
    EXPECT_EQ(GetFocus(), edit->Handle());
}

// ---------------------------------------------------------------------------
// Open box
// ---------------------------------------------------------------------------

struct Counter : TObject {
    int opened = 0, closed = 0;
    void Open(TObject*) { ++opened; }
    void Close(TObject*) { ++closed; }
};

// Real clicks on the button close the box to BtnHeight + 5 and open it to
// OpenHeight, one event each; a click outside the button does nothing.
TEST_F(BoxesTest, OpenBoxClickedClosedAndOpen) {
    auto* box = Place<TepOpenBox>(10, 10, 100, 100);
    Counter counter;
    box->OnOpenBox = TNotifyEvent::Of<&Counter::Open>(&counter);
    box->OnCloseBox = TNotifyEvent::Of<&Counter::Close>(&counter);
    Show();
    const HWND window = box->Handle();

    Click(window, 50, 60);
    PumpPending();
    EXPECT_EQ(box->Height(), 100) << "outside the button";
    Click(window, 31, 27);
    PumpPending();
    EXPECT_EQ(box->Height(), 100) << "just outside the button's inclusive corner";
    EXPECT_EQ(counter.closed + counter.opened, 0);

    Click(window, 30, 26);  // the inclusive corner
    PumpPending();
    EXPECT_TRUE(box->CloseBox());
    EXPECT_EQ(box->Height(), 30);
    EXPECT_EQ(counter.closed, 1);
    EXPECT_EQ(counter.opened, 0);

    Click(window, 5, 1);
    PumpPending();
    EXPECT_FALSE(box->CloseBox());
    EXPECT_EQ(box->Height(), 100);
    EXPECT_EQ(counter.closed, 1);
    EXPECT_EQ(counter.opened, 1);

    SendMouse(window, WM_MOUSEMOVE, 15, 10);
    SendMouse(window, WM_RBUTTONDOWN, 15, 10, MK_RBUTTON);
    SendMouse(window, WM_RBUTTONUP, 15, 10);
    PumpPending();
    EXPECT_EQ(box->Height(), 100) << "the right button does not toggle";
}

// The height of the state comes back after any resize: by code, by
// OpenHeight, and under each alignment when the parent changes size; the
// message loop settles within the limit.
TEST_F(BoxesTest, OpenBoxSnapsBack) {
    auto* box = Place<TepOpenBox>(10, 10, 100, 100);
    box->SetCloseBox(true);
    EXPECT_EQ(box->Height(), 30) << "without a window";
    Show();
    box->SetBounds(10, 10, 120, 70);
    PumpPending();
    EXPECT_EQ(box->Height(), 30);
    EXPECT_EQ(box->Width(), 120);
    box->SetCloseBox(false);
    EXPECT_EQ(box->Height(), 100);
    box->SetOpenHeight(140);
    EXPECT_EQ(box->Height(), 140);
    box->SetCloseBox(true);
    box->SetOpenHeight(60);
    EXPECT_EQ(box->Height(), 30) << "OpenHeight does not open a closed box";

    for (TAlign align : {alLeft, alRight, alClient}) {
        SCOPED_TRACE(static_cast<int>(align));
        box->SetAlign(align);
        PumpPending();
        form->SetBounds(form->Left(), form->Top(), 380, 260);
        PumpPending();
        EXPECT_EQ(box->Height(), 30);
        form->SetBounds(form->Left(), form->Top(), 400, 300);
        PumpPending();
        EXPECT_EQ(box->Height(), 30);
        RECT r;
        GetWindowRect(box->Handle(), &r);
        EXPECT_EQ(r.bottom - r.top, 30) << "the window agrees";
        box->SetAlign(alNone);
    }
}

// Per state: the frame's pen, the button's bevel (open sunk, closed
// raised) and the glyph cell shown at the button's centre.
TEST_F(BoxesTest, OpenBoxFrameBevelAndCell) {
    struct Case {
        bool enabled, closed;
        int glyphs;
        int cell;  // from 1
    } cases[] = {
        {true, false, 1, 1},  {true, true, 1, 1},  {true, false, 3, 2}, {true, true, 3, 1},
        {false, false, 3, 2}, {false, true, 3, 3}, {false, true, 2, 2}, {true, true, 2, 1},
    };
    const auto strip1 = CellStrip(1), strip2 = CellStrip(2), strip3 = CellStrip(3);
    TBitmap* strips[] = {nullptr, strip1.get(), strip2.get(), strip3.get()};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "enabled " << c.enabled << " closed " << c.closed << " glyphs " << c.glyphs);
        auto* box = Place<TepOpenBox>(10, 10, 100, 100);
        box->SetColor(kBoxColor);
        box->SetBtnColor(clGray);
        box->SetFrameColor(clLime);
        box->SetBtnInnerColor(kInner);
        box->SetBtnOuterColor(kOuter);
        box->SetGlyph(strips[c.glyphs]);
        box->SetNumGlyphs(c.glyphs);
        box->SetCloseBox(c.closed);
        box->SetEnabled(c.enabled);
        const TPixelImage image = CaptureBitmap(PaintOf(box).get());
        const int h = box->Height();
        const TColor pen = c.enabled ? clLime : kOuter;
        EXPECT_EQ(image.At(1, h - 3), pen);
        EXPECT_EQ(image.At(50, h - 1), pen);
        EXPECT_EQ(image.At(99, h - 3), pen);
        EXPECT_EQ(image.At(60, 12), pen) << "top edge at BtnHeight div 2, right of the button";
        EXPECT_EQ(image.At(3, 12), pen) << "top edge left of the button";
        EXPECT_EQ(image.At(60, 11), kBoxColor);
        const TColor topLeft = c.closed ? kInner : kOuter, bottomRight = c.closed ? kOuter : kInner;
        EXPECT_EQ(image.At(5, 1), topLeft);
        EXPECT_EQ(image.At(29, 25), bottomRight);
        EXPECT_EQ(image.At(8, 4), clGray) << "BtnColor";
        // The cell centred on (5, 1, 30, 26): 8 x 8 at (13, 9).
        EXPECT_EQ(image.At(16, 12), kCells[c.cell - 1]);
        EXPECT_EQ(image.At(13, 16), clGray) << "the key pixel shows the button";
        delete box;
    }
}

// A disabled caption is embossed: BtnInnerColor one pixel right and below
// BtnOuterColor, no ink in the font's colour; enabled, the font's colour
// alone. With the pointer over an open box's button the caption moves by
// (1, 1).
TEST_F(BoxesTest, OpenBoxCaptionStates) {
    auto* box = Place<TepOpenBox>(10, 10, 100, 100);
    box->SetColor(kBoxColor);
    box->SetBtnColor(clGray);
    box->SetBtnInnerColor(kInner);
    box->SetBtnOuterColor(kOuter);
    box->SetBW(60);
    box->Font()->SetColor(clBlack);
    box->SetCaption("Ab");
    const TRect inside(6, 2, 64, 25);

    TPixelImage image = CaptureBitmap(PaintOf(box).get());
    const TRect text = BoundsOf(image, inside, clBlack);
    const TSize size = TextSize(box, "Ab");
    ASSERT_LE(text.Left, text.Right) << "the caption is drawn";
    EXPECT_GE(text.Left, 35 - size.cx / 2 - 1);
    EXPECT_LE(text.Right, 35 + size.cx / 2 + 1);
    EXPECT_GT(BoundsOf(image, inside, kInner).Left, BoundsOf(image, inside, kInner).Right)
        << "no emboss enabled";

    box->SetEnabled(false);
    image = CaptureBitmap(PaintOf(box).get());
    const TRect light = BoundsOf(image, inside, kInner), dark = BoundsOf(image, inside, kOuter);
    EXPECT_GT(BoundsOf(image, inside, clBlack).Left, BoundsOf(image, inside, clBlack).Right) << "no font ink";
    ASSERT_LE(dark.Left, dark.Right);
    EXPECT_EQ(dark.Left, text.Left);
    EXPECT_EQ(dark.Top, text.Top);
    EXPECT_EQ(light.Right, dark.Right + 1);
    EXPECT_EQ(light.Bottom, dark.Bottom + 1);

    box->SetEnabled(true);
    Show();
    SendMouse(box->Handle(), WM_MOUSEMOVE, 20, 10);
    EXPECT_TRUE(box->Hot());
    image = CaptureBitmap(PaintOf(box).get());
    const TRect hot = BoundsOf(image, inside, clBlack);
    EXPECT_EQ(hot.Left, text.Left + 1);
    EXPECT_EQ(hot.Top, text.Top + 1);
    SendMouse(box->Handle(), WM_MOUSEMOVE, 80, 60);
    EXPECT_FALSE(box->Hot());
}

// Glyph counts outside 1 .. 3 are refused by code (old value kept) and by a
// form stream; a form text sets every property.
TEST_F(BoxesTest, GlyphCountsAndFormText) {
    auto* box = Place<TepOpenBox>(10, 10, 100, 100);
    box->SetNumGlyphs(2);
    for (int bad : {0, -1, 4}) {
        box->SetNumGlyphs(bad);
        EXPECT_EQ(box->NumGlyphs(), 2) << bad;
    }
    const auto strip = CellStrip(2);
    box->SetGlyph(strip.get());
    EXPECT_NO_THROW(PaintOf(box));

    for (const char* bad : {"NumGlyphs = 0", "NumGlyphs = 4", "Margin = -2", "Spacing = -1"}) {
        TForm other(nullptr);
        EXPECT_THROW(ReadFormText(&other,
                                  std::string("object Main: TForm\n  object Box: TepOpenBox\n    ") + bad +
                                      "\n  end\nend\n",
                                  "TForm"),
                     EReadError)
            << bad;
    }

    TForm loaded(nullptr);
    ReadFormText(&loaded,
                 "object Main: TForm\n"
                 "  object Paper: TepBitmap\n  end\n"
                 "  object Group: TepGroupBox\n    Left = 4\n    Top = 4\n    Width = 150\n    Height = 90\n"
                 "    InnerColor = clYellow\n    OuterColor = clNavy\n    Wallpaper = Paper\n"
                 "    Caption = 'Strings'\n    TabStop = True\n"
                 "    object Box: TepOpenBox\n      Left = 8\n      Top = 20\n      Width = 120\n"
                 "      Height = 90\n      BtnColor = clRed\n      Margin = 2\n      Spacing = 3\n"
                 "      NumGlyphs = 3\n      Layout = blGlyphTop\n      Caption = 'Open'\n"
                 "      CloseBox = True\n      OpenHeight = 70\n      BtnWidth = 40\n      BtnHeight = 20\n"
                 "      Transparent = True\n    end\n  end\nend\n",
                 "TForm");
    auto* group = dynamic_cast<TepGroupBox*>(loaded.FindComponent("Group"));
    auto* open = dynamic_cast<TepOpenBox*>(loaded.FindComponent("Box"));
    ASSERT_TRUE(group && open);
    EXPECT_EQ(group->InnerColor(), clYellow);
    EXPECT_EQ(group->OuterColor(), clNavy);
    EXPECT_EQ(group->Wallpaper(), loaded.FindComponent("Paper"));
    EXPECT_EQ(group->Caption(), "Strings");
    EXPECT_EQ(open->Parent(), group);
    EXPECT_EQ(open->BtnColor(), clRed);
    EXPECT_EQ(open->Margin(), 2);
    EXPECT_EQ(open->Spacing(), 3);
    EXPECT_EQ(open->NumGlyphs(), 3);
    EXPECT_EQ(open->Layout(), blGlyphTop);
    EXPECT_EQ(open->Caption(), "Open");
    EXPECT_TRUE(open->CloseBox());
    EXPECT_EQ(open->OpenHeight(), 70);
    EXPECT_EQ(open->BtnWidth(), 40);
    EXPECT_EQ(open->Height(), 25) << "closed: BtnHeight + 5";
    EXPECT_TRUE(open->Transparent());
}

}  // namespace
