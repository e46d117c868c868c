// Drag and drop and dock drags of controls on real windows, driven by real
// mouse and keyboard input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FormTestSupport.h"
#include "vcl/ExtCtrls.h"

namespace {

void SendButton(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(INPUT));
    PumpPending();
}

// Moves the real pointer to the client point of control, in steps, as a
// hand does.
void MoveTo(TControl* control, int x, int y) {
    const TPoint to = control->ClientToScreen(TPoint(x, y));
    POINT from;
    GetCursorPos(&from);
    for (int step = 1; step <= 4; ++step) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        const int sx = from.x + (to.X - from.x) * step / 4, sy = from.y + (to.Y - from.y) * step / 4;
        input.mi.dx = MulDiv(sx, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(sy, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        SendInput(1, &input, sizeof(INPUT));
        PumpPending();
    }
}

void PressEscape() {
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = VK_ESCAPE;
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    PumpPending();
}

// What the drag events report, one line each.
class TDragLog : public TObject {
public:
    void StartDrag(TObject* Sender, TDragObject*&) { Add("start " + NameOf(Sender)); }
    void DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        static const char* const states[] = {"enter", "leave", "move"};
        Overs.push_back(NameOf(Sender) + " " + states[State] + " " + NameOf(Source));
        LastOver = TPoint(X, Y);
        Accept = NameOf(Sender) != "Refuser";
    }
    void DragDrop(TObject* Sender, TObject* Source, int X, int Y) {
        Add("drop " + NameOf(Sender) + " " + NameOf(Source) + " " + Point(X, Y));
    }
    void EndDrag(TObject* Sender, TObject* Target, int X, int Y) {
        Add("end " + NameOf(Sender) + " " + NameOf(Target) + " " + Point(X, Y));
    }
    void StartDock(TObject* Sender, TDragDockObject*&) { Add("start dock " + NameOf(Sender)); }
    void EndDock(TObject* Sender, TObject* Target, int X, int Y) {
        Add("end dock " + NameOf(Sender) + " " + NameOf(Target) + " " + Point(X, Y));
    }

    // Ends the drag that is starting.
    void StartAndEnd(TObject* Sender, TDragObject*&) {
        Add("start " + NameOf(Sender));
        static_cast<TControl*>(Sender)->EndDrag(false);
    }
    // Frees the dragged control when the drag reaches the target.
    void FreeSource(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
        Accept = true;
        if (!SourceFreed) Source->Free();
        SourceFreed = true;
    }
    bool SourceFreed = false;

    std::vector<std::string> Lines;
    std::vector<std::string> Overs;
    TPoint LastOver;

private:
    static std::string NameOf(TObject* o) {
        auto* c = dynamic_cast<TComponent*>(o);
        return c ? std::string(c->Name()) : std::string("nil");
    }
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Add(const std::string& line) { Lines.push_back(line); }
};

class DragAndDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(NewTestForm(50, 50, 400, 200));
        form->SetName("Host");
        source = Panel("Source", 10, 10);
        target = Panel("Target", 150, 10);
        refuser = Panel("Refuser", 290, 10);
        source->SetDragMode(dmAutomatic);
        source->SetDragCursor(crHandPoint);
        source->OnStartDrag = TStartDragEvent::Of<&TDragLog::StartDrag>(&log);
        source->OnEndDrag = TEndDragEvent::Of<&TDragLog::EndDrag>(&log);
        for (TPanel* p : {target, refuser}) {
            p->OnDragOver = TDragOverEvent::Of<&TDragLog::DragOver>(&log);
            p->OnDragDrop = TDragDropEvent::Of<&TDragLog::DragDrop>(&log);
        }
        ShowAndPaint(form.get());
        SetForegroundWindow(form->Handle());
    }
    void TearDown() override {
        SetCursorPos(0, 0);
        if (source && source->Dragging()) source->EndDrag(false);
    }
    TPanel* Panel(const char* name, int left, int top) {
        auto* p = new TPanel(form.get());
        p->SetName(name);
        p->SetParent(form.get());
        p->SetBounds(left, top, 100, 80);
        return p;
    }
    // Presses the left button on the source's middle.
    void PressOnSource() {
        MoveTo(source, 50, 40);
        SendButton(MOUSEEVENTF_LEFTDOWN);
    }

    std::unique_ptr<TForm> form;
    TPanel* source = nullptr;
    TPanel* target = nullptr;
    TPanel* refuser = nullptr;
    TDragLog log;
};

}  // namespace

// An automatic drag from one control onto another that accepts it: the
// target hears it enter and move, shows the drag cursor, takes the drop at
// its own client point, and the source hears the end with that target.
TEST_F(DragAndDropTest, AutomaticDragDropsOnTheTarget) {
    PressOnSource();
    EXPECT_TRUE(source->Dragging());
    MoveTo(target, 30, 20);
    EXPECT_EQ(GetCursor(), SystemCursor(crHandPoint)) << "the drag cursor over a target that accepts";
    EXPECT_EQ(log.LastOver, TPoint(30, 20));
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_FALSE(source->Dragging());
    const std::vector<std::string> expected = {"start Source", "drop Target Source 30,20",
                                               "end Source Target 30,20"};
    EXPECT_EQ(log.Lines, expected);
    ASSERT_GE(log.Overs.size(), 2u);
    EXPECT_EQ(log.Overs.front(), "Target enter Source");
    EXPECT_EQ(log.Overs.back(), "Target move Source");
}

