// The library gallery: every skinned control of the library (region
// controls, animated controls, gauges, boxes, panels, regulator and switch,
// and each button family) on one skinned form read from its own form
// resource. The test drives the controls with real mouse and key messages
// and fires their timers itself; it saves build/screenshots/
// library-gallery.png (at rest), library-states.png (one row per button
// class, one column per state, each cell captured from the screen) and
// library-animation.png (successive ticks), checks on the screen what the
// classes draw together on the skin (shapes, exact colours, halvings,
// caption shifts, glyph cells) and counts the free GDI handles around a
// hundred passes through every control's states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ButtonPictures.h"
#include "PaintSizes.h"
#include "controls/AnimatedControls.h"
#include "controls/BitmapButtons.h"
#include "controls/EffectButtons.h"
#include "controls/FocusButtons.h"
#include "controls/Gauges.h"
#include "controls/GroupBoxes.h"
#include "controls/LabelButtons.h"
#include "controls/MediaButtons.h"
#include "controls/MediaLibrary.h"
#include "controls/RegionControls.h"
#include "controls/RegionForm.h"
#include "controls/RegulatorAndSwitch.h"
#include "controls/ShapedPanels.h"
#include "controls/SpeedButtons.h"
#include "controls/WavePlayer.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Wait.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace buttons;

namespace {

// The glyph-cells.bmp strip: up, disabled, pressed, held down.
const TColor kCells[4] = {static_cast<TColor>(0x0000FF), static_cast<TColor>(0x00A000),
                          static_cast<TColor>(0xFF0000), static_cast<TColor>(0x00C8FF)};
// The anim-strip.bmp frames.
const TColor kFrames[4] = {static_cast<TColor>(0x0000FF), static_cast<TColor>(0x00C000),
                           static_cast<TColor>(0xFF0000), static_cast<TColor>(0x00FFFF)};
// The bitmap-*.bmp faces: normal, under the pointer, pressed.
const TColor kBitmapFaces[3] = {static_cast<TColor>(0xC85A28), static_cast<TColor>(0x5AC828),
                                static_cast<TColor>(0x283CC8)};

// Every class the gallery shows (naming them here also links their units, so
// that the form reader finds them).
const TClassInfo* const kGalleryClasses[] = {
    &TepRegionForm::ClassInfo,
    &TepBitmap::ClassInfo,
    &TepWavePlayer::ClassInfo,
    &TepRegionGraphicControl::ClassInfo,
    &TepRegionSpeedButton::ClassInfo,
    &TepAniImage::ClassInfo,
    &TepRunPanel::ClassInfo,
    &TepRunStr::ClassInfo,
    &TepGauge::ClassInfo,
    &TepEffectGauge::ClassInfo,
    &TepGroupBox::ClassInfo,
    &TepOpenBox::ClassInfo,
    &TepImagePanel::ClassInfo,
    &TepRndPanel::ClassInfo,
    &TepEffectRndPanel::ClassInfo,
    &TepShadowPanel::ClassInfo,
    &TPanel::ClassInfo,
    &TepRegulator::ClassInfo,
    &TepSwitch::ClassInfo,
    &TepEfBtn::ClassInfo,
    &TepEfTrBtn::ClassInfo,
    &TepEfRndBtn::ClassInfo,
    &TepEfTrRndBtn::ClassInfo,
    &TepSpeedButton::ClassInfo,
    &TepLabelButton::ClassInfo,
    &TepEfButton::ClassInfo,
    &TepColorButton::ClassInfo,
    &TepShadowBtn::ClassInfo,
    &TepTransparentBtn::ClassInfo,
    &TepFocusButton::ClassInfo,
    &TepMediaButton::ClassInfo,
    &TepCustomButton::ClassInfo,
    &TepLightLabelButton::ClassInfo,
    &TepBitmapButton::ClassInfo,
    &TepRealTimeButton::ClassInfo,
    &TepBlurButton::ClassInfo,
    &TepSphereButton::ClassInfo,
    &TepBadgeButton::ClassInfo,
};

// The gallery, as its form resource describes it; the test finds its
// controls by name.
class TfrmLibrary : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TfrmLibrary(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

private:
    static void Publish(TClassInfo&) {}
};
const TClassInfo TfrmLibrary::ClassInfo{"TfrmLibrary", &TForm::ClassInfo, VirtualCreate<TfrmLibrary>,
                                        &TfrmLibrary::Publish};

TRect Offset(const TRect& r, int dx, int dy) {
    return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

// The window the system sends the pointer's messages to at screen point p.
HWND PointerTarget(const TPoint& p) {
    HWND target = GetCapture();
    return target ? target : WindowFromPoint(POINT{p.X, p.Y});
}
// A mouse message at client point (x, y) of control, sent where the system
// would send it (the capture, or the window under the point), the cursor
// moved there first.
void MouseAt(TControl* control, UINT message, int x, int y, WPARAM keys = 0) {
    const TPoint screen = control->ClientToScreen(TPoint(x, y));
    SetCursorPos(screen.X, screen.Y);
    HWND target = PointerTarget(screen);
    POINT client{screen.X, screen.Y};
    ScreenToClient(target, &client);
    SendMouse(target, message, client.x, client.y, keys);
}

class LibraryGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(0, 0);
        Application->OnException = TExceptionEvent::Of<&TErrorRecorder::Seen>(&errors);
        Application->CreateForm(form);
        ASSERT_NE(Get<TepRegionForm>("rgnFrm"), nullptr);
        ASSERT_NE(Get<TepRealTimeButton>("realTime"), nullptr) << "the whole form was read";
        // The second region control takes its shape from a mask in code.
        Get<TepRegionGraphicControl>("rgnCode")->SetMask(Get<TepBitmap>("bmpMask")->Bitmap()->Bitmap());
        // The see-through effect button does not publish Enabled.
        Get<TControl>("efTrBtnOff")->SetEnabled(false);
        form->Show();
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; }));
        SetForegroundWindow(form->Handle());
        Settle();
    }
    void TearDown() override {
        SetCursorPos(0, 0);
        delete form;
        Application->OnException = nullptr;
        EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
    }

    template <typename T>
    T* Get(const char* name) {
        auto* c = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    TControl* Ctl(const char* name) { return Get<TControl>(name); }

    void Settle() {
        UpdateWindow(form->Handle());
        PumpFor(40);
    }
    TPixelImage Shown() { return CaptureWindow(form->Handle()); }
    // A control's rectangle in the form's client area, whatever its parent.
    TRect InForm(TControl* control) {
        POINT p{0, 0};
        if (TWinControl* parent = control->Parent()) MapWindowPoints(parent->Handle(), form->Handle(), &p, 1);
        return Offset(control->BoundsRect(), p.x, p.y);
    }
    // The same form with control hidden.
    TPixelImage Without(TControl* control) {
        control->SetVisible(false);
        Settle();
        TPixelImage image = Shown();
        control->SetVisible(true);
        Settle();
        return image;
    }
    // The pointer rests on an empty part of the skin.
    void PointerAway() { MouseAt(form, WM_MOUSEMOVE, form->ClientWidth() - 4, form->ClientHeight() - 4); }
    void Hover(TControl* c) { MouseAt(c, WM_MOUSEMOVE, c->Width() / 2, c->Height() / 2); }
    void Press(TControl* c) {
        Hover(c);
        MouseAt(c, WM_LBUTTONDOWN, c->Width() / 2, c->Height() / 2, MK_LBUTTON);
    }
    void Release(TControl* c) { MouseAt(c, WM_LBUTTONUP, c->Width() / 2, c->Height() / 2); }
    void ClickOn(TControl* c) {
        Press(c);
        Release(c);
    }

    TfrmLibrary* form = nullptr;
    TErrorRecorder errors;
};

