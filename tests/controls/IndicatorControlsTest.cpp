// The indicator button on a real window: both blink sequences read from the
// screen tick by tick, the buttons that do not count, disabled colours, the
// outline and caption box, a string button cloned from its template and
// sound references; the number panel's segments and the cell gauge's
// colours against the worked examples; the setters that repaint and the
// panels' first look; loading all three from form text.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/IndicatorControls.h"
#include "ControlFormFixture.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x204020);

// Records what the wave players hand to the system.
std::vector<UINT> playedFlags;
BOOL WINAPI RecordPlay(LPCSTR sound, UINT flags) {
    if (sound) playedFlags.push_back(flags);
    return TRUE;
}

// Fires one tick of the button's blink timer, as the timer message would.
void Tick(TepIndiButton* button) {
    TTimer* timer = button->BlinkTimer();
    ASSERT_TRUE(timer->Enabled()) << "a tick only while a sequence runs";
    timer->OnTimer()(timer);
}

// Ticks until the sequence under way has ended.
void Settle(TepIndiButton* button) {
    for (int i = 0; i < 8 && button->BlinkTimer()->Enabled(); ++i) Tick(button);
}

// The caption's box inside the control, from the measured text.
TRect CaptionBox(TControl* control, const AnsiString& text) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(control->Font());
    const int w = probe.Canvas()->TextWidth(text), h = probe.Canvas()->TextHeight(text);
    const int x = control->Width() / 2 - w / 2, y = control->Height() / 2 - h / 2;
    return TRect(x, y, x + w, y + h);
}

TRect Offset(const TRect& r, int dx, int dy) {
    return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

// Every pixel of the control's one-pixel outline in color.
bool OutlineIs(const TPixelImage& image, const TRect& r, TColor color) {
    for (int x = r.Left; x < r.Right; ++x)
        if (image.At(x, r.Top) != color || image.At(x, r.Bottom - 1) != color) return false;
    for (int y = r.Top; y < r.Bottom; ++y)
        if (image.At(r.Left, y) != color || image.At(r.Right - 1, y) != color) return false;
    return true;
}

struct TClickCounter : TObject {
    int clicks = 0;
    int downs = 0;
    TObject* sender = nullptr;
    void Clicked(TObject* Sender) {
        ++clicks;
        sender = Sender;
    }
    void Down(TObject*, TMouseButton, TShiftState, int, int) { ++downs; }
};

class IndicatorTest : public TFormFixture {
protected:
    IndicatorTest() : TFormFixture(260, 160, 320, 200, kFormColor) {}
    void SetUp() override {
        TFormFixture::SetUp();
        oldPlay_ = SndPlaySoundProc;
        SndPlaySoundProc = RecordPlay;
        playedFlags.clear();
    }
    void TearDown() override {
        TFormFixture::TearDown();
        SndPlaySoundProc = oldPlay_;
    }

    TepIndiButton* PlaceButton(int left, int top, int width, int height, const char* caption) {
        auto* button = Place<TepIndiButton>(left, top, width, height);
        button->Font()->SetName("Arial");
        button->Font()->SetHeight(-13);
        button->SetCaption(caption);
        return button;
    }

    // What the button shows on the screen now: its frame colour, and how
    // many caption pixels are lit (font colour) and dark (UnActiveColor).
    struct TLook {
        TColor frame;
        int lit;
        int dark;
    };
    TLook LookOf(TepIndiButton* button) {
        const TPixelImage shot = CaptureWindow(form->Handle());
        const TRect box = Offset(CaptionBox(button, button->Caption()), button->Left(), button->Top());
        return TLook{shot.At(button->Left(), button->Top() + button->Height() / 2),
                     CountColor(shot, box, button->Font()->Color()),
                     CountColor(shot, box, button->UnActiveColor())};
    }

private:
    TSndPlaySoundProc oldPlay_ = nullptr;
};

}  // namespace

