// The bitmap slider: the vertical layout of the main window's sliders with
// its ticks read from pixels, values and ranges, keys, press-and-hold on the
// repeat timer, capture loss, dragging, the thumb's states and region,
// degenerate sizes and ruler pictures, and loading from a form resource.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <vector>

#include "controls/BitmapSlider.h"
#include "ControlFormFixture.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kBack = static_cast<TColor>(0x203040);
constexpr TColor kTicks = clGray;

// The form of the loading test, from its form resource.
class TfrmSliderDemo : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TfrmSliderDemo(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

    TepBMPSlider* sliderPitch = nullptr;
    TepBMPSlider* sliderHigh = nullptr;
    TepBMPSlider* sliderReversed = nullptr;
    TepBMPSlider* sliderNarrow = nullptr;
    int Changes = 0;
    void sliderChange(TObject*) { ++Changes; }

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TfrmSliderDemo> p(info);
        p.Field<&TfrmSliderDemo::sliderPitch>("sliderPitch");
        p.Field<&TfrmSliderDemo::sliderHigh>("sliderHigh");
        p.Field<&TfrmSliderDemo::sliderReversed>("sliderReversed");
        p.Field<&TfrmSliderDemo::sliderNarrow>("sliderNarrow");
        p.Method<&TfrmSliderDemo::sliderChange>("sliderChange");
    }
};
const TClassInfo TfrmSliderDemo::ClassInfo{"TfrmSliderDemo", &TForm::ClassInfo, VirtualCreate<TfrmSliderDemo>,
                                           &TfrmSliderDemo::Publish};

// The slider's protected entries, for the key and tick tests.
class TOpenSlider : public TepBMPSlider {
public:
    using TepBMPSlider::KeyDown;
    using TepBMPSlider::TepBMPSlider;
};

// A picture of one colour with a key-coloured bottom-left corner.
std::unique_ptr<TBitmap> Picture(int w, int h, TColor color) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    b->Canvas()->Brush()->SetColor(color);
    b->Canvas()->FillRect(TRect(0, 0, w, h));
    return b;
}

// The authored 20 x 11 thumb picture, as the form resource carries it.
std::unique_ptr<TBitmap> ThumbFixture() {
    std::unique_ptr<TfrmSliderDemo> form(new TfrmSliderDemo(Application));
    auto b = std::make_unique<TBitmap>();
    b->Assign(form->sliderPitch->ImageVThumb());
    return b;
}

struct Changes : TObject {
    std::vector<int> Values;
    void Seen(TObject* Sender) { Values.push_back(static_cast<TepBMPSlider*>(Sender)->Value()); }
};

class SliderTest : public TFormFixture {
protected:
    SliderTest() : TFormFixture(40, 40, 300, 200, kBack) {}

    // The main window's pitch slider, built in code.
    template <typename C = TepBMPSlider>
    C* PitchSlider(int left = 10) {
        auto* s = Place<C>(left, 10, 33, 100);
        s->SetColor(kBack);
        s->SetUseFocusFrame(true);
        s->SetFocusInnerColor(clGray);
        s->SetFocusOuterColor(clGray);
        s->SetPointsColor(kTicks);
        s->SetNumThumbStates(1);
        s->SetOrientation(soVertical);
        s->SetOptions(TSliderOptions{soShowFocus, soShowPoints});
        s->SetIncrement(1);
        s->SetMinValue(-5);
        s->SetMaxValue(5);
        s->SetImageVThumb(ThumbFixture().get());
        s->SetValue(0);
        return s;
    }
};

