// The running label: one pass tick by tick (events, steps, the end), Start
// and Stop, Steps and Speed limits, the text's place at the ends of a pass
// from measured widths, painting at once but not while hidden, and the
// message line read from form text.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/RunningLabel.h"
#include "ControlFormFixture.h"
#include "tests/support/Wait.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kMessageGreen = 0x00FF80;

class RunningLabelTest : public TFormFixture {
protected:
    RunningLabelTest() : TFormFixture(150, 150, 400, 120, clWhite) {}

    // The main window's message line: black, Arial 13 pixels in green.
    TRunLabel* MessageLine(int left = 10, int top = 10) {
        auto* line = Place<TRunLabel>(left, top, 321, 20);
        line->SetColor(clBlack);
        line->RFont()->SetName("Arial");
        line->RFont()->SetHeight(-13);
        line->RFont()->SetColor(kMessageGreen);
        return line;
    }

    // Writes B for OnBegin, the step for OnStep and E for OnEnd.
    struct TEventLog : TObject {
        std::string Text;
        void Began(TObject*) { Text += 'B'; }
        void Stepped(TObject* sender) {
            Text += static_cast<char>('0' + static_cast<TRunString*>(sender)->CurStep());
        }
        void Ended(TObject*) { Text += 'E'; }
    } events;
    std::string& log = events.Text;
    void Wire(TRunString* line) {
        line->OnBegin = TNotifyEvent::Of<&TEventLog::Began>(&events);
        line->OnStep = TNotifyEvent::Of<&TEventLog::Stepped>(&events);
        line->OnEnd = TNotifyEvent::Of<&TEventLog::Ended>(&events);
    }
    // Ticks as the timer would run them, up to limit.
    void Tick(TRunString* line, int limit) {
        for (int i = 0; i < limit && line->Running(); ++i) line->RunTimerTick(line->Timer());
    }
};

// The width of text in the message line's font, measured apart from the
// label.
int MeasuredWidth(const AnsiString& text) {
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    bitmap.Canvas()->Font()->SetName("Arial");
    bitmap.Canvas()->Font()->SetHeight(-13);
    return bitmap.Canvas()->TextWidth(text);
}

}  // namespace

TEST_F(RunningLabelTest, OnePassTickByTick) {
    TRunLabel* line = MessageLine();
    Wire(line);
    line->SetSteps(5);
    line->Start(0);
    EXPECT_TRUE(line->Running());
    EXPECT_TRUE(line->Timer()->Enabled());
    EXPECT_EQ(line->Timer()->Interval(), 200u);
    Tick(line, 50);
    EXPECT_EQ(log, "B12345E");
    EXPECT_FALSE(line->Running()) << "the pass ends the timer";
    EXPECT_EQ(line->CurStep(), 0);
    EXPECT_EQ(line->Stop(), 0);
    line->RunTimerTick(line->Timer());
    EXPECT_EQ(log, "B12345E") << "no step while idle";

    // Start while running neither restarts nor begins again; the new text
    // goes on from the current step.
    log.clear();
    line->Start(0);
    Tick(line, 2);
    line->SetRText("another message");
    line->Start(0);
    EXPECT_EQ(line->CurStep(), 2);
    Tick(line, 50);
    EXPECT_EQ(log, "B12345E");

    // Stop keeps the step; Start(-1) (or any value outside 0 .. Steps)
    // continues from it; Start(Step) starts there.
    log.clear();
    line->Start(0);
    Tick(line, 3);
    EXPECT_EQ(line->Stop(), 3);
    EXPECT_FALSE(line->Running());
    line->Start(-1);
    EXPECT_EQ(line->CurStep(), 3);
    line->Stop();
    line->Start(6);
    EXPECT_EQ(line->CurStep(), 3);
    Tick(line, 50);
    EXPECT_EQ(log, "B12345E");
    log.clear();
    line->Start(4);
    Tick(line, 50);
    EXPECT_EQ(log, "5E") << "a pass started past step 0 raises no OnBegin";
}

// Steps below 1 are refused; lowering Steps during a pass ends it at the
// next tick instead of leaving the timer running.
TEST_F(RunningLabelTest, StepsLimits) {
    TRunLabel* line = MessageLine();
    Wire(line);
    EXPECT_EQ(line->Steps(), 66);
    for (int steps : {0, -1, -66}) {
        line->SetSteps(steps);
        EXPECT_EQ(line->Steps(), 66) << steps;
    }
    line->SetSteps(8);
    line->Start(0);
    Tick(line, 5);
    line->SetSteps(3);
    Tick(line, 1);
    EXPECT_FALSE(line->Running());
    EXPECT_EQ(log, "B123456E");
    EXPECT_EQ(line->CurStep(), 0);
    EXPECT_NO_THROW(PaintOf(line));
}

