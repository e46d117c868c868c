// The controls gallery: one skinned, region-shaped form read from its own
// form resource, with every main-window control of the library on the skin
// in the states the program shows them, and the pixel checks that prove
// what each one draws: exact LED colours, button outlines and caption
// boxes, text only inside the boxes computed from measured extents (fonts
// are substituted here, so glyph shapes are never compared), and the two
// kinds of skinned hint raised with real mouse messages. Saves
// build/screenshots/controls-gallery.png, hint-text.png and hint-glyph.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PaintSizes.h"
#include "controls/BitmapSlider.h"
#include "controls/IndicatorControls.h"
#include "controls/Labels.h"
#include "controls/LedMeter.h"
#include "controls/MediaLibrary.h"
#include "controls/RegionForm.h"
#include "controls/RotatedLabel.h"
#include "controls/RunningLabel.h"
#include "controls/SimpleControls.h"
#include "controls/SkinnedBoxes.h"
#include "controls/SkinnedHint.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Input.h"
#include "tests/support/Wait.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kPlainHint = clYellow;
constexpr TColor kGlyphHint = static_cast<TColor>(0xF0E0D0);
constexpr TColor kSeparator = static_cast<TColor>(0x404000);
constexpr TColor kActive = static_cast<TColor>(0xC0C0C0);
constexpr TColor kInactive = static_cast<TColor>(0x808080);
constexpr TColor kMessageGreen = static_cast<TColor>(0x00FF80);
constexpr int kStringButtons = 6;
constexpr int kMessageTicks = 30;
constexpr int kSelectedRow = 1;
constexpr TColor kSelectColor = static_cast<TColor>(0x808040);
const char* const kMessage = "Use enter or page up/down keys to change target note";

// The gallery, as its form resource describes it.
class TfrmGallery : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TfrmGallery(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

    TepRegionForm* rgnFrm = nullptr;
    TepHint* hint = nullptr;
    TepBitmap* bmpGlyph = nullptr;
    TepIndiButton* btnEarMode = nullptr;
    TepIndiButton* btnTunerMode = nullptr;
    TepIndiButton* btnQuit = nullptr;
    TepIndiButton* btnFrenchEnglish = nullptr;
    TepIndiButton* btnNote = nullptr;
    TLEDMeter* barGraph0 = nullptr;
    TLEDMeter* barGraph50 = nullptr;
    TLEDMeter* barGraph85 = nullptr;
    TLEDMeter* barGraph100 = nullptr;
    TLEDMeter* barGraphHidden = nullptr;
    TOrLabel* OrLabel4 = nullptr;
    TOrLabel* OrLabel1 = nullptr;
    TOrLabel* lblPitch = nullptr;
    TPanel* pnlPitch = nullptr;
    TOrLabel* lblPitchUp = nullptr;
    TOrLabel* lblPitchDown = nullptr;
    TepShadowLabel* lblFreqTarget = nullptr;
    TepShadowLabel* lblFreqDetected = nullptr;
    TepShadowLabel* lblFreqDetectedUnit = nullptr;
    TepShadowLabel* lblFreqSilent = nullptr;
    TRunLabel* lblRunningMsg = nullptr;
    TRunLabel* lblRunningIdle = nullptr;
    TepImage* imgThumb = nullptr;
    TepNumPanel* epNumPanel = nullptr;
    TepIndiGauge* epIndiGauge = nullptr;
    TepTextLabel* epTextLabel = nullptr;
    TepBitLabel* epBitLabel = nullptr;
    TepWaveLabel* epWaveLabel = nullptr;
    TepLabel* epLabel1 = nullptr;
    TepBMPSlider* sliderPitch = nullptr;
    TepBMPSlider* sliderPitch2 = nullptr;
    TepBMPSlider* sliderLevel = nullptr;
    TepListBox* lstInstr = nullptr;
    TepListBox* lstTuning = nullptr;
    TepComboBox* cbxLanguage = nullptr;

    std::vector<TepIndiButton*> StringButtons;

    // The main window's handler: a plain yellow hint for most controls;
    // for the picture, the glyph, another colour and a text of one space.
    void hintShowHint(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo) {
        ++Calls;
        if (HintInfo.HintControl == imgThumb) {
            hint->SetGlyph(bmpGlyph->Bitmap()->Bitmap());
            hint->Color = kGlyphHint;
            HintStr = " ";
        } else {
            TBitmap none;
            hint->SetGlyph(&none);
            hint->Color = kPlainHint;
        }
        CanShow = true;
    }
    int Calls = 0;

    // The string buttons, made from the hidden template as the main window
    // makes them.
    void CreateStringButtons(int count) {
        for (int i = 0; i < count; ++i) {
            auto* b = new TepIndiButton(this);
            b->SetParent(this);
            b->SetTop(btnNote->Top() + 22 * i);
            b->SetLeft(btnNote->Left());
            b->SetWidth(btnNote->Width());
            b->SetHeight(btnNote->Height());
            b->SetFrameColor(btnNote->FrameColor());
            b->SetUnActiveColor(btnNote->UnActiveColor());
            b->SetFont(btnNote->Font());
            b->SetTransparent(btnNote->Transparent());
            b->SetHint(btnNote->Hint());
            b->SetCaption(IntToStr(i + 1));
            b->SetVisible(true);
            b->SetEnabled(true);
            b->OnMouseMove = btnNote->OnMouseMove;
            b->OnClick = btnNote->OnClick;
            b->OnDblClick = btnNote->OnDblClick;
            StringButtons.push_back(b);
        }
    }

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TfrmGallery> p(info);
        p.Field<&TfrmGallery::rgnFrm>("rgnFrm");
        p.Field<&TfrmGallery::hint>("hint");
        p.Field<&TfrmGallery::bmpGlyph>("bmpGlyph");
        p.Field<&TfrmGallery::btnEarMode>("btnEarMode");
        p.Field<&TfrmGallery::btnTunerMode>("btnTunerMode");
        p.Field<&TfrmGallery::btnQuit>("btnQuit");
        p.Field<&TfrmGallery::btnFrenchEnglish>("btnFrenchEnglish");
        p.Field<&TfrmGallery::btnNote>("btnNote");
        p.Field<&TfrmGallery::barGraph0>("barGraph0");
        p.Field<&TfrmGallery::barGraph50>("barGraph50");
        p.Field<&TfrmGallery::barGraph85>("barGraph85");
        p.Field<&TfrmGallery::barGraph100>("barGraph100");
        p.Field<&TfrmGallery::barGraphHidden>("barGraphHidden");
        p.Field<&TfrmGallery::OrLabel4>("OrLabel4");
        p.Field<&TfrmGallery::OrLabel1>("OrLabel1");
        p.Field<&TfrmGallery::lblPitch>("lblPitch");
        p.Field<&TfrmGallery::pnlPitch>("pnlPitch");
        p.Field<&TfrmGallery::lblPitchUp>("lblPitchUp");
        p.Field<&TfrmGallery::lblPitchDown>("lblPitchDown");
        p.Field<&TfrmGallery::lblFreqTarget>("lblFreqTarget");
        p.Field<&TfrmGallery::lblFreqDetected>("lblFreqDetected");
        p.Field<&TfrmGallery::lblFreqDetectedUnit>("lblFreqDetectedUnit");
        p.Field<&TfrmGallery::lblFreqSilent>("lblFreqSilent");
        p.Field<&TfrmGallery::lblRunningMsg>("lblRunningMsg");
        p.Field<&TfrmGallery::lblRunningIdle>("lblRunningIdle");
        p.Field<&TfrmGallery::imgThumb>("imgThumb");
        p.Field<&TfrmGallery::epNumPanel>("epNumPanel");
        p.Field<&TfrmGallery::epIndiGauge>("epIndiGauge");
        p.Field<&TfrmGallery::epTextLabel>("epTextLabel");
        p.Field<&TfrmGallery::epBitLabel>("epBitLabel");
        p.Field<&TfrmGallery::epWaveLabel>("epWaveLabel");
        p.Field<&TfrmGallery::epLabel1>("epLabel1");
        p.Field<&TfrmGallery::sliderPitch>("sliderPitch");
        p.Field<&TfrmGallery::sliderPitch2>("sliderPitch2");
        p.Field<&TfrmGallery::sliderLevel>("sliderLevel");
        p.Field<&TfrmGallery::lstInstr>("lstInstr");
        p.Field<&TfrmGallery::lstTuning>("lstTuning");
        p.Field<&TfrmGallery::cbxLanguage>("cbxLanguage");
        p.Method<&TfrmGallery::hintShowHint>("hintShowHint");
    }
};
const TClassInfo TfrmGallery::ClassInfo{"TfrmGallery", &TForm::ClassInfo, VirtualCreate<TfrmGallery>,
                                        &TfrmGallery::Publish};

