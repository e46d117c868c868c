// The region-shaped graphic control and speed button: the region of a mask's
// non-white pixels, the stored "Region" value (good, bad, empty), the hit
// test, the button's press, drag, group and hover behaviour by real mouse
// messages, its faces and glyph cells from pixels, the glyph cache's layout
// and text fitting, and a form resource whose region mask2region made with
// the controls' rule.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ControlFormFixture.h"
#include "PixelPictures.h"
#include "controls/RegionControls.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x203040);
constexpr TColor kKey = static_cast<TColor>(0xFF00FF);
constexpr TColor kFaceKey = static_cast<TColor>(0x008080);
const TColor kCells[4] = {static_cast<TColor>(0x0000FF), static_cast<TColor>(0x00A000),
                          static_cast<TColor>(0xFF0000), static_cast<TColor>(0x00C8FF)};

// A w x h mask: non-white inside r (an ellipse when asked), white around it.
std::unique_ptr<TBitmap> MaskOf(int w, int h, const TRect& r, bool ellipse, TColor ink = clBlack) {
    auto mask = std::make_unique<TBitmap>();
    mask->SetSize(w, h);
    TCanvas* c = mask->Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, w, h));
    c->Brush()->SetColor(ink);
    c->Pen()->SetColor(ink);
    if (ellipse)
        c->Ellipse(r.Left, r.Top, r.Right, r.Bottom);
    else
        c->FillRect(r);
    mask->Changed();
    return mask;
}

// A strip of count 8 x 8 cells in kCells' colours, each keyed on its
// bottom-left pixel.
std::unique_ptr<TBitmap> CellStrip(int count) {
    auto strip = std::make_unique<TBitmap>();
    strip->SetSize(8 * count, 8);
    for (int i = 0; i < count; ++i) {
        strip->Canvas()->Brush()->SetColor(kCells[i]);
        strip->Canvas()->FillRect(TRect(8 * i, 0, 8 * i + 8, 8));
        strip->Canvas()->SetPixels(8 * i, 7, kKey);
    }
    strip->Changed();
    return strip;
}

// Hands a control a "Region" value as the form loader does.
void LoadRegion(TPersistent* control, const std::vector<uint8_t>& value) {
    TDefinedProperties props(control);
    const TDefinedProperty* region = props.Find("Region");
    ASSERT_NE(region, nullptr);
    TMemoryStream stream;
    if (!value.empty()) stream.WriteBuffer(value.data(), static_cast<int>(value.size()));
    stream.SetPosition(0);
    region->ReadBinary(&stream);
}

