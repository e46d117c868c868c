// Hints: resting the mouse on a control with ShowHint and a Hint shows the
// application's hint window (of HintWindowClass) below the cursor with the
// hint's text; OnShowHint sees THintInfo and may change the text or keep
// the hint hidden; the hint hides again after HintHidePause.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/vcl/FormTestSupport.h"
#include "vcl/ExtCtrls.h"

namespace {

// The size of text in the hint window's font.
SIZE hintTextExtent(const char* text) {
    THintWindow probe(nullptr);
    SIZE extent{};
    HDC screen = GetDC(nullptr);
    // The old object is saved and selected back before the DC is released, so the hint font is not
    // left selected in the screen DC.
    HGDIOBJ old = SelectObject(screen, probe.Font()->Handle());
    GetTextExtentPoint32A(screen, text, lstrlenA(text), &extent);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return extent;
}

// A graphic control that adds nothing, used only as something to hover over that carries a hint.
class TTipped : public TGraphicControl {
public:
    explicit TTipped(TComponent* owner) : TGraphicControl(owner) {}
};

// A hint window class of the program's own.
class TOwnHintWindow : public THintWindow {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TOwnHintWindow(TComponent* owner) : THintWindow(owner) {}
};
// VirtualCreate in the class info lets the application create this class when HintWindowClass
// points at it; its window is expected under the class name TOwnHintWindow.
const TClassInfo TOwnHintWindow::ClassInfo{"TOwnHintWindow", &THintWindow::ClassInfo,
                                           VirtualCreate<TOwnHintWindow>};

struct THintWatcher : TObject {
    // Records the control and the cursor position, swaps in the replacement text if there is one,
    // and lets allow decide whether the hint may show.
    void ShowHint(AnsiString& hintStr, bool& canShow, THintInfo& info) {
        ++calls;
        control = info.HintControl;
        cursorPos = info.CursorPos;
        if (!replacement.empty()) hintStr = replacement;
        canShow = allow;
    }
    int calls = 0;
    TControl* control = nullptr;
    TPoint cursorPos;
    AnsiString replacement;
    bool allow = true;
};

class Hints : public testing::Test {
protected:
    static void SetUpTestSuite() {
        form_ = NewTestForm(500, 500, 200, 100, clWhite);
        form_->SetShowHint(true);
        tipped_ = new TTipped(form_);
        tipped_->SetBounds(20, 20, 100, 40);
        // The text before the bar is the short hint; the window is expected to show only "Tip of
        // the day".
        tipped_->SetHint("Tip of the day|with a long part");
        tipped_->SetParent(form_);
        ShowAndPaint(form_);
    }
    static void TearDownTestSuite() {
        delete form_;
        form_ = nullptr;
    }
    void SetUp() override {
        // A 30 ms pause makes hints appear quickly, while the 2500 ms hide pause keeps them up
        // during the checks.
        Application->SetHintPause(30);
        Application->SetHintHidePause(2500);
        Application->OnShowHint = TShowHintEvent::Of<&THintWatcher::ShowHint>(&watcher_);
    }
    void TearDown() override {
        Application->OnShowHint = nullptr;
        Application->CancelHint();
        HintWindowClass = &THintWindow::ClassInfo;
        // (190, 90) lies outside tipped (20..120, 20..60) and outside the holder panels (130..185,
        // 10..85), so the mouse rests where no hint applies.
        MoveTo(190, 90);
    }
    // Rests the mouse at (x, y) of the form.
    static void MoveTo(int x, int y) {
        POINT p{x, y};
        ClientToScreen(form_->Handle(), &p);
        SetCursorPos(p.x, p.y);
        // SetCursorPos moves the real cursor, and the sent WM_MOUSEMOVE delivers the move at once
        // in client coordinates.
        SendMessageA(form_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
    static HWND WaitForHint(const char* cls = "THintWindow") {
        HWND hint = nullptr;
        // Waits up to 1500 ms and returns nullptr if no visible window of that class appears.
        PumpUntil([&] { return (hint = VisibleThreadWindow(cls)) != nullptr; }, 1500);
        return hint;
    }

    static TForm* form_;
    static TTipped* tipped_;
    THintWatcher watcher_;
};
TForm* Hints::form_ = nullptr;
TTipped* Hints::tipped_ = nullptr;

TEST_F(Hints, RestingMouseShowsTheShortHintBelowTheCursor) {
    MoveTo(50, 30);
    HWND hint = WaitForHint();
    ASSERT_NE(hint, nullptr);
    char text[64] = {};
    GetWindowTextA(hint, text, sizeof(text));
    EXPECT_STREQ(text, "Tip of the day");
    EXPECT_EQ(watcher_.control, tipped_);
    // (30, 10) is the mouse at (50, 30) taken relative to tipped's corner at (20, 20).
    EXPECT_EQ(watcher_.cursorPos, TPoint(30, 10));

    RECT r;
    GetWindowRect(hint, &r);
    POINT cursor{50, 30};
    ClientToScreen(form_->Handle(), &cursor);
    EXPECT_EQ(r.left, cursor.x);
    EXPECT_GT(r.top, cursor.y);

    // The text's ink lies where a text of its measured size fits.
    TPixelImage shot = CaptureWindow(hint);
    // Ink is whatever differs from the hint background by more than the tolerance of 40.
    TRect ink = InkBounds(shot, ColorToRGB(clInfoBk), 40);
    SIZE extent = hintTextExtent("Tip of the day");
    EXPECT_EQ(shot.Width, extent.cx + 6 - 2) << "the measured text plus margins, less the border";
    EXPECT_GE(ink.Left, 1);
    EXPECT_GE(ink.Top, 1);
    EXPECT_LE(ink.Right, 2 + extent.cx + 1);
    EXPECT_LE(ink.Bottom, 2 + extent.cy + 1);
    // More than half the text's width carries ink, so the text really was drawn.
    EXPECT_GT(ink.Width(), extent.cx / 2);
}

TEST_F(Hints, OnShowHintMayChangeTheTextOrKeepTheHintHidden) {
    watcher_.replacement = "Changed";
    MoveTo(40, 30);
    HWND hint = WaitForHint();
    ASSERT_NE(hint, nullptr);
    char text[64] = {};
    GetWindowTextA(hint, text, sizeof(text));
    EXPECT_STREQ(text, "Changed");

    // The hint is cancelled and the mouse moved away so that the next rest starts a new hint and
    // calls OnShowHint again.
    Application->CancelHint();
    MoveTo(190, 90);
    watcher_.allow = false;
    int before = watcher_.calls;
    MoveTo(60, 30);
    PumpUntil([&] { return watcher_.calls > before; }, 1500);
    // The extra 100 ms gives a hint time to appear if OnShowHint's refusal had been ignored.
    PumpFor(100);
    EXPECT_GT(watcher_.calls, before);
    EXPECT_EQ(VisibleThreadWindow("THintWindow"), nullptr);
}

TEST_F(Hints, HintWindowClassIsTheApplicationsAndTheHintHidesAfterItsPause) {
    HintWindowClass = &TOwnHintWindow::ClassInfo;
    // With a 150 ms hide pause, the hint must disappear well within the 2000 ms wait; TearDown
    // puts HintWindowClass back.
    Application->SetHintHidePause(150);
    MoveTo(70, 30);
    HWND hint = WaitForHint("TOwnHintWindow");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(hint); }, 2000));
}

