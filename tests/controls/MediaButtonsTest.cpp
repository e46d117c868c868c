// The media buttons: the press-state table driven by real mouse and key
// messages (with the sounds heard through the players' BeforePlay), the
// click's ModalResult on a real modal form, the wallpaper tiles and their
// move when pressed, the engraved and pressed captions, the glowing
// caption's place, the designer's erase and the references that go away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFormFixture.h"
#include "controls/MediaButtons.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace MediaButtons;

namespace {

constexpr TColor kBack = static_cast<TColor>(0x406080);

// Loads bytes into a wave.
void Fill(TepWave* wave, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream.SetPosition(0);
    wave->LoadFromStream(&stream);
}

// What the buttons and players report.
struct TSeen : TObject {
    int clicks = 0;
    int clickSounds = 0;
    int activeSounds = 0;
    int mouseEvents = 0;
    void Clicked(TObject*) { ++clicks; }
    void ClickSound(TObject*) { ++clickSounds; }
    void ActiveSound(TObject*) { ++activeSounds; }
    void Mouse(TObject*, TMouseButton, TShiftState, int, int) { ++mouseEvents; }
};

// The pointer moves to client point (x, y) of control: the cursor goes
// there, and the window that the system would tell (the capture, or the
// window under the point) hears of it.
void PointerTo(TControl* control, int x, int y) {
    const TPoint screen = control->ClientToScreen(TPoint(x, y));
    SetCursorPos(screen.X, screen.Y);
    HWND target = GetCapture();
    if (!target) target = WindowFromPoint(POINT{screen.X, screen.Y});
    POINT client{screen.X, screen.Y};
    ScreenToClient(target, &client);
    SendMouse(target, WM_MOUSEMOVE, client.x, client.y, GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0);
}

// The ink box of the pixels of exactly color within area (the whole image
// when empty).
TRect InkOf(const TPixelImage& image, TColor color, TRect area = TRect(0, 0, 0, 0)) {
    if (area.Width() <= 0) area = TRect(0, 0, image.Width, image.Height);
    int left = image.Width, top = image.Height, right = 0, bottom = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (SameColor(image.At(x, y), color)) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
    return right ? TRect(left, top, right, bottom) : TRect(0, 0, 0, 0);
}

class MediaButtonTest : public TFormFixture {
protected:
    MediaButtonTest() : TFormFixture(80, 80, 260, 160, kBack) {}
    void SetUp() override {
        TFormFixture::SetUp();
        SetCursorPos(0, 0);  // off the form: no button starts under the pointer
    }

    TepMediaButton* Button() {
        auto* b = Place<TepMediaButton>(20, 20, 90, 30);
        b->OnClick = TNotifyEvent::Of<&TSeen::Clicked>(&seen);
        b->OnMouseDown = TMouseEvent::Of<&TSeen::Mouse>(&seen);
        b->OnMouseUp = TMouseEvent::Of<&TSeen::Mouse>(&seen);
        return b;
    }
    // A player holding a wave; its BeforePlay counts as a click or an active sound.
    TepWavePlayer* Player(bool click) {
        auto* p = new TepWavePlayer(form);
        Fill(p->Wave(), TinyWave());
        p->BeforePlay = click ? TNotifyEvent::Of<&TSeen::ClickSound>(&seen)
                              : TNotifyEvent::Of<&TSeen::ActiveSound>(&seen);
        return p;
    }

    TSeen seen;
};

}  // namespace

