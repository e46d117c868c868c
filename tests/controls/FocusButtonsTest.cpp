// The framed and gradient buttons: the space bar's press against pointer
// moves and focus changes, Enter with shift keys, disabled and hidden
// buttons against Enter and the accelerator, a click whose focus is
// refused, the "&" caption's measure, the rounded window against the hit
// shape, the frames and pressed looks from pixels, tiny gradient faces, and
// form text with its ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ControlFormFixture.h"
#include "controls/FocusButtons.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kBack = static_cast<TColor>(0x608040);

struct TSeen : TObject {
    int clicks = 0;
    void Clicked(TObject*) { ++clicks; }
};

// A focusable window that can refuse to let the focus go: leaving it puts
// the focus straight back.
class TKeeper : public TCustomControl {
public:
    explicit TKeeper(TComponent* owner) : TCustomControl(owner) {
        SetTabStop(true);
        OnExit = TNotifyEvent::Of<&TKeeper::Exited>(this);
    }
    bool Refuse = false;

private:
    void Exited(TObject*) {
        if (Refuse) SetFocus();
    }
};

// A key message posted to window and handled by the application's loop, as
// a key from the keyboard is.
void PostKey(HWND window, UINT message, WPARAM key, LPARAM extra = 0) {
    LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key), 0)) << 16) | extra;
    if (message == WM_KEYUP || message == WM_SYSKEYUP) data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    PostMessageA(window, message, key, data);
    PumpPending();
}

// Holds a key down in the thread's keyboard state for a scope.
class THeldKey {
public:
    explicit THeldKey(int key) {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::memcpy(state, saved_, sizeof(state));
        if (key) state[key] = 0x80;
        SetKeyboardState(state);
    }
    ~THeldKey() { SetKeyboardState(saved_); }

private:
    BYTE saved_[256];
};

// The ink box of the pixels of exactly color.
TRect InkOf(const TPixelImage& image, TColor color) {
    int left = image.Width, top = image.Height, right = 0, bottom = 0;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            if (image.At(x, y) == color) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
    return right ? TRect(left, top, right, bottom) : TRect(0, 0, 0, 0);
}

class FocusButtonTest : public TFormFixture {
protected:
    FocusButtonTest() : TFormFixture(80, 80, 300, 200, kBack) {}
    void SetUp() override {
        TFormFixture::SetUp();
        SetCursorPos(0, 0);  // off the form
    }

    template <typename B>
    B* Button(int left = 20, int top = 20) {
        auto* b = Place<B>(left, top, 80, 30);
        b->SetCaption("&Go");
        b->OnClick = TNotifyEvent::Of<&TSeen::Clicked>(&seen);
        return b;
    }
    // Gives control the focus and waits until it has it.
    static void FocusOn(TWinControl* control) {
        control->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return control->Focused(); }));
    }
    // The pointer moves to client point (x, y) of control: the cursor goes
    // there and the window under it (or the capture) hears of it.
    static void PointerTo(TControl* control, int x, int y) {
        const TPoint screen = control->ClientToScreen(TPoint(x, y));
        SetCursorPos(screen.X, screen.Y);
        HWND target = GetCapture();
        if (!target) target = WindowFromPoint(POINT{screen.X, screen.Y});
        POINT client{screen.X, screen.Y};
        ScreenToClient(target, &client);
        SendMouse(target, WM_MOUSEMOVE, client.x, client.y);
    }

    TSeen seen;
};

// Runs body once for each of the two button classes.
template <typename Body>
void ForBothClasses(FocusButtonTest*, Body body) {
    body(static_cast<TepTransparentBtn*>(nullptr), "framed");
    body(static_cast<TepFocusButton*>(nullptr), "gradient");
}

}  // namespace

// Space down, the pointer off the button and back, space up: one click; the
// pointer's moves change nothing meanwhile.
TEST_F(FocusButtonTest, SpaceBarPressIgnoresThePointer) {
    auto check = [&](auto* tag, const char* name) {
        SCOPED_TRACE(name);
        using B = std::remove_pointer_t<decltype(tag)>;
        seen = TSeen();
        B* b = Button<B>();
        Show();
        FocusOn(b);
        PostKey(b->Handle(), WM_KEYDOWN, VK_SPACE);
        EXPECT_TRUE(b->KeyPressed());
        EXPECT_TRUE(b->Pressed && b->MouseInside);
        PointerTo(b, 40, 15);
        PointerTo(form, 5, 5);
        EXPECT_TRUE(b->MouseInside) << "the leave is ignored";
        EXPECT_TRUE(b->Pressed);
        PointerTo(b, 40, 15);
        PostKey(b->Handle(), WM_KEYUP, VK_SPACE);
        EXPECT_EQ(seen.clicks, 1);
        EXPECT_FALSE(b->Pressed);
        EXPECT_TRUE(b->MouseInside) << "hot again: the pointer is over it";
        PointerTo(form, 5, 5);
        delete b;
    };
    ForBothClasses(this, check);
}