// The size GDI measures for text in a font: what TextWidth and TextHeight
// give on a canvas.
SIZE Extent(HFONT font, const AnsiString& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.length()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}
SIZE Extent(TFont* font, const AnsiString& text) { return Extent(font->Handle(), text); }

// The size DrawText measures, as the hint window measures its text.
SIZE Measured(TFont* font, const AnsiString& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    RECT r{0, 0, 1, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

TRect Intersect(const TRect& a, const TRect& b) {
    TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom));
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return r;
}
TRect Offset(const TRect& r, int dx, int dy) {
    return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}
bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Where a control's pixels differ from a reference: the count inside box,
// the count outside it (within area), and where the first stray one is.
struct TInk {
    int inside = 0;
    int outside = 0;
    TPoint stray{-1, -1};
};
template <typename Reference>
TInk InkAgainst(const TPixelImage& shown, const TRect& area, const TRect& box, Reference reference) {
    TInk ink;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            if (shown.At(x, y) == reference(x, y)) continue;
            if (Inside(box, x, y)) {
                ++ink.inside;
            } else if (ink.outside++ == 0) {
                ink.stray = TPoint(x, y);
            }
        }
    return ink;
}

// The bounds of the pixels in area that differ from a reference; empty
// (0, 0, 0, 0) when none does.
template <typename Reference>
TRect DiffBounds(const TPixelImage& shown, const TRect& area, Reference reference) {
    TRect r(0, 0, 0, 0);
    bool any = false;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            if (shown.At(x, y) == reference(x, y)) continue;
            if (!any) r = TRect(x, y, x + 1, y + 1);
            any = true;
            r = TRect(std::min<LONG>(r.Left, x), std::min<LONG>(r.Top, y), std::max<LONG>(r.Right, x + 1),
                      std::max<LONG>(r.Bottom, y + 1));
        }
    return r;
}

