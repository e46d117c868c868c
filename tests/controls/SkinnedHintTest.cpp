// Skinned hints raised with the real mouse on a main form read from its
// form resource (the hint component with its font, the glyph and wallpaper
// pictures, and a handler that does what the main window's does): the
// window's size from the measured text, the frame colours, the glyph rule,
// no window without an active hint or when the handler says no, two active
// hints, wallpapers and the merge strip, and what goes when a hint or a
// wallpaper is destroyed. Every wait has a time limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/IndicatorControls.h"
#include "controls/MediaLibrary.h"
#include "controls/SimpleControls.h"
#include "controls/SkinnedHint.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kPlainColor = clYellow;
constexpr TColor kGlyphColor = static_cast<TColor>(0xF0E0D0);
constexpr TColor kFormColor = static_cast<TColor>(0x303030);

// The main form of these tests, from its form resource.
class TfrmHintDemo : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TfrmHintDemo(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

    TepHint* hint = nullptr;
    TepBitmap* bmpGlyph = nullptr;
    TepBitmap* bmpTile = nullptr;
    TepIndiButton* btnTunerMode = nullptr;
    TepImage* imgThumb = nullptr;

    // As the main window's handler: a plain coloured hint for most
    // controls; for the picture, a glyph, another colour and a text of its
    // own (the main window's is one space).
    void hintShowHint(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo) {
        ++Calls;
        Control = HintInfo.HintControl;
        if (HintInfo.HintControl == imgThumb) {
            hint->SetGlyph(bmpGlyph->Bitmap()->Bitmap());
            hint->Color = kGlyphColor;
            HintStr = GlyphText;
        } else {
            TBitmap none;
            hint->SetGlyph(&none);
            hint->Color = kPlainColor;
        }
        CanShow = Allow;
    }

    int Calls = 0;
    TControl* Control = nullptr;
    bool Allow = true;
    AnsiString GlyphText = " ";

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TfrmHintDemo> p(info);
        p.Field<&TfrmHintDemo::hint>("hint");
        p.Field<&TfrmHintDemo::bmpGlyph>("bmpGlyph");
        p.Field<&TfrmHintDemo::bmpTile>("bmpTile");
        p.Field<&TfrmHintDemo::btnTunerMode>("btnTunerMode");
        p.Field<&TfrmHintDemo::imgThumb>("imgThumb");
        p.Method<&TfrmHintDemo::hintShowHint>("hintShowHint");
    }
};
const TClassInfo TfrmHintDemo::ClassInfo{"TfrmHintDemo", &TForm::ClassInfo, VirtualCreate<TfrmHintDemo>,
                                         &TfrmHintDemo::Publish};

HWND VisibleHintWindow() { return VisibleThreadWindow("TepHintWindow"); }

// The size DrawText measures for text in font.
SIZE Measured(TFont* font, const AnsiString& text) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(font);
    RECT r{0, 0, 1, 0};
    DrawTextA(probe.Canvas()->Handle(), text.c_str(), -1, &r, DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

TSize WindowSize(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return TSize{r.right - r.left, r.bottom - r.top};
}

class SkinnedHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetHintPause(30);
        Application->SetHintShortPause(30);
        Application->SetHintHidePause(5000);
        Application->OnException = TExceptionEvent::Of<&TErrorRecorder::Seen>(&errors);
        Application->CreateForm(form);
        ASSERT_EQ(Application->MainForm(), form);
        form->Show();
        UpdateWindow(form->Handle());
        PumpFor(30);
    }
    void TearDown() override {
        Application->CancelHint();
        SetCursorPos(0, 0);
        delete form;
        Application->OnShowHint = nullptr;
        Application->OnException = nullptr;
        HintWindowClass = &THintWindow::ClassInfo;
        EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
    }

    // Rests the real mouse on control (x, y) and tells the form it moved.
    void RestOn(TControl* control, int x = 10, int y = 10) {
        Application->CancelHint();
        POINT p{control->Left() + x, control->Top() + y};
        SendMessageA(form->Handle(), WM_MOUSEMOVE, 0,
                     MAKELPARAM(form->ClientWidth() - 2, form->ClientHeight() - 2));
        ClientToScreen(form->Handle(), &p);
        SetCursorPos(p.x, p.y);
        cursor = TPoint(p.x, p.y);
        SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(control->Left() + x, control->Top() + y));
    }
    HWND WaitForHint() {
        HWND window = nullptr;
        PumpUntil([&] { return (window = VisibleHintWindow()) != nullptr; }, 1500);
        return window;
    }
    // The handler ran (within the limit), and a little later still no window.
    bool NoHintAfterTheHandler(int callsBefore) {
        const bool asked = PumpUntil([&] { return form->Calls > callsBefore; }, 1500);
        PumpFor(150);
        return asked && VisibleHintWindow() == nullptr;
    }
    static TepHintWindow* HintWindowOf(HWND window) {
        return dynamic_cast<TepHintWindow*>(FindControl(window));
    }

    TfrmHintDemo* form = nullptr;
    TErrorRecorder errors;
    TPoint cursor;
};

}  // namespace

