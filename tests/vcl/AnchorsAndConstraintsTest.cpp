// Anchors and size constraints of controls on real windows: a resize of the
// parent moves and stretches the anchored children, and every size a
// control takes stays within its constraints.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "FormTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormStreams.h"

// Rectangles in failure messages.
void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// Where a windowed control's window really is, in its parent's client area.
TRect WindowBounds(TWinControl* control) {
    RECT r;
    GetWindowRect(control->Handle(), &r);
    MapWindowPoints(nullptr, GetParent(control->Handle()), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The parent window resized from outside, as the user does it.
void ResizeWindow(TWinControl* control, int width, int height) {
    SetWindowPos(control->Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpPending();
}

class AnchorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(NewTestForm(40, 40, 300, 200));
        ShowAndPaint(form.get());
    }
    template <typename C>
    C* Place(int left, int top, int width, int height, TAnchors anchors) {
        auto* c = new C(form.get());
        c->SetParent(form.get());
        c->SetBounds(left, top, width, height);
        c->SetAnchors(anchors);
        return c;
    }
    std::unique_ptr<TForm> form;
};

}  // namespace

// Each anchoring against a resize of the parent by (+60, +40), and back.
TEST_F(AnchorsTest, ResizeMovesAndStretchesAnchoredControls) {
    struct Case {
        TAnchors Anchors;
        TRect Grown;  // the bounds once the parent is 60 wider and 40 higher
    };
    const Case cases[] = {
        {{akLeft, akTop}, TRect(10, 20, 60, 50)},
        {{akTop, akRight}, TRect(70, 20, 120, 50)},
        {{akLeft, akBottom}, TRect(10, 60, 60, 90)},
        {{akRight, akBottom}, TRect(70, 60, 120, 90)},
        {{akLeft, akTop, akRight, akBottom}, TRect(10, 20, 120, 90)},
        {{akLeft, akRight}, TRect(10, 40, 120, 70)},  // neither top nor bottom: the middle stays
        {{}, TRect(40, 40, 90, 70)},
    };
    for (const Case& c : cases) {
        TPanel* windowed = Place<TPanel>(10, 20, 50, 30, c.Anchors);
        TPaintBox* graphic = Place<TPaintBox>(10, 20, 50, 30, c.Anchors);
        ResizeWindow(form.get(), 360, 240);
        EXPECT_EQ(windowed->BoundsRect(), c.Grown) << "windowed, " << c.Anchors.Bits();
        EXPECT_EQ(WindowBounds(windowed), c.Grown) << "its window, " << c.Anchors.Bits();
        EXPECT_EQ(graphic->BoundsRect(), c.Grown) << "graphic, " << c.Anchors.Bits();
        // Back to the first size: back to the first bounds, without drift.
        ResizeWindow(form.get(), 300, 200);
        EXPECT_EQ(windowed->BoundsRect(), TRect(10, 20, 60, 50)) << c.Anchors.Bits();
        EXPECT_EQ(graphic->BoundsRect(), TRect(10, 20, 60, 50)) << c.Anchors.Bits();
        delete windowed;
        delete graphic;
    }
}

// A control moved by the program keeps its new distances to the sides.
TEST_F(AnchorsTest, MovedControlKeepsItsNewDistances) {
    TPanel* panel = Place<TPanel>(10, 20, 50, 30, {akTop, akRight});
    panel->SetLeft(200);
    ResizeWindow(form.get(), 350, 200);
    EXPECT_EQ(panel->Left(), 250);
}

// A stretched control stops at its constraints and takes up its anchoring
// again beyond them.
TEST_F(AnchorsTest, StretchStopsAtTheConstraints) {
    TPanel* panel = Place<TPanel>(10, 20, 100, 50, {akLeft, akTop, akRight, akBottom});
    panel->Constraints()->SetMaxWidth(130);
    panel->Constraints()->SetMinHeight(40);
    ResizeWindow(form.get(), 400, 200);
    EXPECT_EQ(panel->Width(), 130) << "at most MaxWidth";
    EXPECT_EQ(WindowBounds(panel).Width(), 130);
    ResizeWindow(form.get(), 300, 150);
    EXPECT_EQ(panel->Height(), 40) << "at least MinHeight";
    ResizeWindow(form.get(), 290, 200);
    EXPECT_EQ(panel->BoundsRect(), TRect(10, 20, 100, 70)) << "anchored again within the limits";
}