// Space down, Tab to the next control, space up there: no click, and the
// button shows released.
TEST_F(FocusButtonTest, TabAwayCancelsTheSpaceBarPress) {
    auto check = [&](auto* tag, const char* name) {
        SCOPED_TRACE(name);
        using B = std::remove_pointer_t<decltype(tag)>;
        seen = TSeen();
        B* b = Button<B>();
        auto* other = Button<TepFocusButton>(120, 20);
        other->OnClick = TNotifyEvent();
        Show();
        FocusOn(b);
        PostKey(b->Handle(), WM_KEYDOWN, VK_SPACE);
        ASSERT_TRUE(b->Pressed);
        PostKey(b->Handle(), WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(other->Focused());
        EXPECT_FALSE(b->HasFocus());
        EXPECT_FALSE(b->Pressed);
        EXPECT_FALSE(b->KeyPressed());
        EXPECT_FALSE(b->MouseInside) << "the pointer is elsewhere";
        PostKey(other->Handle(), WM_KEYUP, VK_SPACE);
        EXPECT_EQ(seen.clicks, 0);
        delete other;
        delete b;
    };
    ForBothClasses(this, check);
}

// Enter clicks the focused button at once, but not with Shift, Ctrl or Alt.
TEST_F(FocusButtonTest, EnterWithShiftKeysDoesNotClick) {
    struct TCase {
        const char* name;
        int held;
        UINT message;
        LPARAM alt;
        int clicks;
    } cases[] = {
        {"Enter", 0, WM_KEYDOWN, 0, 1},
        {"Shift+Enter", VK_SHIFT, WM_KEYDOWN, 0, 0},
        {"Ctrl+Enter", VK_CONTROL, WM_KEYDOWN, 0, 0},
        {"Alt+Enter", 0, WM_SYSKEYDOWN, LPARAM(1) << 29, 0},
    };
    auto check = [&](auto* tag, const char* name) {
        SCOPED_TRACE(name);
        using B = std::remove_pointer_t<decltype(tag)>;
        B* b = Button<B>();
        Show();
        FocusOn(b);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.name);
            seen = TSeen();
            {
                THeldKey held(c.held);
                PostKey(b->Handle(), c.message, VK_RETURN, c.alt);
            }
            EXPECT_EQ(seen.clicks, c.clicks);
            EXPECT_FALSE(b->Pressed) << "no pressed look";
        }
        delete b;
    };
    ForBothClasses(this, check);
}

// The caption's accelerator clicks from anywhere on the form, and Enter
// clicks the focused button; neither does for a button that cannot take the
// focus.
TEST_F(FocusButtonTest, DisabledOrHiddenButtonsIgnoreEnterAndAccelerator) {
    enum TCondition { kEnabled, kDisabled, kHidden };
    auto check = [&](auto* tag, const char* name) {
        SCOPED_TRACE(name);
        using B = std::remove_pointer_t<decltype(tag)>;
        for (TCondition condition : {kEnabled, kDisabled, kHidden}) {
            SCOPED_TRACE(condition);
            B* b = Button<B>();
            auto* keeper = Place<TKeeper>(150, 20, 40, 40);
            Show();
            const int expected = condition == kEnabled ? 1 : 0;
            // Enter on the button, focused before it lost the means to be.
            FocusOn(b);
            if (condition == kDisabled) b->SetEnabled(false);
            if (condition == kHidden) b->SetVisible(false);
            seen = TSeen();
            PostKey(b->Handle(), WM_KEYDOWN, VK_RETURN);
            EXPECT_EQ(seen.clicks, expected) << "Enter";
            // The accelerator, typed on another control.
            FocusOn(keeper);
            seen = TSeen();
            PostKey(keeper->Handle(), WM_CHAR, 'g');
            EXPECT_EQ(seen.clicks, expected) << "accelerator";
            delete keeper;
            delete b;
        }
    };
    ForBothClasses(this, check);
}