// The plain hint: the measured text plus 4 and 1, below the cursor, no
// border, a frame white at the top and left and grey at the bottom and
// right, the handler's colour inside and the text at the top left.
TEST_F(SkinnedHintTest, TextHintFromTheMeasuredText) {
    RestOn(form->btnTunerMode);
    HWND window = WaitForHint();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(form->Control, form->btnTunerMode);
    TepHintWindow* hintWindow = HintWindowOf(window);
    ASSERT_NE(hintWindow, nullptr);
    EXPECT_EQ(hintWindow->HintComponent(), form->hint);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_BORDER, 0);

    const SIZE text = Measured(form->hint->Font(), "Activate tuner mode");
    const TSize size = WindowSize(window);
    EXPECT_EQ(size.cx, text.cx + 4);
    EXPECT_EQ(size.cy, text.cy + 1);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, cursor.X);
    EXPECT_GT(r.top, cursor.Y);

    const TPixelImage shot = CaptureWindow(window);
    const int w = shot.Width, h = shot.Height;
    ASSERT_EQ(w, size.cx);
    int wrongFrame = 0;
    for (int x = 0; x < w - 1; ++x) wrongFrame += shot.At(x, 0) != clWhite;
    for (int y = 0; y < h - 1; ++y) wrongFrame += shot.At(0, y) != clWhite;
    for (int x = 0; x < w; ++x) wrongFrame += shot.At(x, h - 1) != clGray;
    for (int y = 0; y < h; ++y) wrongFrame += shot.At(w - 1, y) != clGray;
    EXPECT_EQ(wrongFrame, 0) << "inner colour top and left, outer colour bottom and right";
    // Inside the frame: the handler's colour, and the text's ink within the
    // text's box at (2, 0).
    TRect ink(w, h, 0, 0);
    int background = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (shot.At(x, y) == kPlainColor) {
                ++background;
                continue;
            }
            ink = TRect(std::min<LONG>(ink.Left, x), std::min<LONG>(ink.Top, y),
                        std::max<LONG>(ink.Right, x + 1), std::max<LONG>(ink.Bottom, y + 1));
        }
    EXPECT_GT(background, 0);
    ASSERT_GT(ink.Right, 0) << "the text shows";
    EXPECT_GE(ink.Left, 2);
    EXPECT_LE(ink.Right, 2 + text.cx);
    EXPECT_LE(ink.Bottom, text.cy);
}

// With the 32-pixel glyph the window is 36 high and wider by the glyph and
// 4; the glyph sits at (2, 2) with its key colour left out; the text
// stands beside it, centred vertically.
TEST_F(SkinnedHintTest, GlyphHintSizeAndPlace) {
    for (const char* text : {" ", "Instrument"}) {
        SCOPED_TRACE(text);
        form->GlyphText = text;
        RestOn(form->imgThumb);
        HWND window = WaitForHint();
        ASSERT_NE(window, nullptr);
        const SIZE measured = Measured(form->hint->Font(), text);
        ASSERT_LT(measured.cy, 32);
        const TSize size = WindowSize(window);
        EXPECT_EQ(size.cy, 36);
        EXPECT_EQ(size.cx, measured.cx + 4 + 24 + 4);

        const TPixelImage shot = CaptureWindow(window);
        EXPECT_EQ(shot.At(2 + 10, 2 + 10), clYellow) << "the glyph's own pixels";
        EXPECT_EQ(shot.At(2 + 5, 2 + 5), static_cast<TColor>(0x800000));
        EXPECT_EQ(shot.At(2 + 1, 2 + 30), kGlyphColor) << "its key colour shows the background";
        EXPECT_EQ(CountColor(shot, TRect(0, 0, shot.Width, shot.Height), clFuchsia), 0);
        // The text's ink: right of the glyph, in rows from 18 - th div 2.
        const int textTop = 36 / 2 - (measured.cy + 1) / 2;
        TRect ink(shot.Width, shot.Height, 0, 0);
        for (int y = 1; y < 35; ++y)
            for (int x = 2 + 24; x < shot.Width - 1; ++x)
                if (shot.At(x, y) != kGlyphColor)
                    ink = TRect(std::min<LONG>(ink.Left, x), std::min<LONG>(ink.Top, y),
                                std::max<LONG>(ink.Right, x + 1), std::max<LONG>(ink.Bottom, y + 1));
        if (text[0] == ' ') {
            EXPECT_EQ(ink.Right, 0) << "a space leaves no ink";
        } else {
            ASSERT_GT(ink.Right, 0);
            EXPECT_GE(ink.Left, 24 + 4);
            EXPECT_GE(ink.Top, textTop);
            EXPECT_LE(ink.Bottom, textTop + measured.cy);
            EXPECT_GT(ink.Top, 6) << "centred, not at the top";
        }
    }
}