TEST(RunningLabel, SpeedLimits) {
    TRunLabel line(nullptr);
    EXPECT_EQ(line.Speed(), 200);
    struct TCase {
        int Set, Kept;
    } cases[] = {{0, 1}, {-5, 1}, {5000, 1000}, {250, 250}, {1000, 1000}, {1, 1}};
    for (const TCase& c : cases) {
        line.SetSpeed(c.Set);
        EXPECT_EQ(line.Speed(), c.Kept) << c.Set;
        EXPECT_EQ(line.Timer()->Interval(), static_cast<unsigned>(c.Kept)) << c.Set;
    }
    // The constructor's values.
    EXPECT_EQ(line.RText(), "Running label");
    EXPECT_EQ(line.Width(), 105);
    EXPECT_EQ(line.Height(), 20);
    EXPECT_EQ(line.Color(), clBtnFace);
    EXPECT_EQ(line.RFont()->Name(), "System");
    EXPECT_EQ(line.RFont()->Size(), 10);
    EXPECT_EQ(line.StepToView(), 33);
    EXPECT_EQ(line.LabelStyle(), rlNormal);
    EXPECT_EQ(line.Direction(), rdRightToLeft);
    EXPECT_FALSE(line.Running());
    EXPECT_FALSE(line.ControlStyle().Contains(csOpaque));
}

// Right to left, step 0 puts the text box just outside the right edge and
// step Steps just outside the left one, whatever its width; in between the
// drawn text lies in the box.
TEST_F(RunningLabelTest, TextPlacesFromMeasuredWidths) {
    TRunLabel* line = MessageLine();
    for (const AnsiString text : {"-", "Note not found", "A rather longer message for the line"}) {
        line->SetRText(text);
        const int boxW = MeasuredWidth(text) + 2;
        EXPECT_EQ(line->TextW(), boxW) << text;
        line->Start(0);
        line->Stop();
        EXPECT_EQ(line->TextPos().X, 321) << text;
        EXPECT_EQ(CountColor(CaptureBitmap(PaintOf(line).get()), TRect(0, 0, 321, 20), clBlack), 321 * 20)
            << "nothing shows at step 0: " << text;
        line->Start(66);
        line->Stop();
        EXPECT_EQ(line->TextPos().X, -boxW) << text;
        EXPECT_EQ(CountColor(CaptureBitmap(PaintOf(line).get()), TRect(0, 0, 321, 20), clBlack), 321 * 20)
            << "nothing shows at the last step: " << text;

        line->Start(33);
        line->Stop();
        const int x = line->TextPos().X;
        const TRect ink = InkBounds(CaptureBitmap(PaintOf(line).get()), clBlack);
        ASSERT_GT(ink.Width(), 0) << text;
        EXPECT_GE(ink.Left, std::max(0, x + 1)) << text;
        EXPECT_LE(ink.Right, std::min(321, x + boxW - 1)) << text;
        EXPECT_GE(ink.Top, line->CenterY() + 1) << text;
        EXPECT_LE(ink.Bottom, line->CenterY() + line->TextH() - 1) << text;
    }

    // The other directions at both ends of a pass.
    struct TCase {
        TRDirection Direction;
        TPoint Start, End;
    };
    line->SetRText("Note not found");
    const int w = line->TextW(), h = line->TextH(), cx = line->CenterX(), cy = line->CenterY();
    const TCase cases[] = {
        {rdLeftToRight, TPoint(-w, cy), TPoint(321, cy)},
        {rdTopToBottom, TPoint(cx, 20), TPoint(cx, -h)},
        {rdBottomToTop, TPoint(cx, -h), TPoint(cx, 20)},
        {rdStatic, TPoint(cx, cy), TPoint(cx, cy)},
    };
    for (const TCase& c : cases) {
        line->SetDirection(c.Direction);
        line->Start(0);
        line->Stop();
        EXPECT_EQ(line->TextPos(), c.Start) << c.Direction;
        line->Start(66);
        line->Stop();
        EXPECT_EQ(line->TextPos(), c.End) << c.Direction;
    }
}