// Every way a size comes stays within the constraints: the program, an
// alignment, limits set later; a minimum above the maximum keeps the maximum.
TEST_F(AnchorsTest, ConstraintsBoundEverySize) {
    TPanel* panel = Place<TPanel>(0, 0, 100, 100, {akLeft, akTop});
    TSizeConstraints* limits = panel->Constraints();
    limits->SetMinWidth(60);
    limits->SetMaxHeight(80);
    EXPECT_EQ(panel->Height(), 80) << "a new limit applies at once";
    panel->SetBounds(0, 0, 20, 200);
    EXPECT_EQ(panel->BoundsRect(), TRect(0, 0, 60, 80));
    EXPECT_EQ(WindowBounds(panel), TRect(0, 0, 60, 80));

    panel->SetAlign(alClient);
    EXPECT_EQ(panel->Width(), 300) << "the width is free up from 60";
    EXPECT_EQ(panel->Height(), 80) << "alClient stops at MaxHeight";
    panel->SetAlign(alNone);

    limits->SetMaxWidth(40);
    EXPECT_EQ(limits->MinWidth(), 40) << "the maximum wins over a higher minimum";
    limits->SetMinWidth(90);
    EXPECT_EQ(limits->MinWidth(), 40);
    EXPECT_EQ(panel->Width(), 40);
    limits->SetMaxWidth(-3);
    EXPECT_EQ(limits->MaxWidth(), 0) << "negative is no limit";
}

// Limits and anchors read from a form text apply to the bounds it states,
// whatever the order of the lines.
TEST(AnchorsStream, FormLimitsApplyOnceRead) {
    std::unique_ptr<TForm> form(NewTestForm(40, 40, 300, 200));
    ReadFormText(form.get(),
                 "object AnchorForm: TForm\n"
                 "  object Panel1: TPanel\n"
                 "    Left = 10\n    Top = 10\n    Width = 500\n    Height = 10\n"
                 "    Anchors = [akLeft, akTop, akRight]\n"
                 "    Constraints.MaxWidth = 200\n    Constraints.MinHeight = 30\n"
                 "    Constraints.MinWidth = 250\n"
                 "  end\nend\n",
                 "AnchorForm");
    auto* panel = dynamic_cast<TPanel*>(form->FindComponent("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Constraints()->MinWidth(), 200);
    EXPECT_EQ(panel->BoundsRect(), TRect(10, 10, 210, 40));
    ShowAndPaint(form.get());
    ResizeWindow(form.get(), 250, 200);
    EXPECT_EQ(panel->Width(), 200) << "shrinking stops at the minimum";
}

// Controls read from a form text into a panel keep their distances to the
// panel's sides from the size its window is made with: the panel grown by
// 100 x 50 after the form is shown stretches and moves them at that first
// resize, and a control put into the shown panel by the program does too.
TEST(AnchorsStream, ControlsInAPanelFollowItsFirstResize) {
    std::unique_ptr<TForm> form(NewTestForm(40, 40, 400, 300));
    ReadFormText(form.get(),
                 "object AnchorForm: TForm\n"
                 "  object Holder: TPanel\n"
                 "    Left = 10\n    Top = 10\n    Width = 200\n    Height = 150\n"
                 "    object Stretched: TPanel\n"
                 "      Left = 10\n      Top = 20\n      Width = 100\n      Height = 60\n"
                 "      Anchors = [akLeft, akTop, akRight, akBottom]\n"
                 "    end\n"
                 "    object Corner: TPanel\n"
                 "      Left = 150\n      Top = 110\n      Width = 30\n      Height = 20\n"
                 "      Anchors = [akRight, akBottom]\n"
                 "    end\n"
                 "  end\nend\n",
                 "AnchorForm");
    auto* holder = dynamic_cast<TPanel*>(form->FindComponent("Holder"));
    auto* stretched = dynamic_cast<TPanel*>(form->FindComponent("Stretched"));
    auto* corner = dynamic_cast<TPanel*>(form->FindComponent("Corner"));
    ASSERT_TRUE(holder && stretched && corner);
    ShowAndPaint(form.get());
    auto* placed = new TPanel(form.get());
    placed->SetAnchors({akLeft, akTop, akRight});
    placed->SetBounds(5, 130, 40, 10);
    placed->SetParent(holder);

    ResizeWindow(holder, 300, 200);
    EXPECT_EQ(stretched->BoundsRect(), TRect(10, 20, 210, 130));
    EXPECT_EQ(WindowBounds(stretched), TRect(10, 20, 210, 130));
    EXPECT_EQ(corner->BoundsRect(), TRect(250, 160, 280, 180));
    EXPECT_EQ(WindowBounds(corner), TRect(250, 160, 280, 180));
    EXPECT_EQ(placed->BoundsRect(), TRect(5, 130, 145, 140));
    ResizeWindow(holder, 200, 150);
    EXPECT_EQ(stretched->BoundsRect(), TRect(10, 20, 110, 80));
    EXPECT_EQ(corner->BoundsRect(), TRect(150, 110, 180, 130));
    EXPECT_EQ(placed->BoundsRect(), TRect(5, 130, 45, 140));
}