// Nothing is shown while no hint of the main form is active, or when the
// handler says no; the same rest shows the hint once allowed.
TEST_F(SkinnedHintTest, NoActiveHintOrCanShowFalseShowsNoWindow) {
    form->hint->SetActive(false);
    int calls = form->Calls;
    RestOn(form->btnTunerMode);
    EXPECT_TRUE(NoHintAfterTheHandler(calls)) << "no active hint";

    form->hint->SetActive(true);
    form->Allow = false;
    calls = form->Calls;
    RestOn(form->btnTunerMode);
    EXPECT_TRUE(NoHintAfterTheHandler(calls)) << "CanShow False";

    form->Allow = true;
    RestOn(form->btnTunerMode);
    EXPECT_NE(WaitForHint(), nullptr) << "allowed and active";
}

// Making one hint active deactivates the main form's others and takes the
// application's route; the first active one in component order styles.
TEST_F(SkinnedHintTest, TwoActiveHints) {
    auto* second = new TepHint(form);
    EXPECT_EQ(Application->OnShowHint.Object(), second) << "a new hint takes the route";
    EXPECT_EQ(TepHintWindow::FindHintComponent(), form->hint) << "the inactive one does not style";
    second->SetActive(true);
    EXPECT_FALSE(form->hint->Active());
    EXPECT_EQ(TepHintWindow::FindHintComponent(), second);
    form->hint->SetActive(true);
    EXPECT_FALSE(second->Active());
    EXPECT_EQ(TepHintWindow::FindHintComponent(), form->hint);
    EXPECT_EQ(Application->OnShowHint.Object(), form->hint);

    // A hint that does not hold the route goes: the route stays.
    delete second;
    EXPECT_EQ(Application->OnShowHint.Object(), form->hint);
    RestOn(form->btnTunerMode);
    EXPECT_NE(WaitForHint(), nullptr);
}

// The hint holding the route is destroyed while its hint shows: the route
// is cleared, the window forgets it and hides, and the next rest neither
// reaches the destroyed component nor shows anything.
TEST_F(SkinnedHintTest, DestroyedHintLeavesNothingBehind) {
    RestOn(form->btnTunerMode);
    HWND window = WaitForHint();
    ASSERT_NE(window, nullptr);
    TepHintWindow* hintWindow = HintWindowOf(window);
    ASSERT_NE(hintWindow, nullptr);
    ASSERT_EQ(hintWindow->HintComponent(), form->hint);

    delete form->hint;
    form->hint = nullptr;
    EXPECT_FALSE(Application->OnShowHint.Assigned());
    EXPECT_EQ(hintWindow->HintComponent(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window));

    const int calls = form->Calls;
    RestOn(form->imgThumb);
    PumpFor(200);
    EXPECT_EQ(form->Calls, calls) << "no handler of the destroyed hint";
    EXPECT_EQ(VisibleHintWindow(), nullptr);
}