// What a state cell shows: the control as the message took it there.
enum TCell { cNormal, cHot, cPressed, cDisabled, cExtra, kCellCount };
const char* const kCellNames[kCellCount] = {"normal", "hot", "pressed", "disabled", "down / focused"};

// One row of the state sheet: a class, the instance driven, its disabled
// twin, and how its down or focused state is reached (empty: it has none).
struct TStateRow {
    const char* Class;
    const char* Control;
    const char* Disabled;
    const char* Extra;  // "down:<member that goes down>", "focus", or ""
};
const TStateRow kStateRows[] = {
    {"TepRegionSpeedButton", "rgnBtn", "rgnOff", "down:rgnGroupB"},
    {"TepEfBtn", "efBtn", "efBtnOff", ""},
    {"TepEfTrBtn", "efTrBtn", "efTrBtnOff", ""},
    {"TepEfRndBtn", "efRndRect", "efRndOff", ""},
    {"TepEfTrRndBtn", "efTrRnd", "efTrRndOff", ""},
    {"TepSpeedButton", "spdPlain", "spdOff", "down:spdGroup1"},
    {"TepLabelButton", "lblBtn", "lblBtnOff", ""},
    {"TepEfButton", "wellBtn", "wellBtnOff", ""},
    {"TepColorButton", "colorBtn", "colorBtnOff", ""},
    {"TepShadowBtn", "shadowRect", "shadowOff", ""},
    {"TepTransparentBtn", "frmRnd", "frmOff", "focus"},
    {"TepFocusButton", "gradBtn", "gradOff", "focus"},
    {"TepMediaButton", "mediaBtn", "mediaOff", ""},
    {"TepLightLabelButton", "lightBtn", "lightOff", ""},
    {"TepBitmapButton", "bmpBtn", "bmpBtnOff", ""},
    {"TepBlurButton", "blurRound", "blurOff", ""},
    {"TepSphereButton", "sphereBtn", "sphereOff", ""},
    {"TepBadgeButton", "badgeBtn", "badgeOff", ""},
};

