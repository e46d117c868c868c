// The label, well, colour and shadow buttons: the label button's caption
// flush right, the well with and without FrameWidth, the colour button
// answered through the real colour dialog (OK with a new colour, the same
// colour, Cancel, no dialog), its swatch outline rules and freed references,
// the shadow button's halving exact to the bit against the picture behind it,
// its hot face before the first paint, after a resize and when no face fits,
// and the unit read from a form text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ButtonPictures.h"
#include "ControlFormFixture.h"
#include "controls/LabelButtons.h"
#include "controls/SpeedButtons.h"
#include "tests/support/DialogWatch.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

using buttons::TextSize;

namespace {

constexpr TColor kFormColor = static_cast<TColor>(0x305070);
constexpr TColor kText = static_cast<TColor>(0x0000FF);

struct TCount : TObject {
    int changes = 0;
    int downs = 0;
    void Changed(TObject*) { ++changes; }
    void Down(TObject*, TMouseButton, TShiftState, int, int) { ++downs; }
};

class LabelButtonsTest : public TFormFixture {
protected:
    LabelButtonsTest() : TFormFixture(120, 120, 420, 260, kFormColor) {}
};

// ---------------------------------------------------------------------------
// Label and well buttons
// ---------------------------------------------------------------------------

// blGlyphLeft: the glyph at the left edge, the caption against the right one.
TEST_F(LabelButtonsTest, LabelCaptionFlushRight) {
    auto* b = Place<TepLabelButton>(10, 10, 150, 30);
    b->SetColor(clWhite);
    b->Font()->SetColor(kText);
    b->SetCaption("Wg");
    const TColor cells[] = {clLime};
    b->SetGlyph(buttons::CellStrip(1, 10, cells, clFuchsia).get());
    const TPixelImage face = CaptureBitmap(PaintOf(b).get());
    const TSize text = TextSize(b, "Wg");
    EXPECT_EQ(b->TextX(), 150 - text.cx - 2);
    EXPECT_EQ(b->TextY(), 15 - text.cy / 2);
    const TRect ink = BoundsOf(face, TRect(0, 0, 150, 30), kText);
    ASSERT_TRUE(Found(ink));
    EXPECT_GE(ink.Left, b->TextX());
    EXPECT_LE(ink.Right, 147);
    EXPECT_GT(ink.Left, 100) << "not beside the glyph";
    const TRect glyph = BoundsOf(face, TRect(0, 0, 150, 30), clLime);
    EXPECT_EQ(glyph.Left, 2);
    EXPECT_EQ(glyph.Top, 10);
}

// The well: with FrameWidth 2 the re-sharpened outer line in the dark of
// Color and the black ring two pixels in; with FrameWidth 0 no well, the
// black ring at the edge.
TEST_F(LabelButtonsTest, WellWithAndWithoutFrameWidth) {
    const TColor color = static_cast<TColor>(0x808080);
    const TColor dark = static_cast<TColor>(0x3F3F3F), light = static_cast<TColor>(0xC1C1C1);
    auto* b = Place<TepEfButton>(10, 10, 80, 30);
    b->SetColor(color);
    b->SetCaption("");
    TPixelImage face = CaptureBitmap(PaintOf(b).get());
    EXPECT_EQ(face.At(0, 15), dark);
    EXPECT_EQ(face.At(40, 0), dark);
    EXPECT_EQ(face.At(79, 15), light);
    EXPECT_EQ(face.At(2, 15), clBlack);
    EXPECT_EQ(face.At(40, 27), clBlack);
    b->SetFrameWidth(0);
    face = CaptureBitmap(PaintOf(b).get());
    EXPECT_EQ(face.At(0, 15), clBlack);
    EXPECT_EQ(face.At(40, 0), clBlack);
    EXPECT_EQ(face.At(79, 15), clBlack);
    EXPECT_EQ(face.At(40, 29), clBlack);
}

// ---------------------------------------------------------------------------
// The colour button
// ---------------------------------------------------------------------------

// How the system's colour dialog is answered, from a timer of this thread.
struct TDialogAnswer {
    bool ok = true;
    bool setColour = false;
    int red = 0, green = 0, blue = 0;
    int seen = 0;
};
TDialogAnswer answer;

void AnswerDialog(HWND wnd) {
    ++answer.seen;
    if (answer.setColour) {
        // The red, green and blue boxes of the full dialog.
        SetDlgItemInt(wnd, 706, answer.red, FALSE);
        SetDlgItemInt(wnd, 707, answer.green, FALSE);
        SetDlgItemInt(wnd, 708, answer.blue, FALSE);
    }
    PostMessageA(wnd, WM_COMMAND, answer.ok ? IDOK : IDCANCEL, 0);
}

// A press on the button while the timer answers the dialog.
void PressAnswered(HWND parent, TControl* b, const TDialogAnswer& how) {
    answer = how;
    {
        TDialogWatch watch(AnswerDialog);
        SendMouse(parent, WM_MOUSEMOVE, b->Left() + 40, b->Top() + 15);
        SendMouse(parent, WM_LBUTTONDOWN, b->Left() + 40, b->Top() + 15, MK_LBUTTON);
    }
    SendMouse(parent, WM_LBUTTONUP, b->Left() + 40, b->Top() + 15);
}

TEST_F(LabelButtonsTest, ColourPickedThroughTheRealDialog) {
    auto* b = Place<TepColorButton>(10, 10, 86, 30);
    TCount count;
    b->OnChange = TNotifyEvent::Of<&TCount::Changed>(&count);
    b->OnMouseDown = TMouseEvent::Of<&TCount::Down>(&count);
    auto* dialog = new TColorDialog(form);
    dialog->SetOptions(TColorDialogOptions{cdFullOpen});
    b->SetColorValue(static_cast<TColor>(0x102030));
    Show();
    HWND parent = form->Handle();

    // Without a dialog a press does nothing at all.
    PressAnswered(parent, b, {});
    EXPECT_EQ(answer.seen, 0);
    EXPECT_FALSE(b->Pressed());
    b->SetColorDialog(dialog);

    // OK on a new colour: one OnChange with it.
    PressAnswered(parent, b, {true, true, 0x40, 0x80, 0xC0});
    EXPECT_EQ(answer.seen, 1);
    EXPECT_EQ(b->ColorValue(), static_cast<TColor>(0xC08040));
    EXPECT_EQ(count.changes, 1);
    EXPECT_FALSE(b->Pressed());
    EXPECT_TRUE(b->Hot()) << "hot until the pointer leaves";

    // OK on the same colour, and Cancel: no OnChange.
    PressAnswered(parent, b, {true, false});
    EXPECT_EQ(answer.seen, 1);
    PressAnswered(parent, b, {false, true, 1, 2, 3});
    EXPECT_EQ(answer.seen, 1);
    EXPECT_EQ(b->ColorValue(), static_cast<TColor>(0xC08040));
    EXPECT_EQ(count.changes, 1);
    EXPECT_EQ(count.downs, 0) << "the press raises no OnMouseDown";

    // The dialog opens on the resolved colour of a system colour.
    b->SetColorValue(clBtnFace);
    PressAnswered(parent, b, {false});
    EXPECT_EQ(dialog->Color(), ColorToRGB(clBtnFace));
}

// The swatch's outline melts into the background, unless the swatch has the
// background's colour: then black, or white on an opaque black background.
TEST_F(LabelButtonsTest, SwatchOutlineRules) {
    const struct {
        const char* name;
        TColor color, value;
        bool transparent;
        TColor outline;
    } cases[] = {
        {"another colour", clYellow, clRed, false, clYellow},
        {"the background's colour", clRed, clRed, false, clBlack},
        {"a system colour resolving to it", clBtnFace, ColorToRGB(clBtnFace), false, clBlack},
        {"black on black", clBlack, clBlack, false, clWhite},
        {"black on black, see-through", clBlack, clBlack, true, clBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = Place<TepColorButton>(10, 10, 86, 30);
        b->SetColor(c.color);
        b->SetColorValue(c.value);
        b->SetTransparent(c.transparent);
        b->SetCaption("");
        const TPixelImage face = CaptureBitmap(PaintOf(b, c.transparent ? clBlack : clLime).get());
        const int x = b->MarkX(), y = b->MarkY();
        EXPECT_EQ(face.At(x, y + 4), c.outline);
        EXPECT_EQ(face.At(x + 9, y + 4), c.outline);
        EXPECT_EQ(face.At(x + 4, y), c.outline);
        EXPECT_EQ(face.At(x + 4, y + 4), ColorToRGB(c.value));
        delete b;
    }
}

// The swatch sits on its side of the content, MarkOffset away.
TEST_F(LabelButtonsTest, SwatchBesideTheCaption) {
    auto* b = Place<TepColorButton>(10, 10, 120, 60);
    b->SetCaption("Wg");
    b->Font()->SetColor(kText);
    b->SetColorValue(clLime);
    b->SetColor(clWhite);
    const TSize text = TextSize(b, "Wg");
    const struct {
        SpeedButtons::TMarkAlign align;
        int dx, dy;  // the swatch's place against the caption's
    } cases[] = {
        {SpeedButtons::mkLeft, -10 - 2, 0},
        {SpeedButtons::mkRight, text.cx + 2, 0},
        {SpeedButtons::mkTop, 0, -10 - 2},
        {SpeedButtons::mkBottom, 0, text.cy + 2},
    };
    for (const auto& c : cases) {
        b->SetMarkAlign(c.align);
        const TPixelImage face = CaptureBitmap(PaintOf(b).get());
        const TRect swatch = BoundsOf(face, TRect(0, 0, 120, 60), clLime);
        ASSERT_TRUE(Found(swatch)) << c.align;
        EXPECT_EQ(swatch.Left - 1, b->MarkX()) << c.align;  // inside its white outline
        if (c.dx != 0) {
            EXPECT_EQ(b->MarkX(), b->TextX() + c.dx) << c.align;
        }
        if (c.dy != 0) {
            EXPECT_EQ(b->MarkY(), b->TextY() + c.dy) << c.align;
        }
    }
}

// The colour dialog and the sounds are forgotten when they are destroyed,
// also on another form.
TEST_F(LabelButtonsTest, ColourButtonReferencesFreedOnAnotherForm) {
    auto* b = Place<TepColorButton>(10, 10, 86, 30);
    TForm other(nullptr);
    auto* dialog = new TColorDialog(&other);
    auto* click = new TepWavePlayer(&other);
    auto* active = new TepWavePlayer(&other);
    b->SetColorDialog(dialog);
    b->SetClickSound(click);
    b->SetActiveSound(active);
    delete dialog;
    delete click;
    delete active;
    EXPECT_EQ(b->ColorDialog(), nullptr);
    EXPECT_EQ(b->ClickSound(), nullptr);
    EXPECT_EQ(b->ActiveSound(), nullptr);
}

// ---------------------------------------------------------------------------
// The shadow button
// ---------------------------------------------------------------------------

// A picture of distinct odd and even channel values for the halving.
std::unique_ptr<TBitmap> TaggedPicture(int w, int h) {
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture->Canvas()->SetPixels(
                x, y, RGB((x * 7 + 1) & 0xFF, (y * 11 + 3) & 0xFF, (x * 3 + y * 5) & 0xFF));
    picture->Changed();
    return picture;
}

// Over a picture, the shadow halves every channel of the picture itself,
// exactly; outside the shadow and the face the picture shows unchanged.
TEST_F(LabelButtonsTest, ShadowHalvesThePictureBehind) {
    auto* image = Place<TImage>(10, 10, 120, 60);
    image->Picture()->SetBitmap(TaggedPicture(120, 60).get());
    auto* b = Place<TepShadowBtn>(20, 15, 85, 35);
    b->SetTransparent(true);
    b->SetCaption("");
    b->SetShadowOffset(5);
    b->Hide();
    Show();
    const TPixelImage behind = CaptureWindow(form->Handle());
    b->Show();
    UpdateWindow(form->Handle());
    PumpPending();
    const TPixelImage shown = CaptureWindow(form->Handle());
    // The mask (7, 7, 83, 34) less the face (2, 2, 78, 28), in the button.
    int halved = 0;
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 85; ++x) {
            const int fx = 20 + x, fy = 15 + y;
            const bool inFace = x >= 2 && x < 78 && y >= 2 && y < 28;
            const bool inShadow = x >= 7 && x < 83 && y >= 7 && y < 34;
            const uint32_t before = behind.Rgb(fx, fy), after = shown.Rgb(fx, fy);
            if (inFace) {
                ASSERT_EQ(shown.At(fx, fy), static_cast<TColor>(0xFF0000)) << x << ", " << y;
            } else if (inShadow) {
                ASSERT_EQ(after, (before >> 1) & 0x7F7F7F) << x << ", " << y;
                ++halved;
            } else {
                ASSERT_EQ(after, before) << x << ", " << y;
            }
        }
    EXPECT_EQ(halved, 76 * 27 - (78 - 7) * (28 - 7));
}

// The hot area is the face of the last paint: none before the first paint,
// the new face only once a resize has been painted, none when no face fits.
TEST_F(LabelButtonsTest, ShadowButtonHotFace) {
    auto* b = Place<TepShadowBtn>(20, 20, 85, 35);
    EXPECT_EQ(b->FaceWidth(), 0);
    Show();
    EXPECT_EQ(b->FaceWidth(), 78);
    EXPECT_EQ(b->FaceHeight(), 28);
    HWND parent = form->Handle();
    SendMouse(parent, WM_MOUSEMOVE, 20 + 30, 20 + 15);
    EXPECT_TRUE(b->MouseInside);
    SendMouse(parent, WM_MOUSEMOVE, 20 + 82, 20 + 32);
    EXPECT_FALSE(b->MouseInside) << "over the shadow";

    b->SetBounds(20, 20, 145, 65);
    EXPECT_FALSE(b->IsMouseIn(130, 50)) << "the face grows at the next paint";
    EXPECT_EQ(b->FaceRect().Right, 80);
    PaintOf(b);
    EXPECT_EQ(b->FaceRect(), TRect(2, 2, 140, 60));
    EXPECT_TRUE(b->IsMouseIn(130, 50));
}

// Before the first paint, and when the shadow leaves no room for a face,
// there is no hot area; a face of no size draws nothing in BtnColor.
TEST_F(LabelButtonsTest, ShadowButtonWithoutAFace) {
    for (SpeedButtons::TBtnKind kind :
         {SpeedButtons::bkRect, SpeedButtons::bkEllipse, SpeedButtons::bkRndRect}) {
        SCOPED_TRACE(kind);
        auto* b = Place<TepShadowBtn>(20, 20, 85, 35);
        b->SetBtnKind(kind);
        for (int y = -1; y < 36; ++y)
            for (int x = -1; x < 86; ++x)
                ASSERT_FALSE(b->IsMouseIn(x, y)) << "unpainted at " << x << ", " << y;
        b->SetBounds(20, 20, 6, 6);
        const TPixelImage tiny = CaptureBitmap(PaintOf(b).get());
        EXPECT_LT(b->FaceWidth(), 0);
        for (int y = -1; y < 7; ++y)
            for (int x = -1; x < 7; ++x) {
                if (x >= 0 && y >= 0 && x < 6 && y < 6) {
                    EXPECT_NE(tiny.At(x, y), static_cast<TColor>(0xFF0000)) << x << ", " << y;
                }
                EXPECT_FALSE(b->IsMouseIn(x, y)) << x << ", " << y;
            }
        delete b;
    }
}

// ---------------------------------------------------------------------------
// Values and form text
// ---------------------------------------------------------------------------

TEST_F(LabelButtonsTest, OutOfRangeValuesAreRefused) {
    auto* ef = Place<TepEfButton>(10, 10, 65, 25);
    auto* colour = Place<TepColorButton>(10, 40, 86, 30);
    auto* shadow = Place<TepShadowBtn>(10, 80, 85, 35);
    ef->SetFrameWidth(51);
    ef->SetBtnFrameWidth(-1);
    colour->SetMarkOffset(256);
    colour->SetNumGlyphs(0);
    colour->SetMargin(-2);
    shadow->SetShadowOffset(300);
    EXPECT_EQ(ef->FrameWidth(), 2);
    EXPECT_EQ(ef->BtnFrameWidth(), 3);
    EXPECT_EQ(colour->MarkOffset(), 2);
    EXPECT_EQ(colour->NumGlyphs(), 1);
    EXPECT_EQ(colour->Margin(), -1);
    EXPECT_EQ(shadow->ShadowOffset(), 3);
}

// The unit's buttons read from a form text, with this family's shape
// identifiers and a colour dialog reference; left-out Spacing keeps the
// constructed value; values outside a range are refused naming the property.
TEST_F(LabelButtonsTest, LoadedFromFormText) {
    TForm loaded(Application);
    ReadFormText(
        &loaded,
        "object frmButtons: TForm\n"
        " object dlg: TColorDialog\n end\n"
        " object spd: TepSpeedButton\n Left = 4\n Top = 4\n GroupIndex = 2\n Down = True\n"
        "  FrameWidth = 2\n Flat = True\n Caption = 'Go'\n end\n"
        " object lbl: TepLabelButton\n Left = 40\n EfCaption = True\n Layout = blGlyphRight\n end\n"
        " object ef: TepEfButton\n Left = 80\n BtnColor = clRed\n FrameWidth = 50\n Spacing = 4\n end\n"
        " object clr: TepColorButton\n Left = 120\n ColorDialog = dlg\n MarkAlign = mkBottom\n"
        "  ColorValue = clLime\n UseFrame = False\n end\n"
        " object shd: TepShadowBtn\n Left = 200\n BtnKind = bkRndRect\n Radius = 4\n"
        "  ShadowOffset = 255\n BlurShadow = True\n end\n"
        "end\n",
        "frmButtons");
    auto* spd = dynamic_cast<TepSpeedButton*>(loaded.FindComponent("spd"));
    auto* lbl = dynamic_cast<TepLabelButton*>(loaded.FindComponent("lbl"));
    auto* ef = dynamic_cast<TepEfButton*>(loaded.FindComponent("ef"));
    auto* clr = dynamic_cast<TepColorButton*>(loaded.FindComponent("clr"));
    auto* shd = dynamic_cast<TepShadowBtn*>(loaded.FindComponent("shd"));
    ASSERT_TRUE(spd && lbl && ef && clr && shd);
    EXPECT_TRUE(spd->Down());
    EXPECT_EQ(spd->GroupIndex(), 2);
    EXPECT_TRUE(spd->Flat());
    EXPECT_EQ(spd->Spacing(), 4) << "constructed 4";
    EXPECT_TRUE(lbl->EfCaption);
    EXPECT_EQ(lbl->Layout(), blGlyphRight);
    EXPECT_EQ(ef->BtnColor(), clRed);
    EXPECT_EQ(ef->FrameWidth(), 50);
    EXPECT_EQ(ef->Spacing(), 4);
    EXPECT_EQ(clr->ColorDialog(), loaded.FindComponent("dlg"));
    EXPECT_EQ(clr->MarkAlign(), SpeedButtons::mkBottom);
    EXPECT_EQ(clr->ColorValue(), clLime);
    EXPECT_FALSE(clr->UseFrame);
    EXPECT_EQ(clr->Spacing(), 0) << "left out: the constructed value";
    EXPECT_EQ(shd->BtnKind(), SpeedButtons::bkRndRect);
    EXPECT_EQ(shd->Radius(), 4);
    EXPECT_EQ(shd->ShadowOffset(), 255);
    EXPECT_TRUE(shd->BlurShadow());

    const struct {
        const char* text;
        const char* property;
    } bad[] = {
        {" object b: TepSpeedButton\n FrameWidth = 256\n end\n", "FrameWidth"},
        {" object b: TepSpeedButton\n NumGlyphs = 5\n end\n", "NumGlyphs"},
        {" object b: TepEfButton\n FrameWidth = 51\n end\n", "FrameWidth"},
        {" object b: TepEfButton\n BtnFrameWidth = -1\n end\n", "BtnFrameWidth"},
        {" object b: TepColorButton\n MarkOffset = 256\n end\n", "MarkOffset"},
        {" object b: TepColorButton\n NumGlyphs = 0\n end\n", "NumGlyphs"},
        {" object b: TepShadowBtn\n ShadowOffset = 256\n end\n", "ShadowOffset"},
        {" object b: TepShadowBtn\n BtnKind = bkEllipse2\n end\n", "BtnKind"},
        {" object b: TepLabelButton\n NumGlyphs = 5\n end\n", "NumGlyphs"},
    };
    for (const auto& c : bad) {
        TForm target(Application);
        try {
            ReadFormText(&target, AnsiString("object frmBad: TForm\n") + c.text + "end\n", "frmBad");
            ADD_FAILURE() << c.text << " was taken";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.property), std::string::npos) << e.what();
        }
    }
}

}  // namespace