std::vector<uint8_t> SavedRegion(TPersistent* control) {
    TDefinedProperties props(control);
    TMemoryStream stream;
    props.Find("Region")->WriteBinary(&stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(bytes, bytes + stream.Size());
}

// Compared by their difference: Wine's EqualRgn also compares how the bands
// are split.
bool SameArea(HRGN a, HRGN b) {
    HRGN difference = CreateRectRgn(0, 0, 0, 0);
    const bool same = a && b && CombineRgn(difference, a, b, RGN_XOR) == NULLREGION;
    DeleteObject(difference);
    return same;
}

bool IsEmptyRegion(HRGN rgn) {
    RECT box;
    return rgn && GetRgnBox(rgn, &box) == NULLREGION;
}

struct TClicks : TObject {
    int Count = 0;
    void Hit(TObject*) { ++Count; }
};

class RegionControlsTest : public TFormFixture {
protected:
    RegionControlsTest() : TFormFixture(60, 60, 320, 200, kFormColor) {}

    // A button shaped by the 30 x 20 rectangle at (5, 5) of a 40 x 30 mask.
    TepRegionSpeedButton* BoxButton(int left, int top) {
        auto* b = Place<TepRegionSpeedButton>(left, top, 10, 10);
        b->SetMask(MaskOf(40, 30, TRect(5, 5, 35, 25), false).get());
        return b;
    }
    // A button shaped by the ellipse filling a 40 x 30 mask.
    TepRegionSpeedButton* RoundButton(int left, int top) {
        auto* b = Place<TepRegionSpeedButton>(left, top, 10, 10);
        b->SetMask(MaskOf(40, 30, TRect(0, 0, 40, 30), true).get());
        return b;
    }
    void Press(TControl* c, int x, int y) {
        SendMouse(form->Handle(), WM_MOUSEMOVE, c->Left() + x, c->Top() + y);
        SendMouse(form->Handle(), WM_LBUTTONDOWN, c->Left() + x, c->Top() + y, MK_LBUTTON);
    }
    void Move(TControl* c, int x, int y) {
        SendMouse(form->Handle(), WM_MOUSEMOVE, c->Left() + x, c->Top() + y, MK_LBUTTON);
    }
    void Release(TControl* c, int x, int y) {
        SendMouse(form->Handle(), WM_LBUTTONUP, c->Left() + x, c->Top() + y);
    }
    void ClickOn(TControl* c, int x, int y) {
        Press(c, x, y);
        Release(c, x, y);
    }
};

// ---------------------------------------------------------------------------
// The graphic control
// ---------------------------------------------------------------------------

// Every non-white pixel is inside, whatever its colour; the control takes
// the mask's size and fills only its region. White everywhere gives an
// empty region that fills nothing; an empty mask changes nothing.
TEST_F(RegionControlsTest, MaskGivesTheRegionOfItsNonWhitePixels) {
    auto* shape = Place<TepRegionGraphicControl>(10, 10, 50, 50);
    EXPECT_EQ(shape->Color(), clWhite) << "constructed white";
    EXPECT_EQ(shape->Region(), nullptr);
    TBitmap mask;
    pixels::Paint(
        mask, {".r..#.", "######", ".g..b."},
        {{'.', clWhite}, {'#', clBlack}, {'r', clRed}, {'g', static_cast<TColor>(0xFEFFFF)}, {'b', clBlue}});
    shape->SetMask(&mask);
    EXPECT_EQ(shape->Width(), 6);
    EXPECT_EQ(shape->Height(), 3);
    ASSERT_NE(shape->Region(), nullptr);
    EXPECT_EQ(shape->ShapeRegion()->RegionHandle, shape->Region());
    HRGN expected = pixels::RegionOf({{1, 0, 2, 1}, {4, 0, 5, 1}, {0, 1, 6, 2}, {1, 2, 2, 3}, {4, 2, 5, 3}});
    EXPECT_TRUE(SameArea(shape->Region(), expected));
    DeleteObject(expected);

    shape->SetColor(clYellow);
    TPixelImage image = CaptureBitmap(PaintOf(shape).get());
    EXPECT_EQ(image.At(1, 0), clYellow);
    EXPECT_EQ(image.At(0, 0), clLime) << "outside the shape the background stays";
    EXPECT_EQ(image.At(3, 2), clLime);

    TBitmap empty;
    shape->SetMask(&empty);
    EXPECT_EQ(shape->Width(), 6) << "an empty mask changes nothing";
    EXPECT_NE(shape->Region(), nullptr);

    shape->SetMask(MaskOf(8, 5, TRect(0, 0, 0, 0), false).get());
    EXPECT_EQ(shape->Width(), 8);
    EXPECT_TRUE(IsEmptyRegion(shape->Region())) << "white everywhere";
    EXPECT_EQ(InkBounds(CaptureBitmap(PaintOf(shape).get()), clLime), TRect(0, 0, 0, 0)) << "nothing filled";

    // Assigning masks again and again keeps no region behind.
    const auto round = MaskOf(20, 10, TRect(0, 0, 20, 10), true);
    EXPECT_EQ(GdiObjectsKeptBy(20, [&] { shape->SetMask(round.get()); }), 0);
}

// With a region only the shape answers the hit test, so a click outside it
// reaches the control below; without one the whole rectangle does.
TEST_F(RegionControlsTest, ClicksOutsideTheShapeReachWhatLiesBelow) {
    auto* below = Place<TepRegionGraphicControl>(20, 20, 40, 30);
    auto* shape = Place<TepRegionGraphicControl>(20, 20, 40, 30);
    Show();
    EXPECT_EQ(form->ControlAtPos(TPoint(21, 21), false), shape) << "no region: the rectangle";
    shape->SetMask(MaskOf(40, 30, TRect(0, 0, 40, 30), true).get());
    EXPECT_EQ(form->ControlAtPos(TPoint(21, 21), false), below) << "corner outside the ellipse";
    EXPECT_EQ(form->ControlAtPos(TPoint(40, 35), false), shape) << "centre";

    TClicks belowClicks, shapeClicks;
    below->OnClick = TNotifyEvent::Of<&TClicks::Hit>(&belowClicks);
    shape->OnClick = TNotifyEvent::Of<&TClicks::Hit>(&shapeClicks);
    Click(form->Handle(), 21, 21);
    Click(form->Handle(), 40, 35);
    EXPECT_EQ(belowClicks.Count, 1);
    EXPECT_EQ(shapeClicks.Count, 1);
}

// The stored value: a good block is the region; a damaged one (wrong
// header, a count beyond the data, zero) leaves none; a valid block without
// rectangles is an empty region. Without a region four zero bytes are
// written.
TEST_F(RegionControlsTest, StoredRegionValues) {
    auto* shape = Place<TepRegionGraphicControl>(10, 10, 50, 50);
    EXPECT_EQ(SavedRegion(shape), (std::vector<uint8_t>{0, 0, 0, 0}));
    const std::vector<uint8_t> good = pixels::StoredRegion({"..##..", "######", "..##.."});
    LoadRegion(shape, good);
    ASSERT_NE(shape->Region(), nullptr);
    EXPECT_EQ(SavedRegion(shape), good);

    std::vector<uint8_t> badHeader = good;
    badHeader[4] = 31;  // dwSize
    std::vector<uint8_t> tooLong = good;
    tooLong[0] = static_cast<uint8_t>(good.size() + 12);  // more than follows
    std::vector<uint8_t> shortCount = good;
    shortCount[0] = 20;  // less than the header
    const std::vector<std::vector<uint8_t>> bad = {badHeader, tooLong, shortCount, {0, 0, 0, 0}};
    for (size_t i = 0; i < bad.size(); ++i) {
        LoadRegion(shape, good);
        LoadRegion(shape, bad[i]);
        EXPECT_EQ(shape->Region(), nullptr) << "bad value " << i;
        EXPECT_EQ(shape->ShapeRegion()->RegionHandle, nullptr);
    }

    std::vector<uint8_t> empty(36, 0);
    const uint32_t header[] = {32, 32, RDH_RECTANGLES, 0, 0, 0, 0, 6, 3};
    std::memcpy(empty.data(), header, sizeof(header));
    LoadRegion(shape, empty);
    EXPECT_TRUE(IsEmptyRegion(shape->Region()));
}

// ---------------------------------------------------------------------------
// The speed button: presses, drags, groups, hover
// ---------------------------------------------------------------------------

// A press starts only on the shape; the button takes the mouse on its whole
// rectangle, so a press in a corner goes nowhere else and clicks nothing.
// Without a region the rectangle is the shape; an empty region starts none.
TEST_F(RegionControlsTest, PressStartsOnlyOnTheShape) {
    auto* below = Place<TepRegionGraphicControl>(20, 20, 40, 30);
    auto* b = RoundButton(20, 20);
    Show();
    TClicks clicks, belowClicks;
    b->OnClick = TNotifyEvent::Of<&TClicks::Hit>(&clicks);
    below->OnClick = TNotifyEvent::Of<&TClicks::Hit>(&belowClicks);

    Press(b, 1, 1);
    EXPECT_FALSE(b->Tracking());
    EXPECT_EQ(b->State(), bsUp);
    Release(b, 1, 1);
    EXPECT_EQ(clicks.Count, 0);
    EXPECT_EQ(belowClicks.Count, 0) << "the corner belongs to the button";

    Press(b, 20, 15);
    EXPECT_TRUE(b->Tracking());
    EXPECT_EQ(b->State(), bsDown);
    Release(b, 20, 15);
    EXPECT_FALSE(b->Tracking());
    EXPECT_EQ(b->State(), bsUp);
    EXPECT_EQ(clicks.Count, 1);

    auto* plain = Place<TepRegionSpeedButton>(100, 20, 30, 20);
    plain->OnClick = TNotifyEvent::Of<&TClicks::Hit>(&clicks);
    ClickOn(plain, 0, 0);
    EXPECT_EQ(clicks.Count, 2) << "no region: the rectangle is the shape";

    std::vector<uint8_t> empty(36, 0);
    const uint32_t header[] = {32, 32, RDH_RECTANGLES, 0, 0, 0, 0, 30, 20};
    std::memcpy(empty.data(), header, sizeof(header));
    LoadRegion(plain, empty);
    Press(plain, 10, 10);
    EXPECT_FALSE(plain->Tracking()) << "an empty region starts no press";
    Release(plain, 10, 10);
    EXPECT_EQ(clicks.Count, 2);
}

// The press table: a lone button, dragging out and back, releasing
// outside, and groups without and with AllowAllUp.
TEST_F(RegionControlsTest, PressDragAndGroupTable) {
    auto* a = BoxButton(10, 10);
    auto* b = BoxButton(60, 10);
    Show();
    TClicks clicks;
    a->OnClick = TNotifyEvent::Of<&TClicks::Hit>(&clicks);

    // Out and back in while pressed, released inside: one click.
    Press(a, 20, 15);
    Move(a, 38, 28);
    EXPECT_EQ(a->State(), bsUp) << "off the shape, still in the rectangle";
    Move(a, -20, 15);
    EXPECT_EQ(a->State(), bsUp);
    Move(a, 20, 12);
    EXPECT_EQ(a->State(), bsDown);
    Release(a, 20, 12);
    EXPECT_EQ(clicks.Count, 1);
    EXPECT_FALSE(a->Down()) << "outside a group the button never stays down";

    // Released outside: no click.
    Press(a, 20, 15);
    Move(a, 100, 100);
    Release(a, 100, 100);
    EXPECT_EQ(clicks.Count, 1);
    EXPECT_EQ(a->State(), bsUp);

    // A group without AllowAllUp: the held-down member stays down when
    // clicked, and comes up when another goes down.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    ClickOn(a, 20, 15);
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), bsExclusive);
    ClickOn(a, 20, 15);
    EXPECT_TRUE(a->Down()) << "clicking the held-down member";
    EXPECT_EQ(a->State(), bsExclusive);
    EXPECT_EQ(clicks.Count, 3);
    ClickOn(b, 20, 15);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(a->State(), bsUp);

    // A drag off a held-down member and a release outside keep it down.
    Press(b, 20, 15);
    EXPECT_EQ(b->State(), bsExclusive);
    Move(b, 100, 100);
    Release(b, 100, 100);
    EXPECT_TRUE(b->Down());
    EXPECT_EQ(b->State(), bsExclusive);

    // AllowAllUp set on one member is the whole group's.
    a->SetAllowAllUp(true);
    EXPECT_TRUE(b->AllowAllUp());
    ClickOn(b, 20, 15);
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(b->State(), bsUp);

    // Down by code: refused outside a group, one member at a time inside.
    auto* lone = BoxButton(110, 10);
    lone->SetDown(true);
    EXPECT_FALSE(lone->Down());
    a->SetDown(true);
    b->SetDown(true);
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down());
}

