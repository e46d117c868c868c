// The window options of the common properties on real windows: the sunken
// edge (Ctl3D, ParentCtl3D), the input-method state (ImeMode, ImeName), and
// the list box's tab stops (TabWidth) and variable item heights
// (OnMeasureItem).
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it builds on.
#include <imm.h>

#include <memory>

#include "FormTestSupport.h"
#include "tests/support/Pixels.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

class WindowOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(NewTestForm(50, 50, 400, 300, clWhite));
        ShowAndPaint(form.get());
    }
    TListBox* List(TWinControl* parent, int left, int top) {
        auto* list = new TListBox(form.get());
        list->SetParent(parent);
        list->SetBounds(left, top, 150, 120);
        return list;
    }
    std::unique_ptr<TForm> form;
};

bool SunkenEdge(TWinControl* control) {
    return (GetWindowLongA(control->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

// Heights that differ per item.
class TItemHeights : public TObject {
public:
    void MeasureItem(TWinControl* Control, int Index, int& Height) {
        Asked = Control;
        Height = 12 + 3 * Index;
    }
    TWinControl* Asked = nullptr;
};

}  // namespace

// A list box's single border is sunken with Ctl3D and flat without; the
// value comes from the parent until the control sets its own.
TEST_F(WindowOptionsTest, Ctl3DGivesTheSunkenEdgeAndFollowsTheParent) {
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 200, 200);
    TListBox* list = List(panel, 10, 10);
    EXPECT_TRUE(list->Ctl3D());
    EXPECT_TRUE(SunkenEdge(list));

    panel->SetCtl3D(false);
    EXPECT_FALSE(list->Ctl3D()) << "taken from the parent";
    EXPECT_TRUE(list->ParentCtl3D());
    EXPECT_FALSE(SunkenEdge(list));
    EXPECT_TRUE(GetWindowLongA(list->Handle(), GWL_STYLE) & WS_BORDER) << "a flat border instead";

    list->SetCtl3D(true);
    EXPECT_FALSE(list->ParentCtl3D()) << "its own from now on";
    EXPECT_TRUE(SunkenEdge(list));
    panel->SetCtl3D(true);
    panel->SetCtl3D(false);
    EXPECT_TRUE(list->Ctl3D());

    TListBox* late = List(form.get(), 220, 10);
    late->SetParent(panel);
    EXPECT_FALSE(late->Ctl3D()) << "a control put in the panel takes its value";
}

// Tab stops in dialog units: a wider TabWidth puts the text after a tab
// further right; 0 is the system's stops.
TEST_F(WindowOptionsTest, TabWidthSetsTheTabStops) {
    TListBox* list = List(form.get(), 10, 10);
    list->SetColor(clWhite);
    list->Items()->Add("\tW");
    auto textStart = [&] {
        list->Invalidate();
        UpdateWindow(list->Handle());
        const TRect item = list->ItemRect(0);
        return InkBounds(CaptureWindow(list->Handle(), item), clWhite, 60).Left;
    };
    const int system = textStart();
    list->SetTabWidth(8);
    const int narrow = textStart();
    list->SetTabWidth(64);
    const int wide = textStart();
    EXPECT_LT(narrow, system) << "8 units is closer than the system's 32";
    EXPECT_GT(wide, system) << "64 units is further";
    list->SetTabWidth(0);
    EXPECT_EQ(textStart(), system);
    list->SetTabWidth(-4);
    EXPECT_EQ(list->TabWidth(), 0);
}

// A variable owner-draw list asks OnMeasureItem for each item's height; a
// fixed one does not.
TEST_F(WindowOptionsTest, MeasureItemGivesVariableHeights) {
    TItemHeights heights;
    TListBox* list = List(form.get(), 10, 10);
    list->OnMeasureItem = TMeasureItemEvent::Of<&TItemHeights::MeasureItem>(&heights);
    list->SetStyle(lbOwnerDrawVariable);
    for (const char* item : {"one", "two", "three"}) list->Items()->Add(item);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SendMessageA(list->Handle(), LB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0), 12 + 3 * i) << i;
    EXPECT_EQ(heights.Asked, list);

    TItemHeights fixedHeights;
    TListBox* fixed = List(form.get(), 200, 10);
    fixed->OnMeasureItem = TMeasureItemEvent::Of<&TItemHeights::MeasureItem>(&fixedHeights);
    fixed->SetStyle(lbOwnerDrawFixed);
    fixed->SetItemHeight(20);
    fixed->Items()->Add("one");
    fixed->Items()->Add("two");
    EXPECT_EQ(SendMessageA(fixed->Handle(), LB_GETITEMHEIGHT, 1, 0), 20);
    EXPECT_EQ(fixedHeights.Asked, nullptr);
}

// The input method follows ImeMode when the control takes the focus:
// imDisable detaches it, imClose and imOpen close and open it; an ImeName
// that no layout has changes nothing.
TEST_F(WindowOptionsTest, ImeModeAppliesOnFocus) {
    TListBox* list = List(form.get(), 10, 10);
    TListBox* other = List(form.get(), 200, 10);
    SetForegroundWindow(form->Handle());
    auto focusList = [&] {
        other->SetFocus();
        list->SetFocus();
        PumpPending();
    };
    auto openStatus = [&] {
        HIMC context = ImmGetContext(list->Handle());
        if (!context) return -1;
        const int open = ImmGetOpenStatus(context) ? 1 : 0;
        ImmReleaseContext(list->Handle(), context);
        return open;
    };
    ASSERT_NE(openStatus(), -1) << "the system gives the window an input context";

    list->SetImeMode(imOpen);
    focusList();
    EXPECT_EQ(openStatus(), 1);
    list->SetImeMode(imClose);
    focusList();
    EXPECT_EQ(openStatus(), 0);
    list->SetImeMode(imDisable);
    focusList();
    EXPECT_EQ(openStatus(), -1) << "detached";
    list->SetImeMode(imDontCare);
    focusList();
    EXPECT_NE(openStatus(), -1) << "attached again";

    const HKL before = GetKeyboardLayout(0);
    list->SetImeName("No Such Input Method");
    focusList();
    EXPECT_EQ(GetKeyboardLayout(0), before);
}
