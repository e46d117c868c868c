// Pop-up menus on real windows: a right click or the menu key shows the
// control's menu, or its parent's, after OnContextPopup; a click on an item
// calls its OnClick; and menus read from form texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FormTestSupport.h"
#include "tests/support/Input.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormStreams.h"
#include "vcl/PopupMenus.h"

namespace {

// An item as the open menu shows it.
struct TShownItem {
    std::string Text;
    UINT State;
};

// Watches for the menu that a right click opens inside the system's menu
// loop: once it shows, records its items and then clicks item Choose with
// real mouse input (or, with Choose -1, closes the menu). A menu still open
// after many ticks is closed, so that no test waits on it.
class TMenuWatch {
public:
    explicit TMenuWatch(int choose) : choose_(choose) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 50, &TMenuWatch::Tick);
    }
    ~TMenuWatch() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Shown() const { return !items_.empty(); }
    const std::vector<TShownItem>& Items() const { return items_; }
    // Where the menu showed, in screen coordinates.
    POINT At() const { return at_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_) current_->Step();
    }
    void Step() {
        HWND window = VisibleThreadWindow("#32768");
        if (!window) return;
        auto menu = reinterpret_cast<HMENU>(SendMessageA(window, MN_GETHMENU, 0, 0));
        if (items_.empty() && menu) {
            RECT frame;
            GetWindowRect(window, &frame);
            at_ = POINT{frame.left, frame.top};
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char text[128] = {};
                GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                items_.push_back({text, GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION)});
            }
        }
        if (++ticks_ > 40 || choose_ < 0 || clicked_) {
            EndMenu();
            return;
        }
        RECT r;
        if (!menu || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(choose_), &r)) return;
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, click, sizeof(INPUT));
        clicked_ = true;
    }

    static TMenuWatch* current_;
    int choose_;
    UINT_PTR timer_ = 0;
    int ticks_ = 0;
    bool clicked_ = false;
    std::vector<TShownItem> items_;
    POINT at_{};
};
TMenuWatch* TMenuWatch::current_ = nullptr;

// A right click at the client point of window with real input.
void RightClick(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, click, sizeof(INPUT));
}

// Records the context requests and the item clicks.
class TRecorder : public TObject {
public:
    void ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled) {
        Requests.push_back({Sender, MousePos});
        Handled = HandleRequests;
    }
    void ItemClick(TObject* Sender) { Clicked.push_back(Sender); }

    struct Request {
        TObject* Sender;
        TPoint MousePos;
    };
    std::vector<Request> Requests;
    std::vector<TObject*> Clicked;
    bool HandleRequests = false;
};

class PopupMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(NewTestForm(60, 60, 300, 200));
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(10, 10, 120, 80);
        box = new TPaintBox(form.get());
        box->SetParent(form.get());
        box->SetBounds(150, 10, 100, 80);
        menu = new TPopupMenu(form.get());
        const char* const captions[] = {"Open", "-", "Sorted", "Locked"};
        for (const char* caption : captions) {
            auto* item = new TMenuItem(form.get());
            item->SetCaption(caption);
            item->OnClick = TNotifyEvent::Of<&TRecorder::ItemClick>(&recorder);
            menu->Items()->Add(item);
            items.push_back(item);
        }
        items[0]->SetShortCut(scCtrl | 'O');
        items[2]->SetChecked(true);
        items[3]->SetEnabled(false);
        ShowAndPaint(form.get());
        SetForegroundWindow(form->Handle());
    }
    void TearDown() override { SetCursorPos(0, 0); }

    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TPaintBox* box = nullptr;
    TPopupMenu* menu = nullptr;
    std::vector<TMenuItem*> items;
    TRecorder recorder;
};

}  // namespace

// A right click on a control with a menu shows it, items as set; a click on
// an item calls that item's OnClick.
TEST_F(PopupMenusTest, RightClickShowsTheMenuAndAnItemClickCallsItsOnClick) {
    panel->SetPopupMenu(menu);
    TMenuWatch watch(2);
    RightClick(form->Handle(), 40, 50);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Clicked.empty(); })) << "shown: " << watch.Shown();
    ASSERT_EQ(recorder.Clicked.size(), 1u);
    EXPECT_EQ(recorder.Clicked[0], items[2]);
    EXPECT_EQ(menu->PopupComponent(), panel);
    ASSERT_EQ(watch.Items().size(), 4u);
    EXPECT_EQ(watch.Items()[0].Text, "Open\tCtrl+O");
    EXPECT_TRUE(watch.Items()[1].State & MF_SEPARATOR);
    EXPECT_TRUE(watch.Items()[2].State & MF_CHECKED);
    EXPECT_TRUE(watch.Items()[3].State & MF_GRAYED);
    POINT click{40, 50};
    ClientToScreen(form->Handle(), &click);
    EXPECT_EQ(watch.At().x, click.x) << "at the pointer";
    EXPECT_EQ(watch.At().y, click.y);
}