// A control of another class telling the group is ignored: its fields are
// never read as a button's.
class TForeignControl : public TGraphicControl {
public:
    explicit TForeignControl(TComponent* owner) : TGraphicControl(owner) {
        std::memset(filler_, 1, sizeof(filler_));
    }
    void TellGroup(int group) {
        TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(group), reinterpret_cast<LPARAM>(this), 0};
        Parent()->Broadcast(message);
    }

private:
    char filler_[1024];  // whatever a wrong reading would find there is "true"
};

TEST_F(RegionControlsTest, GroupMessagesOfOtherClassesAreIgnored) {
    auto* button = BoxButton(10, 10);
    auto* foreign = new TForeignControl(form);
    foreign->SetParent(form);
    button->SetGroupIndex(3);
    button->SetDown(true);
    foreign->TellGroup(3);
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(button->State(), bsExclusive);
    EXPECT_FALSE(button->AllowAllUp());
}

// A flat button follows the pointer by real mouse moves; double clicks,
// disabling and the accelerator.
TEST_F(RegionControlsTest, FlatHoverDoubleClickAndAccelerator) {
    auto* b = BoxButton(20, 20);
    b->SetFlat(true);
    EXPECT_FALSE(b->ControlStyle().Contains(csOpaque)) << "flat shows the parent";
    Show();
    const TPoint inside = form->ClientToScreen(TPoint(40, 35));
    SetCursorPos(inside.X, inside.Y);
    SendMouse(form->Handle(), WM_MOUSEMOVE, 40, 35);
    EXPECT_TRUE(b->MouseInControl());
    const TPoint away = form->ClientToScreen(TPoint(200, 150));
    SetCursorPos(away.X, away.Y);
    SendMouse(form->Handle(), WM_MOUSEMOVE, 200, 150);
    EXPECT_FALSE(b->MouseInControl());

    // After a click the tracking follows the cursor.
    SetCursorPos(inside.X, inside.Y);
    ClickOn(b, 20, 15);
    EXPECT_TRUE(b->MouseInControl());

    TClicks clicks, doubles;
    b->OnClick = TNotifyEvent::Of<&TClicks::Hit>(&clicks);
    b->OnDblClick = TNotifyEvent::Of<&TClicks::Hit>(&doubles);
    SendMouse(form->Handle(), WM_LBUTTONDBLCLK, 40, 35, MK_LBUTTON);
    Release(b, 20, 15);
    EXPECT_EQ(doubles.Count, 0) << "only a held-down button sees double clicks";
    b->SetGroupIndex(1);
    b->SetDown(true);
    SendMouse(form->Handle(), WM_LBUTTONDBLCLK, 40, 35, MK_LBUTTON);
    Release(b, 20, 15);
    EXPECT_EQ(doubles.Count, 1);

    b->SetCaption("&Tune");
    const int before = clicks.Count;
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 't', 0), 1);
    EXPECT_EQ(clicks.Count, before + 1);
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 'u', 0), 0);
    b->SetEnabled(false);
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 't', 0), 0);
    EXPECT_EQ(clicks.Count, before + 1);
    PaintOf(b);
    EXPECT_EQ(b->State(), bsDisabled);
    b->SetEnabled(true);
    PaintOf(b);
    EXPECT_EQ(b->State(), bsExclusive) << "enabled again: held down in its group";
}