// The worked example: ruler 77, tops 6 / 83 / 45 for 5 / -5 / 0, and eleven
// ticks on the thumb's centre lines, 4 long at the ends and 3 between.
TEST_F(SliderTest, VerticalExampleGeometryAndTicks) {
    auto* s = PitchSlider();
    EXPECT_EQ(s->GetRulerLength(), 77);
    EXPECT_EQ(s->Thumb()->Width(), 20);
    EXPECT_EQ(s->Thumb()->Height(), 11);
    EXPECT_EQ(s->Thumb()->Left(), 6);
    const struct { int value, top; } tops[] = {{5, 6}, {-5, 83}, {0, 45}, {1, 37}, {-1, 52}};
    for (auto c : tops) {
        s->SetValue(c.value);
        EXPECT_EQ(s->Thumb()->Top(), c.top) << "value " << c.value;
        EXPECT_EQ(s->GetValueByOffset(c.top), c.value) << "value " << c.value;
    }
    // Points area: from max(ruler, thumb) + 7 across to the far edge - 1.
    EXPECT_EQ(s->PointsArea(), TRect(27, 6, 32, 94));

    const TPixelImage image = CaptureBitmap(PaintOf(s, kBack).get());
    std::vector<int> rows;
    for (int y = 0; y < image.Height; ++y)
        if (SameColor(image.At(29, y), kTicks)) rows.push_back(y);
    ASSERT_EQ(rows.size(), 11u);
    for (int v = -5; v <= 5; ++v) {
        const int y = s->GetOffsetByValue(v) + 11 / 2;
        const bool end = v == -5 || v == 5;
        const int x0 = end ? 27 : 28;
        EXPECT_TRUE(SameColor(image.At(x0 - 1, y), kBack)) << "value " << v;
        for (int x = x0; x < 31; ++x)
            EXPECT_TRUE(SameColor(image.At(x, y), kTicks)) << "value " << v << " x " << x;
        EXPECT_TRUE(SameColor(image.At(31, y), kBack)) << "value " << v;
    }
    // Without soShowPoints: no ticks and no OnDrawPoints.
    s->SetOptions(TSliderOptions{soShowFocus});
    EXPECT_EQ(CountColor(CaptureBitmap(PaintOf(s, kBack).get()), TRect(0, 0, 33, 100), kTicks), 0);
}

TEST_F(SliderTest, ValueRangeAndIncrementSetters) {
    auto* s = PitchSlider();
    Changes seen;
    s->OnChange = TNotifyEvent::Of<&Changes::Seen>(&seen);
    s->SetValue(9);  // beyond the range: the limit
    s->SetValue(5);  // the same again: no event
    s->SetValue(-40);
    s->SetIncrement(2);  // re-assigns Value: unchanged, no event
    EXPECT_EQ(seen.Values, (std::vector<int>{5, -5}));
    EXPECT_EQ(s->Thumb()->Top(), 83);

    const struct {
        const char* what;
        void (*set)(TepBMPSlider*);
        int min, max, inc;
    } ignored[] = {
        {"MinValue above MaxValue - Increment", [](TepBMPSlider* t) { t->SetMinValue(4); }, -5, 5, 2},
        {"MaxValue below MinValue + Increment", [](TepBMPSlider* t) { t->SetMaxValue(-4); }, -5, 5, 2},
        {"Increment 0", [](TepBMPSlider* t) { t->SetIncrement(0); }, -5, 5, 2},
        {"Increment negative", [](TepBMPSlider* t) { t->SetIncrement(-3); }, -5, 5, 2},
        {"MinValue at the limit", [](TepBMPSlider* t) { t->SetMinValue(3); }, 3, 5, 2},
    };
    for (auto& c : ignored) {
        c.set(s);
        EXPECT_EQ(s->MinValue(), c.min) << c.what;
        EXPECT_EQ(s->MaxValue(), c.max) << c.what;
        EXPECT_EQ(s->Increment(), c.inc) << c.what;
    }
    // The range setters neither limit Value nor move the thumb.
    EXPECT_EQ(s->Value(), -5);
}

