// Every control class that the class registry lists, under hostile handlers
// and a hostile window: a control that its own handler frees touches
// nothing of itself afterwards, whichever way the event came (mouse,
// keyboard, focus, timer, dialog, property change, message; the control is
// made and freed under a freed-memory watch, tests/support/FreedMemory, so a
// use after free faults every time), and a press whose capture another
// window takes ends without a click.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlFormFixture.h"
#include "controls/GroupBoxes.h"
#include "controls/RunningLabel.h"
#include "controls/SimpleControls.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/Input.h"
#include "tests/support/TopWindows.h"
#include "tests/support/Wait.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// Published OnClick handlers that a press does not raise: the list and
// combo boxes click on a choice from their lists.
const char* const NotClickedByPress[] = {"TFlatComboBox", "TepListBox", "TepComboBox", "TListBox",
                                         "TComboBox"};

bool ClickedByPress(TClass cls) {
    for (const char* name : NotClickedByPress)
        if (SameText(cls->Name, name)) return false;
    return true;
}

// Events raised while a control paints, which may not free it.
bool IsPaintEvent(const TPropInfo* event) {
    for (const char* name : {"OnPaint", "OnDrawItem", "OnDrawPoints", "OnMeasureItem"})
        if (SameText(event->Name, name)) return true;
    return false;
}

// Published events that no way in this test raises, with why.
const struct {
    const char* Class;
    const char* Event;
} NotRaisedHere[] = {
    // The system's combo box of a drop-down list style takes no double
    // clicks; the slider has none (a second click is another press).
    {"TCustomComboBox", "OnDblClick"},
    {"TepBMPSlider", "OnDblClick"},
    // The colour button's press runs its dialog instead.
    {"TepColorButton", "OnMouseDown"},
};

bool RaisedHere(TClass cls, const TPropInfo* event) {
    for (const auto& n : NotRaisedHere)
        if (cls->InheritsFrom(n.Class) && SameText(event->Name, n.Event)) return false;
    return true;
}

// Handlers that free the control that raised them, one per event signature.
class THostileHandlers : public TObject {
public:
    void FreeSender(TObject* Sender) {
        ++Fired;
        Sender->Free();
    }
    void OnMouse(TObject* Sender, TMouseButton, TShiftState, int, int) { FreeSender(Sender); }
    void OnMouseMove(TObject* Sender, TShiftState, int, int) { FreeSender(Sender); }
    void OnKey(TObject* Sender, WORD&, TShiftState) { FreeSender(Sender); }
    void OnKeyPress(TObject* Sender, char&) { FreeSender(Sender); }

    // A freeing handler for event, or one unassigned for a signature the
    // test does not know.
    TMethod For(const TPropInfo* event) {
        const std::type_info& s = *event->Signature;
        if (s == typeid(void(TObject*)))
            return TNotifyEvent::Of<&THostileHandlers::FreeSender>(this).ToMethod();
        if (s == typeid(void(TObject*, TMouseButton, TShiftState, int, int)))
            return TMouseEvent::Of<&THostileHandlers::OnMouse>(this).ToMethod();
        if (s == typeid(void(TObject*, TShiftState, int, int)))
            return TMouseMoveEvent::Of<&THostileHandlers::OnMouseMove>(this).ToMethod();
        if (s == typeid(void(TObject*, WORD&, TShiftState)))
            return TKeyEvent::Of<&THostileHandlers::OnKey>(this).ToMethod();
        if (s == typeid(void(TObject*, char&)))
            return TKeyPressEvent::Of<&THostileHandlers::OnKeyPress>(this).ToMethod();
        return TMethod{};
    }

    int Fired = 0;
};

// Answers every system dialog of this thread with OK on a colour of its
// own, from a timer, while it lives.
class TDialogAnswerer {
public:
    TDialogAnswerer() : timer_(SetTimer(nullptr, 0, 50, Watch)) {}
    ~TDialogAnswerer() { KillTimer(nullptr, timer_); }
    TDialogAnswerer(const TDialogAnswerer&) = delete;
    TDialogAnswerer& operator=(const TDialogAnswerer&) = delete;

private:
    static BOOL CALLBACK Answer(HWND wnd, LPARAM) {
        if (!IsWindowVisible(wnd) || ClassOfWindow(wnd) != "#32770") return TRUE;
        // The red, green and blue boxes of the full colour dialog.
        SetDlgItemInt(wnd, 706, 0x12, FALSE);
        SetDlgItemInt(wnd, 707, 0x34, FALSE);
        SetDlgItemInt(wnd, 708, 0x56, FALSE);
        PostMessageA(wnd, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    static void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), Answer, 0);
    }

    UINT_PTR timer_;
};

class ControlEventsTest : public TFormFixture, public ::testing::WithParamInterface<TClass> {
public:
    ControlEventsTest() : TFormFixture(120, 120, 200, 160, clBtnFace) {}

    TForm* Form() const { return form; }

