// The simple controls on real windows: flat combo box geometry, bevels,
// image, wallpaper panel, cross-fade, move area and splitter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "controls/SimpleControls.h"
#include "controls/MediaLibrary.h"
#include "controls/FlatComboBox.h"
#include "ControlFormFixture.h"
#include "PixelPictures.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

using namespace pixels;

namespace {

// A grey dark enough to sit next to black, so the bevel tests can tell which of the two colours
// landed on a pixel.
constexpr TColor kDarkGrey = static_cast<TColor>(0x1F1F1F);

class WidgetsTest : public TFormFixture {
protected:
    // A 300 by 140 form on black; the splitter test's room arithmetic and the full-size move area
    // both depend on that 300 pixel width.
    WidgetsTest() : TFormFixture(250, 150, 300, 140, clBlack) {}
};

// The combo box as it shows on the screen, window edge included.
TPixelImage ScreenOf(TWinControl* control) {
    // GetWindowDC rather than GetDC so the capture includes the non-client edge, where the flat
    // border is checked; the DC is released against the same handle it came from.
    HDC dc = GetWindowDC(control->Handle());
    TPixelImage image = CaptureDC(dc, TRect(0, 0, control->Width(), control->Height()));
    ReleaseDC(control->Handle(), dc);
    return image;
}

}  // namespace

TEST_F(WidgetsTest, FlatComboBoxGeometryOfTheLanguageChooser) {
    auto* combo = Place<TFlatComboBox>(20, 20, 79, 23);
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetColor(clBlack);
    combo->SetColors(0, clGray);   // ColorArrow
    combo->SetColors(1, clBlack);  // ColorArrowBackground
    combo->SetColors(2, clGray);   // ColorBorder
    combo->Font()->SetName("Arial");
    combo->Font()->SetHeight(-15);
    combo->SetItemHeight(17);
    combo->Items()->Add("English");
    combo->SetTabStop(false);
    Show();
    // The placed 79 by 23 size must survive the owner-draw item height and the font, since every
    // pixel position below is measured from it.
    ASSERT_EQ(combo->Width(), 79);
    ASSERT_EQ(combo->Height(), 23);
    // The reported button rectangle spans columns 67 to 77, while the painted frame checked below
    // sits at columns 66 and 78, on either side of it.
    EXPECT_EQ(combo->GetButtonRect(), TRect(67, 0, 78, 23));

    // Captured after Show has painted, so the screen shows the flat drawing rather than a bare
    // system combo.
    TPixelImage shown = ScreenOf(combo);
    // The border (0, 0, 67, 23) in the border colour, two rings of Color.
    EXPECT_EQ(shown.At(0, 11), clGray);
    EXPECT_EQ(shown.At(30, 0), clGray);
    EXPECT_EQ(shown.At(30, 22), clGray);
    EXPECT_EQ(shown.At(1, 11), clBlack);
    EXPECT_EQ(shown.At(30, 2), clBlack);
    // The button (66, 0, 79, 23): black, framed in grey.
    EXPECT_EQ(shown.At(66, 5), clGray);
    EXPECT_EQ(shown.At(78, 5), clGray);
    EXPECT_EQ(shown.At(72, 0), clGray);
    EXPECT_EQ(shown.At(68, 5), clBlack);
    // The closed list's triangle (70, 10), (74, 10), (72, 12).
    for (int x = 70; x <= 74; ++x) EXPECT_EQ(shown.At(x, 10), clGray) << x;
    EXPECT_EQ(shown.At(72, 12), clGray);
    EXPECT_EQ(shown.At(69, 10), clBlack);
    EXPECT_EQ(shown.At(71, 12), clBlack);

    combo->SetEnabled(false);
    // UpdateWindow and the pump make the disabled repaint finish before the capture; without them
    // the enabled picture could still be on screen.
    UpdateWindow(combo->Handle());
    PumpFor(30);
    shown = ScreenOf(combo);
    EXPECT_EQ(shown.At(75, 11), clWhite) << "the embossed highlight, one pixel right and down";
    // While disabled the triangle turns mid-grey and gains a white copy shifted by one pixel, so
    // (74, 10) casts its highlight at (75, 11).
    EXPECT_EQ(shown.At(70, 10), static_cast<TColor>(0x808080));
}