// The state sheet: cells of a fixed size, a label column and a header row.
class TSheet {
public:
    static constexpr int kLabel = 150, kHeader = 20, kCellW = 124, kCellH = 58;
    TSheet(int columns, int rows) {
        bitmap.SetSize(kLabel + columns * kCellW, kHeader + rows * kCellH);
        TCanvas* c = bitmap.Canvas();
        c->Brush()->SetColor(static_cast<TColor>(0x303030));
        c->FillRect(TRect(0, 0, bitmap.Width(), bitmap.Height()));
        c->Font()->SetColor(clWhite);
        c->Brush()->SetStyle(bsClear);
    }
    void Label(int column, int row, const AnsiString& text) {
        const int x = column < 0 ? 4 : kLabel + column * kCellW + 4;
        const int y = row < 0 ? 3 : kHeader + row * kCellH + kCellH / 2 - 7;
        bitmap.Canvas()->TextOut(x, y, text);
    }
    // What the screen shows around control now, centred in the cell.
    void Capture(int column, int row, TControl* control) {
        const TPoint origin = control->ClientToScreen(TPoint(0, 0));
        const int w = std::min(control->Width() + 8, kCellW - 4);
        const int h = std::min(control->Height() + 8, kCellH - 4);
        const int x = kLabel + column * kCellW + (kCellW - w) / 2;
        const int y = kHeader + row * kCellH + (kCellH - h) / 2;
        HDC screen = GetDC(nullptr);
        BitBlt(bitmap.Canvas()->Handle(), x, y, w, h, screen, origin.X - 4, origin.Y - 4, SRCCOPY);
        ReleaseDC(nullptr, screen);
        bitmap.Changed();
    }
    TBitmap bitmap;
};

}  // namespace

// The form was read whole, with the properties whose declared default
// differs from the constructed value stated explicitly; the gallery at rest
// is saved for a person to look at.
TEST_F(LibraryGalleryTest, GalleryAtRest) {
    for (const TClassInfo* info : kGalleryClasses) {
        int instances = 0;
        for (int i = 0; i < form->ComponentCount(); ++i)
            instances += form->Components(i)->ClassType() == info;
        EXPECT_GT(instances, 0) << info->Name;
    }
    EXPECT_EQ(Get<TepRegionGraphicControl>("rgnShape")->Color(), clWindow);
    EXPECT_EQ(Get<TepAniImage>("aniImage")->GlyphNum(), 1);
    for (const char* name : {"efBtn", "efTrBtn"})
        EXPECT_EQ(Get<TButtonControl<TEffectGControl>>(name)->Spacing(), 4) << name;
    for (const char* name : {"efRndRect", "efTrRnd", "frmBtn", "gradBtn"})
        EXPECT_EQ(Get<TButtonControl<TEffectCControl>>(name)->Spacing(), 4) << name;
    EXPECT_EQ(Get<TepColorButton>("colorBtn")->Spacing(), 4);
    EXPECT_TRUE(Get<TepBitmapButton>("bmpBtn")->TabStop());
    EXPECT_NE(Get<TepRegionGraphicControl>("rgnShape")->Region(), nullptr);
    EXPECT_NE(Get<TepRegionGraphicControl>("rgnCode")->Region(), nullptr);
    EXPECT_TRUE(Get<TepSpeedButton>("spdGroup2")->Down());
    EXPECT_TRUE(Get<TepRegionSpeedButton>("rgnGroupA")->Down());
    EXPECT_TRUE(Get<TepOpenBox>("opnClosed")->CloseBox());
    EXPECT_EQ(Get<TepOpenBox>("opnClosed")->Height(), 30);

    const TPixelImage shown = Shown();
    ASSERT_EQ(shown.Width, 1000);
    ASSERT_EQ(shown.Height, 640);
    const AnsiString file = ScreenshotPath("library-gallery.png");
    EXPECT_TRUE(SavePng(shown, file)) << file;
}

// The state sheet, each cell captured from the screen after real messages
// took the control into its state; then the regulator dragged (its drag
// timer fired by the test), the switch clicked and the open box clicked.
TEST_F(LibraryGalleryTest, StateSheet) {
    const int rows = static_cast<int>(sizeof(kStateRows) / sizeof(kStateRows[0]));
    TSheet sheet(kCellCount, rows + 1);
    for (int c = 0; c < kCellCount; ++c) sheet.Label(c, -1, kCellNames[c]);
    for (int r = 0; r < rows; ++r) {
        const TStateRow& row = kStateRows[r];
        SCOPED_TRACE(row.Class);
        TControl* b = Ctl(row.Control);
        TControl* off = Ctl(row.Disabled);
        ASSERT_TRUE(b && off);
        EXPECT_STREQ(b->ClassType()->Name, row.Class);
        EXPECT_FALSE(off->Enabled());
        sheet.Label(-1, r, row.Class);
        PointerAway();
        Settle();
        sheet.Capture(cNormal, r, b);
        Hover(b);
        Settle();
        sheet.Capture(cHot, r, b);
        Press(b);
        Settle();
        sheet.Capture(cPressed, r, b);
        Release(b);
        PointerAway();
        Settle();
        sheet.Capture(cDisabled, r, off);
        const std::string extra = row.Extra;
        if (extra.rfind("down:", 0) == 0) {
            TControl* member = Ctl(extra.substr(5).c_str());
            ClickOn(member);
            PointerAway();
            Settle();
            sheet.Capture(cExtra, r, member);
        } else if (extra == "focus") {
            ClickOn(b);
            PointerAway();
            Settle();
            EXPECT_EQ(GetFocus(), static_cast<TWinControl*>(b)->Handle());
            sheet.Capture(cExtra, r, b);
        }
    }
    // The groups as they were: the first member of each down again.
    ClickOn(Ctl("rgnGroupA"));
    ClickOn(Ctl("spdGroup2"));
    PointerAway();
    EXPECT_TRUE(Get<TepRegionSpeedButton>("rgnGroupA")->Down());
    EXPECT_TRUE(Get<TepSpeedButton>("spdGroup2")->Down());

    // The last row: regulator dragged, switch clicked, open box clicked.
    sheet.Label(-1, rows, "regulator, switch, box");
    auto* reg = Get<TepRegulator>("regulator");
    const int knob = reg->KnobY();
    const int before = reg->Value();
    MouseAt(reg, WM_LBUTTONDOWN, reg->Width() / 2, knob, MK_LBUTTON);
    MouseAt(reg, WM_MOUSEMOVE, reg->Width() / 2, knob - 30, MK_LBUTTON);
    SendMessageA(reg->Handle(), WM_TIMER, 1, 0);
    Settle();
    EXPECT_TRUE(reg->Dragging());
    EXPECT_LT(reg->KnobY(), knob);
    EXPECT_GT(reg->Value(), before);
    sheet.Capture(0, rows, reg);
    MouseAt(reg, WM_LBUTTONUP, reg->Width() / 2, knob - 30);
    EXPECT_FALSE(reg->Dragging());

    auto* sw = Get<TepSwitch>("switchOff");
    ClickOn(sw);
    Settle();
    EXPECT_EQ(sw->State(), sOn);
    sheet.Capture(1, rows, sw);
    ClickOn(sw);
    EXPECT_EQ(sw->State(), sOff);

    auto* box = Get<TepOpenBox>("opnOpen");
    MouseAt(box, WM_MOUSEMOVE, 15, 12);
    MouseAt(box, WM_LBUTTONDOWN, 15, 12, MK_LBUTTON);
    MouseAt(box, WM_LBUTTONUP, 15, 12);
    PointerAway();
    Settle();
    EXPECT_TRUE(box->CloseBox());
    EXPECT_EQ(box->Height(), 30);
    sheet.Capture(2, rows, box);
    MouseAt(box, WM_LBUTTONDOWN, 15, 12, MK_LBUTTON);
    MouseAt(box, WM_LBUTTONUP, 15, 12);
    PointerAway();
    EXPECT_FALSE(box->CloseBox());
    EXPECT_EQ(box->Height(), 100);

    const AnsiString file = SaveScreenshot(&sheet.bitmap, "library-states.png");
    EXPECT_NE(file, "");
}

