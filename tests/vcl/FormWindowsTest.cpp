// The windows behind the controls: a component may hook a form's window
// procedure with MakeObjectInstance and the form keeps working through it;
// the form's window is never made again (border changes apply in place);
// aligned children follow their parent; the cursor comes from the control
// under the mouse; the application's loop serves Synchronize and may be
// entered again from a handler.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "tests/vcl/FormTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Threads.h"

namespace {

// Hooks a window as the region component does: swallows WM_ERASEBKGND,
// passes everything else on, and unhooks itself when the window goes.
class THook : public TObject {
public:
    explicit THook(HWND wnd) : wnd_(wnd) {
        instance_ = MakeObjectInstance(TWndMethod::Of<&THook::WndProc>(this));
        old_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(wnd, GWLP_WNDPROC));
        SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(instance_));
    }
    ~THook() override { FreeObjectInstance(instance_); }
    void WndProc(TMessage& m) {
        seen.push_back(m.Msg);
        if (m.Msg == WM_ERASEBKGND) {
            m.Result = 0;
            return;
        }
        if (m.Msg == WM_DESTROY) {
            SetWindowLongPtrA(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
            unhooked = true;
        }
        m.Result = CallWindowProcA(old_, wnd_, m.Msg, m.WParam, m.LParam);
    }
    WNDPROC Instance() const { return instance_; }
    std::vector<UINT> seen;
    bool unhooked = false;

private:
    HWND wnd_;
    WNDPROC instance_;
    WNDPROC old_;
};

// Counts what reaches the form's own handling.
class TWatchedForm : public TForm {
public:
    explicit TWatchedForm(TComponent* owner) : TForm(owner) {
        OnClose = TCloseEvent::Of<&TWatchedForm::Closing>(this);
    }
    void Dispatch(TMessage& m) override {
        if (m.Msg == WM_ERASEBKGND) ++erases;
        TForm::Dispatch(m);
    }
    void Closing(TObject*, TCloseAction& action) {
        ++closes;
        action = caNone;
    }
    int erases = 0;
    int closes = 0;
};

