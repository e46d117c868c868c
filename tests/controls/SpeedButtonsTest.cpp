// The speed button: the state machine's cases as one table driven by real
// mouse messages (lone button, groups with and without AllowAllUp, dragging
// out and back, the inclusive release edge, disabled, double clicks), the
// content shift of FrameWidth 0 against Flat, the checkerboard and edges from
// pixels, the see-through tint, gradients too small to draw, the sounds'
// order, a group message from another family, the sounds freed on another
// form, and the type information.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ButtonPictures.h"
#include "ControlFormFixture.h"
#include "controls/LabelButtons.h"
#include "controls/SpeedButtons.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x604020);
constexpr TColor kFace = static_cast<TColor>(0x70A0C0);
constexpr TColor kText = static_cast<TColor>(0x0000FF);
constexpr TColor kPattern = static_cast<TColor>(0x00FFFF);
constexpr TColor kInner = static_cast<TColor>(0xF0F0F0);
constexpr TColor kOuter = static_cast<TColor>(0x202020);

// What the buttons and the players report, in order.
struct TJournal : TObject {
    std::string log;
    void Clicked(TObject*) { log += 'C'; }
    void DoubleClicked(TObject*) { log += 'D'; }
    void ClickSound(TObject*) { log += 'c'; }
    void ActiveSound(TObject*) { log += 'a'; }
};

