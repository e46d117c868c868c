// The animated controls: frames cut from a strip and cycled (read from
// pixels), glyph counts and frame numbers that have no frame, the scrolling
// lines and their restart, the scrolling caption's re-entry, start and stop
// events (also while read or destroyed), repaints on switching off and from
// the setters, a quiet destruction, and form text with refused steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/AnimatedControls.h"
#include "ControlFormFixture.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kFormColor = clWhite;
constexpr TColor kKey = 0x00FF00FF;  // each frame's bottom-left pixel
const TColor kFrameColors[] = {clRed, clBlue, clGreen, clYellow};

// A strip of frames w x h each, one solid colour per frame with the key in
// the frame's bottom-left pixel.
std::unique_ptr<TBitmap> Strip(int frames, int w, int h) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(frames * w, h);
    TCanvas* canvas = bitmap->Canvas();
    for (int i = 0; i < frames; ++i) {
        canvas->Brush()->SetColor(kFrameColors[i % 4]);
        canvas->FillRect(TRect(i * w, 0, (i + 1) * w, h));
        canvas->SetPixels(i * w, h - 1, kKey);
    }
    bitmap->Changed();
    return bitmap;
}

// The frame shown (1..4) read from the control's middle pixel; 0 when it
// shows the form.
int FrameShown(TControl* control) {
    const TPixelImage image = CaptureBitmap(PaintOf(control, kFormColor).get());
    const TColor c = image.At(control->Width() / 2, control->Height() / 2);
    for (int i = 0; i < 4; ++i)
        if (SameColor(c, kFrameColors[i])) return i + 1;
    return SameColor(c, kFormColor) ? 0 : -1;
}

// Runs whatever the control's timer would run now.
void Fire(TTimer* timer) {
    if (timer->OnTimer()) timer->OnTimer()(timer);
}

// Records S for OnStart and T for OnStop.
struct TEventLog : TObject {
    std::string Text;
    void Started(TObject*) { Text += 'S'; }
    void Stopped(TObject*) { Text += 'T'; }
};

void SetArial(TFont* font) {
    font->SetName("Arial");
    font->SetHeight(-13);
}

// Text extents in the tests' font, measured apart from the controls.
TSize Measured(const AnsiString& text) {
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    SetArial(bitmap.Canvas()->Font());
    return bitmap.Canvas()->TextExtent(text);
}

class AnimatedTest : public TFormFixture {
protected:
    AnimatedTest() : TFormFixture(120, 120, 300, 200, kFormColor) {}
    TEventLog events;
};

}  // namespace

TEST_F(AnimatedTest, StripGivesSquareFramesThatCycle) {
    auto* image = Place<TepAniImage>(10, 10, 60, 60);
    image->OnStart = TNotifyEvent::Of<&TEventLog::Started>(&events);
    auto strip = Strip(4, 25, 25);
    image->SetGlyph(strip.get());
    Show();
    EXPECT_EQ(image->NumGlyphs(), 4);
    EXPECT_EQ(image->Width(), 25);
    EXPECT_EQ(image->Height(), 25);
    EXPECT_EQ(image->GlyphNum(), 1);
    EXPECT_EQ(image->Interval(), 100u);
    EXPECT_EQ(FrameShown(image), 1);
    // The key pixel shows what lies behind.
    EXPECT_TRUE(SameColor(CaptureBitmap(PaintOf(image, kFormColor).get()).At(0, 24), kFormColor));

    image->SetActive(true);
    EXPECT_TRUE(image->Timer()->Enabled());
    EXPECT_EQ(events.Text, "S");
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        Fire(image->Timer());
        shown.push_back(FrameShown(image));
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 1}));

    // Hidden, it keeps its frame.
    Fire(image->Timer());
    image->SetVisible(false);
    for (int i = 0; i < 3; ++i) Fire(image->Timer());
    EXPECT_EQ(image->GlyphNum(), 2);
    image->SetVisible(true);
    EXPECT_EQ(FrameShown(image), 2);

    // Stretched over a larger control, the frame fills it.
    image->SetBounds(10, 10, 50, 50);
    image->SetStretch(true);
    const TPixelImage big = CaptureBitmap(PaintOf(image, kFormColor).get());
    EXPECT_TRUE(SameColor(big.At(45, 5), kFrameColors[1]));
    EXPECT_TRUE(SameColor(big.At(1, 48), kFormColor)) << "the key's stretched block";
    EXPECT_TRUE(SameColor(big.At(2, 47), kFrameColors[1]));
}