TEST(FlatColours, DerivedColoursStayInTheLightnessRange) {
    EXPECT_EQ(CalcAdvancedColor(clWhite, clRed, 0, darken), clRed) << "0 percent keeps the old colour";
    // White is lightness 240; plus 10 and minus 50 gives 200 of 240.
    EXPECT_EQ(CalcAdvancedColor(clWhite, clRed, 50, darken), static_cast<TColor>(0xD4D4D4));
    // Beyond the top of the range the colour stays white, never wraps or
    // turns dark.
    EXPECT_EQ(CalcAdvancedColor(clWhite, clRed, 5, lighten), clWhite);
    // Darkening by 5 works out as 240 + 10 - 5 = 245, above the top of the range, so the result is
    // clamped to white.
    EXPECT_EQ(CalcAdvancedColor(clWhite, clRed, 5, darken), clWhite);
    // Black at lightness 0 gives 0 + 10 - 100 = -90, clamped at the bottom of the range to black.
    EXPECT_EQ(CalcAdvancedColor(clBlack, clRed, 100, darken), clBlack);

    TForm form(nullptr);
    form.SetColor(clWhite);
    auto* combo = new TFlatComboBox(&form);
    combo->SetParent(&form);
    combo->SetAdvColors(0, 0);
    // SetUseAdvColors comes after SetAdvColors, so the derived colours are worked out with the
    // zero border amount already in place, against the white parent.
    combo->SetUseAdvColors(true);
    EXPECT_EQ(combo->ColorBorder(), static_cast<TColor>(0x8396A0)) << "AdvColorBorder 0 leaves it";
    // The expected value is the parent form's white passed through the same function with an
    // amount of 10, so it tracks any change to that function.
    EXPECT_EQ(combo->ColorArrowBackground(), CalcAdvancedColor(clWhite, 0, 10, darken));
}

namespace {

// A form whose published methods the flat combo box's events bind to.
class TComboForm : public TForm {
public:
    // The class record that ReadFormText looks up by the name "TComboForm"; without it the form
    // text could not be read into this class.
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TComboForm(TComponent* AOwner) : TForm(AOwner) {}

    // Filled in by the reader through the published field named Languages; it stays null if the
    // form text has no component of that name.
    TFlatComboBox* Languages = nullptr;