// Where GDI puts ink for text drawn from start point (0, 0) in font, any
// angle: drawn once on a white probe and measured, so the extent comes
// from the substituted font itself, never from assumed glyph shapes.
TRect InkExtent(HFONT font, const AnsiString& text) {
    SIZE size{0, 0};
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.length()), &size);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // Room for the text turned any way round the centre.
    const int kProbe = 2 * (size.cx + size.cy) + 64;
    TBitmap probe;
    probe.SetSize(kProbe, kProbe);
    TCanvas* canvas = probe.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, kProbe, kProbe));
    HDC dc = canvas->Handle();
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, kProbe / 2, kProbe / 2, text.c_str(), static_cast<int>(text.length()));
    SelectObject(dc, old);
    probe.Changed();
    return Offset(InkBounds(CaptureBitmap(&probe), clWhite), -kProbe / 2, -kProbe / 2);
}

std::string Str(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) +
           ", " + std::to_string(r.Bottom) + ")";
}

// Whether the ink seen matches the measured ink moved to start point (x, y):
// each edge exactly, or within slack where an anti-aliased edge may blend
// into what lies behind; an edge the control cuts off is not compared, as
// text may end there in a gap between letters.
struct TInkAt {
    TRect ink;
    int x, y;
    TRect control;
    // How far an edge may lie from the measured one.
    int slack = 0;
};
::testing::AssertionResult InkMatches(const TRect& seen, const TInkAt& expected) {
    const TRect e = Offset(expected.ink, expected.x, expected.y);
    const TRect& c = expected.control;
    auto withinSlack = [&](LONG a, LONG b) { return a - b <= expected.slack && b - a <= expected.slack; };
    const bool ok = seen.Right > seen.Left && (e.Left <= c.Left || withinSlack(seen.Left, e.Left)) &&
                    (e.Top <= c.Top || withinSlack(seen.Top, e.Top)) &&
                    (e.Right >= c.Right || withinSlack(seen.Right, e.Right)) &&
                    (e.Bottom >= c.Bottom || withinSlack(seen.Bottom, e.Bottom));
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink seen " << Str(seen) << ", measured ink from the start point "
                                         << Str(e) << " within " << Str(c);
}

class ControlsGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(0, 0);
        Application->SetHintPause(30);
        Application->SetHintShortPause(30);
        Application->SetHintHidePause(5000);
        Application->OnException = TExceptionEvent::Of<&TErrorRecorder::Seen>(&errors);
        Application->CreateForm(form);
        ASSERT_EQ(Application->MainForm(), form);
        ASSERT_NE(form->rgnFrm, nullptr);
        ASSERT_NE(form->cbxLanguage, nullptr) << "the whole form was read";

        // The run-time states: six string buttons from the template, the
        // message line mid-pass (its ticks fired here, then stopped so that
        // its timer cannot move it while the test looks), the other line
        // idle.
        form->CreateStringButtons(kStringButtons);
        form->lblRunningMsg->SetRText(kMessage);
        form->lblRunningIdle->SetRText(kMessage);
        // The dialogs fill their lists in code and select the current row.
        for (const char* item : {"6 Strings guitar", "Bass guitar", "Violin", "Ukulele"})
            form->lstInstr->Items()->Add(item);
        for (const char* item : {"Standard tuning", "Drop D", "Open G", "DADGAD"})
            form->lstTuning->Items()->Add(item);
        form->lstInstr->SetItemIndex(kSelectedRow);
        form->lstTuning->SetItemIndex(kSelectedRow);
        form->cbxLanguage->SetItemIndex(0);
        form->sliderPitch2->SetValue(3);
        form->Show();
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; }));
        UpdateWindow(form->Handle());
        form->lblRunningMsg->Start(0);
        for (int i = 0; i < kMessageTicks; ++i) form->lblRunningMsg->RunTimerTick(nullptr);
        EXPECT_EQ(form->lblRunningMsg->Stop(), kMessageTicks);
        Focus(form->sliderPitch2);
        Settle();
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

    void Settle() {
        UpdateWindow(form->Handle());
        PumpFor(60);
    }
    void Focus(TWinControl* control) {
        SetForegroundWindow(form->Handle());
        control->SetFocus();
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == control->Handle(); })) << control->Name().c_str();
    }
    TPixelImage Shown() { return CaptureWindow(form->Handle()); }
    // The same form rendered with control hidden.
    TPixelImage Without(TControl* control) {
        control->SetVisible(false);
        Settle();
        TPixelImage image = Shown();
        control->SetVisible(true);
        Settle();
        return image;
    }
    // A control's rectangle in the form's client area, whatever its parent.
    TRect InForm(TControl* control) {
        POINT p{0, 0};
        if (TWinControl* parent = control->Parent()) MapWindowPoints(parent->Handle(), form->Handle(), &p, 1);
        return Offset(control->BoundsRect(), p.x, p.y);
    }

    // Rests the real mouse on control (x, y) and tells the form it moved.
    void RestOn(TControl* control, int x, int y) {
        Application->CancelHint();
        SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, form->ClientHeight() / 2));
        POINT p{control->Left() + x, control->Top() + y};
        ClientToScreen(form->Handle(), &p);
        SetCursorPos(p.x, p.y);
        SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(control->Left() + x, control->Top() + y));
    }

    TfrmGallery* form = nullptr;
    TErrorRecorder errors;
};

HWND VisibleHintWindow() { return VisibleThreadWindow("TepHintWindow"); }

// What the screen shows over r.
TPixelImage ScreenAt(const TRect& r) {
    HDC screen = GetDC(nullptr);
    TPixelImage image = CaptureDC(screen, r);
    ReleaseDC(nullptr, screen);
    return image;
}

}  // namespace