// A press whose focus is refused does nothing, its release neither, even
// with the pointer over the button, and the button does not take itself for
// focused (Enter goes elsewhere); once the focus may move, a click works.
TEST_F(FocusButtonTest, ClickWhoseFocusIsRefusedDoesNothing) {
    auto check = [&](auto* tag, const char* name) {
        SCOPED_TRACE(name);
        using B = std::remove_pointer_t<decltype(tag)>;
        seen = TSeen();
        B* b = Button<B>();
        auto* keeper = Place<TKeeper>(150, 20, 40, 40);
        Show();
        FocusOn(keeper);
        keeper->Refuse = true;
        PointerTo(b, 40, 15);
        ASSERT_TRUE(b->MouseInside);
        SendMouse(b->Handle(), WM_LBUTTONDOWN, 40, 15, MK_LBUTTON);
        EXPECT_TRUE(keeper->Focused());
        EXPECT_FALSE(b->HasFocus());
        EXPECT_FALSE(b->Pressed);
        SendMouse(b->Handle(), WM_LBUTTONUP, 40, 15);
        PostKey(keeper->Handle(), WM_KEYDOWN, VK_RETURN);
        EXPECT_EQ(seen.clicks, 0) << "neither the release nor Enter on the other control";
        keeper->Refuse = false;
        SendMouse(b->Handle(), WM_LBUTTONDOWN, 40, 15, MK_LBUTTON);
        EXPECT_TRUE(b->Focused());
        EXPECT_TRUE(b->Pressed);
        SendMouse(b->Handle(), WM_LBUTTONUP, 40, 15);
        EXPECT_EQ(seen.clicks, 1);
        PointerTo(form, 5, 5);
        delete keeper;
        delete b;
    };
    ForBothClasses(this, check);
}

// "&Go" is measured as "Go" (the ampersand is not drawn) and drawn with the
// G underlined, centred where "Go" would be.
TEST_F(FocusButtonTest, AmpersandCaptionIsMeasuredWithoutIt) {
    auto* plain = Button<TepTransparentBtn>(20, 20);
    plain->SetCaption("Go");
    auto* accel = Button<TepTransparentBtn>(20, 60);
    for (TepTransparentBtn* b : {plain, accel}) {
        b->SetFrame(false);
        b->SetColor(clWhite);
        b->Font()->SetColor(clBlue);
    }
    Show();
    const TPixelImage plainFace = CaptureBitmap(PaintOf(plain).get());
    const TPixelImage accelFace = CaptureBitmap(PaintOf(accel).get());
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(accel->Font());
    EXPECT_EQ(accel->CaptionRect().Width(), probe.Canvas()->TextWidth("Go"));
    EXPECT_EQ(accel->CaptionRect().Left, plain->CaptionRect().Left);
    EXPECT_EQ(accel->CaptionRect().Height(), probe.Canvas()->TextHeight("&Go"));
    const TRect plainInk = InkOf(plainFace, clBlue);
    const TRect accelInk = InkOf(accelFace, clBlue);
    ASSERT_GT(plainInk.Width(), 0);
    EXPECT_EQ(accelInk.Left, plainInk.Left) << "no ampersand drawn before the G";
    EXPECT_EQ(accelInk.Right, plainInk.Right);
    EXPECT_GT(accelInk.Bottom, plainInk.Bottom) << "the underline below the G";
}

// With FrameRnd the window is clipped by Radius, but the presses count only
// within semicircular ends of half the height.
TEST_F(FocusButtonTest, RoundedWindowAgainstHitShape) {
    auto* b = Button<TepTransparentBtn>();
    b->SetFrameRnd(true);
    b->SetRadius(4);
    EXPECT_FALSE(b->HandleAllocated()) << "no window, and so no region, made early";
    Show();
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(b->Handle(), actual), ERROR) << "the first size change shapes the window";
    HRGN expected = CreateRoundRectRgn(0, 0, 80, 30, 8, 8);
    EXPECT_EQ(CombineRgn(expected, expected, actual, RGN_XOR), NULLREGION);
    struct TCase {
        int x, y;
        bool inWindow, pressed;
    } cases[] = {
        {4, 4, true, false}, {75, 25, true, false}, {40, 15, true, true},
        {2, 15, true, true}, {40, 1, true, true},   {40, 0, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(PtInRegion(actual, c.x, c.y) != FALSE, c.inWindow);
        SendMouse(b->Handle(), WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
        EXPECT_EQ(b->Pressed, c.pressed);
        SendMouse(b->Handle(), WM_LBUTTONUP, c.x, c.y);
    }
    DeleteObject(actual);
    DeleteObject(expected);

    // Frame off turns FrameRnd off and leaves the region until the next resize.
    b->SetFrame(false);
    EXPECT_FALSE(b->FrameRnd());
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(b->Handle(), probe), ERROR);
    b->SetBounds(20, 20, 90, 30);
    EXPECT_EQ(GetWindowRgn(b->Handle(), probe), ERROR);
    DeleteObject(probe);

    // Regions come and go with the window's; none is kept behind.
    EXPECT_EQ(GdiObjectsKeptBy(20,
                               [&] {
                                   b->SetFrameRnd(true);
                                   b->SetRadius(7);
                                   b->SetBounds(20, 20, 80, 30);
                                   b->SetFrameRnd(false);
                               }),
              0);
}