// The animation sheet: the strip's frames 1 to 4 and the running panel and
// string at successive ticks, the ticks fired by the test.
TEST_F(LibraryGalleryTest, AnimationSheet) {
    auto* ani = Get<TepAniImage>("aniImage");
    auto* panel = Get<TepRunPanel>("runPanel");
    auto* str = Get<TepRunStr>("runStr");
    constexpr int kShots = 6;
    TSheet sheet(kShots, 3);
    sheet.Label(-1, 0, "TepAniImage");
    sheet.Label(-1, 1, "TepRunPanel");
    sheet.Label(-1, 2, "TepRunStr");
    for (int shot = 0; shot < kShots; ++shot) {
        sheet.Label(shot, -1, AnsiString(shot < 4 ? "frame " : "tick ") + IntToStr(shot + 1));
        if (shot < 4) {
            Settle();
            EXPECT_EQ(ani->GlyphNum(), shot + 1);
            const TRect r = InForm(ani);
            EXPECT_EQ(Shown().At(r.Left + r.Width() / 2, r.Top + r.Height() / 2), kFrames[shot])
                << "frame " << shot + 1;
            sheet.Capture(shot, 0, ani);
            ani->TimerTick(nullptr);
        }
        for (int i = 0; i < 3; ++i) panel->TimerExpired(nullptr);
        const int x = str->TextX();
        str->TimerExpired(nullptr);
        EXPECT_EQ(str->TextX(), x - 10);
        Settle();
        sheet.Capture(shot, 1, panel);
        sheet.Capture(shot, 2, str);
        for (int i = 0; i < 2; ++i) str->TimerExpired(nullptr);
    }
    EXPECT_EQ(ani->GlyphNum(), 1) << "after frame 4 comes frame 1";
    const AnsiString file = SaveScreenshot(&sheet.bitmap, "library-animation.png");
    EXPECT_NE(file, "");
}

namespace {

// One channel-wise halving (each channel shr 1), as the shadows darken.
TColor Halved(TColor c) { return static_cast<TColor>((static_cast<uint32_t>(c) >> 1) & 0x7F7F7F); }
// The channel-wise mean (c + k) shr 1, as a tint towards k.
TColor Tinted(TColor c, TColor k) {
    const uint32_t a = static_cast<uint32_t>(c), b = static_cast<uint32_t>(ColorToRGB(k));
    uint32_t r = 0;
    for (int shift : {0, 8, 16}) r |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) >> 1) << shift;
    return static_cast<TColor>(r);
}
// A colour with the same offset added to each channel, clamped.
TColor Shifted(TColor c, int delta) {
    const uint32_t v = static_cast<uint32_t>(ColorToRGB(c));
    uint32_t r = 0;
    for (int shift : {0, 8, 16})
        r |= static_cast<uint32_t>(std::clamp(static_cast<int>((v >> shift) & 0xFF) + delta, 0, 255))
             << shift;
    return static_cast<TColor>(r);
}

// A pixel of a control expected in a colour.
struct TPixelAt {
    int X, Y;
    TColor Color;
};

}  // namespace

