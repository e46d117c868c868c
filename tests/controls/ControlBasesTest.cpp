// The paint model of the effect control bases, the pictures behind a
// control and from the screen, XPaint, and the button bases: glyph cell per
// state, hot and pressed tracking, clicks, sounds, glyph and caption layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/ControlBases.h"
#include "controls/FlatColors.h"
#include "controls/IndicatorControls.h"
#include "controls/ParentImage.h"
#include "ControlFormFixture.h"
#include "PixelPictures.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"

using namespace pixels;

namespace {

// A graphic base whose face is a mark at (1, 1) and, when asked, effects:
// everything painted so far halved, then a red pixel at (2, 2) after them.
class TFace : public TEffectGControl {
public:
    using TEffectGControl::TEffectGControl;
    bool Effects = false;
    int Paints = 0;
    bool OpaqueWhilePainting = false;

protected:
    void PaintFace() override {
        ++Paints;
        OpaqueWhilePainting = ControlStyle().Contains(csOpaque);
        FaceBitmap->Canvas()->SetPixels(1, 1, clWhite);
        if (!Effects) return;
        PaintEf();
        FaceBitmap->Canvas()->SetPixels(2, 2, clRed);
    }
    void PaintEffects() override { EffectBitmap->AddMiddleColor(clBlack); }
};

// A face with two marks by its bottom-right corner, one drawn before its
// effects (halving everything) and one after them; it notes the largest
// face bitmap it was given.
class TCornerFace : public TEffectGControl {
public:
    using TEffectGControl::TEffectGControl;
    long long LargestFace = 0;

protected:
    void PaintFace() override {
        LargestFace =
            std::max(LargestFace, static_cast<long long>(FaceBitmap->Width()) * FaceBitmap->Height());
        FaceBitmap->Canvas()->SetPixels(Width() - 3, Height() - 3, clWhite);
        PaintEf();
        FaceBitmap->Canvas()->SetPixels(Width() - 2, Height() - 2, clRed);
    }
    void PaintEffects() override { EffectBitmap->AddMiddleColor(clBlack); }
};

class TWindowedFace : public TEffectCControl {
public:
    using TEffectCControl::TEffectCControl;
};

// Buttons that draw their glyph at (0, 0).
template <typename Base>
class TTestButton : public Base {
public:
    using Base::Base;
    int Clicks = 0;
    int MouseUps = 0;
    void Clicked(TObject*) { ++Clicks; }
    void MouseUpSeen(TObject*, TMouseButton, TShiftState, int, int) { ++MouseUps; }
    void Wire() {
        this->OnClick = TNotifyEvent::template Of<&TTestButton::Clicked>(this);
        this->OnMouseUp = TMouseEvent::template Of<&TTestButton::MouseUpSeen>(this);
    }

protected:
    void PaintFace() override { this->DrawButtonGlyph(); }
};
using TGButton = TTestButton<TButtonGControl>;
using TGTButton = TTestButton<TButtonGTControl>;
using TCButton = TTestButton<TButtonCControl>;

// A strip of four 3 x 3 cells in red, lime, blue and yellow, each with a
// magenta bottom-left pixel (the key of its cell).
void PaintStrip(TBitmap& strip, int cells) {
    const char colours[] = "RLBY";
    std::vector<std::string> rows(3);
    for (int c = 0; c < cells; ++c) {
        rows[0] += std::string(3, colours[c]);
        rows[1] += std::string(3, colours[c]);
        rows[2] += "M" + std::string(2, colours[c]);
    }
    Paint(strip, rows, {{'R', clRed}, {'L', clLime}, {'B', clBlue}, {'Y', clYellow}, {'M', clFuchsia}});
}

// Records what the wave players hand to the system.
std::vector<UINT> playedFlags;
BOOL WINAPI RecordPlay(LPCSTR sound, UINT flags) {
    if (sound) playedFlags.push_back(flags);
    return TRUE;
}

class ControlBasesTest : public TFormFixture {
protected:
    ControlBasesTest() : TFormFixture(300, 200, 200, 120, static_cast<TColor>(0x00AA00)) {}
    void SetUp() override {
        TFormFixture::SetUp();
        oldPlay = SndPlaySoundProc;
        SndPlaySoundProc = RecordPlay;
        playedFlags.clear();
    }
    void TearDown() override {
        TFormFixture::TearDown();
        SndPlaySoundProc = oldPlay;
    }

    TSndPlaySoundProc oldPlay = nullptr;
};

}  // namespace