// Counts and numbers without a frame: nothing divides by zero, the old value
// stays, and no frame is copied from left of the strip.
TEST_F(AnimatedTest, GlyphCountsAndFrameNumbersWithoutAFrame) {
    auto* image = Place<TepAniImage>(10, 10, 25, 25);
    Show();
    auto strip = Strip(4, 25, 25);
    image->SetGlyph(strip.get());
    image->SetGlyphNum(3);

    struct {
        const char* what;
        int value;
        int numGlyphs;
        int glyphNum;
    } counts[] = {
        {"NumGlyphs 0", 0, 4, 3},
        {"NumGlyphs -1", -1, 4, 3},
        {"NumGlyphs 2", 2, 2, 1},
    };
    for (const auto& c : counts) {
        image->SetNumGlyphs(c.value);
        EXPECT_EQ(image->NumGlyphs(), c.numGlyphs) << c.what;
        EXPECT_EQ(image->GlyphNum(), c.glyphNum) << c.what;
    }
    image->SetNumGlyphs(4);

    struct {
        int value;
        int glyphNum;
        int frame;
    } numbers[] = {{4, 4, 4}, {5, 4, 4}, {-1, 4, 4}, {0, 0, 0}};
    for (const auto& n : numbers) {
        image->SetGlyphNum(n.value);
        EXPECT_EQ(image->GlyphNum(), n.glyphNum) << n.value;
        EXPECT_EQ(FrameShown(image), n.frame) << n.value;
    }
    // Frame 0 draws nothing at all.
    EXPECT_EQ(CountColor(CaptureBitmap(PaintOf(image, kFormColor).get()), TRect(0, 0, 25, 25), kFormColor),
              625);
    // It ticks on to frame 1.
    image->SetActive(true);
    Fire(image->Timer());
    EXPECT_EQ(FrameShown(image), 1);

    // Narrower than high: one frame of the strip's own width.
    auto narrow = Strip(1, 10, 25);
    image->SetGlyph(narrow.get());
    EXPECT_EQ(image->NumGlyphs(), 1);
    EXPECT_EQ(image->Width(), 10);
    EXPECT_EQ(image->Height(), 25);
    EXPECT_EQ(FrameShown(image), 1);
    // More frames than pixels gives frames of width 0: nothing drawn.
    image->SetNumGlyphs(20);
    EXPECT_EQ(FrameShown(image), 0);
    // An empty picture: one frame, and nothing to draw.
    TBitmap empty;
    image->SetGlyph(&empty);
    EXPECT_EQ(image->NumGlyphs(), 1);
    EXPECT_EQ(FrameShown(image), 0);
}