// The whole gallery, saved for a person to look at; then the level meters:
// every LED's centre in its lit colour or its unlit shade, each LED's
// outline in the separator colour, the two rows above the LEDs untouched,
// and nothing at all from the hidden meter whose position changes.
TEST_F(ControlsGalleryTest, GalleryAndLevelMeters) {
    const TPixelImage shown = Shown();
    ASSERT_EQ(shown.Width, 640);
    ASSERT_EQ(shown.Height, 470);
    const AnsiString file = ScreenshotPath("controls-gallery.png");
    EXPECT_TRUE(SavePng(shown, file)) << file;

    // Ten LEDs of 8 x 6 from the bottom; the zones of 75 and 90 start at
    // LED 8 (7.5 halves to even) and LED 9.
    const TColor lit[3] = {clLime, clYellow, clRed};
    const TColor unlit[3] = {static_cast<TColor>(0x009900), static_cast<TColor>(0x009999),
                             static_cast<TColor>(0x000099)};
    const struct {
        TLEDMeter* meter;
        int litCount;
    } meters[] = {
        {form->barGraph0, 0}, {form->barGraph50, 5}, {form->barGraph85, 8}, {form->barGraph100, 10}};
    const TPixelImage without = Without(form->barGraph50);
    for (const auto& m : meters) {
        SCOPED_TRACE(m.meter->Name().c_str());
        const TRect r = InForm(m.meter);
        ASSERT_EQ(r.Width(), 9);
        ASSERT_EQ(r.Height(), 62);
        int wrongOutline = 0;
        for (int i = 0; i < 10; ++i) {
            const int top = r.Top + 62 - (i + 1) * 6;
            const int zone = i < 8 ? 0 : i < 9 ? 1 : 2;
            EXPECT_EQ(shown.At(r.Left + 4, top + 3), i < m.litCount ? lit[zone] : unlit[zone]) << "LED " << i;
            for (int x = 0; x < 9; ++x)
                wrongOutline +=
                    (shown.At(r.Left + x, top) != kSeparator) + (shown.At(r.Left + x, top + 5) != kSeparator);
            for (int y = 0; y < 6; ++y)
                wrongOutline +=
                    (shown.At(r.Left, top + y) != kSeparator) + (shown.At(r.Left + 8, top + y) != kSeparator);
        }
        EXPECT_EQ(wrongOutline, 0);
    }
    // Above the LEDs (62 is not a multiple of 6 x 10) the skin shows.
    const TRect r50 = InForm(form->barGraph50);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(shown.At(r50.Left + x, r50.Top + y), without.At(r50.Left + x, r50.Top + y));

    // The hidden meter: its position changes, yet its place keeps the skin.
    TLEDMeter* hidden = form->barGraphHidden;
    const TRect rh = InForm(hidden);
    for (int position : {50, 100, 85}) {
        hidden->SetPosition(position);
        PumpFor(20);
        const TPixelImage now = Shown();
        int changed = 0;
        for (int y = rh.Top; y < rh.Bottom; ++y)
            for (int x = rh.Left; x < rh.Right; ++x) changed += now.At(x, y) != shown.At(x, y);
        EXPECT_EQ(changed, 0) << "position " << position;
        EXPECT_EQ(CountColor(now, rh, kSeparator), 0);
    }
    // Shown, it paints the state it was given while hidden.
    hidden->SetVisible(true);
    Settle();
    const TPixelImage revealed = Shown();
    EXPECT_EQ(revealed.At(rh.Left + 4, rh.Top + 62 - 8 * 6 + 3), clLime) << "LED 7 lit at 85";
    EXPECT_EQ(revealed.At(rh.Left + 4, rh.Top + 62 - 9 * 6 + 3), unlit[1]) << "LED 8 unlit at 85";
}