TEST_F(ControlBasesTest, TransparentFaceShowsParentAndSiblingsBelowOnly) {
    auto* below = Place<TFace>(0, 0, 30, 30);
    below->SetColor(clBlue);
    auto* face = Place<TFace>(20, 20, 30, 30);
    face->SetTransparent(true);
    auto* above = Place<TFace>(40, 20, 30, 30);
    above->SetColor(clRed);

    auto painted = PaintOf(face, clWhite);
    TCanvas* c = painted->Canvas();
    EXPECT_EQ(c->Pixels(5, 5), clBlue) << "the sibling below shows through";
    EXPECT_EQ(c->Pixels(15, 15), static_cast<TColor>(0x00AA00)) << "then the parent";
    EXPECT_EQ(c->Pixels(25, 5), static_cast<TColor>(0x00AA00)) << "never a sibling above";
    EXPECT_EQ(c->Pixels(1, 1), clWhite) << "the face is drawn over the background";

    face->SetTransparent(false);
    face->SetColor(clYellow);
    painted = PaintOf(face, clWhite);
    EXPECT_EQ(painted->Canvas()->Pixels(5, 5), clYellow);
}

// Transparent string buttons of a 47-string harp, stacked as the main
// window stacks them (17 pixels high, 2 apart): the top one's background
// paints each sibling below it once at most, and a paint of the whole
// window each button once for itself and once for each button above it.
TEST_F(ControlBasesTest, OverlappingTransparentControlsPaintEachSiblingOnce) {
    using TStringButton = TPaintCounting<TepIndiButton>;
    std::vector<TStringButton*> strings;
    for (int i = 0; i < 47; ++i) {
        strings.push_back(Place<TStringButton>(0, 2 * i, 60, 17));
        strings.back()->SetTransparent(true);
        strings.back()->SetCaption("C4");
    }
    const int siblings = static_cast<int>(strings.size()) - 1;
    auto paints = [&] {
        int n = 0;
        for (TStringButton* button : strings) n += button->Paints;
        return n;
    };
    for (TStringButton* button : strings) button->Paints = 0;
    PaintOf(strings.back(), clWhite);
    EXPECT_EQ(strings.back()->Paints, 1);
    EXPECT_GT(paints() - 1, 0);
    EXPECT_LE(paints() - 1, siblings) << "one pass over the siblings";

    Show();
    for (TStringButton* button : strings) button->Paints = 0;
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_GE(paints(), siblings + 1);
    EXPECT_LE(paints(), (siblings + 1) * (siblings + 2) / 2);

    // An opaque control, a transparent one over it and a transparent one
    // over both: the middle one's background, as the top one shows it.
    auto* bottom = Place<TFace>(100, 0, 30, 30);
    bottom->SetColor(clBlue);
    auto* middle = Place<TFace>(105, 5, 30, 30);
    middle->SetTransparent(true);
    auto* top = Place<TFace>(102, 2, 40, 40);
    top->SetTransparent(true);
    auto painted = PaintOf(top, clWhite);
    TCanvas* c = painted->Canvas();
    EXPECT_EQ(c->Pixels(4, 4), clWhite) << "the middle one's face";
    EXPECT_EQ(c->Pixels(10, 10), clBlue) << "the opaque one through the middle one";
    EXPECT_EQ(c->Pixels(30, 30), static_cast<TColor>(0x00AA00)) << "the parent through the middle one";
    EXPECT_EQ(c->Pixels(36, 36), static_cast<TColor>(0x00AA00)) << "the parent";
}