TEST(Windows, HookedFormKeepsItsObjectAndItsWindow) {
    auto* form = new TWatchedForm(Application);
    form->SetBounds(50, 50, 100, 80);
    HWND wnd = form->Handle();
    THook hook(wnd);

    SendMessageA(wnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(form->closes, 1) << "the form still finds itself behind the hook";
    HDC dc = GetDC(wnd);
    SendMessageA(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(wnd, dc);
    EXPECT_EQ(form->erases, 0);

    // Border changes apply to the same window, under the same hook.
    form->SetBorderStyle(bsSingle);
    form->RecreateWnd();
    EXPECT_EQ(form->Handle(), wnd);
    EXPECT_EQ(GetWindowLongPtrA(wnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(hook.Instance()));
    EXPECT_TRUE(GetWindowLongA(wnd, GWL_STYLE) & WS_CAPTION);
    form->SetBorderStyle(bsNone);
    EXPECT_FALSE(GetWindowLongA(wnd, GWL_STYLE) & WS_CAPTION);

    delete form;
    EXPECT_TRUE(hook.unhooked) << "the window's end passes through the hook";
}

// The window-to-control lookup: every thread finds a control by its
// window; a window that is not a control's, or that is gone by whatever
// hand, finds none.
TEST(Windows, ControlIsFoundByItsWindowUntilTheWindowGoes) {
    std::unique_ptr<TForm> form(NewTestForm(50, 50, 200, 150));
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(10, 10, 50, 40);
    HWND formWindow = form->Handle();
    HWND panelWindow = panel->Handle();
    EXPECT_EQ(FindControl(formWindow), form.get());
    EXPECT_EQ(FindControl(panelWindow), panel);

    TWinControl* foundElsewhere = nullptr;
    std::thread([&] { foundElsewhere = FindControl(panelWindow); }).join();
    EXPECT_EQ(foundElsewhere, panel) << "another thread finds it as well";

    HWND plain =
        CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, formWindow, nullptr, nullptr, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(FindControl(plain), nullptr);
    DestroyWindow(plain);

    // Destroyed by another hand than the control's.
    DestroyWindow(panelWindow);
    EXPECT_FALSE(panel->HandleAllocated());
    EXPECT_EQ(FindControl(panelWindow), nullptr);
    // A new window of the same control is found; the old one still is not.
    HWND again = panel->Handle();
    EXPECT_EQ(FindControl(again), panel);
    if (again != panelWindow) {
        EXPECT_EQ(FindControl(panelWindow), nullptr);
    }

    form.reset();
    EXPECT_EQ(FindControl(formWindow), nullptr);
    EXPECT_EQ(FindControl(again), nullptr);
}

TEST(Windows, AlignedChildrenFillWhatTheirParentLeavesThem) {
    std::unique_ptr<TForm> form(NewTestForm(50, 50, 200, 150));
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 100, 100);
    panel->SetBorderWidth(3);
    panel->SetBevelOuter(bvRaised);  // one pixel of bevel
    auto* top = new TPanel(form.get());
    top->SetHeight(20);
    top->SetAlign(alTop);
    top->SetParent(panel);
    auto* client = new TPanel(form.get());
    client->SetAlign(alClient);
    client->SetParent(panel);
    form->HandleNeeded();
    panel->HandleNeeded();

    EXPECT_EQ(top->BoundsRect(), TRect(4, 4, 96, 24));
    EXPECT_EQ(client->BoundsRect(), TRect(4, 24, 96, 96));
    panel->SetBounds(0, 0, 160, 120);
    EXPECT_EQ(client->BoundsRect(), TRect(4, 24, 156, 116));

    // Resizing an aligned child that has its window moves its siblings.
    top->HandleNeeded();
    client->HandleNeeded();
    top->SetHeight(40);
    EXPECT_EQ(top->BoundsRect(), TRect(4, 4, 156, 44));
    EXPECT_EQ(client->BoundsRect(), TRect(4, 44, 156, 116));
    RECT r;
    GetWindowRect(client->Handle(), &r);
    MapWindowPoints(nullptr, panel->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(TRect(r), TRect(4, 44, 156, 116)) << "the window itself moved";
}

TEST(Windows, CursorComesFromTheControlUnderTheMouse) {
    std::unique_ptr<TForm> form(NewTestForm(300, 50, 120, 80));
    auto* box = new TPaintBox(form.get());
    box->SetBounds(0, 0, 60, 80);
    box->SetCursor(crHandPoint);
    box->SetParent(form.get());
    ShowAndPaint(form.get());
    POINT p{10, 10};
    ClientToScreen(form->Handle(), &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));

    Screen->SetCursor(crHourGlass);  // the program's cursor wins
    SendMessageA(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    Screen->SetCursor(crDefault);
    form->Hide();
}

class TSyncWorker : public TThread {
public:
    TSyncWorker() : TThread(true) {}
    int calls = 0;

protected:
    void Execute() override {
        for (int i = 0; i < 3; ++i) Synchronize([this] { ++calls; });
    }
};

TEST(Windows, ProcessMessagesServesSynchronizeAndMayBeEnteredAgain) {
    std::unique_ptr<TSyncWorker> worker(new TSyncWorker);
    worker->Resume();
    EXPECT_TRUE(PumpUntil([&] { return worker->calls == 3; }, 3000));
    worker->WaitFor();

    // A handler that runs the loop itself while the loop runs it.
    struct TNested : TObject {
        void Tick(TObject* sender) {
            auto* timer = static_cast<TTimer*>(sender);
            if (++depth == 1) {
                Application->ProcessMessages();
                innerReturned = true;
            }
            --depth;
            timer->SetEnabled(false);
        }
        int depth = 0;
        bool innerReturned = false;
    } nested;
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.SetOnTimer(TNotifyEvent::Of<&TNested::Tick>(&nested));
    EXPECT_TRUE(PumpUntil([&] { return nested.innerReturned; }));
}

}  // namespace