TEST_F(SliderTest, KeysStepOnTheIncrementGridAndIgnoreModifiers) {
    auto* s = PitchSlider<TOpenSlider>();
    WORD seenKey = 0xFFFF;
    struct KeySeen : TObject {
        WORD* out;
        void Seen(TObject*, WORD& Key, TShiftState) { *out = Key; }
    } keySeen;
    keySeen.out = &seenKey;
    s->OnKeyDown = TKeyEvent::Of<&KeySeen::Seen>(&keySeen);
    const struct {
        WORD key;
        TShiftState shift;
        int from, to;
    } cases[] = {
        {VK_UP, {}, 0, 1},       {VK_DOWN, {}, 0, -1},       {VK_HOME, {}, 2, -5},      {VK_END, {}, -2, 5},
        {VK_UP, {}, 5, 5},       {VK_DOWN, {}, -5, -5},      {VK_LEFT, {}, 0, 0},       {VK_RIGHT, {}, 0, 0},
        {VK_UP, {ssCtrl}, 0, 0}, {VK_DOWN, {ssShift}, 0, 0}, {VK_HOME, {ssCtrl}, 3, 3},
    };
    for (auto& c : cases) {
        s->SetValue(c.from);
        WORD key = c.key;
        s->KeyDown(key, c.shift);
        EXPECT_EQ(s->Value(), c.to) << "key " << c.key << " from " << c.from;
        const bool used = c.shift.Empty() && c.key != VK_LEFT && c.key != VK_RIGHT;
        EXPECT_EQ(seenKey, used ? 0 : c.key) << "key " << c.key;
    }
    // The grid counts from 0, not from MinValue: 3 with step 2 goes to 4.
    s->SetIncrement(2);
    s->SetValue(3);
    WORD up = VK_UP;
    s->KeyDown(up, {});
    EXPECT_EQ(s->Value(), 4);
    // The arrow keys reach the slider.
    EXPECT_EQ(s->Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

// A press above the thumb steps at once and then on every tick of the
// repeat timer until the thumb has passed the pointer; the release stops it.
TEST_F(SliderTest, PressAndHoldRepeatsOnTheTimer) {
    auto* s = PitchSlider();
    Show();
    HWND wnd = s->Handle();
    s->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 10));
    EXPECT_EQ(s->Value(), 1);
    EXPECT_TRUE(s->Tracking());
    EXPECT_TRUE(s->RepeatTimerRunning());
    EXPECT_EQ(GetCapture(), wnd);
    // The real timer, within a limit.
    EXPECT_TRUE(PumpUntil([&] { return s->Value() >= 2; }, 3000));
    for (int i = 0; i < 10; ++i) s->Perform(WM_TIMER, 1, 0);
    // Value 5 puts the top at 6: y = 10 lies on the thumb, no further step.
    EXPECT_EQ(s->Value(), 5);
    s->Perform(WM_LBUTTONUP, 0, MAKELPARAM(16, 10));
    EXPECT_FALSE(s->Tracking());
    EXPECT_FALSE(s->RepeatTimerRunning());
    EXPECT_NE(GetCapture(), wnd);
    // The killed timer sends no further steps.
    s->SetValue(0);
    PumpFor(600);
    EXPECT_EQ(s->Value(), 0);

    // A press below the thumb steps down; a double click starts nothing.
    s->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 95));
    s->Perform(WM_LBUTTONUP, 0, MAKELPARAM(16, 95));
    EXPECT_EQ(s->Value(), -1);
    s->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(16, 95));
    EXPECT_FALSE(s->Tracking());
    EXPECT_FALSE(s->RepeatTimerRunning());
    EXPECT_EQ(s->Value(), -1);
    s->Perform(WM_LBUTTONUP, 0, MAKELPARAM(16, 95));
}

// Another window taking the capture ends the press as a release would.
TEST_F(SliderTest, CaptureLossStopsTracking) {
    auto* s = PitchSlider();
    auto* other = Place<TepBMPSlider>(100, 10, 140, 40);
    Show();
    s->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 10));
    ASSERT_TRUE(s->Tracking());
    SetCapture(other->Handle());
    EXPECT_FALSE(s->Tracking());
    EXPECT_FALSE(s->RepeatTimerRunning());
    const int value = s->Value();
    PumpFor(600);
    EXPECT_EQ(s->Value(), value);
    ReleaseCapture();
}