class SpeedButtonsTest : public TFormFixture {
protected:
    SpeedButtonsTest() : TFormFixture(100, 100, 400, 200, kFormColor) {}

public:
    // A 40 x 30 button at (left, 20) of the form, reporting to the journal.
    TepSpeedButton* Button(int left, int group = 0, const char* caption = "") {
        auto* b = Place<TepSpeedButton>(left, 20, 40, 30);
        b->SetColor(kFace);
        b->Font()->SetColor(kText);
        b->SetCaption(caption);
        b->SetGroupIndex(group);
        b->OnClick = TNotifyEvent::Of<&TJournal::Clicked>(&journal);
        b->OnDblClick = TNotifyEvent::Of<&TJournal::DoubleClicked>(&journal);
        return b;
    }
    // Mouse messages to the form at a point of the button.
    void Mouse(TepSpeedButton* b, UINT message, int x, int y, WPARAM keys = 0) {
        SendMouse(form->Handle(), message, b->Left() + x, b->Top() + y, keys);
    }
    void ClickOn(TepSpeedButton* b) {
        Mouse(b, WM_MOUSEMOVE, 20, 15);
        Mouse(b, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
        Mouse(b, WM_LBUTTONUP, 20, 15);
    }

    TJournal journal;
};

// ---------------------------------------------------------------------------
// The state machine
// ---------------------------------------------------------------------------

// Each case drives buttons a and b (and, where the case says, a lone button
// c) and states what a ends with.
TEST_F(SpeedButtonsTest, StateMachineCases) {
    struct Case {
        const char* name;
        int group;
        bool allowAllUp;
        std::function<void(SpeedButtonsTest&, TepSpeedButton*, TepSpeedButton*)> drive;
        bool down;
        TButtonState state;
        const char* log;
    };
    using T = SpeedButtonsTest;
    const Case cases[] = {
        {"a lone button never stays down", 0, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             a->SetDown(true);
             t.ClickOn(a);
         },
         false, bsUp, "C"},
        {"a group member goes down on a click", 1, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) { t.ClickOn(a); }, true, bsExclusive, "C"},
        {"without AllowAllUp the held-down member stays down", 1, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.ClickOn(a);
             t.ClickOn(a);
         },
         true, bsExclusive, "CC"},
        {"another member brings it up", 1, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton* b) {
             t.ClickOn(a);
             t.ClickOn(b);
             EXPECT_TRUE(b->Down());
         },
         false, bsUp, "CC"},
        {"with AllowAllUp it comes up", 1, true,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.ClickOn(a);
             t.ClickOn(a);
         },
         false, bsUp, "CC"},
        {"dragged out and released outside: no click", 0, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.Mouse(a, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
             EXPECT_EQ(a->State(), bsDown);
             t.Mouse(a, WM_MOUSEMOVE, 60, 15, MK_LBUTTON);
             EXPECT_EQ(a->State(), bsUp);
             EXPECT_FALSE(a->Hot());
             t.Mouse(a, WM_LBUTTONUP, 60, 15);
         },
         false, bsUp, ""},
        {"dragged out and back: the release clicks", 1, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.Mouse(a, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
             t.Mouse(a, WM_MOUSEMOVE, 20, -5, MK_LBUTTON);
             EXPECT_EQ(a->State(), bsUp);
             t.Mouse(a, WM_MOUSEMOVE, 20, 15, MK_LBUTTON);
             EXPECT_EQ(a->State(), bsDown);
             EXPECT_TRUE(a->Hot());
             t.Mouse(a, WM_LBUTTONUP, 20, 15);
         },
         true, bsExclusive, "C"},
        {"the release at (ClientWidth, y) is inside", 0, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.Mouse(a, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
             t.Mouse(a, WM_LBUTTONUP, 40, 15);
             t.Mouse(a, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
             t.Mouse(a, WM_LBUTTONUP, 20, 30);
         },
         false, bsUp, "CC"},
        {"one pixel further is outside", 0, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.Mouse(a, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
             t.Mouse(a, WM_LBUTTONUP, 41, 15);
             t.Mouse(a, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
             t.Mouse(a, WM_LBUTTONUP, 20, 31);
         },
         false, bsUp, ""},
        {"a double click on a member put down by its first click", 1, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.ClickOn(a);
             t.Mouse(a, WM_LBUTTONDBLCLK, 20, 15, MK_LBUTTON);
             t.Mouse(a, WM_LBUTTONUP, 20, 15);
         },
         true, bsExclusive, "CDC"},
        {"a lone button raises no double click", 0, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.ClickOn(a);
             t.Mouse(a, WM_LBUTTONDBLCLK, 20, 15, MK_LBUTTON);
             t.Mouse(a, WM_LBUTTONUP, 20, 15);
         },
         false, bsUp, "CC"},
        {"disabled: no clicks, bsDisabled at the paint", 1, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             a->SetEnabled(false);
             t.ClickOn(a);
             PaintOf(a);
         },
         false, bsDisabled, ""},
        {"enabled again: held down again only if Down and grouped", 1, false,
         [](T& t, TepSpeedButton* a, TepSpeedButton*) {
             t.ClickOn(a);
             a->SetEnabled(false);
             PaintOf(a);
             EXPECT_EQ(a->State(), bsDisabled);
             a->SetEnabled(true);
             PaintOf(a);
         },
         true, bsExclusive, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.log.clear();
        auto* a = Button(20, c.group);
        auto* b = Button(100, c.group);
        a->SetAllowAllUp(c.allowAllUp);
        Show();
        EXPECT_EQ(b->AllowAllUp(), c.allowAllUp) << "the group shares AllowAllUp";
        c.drive(*this, a, b);
        EXPECT_EQ(a->Down(), c.down);
        EXPECT_EQ(a->State(), c.state);
        EXPECT_FALSE(a->Dragging());
        EXPECT_EQ(journal.log, c.log);
        delete a;
        delete b;
    }
}

// FrameWidth 0 on a button that is not flat: no edge and no content move
// when held down; a flat one moves its content by one pixel.
TEST_F(SpeedButtonsTest, ContentMovesOnlyWithAnEdgeOrFlat) {
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "FrameWidth 0");
        auto* b = Button(20, 1, "Wg");
        b->SetFlat(flat);
        b->SetAllowAllUp(true);
        const TRect area(0, 0, 40, 30);
        const TRect up = BoundsOf(CaptureBitmap(PaintOf(b).get()), area, kText);
        ASSERT_TRUE(Found(up));
        b->SetDown(true);
        const TPixelImage down = CaptureBitmap(PaintOf(b).get());
        const TRect moved = BoundsOf(down, area, kText);
        const int shift = flat ? 1 : 0;
        EXPECT_EQ(moved.Left, up.Left + shift);
        EXPECT_EQ(moved.Top, up.Top + shift);
        if (!flat) {
            EXPECT_NE(down.At(0, 0), kOuter) << "no edge";
        }
        delete b;
    }
}