// A hint goes with its control: when the control hides, when a control it
// lies in hides, and when it is freed.
TEST_F(Hints, TheHintGoesWithItsControl) {
    const struct {
        const char* what;
        // Captureless lambdas convert to these plain function pointers.
        void (*go)(TControl* control, TWinControl* holder);
    } ways[] = {
        {"the control hides", [](TControl* control, TWinControl*) { control->SetVisible(false); }},
        {"the control it lies in hides", [](TControl*, TWinControl* holder) { holder->SetVisible(false); }},
        {"the control is freed", [](TControl* control, TWinControl*) { control->Free(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // The holder has no owner and is freed at the end of each pass; control is owned by
        // holder, so it goes with the holder when it is not freed explicitly.
        std::unique_ptr<TPanel> holder(new TPanel(nullptr));
        holder->SetBounds(130, 10, 55, 75);
        holder->SetParent(form_);
        auto* control = new TTipped(holder.get());
        control->SetBounds(5, 5, 45, 60);
        control->SetHint("Half a tone down");
        control->SetParent(holder.get());
        ShowAndPaint(form_);
        // (157, 45) is (27, 40) inside the holder and inside control, which covers 5..50 by 5..65
        // there.
        MoveTo(157, 45);
        HWND hint = WaitForHint();
        ASSERT_NE(hint, nullptr);
        ASSERT_EQ(watcher_.control, control);

        way.go(control, holder.get());
        // Pending messages are processed so that the hint can react to the change before it is
        // checked.
        PumpPending();
        EXPECT_FALSE(IsWindowVisible(hint)) << "the hint stayed";
        MoveTo(190, 90);
    }
}

}  // namespace