// A target that refuses, or none, takes no drop: the drag ends with no
// target, and the refusing control hears the drag leave.
TEST_F(DragAndDropTest, DropOnARefusingTargetOrNoneEndsWithNoTarget) {
    PressOnSource();
    MoveTo(refuser, 30, 20);
    EXPECT_EQ(GetCursor(), SystemCursor(crNoDrop));
    SendButton(MOUSEEVENTF_LEFTUP);
    std::vector<std::string> expected = {"start Source", "end Source nil 0,0"};
    EXPECT_EQ(log.Lines, expected);
    ASSERT_FALSE(log.Overs.empty());
    EXPECT_EQ(log.Overs.back(), "Refuser leave Source");

    log.Lines.clear();
    PressOnSource();
    MoveTo(form.get(), 200, 150);  // the form itself takes no drag
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(log.Lines, expected);
}

// Esc ends the drag with no target wherever it is; the release afterwards
// is an ordinary one.
TEST_F(DragAndDropTest, EscapeEndsTheDragWithNoTarget) {
    PressOnSource();
    MoveTo(target, 30, 20);
    PressEscape();
    EXPECT_FALSE(source->Dragging());
    SendButton(MOUSEEVENTF_LEFTUP);
    const std::vector<std::string> expected = {"start Source", "end Source nil 0,0"};
    EXPECT_EQ(log.Lines, expected);
    EXPECT_EQ(log.Overs.back(), "Target leave Source");
}

// A press that does not move past the threshold is no drag; a manual
// control drags only when the program begins it.
TEST_F(DragAndDropTest, ManualAndThresholdDrags) {
    PressOnSource();
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"start Source", "end Source nil 0,0"}));
    EXPECT_TRUE(log.Overs.empty());

    log.Lines.clear();
    source->SetDragMode(dmManual);
    PressOnSource();
    EXPECT_FALSE(source->Dragging()) << "a manual control does not drag by itself";
    source->BeginDrag(true);
    MoveTo(target, 5, 6);
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"start Source", "drop Target Source 5,6", "end Source Target 5,6"}));
}

// With dkDock the drag moves the control itself: dropped away from its
// parent it floats in a tool window of its own; dropped back onto the
// parent it docks there again.
TEST_F(DragAndDropTest, DockDragFloatsAndDocksAgain) {
    source->SetDragKind(dkDock);
    source->OnStartDock = TStartDockEvent::Of<&TDragLog::StartDock>(&log);
    source->OnEndDock = TEndDragEvent::Of<&TDragLog::EndDock>(&log);
    PressOnSource();
    MoveTo(form.get(), 150, 320);  // below the form
    SendButton(MOUSEEVENTF_LEFTUP);
    auto* floating = dynamic_cast<TCustomForm*>(source->Parent());
    ASSERT_NE(floating, nullptr);
    EXPECT_NE(floating, form.get()) << "a window of its own";
    EXPECT_TRUE(IsWindowVisible(floating->Handle()));
    EXPECT_TRUE(GetWindowLongA(floating->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    const TPoint grabbed = source->ClientToScreen(TPoint(50, 40));
    const TPoint dropped = form->ClientToScreen(TPoint(150, 320));
    EXPECT_EQ(grabbed, dropped) << "the control stays under the pointer where it was grabbed";
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"start dock Source", "end dock Source nil 0,0"}));

    const HWND floatWindow = floating->Handle();
    log.Lines.clear();
    MoveTo(source, 50, 40);
    SendButton(MOUSEEVENTF_LEFTDOWN);
    MoveTo(form.get(), 200, 100);
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(source->Parent(), form.get()) << "docked in its parent again";
    EXPECT_EQ(source->BoundsRect(), TRect(150, 60, 250, 140));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"start dock Source", "end dock Source Host 200,100"}));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(floatWindow); })) << "its window goes";
}

// Handlers may end the drag while it starts, or free the dragged control
// while it is dragged: the drag ends, and nothing of a freed control is
// touched (the memory is checked under the heap check).
TEST_F(DragAndDropTest, HandlersMayEndTheDragOrFreeTheSource) {
    source->OnStartDrag = TStartDragEvent::Of<&TDragLog::StartAndEnd>(&log);
    source->BeginDrag(true);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"start Source", "end Source nil 0,0"}));

    log.Lines.clear();
    source->OnStartDrag = TStartDragEvent::Of<&TDragLog::StartDrag>(&log);
    target->OnDragOver = TDragOverEvent::Of<&TDragLog::FreeSource>(&log);
    PressOnSource();
    MoveTo(target, 30, 20);
    MoveTo(target, 40, 30);
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(form->FindComponent("Source"), nullptr) << "freed by the handler";
    source = nullptr;
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"start Source"})) << "a freed control hears no end";
    // The next drag starts afresh.
    refuser->SetDragMode(dmAutomatic);
    MoveTo(refuser, 50, 40);
    SendButton(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(refuser->Dragging());
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_FALSE(refuser->Dragging());
}
