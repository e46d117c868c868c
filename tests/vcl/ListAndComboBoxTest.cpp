// Owner-draw list and combo boxes on the system's windows: items kept
// before and across window re-creation, WM_DRAWITEM / WM_MEASUREITEM
// reflected to the control (OnDrawItem with index, rectangle and state),
// IntegralHeight, and the notifications (OnClick, OnDblClick, OnChange)
// that user actions raise while code assignments raise none.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/vcl/FormTestSupport.h"
#include "vcl/StdCtrls.h"

namespace {

// Unselected items are filled in this colour and the selected one in kSelected, so a pixel sampled
// from a captured window shows which state each item was drawn with.
const TColor kItem = RGB(0x20, 0xA0, 0x20);
const TColor kSelected = RGB(0xD0, 0x30, 0x30);

// Records every OnDrawItem call in order and counts the click, double-click and change events that
// the tests check; the fixture holds one per test, so every count starts at zero.
struct TDraws : TObject {
    struct Call {
        int index;
        TRect rect;
        TOwnerDrawState state;
    };
    // Fills the item in its own colour: one for the selected item.
    void Draw(TWinControl* control, int index, TRect rect, TOwnerDrawState state) {
        calls.push_back({index, rect, state});
        // The cast assumes that each control wired to Draw is a TCustomListControl, as the list
        // and combo boxes made here are.
        TCanvas* canvas = static_cast<TCustomListControl*>(control)->Canvas();
        canvas->Brush()->SetColor(state.Contains(odSelected) ? kSelected : kItem);
        canvas->FillRect(rect);
    }
    void Clicked(TObject*) { ++clicks; }
    void DoubleClicked(TObject*) { ++doubleClicks; }
    void Changed(TObject*) { ++changes; }
    // Searches from the newest call, so it returns the latest drawing of that item, such as the
    // one made after the window is re-created; it returns null if the item was never drawn.
    const Call* Last(int index) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->index == index) return &*it;
        return nullptr;
    }
    std::vector<Call> calls;
    int clicks = 0;
    int doubleClicks = 0;
    int changes = 0;
};

// The form is shared by the whole suite; each test makes its own controls, owned by that form, and
// a unique_ptr deletes them before the next test.
class OwnerDraw : public testing::Test {
protected:
    static void SetUpTestSuite() {
        form_ = NewTestForm(100, 560, 300, 160, clWhite);
        ShowAndPaint(form_);
    }
    static void TearDownTestSuite() {
        delete form_;
        form_ = nullptr;
    }
    // The selection is set before SetParent, while no window exists yet, so the tests see whether
    // it is carried into the new window; the handlers are also set first, and Update paints right
    // away, so draws are recorded before this returns.
    TCustomListBox* NewList() {
        auto* list = new TListBox(form_);
        list->SetBounds(10, 10, 120, 100);
        list->SetStyle(lbOwnerDrawFixed);
        list->SetItemHeight(17);
        for (const char* s : {"zero", "one", "two", "three"}) list->Items()->Add(s);
        list->SetItemIndex(1);  // before the window exists
        list->OnDrawItem = TDrawItemEvent::Of<&TDraws::Draw>(&draws_);
        list->OnClick = TNotifyEvent::Of<&TDraws::Clicked>(&draws_);
        list->OnDblClick = TNotifyEvent::Of<&TDraws::DoubleClicked>(&draws_);
        list->SetParent(form_);
        list->Update();
        return list;
    }
    // The style is set before the window exists, and no item is selected.
    TCustomComboBox* NewCombo(TComboBoxStyle style) {
        auto* combo = new TComboBox(form_);
        combo->SetBounds(150, 10, 100, 21);
        combo->SetStyle(style);
        combo->SetItemHeight(17);
        for (const char* s : {"red", "green", "blue"}) combo->Items()->Add(s);
        combo->OnDrawItem = TDrawItemEvent::Of<&TDraws::Draw>(&draws_);
        combo->OnChange = TNotifyEvent::Of<&TDraws::Changed>(&draws_);
        combo->SetParent(form_);
        combo->Update();
        return combo;
    }

    static TForm* form_;
    TDraws draws_;
};
TForm* OwnerDraw::form_ = nullptr;