// The caption sequence (dark, lit, dark, lit) and the frame sequence (dark,
// lit), each tick painted at once; an entry midway switches sequences.
TEST_F(IndicatorTest, BlinkSequencesShowTickByTick) {
    auto* button = PlaceButton(20, 20, 90, 26, "Tuner");
    Show();
    const int x = 60, y = 33;
    auto expect = [&](bool frameLit, bool captionLit, const char* when) {
        const TLook look = LookOf(button);
        EXPECT_EQ(look.frame, frameLit ? clBlue : clGray) << when;
        if (captionLit) {
            EXPECT_GT(look.lit, 0) << when;
            EXPECT_EQ(look.dark, 0) << when;
        } else {
            EXPECT_EQ(look.lit, 0) << when;
            EXPECT_GT(look.dark, 0) << when;
        }
    };
    expect(true, true, "at rest");
    EXPECT_FALSE(button->BlinkTimer()->Enabled());
    EXPECT_EQ(button->BlinkTimer()->Interval(), 115u);

    SendMouse(form->Handle(), WM_MOUSEMOVE, x, y);
    ASSERT_TRUE(button->BlinkTimer()->Enabled()) << "entering starts the frame sequence";
    Tick(button);
    expect(false, true, "entered, tick 1");
    Tick(button);
    expect(true, true, "entered, tick 2");
    EXPECT_FALSE(button->BlinkTimer()->Enabled()) << "two ticks end it";

    SendMouse(form->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(form->Handle(), WM_LBUTTONUP, x, y);
    ASSERT_TRUE(button->BlinkTimer()->Enabled());
    const bool captionAtTick[] = {false, true, false, true};
    for (int tick = 0; tick < 4; ++tick) {
        Tick(button);
        expect(true, captionAtTick[tick], ("pressed, tick " + std::to_string(tick + 1)).c_str());
    }
    EXPECT_FALSE(button->BlinkTimer()->Enabled()) << "four ticks end it, lit";

    // Pressed, one tick (caption dark), then the mouse leaves and comes back.
    SendMouse(form->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(form->Handle(), WM_LBUTTONUP, x, y);
    Tick(button);
    expect(true, false, "switch, pressed tick 1");
    SendMouse(form->Handle(), WM_MOUSEMOVE, 5, 5);
    SendMouse(form->Handle(), WM_MOUSEMOVE, x, y);
    Tick(button);
    expect(false, true, "switch, entered tick 1: the caption is lit again");
    Tick(button);
    expect(true, true, "switch, entered tick 2");
    EXPECT_FALSE(button->BlinkTimer()->Enabled());
}

// Only the left button blinks, plays the click sound and reaches
// OnMouseDown; an empty wave is never played.
TEST_F(IndicatorTest, OnlyTheLeftButtonCounts) {
    TepWavePlayer click(form), enter(form), silent(form);
    const std::vector<uint8_t> wave = TinyWave();
    click.Wave()->Data->WriteBuffer(wave.data(), static_cast<int>(wave.size()));
    enter.Wave()->Data->WriteBuffer(wave.data(), static_cast<int>(wave.size()));
    enter.SetOptions(TOptionsSet{wpoAsync});
    const struct {
        UINT down, up;
        WPARAM keys;
        bool counts;
    } presses[] = {
        {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, false},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, false},
        {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, true},
    };
    auto* button = PlaceButton(20, 20, 90, 26, "Exit");
    TClickCounter counter;
    button->OnMouseDown = TMouseEvent::Of<&TClickCounter::Down>(&counter);
    button->SetClickSound(&click);
    button->SetActiveSound(&enter);
    Show();

    SendMouse(form->Handle(), WM_MOUSEMOVE, 60, 33);
    ASSERT_EQ(playedFlags.size(), 1u) << "the entering sound";
    EXPECT_EQ(playedFlags[0], static_cast<UINT>(SND_MEMORY | SND_ASYNC));
    Settle(button);
    for (const auto& p : presses) {
        playedFlags.clear();
        const int downs = counter.downs;
        SendMouse(form->Handle(), p.down, 60, 33, p.keys);
        SendMouse(form->Handle(), p.up, 60, 33);
        EXPECT_EQ(button->BlinkTimer()->Enabled(), p.counts) << p.down;
        EXPECT_EQ(counter.downs - downs, p.counts ? 1 : 0) << p.down;
        EXPECT_EQ(playedFlags.size(), p.counts ? 1u : 0u) << p.down;
        if (p.counts) {
            EXPECT_EQ(playedFlags[0], static_cast<UINT>(SND_MEMORY | SND_SYNC));
        }
        Settle(button);
    }

    button->SetClickSound(&silent);
    button->SetActiveSound(&silent);
    playedFlags.clear();
    SendMouse(form->Handle(), WM_MOUSEMOVE, 5, 5);
    SendMouse(form->Handle(), WM_MOUSEMOVE, 60, 33);
    SendMouse(form->Handle(), WM_LBUTTONDOWN, 60, 33, MK_LBUTTON);
    SendMouse(form->Handle(), WM_LBUTTONUP, 60, 33);
    EXPECT_TRUE(playedFlags.empty()) << "a player with an empty wave stays silent";
    Settle(button);
}

// The outline exactly in its colour; caption pixels only inside the
// measured caption box, the background elsewhere; a disabled button in
// UnActiveColor whatever it blinks; an empty caption draws the frame only.
TEST_F(IndicatorTest, OutlineCaptionBoxAndDisabledColours) {
    const struct {
        const char* caption;
        bool transparent, enabled, captionDark;
        TColor frame, text;
    } cases[] = {
        {"Ear mode", false, true, false, clBlue, clRed}, {"Ear mode", true, true, false, clBlue, clRed},
        {"A/La", true, false, false, clGray, clGray},    {"A/La", false, false, true, clGray, clGray},
        {"Ear mode", false, true, true, clBlue, clGray}, {"", true, true, false, clBlue, clRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + (c.transparent ? " transparent" : "") +
                     (c.enabled ? "" : " disabled") + (c.captionDark ? " dark" : ""));
        auto* button = PlaceButton(30, 30, 80, 23, c.caption);
        button->SetTransparent(c.transparent);
        button->SetEnabled(c.enabled);
        if (c.captionDark) {
            button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            Tick(button);  // the first tick darkens the caption
        }
        const TColor background = c.transparent ? kFormColor : clBlack;
        const TPixelImage image = CaptureBitmap(PaintOf(button).get());
        EXPECT_TRUE(OutlineIs(image, TRect(0, 0, 80, 23), c.frame));
        const TRect box = CaptionBox(button, c.caption);
        const TColor other = c.text == clRed ? clGray : clRed;
        int inside = 0, outside = 0, strange = 0;
        for (int y = 1; y < 22; ++y)
            for (int x = 1; x < 79; ++x) {
                const TColor pixel = image.At(x, y);
                const bool inBox = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
                if (pixel == background) continue;
                if (!inBox) ++outside;
                if (inBox && pixel == c.text) ++inside;
                if (inBox && pixel == other) ++strange;
            }
        EXPECT_EQ(outside, 0) << "nothing but background outside the caption box";
        EXPECT_EQ(strange, 0) << "no caption pixel of the other state's colour";
        if (*c.caption)
            EXPECT_GT(inside, 0);
        else
            EXPECT_EQ(inside, 0);
        Settle(button);
        delete button;
    }
}

// Each string button is made at run time from the hidden template as the
// main window makes it, and behaves as the template would.
TEST_F(IndicatorTest, StringButtonClonedFromTheTemplate) {
    auto* note = PlaceButton(35, 128 - 100, 39, 17, "Mi");
    note->SetVisible(false);
    note->SetTransparent(true);
    note->SetFrameColor(clSilver);
    note->SetUnActiveColor(clGray);
    note->Font()->SetStyle(TFontStyles{fsBold});
    note->Font()->SetColor(clSilver);
    note->SetHint("Note selector");
    TClickCounter counter;
    note->OnClick = TNotifyEvent::Of<&TClickCounter::Clicked>(&counter);

    std::vector<TepIndiButton*> strings;
    for (int i = 0; i < 3; ++i) {
        auto* b = new TepIndiButton(form);
        b->SetParent(form);
        b->SetTop(50 + 20 * i);
        b->SetLeft(note->Left());
        b->SetWidth(note->Width());
        b->SetHeight(note->Height());
        b->SetFrameColor(note->FrameColor());
        b->SetUnActiveColor(note->UnActiveColor());
        b->SetFont(note->Font());
        b->SetTransparent(note->Transparent());
        b->SetHint(note->Hint());
        b->SetCaption(IntToStr(i + 1));
        b->SetVisible(true);
        b->SetEnabled(true);
        b->OnMouseMove = note->OnMouseMove;
        b->OnClick = note->OnClick;
        b->OnDblClick = note->OnDblClick;
        strings.push_back(b);
    }
    Show();
    const TPixelImage shot = CaptureWindow(form->Handle());
    for (TepIndiButton* b : strings) {
        EXPECT_TRUE(OutlineIs(shot, b->BoundsRect(), clSilver)) << b->Caption();
        const TRect box = Offset(CaptionBox(b, b->Caption()), b->Left(), b->Top());
        EXPECT_GT(CountColor(shot, box, clSilver), 0) << b->Caption();
        EXPECT_EQ(b->Hint(), "Note selector");
    }
    EXPECT_EQ(CountColor(shot, note->BoundsRect(), kFormColor), 39 * 17) << "the template stays hidden";

    Click(form->Handle(), strings[1]->Left() + 10, strings[1]->Top() + 8);
    EXPECT_EQ(counter.clicks, 1);
    EXPECT_EQ(counter.sender, strings[1]) << "the template's handler, called for the clone";
    for (TepIndiButton* b : strings) Settle(b);
}

// A player referenced by a button goes away, on the button's form or on
// another: the reference is cleared, never left dangling.
TEST_F(IndicatorTest, SoundReferencesClearedWhenThePlayerGoes) {
    auto* button = PlaceButton(10, 10, 40, 20, "?");
    auto* local = new TepWavePlayer(form);
    auto* other = new TForm(Application);
    auto* remote = new TepWavePlayer(other);
    button->SetClickSound(remote);
    button->SetActiveSound(local);
    delete local;
    EXPECT_EQ(button->ActiveSound(), nullptr);
    EXPECT_EQ(button->ClickSound(), remote);
    delete other;
    EXPECT_EQ(button->ClickSound(), nullptr) << "a player on another form";
}

namespace {

// The segments (1 upper left, 2 lower left, 3 upper right, 4 lower right,
// 5 top, 6 middle, 7 bottom) of each character.
std::set<int> SegmentsOf(char ch) {
    switch (ch) {
        case '-':
            return {6};
        case '0':
            return {1, 2, 3, 4, 5, 7};
        case '1':
            return {3, 4};
        case '2':
            return {5, 3, 6, 2, 7};
        case '3':
            return {5, 3, 6, 4, 7};
        case '4':
            return {1, 6, 3, 4};
        case '5':
            return {5, 1, 6, 4, 7};
        case '6':
            return {5, 1, 6, 4, 7, 2};
        case '7':
            return {5, 3, 4};
        case '8':
            return {1, 2, 3, 4, 5, 6, 7};
        case '9':
            return {1, 3, 4, 5, 6, 7};
        default:
            return {};
    }
}

// The middle of each segment's line in the cell (x1, y1) - (x2, y2) with
// thickness t, index 1 to 7.
std::vector<TPoint> SegmentMiddles(int x1, int y1, int x2, int y2, int t) {
    const int l = x1 + t + 1, top = y1 + t + 1, r = x2 - t - 1, b = y2 - t - 1;
    const int m = (b - top) / 2 + top;
    return {TPoint(),
            TPoint(l, (top + 1 + m) / 2),
            TPoint(l, (m + 1 + b - 1) / 2),
            TPoint(r, (top + 1 + m) / 2),
            TPoint(r, (m + 1 + b - 1) / 2),
            TPoint((l + 2 + r - 1) / 2, top),
            TPoint((l + 2 + r - 1) / 2, m),
            TPoint((l + 1 + r) / 2, b)};
}

}  // namespace

// The worked examples: -12 over three cells, and 12345 of which only 345
// is seen; every segment of every cell lit or unlit as the digit says.
TEST_F(IndicatorTest, NumberPanelShowsTheValueRightAligned) {
    const struct {
        int value;
        int cells;
        bool enabled;
        const char* shown;  // what each cell shows lit, ' ' for nothing
    } cases[] = {
        {-12, 3, true, "-12"},  {12345, 3, true, "345"}, {7, 3, true, "  7"}, {-5, 2, true, "-5"},
        {908, 4, true, " 908"}, {-12, 3, false, "   "},  {0, 1, true, "0"},   {64, 11, true, "         64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.cells) +
                     (c.enabled ? "" : " disabled"));
        auto* panel = Place<TepNumPanel>(0, 0, 100 + 20 * c.cells, 50);
        panel->SetCountNums(static_cast<uint8_t>(c.cells));
        panel->SetValue(c.value);
        panel->SetEnabled(c.enabled);
        const TPixelImage image = CaptureBitmap(PaintOf(panel).get());
        const int cell = (panel->Width() - 2) / c.cells;
        for (int i = 0; i < c.cells; ++i) {
            const std::set<int> lit = SegmentsOf(c.shown[i]);
            const std::vector<TPoint> middles = SegmentMiddles(i * cell + 1, 1, (i + 1) * cell, 48, 2);
            for (int s = 1; s <= 7; ++s)
                EXPECT_EQ(image.At(middles[s].X, middles[s].Y), lit.count(s) ? clLime : clGray)
                    << "cell " << i << " segment " << s;
            // Between the segments the panel's colour shows.
            EXPECT_EQ(image.At(middles[5].X, middles[1].Y), clBlack) << "cell " << i;
        }
        delete panel;
    }
}

// A segment is a bar 2t + 1 pixels thick that tapers one pixel per row at
// its ends; other characters draw nothing.
TEST_F(IndicatorTest, SegmentsTaperAtTheirEnds) {
    TepNumPanel panel(nullptr);
    TBitmap bitmap;
    bitmap.SetSize(40, 60);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(TRect(0, 0, 40, 60));
    canvas->Pen()->SetColor(clWhite);
    const int t = 3;
    panel.DrawNum(canvas, 0, 0, 39, 59, '1', t);
    panel.DrawNum(canvas, 0, 0, 39, 59, 'x', t);
    const TPixelImage image = CaptureBitmap(&bitmap);
    // Segment 3 runs down x = r from top + 1 to the middle.
    const int r = 39 - t - 1, top = t + 1, b = 59 - t - 1, m = (b - top) / 2 + top;
    auto halfWidth = [&](int y) {
        int w = -1;
        while (w < 10 && image.At(r + w + 1, y) == clWhite && image.At(r - w - 1, y) == clWhite) ++w;
        return w;
    };
    EXPECT_EQ(halfWidth(top + 1), 0) << "the line's own end";
    EXPECT_EQ(halfWidth(top + 2), 1);
    EXPECT_EQ(halfWidth(top + 3), 2);
    EXPECT_EQ(halfWidth((top + m) / 2), t) << "full thickness between the ends";
    EXPECT_EQ(image.At(r + t + 1, (top + m) / 2), clBlack);
    EXPECT_EQ(CountColor(image, TRect(0, 0, r - t - 1, 60), clWhite), 0) << "a 1 has nothing on the left";
}

// No cells, no division by zero: a panel of 0 cells and a gauge of 0 cells
// paint their colour only.
TEST_F(IndicatorTest, ZeroCellsDrawNothing) {
    auto* panel = Place<TepNumPanel>(0, 0, 60, 30);
    panel->SetCountNums(0);
    panel->SetValue(42);
    auto* gauge = Place<TepIndiGauge>(0, 40, 60, 20);
    gauge->SetIndiNums(0);
    gauge->SetProgress(50);
    for (TControl* control : {static_cast<TControl*>(panel), static_cast<TControl*>(gauge)}) {
        const TPixelImage image = CaptureBitmap(PaintOf(control).get());
        EXPECT_EQ(CountColor(image, TRect(0, 0, image.Width, image.Height), clBlack),
                  image.Width * image.Height);
    }
}

// Each cell's colour for the worked examples and the mended boundary: lit
// up to min(lit, n) in IndiColor, then UnNormalIndiColor, the rest unlit.
TEST_F(IndicatorTest, GaugeCellsFollowProgressAndNormalValue) {
    const struct {
        TGaugeKind kind;
        int minValue, maxValue, progress, normal;
        const char* cells;  // L lit, U out of normal, A unlit; cell 1 first
    } cases[] = {
        {gkHorizontalBar, 0, 100, 57, 100, "LLLLLAAAAA"},
        {gkHorizontalBar, 0, 100, 57, 35, "LLLUUAAAAA"},
        {gkVerticalBar, 0, 100, 57, 35, "LLLUUAAAAA"},
        {gkHorizontalBar, 0, 100, 100, 100, "LLLLLLLLLL"},
        {gkHorizontalBar, 0, 100, 9, 100, "AAAAAAAAAA"},
        // NormalValue below MinValue: every lit cell is out of normal.
        {gkHorizontalBar, 0, 100, 57, -10, "UUUUUAAAAA"},
        // A boundary past the last cell (259 cells) is the last cell.
        {gkHorizontalBar, 20, 60, 50, 1058, "LLLLLLLAAA"},
        // An empty range lights nothing and divides by nothing.
        {gkHorizontalBar, 50, 50, 50, 50, "AAAAAAAAAA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind == gkHorizontalBar ? "horizontal " : "vertical ") +
                     std::to_string(c.progress) + " of " + std::to_string(c.minValue) + ".." +
                     std::to_string(c.maxValue) + ", normal " + std::to_string(c.normal));
        auto* gauge = Place<TepIndiGauge>(0, 0, c.kind == gkHorizontalBar ? 100 : 20,
                                          c.kind == gkHorizontalBar ? 20 : 100);
        gauge->SetKind(c.kind);
        gauge->SetMaxValue(c.maxValue);
        gauge->SetMinValue(c.minValue);
        gauge->SetProgress(c.progress);
        gauge->SetNormalValue(c.normal);
        const TPixelImage image = CaptureBitmap(PaintOf(gauge).get());
        for (int i = 1; i <= 10; ++i) {
            // Cell i's middle: 10 pixels per cell, a 1-pixel margin.
            const TPoint p =
                c.kind == gkHorizontalBar ? TPoint(1 + (i - 1) * 10 + 4, 10) : TPoint(10, 100 - i * 10 + 4);
            const char expected = c.cells[i - 1];
            const TColor color = expected == 'L' ? clLime : expected == 'U' ? clRed : clGray;
            EXPECT_EQ(image.At(p.X, p.Y), color) << "cell " << i;
        }
        // The gap between cells 1 and 2 and the margin keep the gauge's colour.
        const TPoint gap = c.kind == gkHorizontalBar ? TPoint(10, 10) : TPoint(10, 89);
        EXPECT_EQ(image.At(gap.X, gap.Y), clBlack);
        EXPECT_EQ(image.At(0, 0), clBlack);
        delete gauge;
    }
}

// Progress repaints only when the lit cells change; the bounds clamp it and
// pull it along; an unchanged bound does nothing.
TEST_F(IndicatorTest, GaugeRepaintsOnlyWhenTheLitCellsChange) {
    auto* gauge = Place<TPaintCounting<TepIndiGauge>>(10, 10, 100, 20);
    Show();
    gauge->SetProgress(57);
    const struct {
        void (TepIndiGauge::*set)(int);
        int value;
        int progress;
        bool paints;
    } steps[] = {
        {&TepIndiGauge::SetProgress, 58, 58, false}, {&TepIndiGauge::SetProgress, 60, 60, true},
        {&TepIndiGauge::SetProgress, 60, 60, false}, {&TepIndiGauge::SetProgress, 150, 100, true},
        {&TepIndiGauge::SetProgress, -5, 0, true},   {&TepIndiGauge::SetProgress, 85, 85, true},
        {&TepIndiGauge::SetMaxValue, 80, 80, true},  {&TepIndiGauge::SetMaxValue, 80, 80, false},
        {&TepIndiGauge::SetMinValue, 90, 90, true},  {&TepIndiGauge::SetMinValue, 90, 90, false},
    };
    for (const auto& s : steps) {
        const int before = gauge->Paints;
        (gauge->*s.set)(s.value);
        EXPECT_EQ(gauge->Progress(), s.progress) << s.value;
        EXPECT_EQ(gauge->Paints > before, s.paints) << s.value;
    }
}

// The setters that store and paint, also with the value unchanged; the
// panel and the gauge start black and 100 pixels wide.
TEST_F(IndicatorTest, SettersStoreAndPaintAtOnce) {
    auto* button = Place<TPaintCounting<TepIndiButton>>(10, 10, 60, 20);
    auto* panel = new TPaintCounting<TepNumPanel>(form);
    panel->SetParent(form);
    auto* gauge = new TPaintCounting<TepIndiGauge>(form);
    gauge->SetParent(form);
    gauge->SetTop(60);
    const struct {
        TControl* control;
        int height;
    } displays[] = {{panel, 50}, {gauge, 20}};
    for (const auto& d : displays) {
        EXPECT_EQ(d.control->Width(), 100) << d.control->ClassName();
        EXPECT_EQ(d.control->Height(), d.height) << d.control->ClassName();
        EXPECT_EQ(d.control->Color(), clBlack) << d.control->ClassName();
    }
    Show();
    ExpectStoresAndPaints(button, "FrameColor", &TepIndiButton::FrameColor, &TepIndiButton::SetFrameColor,
                          clRed);
    ExpectStoresAndPaints(button, "UnActiveColor", &TepIndiButton::UnActiveColor,
                          &TepIndiButton::SetUnActiveColor, clNavy);

    ExpectStoresAndPaints(panel, "CountNums", &TepNumPanel::CountNums, &TepNumPanel::SetCountNums, 5);
    ExpectStoresAndPaints(panel, "Value", &TepNumPanel::Value, &TepNumPanel::SetValue, -7);
    ExpectStoresAndPaints(panel, "IndiWidth", &TepNumPanel::IndiWidth, &TepNumPanel::SetIndiWidth, 1);
    ExpectStoresAndPaints(panel, "IndiColor", &TepNumPanel::IndiColor, &TepNumPanel::SetIndiColor, clAqua);
    ExpectStoresAndPaints(panel, "UnActiveColor", &TepNumPanel::UnActiveColor, &TepNumPanel::SetUnActiveColor,
                          clNavy);

    ExpectStoresAndPaints(gauge, "IndiNums", &TepIndiGauge::IndiNums, &TepIndiGauge::SetIndiNums, 4);
    ExpectStoresAndPaints(gauge, "Kind", &TepIndiGauge::Kind, &TepIndiGauge::SetKind, gkVerticalBar);
    ExpectStoresAndPaints(gauge, "IndiOffset", &TepIndiGauge::IndiOffset, &TepIndiGauge::SetIndiOffset, 2);
    ExpectStoresAndPaints(gauge, "IndiColor", &TepIndiGauge::IndiColor, &TepIndiGauge::SetIndiColor, clAqua);
    ExpectStoresAndPaints(gauge, "UnNormalIndiColor", &TepIndiGauge::UnNormalIndiColor,
                          &TepIndiGauge::SetUnNormalIndiColor, clFuchsia);
    ExpectStoresAndPaints(gauge, "NormalValue", &TepIndiGauge::NormalValue, &TepIndiGauge::SetNormalValue,
                          40);
    ExpectStoresAndPaints(gauge, "UnActiveColor", &TepIndiGauge::UnActiveColor,
                          &TepIndiGauge::SetUnActiveColor, clNavy);
}

// All three from form text as the forms write them; a cell count outside
// its range is refused.
TEST_F(IndicatorTest, LoadFromFormText) {
    ReadFormText(form,
                 "object Main: TForm\n"
                 "  object Player: TepWavePlayer\n  end\n"
                 "  object btnEarMode: TepIndiButton\n"
                 "    Left = 249\n    Top = 16\n    Width = 80\n    Height = 23\n"
                 "    Hint = 'Activate ear mode'\n    Transparent = True\n    ClickSound = Player\n"
                 "    UnActiveColor = clGray\n    Color = clBlack\n    FrameColor = clSilver\n"
                 "    Caption = 'Ear mode'\n    Font.Charset = 0\n    Font.Color = clSilver\n"
                 "    Font.Height = -13\n    Font.Name = 'Arial'\n    Font.Style = [fsBold]\n"
                 "    ParentFont = False\n  end\n"
                 "  object Panel: TepNumPanel\n"
                 "    UnActiveColor = $00404040\n    IndiColor = clAqua\n    IndiWidth = 1\n"
                 "    CountNums = 5\n    Value = -42\n  end\n"
                 "  object Gauge: TepIndiGauge\n"
                 "    NormalValue = 70\n    IndiOffset = 2\n    IndiNums = 20\n    Kind = gkVerticalBar\n"
                 "    MinValue = -10\n    MaxValue = 10\n    Progress = 5\n  end\n"
                 "end\n",
                 "TForm");
    auto* button = dynamic_cast<TepIndiButton*>(form->FindComponent("btnEarMode"));
    auto* panel = dynamic_cast<TepNumPanel*>(form->FindComponent("Panel"));
    auto* gauge = dynamic_cast<TepIndiGauge*>(form->FindComponent("Gauge"));
    ASSERT_TRUE(button && panel && gauge);
    EXPECT_EQ(button->ClickSound(), form->FindComponent("Player"));
    EXPECT_TRUE(button->Transparent());
    EXPECT_EQ(button->FrameColor(), clSilver);
    EXPECT_EQ(button->Font()->Color(), clSilver);
    EXPECT_EQ(button->Font()->Name(), "Arial");
    EXPECT_EQ(button->Color(), clBlack);
    EXPECT_EQ(button->Caption(), "Ear mode");
    EXPECT_EQ(panel->CountNums(), 5);
    EXPECT_EQ(panel->Value(), -42);
    EXPECT_EQ(panel->IndiColor(), clAqua);
    EXPECT_EQ(panel->UnActiveColor(), static_cast<TColor>(0x404040));
    EXPECT_EQ(gauge->Kind(), gkVerticalBar);
    EXPECT_EQ(gauge->MinValue(), -10);
    EXPECT_EQ(gauge->Progress(), 5);
    EXPECT_EQ(gauge->NormalValue(), 70);
    EXPECT_EQ(gauge->IndiNums(), 20);

    TForm other(nullptr);
    EXPECT_THROW(
        ReadFormText(&other,
                     "object Main: TForm\n  object Panel: TepNumPanel\n    CountNums = 12\n  end\nend\n",
                     "TForm"),
        EReadError);
}