// The framed button's frame by state: plain, it widens outwards under the
// pointer; 3D, it turns raised under the pointer and sunken when pressed,
// with the content moved by (1, 1).
TEST_F(FocusButtonTest, FramesByState) {
    auto* b = Button<TepTransparentBtn>();
    b->SetColor(clWhite);
    b->SetFrameColor(clRed);
    b->SetFrameInnerColor(clLime);
    b->SetFrameOuterColor(clBlue);
    b->Font()->SetColor(clBlack);
    b->SetShowFocus(false);
    Show();
    enum TState { kRest, kHot, kPressed, kDisabled };
    struct TCase {
        bool frame3D;
        TState state;
        TColor corner, inner, opposite;  // (0, 0), (1, 1), (w - 1, h - 1)
        int shift;
    } cases[] = {
        {false, kRest, clWhite, clRed, clWhite, 0},   {false, kHot, clRed, clWhite, clRed, 0},
        {false, kPressed, clRed, clWhite, clRed, 0},  {false, kDisabled, clWhite, clBlue, clWhite, 0},
        {true, kRest, clRed, clWhite, clRed, 0},      {true, kHot, clLime, clWhite, clBlue, 0},
        {true, kPressed, clBlue, clWhite, clLime, 1},
    };
    PointerTo(form, 5, 5);
    const TRect rest = InkOf(CaptureBitmap(PaintOf(b).get()), clBlack);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.frame3D ? "3D " : "plain ") + std::to_string(c.state));
        b->SetFrame3D(c.frame3D);
        if (c.state == kHot || c.state == kPressed) PointerTo(b, 40, 15);
        if (c.state == kPressed) SendMouse(b->Handle(), WM_LBUTTONDOWN, 40, 15, MK_LBUTTON);
        if (c.state == kDisabled) b->SetEnabled(false);
        const TPixelImage face = CaptureBitmap(PaintOf(b).get());
        EXPECT_EQ(face.At(0, 0), c.corner);
        EXPECT_EQ(face.At(1, 1), c.inner);
        EXPECT_EQ(face.At(79, 29), c.opposite);
        const TRect ink = InkOf(face, clBlack);
        EXPECT_EQ(ink.Left, rest.Left + c.shift);
        EXPECT_EQ(ink.Top, rest.Top + c.shift);
        if (c.state == kPressed) SendMouse(b->Handle(), WM_LBUTTONUP, 40, 15);
        b->SetEnabled(true);
        PointerTo(form, 5, 5);
    }
}

// The gradient button's edge: raised at rest and sunken when pressed, the
// content moved by (1, 1); with FrameWidth 0 no edge and no move.
TEST_F(FocusButtonTest, PressedLookByFrameWidth) {
    auto* b = Button<TepFocusButton>();
    b->SetColor(clWhite);
    b->SetInnerColor(clLime);
    b->SetOuterColor(clBlue);
    b->Font()->SetColor(clBlack);
    b->SetShowFocus(false);
    Show();
    for (int width : {0, 2}) {
        SCOPED_TRACE(width);
        b->SetFrameWidth(width);
        const TPixelImage rest = CaptureBitmap(PaintOf(b).get());
        SendMouse(b->Handle(), WM_LBUTTONDOWN, 40, 15, MK_LBUTTON);
        ASSERT_TRUE(b->Pressed);
        const TPixelImage pressed = CaptureBitmap(PaintOf(b).get());
        SendMouse(b->Handle(), WM_LBUTTONUP, 40, 15);
        EXPECT_EQ(rest.At(1, 1), width ? clLime : clWhite);
        EXPECT_EQ(rest.At(78, 28), width ? clBlue : clWhite);
        EXPECT_EQ(pressed.At(1, 1), width ? clBlue : clWhite);
        EXPECT_EQ(pressed.At(78, 28), width ? clLime : clWhite);
        const TRect a = InkOf(rest, clBlack), p = InkOf(pressed, clBlack);
        ASSERT_GT(a.Width(), 0);
        EXPECT_EQ(p.Left - a.Left, width ? 1 : 0);
        EXPECT_EQ(p.Top - a.Top, width ? 1 : 0);
    }
}