// A wallpaper tiles the hint from its top-left corner; one held by another
// form is forgotten when that form goes, and the colour is back.
TEST_F(SkinnedHintTest, WallPaperTilesAndIsForgottenWithItsForm) {
    auto* other = new TForm(Application);
    auto* tile = new TepBitmap(other);
    tile->SetBitmap(form->bmpTile->Bitmap());
    form->hint->SetWallPaper(tile);
    TBitmap* picture = tile->Bitmap()->Bitmap();
    ASSERT_EQ(picture->Width(), 8);

    RestOn(form->btnTunerMode);
    HWND window = WaitForHint();
    ASSERT_NE(window, nullptr);
    TPixelImage shot = CaptureWindow(window);
    // The column right of the text, inside the frame.
    const int x = shot.Width - 2;
    int wrong = 0;
    for (int y = 1; y < shot.Height - 1; ++y)
        wrong += shot.At(x, y) != picture->Canvas()->Pixels(x % 8, y % 8);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(CountColor(shot, TRect(1, 1, shot.Width - 1, shot.Height - 1), kPlainColor), 0);

    delete other;
    EXPECT_EQ(form->hint->WallPaper(), nullptr);
    RestOn(form->btnTunerMode);
    window = WaitForHint();
    ASSERT_NE(window, nullptr);
    shot = CaptureWindow(window);
    EXPECT_EQ(shot.At(shot.Width - 2, shot.Height / 2), kPlainColor);
}

// The merge strip widens the window by MergeWidth + 2 and fades from the
// hint's colour into the screen behind it; strips too narrow for the
// gradient are drawn without it, and painting never raises.
TEST_F(SkinnedHintTest, MergeStripFadesIntoTheScreen) {
    form->hint->Frame = false;
    form->hint->MergeEffect = true;
    const SIZE text = Measured(form->hint->Font(), "Activate tuner mode");
    for (int width : {30, 1, 0}) {
        SCOPED_TRACE(width);
        form->hint->MergeWidth = static_cast<uint8_t>(width);
        RestOn(form->btnTunerMode);
        HWND window = WaitForHint();
        ASSERT_NE(window, nullptr);
        const TSize size = WindowSize(window);
        EXPECT_EQ(size.cx, text.cx + 4 + width + 2);
        const TPixelImage shot = CaptureWindow(window);
        const int y = shot.Height - 1;  // below the text
        if (width == 30) {
            EXPECT_EQ(shot.At(shot.Width - 30, y), kPlainColor) << "the strip starts in the hint's colour";
            EXPECT_EQ(shot.At(shot.Width - 1, y), kFormColor) << "and ends in the screen behind";
        } else {
            EXPECT_EQ(shot.At(shot.Width - 1 - width, y), kPlainColor);
            if (width == 1) {
                EXPECT_EQ(shot.At(shot.Width - 1, y), kFormColor) << "the screen, unfaded";
            }
        }
        Application->CancelHint();
        PumpFor(30);
    }
}

// Showing and painting hints with a glyph, a wallpaper and the merge strip
// keeps no GDI object, round after round.
TEST_F(SkinnedHintTest, HintsKeepNoGdiObjects) {
    form->hint->SetWallPaper(form->bmpTile);
    form->hint->MergeEffect = true;
    form->hint->MergeWidth = 20;
    RestOn(form->imgThumb);
    HWND window = WaitForHint();
    ASSERT_NE(window, nullptr);
    TepHintWindow* hintWindow = HintWindowOf(window);
    ASSERT_NE(hintWindow, nullptr);
    const int kept = GdiObjectsKeptBy(100, [&] {
        hintWindow->ActivateHint(TRect(cursor.X, cursor.Y + 20, cursor.X, cursor.Y + 20), "Instrument thumb");
        hintWindow->Repaint();
    });
    EXPECT_EQ(kept, 0);
}

// A hint whose making fails at any of its allocations leaves nothing behind
// that it made before.
TEST(SkinnedHintMaking, AFailedAllocationLeavesNothingBehind) {
    const TClass windowClass = HintWindowClass;
    // No hint window yet: a hint frees the one there is, and a failure in
    // a window's destruction is no failure of the hint's making.
    Application->SetShowHint(!Application->ShowHint());
    Application->SetShowHint(!Application->ShowHint());
    bool madeWhole = false;
    for (int failing = 1; failing < 1000 && !madeWhole; ++failing) {
        std::unique_ptr<TepHint> hint;
        bool failed = false;
        int live = 0;
        {
            TAllocationFailure failure(failing);
            try {
                hint.reset(new TepHint(nullptr));
            } catch (const std::bad_alloc&) {}
            failed = failure.Failed();
            live = failure.LiveBlocks();
        }
        madeWhole = !failed;
        if (!hint) {
            EXPECT_EQ(live, 0) << "left behind when allocation " << failing << " failed";
        }
    }
    EXPECT_TRUE(madeWhole);
    Application->OnShowHint = nullptr;
    HintWindowClass = windowClass;
}