// ---------------------------------------------------------------------------
// Faces from pixels
// ---------------------------------------------------------------------------

// The 3D edge of a button that is not flat, up and down, just outside the
// shape (30 x 20 at (5, 5)); inside the face colour, or the checkerboard
// when held down. Outside everything shows the parent.
TEST_F(RegionControlsTest, RegionEdgesAndCheckerboard) {
    auto* b = BoxButton(10, 10);
    Show();
    const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
    auto rgb = [](TColor c) { return static_cast<TColor>(ColorToRGB(c)); };
    struct Row {
        bool down;
        TColor top2, top1, bottom1, bottom2;
    } rows[] = {
        {false, rgb(clBtnHighlight), rgb(cl3DLight), rgb(clBtnShadow), rgb(cl3DDkShadow)},
        {true, rgb(cl3DDkShadow), rgb(clBtnShadow), rgb(cl3DLight), rgb(clBtnHighlight)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.down ? "pressed" : "up");
        TPixelImage image = CaptureBitmap(PaintOf(b).get());
        if (row.down) {
            Press(b, 20, 15);
            image = CaptureBitmap(PaintOf(b).get());
            Release(b, 20, 15);
        }
        EXPECT_EQ(image.At(20, 3), row.top2);
        EXPECT_EQ(image.At(20, 4), row.top1);
        EXPECT_EQ(image.At(3, 15), row.top2);
        EXPECT_EQ(image.At(4, 15), row.top1);
        EXPECT_EQ(image.At(20, 25), row.bottom1);
        EXPECT_EQ(image.At(20, 26), row.bottom2);
        EXPECT_EQ(image.At(35, 15), row.bottom1);
        EXPECT_EQ(image.At(36, 15), row.bottom2);
        EXPECT_EQ(image.At(20, 15), face);
        EXPECT_EQ(image.At(1, 1), clLime) << "outside the edges";
        EXPECT_EQ(image.At(39, 29), clLime);
    }

    // Held down: the shared checkerboard of clBtnHighlight and clBtnFace
    // fills the shape.
    EXPECT_EQ(TepRegionSpeedButton::Pattern(), nullptr);
    b->SetGroupIndex(1);
    b->SetDown(true);
    const TPixelImage held = CaptureBitmap(PaintOf(b).get());
    ASSERT_NE(TepRegionSpeedButton::Pattern(), nullptr);
    for (int y = 8; y < 22; ++y)
        for (int x = 8; x < 32; ++x)
            ASSERT_EQ(held.At(x, y), (x % 2 == y % 2) ? rgb(clBtnHighlight) : face) << x << "," << y;
    EXPECT_EQ(GdiObjectsKeptBy(10, [&] { PaintOf(b); }), 0) << "painting keeps no GDI object";
}