// The press-state table, step by step: each row of a sequence names the message
// and what the button shows after it.
TEST_F(MediaButtonTest, PressStateTable) {
    enum TAct { kMoveIn, kMoveOut, kLeftDown, kLeftUp, kRightDown, kRightUp, kEnter };
    struct TStep {
        TAct act;
        TBtnState state;
        bool active;
        int clicks, clickSounds, activeSounds;
    };
    struct TSequence {
        const char* name;
        std::vector<TStep> steps;
    };
    const TSequence sequences[] = {
        {"the right button presses; its release clicks nothing",
         {{kMoveIn, abNone, true, 0, 0, 1},
          {kRightDown, abPush, true, 0, 0, 1},
          {kRightUp, abNone, true, 0, 0, 1}}},
        {"leaving lifts the button, entering again presses it, the release clicks once",
         {{kMoveIn, abNone, true, 0, 0, 1},
          {kLeftDown, abPush, true, 0, 0, 1},
          {kMoveOut, abUnPush, false, 0, 0, 1},
          {kMoveIn, abPush, true, 0, 0, 2},
          {kLeftUp, abNone, true, 1, 1, 2}}},
        {"a release outside clicks nothing; the next entry shows the button up",
         {{kMoveIn, abNone, true, 0, 0, 1},
          {kLeftDown, abPush, true, 0, 0, 1},
          {kMoveOut, abUnPush, false, 0, 0, 1},
          {kLeftUp, abNone, false, 0, 0, 1},
          {kMoveIn, abNone, true, 0, 0, 2}}},
        {"Enter with the pointer elsewhere clicks silently and leaves the button idle",
         {{kMoveOut, abNone, false, 0, 0, 0},
          {kEnter, abNone, false, 1, 0, 0},
          {kMoveIn, abNone, true, 1, 0, 1}}},
    };
    for (const TSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        seen = TSeen();
        TepMediaButton* b = Button();
        b->SetClickSound(Player(true));
        b->SetActiveSound(Player(false));
        Show();
        b->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return b->Focused(); }));
        PointerTo(form, 5, 5);
        PumpFor(20);
        seen = TSeen();  // whatever showing the form under the pointer did
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const TStep& s = sequence.steps[i];
            switch (s.act) {
                case kMoveIn:
                    PointerTo(b, 45, 15);
                    break;
                case kMoveOut:
                    PointerTo(b, -12, 15);
                    break;
                case kLeftDown:
                    SendMouse(b->Handle(), WM_LBUTTONDOWN, 45, 15, MK_LBUTTON);
                    break;
                case kLeftUp: {
                    POINT p;
                    GetCursorPos(&p);
                    const TPoint at = b->ScreenToClient(TPoint(p.x, p.y));
                    SendMouse(b->Handle(), WM_LBUTTONUP, at.X, at.Y);
                    break;
                }
                case kRightDown:
                    SendMouse(b->Handle(), WM_RBUTTONDOWN, 45, 15, MK_RBUTTON);
                    break;
                case kRightUp:
                    SendMouse(b->Handle(), WM_RBUTTONUP, 45, 15);
                    break;
                case kEnter:
                    // Through the application's loop, as a key arrives.
                    PostMessageA(b->Handle(), WM_KEYDOWN, VK_RETURN,
                                 1 | (MapVirtualKeyA(VK_RETURN, 0) << 16));
                    PumpFor(40);
                    break;
            }
            EXPECT_EQ(b->BtnState(), s.state) << "step " << i;
            EXPECT_EQ(b->IsActive(), s.active) << "step " << i;
            EXPECT_EQ(seen.clicks, s.clicks) << "step " << i;
            EXPECT_EQ(seen.clickSounds, s.clickSounds) << "step " << i;
            EXPECT_EQ(seen.activeSounds, s.activeSounds) << "step " << i;
        }
        EXPECT_EQ(seen.mouseEvents, 0) << "OnMouseDown and OnMouseUp are never raised";
        delete b;
    }
}