// A held-down button that the pointer is not over shows a checkerboard of
// PatternColor and Color inside its edge; the edges of a flat button show
// raised while hot (or designed) and sunken while down.
TEST_F(SpeedButtonsTest, CheckerboardAndEdgesFromPixels) {
    auto* b = Button(20, 1);
    b->SetInnerColor(kInner);
    b->SetOuterColor(kOuter);
    b->PatternColor = kPattern;
    b->SetFrameWidth(2);
    b->SetDown(true);
    TPixelImage face = CaptureBitmap(PaintOf(b).get());
    EXPECT_EQ(face.At(0, 10), kOuter);
    EXPECT_EQ(face.At(1, 10), kOuter);
    EXPECT_EQ(face.At(39, 10), kInner);
    EXPECT_EQ(face.At(10, 29), kInner);
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 38; ++x)
            ASSERT_EQ(face.At(x, y), x % 2 == y % 2 ? kPattern : kFace) << x << ", " << y;

    // Flat: sunken while down, one pixel; raised while hot, none otherwise.
    auto* f = Button(100, 0);
    f->SetInnerColor(kInner);
    f->SetOuterColor(kOuter);
    f->SetFlat(true);
    Show();
    face = CaptureBitmap(PaintOf(f).get());
    EXPECT_EQ(face.At(0, 10), kFace);
    Mouse(f, WM_MOUSEMOVE, 20, 15);
    ASSERT_TRUE(f->Hot());
    face = CaptureBitmap(PaintOf(f).get());
    EXPECT_EQ(face.At(0, 10), kInner);
    EXPECT_EQ(face.At(39, 10), kOuter);
    EXPECT_EQ(face.At(1, 10), kFace);
    Mouse(f, WM_LBUTTONDOWN, 20, 15, MK_LBUTTON);
    face = CaptureBitmap(PaintOf(f).get());
    EXPECT_EQ(face.At(0, 10), kOuter);
    EXPECT_EQ(face.At(39, 10), kInner);
    Mouse(f, WM_LBUTTONUP, 20, 15);
    Mouse(f, WM_MOUSEMOVE, 300, 150);
    ASSERT_FALSE(f->Hot());
    // While designed, a flat button always shows its raised edge.
    f->SetDesigning(true);
    face = CaptureBitmap(PaintOf(f).get());
    EXPECT_EQ(face.At(0, 10), kInner);
    EXPECT_EQ(face.At(39, 10), kOuter);
}

// See-through: the picture behind tinted halfway towards Color, exactly.
TEST_F(SpeedButtonsTest, MiddleTransparentTintsThePictureBehind) {
    auto* b = Button(20, 0);
    b->SetColor(static_cast<TColor>(0xFF00FF));
    b->SetTransparent(true);
    b->SetMiddleTransparent(true);
    Show();
    // 0x604020 and 0xFF00FF, channel by channel, halved and truncated.
    EXPECT_EQ(CaptureBitmap(PaintOf(b).get()).At(20, 15), static_cast<TColor>(0xAF208F));
}

// Gradients on faces too small for them are left out: painting never raises.
// A face that fits shows one.
TEST_F(SpeedButtonsTest, GradientsTooSmallAreLeftOut) {
    const struct {
        TGradKind kind;
        int width, height;
        bool middle;
    } cases[] = {
        {gdRight, 1, 20, true},   {gdLeft, 1, 20, true},    {gdTop, 20, 1, true},
        {gdVCenter, 2, 20, true}, {gdHCenter, 20, 2, true}, {gdVCenter, 1, 20, false},
        {gdRight, 0, 20, false},  {gdBottom, 20, 0, false}, {gdHCenter, 20, 1, false},
    };
    auto* b = Button(20, 0);
    b->SetTransparent(true);
    b->SetGradEffect(true);
    b->SetGradColor(clBlack);
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        b->SetMiddleTransparent(c.middle);
        b->SetGradKind(c.kind);
        b->SetBounds(20, 20, c.width, c.height);
        EXPECT_NO_THROW(PaintOf(b));
    }
    b->SetTransparent(false);
    b->SetGradKind(gdRight);
    b->SetBounds(20, 20, 40, 30);
    const TPixelImage face = CaptureBitmap(PaintOf(b).get());
    EXPECT_NE(face.At(2, 15), face.At(37, 15)) << "a gradient across the face";
}