// Flat: no edge until the pointer is over it (the face alone, the rest of
// the rectangle the parent's); then a one-pixel edge outside the shape.
TEST_F(RegionControlsTest, FlatEdgeOnlyWhenHot) {
    auto* b = BoxButton(10, 10);
    b->SetFlat(true);
    auto rgb = [](TColor c) { return static_cast<TColor>(ColorToRGB(c)); };
    TPixelImage image = CaptureBitmap(PaintOf(b).get());
    EXPECT_EQ(image.At(20, 4), clLime);
    EXPECT_EQ(image.At(20, 25), clLime);
    EXPECT_EQ(image.At(20, 15), rgb(clBtnFace));
    b->Perform(CM_MOUSEENTER, 0, 0);
    image = CaptureBitmap(PaintOf(b).get());
    EXPECT_EQ(image.At(20, 4), rgb(clBtnHighlight));
    EXPECT_EQ(image.At(4, 15), rgb(clBtnHighlight));
    EXPECT_EQ(image.At(20, 25), rgb(clBtnShadow));
    EXPECT_EQ(image.At(35, 15), rgb(clBtnShadow));
    EXPECT_EQ(image.At(20, 3), clLime);

    // While designed the edge shows without the pointer, and the graphic
    // control hatches its whole rectangle under its region.
    b->Perform(CM_MOUSELEAVE, 0, 0);
    b->SetDesigning(true);
    EXPECT_EQ(CaptureBitmap(PaintOf(b).get()).At(20, 4), rgb(clBtnHighlight));
    auto* shape = Place<TepRegionGraphicControl>(60, 10, 10, 10);
    shape->SetMask(MaskOf(20, 20, TRect(5, 5, 15, 15), false).get());
    shape->SetColor(clRed);
    shape->SetDesigning(true);
    const TPixelImage hatched = CaptureBitmap(PaintOf(shape).get());
    EXPECT_GT(CountColor(hatched, TRect(0, 0, 20, 5), rgb(clWindowText)), 5) << "hatch outside the shape";
    EXPECT_EQ(CountColor(hatched, TRect(5, 5, 15, 15), clRed), 100) << "the region over it";
}