    // An item is 10 pixels plus one per letter high.
    void LanguagesMeasureItem(TWinControl* Control, int Index, int& Height) {
        auto* combo = dynamic_cast<TFlatComboBox*>(Control);
        if (combo && Index >= 0) Height = 10 + static_cast<int>(combo->Items()->Strings(Index).size());
    }

private:
    // Registers the field and the handler by name, which is what lets "OnMeasureItem =
    // LanguagesMeasureItem" bind while the text is read.
    static void Publish(TClassInfo& info) {
        TPublisher<TComboForm> p(info);
        p.Field<&TComboForm::Languages>("Languages");
        p.Method<&TComboForm::LanguagesMeasureItem>("LanguagesMeasureItem");
    }
};
// Chains to TForm's record as parent, so the inherited published properties are found as well, and
// supplies the factory and the publishing step.
const TClassInfo TComboForm::ClassInfo{"TComboForm", &TForm::ClassInfo, VirtualCreate<TComboForm>,
                                       &TComboForm::Publish};

AnsiString WindowItem(HWND combo, int index) {
    // Zero-filled, so if the window rejects the index nothing is written and the result is an
    // empty string; the 64 bytes suffice for the short names here.
    char text[64] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace

// Form text may set Sorted before or after the items and bind
// OnMeasureItem; the list comes out in order, in the window too, and a
// variable-height list asks the handler for every item.
TEST(FlatComboBoxStream, SortedAndMeasureItemLoad) {
    const AnsiString items = "    Items.Strings = (\n      'italiano'\n      'Deutsch'\n      'English')\n";
    const AnsiString sorted = "    Sorted = True\n";
    // Both orders are read, so neither sorting the items after they are loaded nor inserting them
    // into an already sorted list may depend on which property comes first.
    for (bool sortedFirst : {true, false}) {
        const AnsiString text =
            AnsiString("object ComboForm: TComboForm\n  object Languages: TFlatComboBox\n") +
            "    Style = csOwnerDrawVariable\n" + (sortedFirst ? sorted + items : items + sorted) +
            "    ItemIndex = 1\n    OnMeasureItem = LanguagesMeasureItem\n  end\nend\n";
        TComboForm form(nullptr);
        ReadFormText(&form, text, "TComboForm");
        TFlatComboBox* combo = form.Languages;
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(combo->Sorted());
        EXPECT_EQ(combo->Items()->Text(), "Deutsch\r\nEnglish\r\nitaliano\r\n")
            << "sorted first: " << sortedFirst;
        // Index 1 is English in the sorted list, so it is applied after sorting, not against the
        // order written in the text.
        EXPECT_EQ(combo->ItemIndex(), 1);

        // Taking the handle first makes the later additions go through a live window, which has to
        // insert them in sorted places itself.
        HWND wnd = combo->Handle();
        combo->Items()->Add("Espanol");
        combo->Items()->Add("Castellano");
        ASSERT_EQ(SendMessageA(wnd, CB_GETCOUNT, 0, 0), 5);
        const char* const expected[] = {"Castellano", "Deutsch", "English", "Espanol", "italiano"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(combo->Items()->Strings(i), expected[i]);
            EXPECT_EQ(WindowItem(wnd, i), expected[i]) << "the window mirrors the items";
            // Each height is the handler's result, "Castellano" for example 10 + 10 = 20, which
            // shows the variable-height window asked for every item, including those added later.
            EXPECT_EQ(SendMessageA(wnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0),
                      10 + static_cast<int>(strlen(expected[i])))
                << expected[i];
        }
        // Castellano now sorts before English, moving it from index 1 to 2; the selection follows
        // the item, not the number.
        EXPECT_EQ(combo->ItemIndex(), 2) << "the selected item keeps its selection";

        // Unsorted an item goes last; sorting again reorders the window too.
        combo->SetSorted(false);
        combo->Items()->Add("Aragon");
        EXPECT_EQ(combo->Items()->Strings(5), "Aragon");
        combo->SetSorted(true);
        const char* const resorted[] = {"Aragon", "Castellano", "Deutsch", "English", "Espanol", "italiano"};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(combo->Items()->Strings(i), resorted[i]);
            EXPECT_EQ(WindowItem(wnd, i), resorted[i]);
        }
        // Aragon and Castellano both precede English now, so its index becomes 3 after resorting.
        EXPECT_EQ(combo->ItemIndex(), 3);
    }
}

// A form may state the reading order the combo box publishes; a mode of
// its own is read with ParentBiDiMode off.
TEST(FlatComboBoxStream, ReadingOrderLoads) {
    const AnsiString text =
        "object ComboForm: TComboForm\n  object Languages: TFlatComboBox\n"
        "    BiDiMode = bdRightToLeftReadingOnly\n    ParentBiDiMode = False\n  end\nend\n";
    TComboForm form(nullptr);
    ReadFormText(&form, text, "TComboForm");
    ASSERT_NE(form.Languages, nullptr);
    EXPECT_EQ(form.Languages->BiDiMode(), bdRightToLeftReadingOnly);
    EXPECT_FALSE(form.Languages->ParentBiDiMode());
    // Stored because ParentBiDiMode is off; the control's own mode has to be written out for the
    // form text to round-trip.
    EXPECT_TRUE(IsStoredProp(form.Languages, "BiDiMode"));

    TFlatComboBox plain(nullptr);
    EXPECT_EQ(plain.BiDiMode(), bdLeftToRight);
    EXPECT_TRUE(plain.ParentBiDiMode());
    // A new combo box takes its mode from its parent, so nothing is written for it.
    EXPECT_FALSE(IsStoredProp(&plain, "BiDiMode")) << "the parent's mode is not written";
}

// A font change makes the window again in every style, the owner-draw ones
// already 13 high included, with the items kept; an owner-draw box's item
// height is back at 13 (the other styles' is the system's, from the font).
TEST_F(WidgetsTest, FlatComboBoxFontChangeMakesTheWindowAgain) {
    const struct {
        TComboBoxStyle style;
        int itemHeight;
    } cases[] = {{csDropDown, 13},          {csSimple, 13},
                 {csDropDownList, 13},      {csOwnerDrawFixed, 13},
                 {csOwnerDrawVariable, 13}, {csOwnerDrawFixed, 17}};
    // The form is shown before each case, so every combo box placed has a live window whose handle
    // can be taken and compared.
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", item height " << c.itemHeight);
        auto* combo = Place<TFlatComboBox>(20, 20, 79, 23);
        combo->SetStyle(c.style);
        combo->SetItemHeight(c.itemHeight);
        combo->Items()->Add("English");
        // Kept only as a number; after the font change it must no longer name a window.
        const HWND before = combo->Handle();
        combo->Font()->SetHeight(-20);
        EXPECT_FALSE(IsWindow(before)) << "the old window is gone";
        EXPECT_TRUE(IsWindow(combo->Handle()));
        if (c.style == csOwnerDrawFixed || c.style == csOwnerDrawVariable) {
            // Only the owner-draw styles are checked, since the others' item height comes from the
            // system and the new font.
            EXPECT_EQ(combo->ItemHeight(), 13);
        }
        EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 1);
        // Freed so the next case, placed on the same spot, starts from a new control.
        combo->Free();
    }
}