// The focus frame: inner colour above and left, outer below and right, only
// on the focused slider; the system focus rectangle without UseFocusFrame.
TEST_F(SliderTest, FocusFrameOnlyWhileFocused) {
    auto* a = PitchSlider(10);
    auto* b = PitchSlider(60);
    for (auto* s : {a, b}) {
        s->SetFocusInnerColor(clWhite);
        s->SetFocusOuterColor(clRed);
    }
    Show();
    SetForegroundWindow(form->Handle());
    for (auto* focused : {a, b}) {
        focused->SetFocus();
        PumpFor(30);
        for (auto* s : {a, b}) {
            const TPixelImage image = CaptureBitmap(PaintOf(s, kBack).get());
            const bool on = s == focused;
            EXPECT_EQ(image.At(0, 50), on ? clWhite : kBack) << (s == a ? "a" : "b");
            EXPECT_EQ(image.At(16, 0), on ? clWhite : kBack);
            EXPECT_EQ(image.At(32, 50), on ? clRed : kBack);
            EXPECT_EQ(image.At(16, 99), on ? clRed : kBack);
        }
    }
    b->SetUseFocusFrame(false);
    const TPixelImage image = CaptureBitmap(PaintOf(b, kBack).get());
    EXPECT_NE(image.At(0, 50), kBack);
    EXPECT_NE(image.At(0, 50), clWhite);
}

// Dragging the thumb: with soSmooth every value the pixels allow, without
// it only MinValue plus multiples of Increment, the thumb on their places.
TEST_F(SliderTest, DragWithAndWithoutSmooth) {
    for (bool smooth : {true, false}) {
        auto* s = Place<TepBMPSlider>(10, 120, 140, 40);
        s->SetNumThumbStates(1);
        s->SetImageHThumb(Picture(10, 20, clSilver).get());
        s->SetOptions(smooth ? TSliderOptions{soSmooth} : TSliderOptions{});
        Show();
        Changes seen;
        s->OnChange = TNotifyEvent::Of<&Changes::Seen>(&seen);
        ASSERT_EQ(s->GetRulerLength(), 128 - 10);
        TSliderThumb* thumb = s->Thumb();
        thumb->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 5));
        EXPECT_TRUE(s->Dragging());
        EXPECT_TRUE(thumb->Down());
        std::set<int> values;
        for (int x = 0; x <= 140; ++x) {
            // The pointer in the thumb's coordinates as it moves.
            thumb->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 3 - thumb->Left(), 5));
            values.insert(s->Value());
            EXPECT_EQ(thumb->Left(), smooth ? std::max(6, std::min(x, 124)) : s->GetOffsetByValue(s->Value()))
                << "x " << x;
        }
        thumb->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 5));
        EXPECT_FALSE(s->Dragging());
        EXPECT_FALSE(thumb->Down());
        if (smooth) {
            EXPECT_EQ(values.size(), 101u);
        } else {
            EXPECT_EQ(values, (std::set<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
        }
        EXPECT_FALSE(seen.Values.empty());
        delete s;
    }
}