// Every window region read back against the shape its class gives it, and
// the corners outside each shape showing the skin that the control hides.
TEST_F(LibraryGalleryTest, WindowRegionsAndWhatShowsOutside) {
    struct Shape {
        const char* Name;
        std::function<HRGN(int, int)> Region;
    };
    const Shape shapes[] = {
        {"pnlEllipse", [](int w, int h) { return CreateEllipticRgn(0, 0, w + 1, h + 1); }},
        {"pnlRndRect", [](int w, int h) { return CreateRoundRectRgn(1, 1, w - 1, h - 1, 24, 24); }},
        {"pnlEffect", [](int w, int h) { return CreateRoundRectRgn(1, 1, w - 1, h - 1, 24, 24); }},
        {"regulator", [](int w, int h) { return CreateRoundRectRgn(0, 0, w, h, w, w); }},
        {"switchOn", [](int w, int h) { return CreateRoundRectRgn(0, 0, w, h, w, w); }},
        {"efRndEllipse", [](int w, int h) { return CreateEllipticRgn(1, 1, w, h); }},
        {"efRndRect", [](int w, int h) { return CreateRoundRectRgn(1, 1, w, h, 20, 20); }},
        {"efTrRnd", [](int w, int h) { return CreateEllipticRgn(1, 1, w, h); }},
        {"efTrRndOff", [](int w, int h) { return CreateRoundRectRgn(1, 1, w, h, 16, 16); }},
        {"sphereBtn", [](int w, int h) { return CreateEllipticRgn(0, 0, w, h); }},
        {"frmRnd", [](int w, int h) { return CreateRoundRectRgn(0, 0, w, h, 16, 16); }},
    };
    EXPECT_EQ(Ctl("switchOn")->Height(), 51) << "round(34 x 1.5)";
    EXPECT_EQ(Ctl("sphereBtn")->Width(), Ctl("sphereBtn")->Height());
    const TPixelImage shown = Shown();
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.Name);
        auto* c = Get<TWinControl>(s.Name);
        EXPECT_TRUE(WindowRegionIs(c->Handle(), s.Region(c->Width(), c->Height())));
        const TPixelImage without = Without(c);
        const TRect r = InForm(c);
        for (const TPoint& p : {TPoint(r.Left, r.Top), TPoint(r.Right - 1, r.Top),
                                TPoint(r.Left, r.Bottom - 1), TPoint(r.Right - 1, r.Bottom - 1)})
            EXPECT_EQ(shown.At(p.X, p.Y), without.At(p.X, p.Y)) << "corner " << p.X << ", " << p.Y;
    }
}