TEST_F(OwnerDraw, ListDrawsItemsThroughOnDrawItemWithTheirStateAndHeight) {
    std::unique_ptr<TCustomListBox> list(NewList());
    ASSERT_TRUE(list->HandleAllocated());
    EXPECT_EQ(SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(list->ItemIndex(), 1);

    const TDraws::Call* zero = draws_.Last(0);
    const TDraws::Call* one = draws_.Last(1);
    ASSERT_TRUE(zero && one);
    // With an item height of 17, item 1 starts exactly where item 0 ends.
    EXPECT_EQ(zero->rect.Height(), 17);
    EXPECT_EQ(one->rect.Top, zero->rect.Bottom);
    EXPECT_FALSE(zero->state.Contains(odSelected));
    EXPECT_TRUE(one->state.Contains(odSelected));

    TPixelImage shot = CaptureWindow(list->Handle());
    // Top + 8 is close to the middle row of a 17-pixel item, away from its edges.
    EXPECT_TRUE(SameColor(shot.At(50, zero->rect.Top + 8), kItem));
    EXPECT_TRUE(SameColor(shot.At(50, one->rect.Top + 8), kSelected));
}

TEST_F(OwnerDraw, IntegralHeightMakesTheListAWholeNumberOfItemsHigh) {
    std::unique_ptr<TCustomListBox> list(NewList());
    list->SetHeight(100);
    list->SetIntegralHeight(true);
    // The list is shrunk until its client area holds only whole items, so its height falls below
    // the 100 that was asked for.
    EXPECT_EQ(list->ClientHeight() % 17, 0);
    EXPECT_LT(list->Height(), 100);
    list->SetIntegralHeight(false);
    list->SetHeight(100);
    EXPECT_EQ(list->Height(), 100);
}

TEST_F(OwnerDraw, RecreatedWindowKeepsItemsAndSelection) {
    std::unique_ptr<TCustomListBox> list(NewList());
    list->SetItemIndex(2);
    HWND before = list->Handle();
    list->SetItemHeight(20);  // makes the window again
    EXPECT_NE(list->Handle(), before);
    EXPECT_EQ(SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(list->Items()->Strings(3), "three");
    list->Update();
    ASSERT_NE(draws_.Last(0), nullptr);
    // Last finds the drawing made after the re-creation, which uses the new height of 20 and not
    // the old 17.
    EXPECT_EQ(draws_.Last(0)->rect.Height(), 20);

    std::unique_ptr<TCustomComboBox> combo(NewCombo(csDropDown));
    combo->SetItemIndex(2);
    // Changing the style re-creates the combo's window; its three items, the selection and the
    // text must survive.
    combo->SetStyle(csOwnerDrawFixed);
    EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "blue");
}

TEST_F(OwnerDraw, UserSelectionRaisesEventsAndCodeAssignmentNone) {
    std::unique_ptr<TCustomListBox> list(NewList());
    list->SetItemIndex(0);
    // Selecting an item from code has raised no OnClick.
    EXPECT_EQ(draws_.clicks, 0);
    TRect third = list->ItemRect(2);
    Click(list->Handle(), third.Left + 5, third.Top + 5);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(draws_.clicks, 1);
    // The double-click message and the button release that follows are what should raise
    // OnDblClick.
    SendMouse(list->Handle(), WM_LBUTTONDBLCLK, third.Left + 5, third.Top + 5, MK_LBUTTON);
    SendMouse(list->Handle(), WM_LBUTTONUP, third.Left + 5, third.Top + 5);
    EXPECT_EQ(draws_.doubleClicks, 1);

    std::unique_ptr<TCustomComboBox> combo(NewCombo(csOwnerDrawFixed));
    combo->SetItemIndex(0);
    EXPECT_EQ(draws_.changes, 0);
    combo->SetFocus();
    // The down arrow moves the selection from 0 to 1, as a user's key press would, and raises
    // OnChange once.
    SendMessageA(combo->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(draws_.changes, 1);
    EXPECT_EQ(combo->Text(), "green");
}

TEST_F(OwnerDraw, OwnerDrawnComboFieldFollowsTheItemHeight) {
    std::unique_ptr<TCustomComboBox> combo(NewCombo(csOwnerDrawFixed));
    combo->SetItemIndex(1);
    combo->Repaint();
    const TDraws::Call* field = draws_.Last(1);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->state.Contains(odComboBoxEdit));
    EXPECT_EQ(field->rect.Height(), 17);
    EXPECT_EQ(combo->Height(), 17 + 6) << "the field and the system's frame";
    // With an item height of 13, the combo becomes 13 + 6 = 19 high, while its items stay as they
    // were.
    combo->SetItemHeight(13);
    EXPECT_EQ(combo->Height(), 13 + 6);
    EXPECT_EQ(combo->Items()->Count(), 3);
}

}  // namespace