// The transparent indicator buttons on the skin, the cloned string buttons
// among them: the outline exactly in the frame colour; inside it the
// caption's pixels only within the caption box measured from the font
// (x = W div 2 - TW div 2, y = H div 2 - TH div 2, allowing a glyph's
// one-pixel overhang), the skin everywhere else.
TEST_F(ControlsGalleryTest, IndicatorButtonsOnTheSkin) {
    ASSERT_EQ(form->StringButtons.size(), static_cast<size_t>(kStringButtons));
    EXPECT_FALSE(form->btnNote->Visible());
    std::vector<TepIndiButton*> buttons{form->btnEarMode, form->btnTunerMode, form->btnQuit,
                                        form->btnFrenchEnglish};
    buttons.insert(buttons.end(), form->StringButtons.begin(), form->StringButtons.end());
    EXPECT_EQ(form->btnTunerMode->FrameColor(), kActive);
    EXPECT_EQ(form->btnEarMode->FrameColor(), kInactive);
    EXPECT_EQ(form->btnFrenchEnglish->Width(), 38);
    EXPECT_EQ(form->btnFrenchEnglish->Height(), 17);

    const TPixelImage shown = Shown();
    for (TepIndiButton* b : buttons) {
        SCOPED_TRACE(b->Caption().c_str());
        const TPixelImage without = Without(b);
        const TRect r = InForm(b);
        const int w = r.Width(), h = r.Height();
        int wrongOutline = 0;
        for (int x = 0; x < w; ++x)
            wrongOutline += (shown.At(r.Left + x, r.Top) != b->FrameColor()) +
                            (shown.At(r.Left + x, r.Bottom - 1) != b->FrameColor());
        for (int y = 0; y < h; ++y)
            wrongOutline += (shown.At(r.Left, r.Top + y) != b->FrameColor()) +
                            (shown.At(r.Right - 1, r.Top + y) != b->FrameColor());
        EXPECT_EQ(wrongOutline, 0) << "the outline in the frame colour";

        const SIZE text = Extent(b->Font(), b->Caption());
        const int x = w / 2 - text.cx / 2, y = h / 2 - text.cy / 2;
        // A glyph may overhang its advance by a pixel (and carry an
        // anti-aliased edge there): the box is one pixel wider each side.
        const TRect box(r.Left + x - 1, r.Top + y, r.Left + x + text.cx + 1, r.Top + y + text.cy);
        const TRect interior(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        const TInk ink = InkAgainst(shown, interior, box, [&](int px, int py) { return without.At(px, py); });
        EXPECT_GT(ink.inside, 0) << "the caption shows";
        EXPECT_EQ(ink.outside, 0) << "skin elsewhere; first stray pixel at " << ink.stray.X - r.Left << ","
                                  << ink.stray.Y - r.Top;
        EXPECT_GT(CountColor(shown, box, b->Font()->Color(), 24), 0) << "the caption in the font colour";
        // And exactly where the caption's measured ink lies when drawn
        // from (x, y).
        EXPECT_TRUE(InkMatches(
            DiffBounds(shown, interior, [&](int px, int py) { return without.At(px, py); }),
            TInkAt{InkExtent(b->Font()->Handle(), b->Caption()), r.Left + x, r.Top + y, interior}));
    }
}

// The rotated labels, the shadow labels and the message line: every pixel
// that differs from the form rendered without the control (or, for the
// opaque message line and title, from the control's own background) lies in
// the box that the drawing rules give from the measured text, and there is
// at least one.
TEST_F(ControlsGalleryTest, TextOnlyInsideItsComputedBox) {
    const TPixelImage shown = Shown();
    const TRect formArea(0, 0, shown.Width, shown.Height);

    // Rotated labels: the start point is (W div 2 - DX, H div 2 - DY), DX and
    // DY the halves of the turned text's diagonal, rounded to even and
    // truncated; the box bounds the turned text cell, one pixel wider on
    // each side for the rasterizer's rounding of the slanted edges.
    for (TOrLabel* label :
         {form->OrLabel4, form->OrLabel1, form->lblPitch, form->lblPitchUp, form->lblPitchDown}) {
        SCOPED_TRACE(label->Name().c_str());
        const SIZE text = Extent(label->OrFont()->Handle(), label->Caption());
        const double phi = label->OrFont()->Orient() * 3.14159265358979323846 / 1800.0;
        const double c = std::cos(phi), s = std::sin(phi);
        const int dx = static_cast<int>(std::nearbyint(text.cx * c + text.cy * s)) / 2;
        const int dy = static_cast<int>(-std::nearbyint(text.cx * s - text.cy * c)) / 2;
        EXPECT_EQ(label->TextDX(), dx);
        EXPECT_EQ(label->TextDY(), dy);
        const TRect r = InForm(label);
        const int startX = r.Left + r.Width() / 2 - dx, startY = r.Top + r.Height() / 2 - dy;
        const double sx = startX, sy = startY;
        double left = sx, top = sy, right = sx, bottom = sy;
        for (int u : {0, 1})
            for (int v : {0, 1}) {
                const double px = sx + u * text.cx * c + v * text.cy * s;
                const double py = sy - u * text.cx * s + v * text.cy * c;
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
            }
        const TRect box(static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::floor(top)) - 1,
                        static_cast<int>(std::ceil(right)) + 1, static_cast<int>(std::ceil(bottom)) + 1);
        const TPixelImage without = Without(label);
        const TInk ink = InkAgainst(shown, r, box, [&](int px, int py) { return without.At(px, py); });
        EXPECT_GT(ink.inside, 0);
        EXPECT_EQ(ink.outside, 0) << "first stray pixel at " << ink.stray.X - r.Left << ","
                                  << ink.stray.Y - r.Top;
        EXPECT_TRUE(
            InkMatches(DiffBounds(shown, r, [&](int px, int py) { return without.At(px, py); }),
                       TInkAt{InkExtent(label->OrFont()->Handle(), label->Caption()), startX, startY, r}))
            << "the turned text's ink from the start point";
    }
    // Nothing outside the labels changes when one is hidden.
    {
        const TPixelImage without = Without(form->lblPitch);
        const TRect r = InForm(form->lblPitch);
        const TInk ink = InkAgainst(shown, formArea, r, [&](int px, int py) { return without.At(px, py); });
        EXPECT_EQ(ink.outside, 0);
    }

    // Shadow labels: x = W - TW - offset - 1 right-aligned (1 left-aligned),
    // y = H div 2 - TH div 2 - offset div 2; the shadow is drawn at offset
    // + k for k = -1 .. 1, so the box reaches TW + offset + 2 and TH +
    // offset + 2 from (x, y).
    for (TepShadowLabel* label :
         {form->lblFreqTarget, form->lblFreqDetected, form->lblFreqDetectedUnit, form->lblFreqSilent}) {
        SCOPED_TRACE(label->Name().c_str());
        const SIZE text = Extent(label->Font(), label->Caption());
        const int off = label->ShadowOffset();
        const TRect r = InForm(label);
        const int x = label->Alignment() == taRightJustify ? r.Width() - text.cx - off - 1 : 1;
        const int y = r.Height() / 2 - text.cy / 2 - off / 2;
        const TRect box(r.Left + x + std::min(0, off - 1), r.Top + y + std::min(0, off - 1),
                        r.Left + x + text.cx + off + 2, r.Top + y + text.cy + off + 2);
        const TPixelImage without = Without(label);
        const TInk ink = InkAgainst(shown, r, box, [&](int px, int py) { return without.At(px, py); });
        EXPECT_GT(ink.inside, 0);
        EXPECT_EQ(ink.outside, 0) << "first stray pixel at " << ink.stray.X - r.Left << ","
                                  << ink.stray.Y - r.Top;
        EXPECT_GT(CountColor(shown, Intersect(box, r), label->Font()->Color(), 24), 0)
            << "the caption's colour";
        // The caption's ink from (x, y) joined with the shadow's copies; a
        // pixel of slack, as only the mask's fully black pixels darken.
        const TRect ink1 = InkExtent(label->Font()->Handle(), label->Caption());
        const int lo = std::min(0, off - 1), hi = off + 1;
        const TRect both(ink1.Left + lo, ink1.Top + lo, ink1.Right + hi, ink1.Bottom + hi);
        EXPECT_TRUE(InkMatches(DiffBounds(shown, r, [&](int px, int py) { return without.At(px, py); }),
                               TInkAt{both, r.Left + x, r.Top + y, r, 1}));
    }

    // The message line mid-pass: TW = text width + 2, x = rnd((1 - f)(TW +
    // W)) - TW at f = step / Steps, y centred; the text at (x + 1, y + 1).
    // Outside that box only the black background.
    {
        TRunLabel* line = form->lblRunningMsg;
        const SIZE text = Extent(line->RFont(), kMessage);
        const TRect r = InForm(line);
        const int tw = text.cx + 2, th = text.cy + 2;
        const double f = static_cast<double>(kMessageTicks) / line->Steps();
        const int x = static_cast<int>(std::nearbyint((1 - f) * (tw + r.Width()))) - tw;
        const int y = th < r.Height() ? (r.Height() - th) / 2 : 0;
        const TRect box(r.Left + x + 1, r.Top + y + 1, r.Left + x + 1 + text.cx, r.Top + y + 1 + text.cy);
        const TInk ink = InkAgainst(shown, r, box, [](int, int) { return clBlack; });
        EXPECT_GT(ink.inside, 0);
        EXPECT_EQ(ink.outside, 0) << "first stray pixel at " << ink.stray.X - r.Left << ","
                                  << ink.stray.Y - r.Top;
        EXPECT_GT(CountColor(shown, box, kMessageGreen, 24), 0);
        EXPECT_TRUE(InkMatches(
            DiffBounds(shown, r, [](int, int) { return clBlack; }),
            TInkAt{InkExtent(line->RFont()->Handle(), kMessage), r.Left + x + 1, r.Top + y + 1, r}));
        // Idle at step 0 the text waits beyond the right edge: a black line.
        const TRect idle = InForm(form->lblRunningIdle);
        EXPECT_EQ(CountColor(shown, idle, clBlack), idle.Width() * idle.Height());
    }

    // The dialog title: centred, once, in silver on its own colour.
    {
        TepLabel* title = form->epLabel1;
        const SIZE text = Extent(title->Font(), title->Caption());
        const TRect r = InForm(title);
        const int x = r.Width() / 2 - text.cx / 2, y = r.Height() / 2 - text.cy / 2;
        const TRect box(r.Left + x, r.Top + y, r.Left + x + text.cx, r.Top + y + text.cy);
        const TInk ink = InkAgainst(shown, r, box, [](int, int) { return clBlack; });
        EXPECT_GT(ink.inside, 0);
        EXPECT_EQ(ink.outside, 0) << "first stray pixel at " << ink.stray.X - r.Left << ","
                                  << ink.stray.Y - r.Top;
        EXPECT_GT(CountColor(shown, box, clSilver, 24), 0);
        EXPECT_TRUE(InkMatches(
            DiffBounds(shown, r, [](int, int) { return clBlack; }),
            TInkAt{InkExtent(title->Font()->Handle(), title->Caption()), r.Left + x, r.Top + y, r}));
    }
}