// A graphic control without a menu shows its parent's, after its own
// OnContextPopup and the parent's, with the pointer in each one's client
// coordinates.
TEST_F(PopupMenusTest, ControlWithoutMenuShowsItsParentsAfterOnContextPopup) {
    form->SetPopupMenu(menu);
    box->OnContextPopup = TContextPopupEvent::Of<&TRecorder::ContextPopup>(&recorder);
    form->OnContextPopup = TContextPopupEvent::Of<&TRecorder::ContextPopup>(&recorder);
    TMenuWatch watch(0);
    RightClick(form->Handle(), 170, 30);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Clicked.empty(); })) << "shown: " << watch.Shown();
    EXPECT_EQ(recorder.Clicked[0], items[0]);
    EXPECT_EQ(menu->PopupComponent(), form.get());
    ASSERT_EQ(recorder.Requests.size(), 2u);
    EXPECT_EQ(recorder.Requests[0].Sender, box);
    EXPECT_EQ(recorder.Requests[0].MousePos, TPoint(20, 20));
    EXPECT_EQ(recorder.Requests[1].Sender, form.get());
    EXPECT_EQ(recorder.Requests[1].MousePos, TPoint(170, 30));
}

// OnContextPopup may handle the request itself: no menu shows.
TEST_F(PopupMenusTest, HandledRequestShowsNoMenu) {
    box->SetPopupMenu(menu);
    box->OnContextPopup = TContextPopupEvent::Of<&TRecorder::ContextPopup>(&recorder);
    recorder.HandleRequests = true;
    TMenuWatch watch(-1);
    RightClick(form->Handle(), 170, 30);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Requests.empty(); }));
    PumpFor(300);
    EXPECT_FALSE(watch.Shown());
    EXPECT_TRUE(recorder.Clicked.empty());
}

// The menu key shows the focused control's menu at its middle, with the
// pointer position (-1, -1) for OnContextPopup.
TEST_F(PopupMenusTest, MenuKeyShowsTheMenu) {
    panel->SetPopupMenu(menu);
    panel->OnContextPopup = TContextPopupEvent::Of<&TRecorder::ContextPopup>(&recorder);
    TMenuWatch watch(0);
    PressKey(panel->Handle(), VK_APPS);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Clicked.empty(); })) << "shown: " << watch.Shown();
    ASSERT_EQ(recorder.Requests.size(), 1u);
    EXPECT_EQ(recorder.Requests[0].MousePos, TPoint(-1, -1));
    POINT middle{panel->ClientWidth() / 2, panel->ClientHeight() / 2};
    ClientToScreen(panel->Handle(), &middle);
    EXPECT_EQ(watch.At().x, middle.x);
    EXPECT_EQ(watch.At().y, middle.y);
}

namespace {

class TMenuForm : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TMenuForm(TComponent* AOwner) : TForm(AOwner) {}
    void OpenClick(TObject* Sender) { Clicked = Sender; }
    TObject* Clicked = nullptr;

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TMenuForm> p(info);
        p.Method<&TMenuForm::OpenClick>("OpenClick");
    }
};
const TClassInfo TMenuForm::ClassInfo{"TMenuForm", &TForm::ClassInfo, VirtualCreate<TMenuForm>,
                                      &TMenuForm::Publish};

}  // namespace

// A menu with its items and a submenu read from a form text, referred to by
// name; an item outside a menu is refused.
TEST(PopupMenusStream, MenuReadsWithItemsAndSubmenu) {
    TMenuForm form(nullptr);
    ReadFormText(
        &form,
        "object MenuForm: TMenuForm\n"
        "  object Menu: TPopupMenu\n"
        "    object Open: TMenuItem\n      Caption = 'Open'\n      ShortCut = 16463\n"
        "      OnClick = OpenClick\n    end\n"
        "    object Line: TMenuItem\n      Caption = '-'\n    end\n"
        "    object More: TMenuItem\n      Caption = 'More'\n"
        "      object Sorted: TMenuItem\n        Caption = 'Sorted'\n        Checked = True\n      end\n"
        "      object Locked: TMenuItem\n        Caption = 'Locked'\n        Enabled = False\n      end\n"
        "    end\n"
        "  end\n"
        "  object Panel: TPanel\n    PopupMenu = Menu\n  end\n"
        "end\n",
        "MenuForm");
    auto* menu = dynamic_cast<TPopupMenu*>(form.FindComponent("Menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(dynamic_cast<TPanel*>(form.FindComponent("Panel"))->PopupMenu(), menu);
    TMenuItem* root = menu->Items();
    ASSERT_EQ(root->Count(), 3);
    EXPECT_EQ(root->Items(0)->Caption(), "Open");
    EXPECT_EQ(ShortCutToText(root->Items(0)->ShortCut()), "Ctrl+O");
    EXPECT_TRUE(root->Items(1)->IsLine());
    ASSERT_EQ(root->Items(2)->Count(), 2);
    EXPECT_TRUE(root->Items(2)->Items(0)->Checked());
    EXPECT_FALSE(root->Items(2)->Items(1)->Enabled());
    root->Items(0)->Click();
    EXPECT_EQ(form.Clicked, root->Items(0));
    // An item freed leaves its menu.
    delete root->Items(2)->Items(1);
    EXPECT_EQ(root->Items(2)->Count(), 1);

    TMenuForm bad(nullptr);
    std::string message;
    try {
        ReadFormText(&bad, "object MenuForm: TMenuForm\n  object Stray: TMenuItem\n  end\nend\n", "MenuForm");
    } catch (const EReadError& e) {
        message = e.Message;
    }
    EXPECT_NE(message.find("cannot hold the menu item Stray"), std::string::npos) << message;
}

TEST(PopupMenusStream, ShortCutTexts) {
    EXPECT_EQ(ShortCutToText(0), "");
    EXPECT_EQ(ShortCutToText(scShift | VK_F10), "Shift+F10");
    EXPECT_EQ(ShortCutToText(scCtrl | scAlt | VK_DELETE), "Ctrl+Alt+Del");
    EXPECT_EQ(ShortCutToText('7'), "7");
}