// Exact colours where nothing blurs them: frames, bars, outlines, bevels,
// etched lines, region edges, the checkerboard, the swatch and the bitmap
// faces, each read from the screen.
TEST_F(LibraryGalleryTest, ExactColours) {
    const TColor hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
    auto check = [&](const char* name, const std::vector<TPixelAt>& pixels) {
        const TPixelImage image = Shown();
        const TRect r = InForm(Ctl(name));
        for (const TPixelAt& p : pixels)
            EXPECT_EQ(image.At(r.Left + p.X, r.Top + p.Y), ColorToRGB(p.Color))
                << name << " at " << p.X << ", " << p.Y;
    };
    // The framed gauge at 50 % on 100 x 20: the frame and its inner line
    // swapped, the bar (2, 2, 49, 18) in BarColor with its own frame.
    check("gaugeH50", {{50, 0, hi},
                       {0, 10, hi},
                       {50, 19, sh},
                       {99, 10, sh},
                       {70, 1, sh},
                       {1, 10, sh},
                       {70, 18, hi},
                       {98, 10, hi},
                       {20, 2, hi},
                       {2, 10, hi},
                       {20, 17, sh},
                       {48, 10, sh},
                       {10, 10, clNavy},
                       {30, 6, clNavy}});
    // The effect gauges' crisp outline after the blur: BarColor +70 at the
    // top and left, -70 at the bottom and right of (0, 0, 55, 24).
    for (const char* name : {"effectH50", "effectHighlight"}) {
        auto* g = Get<TepEffectGauge>(name);
        const int w = g->Percent() * g->Width() / 100;
        const TColor light = Shifted(g->BarColor(), 70), dark = Shifted(g->BarColor(), -70);
        check(name,
              {{w / 2, 0, light}, {0, 12, light}, {w / 2, 23, dark}, {w - 1, 2, dark}, {w - 1, 21, dark}});
    }
    // The group box's etched line: OuterColor over InnerColor one pixel
    // right and below, its top at half the height of "0".
    {
        auto* box = Get<TepGroupBox>("grpPlain");
        const int h = TextSize(box, "0").cy / 2, w = box->Width(), hh = box->Height();
        check("grpPlain", {{w / 2, h - 1, clOlive},
                           {w / 2, h, clYellow},
                           {0, hh / 2, clOlive},
                           {1, hh / 2, clYellow},
                           {w - 2, hh / 2, clOlive},
                           {w - 1, hh / 2, clYellow},
                           {w / 2, hh - 2, clOlive},
                           {w / 2, hh - 1, clYellow}});
    }
    // The image panel: a raised outer bevel (BevelInnerColor top-left) and a
    // lowered inner one inside it, each two pixels wide.
    check("pnlImage", {{50, 0, clWhite},
                       {50, 1, clWhite},
                       {50, 2, clGray},
                       {50, 3, clGray},
                       {0, 20, clWhite},
                       {3, 20, clGray},
                       {99, 20, clGray},
                       {98, 20, clGray},
                       {97, 20, clWhite},
                       {96, 20, clWhite}});
    // The media button's bevel lines, raised at rest and sunken while
    // pressed (with the extra shadow line inside).
    {
        auto* b = Ctl("mediaBtn");
        const int w = b->Width(), h = b->Height();
        check("mediaBtn", {{w / 2, 0, hi},
                           {w / 2, 1, hi},
                           {0, h / 2, hi},
                           {1, h / 2, hi},
                           {w / 2, h - 1, sh},
                           {w / 2, h - 2, sh},
                           {w - 1, h / 2, sh},
                           {w - 2, h / 2, sh}});
        Press(b);
        Settle();
        check("mediaBtn", {{w / 2, 0, sh},
                           {w / 2, 1, sh},
                           {w / 2, 2, sh},
                           {0, h / 2, sh},
                           {2, h / 2, sh},
                           {w / 2, h - 1, hi},
                           {w - 1, h / 2, hi}});
        Release(b);
        PointerAway();
        Settle();
    }
    // The region speed buttons' 3D edge along the shape (whose copies the
    // face fill covers inside it): the highlight only off the bottom-right
    // quarter, the dark shadow only off the top-left one, both swapped on the
    // held-down member (counted outside the shape, which its face covers).
    for (const char* name : {"rgnBtn", "rgnGroupA"}) {
        SCOPED_TRACE(name);
        TControl* b = Ctl(name);
        const bool down = Get<TepRegionSpeedButton>(name)->Down();
        HRGN shape = Get<TepRegionSpeedButton>(name)->Region();
        const TColor light = ColorToRGB(down ? cl3DDkShadow : clBtnHighlight);
        const TColor dark = ColorToRGB(down ? clBtnHighlight : cl3DDkShadow);
        const TPixelImage shown = Shown();
        const TPixelImage without = Without(b);
        const TRect r = InForm(b);
        int lightTopLeft = 0, lightBottomRight = 0, darkTopLeft = 0, darkBottomRight = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const TColor c = shown.At(x, y);
                if (c == without.At(x, y) || PtInRegion(shape, x - r.Left, y - r.Top)) continue;
                const bool left = x < r.Left + b->Width() / 2, top = y < r.Top + b->Height() / 2;
                if (c == light && left && top) ++lightTopLeft;
                if (c == light && !left && !top) ++lightBottomRight;
                if (c == dark && left && top) ++darkTopLeft;
                if (c == dark && !left && !top) ++darkBottomRight;
            }
        EXPECT_GT(lightTopLeft, 0);
        EXPECT_EQ(lightBottomRight, 0);
        EXPECT_GT(darkBottomRight, 0);
        EXPECT_EQ(darkTopLeft, 0);
    }
    // The held-down speed button away from the pointer: a checkerboard of
    // PatternColor and Color, white where x and y have the same parity.
    {
        auto* b = Get<TepSpeedButton>("spdGroup2");
        ASSERT_TRUE(b->Down());
        const TPixelImage image = Shown();
        const TRect r = InForm(b);
        int wrong = 0;
        for (int y = 4; y < 10; ++y)
            for (int x = 4; x < 12; ++x)
                wrong += image.At(r.Left + x, r.Top + y) != ((x + y) % 2 == 0 ? clWhite : clSilver);
        EXPECT_EQ(wrong, 0) << "checkerboard";
    }
    // The colour swatch: a 12 x 12 rectangle whose outline melts into Color,
    // and turns black when the swatch colour equals Color.
    {
        auto* b = Get<TepColorButton>("colorBtn");
        const TPixelImage image = Shown();
        const TRect r = InForm(b);
        const TRect red = BoundsOf(image, r, clRed);
        ASSERT_TRUE(Found(red));
        EXPECT_EQ(red.Right - red.Left + 1, 10);
        EXPECT_EQ(red.Bottom - red.Top + 1, 10);
        EXPECT_EQ(CountColor(image, r, clRed), 100);
        EXPECT_EQ(red.Top - 1 - r.Top, b->Height() / 2 - 6) << "centred vertically";
        const TRect ring(red.Left - 1, red.Top - 1, red.Right + 2, red.Bottom + 2);
        EXPECT_EQ(CountColor(image, ring, clSilver), 44);
        b->SetColorValue(clSilver);
        Settle();
        EXPECT_EQ(CountColor(Shown(), ring, clBlack), 44) << "black outline on its own colour";
        b->SetColorValue(clRed);
        Settle();
    }
    // The bitmap button: the face of each state, the key pixel's colour
    // showing the skin at the corner.
    {
        auto* b = Ctl("bmpBtn");
        const TRect r = InForm(b);
        const TPixelImage without = Without(b);
        auto face = [&] { return Shown().At(r.Left + 45, r.Top + 15); };
        EXPECT_EQ(face(), kBitmapFaces[0]);
        EXPECT_EQ(Shown().At(r.Left, r.Top), without.At(r.Left, r.Top)) << "keyed corner";
        Hover(b);
        Settle();
        EXPECT_EQ(face(), kBitmapFaces[1]);
        Press(b);
        Settle();
        EXPECT_EQ(face(), kBitmapFaces[2]);
        Release(b);
        PointerAway();
        Settle();
        EXPECT_EQ(face(), kBitmapFaces[0]);
    }
    // Its disabled twin keys the same picture: no key colour round its face.
    {
        auto* off = Ctl("bmpBtnOff");
        const TRect r = InForm(off);
        EXPECT_EQ(CountColor(Shown(), r, clFuchsia), 0);
        EXPECT_EQ(Shown().At(r.Left, r.Top), Without(off).At(r.Left, r.Top)) << "keyed corner";
    }
}