// The two hints, raised with the real mouse: the plain one sized from the
// measured text plus 4 and 1, the glyph one 36 high and wider by the glyph
// and 4; both framed white at the top and left and grey at the bottom and
// right. Each is saved with the gallery around it.
TEST_F(ControlsGalleryTest, TextAndGlyphHints) {
    const struct {
        TControl* control;
        const char* text;
        const char* file;
        TColor color;
        bool glyph;
    } cases[] = {{form->btnTunerMode, "Activate tuner mode", "hint-text.png", kPlainHint, false},
                 {form->imgThumb, " ", "hint-glyph.png", kGlyphHint, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RestOn(c.control, 10, 10);
        HWND window = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (window = VisibleHintWindow()) != nullptr; }, 1500));
        UpdateWindow(window);
        PumpFor(30);
        RECT wr;
        GetWindowRect(window, &wr);
        const int w = wr.right - wr.left, h = wr.bottom - wr.top;
        const SIZE text = Measured(form->hint->Font(), c.text);
        if (c.glyph) {
            const TBitmap* glyph = form->bmpGlyph->Bitmap()->Bitmap();
            ASSERT_EQ(glyph->Height(), 32);
            EXPECT_EQ(h, 36);
            EXPECT_EQ(w, text.cx + 4 + glyph->Width() + 4);
        } else {
            EXPECT_EQ(w, text.cx + 4);
            EXPECT_EQ(h, text.cy + 1);
        }
        const TPixelImage shot = CaptureWindow(window);
        ASSERT_EQ(shot.Width, w);
        int wrongFrame = 0;
        for (int x = 0; x < w - 1; ++x) wrongFrame += shot.At(x, 0) != clWhite;
        for (int y = 0; y < h - 1; ++y) wrongFrame += shot.At(0, y) != clWhite;
        for (int x = 0; x < w; ++x) wrongFrame += shot.At(x, h - 1) != clGray;
        for (int y = 0; y < h; ++y) wrongFrame += shot.At(w - 1, y) != clGray;
        EXPECT_EQ(wrongFrame, 0) << "white top and left, grey bottom and right";
        EXPECT_EQ(shot.At(w - 2, h / 2), c.color) << "the handler's colour";

        // The hint over the gallery, for a person to look at.
        const TRect f = form->BoundsRect();
        const TRect area(std::min<LONG>(f.Left, wr.left), std::min<LONG>(f.Top, wr.top),
                         std::max<LONG>(f.Right, wr.right), std::max<LONG>(f.Bottom, wr.bottom));
        const AnsiString file = ScreenshotPath(c.file);
        EXPECT_TRUE(SavePng(ScreenAt(area), file)) << file;
        Application->CancelHint();
        PumpFor(30);
    }
}