// The glyph cell per state, read from its colour: up, disabled, pressed,
// held down; a strip of two cells uses the first for pressed and held down;
// a single cell is embossed when disabled. Glyph pixels of the face's key
// colour show the parent.
TEST_F(RegionControlsTest, GlyphCellPerState) {
    auto* b = RoundButton(10, 10);
    const auto strip = CellStrip(4);
    b->SetGlyph(strip.get());
    EXPECT_EQ(b->NumGlyphs(), 4) << "a strip four cells wide";
    Show();
    auto shownCell = [&](int count) {
        const TPixelImage image = CaptureBitmap(PaintOf(b).get());
        int shown = -1;
        for (int i = 0; i < count; ++i)
            if (CountColor(image, TRect(0, 0, 40, 30), kCells[i]) == 63) {
                EXPECT_EQ(shown, -1) << "two cells";
                shown = i;
            }
        return shown;
    };
    EXPECT_EQ(shownCell(4), 0);
    Press(b, 20, 15);
    EXPECT_EQ(shownCell(4), 2);
    Release(b, 20, 15);
    b->SetGroupIndex(1);
    b->SetDown(true);
    EXPECT_EQ(shownCell(4), 3);
    b->SetEnabled(false);
    EXPECT_EQ(shownCell(4), 1);
    b->SetEnabled(true);

    const auto pair = CellStrip(2);
    b->SetGlyph(pair.get());
    EXPECT_EQ(b->NumGlyphs(), 2);
    EXPECT_EQ(shownCell(2), 0) << "held down with two cells";
    for (int bad : {0, 5, -1}) b->SetNumGlyphs(bad);
    EXPECT_EQ(b->NumGlyphs(), 2) << "counts outside 1 .. 4 refused";

    const auto single = CellStrip(1);
    b->SetGlyph(single.get());
    b->SetEnabled(false);
    const TPixelImage embossed = CaptureBitmap(PaintOf(b).get());
    EXPECT_EQ(CountColor(embossed, TRect(0, 0, 40, 30), kCells[0]), 0);
    // The glyph's shape in the shadow colour where the glyph lies (16, 11).
    EXPECT_EQ(CountColor(embossed, TRect(14, 9, 26, 21), static_cast<TColor>(ColorToRGB(clBtnShadow))), 63);
    b->SetEnabled(true);

    TBitmap keyed;
    keyed.SetSize(8, 8);
    keyed.Canvas()->Brush()->SetColor(kFaceKey);
    keyed.Canvas()->FillRect(TRect(0, 0, 8, 8));
    keyed.Canvas()->SetPixels(0, 7, kKey);
    keyed.Changed();
    b->SetGlyph(&keyed);
    const TPixelImage through = CaptureBitmap(PaintOf(b).get());
    EXPECT_EQ(CountColor(through, TRect(0, 0, 40, 30), kFaceKey), 0);
    EXPECT_GE(CountColor(through, TRect(8, 8, 32, 22), clLime), 63) << "the key colour shows the parent";
}

// ---------------------------------------------------------------------------
// The glyph cache
// ---------------------------------------------------------------------------

struct TLayoutCase {
    TButtonLayout layout;
    int margin, spacing;
};