// Three lines scroll up by Step at every paint (not only at a tick), each
// leaving once it is a line height above the top; after the last the first
// comes back from the bottom.
TEST_F(AnimatedTest, RunPanelScrollsItsLinesAndStartsAgain) {
    auto* panel = Place<TepRunPanel>(10, 10, 80, 25);
    panel->SetParentFont(false);
    SetArial(panel->Font());
    panel->SetColor(clWhite);
    panel->Font()->SetColor(clBlack);
    TStringList lines;
    lines.Add("One");
    lines.Add("Two");
    lines.Add("Three");
    panel->SetLines(&lines);
    panel->SetStep(5);
    Show();
    EXPECT_EQ(panel->Interval(), 50u);
    EXPECT_FALSE(panel->Timer()->Enabled());
    // Inactive, a paint neither moves nor draws anything.
    EXPECT_EQ(InkBounds(CaptureBitmap(PaintOf(panel).get()), clWhite).Width(), 0);

    panel->SetActive(true);
    ASSERT_TRUE(panel->Timer()->Enabled());
    EXPECT_EQ(panel->FirstLine(), 0);
    const int height = panel->Height();
    const int lh = Measured("A").cy;

    // First paint: line 0 five pixels up from the bottom, flush right.
    const TRect ink = InkBounds(CaptureBitmap(PaintOf(panel, clWhite).get()), clWhite, 64);
    EXPECT_EQ(panel->FirstLineY(), height - 5);
    EXPECT_GE(ink.Top, height - 5);
    EXPECT_LE(ink.Right, 80);
    EXPECT_GE(ink.Left, 80 - Measured("One").cx - 1);

    // Paint by paint against the rule: down by 5; below -lh a line leaves.
    int line = 0;
    int y = height - 5;
    std::vector<int> order{0};
    bool restarted = false;
    for (int paint = 0; paint < 200 && !restarted; ++paint) {
        y -= 5;
        if (y < -lh) {
            y += lh;
            if (++line == 3) {
                line = 0;
                y = height;
                restarted = true;
            }
            order.push_back(line);
        }
        PaintOf(panel);
        ASSERT_EQ(panel->FirstLine(), line) << "paint " << paint;
        ASSERT_EQ(panel->FirstLineY(), y) << "paint " << paint;
    }
    EXPECT_TRUE(restarted);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));

    // A tick repaints, so the text moves by a whole number of steps.
    const int before = panel->FirstLineY();
    Fire(panel->Timer());
    const int moved = before - panel->FirstLineY();
    EXPECT_GT(moved, 0);
    EXPECT_EQ(moved % 5, 0);

    // Switched off and on, it starts again from the bottom.
    panel->SetActive(false);
    EXPECT_FALSE(panel->Timer()->Enabled());
    EXPECT_FALSE(panel->Timer()->OnTimer());
    panel->SetActive(true);
    EXPECT_EQ(panel->FirstLine(), 0);
    EXPECT_EQ(panel->FirstLineY(), height);

    // Fewer lines while running: it starts over rather than reading past
    // the end.
    for (int i = 0; i < 10; ++i) PaintOf(panel);
    ASSERT_EQ(panel->FirstLine(), 1);
    TStringList one;
    one.Add("Alone");
    panel->SetLines(&one);
    PaintOf(panel);
    EXPECT_EQ(panel->FirstLine(), 0);
}

// With Step 10 the caption moves 10 to the left a tick and re-enters at the
// right edge once it has fully left on the left.
TEST_F(AnimatedTest, RunStrReentersFromTheRight) {
    auto* str = Place<TepRunStr>(10, 10, 50, 25);
    str->SetParentFont(false);
    SetArial(str->Font());
    str->SetColor(clWhite);
    str->Font()->SetColor(clBlack);
    str->SetCaption("Hi");
    Show();
    EXPECT_EQ(str->Step(), 10);
    EXPECT_EQ(str->Interval(), 50u);
    const int tw = Measured("Hi").cx;

    str->SetActive(true);
    EXPECT_EQ(str->TextX(), 50);
    std::vector<int> xs;
    std::vector<int> expected;
    for (int x = 40; x >= -tw; x -= 10) expected.push_back(x);
    expected.push_back(50);
    for (size_t i = 0; i < expected.size(); ++i) {
        Fire(str->Timer());
        xs.push_back(str->TextX());
    }
    EXPECT_EQ(xs, expected) << "caption width " << tw;

    // The ink follows the caption: at x 20, it starts near 20.
    for (int i = 0; i < 20 && str->TextX() != 20; ++i) Fire(str->Timer());
    ASSERT_EQ(str->TextX(), 20);
    const TRect ink = InkBounds(CaptureBitmap(PaintOf(str, clWhite).get()), clWhite, 64);
    EXPECT_GE(ink.Left, 20);
    EXPECT_LE(ink.Left, 23);

    // Steps outside 1..100 are refused.
    for (int bad : {0, -5, 101}) {
        str->SetStep(bad);
        EXPECT_EQ(str->Step(), 10) << bad;
    }
    str->SetStep(100);
    EXPECT_EQ(str->Step(), 100);
}