// A release counts as inside up to and including the right and bottom edges
// (0 <= X <= Width): there the button is lifted, and repainted, before it
// idles; beyond them it just idles.
TEST_F(MediaButtonTest, ReleaseOnTheEdgesLiftsTheButton) {
    TepMediaButton* b = Button();
    Show();
    struct TCase {
        int x, y;
        bool lifted;
    } cases[] = {{90, 15, true},  {45, 30, true},  {0, 0, true},
                 {91, 15, false}, {45, 31, false}, {-1, 15, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        SendMouse(b->Handle(), WM_RBUTTONDOWN, 45, 15, MK_RBUTTON);
        ASSERT_EQ(b->BtnState(), abPush);
        ValidateRect(b->Handle(), nullptr);
        SendMouse(b->Handle(), WM_RBUTTONUP, c.x, c.y);
        RECT r;
        EXPECT_EQ(GetUpdateRect(b->Handle(), &r, FALSE) != FALSE, c.lifted);
        EXPECT_EQ(b->BtnState(), abNone);
    }
}

namespace {

// A modal form with a button that the test clicks through the form's loop;
// a timer ends the loop should the click not, so the test cannot hang.
class TModalProbe : public TObject {
public:
    TForm* Form = nullptr;
    int Clicks = 0;
    bool ModalDuringClick = false;
    bool TimedOut = false;
    bool KeepOpen = false;  // the handler undoes the button's ModalResult
    void Clicked(TObject*) {
        ++Clicks;
        ModalDuringClick = Form->Modal() && Form->Visible();
        if (KeepOpen) Form->SetModalResult(mrNone);
    }
    void Expired(TObject*) {
        TimedOut = true;
        Form->SetModalResult(mrAbort);
    }
};

void PostClick(TWinControl* control) {
    PostMessageA(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageA(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
}

}  // namespace

// ModalResult 0 leaves the modal form open; a non-zero value closes it once
// OnClick has run (which may still keep it open), and ShowModal answers it.
TEST(MediaButtonModal, ClickHandsModalResultToTheForm) {
    struct TCase {
        TModalResult result;
        bool keepOpen;
        TModalResult answer;
    } cases[] = {
        {mrNone, false, mrCancel}, {mrOk, false, mrOk}, {mrYes, false, mrYes}, {mrOk, true, mrCancel}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + (c.keepOpen ? " kept open" : ""));
        TModalProbe probe;
        probe.KeepOpen = c.keepOpen;
        TForm* form = new TForm(Application);
        probe.Form = form;
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 200, 100);
        auto* button = new TepMediaButton(form);
        button->SetParent(form);
        button->SetBounds(10, 10, 90, 30);
        button->SetModalResult(c.result);
        button->OnClick = TNotifyEvent::Of<&TModalProbe::Clicked>(&probe);
        // Closes the form when the first click did not.
        auto* closer = new TepMediaButton(form);
        closer->SetParent(form);
        closer->SetBounds(100, 10, 90, 30);
        closer->SetModalResult(mrCancel);
        auto* timer = new TTimer(form);
        timer->SetInterval(3000);
        timer->SetOnTimer(TNotifyEvent::Of<&TModalProbe::Expired>(&probe));
        PostClick(button);
        PostClick(closer);
        const int answer = form->ShowModal();
        EXPECT_FALSE(probe.TimedOut);
        EXPECT_EQ(probe.Clicks, 1);
        EXPECT_TRUE(probe.ModalDuringClick) << "OnClick runs before the form closes";
        EXPECT_EQ(answer, c.answer);
        delete form;
    }
}

// Wallpaper tiles start at the bevel's inner corner, one more column and row
// than fit whole, clipped; pressed, the tiling and its clip move by (1, 1).
TEST_F(MediaButtonTest, WallpaperTilesAndMovesWhenPressed) {
    // A 6 x 4 tile whose top-left pixel alone is red.
    TBitmap tile;
    tile.SetSize(6, 4);
    tile.Canvas()->Brush()->SetColor(clBlue);
    tile.Canvas()->FillRect(TRect(0, 0, 6, 4));
    tile.Canvas()->SetPixels(0, 0, clRed);
    auto* wallpaper = new TepBitmap(form);
    TPicture picture;
    picture.SetGraphic(&tile);
    wallpaper->SetBitmap(&picture);

    TepMediaButton* b = Button();
    b->SetCaption("");
    b->SetBounds(20, 20, 41, 23);
    b->SetBevelWidth(2);
    b->SetInnerColor(clWhite);
    b->SetOuterColor(clGray);
    b->SetWallpaper(wallpaper);
    Show();
    const int bw = 2, w = 41, h = 23;
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "at rest");
        if (pressed) SendMouse(b->Handle(), WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
        ASSERT_EQ(b->BtnState() == abPush, pressed);
        const TPixelImage face = CaptureBitmap(PaintOf(b).get());
        const int origin = bw + (pressed ? 1 : 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Tile origins inside the clip and not under the bevel lines.
                const bool bevel =
                    x < bw || y < bw || x >= w - bw || y >= h - bw || (pressed && (x == bw || y == bw));
                const bool marker = !bevel && (x - origin) % 6 == 0 && (y - origin) % 4 == 0;
                EXPECT_EQ(SameColor(face.At(x, y), clRed), marker) << x << "," << y;
            }
        // The bevel: raised at rest, sunken with an extra dark pair when pressed.
        EXPECT_EQ(face.At(0, 0), pressed ? clGray : clWhite);
        EXPECT_EQ(face.At(w - 1, h - 1), pressed ? clWhite : clGray);
        EXPECT_EQ(face.At(bw, 11), pressed ? clGray : clBlue);
    }
}