TEST_F(ControlBasesTest, PictureBehindAControlByEachEntry) {
    // On the form, in this order: a graphic sibling (blue) and a windowed
    // one (yellow) below the control, the control (30 x 30 at 20, 20), a
    // graphic sibling above it (red).
    auto* below = Place<TFace>(0, 0, 30, 30);
    below->SetColor(clBlue);
    auto* windowed = Place<TWindowedFace>(20, 40, 10, 10);
    windowed->SetColor(clYellow);
    auto* control = Place<TGraphicControl>(20, 20, 30, 30);
    auto* above = Place<TFace>(40, 20, 30, 30);
    above->SetColor(clRed);
    Show();

    const TColor formColor = static_cast<TColor>(0x00AA00);
    const struct {
        const char* name;
        void (*entry)(TControl*, TCanvas*);
        TColor background, windowedSibling, siblingAbove;
    } cases[] = {
        // The parent paints its window only: a form has nothing of its own.
        {"CopyParentImage", CopyParentImage, clWhite, clWhite, clWhite},
        {"CopyParentImage1", CopyParentImage1, clWhite, clYellow, clWhite},
        // The parent erases and paints as for the screen: all its graphic
        // controls, but no windowed ones.
        {"DrawParentImage", DrawParentImage, formColor, formColor, clRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap target;
        target.SetSize(30, 30);
        TCanvas* canvas = target.Canvas();
        c.entry(control, canvas);
        EXPECT_EQ(canvas->Pixels(5, 5), clBlue) << "the sibling below";
        EXPECT_EQ(canvas->Pixels(15, 15), c.background);
        EXPECT_EQ(canvas->Pixels(5, 25), c.windowedSibling);
        EXPECT_EQ(canvas->Pixels(25, 5), c.siblingAbove);
        POINT origin;
        GetViewportOrgEx(canvas->Handle(), &origin);
        EXPECT_EQ(origin.x, 0) << "the context is left as it was";
        EXPECT_EQ(origin.y, 0);
        RECT clip;
        GetClipBox(canvas->Handle(), &clip);
        EXPECT_EQ(clip.right, 30);

        // Without a parent nothing is painted.
        TGraphicControl orphan(nullptr);
        orphan.SetBounds(0, 0, 30, 30);
        TBitmap untouched;
        untouched.SetSize(30, 30);
        c.entry(&orphan, untouched.Canvas());
        EXPECT_EQ(untouched.Canvas()->Pixels(5, 5), clWhite);
    }
}

TEST_F(ControlBasesTest, ScreenImageCopiesWhatTheScreenShows) {
    auto* mark = Place<TFace>(10, 10, 20, 20);
    mark->SetColor(clBlue);
    Show();
    TBitmap copy;
    copy.SetSize(40, 30);
    GetScreenImage(form->Left(), form->Top(), &copy);  // the borderless form's top-left corner
    EXPECT_EQ(copy.Canvas()->Pixels(15, 15), clBlue);
    EXPECT_EQ(copy.Canvas()->Pixels(35, 25), static_cast<TColor>(0x00AA00));
    EXPECT_EQ(copy.Canvas()->Pixels(5, 5), static_cast<TColor>(0x00AA00));
}

TEST_F(ControlBasesTest, EffectsWorkOnWhatWasPaintedBeforeThem) {
    auto* face = Place<TFace>(10, 10, 6, 6);
    face->SetColor(static_cast<TColor>(0x8040C8));
    face->Effects = true;
    auto painted = PaintOf(face, clWhite);
    TCanvas* c = painted->Canvas();
    EXPECT_EQ(c->Pixels(4, 4), static_cast<TColor>(0x402064)) << "the background, halved";
    EXPECT_EQ(c->Pixels(1, 1), static_cast<TColor>(0x7F7F7F)) << "the face drawn before the effects, halved";
    EXPECT_EQ(c->Pixels(2, 2), clRed) << "drawn after the effects";
    EXPECT_EQ(face->FaceBitmap, nullptr) << "nothing kept between paints";
    EXPECT_EQ(face->EffectBitmap, nullptr);
}

// A face as large as a window can be, its bottom-right corner inside the
// form: the paint draws only the part the form shows, each mark where it
// lies, through a bitmap no larger than that part.
TEST_F(ControlBasesTest, LargestFacePaintsWhatShowsWhereItLies) {
    TErrorRecorder errors;
    Application->OnException = TExceptionEvent::Of<&TErrorRecorder::Seen>(&errors);
    auto* face =
        Place<TCornerFace>(150 - MaxControlSize, 100 - MaxControlSize, MaxControlSize, MaxControlSize);
    face->SetColor(static_cast<TColor>(0x8040C8));
    Show();
    face->XPaint();
    const TPixelImage shown = CaptureWindow(form->Handle());
    Application->OnException = nullptr;
    EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
    EXPECT_EQ(shown.At(147, 97), static_cast<TColor>(0x7F7F7F)) << "drawn before the effects, halved";
    EXPECT_EQ(shown.At(148, 98), clRed) << "drawn after the effects";
    EXPECT_EQ(shown.At(100, 50), static_cast<TColor>(0x402064)) << "the background, halved";
    EXPECT_EQ(shown.At(160, 50), static_cast<TColor>(0x00AA00)) << "the form beside it";
    EXPECT_GT(face->LargestFace, 0);
    EXPECT_LE(face->LargestFace, 151 * 101) << "the part the form shows, with the face's extra pixels";
}

TEST_F(ControlBasesTest, OpaqueStyleFollowsTransparencyAndXPaintPaintsAtOnce) {
    auto* face = Place<TFace>(10, 10, 20, 20);
    EXPECT_TRUE(face->ControlStyle().Contains(csOpaque));
    face->SetTransparent(true);
    EXPECT_FALSE(face->ControlStyle().Contains(csOpaque));
    Show();

    const int before = face->Paints;
    face->XPaint();
    EXPECT_EQ(face->Paints, before + 1) << "painted straight away, no message loop needed";
    EXPECT_TRUE(face->OpaqueWhilePainting);
    EXPECT_FALSE(face->ControlStyle().Contains(csOpaque)) << "the style is restored";

    // A transparent control repaints when it moves: its background changed.
    const int moved = face->Paints;
    face->SetLeft(40);
    EXPECT_GT(face->Paints, moved);

    face->SetTransparent(false);
    EXPECT_TRUE(face->ControlStyle().Contains(csOpaque));

    auto* windowed = Place<TWindowedFace>(100, 10, 20, 20);
    windowed->SetTransparent(true);
    EXPECT_TRUE(windowed->ControlStyle().Contains(csOpaque)) << "a windowed base stays opaque";
    TBitmap target;
    target.SetSize(4, 4);
    EXPECT_NE(SendMessageA(windowed->Handle(), WM_ERASEBKGND,
                           reinterpret_cast<WPARAM>(target.Canvas()->Handle()), 0),
              0);
    EXPECT_EQ(target.Canvas()->Pixels(1, 1), clWhite) << "the background is never erased";
}

TEST_F(ControlBasesTest, GlyphCellFollowsTheButtonState) {
    const struct {
        int cells;
        bool enabled, hot, pressed;
        TColor expected;
    } cases[] = {
        {4, true, false, false, clRed},     {4, true, true, false, clLime}, {4, true, true, true, clBlue},
        {4, false, false, false, clYellow}, {3, true, true, true, clLime},  {2, true, true, false, clRed},
        {2, false, false, false, clLime},   {1, true, true, true, clRed},   {1, false, false, false, clRed},
    };
    for (const auto& c : cases) {
        TBitmap strip;
        PaintStrip(strip, c.cells);
        auto* button = Place<TGButton>(0, 0, 10, 10);
        button->SetGlyph(&strip);
        button->SetNumGlyphs(c.cells);
        button->SetEnabled(c.enabled);
        button->MouseInside = c.hot;
        button->Pressed = c.pressed;
        auto painted = PaintOf(button, clWhite);
        EXPECT_EQ(painted->Canvas()->Pixels(1, 1), c.expected)
            << c.cells << " cells, enabled " << c.enabled << " hot " << c.hot << " pressed " << c.pressed;
        EXPECT_EQ(painted->Canvas()->Pixels(0, 2), ColorToRGB(button->Color()))
            << "the key pixel shows the background";
        delete button;
    }
}

TEST_F(ControlBasesTest, HotPressedAndClickThroughRealMessages) {
    TepWavePlayer enter(form), click(form), silent(form);
    const std::vector<uint8_t> wave = TinyWave();
    enter.Wave()->Data->WriteBuffer(wave.data(), static_cast<int>(wave.size()));
    click.Wave()->Data->WriteBuffer(wave.data(), static_cast<int>(wave.size()));
    click.SetOptions(TOptionsSet{wpoAsync});

    for (int kind = 0; kind < 2; ++kind) {
        TControl* control;
        TButtonControl<TEffectGControl>* g = nullptr;
        TButtonControl<TEffectCControl>* w = nullptr;
        if (kind == 0) {
            auto* b = Place<TGButton>(10, 10, 40, 20);
            b->Wire();
            b->SetActiveSound(&enter);
            b->SetClickSound(&click);
            g = b;
            control = b;
        } else {
            auto* b = Place<TCButton>(10, 10, 40, 20);
            b->Wire();
            b->SetActiveSound(&silent);  // an empty wave is not played
            b->SetClickSound(&click);
            w = b;
            control = b;
        }
        Show();
        playedFlags.clear();
        HWND window = kind == 0 ? form->Handle() : static_cast<TWinControl*>(control)->Handle();
        const int x = kind == 0 ? 20 : 10, y = kind == 0 ? 15 : 5;
        auto hot = [&] { return g ? g->MouseInside : w->MouseInside; };
        auto pressed = [&] { return g ? g->Pressed : w->Pressed; };
        auto clicks = [&] {
            return kind == 0 ? static_cast<TGButton*>(control)->Clicks
                             : static_cast<TCButton*>(control)->Clicks;
        };
        auto ups = [&] {
            return kind == 0 ? static_cast<TGButton*>(control)->MouseUps
                             : static_cast<TCButton*>(control)->MouseUps;
        };

        SendMouse(window, WM_MOUSEMOVE, x, y);
        EXPECT_TRUE(hot()) << kind;
        EXPECT_EQ(playedFlags.size(), kind == 0 ? 1u : 0u) << "the entering sound plays once it holds a wave";

        SendMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        EXPECT_TRUE(pressed()) << kind;
        SendMouse(window, WM_LBUTTONUP, x, y);
        EXPECT_FALSE(pressed()) << kind;
        EXPECT_EQ(clicks(), 1) << kind;
        EXPECT_EQ(ups(), 1) << kind;
        ASSERT_FALSE(playedFlags.empty());
        EXPECT_EQ(playedFlags.back(), static_cast<UINT>(SND_MEMORY | SND_ASYNC)) << "the click sound";

        SendMouse(window, WM_RBUTTONDOWN, x, y, MK_RBUTTON);
        SendMouse(window, WM_RBUTTONUP, x, y);
        EXPECT_EQ(clicks(), 1) << "the right button neither clicks...";
        EXPECT_EQ(ups(), 1) << "...nor reports its release";

        control->Perform(CM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(hot()) << kind;
        // A release without the hot state does nothing; a press that began
        // elsewhere clicks as long as the button is hot at the release.
        control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(clicks(), 1) << kind;
        control->Perform(CM_MOUSEENTER, 0, 0);
        control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(clicks(), 2) << kind;
        delete control;
    }
}

TEST_F(ControlBasesTest, TimedHotStateFollowsTheMouse) {
    auto* button = Place<TGTButton>(10, 10, 40, 20);
    button->Wire();
    Show();
    SetCursorPos(0, 0);  // the real cursor is far from the button
    EXPECT_FALSE(button->IsMouseIn(0, 5)) << "column 0 counts as outside";
    EXPECT_TRUE(button->IsMouseIn(1, 1));

    button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(button->Pressed) << "a press needs the hot state first";

    button->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(button->MouseInside);
    ASSERT_NE(button->LeaveTimer, nullptr);
    button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(button->Pressed);
    button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(button->Clicks, 1);

    // The timer finds the cursor outside, clears the hot state and goes.
    EXPECT_TRUE(PumpUntil([&] { return button->LeaveTimer == nullptr; }, 3000));
    EXPECT_FALSE(button->MouseInside);
}

TEST_F(ControlBasesTest, MarginSpacingAndSoundReferences) {
    auto* button = Place<TGTButton>(0, 0, 20, 20);
    EXPECT_EQ(button->Margin(), -1);
    EXPECT_EQ(button->Spacing(), 0) << "constructed 0, although streams leave out 4";
    button->SetMargin(-2);
    EXPECT_EQ(button->Margin(), -1) << "below -1 is ignored";
    button->SetMargin(3);
    EXPECT_EQ(button->Margin(), 3);
    EXPECT_TRUE(IsStoredProp(button, "Spacing"));
    button->SetSpacing(4);
    EXPECT_FALSE(IsStoredProp(button, "Spacing"));

    auto* player = new TepWavePlayer(form);
    button->SetClickSound(player);
    button->SetActiveSound(player);
    delete player;
    EXPECT_EQ(button->ClickSound(), nullptr) << "no dangling reference";
    EXPECT_EQ(button->ActiveSound(), nullptr);
}

TEST(GlyphLayout, CalcLCoordPlacesGlyphAndText) {
    // Rect (0, 0, 100, 40), glyph 16 x 16, text 40 x 12, spacing 4.
    const struct {
        TLayout layout;
        int margin;
        int glyphX, glyphY, textX, textY;
    } cases[] = {
        {blGlyphLeft, -1, 20, 12, 40, 14}, {blGlyphRight, -1, 64, 12, 20, 14},
        {blGlyphTop, -1, 42, 4, 30, 24},   {blGlyphBottom, -1, 42, 20, 30, 4},
        {blGlyphLeft, 5, 5, 12, 25, 14},   {blGlyphRight, 5, 79, 12, 35, 14},
        {blGlyphTop, 5, 42, 5, 30, 25},    {blGlyphBottom, 5, 42, 19, 30, 3},
    };
    for (const auto& c : cases) {
        int tx, ty, gx, gy;
        CalcLCoord(c.layout, TRect(0, 0, 100, 40), 16, 16, 40, 12, 4, c.margin, tx, ty, gx, gy);
        EXPECT_EQ(gx, c.glyphX) << c.layout << " margin " << c.margin;
        EXPECT_EQ(gy, c.glyphY) << c.layout << " margin " << c.margin;
        EXPECT_EQ(tx, c.textX) << c.layout << " margin " << c.margin;
        EXPECT_EQ(ty, c.textY) << c.layout << " margin " << c.margin;
    }
}

TEST(GlyphLayout, FlatButtonLayoutSharesOutTheFreeRoom) {
    // A strip of two 10 x 10 glyph cells; the caption measured as the
    // canvas measures it.
    TBitmap strip;
    strip.SetSize(20, 10);
    TBitmap surface;
    surface.SetSize(8, 8);
    TCanvas* canvas = surface.Canvas();
    const TSize text = canvas->TextExtent("Ab");
    const int tw = text.cx, th = text.cy;
    ASSERT_GT(tw, 0);

    const struct {
        TLayout layout;
        TRect client;
        TPoint offset;
        int spacing, margin;
        bool glyph, caption;
        TPoint glyphAt, textAt;
    } cases[] = {
        // Without a caption the spacing is 0; across the layout both are
        // centred with (room - size + 1) div 2.
        {blGlyphLeft, TRect(2, 3, 102, 43), TPoint(1, 1), 4, 5, true, false, TPoint(8, 19), TPoint(18, 24)},
        {blGlyphRight, TRect(0, 0, 100, 40), TPoint(0, 0), 4, 5, true, false, TPoint(85, 15), TPoint(85, 20)},
        {blGlyphTop, TRect(0, 0, 41, 30), TPoint(0, 0), -1, -1, true, false, TPoint(16, 10), TPoint(21, 20)},
        {blGlyphBottom, TRect(0, 0, 40, 31), TPoint(0, 0), 2, -1, true, false, TPoint(15, 10),
         TPoint(20, 10)},
        // Centring with too little room gives a margin of -1, used as it is.
        {blGlyphLeft, TRect(0, 0, 6, 12), TPoint(0, 0), 0, -1, true, false, TPoint(-1, 1), TPoint(9, 6)},
        {blGlyphLeft, TRect(0, 0, 50, 20), TPoint(0, 0), 4, -1, false, false, TPoint(25, 10), TPoint(25, 10)},
        // With a caption.
        {blGlyphLeft, TRect(0, 0, 100, 40), TPoint(0, 0), -1, -1, true, true, TPoint((90 - tw) / 3, 15),
         TPoint(2 * ((90 - tw) / 3) + 10, (41 - th) / 2)},
        {blGlyphRight, TRect(0, 0, 100, 40), TPoint(0, 0), 4, -1, true, true, TPoint(90 - (87 - tw) / 2, 15),
         TPoint(86 - (87 - tw) / 2 - tw, (41 - th) / 2)},
        {blGlyphTop, TRect(0, 0, 60, 80), TPoint(0, 0), -1, 2, true, true, TPoint(25, 2),
         TPoint((61 - tw) / 2, 12 + (68 - th) / 2)},
        {blGlyphBottom, TRect(5, 6, 65, 86), TPoint(2, -1), 4, 3, true, true, TPoint(32, 72),
         TPoint(7 + (61 - tw) / 2, 68 - th)},
    };
    for (const auto& c : cases) {
        TRect textBounds;
        TPoint glyphAt;
        CalcButtonLayout(canvas, c.client, c.offset, c.layout, c.spacing, c.margin,
                         c.glyph ? &strip : nullptr, 2, c.caption ? "Ab" : "", textBounds, glyphAt);
        const auto where = testing::Message() << "layout " << c.layout << " spacing " << c.spacing
                                              << " margin " << c.margin << " caption " << c.caption;
        EXPECT_EQ(glyphAt.X, c.glyphAt.X) << where;
        EXPECT_EQ(glyphAt.Y, c.glyphAt.Y) << where;
        EXPECT_EQ(textBounds.Left, c.textAt.X) << where;
        EXPECT_EQ(textBounds.Top, c.textAt.Y) << where;
        EXPECT_EQ(textBounds.Width(), c.caption ? tw : 0) << where;
        EXPECT_EQ(textBounds.Height(), c.caption ? th : 0) << where;
    }
}