    TControl* Create() {
        auto* control = static_cast<TControl*>(GetParam()->Create(form));
        control->SetParent(form);
        control->SetBounds(20, 20, 60, 40);
        // A list gets items to choose from.
        if (auto* list = dynamic_cast<TCustomListControl*>(control)) {
            for (const char* item : {"one", "two", "three"}) list->Items()->Add(item);
        }
        return control;
    }

    // Where real mouse messages at the control's press point go: taken
    // before the messages, which may free the control.
    struct TPressTarget {
        HWND Window;
        int X, Y;
        void Send(UINT message, WPARAM keys = 0) const { SendMouse(Window, message, X, Y, keys); }
    };
    TPressTarget TargetOf(TControl* control) {
        // On the open box's button, on the regulator's knob, in the middle
        // elsewhere.
        const TPoint at = control->InheritsFrom(&TepOpenBox::ClassInfo)
                              ? TPoint(12, 12)
                              : TPoint(control->Width() / 2, control->Height() / 2);
        if (auto* window = dynamic_cast<TWinControl*>(control)) return {window->Handle(), at.X, at.Y};
        return {form->Handle(), control->Left() + at.X, control->Top() + at.Y};
    }
    void PressAndRelease(TControl* control) {
        const TPressTarget target = TargetOf(control);
        target.Send(WM_MOUSEMOVE);
        target.Send(WM_LBUTTONDOWN, MK_LBUTTON);
        target.Send(WM_LBUTTONUP);
    }
};

// Whether owner owns component (which may be freed: only its address is
// compared).
bool Owns(TComponent* owner, const void* component) {
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (owner->Components(i) == component) return true;
    return false;
}

std::string ClassNameOf(const ::testing::TestParamInfo<TClass>& info) { return info.param->Name; }

// One way an event may come; each gets the control whole and may leave it
// freed (the handler then has fired).
struct TWayIn {
    const char* Name;
    std::function<void(ControlEventsTest*, TControl*, const int& fired)> Drive;
};

// The keys a control may answer: arrows, space, Enter, a letter, F4 (which
// drops a combo box's list) and Esc (which closes it).
const UINT Keys[] = {VK_RIGHT, VK_DOWN, VK_SPACE, VK_RETURN, 'A', VK_F4, VK_ESCAPE};

// The window of control that has the keyboard (a combo box's edit field).
HWND KeyboardWindow(TWinControl* control) {
    HWND focus = GetFocus();
    return focus && (focus == control->Handle() || IsChild(control->Handle(), focus)) ? focus
                                                                                      : control->Handle();
}

void DriveProperties(TControl* control, const int& fired) {
    // Each writable switch turned over and each whole number moved, one
    // after the other, until one raises the event.
    const int start = fired;
    for (const TPropInfo* prop : GetPropList(control)) {
        if (!prop->Writable() || prop->Name == "Visible" || prop->Name == "Parent") continue;
        const bool isSwitch = prop->Kind == tkEnumeration && prop->TypeName == "Boolean";
        if (!isSwitch && prop->Kind != tkInteger) continue;
        try {
            const int64_t v = GetOrdProp(control, prop);
            for (int64_t next :
                 isSwitch ? std::vector<int64_t>{!v, v} : std::vector<int64_t>{v + 1, v - 1, v}) {
                SetOrdProp(control, prop, next);
                if (fired != start) return;
            }
        } catch (const Exception&) {
            // A value out of the property's range: the next property.
        }
        if (fired != start) return;
    }
}