// Two states: the thumb is half the picture wide and shows the right half
// while pressed. The transparent thumb's window is cut to the picture.
TEST_F(SliderTest, ThumbStatesAndRegion) {
    auto* s = Place<TepBMPSlider>(10, 10, 140, 40);
    auto strip = Picture(40, 11, clRed);
    strip->Canvas()->Brush()->SetColor(clBlue);
    strip->Canvas()->FillRect(TRect(20, 0, 40, 11));
    // Each cell keyed on its bottom-left pixel.
    strip->Canvas()->SetPixels(0, 10, clFuchsia);
    strip->Canvas()->SetPixels(20, 10, clFuchsia);
    s->SetImageHThumb(strip.get());
    TSliderThumb* thumb = s->Thumb();
    EXPECT_EQ(thumb->Width(), 20);
    EXPECT_TRUE(SameColor(CaptureBitmap(PaintOf(thumb).get()).At(10, 5), clRed));
    thumb->SetDown(true);
    EXPECT_TRUE(SameColor(CaptureBitmap(PaintOf(thumb).get()).At(10, 5), clBlue));

    auto* v = PitchSlider(200);
    v->SetThumbTransparent(true);
    Show();
    TSliderThumb* vt = v->Thumb();
    ASSERT_TRUE(vt->HasRegion());
    TGdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(vt->Handle(), region.Get()), ERROR);
    // The key pixels lie outside, the body inside.
    EXPECT_FALSE(PtInRegion(region.Get(), 0, 10));
    EXPECT_FALSE(PtInRegion(region.Get(), 0, 9));
    EXPECT_FALSE(PtInRegion(region.Get(), 19, 10));
    EXPECT_TRUE(PtInRegion(region.Get(), 10, 5));
    v->SetThumbTransparent(false);
    EXPECT_FALSE(vt->HasRegion());
    EXPECT_EQ(GetWindowRgn(vt->Handle(), region.Get()), ERROR);
}

// Sizes and pictures that leave no travel or no repeatable middle, and
// ranges too wide to tick one by one: no division by zero, no negative
// picture, every position reads as MinValue, painting completes.
TEST_F(SliderTest, DegenerateGeometry) {
    const struct {
        int height;
        int ruler;  // length of the ruler picture
    } sizes[] = {{0, 0}, {5, 0}, {11, 0}, {12, 0}, {17, 5}, {23, 11}};
    for (auto c : sizes) {
        auto* s = PitchSlider();
        s->SetBounds(10, 10, 33, c.height);
        EXPECT_EQ(s->RulerSize().cy, c.ruler) << "height " << c.height;
        EXPECT_EQ(s->GetValueByOffset(20), -5) << "height " << c.height;
        s->SetValue(3);
        EXPECT_EQ(s->Thumb()->Top(), 6) << "height " << c.height;
        EXPECT_NO_THROW(PaintOf(s)) << "height " << c.height;
        delete s;
    }

    // A ruler image as long as its two edges: drawn once, cut.
    auto* h = Place<TepBMPSlider>(10, 10, 40, 30);
    auto wide = Picture(10, 4, clGreen);
    h->SetImageHRuler(wide.get());
    h->SetEdgeSize(3);
    EXPECT_EQ(h->EdgeSize(), 3);
    h->SetEdgeSize(5);  // twice 5 is not below 10: ignored
    EXPECT_EQ(h->EdgeSize(), 3);
    auto edges = Picture(6, 4, clLime);
    h->SetImageHRuler(edges.get());
    EXPECT_EQ(h->Ruler()->Width(), 28);
    const TPixelImage ruler = CaptureBitmap(h->Ruler());
    EXPECT_TRUE(SameColor(ruler.At(5, 1), clLime));
    EXPECT_NO_THROW(PaintOf(h));

    // The widest range: the tick step widens so that the ticks lie apart.
    auto* w = PitchSlider();
    w->SetMinValue(INT_MIN + 1);
    w->SetMaxValue(INT_MAX);
    const TPixelImage image = CaptureBitmap(PaintOf(w, kBack).get());
    int ticks = 0;
    for (int y = 0; y < image.Height; ++y)
        if (SameColor(image.At(29, y), kTicks)) ++ticks;
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 77 / 4 + 1);
}