// Halvings exact to the bit against the same form with the control hidden:
// the shadow panels' bands, the shadow button's shadow and the effect
// panel's tint towards its colour.
TEST_F(LibraryGalleryTest, HalvingsAgainstTheSkin) {
    // Points in each kind's two strips (W = 100, H = 70, s = 6), clear of
    // the face.
    const struct {
        const char* Name;
        TPoint Strip1, Strip2;
    } panels[] = {
        {"pnlShadow0", TPoint(50, 2), TPoint(2, 30)},
        {"pnlShadow1", TPoint(50, 2), TPoint(97, 30)},
        {"pnlShadow2", TPoint(2, 30), TPoint(50, 67)},
        {"pnlShadow3", TPoint(50, 67), TPoint(97, 30)},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.Name);
        TControl* c = Ctl(p.Name);
        const TPixelImage shown = Shown();
        const TPixelImage without = Without(c);
        const TRect r = InForm(c);
        for (const TPoint& at : {p.Strip1, p.Strip2}) {
            const int x = r.Left + at.X, y = r.Top + at.Y;
            EXPECT_EQ(shown.At(x, y), Halved(without.At(x, y))) << at.X << ", " << at.Y;
        }
    }
    // The shadow button (90 x 34, offset 4): the shadow (6, 6, 88, 33)
    // showing right of and below the face (2, 2, 84, 28).
    {
        TControl* c = Ctl("shadowRect");
        const TPixelImage shown = Shown();
        const TPixelImage without = Without(c);
        const TRect r = InForm(c);
        int wrong = 0, counted = 0;
        for (int y = 6; y < 33; ++y)
            for (int x = 6; x < 88; ++x) {
                if (x < 84 && y < 28) continue;
                ++counted;
                wrong += shown.At(r.Left + x, r.Top + y) != Halved(without.At(r.Left + x, r.Top + y));
            }
        EXPECT_EQ(wrong, 0) << "of " << counted;
        EXPECT_EQ(shown.At(r.Left + 88, r.Top + 20), without.At(r.Left + 88, r.Top + 20))
            << "beyond the shadow";
    }
    // The effect panel tints the skin halfway towards Color (its noise off
    // for the comparison).
    {
        auto* panel = Get<TepEffectRndPanel>("pnlEffect");
        panel->SetNoise(false);
        panel->InvalidatePanel();
        Settle();
        const TPixelImage shown = Shown();
        const TPixelImage without = Without(panel);
        const TRect r = InForm(panel);
        int wrong = 0;
        for (int x = 20; x < 80; ++x)
            wrong += shown.At(r.Left + x, r.Top + 10) !=
                     Tinted(without.At(r.Left + x, r.Top + 10), panel->Color());
        EXPECT_EQ(wrong, 0);
        panel->SetNoise(true);
        panel->InvalidatePanel();
    }
}