// Glyph 16 x 12 and "Tune" in a 100 x 48 client at (10, 5): the Part's
// layout for the four layouts with margin and spacing -1, and with each
// given. The glyph's pixels and the returned text bounds agree.
TEST(ButtonGlyphTest, LayoutTable) {
    TButtonGlyph cache;
    TBitmap glyph;
    glyph.SetSize(16, 12);
    glyph.Canvas()->Brush()->SetColor(clBlue);
    glyph.Canvas()->FillRect(TRect(0, 0, 16, 12));
    glyph.Canvas()->SetPixels(0, 11, kKey);
    glyph.Changed();
    cache.SetGlyph(&glyph);
    TBitmap canvasBitmap;
    canvasBitmap.SetSize(140, 60);
    canvasBitmap.Canvas()->Font()->SetName("Arial");
    TCanvas* canvas = canvasBitmap.Canvas();
    canvas->Font()->SetColor(clBlack);
    RECT measured{0, 0, 1000, 0};
    DrawTextA(canvas->Handle(), "Tune", -1, &measured, DT_CALCRECT | DT_CENTER);
    const int tx = measured.right, ty = measured.bottom;
    const TRect client(10, 5, 110, 53);

    const TLayoutCase cases[] = {{blGlyphLeft, -1, -1},   {blGlyphRight, -1, -1}, {blGlyphTop, -1, -1},
                                 {blGlyphBottom, -1, -1}, {blGlyphLeft, 3, -1},   {blGlyphLeft, -1, 5},
                                 {blGlyphRight, 2, 7},    {blGlyphBottom, 4, 2}};
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + " margin " + std::to_string(c.margin) +
                     " spacing " + std::to_string(c.spacing));
        const bool across = c.layout == blGlyphLeft || c.layout == blGlyphRight;
        const int C = across ? 100 : 48, G = across ? 16 : 12, T = across ? tx : ty;
        int margin = c.margin, spacing = c.spacing;
        if (margin == -1 && spacing == -1)
            margin = spacing = (C - G - T) / 3;
        else if (margin == -1)
            margin = C / 2 - (G + spacing + T) / 2;
        else if (spacing == -1)
            spacing = (C - margin - G) / 2 - T / 2;
        int gx = 50 - 8, gy = 24 - 6, x = 50 - tx / 2, y = 24 - ty / 2;
        switch (c.layout) {
            case blGlyphLeft:
                gx = margin, x = margin + G + spacing;
                break;
            case blGlyphRight:
                gx = C - margin - G, x = gx - spacing - tx;
                break;
            case blGlyphTop:
                gy = margin, y = margin + G + spacing;
                break;
            case blGlyphBottom:
                gy = C - margin - G, y = gy - spacing - ty;
                break;
        }
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect(0, 0, 140, 60));
        const TRect text = cache.Draw(canvas, client, "Tune", c.layout, c.margin, c.spacing, bsUp);
        EXPECT_EQ(text, TRect(10 + x, 5 + y, 10 + x + tx, 5 + y + ty));
        const TPixelImage image = CaptureBitmap(&canvasBitmap);
        TRect blue(1000, 1000, -1, -1);
        for (int py = 0; py < 60; ++py)
            for (int px = 0; px < 140; ++px)
                if (image.At(px, py) == clBlue) {
                    blue.Left = std::min<int>(blue.Left, px), blue.Top = std::min<int>(blue.Top, py);
                    blue.Right = std::max<int>(blue.Right, px + 1),
                    blue.Bottom = std::max<int>(blue.Bottom, py + 1);
                }
        EXPECT_EQ(blue, TRect(10 + gx, 5 + gy, 10 + gx + 16, 5 + gy + 12)) << "glyph";
        // The caption's ink: every pixel but the paper and the glyph.
        TRect ink(1000, 1000, -1, -1);
        for (int py = 0; py < 60; ++py)
            for (int px = 0; px < 140; ++px) {
                const TColor p = image.At(px, py);
                if (p == clWhite || p == clBlue || p == kKey) continue;
                ink.Left = std::min<int>(ink.Left, px), ink.Top = std::min<int>(ink.Top, py);
                ink.Right = std::max<int>(ink.Right, px + 1), ink.Bottom = std::max<int>(ink.Bottom, py + 1);
            }
        ASSERT_LT(ink.Left, ink.Right) << "the caption is drawn";
        EXPECT_GE(ink.Left, text.Left);
        EXPECT_LE(ink.Right, text.Right + 1);
        EXPECT_GE(ink.Top, text.Top);
        EXPECT_LE(ink.Bottom, text.Bottom);
    }
}