// Raised and lowered styles add the two 3D copies in the button colours.
TEST_F(RunningLabelTest, LabelStyles) {
    TRunLabel* line = MessageLine();
    line->SetRText("Tuner mode");
    line->SetDirection(rdStatic);
    const TColor light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
    ASSERT_NE(light, dark);
    struct TCase {
        TRLabelStyle Style;
        bool Light, Dark;
    } cases[] = {{rlNormal, false, false}, {rlRaised, true, true}, {rlLowered, true, true}};
    for (const TCase& c : cases) {
        line->SetLabelStyle(c.Style);
        const TPixelImage image = CaptureBitmap(PaintOf(line).get());
        EXPECT_EQ(CountColor(image, TRect(0, 0, 321, 20), light) > 0, c.Light) << c.Style;
        EXPECT_EQ(CountColor(image, TRect(0, 0, 321, 20), dark) > 0, c.Dark) << c.Style;
        EXPECT_GT(CountColor(image, TRect(0, 0, 321, 20), kMessageGreen), 0) << c.Style;
    }
}

// Ticks paint at once, without the message loop; a hidden line draws
// nothing and shows its step at its next paint.
TEST_F(RunningLabelTest, TicksPaintAtOnceButNotWhileHidden) {
    TRunLabel* line = MessageLine(10, 10);
    TRunLabel* hidden = MessageLine(10, 60);
    for (TRunLabel* l : {line, hidden}) {
        l->SetRText("Note not found");
        l->SetDirection(rdStatic);
    }
    hidden->SetVisible(false);
    Show();
    const auto screen = [&] {
        HDC dc = GetDC(form->Handle());
        TPixelImage image = CaptureDC(dc, TRect(0, 0, 400, 120));
        ReleaseDC(form->Handle(), dc);
        return image;
    };
    // The shown line's face shows at once; the hidden one leaves the form
    // white.
    line->SetColor(clNavy);  // invalidates only
    hidden->SetColor(clNavy);
    line->Start(0);
    hidden->Start(0);
    Tick(line, 1);
    Tick(hidden, 1);
    const TPixelImage now = screen();
    EXPECT_GT(CountColor(now, TRect(10, 10, 331, 30), clNavy), 300) << "painted by the tick";
    EXPECT_EQ(CountColor(now, TRect(0, 50, 400, 120), clWhite), 400 * 70) << "the hidden line left no pixel";
    line->Stop();
    hidden->Stop();

    hidden->SetVisible(true);
    UpdateWindow(form->Handle());
    PumpFor(30);
    EXPECT_GT(CountColor(screen(), TRect(10, 60, 331, 80), clNavy), 300);
}

// Every step paints through a bitmap of its own, and gives it back.
TEST_F(RunningLabelTest, StepsKeepNoGdiObjects) {
    TRunLabel* line = MessageLine();
    line->SetRText("Note not found");
    line->SetSteps(1000);
    Show();
    line->Start(0);
    const int kept = GdiObjectsKeptBy(100, [&] { line->RunTimerTick(line->Timer()); });
    EXPECT_GT(line->CurStep(), 100);
    line->Stop();
    EXPECT_EQ(kept, 0);
}

// The message line as the main window's form states it; a stored
// StepToView is ignored at run time.
TEST(RunningLabelStream, MessageLineFromFormText) {
    TForm form(nullptr);
    ReadFormText(
        &form,
        "object Main: TForm\n"
        "  object lblRunningMsg: TRunLabel\n"
        "    Left = 295\n    Top = 181\n    Width = 321\n    Height = 20\n"
        "    ParentShowHint = False\n    ShowHint = False\n    Color = clBlack\n"
        "    RFont.Charset = 1\n    RFont.Color = $0000FF80\n    RFont.Height = -13\n"
        "    RFont.Name = 'Arial'\n    RFont.Style = []\n    RText = '-'\n    StepToView = 10\n"
        "    Steps = 40\n    Speed = 5000\n    Direction = rdLeftToRight\n    LabelStyle = rlRaised\n"
        "  end\n"
        "end\n",
        "TForm");
    auto* line = dynamic_cast<TRunLabel*>(form.FindComponent("lblRunningMsg"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Color(), clBlack);
    EXPECT_EQ(line->RFont()->Name(), "Arial");
    EXPECT_EQ(line->RFont()->Height(), -13);
    EXPECT_EQ(line->RFont()->Color(), kMessageGreen);
    EXPECT_EQ(line->RText(), "-");
    EXPECT_EQ(line->StepToView(), 33);
    EXPECT_EQ(line->Steps(), 40);
    EXPECT_EQ(line->Speed(), 1000);
    EXPECT_EQ(line->Direction(), rdLeftToRight);
    EXPECT_EQ(line->LabelStyle(), rlRaised);
    EXPECT_FALSE(line->ShowHint());
    EXPECT_EQ(line->TextW(), MeasuredWidth("-") + 2) << "measured while loading";
    line->SetColor(clBtnFace);
    EXPECT_FALSE(IsStoredProp(line, "Color")) << "clBtnFace is the declared default";
    EXPECT_TRUE(IsStoredProp(line, "StepToView")) << "no stored default";
}