// OnStart and OnStop in order, once per change, for each of the three.
TEST_F(AnimatedTest, StartAndStopEvents) {
    auto check = [this](auto* control, const char* name) {
        events.Text.clear();
        control->OnStart = TNotifyEvent::Of<&TEventLog::Started>(&events);
        control->OnStop = TNotifyEvent::Of<&TEventLog::Stopped>(&events);
        control->SetActive(true);
        control->SetActive(true);
        EXPECT_TRUE(control->Active()) << name;
        control->SetActive(false);
        control->SetActive(false);
        EXPECT_FALSE(control->Active()) << name;
        EXPECT_FALSE(control->Timer()->Enabled()) << name;
        control->SetActive(true);
        EXPECT_EQ(events.Text, "STS") << name;
        control->SetActive(false);
    };
    Show();
    check(Place<TepAniImage>(0, 0, 25, 25), "TepAniImage");
    check(Place<TepRunPanel>(0, 30, 50, 25), "TepRunPanel");
    check(Place<TepRunStr>(0, 60, 50, 25), "TepRunStr");
}

namespace {

// A control whose component state a test sets.
template <typename C>
class TMarked : public C {
public:
    using C::C;
    void Mark(TComponentStateItem item) { this->SetState(item, true); }
};

}  // namespace

// The image raises OnStart and OnStop only while it is neither read from a
// stream nor destroyed; the scrolling controls raise theirs all the same.
TEST_F(AnimatedTest, StartAndStopWhileReadOrDestroyed) {
    auto check = [this](auto* control, TComponentStateItem state, const char* expected) {
        SCOPED_TRACE(std::string(control->ClassName()) + (state == csReading ? " reading" : " destroying"));
        events.Text.clear();
        control->OnStart = TNotifyEvent::Of<&TEventLog::Started>(&events);
        control->OnStop = TNotifyEvent::Of<&TEventLog::Stopped>(&events);
        control->Mark(state);
        control->SetActive(true);
        EXPECT_TRUE(control->Active());
        control->SetActive(false);
        EXPECT_FALSE(control->Timer()->Enabled());
        EXPECT_EQ(events.Text, expected);
    };
    for (const TComponentStateItem state : {csReading, csDestroying}) {
        check(Place<TMarked<TepAniImage>>(0, 0, 25, 25), state, "");
        check(Place<TMarked<TepRunPanel>>(0, 30, 50, 25), state, "ST");
        check(Place<TMarked<TepRunStr>>(0, 60, 50, 25), state, "ST");
    }
}

// Switching off repaints each of the three at once, and so do the setters
// of what is drawn.
TEST_F(AnimatedTest, SwitchingOffAndSettersPaintAtOnce) {
    auto* image = Place<TPaintCounting<TepAniImage>>(0, 0, 25, 25);
    auto* panel = Place<TPaintCounting<TepRunPanel>>(0, 30, 50, 25);
    auto* str = Place<TPaintCounting<TepRunStr>>(0, 60, 50, 25);
    Show();
    auto check = [](auto* control) {
        SCOPED_TRACE(control->ClassName());
        control->SetActive(true);
        const int before = control->Paints;
        control->SetActive(false);
        EXPECT_GT(control->Paints, before);
    };
    check(image);
    check(panel);
    check(str);
    ExpectStoresAndPaints(image, "Stretch", &TepAniImage::Stretch, &TepAniImage::SetStretch, true);
    ExpectStoresAndPaints(image, "NumGlyphs", &TepAniImage::NumGlyphs, &TepAniImage::SetNumGlyphs, 3);
    ExpectStoresAndPaints(image, "GlyphNum", &TepAniImage::GlyphNum, &TepAniImage::SetGlyphNum, 2);
    ExpectStoresAndPaints(panel, "TextLayout", &TepRunPanel::TextLayout, &TepRunPanel::SetTextLayout,
                          tlCenter);
}