// Each line is cut to the width and ended with "..." (at the last "..."
// alone); word wrap keeps the caption; at most 255 characters.
TEST(ButtonGlyphTest, TextFitting) {
    TButtonGlyph cache;
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    const AnsiString caption = "Tuning fork";
    const int full = canvas->TextWidth(caption);
    EXPECT_EQ(cache.FitText(canvas, caption, full), caption);
    const AnsiString cut = cache.FitText(canvas, caption, full - 1);
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(std::string(cut).substr(cut.size() - 3), "...");
    EXPECT_LE(canvas->TextWidth(cut), full - 1);
    // The longest such text: one more character would not fit.
    const std::string kept = std::string(cut).substr(0, cut.size() - 3);
    EXPECT_EQ(std::string(caption).substr(0, kept.size()), kept);
    EXPECT_GT(canvas->TextWidth(std::string(caption).substr(0, kept.size() + 1) + "..."), full - 1);
    EXPECT_EQ(cache.FitText(canvas, caption, 1), "...");

    const AnsiString twoLines = cache.FitText(canvas, "ab\r\nTuning fork  ", canvas->TextWidth("Tuning"));
    const std::string s = twoLines;
    ASSERT_EQ(s.substr(0, 4), "ab\r\n") << s;
    EXPECT_EQ(s.substr(s.size() - 3), "...");

    cache.WordWrap = true;
    EXPECT_EQ(cache.FitText(canvas, caption, 1), caption);
    EXPECT_EQ(cache.FitText(canvas, std::string(300, 'x'), 10000).size(), 255u);
}

// ---------------------------------------------------------------------------
// Form resource
// ---------------------------------------------------------------------------

class TRegionControlsForm : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TRegionControlsForm(TComponent* owner) : TForm(owner) {
        ReadFormResource(this, "TRegionControlsForm");
    }
};
const TClassInfo TRegionControlsForm::ClassInfo{"TRegionControlsForm", &TForm::ClassInfo};

// The stored region that mask2region made from the round mask by the
// controls' rule is the region the controls make from that mask; the
// button's properties and glyph come from the form.
TEST(RegionControlsForm, LoadsRegionsMadeAtBuildTime) {
    TRegionControlsForm form(nullptr);
    auto* shape = dynamic_cast<TepRegionGraphicControl*>(form.FindComponent("Shape"));
    auto* masked = dynamic_cast<TepRegionGraphicControl*>(form.FindComponent("Masked"));
    auto* round = dynamic_cast<TepRegionSpeedButton*>(form.FindComponent("Round"));
    ASSERT_TRUE(shape && masked && round);
    EXPECT_EQ(shape->Color(), clRed);
    EXPECT_EQ(masked->Color(), clWhite) << "left out of the form: the constructor's white";
    EXPECT_EQ(masked->Region(), nullptr) << "a stored mask is not scanned at run time";
    ASSERT_EQ(masked->Mask()->Width(), 60);

    TBitmap mask;
    mask.Assign(masked->Mask());
    masked->SetMask(&mask);
    ASSERT_NE(masked->Region(), nullptr);
    ASSERT_NE(shape->Region(), nullptr);
    EXPECT_TRUE(SameArea(shape->Region(), masked->Region()));
    EXPECT_TRUE(SameArea(round->Region(), masked->Region()));
    EXPECT_TRUE(SameArea(round->EdgeRegionA(), masked->Region()));
    EXPECT_FALSE(PtInRegion(shape->Region(), 1, 1)) << "round";

    EXPECT_TRUE(round->AllowAllUp());
    EXPECT_EQ(round->GroupIndex(), 2);
    EXPECT_TRUE(round->Down());
    EXPECT_EQ(round->Caption(), "&Go");
    EXPECT_TRUE(round->Flat());
    EXPECT_EQ(round->Glyph()->Width(), 64);
    EXPECT_EQ(round->NumGlyphs(), 4);
    EXPECT_EQ(round->GlyphPosX(), 6);
    EXPECT_EQ(round->GlyphPosY(), 4);
    EXPECT_EQ(round->Layout(), blGlyphTop);
    EXPECT_EQ(round->Margin(), 2);
    EXPECT_EQ(round->Spacing(), 1);
    EXPECT_EQ(round->Width(), 60);

    for (const char* bad : {"NumGlyphs = 0", "NumGlyphs = 5", "Margin = -2"}) {
        TForm other(nullptr);
        try {
            ReadFormText(&other,
                         std::string("object Main: TForm\n  object B: TepRegionSpeedButton\n    ") + bad +
                             "\n  end\nend\n",
                         "TForm");
            ADD_FAILURE() << bad << " accepted";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.Message).find(std::string(bad).substr(0, std::string(bad).find(' '))),
                      std::string::npos)
                << e.Message;
        }
    }
    // A text leaving the colour and the spacing out gets the constructor's values.
    TForm plain(nullptr);
    ReadFormText(&plain, "object Main: TForm\n  object B: TepRegionSpeedButton\n  end\nend\n", "TForm");
    auto* b = dynamic_cast<TepRegionSpeedButton*>(plain.FindComponent("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Spacing(), 4);
    EXPECT_EQ(b->Margin(), -1);
    EXPECT_EQ(b->Color(), clWhite);
}

}  // namespace