const TWayIn WaysIn[] = {
    {"mouse press", [](ControlEventsTest* t, TControl* c, const int&) { t->PressAndRelease(c); }},
    {"two presses",
     [](ControlEventsTest* t, TControl* c, const int& fired) {
         // The second opens a box that the first closed.
         const int start = fired;
         t->PressAndRelease(c);
         if (fired == start) t->PressAndRelease(c);
     }},
    {"double click",
     [](ControlEventsTest* t, TControl* c, const int& fired) {
         // A speed button of a group takes a double click once it is down.
         if (const TPropInfo* group = GetPropInfo(c, "GroupIndex")) SetOrdProp(c, group, 1);
         const auto target = t->TargetOf(c);
         const int start = fired;
         target.Send(WM_LBUTTONDOWN, MK_LBUTTON);
         if (fired != start) return;
         target.Send(WM_LBUTTONUP);
         if (fired != start) return;
         target.Send(WM_LBUTTONDBLCLK, MK_LBUTTON);
         if (fired != start) return;
         target.Send(WM_LBUTTONUP);
     }},
    {"drag",
     [](ControlEventsTest* t, TControl* c, const int& fired) {
         // A splitter moves the aligned control beside it.
         if (auto* splitter = dynamic_cast<TepSplitter*>(c)) {
             auto* beside = new TPanel(t->Form());
             beside->SetParent(t->Form());
             beside->SetBounds(0, 0, 40, 160);
             beside->SetAlign(alLeft);
             // Aligned after the panel, in the order of the parent's list.
             splitter->SetParent(nullptr);
             splitter->SetParent(t->Form());
             splitter->SetAlign(alLeft);
         }
         auto target = t->TargetOf(c);
         const int start = fired;
         target.Send(WM_LBUTTONDOWN, MK_LBUTTON);
         for (int step = 0; step < 3 && fired == start; ++step) {
             target.X += 4;
             target.Y += 2;
             target.Send(WM_MOUSEMOVE, MK_LBUTTON);
         }
         if (fired == start) target.Send(WM_LBUTTONUP);
     }},
    {"mouse leaving",
     [](ControlEventsTest* t, TControl* c, const int&) {
         t->PressAndRelease(c);
         SendMouse(t->Form()->Handle(), WM_MOUSEMOVE, 190, 150);
     }},
    {"keyboard",
     [](ControlEventsTest* t, TControl* c, const int& fired) {
         auto* window = dynamic_cast<TWinControl*>(c);
         if (!window) return;
         const int start = fired;
         SetFocus(window->Handle());
         if (fired != start) return;
         for (UINT key : Keys) {
             PressKey(KeyboardWindow(window), key);
             if (fired != start) return;
         }
         SetFocus(t->Form()->Handle());
     }},
    {"property change", [](ControlEventsTest*, TControl* c, const int& fired) { DriveProperties(c, fired); }},
    {"timer",
     [](ControlEventsTest*, TControl* c, const int& fired) {
         const int start = fired;
         if (auto* run = dynamic_cast<TRunLabel*>(c)) {
             run->SetRText("run");
             run->SetSteps(2);
             run->SetSpeed(10);
             run->Start(0);
         } else if (const TPropInfo* active = GetPropInfo(c, "Active")) {
             SetOrdProp(c, active, 1);
         } else {
             return;
         }
         // Bounded: most events never come this way.
         for (int tick = 0; tick < 50 && fired == start; ++tick) PumpFor(20);
     }},
    {"dialog",
     [](ControlEventsTest* t, TControl* c, const int&) {
         // A press on a control with a colour dialog runs the dialog, which
         // a timer answers with a new colour.
         const TPropInfo* dialog = GetPropInfo(c, "ColorDialog");
         if (!dialog) return;
         auto* colours = new TColorDialog(t->Form());
         colours->SetOptions(TColorDialogOptions{cdFullOpen});
         SetObjectProp(c, dialog, colours);
         const TDialogAnswerer answerer;
         t->PressAndRelease(c);
     }},
};

// Each event of the class, by each way in, with a handler that frees the
// control: a new control for each pair.
TEST_P(ControlEventsTest, ControlFreedByItsOwnHandlerTouchesNothingOfItselfAfterwards) {
    Show();
    THostileHandlers handlers;
    std::vector<std::string> notRaised;
    for (const TPropInfo* event : GetPropList(GetParam())) {
        if (event->Kind != tkMethod || IsPaintEvent(event) || !handlers.For(event).Assigned()) continue;
        SCOPED_TRACE(event->Name);
        bool raised = false;
        for (const TWayIn& way : WaysIn) {
            SCOPED_TRACE(way.Name);
            const int start = handlers.Fired;
            TControl* control;
            {
                TFreedMemoryWatch watch;
                control = Create();
                PumpPending();
                SetMethodProp(control, event, handlers.For(event));
                way.Drive(this, control, handlers.Fired);
                if (handlers.Fired != start) {
                    raised = true;
                    // Freed for good once the messages are dispatched.
                    EXPECT_TRUE(PumpUntil([&] { return !Owns(form, control); })) << "the control stays";
                    PumpFor(20);
                }
            }
            if (handlers.Fired == start) {
                SetMethodProp(control, event, TMethod{});
                control->Free();
                PumpPending();
            }
        }
        if (!raised && RaisedHere(GetParam(), event)) notRaised.push_back(event->Name);
    }
    for (const std::string& name : notRaised) ADD_FAILURE() << "no way in raised " << name;
}

// Counts the clicks of a control.
class TClickCount : public TObject {
public:
    void Clicked(TObject*) { ++Clicks; }
    int Clicks = 0;
};

TEST_P(ControlEventsTest, PressWhoseCaptureAnotherWindowTakesEndsWithoutAClick) {
    const TPropInfo* event = GetPropInfo(GetParam(), "OnClick");
    if (!event || !ClickedByPress(GetParam())) GTEST_SKIP() << "a press does not click it";
    Show();
    TControl* control = Create();
    TClickCount count;
    SetMethodProp(control, event, TNotifyEvent::Of<&TClickCount::Clicked>(&count).ToMethod());
    HWND other = (new TForm(form))->Handle();
    PumpFor(20);

    const TPressTarget target = TargetOf(control);
    target.Send(WM_MOUSEMOVE);
    target.Send(WM_LBUTTONDOWN, MK_LBUTTON);
    SetCapture(other);
    ReleaseCapture();
    target.Send(WM_LBUTTONUP);
    EXPECT_EQ(count.Clicks, 0) << "the press ended when the capture went";

    // The press is over, not stuck: a whole click clicks once.
    PressAndRelease(control);
    EXPECT_EQ(count.Clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ControlEventsTest, ::testing::ValuesIn(RegisteredControlClasses()),
                         ClassNameOf);

}  // namespace