// The ruler picture: start edge and one middle, repeated middles, the last
// r middle pixels and the end edge.
TEST_F(SliderTest, RulerPieces) {
    auto* s = Place<TepBMPSlider>(10, 10, 12 + 17, 40);
    // Columns 0..6 of distinct colours, E = 2, middle 2..4 (T = 3).
    auto source = std::make_unique<TBitmap>();
    source->SetSize(7, 3);
    for (int x = 0; x < 7; ++x) {
        source->Canvas()->Brush()->SetColor(static_cast<TColor>(0x101010 * (x + 1)));
        source->Canvas()->FillRect(TRect(x, 0, x + 1, 3));
    }
    s->SetImageHRuler(source.get());
    ASSERT_EQ(s->EdgeSize(), 2);
    // Length 17: L = 13, n = 5, r = 1.
    const TPixelImage ruler = CaptureBitmap(s->Ruler());
    ASSERT_EQ(ruler.Width, 17);
    const int expected[17] = {0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 4, 5, 6};
    for (int x = 0; x < 17; ++x)
        EXPECT_EQ(ruler.At(x, 1), static_cast<TColor>(0x101010 * (expected[x] + 1))) << "x " << x;
}

// The main window's sliders as a form stream gives them, a range above 100,
// the range before or after Value in any order, a range narrower than the
// step; no OnChange while loading; the user-image byte.
TEST(SliderLoading, FormResource) {
    std::unique_ptr<TfrmSliderDemo> form(new TfrmSliderDemo(Application));
    const struct {
        TepBMPSlider* slider;
        int min, max, value;
    } cases[] = {
        {form->sliderPitch, -5, 5, 0},
        {form->sliderHigh, 150, 300, 200},
        {form->sliderReversed, 200, 400, 250},
        {form->sliderNarrow, 10, 15, 15},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.slider->MinValue(), c.min) << c.slider->Name().c_str();
        EXPECT_EQ(c.slider->MaxValue(), c.max) << c.slider->Name().c_str();
        EXPECT_EQ(c.slider->Value(), c.value) << c.slider->Name().c_str();
    }
    EXPECT_EQ(form->Changes, 0);
    TepBMPSlider* pitch = form->sliderPitch;
    EXPECT_EQ(pitch->UserImages(), TSliderImages{siVThumb});
    EXPECT_EQ(pitch->Thumb()->Width(), 20);
    EXPECT_EQ(pitch->Thumb()->Top(), 45);
    EXPECT_TRUE(pitch->ThumbTransparent());
    EXPECT_EQ(form->sliderHigh->Thumb()->Top(), 100 - 6 - 11 - 26);  // 77 * 50 / 150 = 25.67 -> 26

    // What a writer would store: the byte, and only the supplied picture.
    const struct {
        TepBMPSlider* slider;
        bool hasData;
        uint8_t byte;
    } stores[] = {{pitch, true, 4}, {form->sliderReversed, false, 0}};
    for (auto& c : stores) {
        TDefinedProperties defined(c.slider);
        const TDefinedProperty* p = defined.Find("UserImages");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->HasData, c.hasData);
        TMemoryStream stream;
        c.slider->WriteUserImages(&stream);
        ASSERT_EQ(stream.Size(), 1);
        EXPECT_EQ(static_cast<const uint8_t*>(stream.Memory())[0], c.byte);
    }
    EXPECT_TRUE(pitch->StoreImage(siVThumb));
    EXPECT_FALSE(pitch->StoreImage(siHThumb));
    EXPECT_FALSE(pitch->StoreImage(siVRuler));
    const TPropInfo* prop = GetPropInfo(pitch, "ImageHThumb");
    ASSERT_NE(prop, nullptr);
    EXPECT_FALSE(IsStoredProp(pitch, prop));
    EXPECT_TRUE(IsStoredProp(pitch, GetPropInfo(pitch, "ImageVThumb")));

    // Reading the byte back: bits 0 and 3.
    TMemoryStream in;
    const uint8_t bits = 0x09;
    in.WriteBuffer(&bits, 1);
    in.SetPosition(0);
    form->sliderReversed->ReadUserImages(&in);
    EXPECT_EQ(form->sliderReversed->UserImages(), (TSliderImages{siHThumb, siVRuler}));
}

}  // namespace