// At rest the caption has an OuterColor shadow one pixel down-right (engraved
// when disabled: caption in OuterColor, shadow in Font.Color); pressed it
// sits one pixel down-right in ActiveColor over an OuterColor shadow.
TEST_F(MediaButtonTest, CaptionLooks) {
    TepMediaButton* b = Button();
    b->SetCaption("Wave");
    b->SetOuterColor(clRed);
    b->SetActiveColor(clLime);
    b->Font()->SetColor(clBlue);
    Show();
    // Inside the bevel, whose dark lines are OuterColor too.
    const TRect inside(3, 3, b->Width() - 3, b->Height() - 3);
    const TRect rest = InkOf(CaptureBitmap(PaintOf(b).get()), clBlue, inside);
    ASSERT_GT(rest.Width(), 10);
    struct TCase {
        const char* name;
        bool enabled, pressed;
        TColor front, shadow;
        int shift;  // of the front caption from its resting place
    } cases[] = {
        {"enabled", true, false, clBlue, clRed, 0},
        {"disabled", false, false, clRed, clBlue, 0},
        {"pressed", true, true, clLime, clRed, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        b->SetEnabled(c.enabled);
        if (c.pressed) SendMouse(b->Handle(), WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
        const TPixelImage face = CaptureBitmap(PaintOf(b).get());
        const TRect front = InkOf(face, c.front, inside);
        const TRect shadow = InkOf(face, c.shadow, inside);
        EXPECT_EQ(front.Right, rest.Right + c.shift);
        EXPECT_EQ(front.Bottom, rest.Bottom + c.shift);
        EXPECT_EQ(shadow.Right, front.Right + 1) << "the shadow lies one pixel down-right";
        EXPECT_EQ(shadow.Bottom, front.Bottom + 1);
        if (c.pressed) SendMouse(b->Handle(), WM_RBUTTONUP, 5, 5);
    }
}

// The glowing caption's sharp NormalColor copy sits at (5, 5), or (6, 6)
// while pressed; the soft shadow lies to its lower right.
TEST_F(MediaButtonTest, LightLabelCaptionMovesWhenPressed) {
    auto* b = Place<TepLightLabelButton>(20, 20, 120, 40);
    b->SetCaption("Light");
    b->SetColor(clWhite);
    b->SetNormalColor(clBlue);
    Show();
    TBitmap text;
    text.SetSize(1, 1);
    text.Canvas()->SetFont(b->Font());
    const TSize extent = text.Canvas()->TextExtent("Light");
    const TRect rest = InkOf(CaptureBitmap(PaintOf(b).get()), clBlue);
    EXPECT_EQ(b->CaptionOffset(), 5);
    // Within the measured extent from (5, 5), an italic overhang allowed.
    EXPECT_GE(rest.Left, 5);
    EXPECT_GE(rest.Top, 5);
    EXPECT_LE(rest.Right, 5 + extent.cx + 3);
    EXPECT_LE(rest.Bottom, 5 + extent.cy);
    EXPECT_GT(rest.Width(), extent.cx / 2);
    SendMouse(b->Handle(), WM_RBUTTONDOWN, 5, 5, MK_RBUTTON);
    EXPECT_EQ(b->CaptionOffset(), 6);
    const TRect pressed = InkOf(CaptureBitmap(PaintOf(b).get()), clBlue);
    EXPECT_EQ(pressed.Left, rest.Left + 1);
    EXPECT_EQ(pressed.Top, rest.Top + 1);
    EXPECT_EQ(pressed.Right, rest.Right + 1);
    EXPECT_EQ(pressed.Bottom, rest.Bottom + 1);
}

// A designer's erase paints the face; at run time the erase draws nothing.
TEST_F(MediaButtonTest, DesignerEraseDrawsTheFace) {
    TepMediaButton* b = Button();
    b->SetCaption("");
    b->SetInnerColor(clRed);
    Show();
    for (bool designing : {false, true}) {
        b->SetDesigning(designing);
        TBitmap canvas;
        canvas.SetSize(b->Width(), b->Height());
        canvas.Canvas()->Brush()->SetColor(clLime);
        canvas.Canvas()->FillRect(TRect(0, 0, b->Width(), b->Height()));
        EXPECT_EQ(b->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Canvas()->Handle()), 0), 1);
        canvas.Changed();
        EXPECT_EQ(CaptureBitmap(&canvas).At(0, 0), designing ? clRed : clLime);
    }
    b->SetDesigning(false);
}

// A wallpaper and sounds on another form are forgotten when they go away.
TEST_F(MediaButtonTest, ReferencesOnAnotherFormAreCleared) {
    TepMediaButton* b = Button();
    auto* light = Place<TepLightLabelButton>(20, 60, 90, 30);
    Show();
    TForm* other = new TForm(Application);
    auto* wallpaper = new TepBitmap(other);
    auto* click = new TepWavePlayer(other);
    auto* active = new TepWavePlayer(other);
    b->SetWallpaper(wallpaper);
    for (TMediaButtonControl* c :
         {static_cast<TMediaButtonControl*>(b), static_cast<TMediaButtonControl*>(light)}) {
        c->SetClickSound(click);
        c->SetActiveSound(active);
    }
    delete other;
    EXPECT_EQ(b->Wallpaper(), nullptr);
    for (TMediaButtonControl* c :
         {static_cast<TMediaButtonControl*>(b), static_cast<TMediaButtonControl*>(light)}) {
        EXPECT_EQ(c->ClickSound(), nullptr);
        EXPECT_EQ(c->ActiveSound(), nullptr);
    }
    PointerTo(b, 45, 15);
    Click(b->Handle(), 45, 15);
    PaintOf(b);
    EXPECT_EQ(seen.clicks, 1);
}