TEST_F(WidgetsTest, BevelShapesAndStyles) {
    auto* frame = Place<TepBevel>(0, 0, 326, 125);  // the raised display frame
    frame->SetShape(bsFrame);
    frame->SetStyle(bsRaised);
    frame->SetInnerColor(clBlack);
    frame->SetOuterColor(kDarkGrey);
    auto painted = PaintOf(frame);
    TCanvas* c = painted->Canvas();
    // A raised frame draws two outlines one pixel apart: the inner colour's from (0, 0) to (324,
    // 123), the outer colour's from (1, 1) to (325, 124).
    for (const TPoint p : {TPoint(0, 0), TPoint(324, 0), TPoint(0, 123), TPoint(324, 123), TPoint(100, 123)})
        EXPECT_EQ(c->Pixels(p.X, p.Y), clBlack) << p.X << "," << p.Y;
    for (const TPoint p : {TPoint(325, 124), TPoint(325, 1), TPoint(1, 124), TPoint(1, 1), TPoint(200, 124)})
        EXPECT_EQ(c->Pixels(p.X, p.Y), kDarkGrey) << p.X << "," << p.Y;
    // The expectation is the painted bitmap's lime starting colour, so any fill by the bevel would
    // show here.
    EXPECT_EQ(c->Pixels(2, 2), clLime) << "the bevel paints only lines";

    auto* line = Place<TepBevel>(0, 0, 624, 1);  // a lowered bottom line one pixel high
    line->SetShape(bsBottomLine);
    line->SetInnerColor(kDarkGrey);
    line->SetOuterColor(clBlack);
    painted = PaintOf(line);
    // As in the 50-high table below, a lowered bottom line puts its first colour at Height - 2 and
    // its second at Height - 1; at height 1 that is rows -1 and 0, so only the second, the inner
    // colour, is visible.
    EXPECT_EQ(painted->Canvas()->Pixels(0, 0), kDarkGrey) << "the first colour falls outside";
    EXPECT_EQ(painted->Canvas()->Pixels(623, 0), kDarkGrey);

    // The system colours are turned into RGB because the pixels read back are plain RGB values.
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    const struct {
        TepBevelShape shape;
        TPoint first, second;  // where the first and the second colour land
    } lowered[] = {
        {bsBox, TPoint(0, 10), TPoint(49, 10)},         {bsTopLine, TPoint(10, 0), TPoint(10, 1)},
        {bsLeftLine, TPoint(0, 10), TPoint(1, 10)},     {bsRightLine, TPoint(48, 10), TPoint(49, 10)},
        {bsBottomLine, TPoint(10, 48), TPoint(10, 49)},
    };
    for (const auto& l : lowered) {
        auto* bevel = Place<TepBevel>(0, 0, 50, 50);
        bevel->SetShape(l.shape);
        painted = PaintOf(bevel);
        EXPECT_EQ(painted->Canvas()->Pixels(l.first.X, l.first.Y), shadow) << l.shape;
        EXPECT_EQ(painted->Canvas()->Pixels(l.second.X, l.second.Y), light) << l.shape;
        // Deleted so that each shape is painted by a fresh bevel on the same spot.
        delete bevel;
    }
}