// The main window's sliders on the skin: no ruler picture, so the skin,
// grey ticks, the focus frame and the thumb. The thumb's top lies at
// client height - rnd(77 x (v - min) / range) - 11 - 6 (77 = 100 - 12 - 11,
// the ruler's length less the thumb's); its key pixels, cut away by the
// window region, show the slider's background; eleven grey ticks centred
// on the thumb's rows, 4 pixels long at the ends and 3 between; a grey
// frame only round the focused slider.
TEST_F(ControlsGalleryTest, SlidersOnTheSkin) {
    const TPixelImage shown = Shown();
    const struct {
        TepBMPSlider* slider;
        int value;
        int top;
        bool focused;
    } cases[] = {{form->sliderPitch, 0, 45, false},
                 {form->sliderPitch2, 3, 21, true},
                 {form->sliderLevel, 10, 6, false}};
    for (const auto& c : cases) {
        TepBMPSlider* slider = c.slider;
        SCOPED_TRACE(slider->Name().c_str());
        EXPECT_EQ(slider->Value(), c.value);
        const TRect r = InForm(slider);
        ASSERT_EQ(r.Width(), 33);
        ASSERT_EQ(r.Height(), 100);
        const int range = slider->MaxValue() - slider->MinValue();
        const int rulerLength = 100 - 12 - 11;
        auto offsetOf = [&](int v) {
            return 100 -
                   static_cast<int>(
                       std::nearbyint(rulerLength * static_cast<double>(v - slider->MinValue()) / range)) -
                   11 - 6;
        };
        EXPECT_EQ(offsetOf(c.value), c.top) << "the worked example";
        const TRect thumb = InForm(slider->Thumb());
        EXPECT_EQ(thumb.Top, r.Top + c.top);
        EXPECT_EQ(thumb.Left, r.Left + 6);
        ASSERT_EQ(thumb.Width(), 20);
        ASSERT_EQ(thumb.Height(), 11);

        const TPixelImage without = Without(slider);
        // The thumb's picture begins at the computed row.
        EXPECT_EQ(shown.At(thumb.Left + 10, thumb.Top), static_cast<TColor>(0x404040));
        EXPECT_EQ(shown.At(thumb.Left + 10, thumb.Top + 5), clBlack);
        EXPECT_EQ(shown.At(thumb.Left + 10, thumb.Top - 1), without.At(thumb.Left + 10, thumb.Top - 1));
        // Where the picture has its key colour the slider's background shows.
        const TPixelImage picture = CaptureBitmap(slider->ImageVThumb());
        const TColor key = picture.At(0, picture.Height - 1);
        int keyPixels = 0, wrong = 0;
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) {
                const TColor screen = shown.At(thumb.Left + x, thumb.Top + y);
                if (picture.At(x, y) == key) {
                    ++keyPixels;
                    wrong += screen != without.At(thumb.Left + x, thumb.Top + y);
                } else {
                    wrong += screen != picture.At(x, y);
                }
            }
        EXPECT_GT(keyPixels, 0);
        EXPECT_EQ(wrong, 0) << "the picture's own pixels, the background at its key pixels";

        // Ticks: at the thumb's middle row for each value, from x = 27 + 2 -
        // length div 2 in the points area (27 .. 32).
        int tickPixels = 0;
        for (int v = slider->MinValue(); v <= slider->MaxValue(); ++v) {
            const bool end = v == slider->MinValue() || v == slider->MaxValue();
            const int length = end ? 4 : 3;
            const int y = r.Top + offsetOf(v) + 11 / 2;
            const int x0 = r.Left + 27 + 2 - length / 2;
            for (int x = x0; x < x0 + length; ++x) EXPECT_EQ(shown.At(x, y), clGray) << "value " << v;
            EXPECT_NE(shown.At(x0 - 1, y), clGray) << "value " << v;
            EXPECT_NE(shown.At(x0 + length, y), clGray) << "value " << v;
            tickPixels += length;
        }
        EXPECT_EQ(tickPixels, 2 * 4 + 9 * 3);
        EXPECT_EQ(CountColor(shown, TRect(r.Left + 26, r.Top + 1, r.Left + 32, r.Bottom - 1), clGray),
                  tickPixels)
            << "no other tick";

        // The focus frame round the client area.
        int frame = 0, skin = 0, edge = 0;
        auto edgePixel = [&](int x, int y) {
            ++edge;
            frame += shown.At(x, y) == clGray;
            skin += shown.At(x, y) == without.At(x, y);
        };
        for (int x = r.Left; x < r.Right; ++x) edgePixel(x, r.Top), edgePixel(x, r.Bottom - 1);
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y) edgePixel(r.Left, y), edgePixel(r.Right - 1, y);
        EXPECT_EQ(c.focused ? frame : skin, edge) << (c.focused ? "a grey frame" : "no frame");
    }
}