// A press moves the caption's ink by (1, 1) where the class says so, and not
// on a gradient button without an edge (FrameWidth 0).
TEST_F(LibraryGalleryTest, PressedCaptionShifts) {
    Get<TepFocusButton>("gradPlain")->SetFrameWidth(0);
    // The caption's ink is looked for Inset pixels inside the control, clear
    // of frames and focus rectangles.
    const struct {
        const char* Name;
        TColor Ink;
        int Shift;
        int Inset;
    } cases[] = {
        {"efBtn", clBlack, 1, 6},   {"spdPlain", clBlack, 1, 6},  {"spdFlat", clBlack, 1, 6},
        {"gradBtn", clBlack, 1, 6}, {"gradPlain", clBlack, 0, 6}, {"shadowRect", clBlack, 1, 6},
        {"wellBtn", clBlue, 1, 6},  {"lblBtn", clWhite, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TControl* b = Ctl(c.Name);
        const TRect r = InForm(b);
        const TRect inner(r.Left + c.Inset, r.Top + c.Inset, r.Right - c.Inset, r.Bottom - c.Inset);
        if (auto* w = dynamic_cast<TWinControl*>(b)) ClickOn(w);  // focused in both pictures
        Hover(b);
        Settle();
        const TRect hot = BoundsOf(Shown(), inner, c.Ink);
        Press(b);
        Settle();
        const TRect pressed = BoundsOf(Shown(), inner, c.Ink);
        Release(b);
        PointerAway();
        Settle();
        ASSERT_TRUE(Found(hot) && Found(pressed));
        EXPECT_EQ(pressed.Left - hot.Left, c.Shift);
        EXPECT_EQ(pressed.Top - hot.Top, c.Shift);
        EXPECT_EQ(pressed.Right - hot.Right, c.Shift);
        EXPECT_EQ(pressed.Bottom - hot.Bottom, c.Shift);
    }
    Get<TepFocusButton>("gradPlain")->SetFrameWidth(1);
}

// The glyph cell shown in each state, read from its colour: the region
// speed button's cache (up, disabled, down, held down), the speed button's
// rule (held down or pressed, hot, up, last when disabled) and the effect
// button's (pressed, hot, up, last when disabled).
TEST_F(LibraryGalleryTest, GlyphCellPerState) {
    enum TAct { aRest, aHover, aPress };
    const struct {
        const char* Name;
        TAct Act;
        int Cell;
    } cases[] = {
        {"rgnBtn", aRest, 0},    {"rgnBtn", aPress, 2},   {"rgnOff", aRest, 1},    {"rgnGroupA", aRest, 3},
        {"spdPlain", aRest, 0},  {"spdPlain", aHover, 1}, {"spdPlain", aPress, 2}, {"spdOff", aRest, 3},
        {"spdGroup2", aRest, 2}, {"efBtn", aRest, 0},     {"efBtn", aHover, 1},    {"efBtn", aPress, 2},
        {"efBtnOff", aRest, 3},
    };
    for (const auto& c : cases) {
        TControl* b = Ctl(c.Name);
        if (c.Act == aHover) Hover(b);
        if (c.Act == aPress) Press(b);
        Settle();
        const TPixelImage image = Shown();
        const TRect r = InForm(b);
        for (int i = 0; i < 4; ++i) {
            const int count = CountColor(image, r, kCells[i]);
            if (i == c.Cell)
                EXPECT_GE(count, 15 * 15) << c.Name << " act " << c.Act << ": cell " << i << " missing";
            else
                EXPECT_EQ(count, 0) << c.Name << " act " << c.Act << ": cell " << i << " shown";
        }
        if (c.Act == aPress) Release(b);
        PointerAway();
        Settle();
    }
    // The disabled closed box shows the last of its three cells.
    const TColor boxCells[3] = {static_cast<TColor>(0xFF8000), static_cast<TColor>(0x808080),
                                static_cast<TColor>(0x0080FF)};
    const TPixelImage image = Shown();
    const TRect r = InForm(Ctl("opnOff"));
    EXPECT_EQ(CountColor(image, r, boxCells[0]), 0);
    EXPECT_EQ(CountColor(image, r, boxCells[2]), 16 * 16 - 1);
}

// The GDI leak pass: after one warm-up pass, a hundred passes through every
// control's states and a repaint of the whole gallery keep the number of
// free GDI handles unchanged.
TEST_F(LibraryGalleryTest, HundredPassesKeepEveryGdiHandle) {
    auto pass = [&] {
        for (const TStateRow& row : kStateRows) {
            TControl* b = Ctl(row.Control);
            Hover(b);
            Press(b);
            Release(b);
            Hover(Ctl(row.Disabled));
            PointerAway();
        }
        ClickOn(Ctl("rgnGroupB"));
        ClickOn(Ctl("rgnGroupA"));
        ClickOn(Ctl("spdGroup1"));
        ClickOn(Ctl("spdGroup2"));
        auto* focus = Get<TWinControl>("gradBtn");
        PressKey(focus->Handle(), VK_SPACE);
        PressKey(focus->Handle(), VK_TAB);
        auto* reg = Get<TepRegulator>("regulator");
        const int knob = reg->KnobY();
        MouseAt(reg, WM_LBUTTONDOWN, reg->Width() / 2, knob, MK_LBUTTON);
        MouseAt(reg, WM_MOUSEMOVE, reg->Width() / 2, knob - 20, MK_LBUTTON);
        SendMessageA(reg->Handle(), WM_TIMER, 1, 0);
        MouseAt(reg, WM_MOUSEMOVE, reg->Width() / 2, knob, MK_LBUTTON);
        SendMessageA(reg->Handle(), WM_TIMER, 1, 0);
        MouseAt(reg, WM_LBUTTONUP, reg->Width() / 2, knob);
        for (const char* name : {"switchOff", "switchOff"}) ClickOn(Ctl(name));
        auto* box = Ctl("opnOpen");
        for (int i = 0; i < 2; ++i) {
            MouseAt(box, WM_LBUTTONDOWN, 15, 12, MK_LBUTTON);
            MouseAt(box, WM_LBUTTONUP, 15, 12);
        }
        Get<TepAniImage>("aniImage")->TimerTick(nullptr);
        Get<TepRunPanel>("runPanel")->TimerExpired(nullptr);
        Get<TepRunStr>("runStr")->TimerExpired(nullptr);
        auto* effect = Get<TepEffectRndPanel>("pnlEffect");
        effect->InvalidatePanel();
        PointerAway();
        RedrawWindow(form->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpPending();
    };
    pass();
    const int before = FreeGdiSlots();
    for (int i = 0; i < 100; ++i) pass();
    const int after = FreeGdiSlots();
    std::printf("free GDI handles: %d before and %d after 100 passes through the gallery\n", before, after);
    EXPECT_EQ(after, before);
}

// Every registered control class, the gallery's own and one more of each
// class it lacks, paints at the sizes a window can have, from nothing to the
// largest, twice at each, without an error.
TEST_F(LibraryGalleryTest, EveryClassPaintsAtEverySize) {
    const std::vector<TControl*> controls = paint_sizes::OnePerRegisteredClass(form);
    EXPECT_GE(controls.size(), RegisteredControlClasses().size());
    for (TControl* control : controls) paint_sizes::PaintAtEverySize(control, errors.Messages);
}