TEST_F(WidgetsTest, ImageTilesStretchesAndKeys) {
    TBitmap glyph;
    Paint(glyph, {"RB", "MB"}, {{'R', clRed}, {'B', clBlue}, {'M', clFuchsia}});
    auto* image = Place<TepImage>(0, 0, 5, 4);
    image->SetGlyph(&glyph);
    image->SetWallStyle(true);
    image->SetStretch(true);  // the wall wins
    auto painted = PaintOf(image);
    // The 2 by 2 glyph repeats from the corner: (4, 2) falls on its (0, 0), red, and (4, 3) on its
    // (0, 1), fuchsia.
    EXPECT_EQ(painted->Canvas()->Pixels(4, 2), clRed);
    EXPECT_EQ(painted->Canvas()->Pixels(4, 3), clFuchsia);

    image->SetWallStyle(false);
    image->SetGlyphTransparent(true);
    painted = PaintOf(image);
    EXPECT_EQ(painted->Canvas()->Pixels(0, 2), clLime) << "stretched, keyed on the bottom-left pixel";
    // Stretching 2 by 2 to 5 by 4 maps (0, 2) onto the fuchsia key pixel, left transparent, and
    // (4, 0) onto the blue one.
    EXPECT_EQ(painted->Canvas()->Pixels(4, 0), clBlue);

    image->SetStretch(false);
    painted = PaintOf(image);
    EXPECT_EQ(painted->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(painted->Canvas()->Pixels(0, 1), clLime);
    // Unstretched, the fuchsia at (0, 1) is still the key and everything past the 2 by 2 glyph
    // keeps the background.
    EXPECT_EQ(painted->Canvas()->Pixels(3, 3), clLime) << "at its own size";
}

TEST_F(WidgetsTest, WallpaperPanelTilesInsideAndForgetsItsPicture) {
    auto* wallpaper = new TepBitmap(form);
    TBitmap tile;
    tile.SetSize(16, 16);
    tile.Canvas()->Brush()->SetColor(clBlue);
    tile.Canvas()->FillRect(TRect(0, 0, 16, 16));
    tile.Canvas()->Brush()->SetColor(clRed);
    tile.Canvas()->FillRect(TRect(0, 0, 1, 16));
    TPicture picture;
    picture.SetGraphic(&tile);
    wallpaper->SetBitmap(&picture);

    auto* panel = Place<TepMediaPanel>(0, 0, 100, 40);
    panel->SetBevelOuter(bvNone);
    // With no bevel and a zero bevel width the tiles start at the panel's corner, so each red
    // first column falls at a multiple of 16.
    panel->SetBevelWidth(0);
    panel->SetWallpaper(wallpaper);
    Show();
    TBitmap target;
    target.SetSize(100, 40);
    panel->PaintTo(target.Canvas()->Handle(), 0, 0);
    target.Changed();
    int redColumns = 0;
    for (int x = 0; x < 100; ++x)
        if (target.Canvas()->Pixels(x, 20) == clRed) ++redColumns;
    EXPECT_EQ(redColumns, 7) << "tiles at 0, 16, ... 96, the last one clipped";

    delete wallpaper;
    EXPECT_EQ(panel->Wallpaper(), nullptr);
    // Painting once more after the deletion uses the cleared wallpaper, not the freed object.
    panel->PaintTo(target.Canvas()->Handle(), 0, 0);  // no dangling picture
}

TEST_F(WidgetsTest, CrossFadeEndsExactlyAtOne) {
    auto* morph = Place<TepMorphing>(0, 0, 10, 10);
    morph->Step = 0;
    // A zero Step makes Morphing raise EZeroDivide, so the step size comes from dividing by it.
    EXPECT_THROW(morph->Morphing(), EZeroDivide);
    morph->Step = 20;
    TBitmap source, dest;
    // The source keeps its new-bitmap colour; the half-way check below expects it to blend with
    // black to 0x80 in each channel.
    source.SetSize(10, 10);
    dest.SetSize(10, 10);
    dest.Canvas()->Brush()->SetColor(clBlack);
    dest.Canvas()->FillRect(TRect(0, 0, 10, 10));
    morph->SetSource(&source);
    morph->SetDest(&dest);
    Show();
    morph->Morphing();
    // The timer stops when the fade ends; the wait gives up after 5000 ms so a fade that never
    // ends fails instead of hanging.
    EXPECT_TRUE(PumpUntil([&] { return !morph->Timer()->Enabled(); }, 5000));
    EXPECT_EQ(morph->FadeAmount, 1.0);

    TBitmap shown;
    shown.SetSize(10, 10);
    morph->PaintTo(shown.Canvas()->Handle(), 0, 0);
    shown.Changed();
    EXPECT_EQ(shown.Canvas()->Pixels(5, 5), clBlack) << "the fade has reached Dest";

    morph->FadeAmount = 0.5;
    morph->PaintTo(shown.Canvas()->Handle(), 0, 0);
    shown.Changed();
    EXPECT_EQ(shown.Canvas()->Pixels(5, 5), static_cast<TColor>(0x808080)) << "127.5 rounds to even";
}

TEST_F(WidgetsTest, MoveAreaDragsItsFormWithTheLeftButton) {
    auto* mover = Place<TepMoveForm>(0, 0, 300, 140);
    (void)mover;
    HWND window = form->Handle();
    // The starting position; each later check compares against it.
    const int left = form->Left(), top = form->Top();
    SendMouse(window, WM_RBUTTONDOWN, 10, 10, MK_RBUTTON);
    SendMouse(window, WM_MOUSEMOVE, 30, 10, MK_RBUTTON);
    SendMouse(window, WM_RBUTTONUP, 30, 10);
    EXPECT_EQ(form->Left(), left) << "only the left button drags";
    SendMouse(window, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    SendMouse(window, WM_MOUSEMOVE, 25, 40, MK_LBUTTON);
    SendMouse(window, WM_LBUTTONUP, 25, 40);
    // The drag moved 25 - 10 = 15 across and 40 - 10 = 30 down, and the form moved by the same
    // amounts.
    EXPECT_EQ(form->Left(), left + 15);
    EXPECT_EQ(form->Top(), top + 30);
}

TEST_F(WidgetsTest, SplitterResizesWithinLimitsAndEscapeCancels) {
    auto* left = new TepBevel(form);  // any control aligned to the left
    left->SetParent(form);
    left->SetAlign(alLeft);
    left->SetWidth(100);
    auto* splitter = new TepSplitter(form);
    splitter->SetParent(form);
    // Only a starting position: alignment puts the splitter against the left control, at 100, as
    // asserted after Show.
    splitter->SetLeft(150);  // aligned right of the left control
    auto* rest = new TCustomControl(form);
    rest->SetParent(form);
    rest->SetAlign(alClient);
    rest->SetTabStop(true);
    int moved = 0;
    // A local object gives the member-function event something to bind to; it outlives the
    // splitter's use of it.
    struct TCounter : TObject {
        int* count;
        void Moved(TObject*) { ++*count; }
    } counter;
    counter.count = &moved;
    splitter->OnMoved = TNotifyEvent::Of<&TCounter::Moved>(&counter);
    Show();
    ASSERT_EQ(splitter->Left(), 100);
    HWND window = form->Handle();

    auto drag = [&](int toX) {
        SendMouse(window, WM_LBUTTONDOWN, splitter->Left() + 1, 50, MK_LBUTTON);
        SendMouse(window, WM_MOUSEMOVE, toX, 50, MK_LBUTTON);
        SendMouse(window, WM_LBUTTONUP, toX, 50);
    };
    // Pressed at 101 and released at 151, a move of 50, which widens the left control from 100 to
    // 150.
    drag(151);
    EXPECT_EQ(left->Width(), 150);
    EXPECT_EQ(splitter->Left(), 150);
    EXPECT_EQ(moved, 1);
    drag(400);  // the room left: 300 - 30 - (150 + 3) + 150
    EXPECT_EQ(left->Width(), 267);
    drag(-200);
    // The width is clamped to MinSize 30 instead of going negative.
    EXPECT_EQ(left->Width(), 30) << "MinSize";

    // Making rest the active control gives the splitter a key handler to take over while sizing,
    // which is what lets Escape reach it.
    form->SetActiveControl(rest);
    // Pressing at 31, one pixel into the splitter now at 30, starts a new sizing drag.
    SendMouse(window, WM_LBUTTONDOWN, 31, 50, MK_LBUTTON);
    SendMouse(window, WM_MOUSEMOVE, 90, 50, MK_LBUTTON);
    EXPECT_TRUE(splitter->LineVisible());
    // During the drag the active control's OnKeyDown is the splitter's, which is why calling it
    // directly delivers Escape.
    ASSERT_TRUE(rest->OnKeyDown);
    WORD key = VK_ESCAPE;
    rest->OnKeyDown(rest, key, TShiftState{});
    EXPECT_EQ(splitter->Sizing(), nullptr);
    EXPECT_FALSE(splitter->LineVisible());
    EXPECT_FALSE(rest->OnKeyDown) << "the control's own key handler is back";
    SendMouse(window, WM_LBUTTONUP, 90, 50);
    EXPECT_EQ(left->Width(), 30) << "cancelled";
    // Four calls: three from the completed drags and one more during the cancelled one.
    EXPECT_EQ(moved, 4);
}