// The dialogs' lists, filled in code with one row selected, each focused in
// turn: the selected row in $808040 with the select glyph's own pixels from
// x = 2 and its text from x = 20; the other rows black with their text from
// x = 4 (no glyph); the text's ink exactly where the measured extent puts
// it; the focus frame white at the top and left and in the list's outer
// colour at the bottom and right.
TEST_F(ControlsGalleryTest, ListsWithTheDialogsSettings) {
    const TPixelImage glyph = CaptureBitmap(form->lstInstr->SelectGlyph());
    ASSERT_EQ(glyph.Width, 16);
    ASSERT_EQ(glyph.Height, 9);
    const TColor key = glyph.At(0, glyph.Height - 1);
    for (TepListBox* list : {form->lstInstr, form->lstTuning}) {
        SCOPED_TRACE(list->Name().c_str());
        Focus(list);
        Settle();
        const TPixelImage shown = Shown();
        POINT origin{0, 0};
        MapWindowPoints(list->Handle(), form->Handle(), &origin, 1);
        RECT client;
        GetClientRect(list->Handle(), &client);
        const int rowHeight = list->ItemHeight();
        ASSERT_EQ(rowHeight, 17);
        ASSERT_GE(client.bottom, 4 * rowHeight);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            const bool selected = row == kSelectedRow;
            const TColor background = selected ? kSelectColor : clBlack;
            const TRect item(origin.x, origin.y + row * rowHeight, origin.x + client.right,
                             origin.y + (row + 1) * rowHeight);
            const TRect inner(item.Left + 1, item.Top + 1, item.Right - 1, item.Bottom - 1);
            const int mid = item.Top + rowHeight / 2;
            const TRect glyphBox =
                selected ? TRect(item.Left + 2, mid - glyph.Height / 2, item.Left + 2 + glyph.Width,
                                 mid - glyph.Height / 2 + glyph.Height)
                         : TRect(0, 0, 0, 0);
            // What the row shows without its text.
            auto plain = [&](int x, int y) {
                if (!Inside(glyphBox, x, y)) return background;
                const TColor g = glyph.At(x - glyphBox.Left, y - glyphBox.Top);
                return g == key ? background : g;
            };
            EXPECT_EQ(shown.At(item.Right - 3, mid), background) << "the row colour away from the text";
            if (selected) {
                int wrong = 0;
                for (int y = glyphBox.Top; y < glyphBox.Bottom; ++y)
                    for (int x = glyphBox.Left; x < glyphBox.Right; ++x)
                        wrong += shown.At(x, y) != plain(x, y);
                EXPECT_EQ(wrong, 0) << "the glyph's own pixels from x = 2, keyed";
                EXPECT_EQ(shown.At(item.Left + 2 + 3, mid), clWhite);
            }
            const AnsiString text = list->Items()->Strings(row);
            const SIZE extent = Extent(list->Font(), text);
            const int textX = item.Left + (selected ? 2 + glyph.Width + 2 : 4);
            const int textY = mid - extent.cy / 2;
            const TRect ink = DiffBounds(shown, inner, plain);
            EXPECT_GE(ink.Left, textX);
            EXPECT_TRUE(
                InkMatches(ink, TInkAt{InkExtent(list->Font()->Handle(), text), textX, textY, inner}));
            EXPECT_GT(CountColor(shown, ink, selected ? clWhite : clSilver, 24), 0) << "the text colour";

            // The focus frame on the selected row only (it holds the caret).
            int inside = 0, outside = 0;
            const int w = item.Width(), h = item.Height();
            for (int x = 0; x < w - 1; ++x) inside += shown.At(item.Left + x, item.Top) == clWhite;
            for (int y = 0; y < h - 1; ++y) inside += shown.At(item.Left, item.Top + y) == clWhite;
            for (int x = 0; x < w; ++x)
                outside += shown.At(item.Left + x, item.Bottom - 1) == list->OuterFocusColor();
            for (int y = 0; y < h; ++y)
                outside += shown.At(item.Right - 1, item.Top + y) == list->OuterFocusColor();
            if (selected) {
                EXPECT_EQ(inside, (w - 1) + (h - 1)) << "white top and left";
                EXPECT_EQ(outside, w + h) << "outer colour bottom and right";
            } else {
                EXPECT_EQ(shown.At(item.Left, mid), clBlack) << "no frame";
                EXPECT_EQ(shown.At(item.Right - 1, mid), clBlack) << "no frame";
            }
        }
    }
}

// Every class of the gallery paints at the sizes a window can have, from
// nothing to the largest, twice at each, without an error.
TEST_F(ControlsGalleryTest, EveryClassPaintsAtEverySize) {
    for (TControl* control : paint_sizes::OnePerClass(form))
        paint_sizes::PaintAtEverySize(control, errors.Messages);
}