// Destroying an active running string raises no OnStop and paints nothing:
// what was drawn over its place stays until the parent repaints.
TEST_F(AnimatedTest, DestroyingAnActiveRunStrIsQuiet) {
    auto* str = Place<TepRunStr>(10, 10, 50, 25);
    str->SetColor(clRed);
    str->SetCaption("Going");
    str->OnStop = TNotifyEvent::Of<&TEventLog::Stopped>(&events);
    Show();
    str->SetActive(true);
    Fire(str->Timer());
    PumpFor(30);

    HDC dc = GetDC(form->Handle());
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{0, 0, 100, 60};
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    ReleaseDC(form->Handle(), dc);
    GdiFlush();

    delete str;
    GdiFlush();
    // Read before any paint message: the parent's repaint would hide it.
    dc = GetDC(form->Handle());
    const TPixelImage after = CaptureDC(dc, TRect(0, 0, 100, 60));
    ReleaseDC(form->Handle(), dc);
    EXPECT_EQ(events.Text, "") << "no OnStop from the destructor";
    EXPECT_EQ(CountColor(after, TRect(10, 10, 60, 35), clRed), 0) << "the destructor painted";
    EXPECT_EQ(CountColor(after, TRect(10, 10, 60, 35), clBlue), 50 * 25);
    PumpFor(30);
}

// Form text: stated values are taken, left-out ones keep the constructor's
// (GlyphNum declares 0 but constructs 1); a Step outside 1..100 is refused
// with the property named.
TEST_F(AnimatedTest, FormText) {
    ReadFormText(form,
                 "object Main: TForm\n"
                 "  object Ani: TepAniImage\n    Left = 4\n    Stretch = True\n    Interval = 250\n  end\n"
                 "  object Panel: TepRunPanel\n    TextLayout = tlCenter\n    Step = 3\n    Interval = 70\n"
                 "    Lines.Strings = (\n      'one'\n      'two')\n  end\n"
                 "  object Str: TepRunStr\n    Caption = 'News'\n    Step = 100\n  end\n"
                 "  object Unnamed: TepRunStr\n  end\n"
                 "end\n",
                 "TForm");
    auto* ani = dynamic_cast<TepAniImage*>(form->FindComponent("Ani"));
    auto* panel = dynamic_cast<TepRunPanel*>(form->FindComponent("Panel"));
    auto* str = dynamic_cast<TepRunStr*>(form->FindComponent("Str"));
    auto* unnamed = dynamic_cast<TepRunStr*>(form->FindComponent("Unnamed"));
    ASSERT_TRUE(ani && panel && str && unnamed);
    EXPECT_TRUE(ani->Stretch());
    EXPECT_EQ(ani->Interval(), 250u);
    EXPECT_EQ(ani->GlyphNum(), 1);
    EXPECT_EQ(ani->NumGlyphs(), 1);
    EXPECT_TRUE(ani->Transparent());
    EXPECT_EQ(panel->TextLayout(), tlCenter);
    EXPECT_EQ(panel->Step(), 3);
    EXPECT_EQ(panel->Interval(), 70u);
    ASSERT_EQ(panel->Lines()->Count(), 2);
    EXPECT_EQ(panel->Lines()->Strings(1), "two");
    EXPECT_FALSE(panel->Transparent());
    EXPECT_EQ(str->Caption(), "News");
    EXPECT_EQ(str->Step(), 100);
    EXPECT_EQ(unnamed->Caption(), "") << "the name is no caption";

    for (const char* step : {"0", "101", "-1"}) {
        for (const char* cls : {"TepRunPanel", "TepRunStr"}) {
            TForm other(nullptr);
            const AnsiString text = AnsiString("object Main: TForm\n  object X: ") + cls +
                                    "\n    Step = " + step + "\n  end\nend\n";
            try {
                ReadFormText(&other, text, "TForm");
                ADD_FAILURE() << cls << " took Step " << step;
            } catch (const EReadError& e) {
                EXPECT_NE(e.Message.find("Step"), std::string::npos) << e.Message;
            }
        }
    }
}