// Faces too small for the effect engine's gradient paint without it, and
// without raising.
TEST_F(FocusButtonTest, TinyGradientFacesPaint) {
    auto* b = Button<TepFocusButton>();
    b->SetGradEffect(true);
    b->SetGradColor(clRed);
    Show();
    for (const TSize size : {TSize{1, 1}, TSize{2, 2}, TSize{1, 25}, TSize{25, 1}, TSize{2, 25}, TSize{0, 0}})
        for (TGradKind kind : {gdRight, gdLeft, gdTop, gdBottom, gdVCenter, gdHCenter})
            for (bool middle : {false, true}) {
                SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy) + " kind " +
                             std::to_string(kind) + (middle ? " middle" : ""));
                b->SetBounds(20, 20, size.cx, size.cy);
                b->SetGradKind(kind);
                b->SetTransparent(middle);
                b->SetMiddleTransparent(middle);
                EXPECT_NO_THROW(PaintOf(b));
            }
}

// Form text: Spacing left out keeps the constructor's 0, stated it is taken;
// values outside Radius's and FrameWidth's ranges are refused, by code
// keeping the old value and by the form reader naming the property.
TEST_F(FocusButtonTest, FormTextAndRanges) {
    ReadFormText(form,
                 "object Main: TForm\n"
                 "  object Framed: TepTransparentBtn\n"
                 "    Left = 4\n    Top = 4\n    Caption = '&Framed'\n    Frame3D = True\n"
                 "    FrameRnd = True\n    Radius = 9\n    FrameColor = clRed\n    ShowFocus = False\n"
                 "    Layout = blGlyphTop\n  end\n"
                 "  object Gradient: TepFocusButton\n"
                 "    Left = 4\n    Top = 40\n    Spacing = 4\n    Margin = 2\n    FrameWidth = 7\n"
                 "    GradEffect = True\n    GradKind = gdHCenter\n    GradColor = clBlue\n"
                 "    ActiveGradColor = clAqua\n    NumGlyphs = 3\n  end\n"
                 "end\n",
                 "TForm");
    auto* framed = dynamic_cast<TepTransparentBtn*>(form->FindComponent("Framed"));
    auto* gradient = dynamic_cast<TepFocusButton*>(form->FindComponent("Gradient"));
    ASSERT_TRUE(framed && gradient);
    EXPECT_EQ(framed->Spacing(), 0) << "left out: the constructor's value, not the declared 4";
    EXPECT_EQ(gradient->Spacing(), 4);
    EXPECT_TRUE(framed->Frame3D());
    EXPECT_TRUE(framed->FrameRnd());
    EXPECT_EQ(framed->Radius(), 9);
    EXPECT_FALSE(framed->ShowFocus());
    EXPECT_EQ(framed->Layout(), blGlyphTop);
    EXPECT_TRUE(framed->TabStop());
    EXPECT_EQ(framed->Width(), 75);
    EXPECT_EQ(gradient->Margin(), 2);
    EXPECT_EQ(gradient->FrameWidth(), 7);
    EXPECT_EQ(gradient->GradKind(), gdHCenter);
    EXPECT_EQ(gradient->ActiveGradColor(), clAqua);
    EXPECT_EQ(gradient->NumGlyphs(), 3);

    for (int bad : {0, 256, -1}) {
        framed->SetRadius(bad);
        EXPECT_EQ(framed->Radius(), 9) << bad;
    }
    for (int bad : {51, -1, 256}) {
        gradient->SetFrameWidth(bad);
        EXPECT_EQ(gradient->FrameWidth(), 7) << bad;
    }
    const struct {
        const char* cls;
        const char* prop;
        int value;
    } refused[] = {
        {"TepTransparentBtn", "Radius", 0},
        {"TepTransparentBtn", "Radius", 256},
        {"TepFocusButton", "FrameWidth", 51},
        {"TepFocusButton", "FrameWidth", -1},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.prop) + " " + std::to_string(r.value));
        TForm other(nullptr);
        try {
            ReadFormText(&other,
                         std::string("object Main: TForm\n  object B: ") + r.cls + "\n    " + r.prop + " = " +
                             std::to_string(r.value) + "\n  end\nend\n",
                         "TForm");
            ADD_FAILURE() << "accepted";
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message.find(r.prop), std::string::npos) << e.Message;
        }
    }
}