// ---------------------------------------------------------------------------
// Sounds, groups across families, references
// ---------------------------------------------------------------------------

// ClickSound plays before OnClick; ActiveSound once per entry, and again
// when a flat button's tracking after a click finds the pointer still over
// it.
TEST_F(SpeedButtonsTest, SoundOrder) {
    TepWavePlayer click(form), active(form);
    buttons::LoadTinyWave(&click);
    buttons::LoadTinyWave(&active);
    click.BeforePlay = TNotifyEvent::Of<&TJournal::ClickSound>(&journal);
    active.BeforePlay = TNotifyEvent::Of<&TJournal::ActiveSound>(&journal);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "not flat");
        journal.log.clear();
        auto* b = Button(20, 0);
        b->SetFlat(flat);
        b->SetClickSound(&click);
        b->SetActiveSound(&active);
        Show();
        // The real pointer rests on the button, as tracking reads it.
        const TPoint centre = b->ClientToScreen(TPoint(20, 15));
        SetCursorPos(centre.X, centre.Y);
        Mouse(b, WM_MOUSEMOVE, 20, 15);
        Mouse(b, WM_MOUSEMOVE, 22, 16);
        Mouse(b, WM_LBUTTONDOWN, 22, 16, MK_LBUTTON);
        Mouse(b, WM_LBUTTONUP, 22, 16);
        EXPECT_EQ(journal.log, flat ? "acCa" : "acC");
        Mouse(b, WM_MOUSEMOVE, 300, 150);
        Mouse(b, WM_MOUSEMOVE, 20, 15);
        EXPECT_EQ(journal.log, flat ? "acCaa" : "acCa");
        SetCursorPos(0, 0);
        delete b;
    }
}

// The group message of another family of buttons carries fields of its own:
// a held-down speed button ignores it.
TEST_F(SpeedButtonsTest, GroupMessageOfAnotherFamilyIsIgnored) {
    auto* a = Button(20, 3);
    a->SetDown(true);
    auto* other = Place<TepLabelButton>(100, 20, 40, 30);
    TMessage message{CM_BUTTONPRESSED, 3, reinterpret_cast<LPARAM>(other), 0};
    form->Broadcast(message);
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), bsExclusive);
    // A speed button of the group does bring it up.
    auto* b = Button(100, 3);
    b->SetDown(true);
    EXPECT_FALSE(a->Down());
}

// Players on another form are forgotten when they are destroyed.
TEST_F(SpeedButtonsTest, SoundsFreedOnAnotherForm) {
    auto* b = Button(20, 0);
    TForm other(nullptr);
    auto* click = new TepWavePlayer(&other);
    auto* active = new TepWavePlayer(&other);
    b->SetClickSound(click);
    b->SetActiveSound(active);
    delete click;
    EXPECT_EQ(b->ClickSound(), nullptr);
    EXPECT_EQ(b->ActiveSound(), active);
    delete active;
    EXPECT_EQ(b->ActiveSound(), nullptr);
    ClickOn(b);
}

// Values outside their ranges are refused and the old ones kept; an "&"
// accelerator clicks an enabled button.
TEST_F(SpeedButtonsTest, RangesAndAccelerator) {
    auto* b = Button(20, 0, "&Tune");
    for (int bad : {0, 5, -1}) {
        b->SetNumGlyphs(bad);
        EXPECT_EQ(b->NumGlyphs(), 1) << bad;
    }
    for (int bad : {-1, 256, 1000}) {
        b->SetFrameWidth(bad);
        EXPECT_EQ(b->FrameWidth(), 0) << bad;
    }
    b->SetMargin(-2);
    EXPECT_EQ(b->Margin(), -1);
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 't', 0), 1);
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 'u', 0), 0);
    b->SetEnabled(false);
    EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 't', 0), 0);
    EXPECT_EQ(journal.log, "C");
}

}  // namespace
