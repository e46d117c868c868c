// The paint model: graphic controls drawn on their parent's window in
// z-order, a see-through control showing what lies below it, Repaint of an
// opaque control painting straight onto the parent's DC, and a control that
// composes its background from its parent's PaintWindow and the siblings
// below it (WM_PAINT with a DC, nested inside its own paint); a form being
// read neither paints nor invalidates.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/Pixels.h"
#include "tests/vcl/FormTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormStreams.h"

namespace {

const TColor kFormColor = RGB(0xF0, 0xE0, 0x20);
const TColor kLower = RGB(0x00, 0x80, 0x00);
const TColor kUpper = RGB(0x00, 0x00, 0xC0);
const TColor kMark = RGB(0xE0, 0x00, 0x00);
const TColor kRepainted = RGB(0xC0, 0x00, 0xC0);

// Fills its whole area with one colour.
class TSolid : public TGraphicControl {
public:
    TSolid(TComponent* owner, TColor fill) : TGraphicControl(owner), Fill(fill) {
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    }
    void Paint() override {
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(ClientRect());
        ++Paints;
    }
    TColor Fill;
    int Paints = 0;
};

// Draws only a 10 x 10 mark in its middle: elsewhere what lies below shows.
class TMarker : public TGraphicControl {
public:
    explicit TMarker(TComponent* owner) : TGraphicControl(owner) {}
    void Paint() override {
        Canvas()->Brush()->SetColor(kMark);
        Canvas()->FillRect(Bounds(Width() / 2 - 5, Height() / 2 - 5, 10, 10));
    }
};

// Opaque, but shows the picture behind it: the parent's window and the
// graphic siblings below it, composed off-screen, then its mark.
class TBackdrop : public TGraphicControl {
public:
    explicit TBackdrop(TComponent* owner) : TGraphicControl(owner) {
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    }
    void Paint() override {
        TBitmap face;
        face.SetSize(Width(), Height());
        TCanvas* canvas = face.Canvas();
        canvas->Brush()->SetColor(Parent()->Color());
        canvas->FillRect(ClientRect());
        HDC dc = canvas->Handle();
        int saved = SaveDC(dc);
        SetViewportOrgEx(dc, -Left(), -Top(), nullptr);
        Parent()->PaintWindow(dc);
        RestoreDC(dc, saved);
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            TControl* sibling = Parent()->Controls(i);
            if (sibling == this) break;
            if (dynamic_cast<TWinControl*>(sibling) || !sibling->Visible()) continue;
            saved = SaveDC(dc);
            SetViewportOrgEx(dc, sibling->Left() - Left(), sibling->Top() - Top(), nullptr);
            IntersectClipRect(dc, 0, 0, sibling->Width(), sibling->Height());
            sibling->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            RestoreDC(dc, saved);
        }
        canvas->Brush()->SetColor(kMark);
        canvas->FillRect(Bounds(Width() / 2 - 5, Height() / 2 - 5, 10, 10));
        Face = CaptureBitmap(&face);
        Canvas()->Draw(0, 0, &face);
    }
    TPixelImage Face;
};

// Counts the form's own paints.
class TCountingForm : public TForm {
public:
    explicit TCountingForm(TComponent* owner) : TForm(owner) {}
    void Dispatch(TMessage& m) override {
        if (m.Msg == WM_PAINT) ++Paints;
        TForm::Dispatch(m);
    }
    int Paints = 0;
};

// A form with a lower solid sibling, a control in the middle and an upper
// solid sibling, overlapping diagonally:
//   lower (20,20)-(80,80), middle (50,50)-(110,110), upper (90,90)-(130,130).
struct Stack {
    template <typename TMiddle>
    static Stack Make(TWinControl* parent) {
        Stack s;
        s.lower = new TSolid(parent->Owner(), kLower);
        s.lower->SetBounds(20, 20, 60, 60);
        s.lower->SetParent(parent);
        auto* middle = new TMiddle(parent->Owner());
        middle->SetBounds(50, 50, 60, 60);
        middle->SetParent(parent);
        s.middle = middle;
        s.upper = new TSolid(parent->Owner(), kUpper);
        s.upper->SetBounds(90, 90, 40, 40);
        s.upper->SetParent(parent);
        return s;
    }
    TSolid* lower = nullptr;
    TControl* middle = nullptr;
    TSolid* upper = nullptr;
};

// What a control with a published Shade saw of its window whenever Shade
// was set: whether a paint had run and whether the window held an area
// waiting to be painted. Shade invalidates, Level repaints at once, as the
// controls' own setters do.
struct TSetterLog {
    int Paints = 0;
    std::vector<bool> PaintedBefore;  // a paint ran while the setter ran
    std::vector<bool> Pending;        // the window held an update region after the setter

    void Record(HWND window, int paintsBefore) {
        PaintedBefore.push_back(Paints != paintsBefore);
        Pending.push_back(window && GetUpdateRect(window, nullptr, FALSE));
    }
};

template <typename TBase>
class TShaded : public TBase {
public:
    explicit TShaded(TComponent* owner) : TBase(owner) {
        this->SetControlStyle(this->ControlStyle() + TControlStyle{csOpaque});
    }
    int Shade() const { return shade_; }
    void SetShade(int value) {
        const int paints = Log.Paints;
        shade_ = value;
        this->Invalidate();
        Log.Record(Window(), paints);
    }
    int Level() const { return level_; }
    void SetLevel(int value) {
        const int paints = Log.Paints;
        level_ = value;
        this->Repaint();
        Log.Record(Window(), paints);
    }
    TSetterLog Log;

protected:
    void Paint() override {
        this->Canvas()->Brush()->SetColor(RGB(shade_, level_, 0));
        this->Canvas()->FillRect(this->ClientRect());
        ++Log.Paints;
    }
    static void PublishShade(TClassInfo& info) {
        TPublisher<TShaded> p(info);
        p.template Prop<&TShaded::Shade, &TShaded::SetShade>("Shade");
        p.template Prop<&TShaded::Level, &TShaded::SetLevel>("Level");
    }

private:
    // The window that holds the control's pixels.
    HWND Window() {
        TWinControl* own = dynamic_cast<TWinControl*>(static_cast<TControl*>(this));
        TWinControl* window = own ? own : this->Parent();
        return window && window->HandleAllocated() ? window->Handle() : nullptr;
    }
    int shade_ = 0;
    int level_ = 0;
};

class TShadedGraphic : public TShaded<TGraphicControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TShaded::TShaded;
};
const TClassInfo TShadedGraphic::ClassInfo{"TShadedGraphic", &TGraphicControl::ClassInfo,
                                           VirtualCreate<TShadedGraphic>, &TShadedGraphic::PublishShade};

class TShadedWindow : public TShaded<TCustomControl> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TShaded::TShaded;
};
const TClassInfo TShadedWindow::ClassInfo{"TShadedWindow", &TCustomControl::ClassInfo,
                                          VirtualCreate<TShadedWindow>, &TShadedWindow::PublishShade};

const char* const ShadedFormText =
    "object ShadedForm: TForm\n"
    "  object Graphic1: TShadedGraphic\n"
    "    Left = 10\n    Top = 10\n    Width = 40\n    Height = 40\n"
    "    Shade = 10\n    Level = 20\n    Shade = 30\n    Level = 40\n"
    "  end\n"
    "  object Window1: TShadedWindow\n"
    "    Left = 60\n    Top = 10\n    Width = 40\n    Height = 40\n"
    "    Shade = 10\n    Level = 20\n    Shade = 30\n    Level = 40\n"
    "  end\n"
    "end\n";

// A form read into a window that is on the screen and fully painted, so that
// any invalidation or paint while it is read shows; and into one whose window
// exists but is hidden, as the program's forms are read.
TEST(PaintModel, ReadingFormNeitherPaintsNorInvalidatesAndEachControlPaintsOnceAfter) {
    RegisterClass(&TShadedGraphic::ClassInfo);
    RegisterClass(&TShadedWindow::ClassInfo);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "read on the screen" : "read hidden, then shown");
        std::unique_ptr<TForm> form(NewTestForm(60, 60, 160, 100, kFormColor));
        form->HandleNeeded();
        if (shown) ShowAndPaint(form.get());
        ASSERT_FALSE(GetUpdateRect(form->Handle(), nullptr, FALSE));

        ReadFormText(form.get(), ShadedFormText, "TForm");
        auto* graphic = dynamic_cast<TShadedGraphic*>(form->FindComponent("Graphic1"));
        auto* window = dynamic_cast<TShadedWindow*>(form->FindComponent("Window1"));
        ASSERT_TRUE(graphic && window);
        for (TSetterLog* log : {&graphic->Log, &window->Log}) {
            ASSERT_EQ(log->PaintedBefore.size(), 4u);
            EXPECT_EQ(log->Paints, 0);
            EXPECT_EQ(log->PaintedBefore, std::vector<bool>(4, false));
        }
        // The form's window: a windowed child made on a shown form holds
        // an update region from its making, whatever its setters do.
        EXPECT_EQ(graphic->Log.Pending, std::vector<bool>(4, false));

        if (shown)
            PumpUntil([&] { return graphic->Log.Paints > 0 && window->Log.Paints > 0; });
        else
            ShowAndPaint(form.get());
        PumpFor(100);
        EXPECT_EQ(graphic->Log.Paints, 1);
        EXPECT_EQ(window->Log.Paints, 1);
        EXPECT_EQ(graphic->Shade(), 30);
        EXPECT_EQ(window->Level(), 40);

        // At run time every set shows at once or is waiting to be painted.
        graphic->SetShade(50);
        window->SetShade(50);
        EXPECT_TRUE(graphic->Log.Pending.back());
        EXPECT_TRUE(window->Log.Pending.back());
        PumpUntil([&] { return graphic->Log.Paints == 2 && window->Log.Paints == 2; });
        EXPECT_EQ(graphic->Log.Paints, 2);
        EXPECT_EQ(window->Log.Paints, 2);
        graphic->SetLevel(60);
        window->SetLevel(60);
        EXPECT_TRUE(graphic->Log.PaintedBefore.back());
        EXPECT_TRUE(window->Log.PaintedBefore.back());
    }
}

TEST(PaintModel, SeeThroughControlShowsParentAndLowerSiblingUnderUpperOne) {
    std::unique_ptr<TCountingForm> form(NewTestForm<TCountingForm>(60, 60, 160, 160, kFormColor));
    Stack s = Stack::Make<TMarker>(form.get());
    ASSERT_EQ(form->ControlCount(), 3);
    EXPECT_EQ(form->Controls(0), s.lower);
    EXPECT_EQ(form->Controls(2), s.upper);
    ShowAndPaint(form.get());

    TPixelImage shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(SameColor(shot.At(60, 60), kLower)) << "lower sibling through the middle control";
    EXPECT_TRUE(SameColor(shot.At(100, 60), kFormColor)) << "parent through the middle control";
    EXPECT_TRUE(SameColor(shot.At(80, 80), kMark)) << "the middle control's own mark";
    EXPECT_TRUE(SameColor(shot.At(100, 100), kUpper)) << "upper sibling over the middle control";
    EXPECT_TRUE(SameColor(shot.At(10, 10), kFormColor));
}

TEST(PaintModel, RepaintOfOpaqueControlPaintsStraightOntoParentWithControlsAbove) {
    std::unique_ptr<TCountingForm> form(NewTestForm<TCountingForm>(60, 60, 160, 160, kFormColor));
    Stack s = Stack::Make<TMarker>(form.get());
    ShowAndPaint(form.get());
    int formPaints = form->Paints;
    int upperPaints = s.upper->Paints;

    s.lower->Fill = kRepainted;
    s.lower->Repaint();

    // Painted already, without a paint message of the parent.
    TPixelImage shot = CaptureWindow(form->Handle());
    EXPECT_EQ(form->Paints, formPaints);
    EXPECT_TRUE(SameColor(shot.At(30, 30), kRepainted));
    EXPECT_TRUE(SameColor(shot.At(77, 77), kMark)) << "the control above is painted again over it";
    EXPECT_EQ(s.upper->Paints, upperPaints) << "the upper control lies outside the repainted area";
    EXPECT_TRUE(SameColor(shot.At(100, 100), kUpper));

    // Without csOpaque the parent paints the area again.
    s.lower->SetControlStyle(s.lower->ControlStyle() - TControlStyle{csOpaque});
    s.lower->Fill = kLower;
    s.lower->Repaint();
    EXPECT_GT(form->Paints, formPaints);
    EXPECT_TRUE(SameColor(CaptureWindow(form->Handle()).At(30, 30), kLower));
}

TEST(PaintModel, ComposedBackgroundHoldsParentWindowAndLowerSiblingsOnly) {
    std::unique_ptr<TForm> form(NewTestForm(60, 60, 180, 180, kFormColor));
    auto* panel = new TPanel(form.get());
    panel->SetBounds(10, 10, 150, 150);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clWhite);
    panel->SetParent(form.get());
    Stack s = Stack::Make<TBackdrop>(panel);
    ShowAndPaint(form.get());
    auto* backdrop = static_cast<TBackdrop*>(s.middle);
    ASSERT_EQ(backdrop->Face.Width, 60);

    // In the backdrop's own coordinates: the lower sibling covers up to
    // (30, 30), the upper one starts at (40, 40).
    EXPECT_TRUE(SameColor(backdrop->Face.At(10, 10), kLower));
    EXPECT_TRUE(SameColor(backdrop->Face.At(50, 10), clWhite)) << "the panel painted by PaintWindow";
    EXPECT_TRUE(SameColor(backdrop->Face.At(50, 50), clWhite)) << "the upper sibling is not behind it";
    EXPECT_TRUE(SameColor(backdrop->Face.At(30, 30), kMark));

    // On the screen the upper sibling still covers it.
    TPixelImage shot = CaptureWindow(panel->Handle());
    EXPECT_TRUE(SameColor(shot.At(100, 100), kUpper));
    EXPECT_TRUE(SameColor(shot.At(60, 60), kLower));
}

TEST(PaintModel, TransparentImageLeavesItsKeyColourToWhatLiesBelow) {
    std::unique_ptr<TForm> form(NewTestForm(60, 60, 120, 60, kFormColor));
    TBitmap picture;
    picture.SetSize(40, 40);
    picture.Canvas()->Brush()->SetColor(clWhite);  // the bottom-left pixel: the key
    picture.Canvas()->FillRect(TRect(0, 0, 40, 40));
    picture.Canvas()->Brush()->SetColor(kUpper);
    picture.Canvas()->FillRect(TRect(10, 10, 30, 30));
    TImage* images[2];
    for (int i = 0; i < 2; ++i) {
        images[i] = new TImage(form.get());
        images[i]->SetBounds(10 + 50 * i, 10, 40, 40);
        images[i]->Picture()->SetBitmap(&picture);
        images[i]->SetParent(form.get());
    }
    images[0]->SetTransparent(true);
    EXPECT_FALSE(images[0]->ControlStyle().Contains(csOpaque));
    EXPECT_TRUE(images[1]->ControlStyle().Contains(csOpaque)) << "an opaque picture covering the image";
    ShowAndPaint(form.get());

    TPixelImage shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(SameColor(shot.At(12, 12), kFormColor));
    EXPECT_TRUE(SameColor(shot.At(30, 30), kUpper));
    EXPECT_TRUE(SameColor(shot.At(62, 12), clWhite));
    EXPECT_TRUE(SameColor(shot.At(80, 30), kUpper));
}

TEST(PaintModel, PaintToDrawsTheWindowWithItsGraphicAndWindowedChildren) {
    std::unique_ptr<TForm> form(NewTestForm(60, 60, 100, 100, kFormColor));
    auto* panel = new TPanel(form.get());
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clWhite);
    panel->SetBounds(0, 0, 80, 60);
    panel->SetParent(form.get());
    auto* solid = new TSolid(form.get(), kLower);
    solid->SetBounds(5, 5, 20, 20);
    solid->SetParent(panel);
    auto* inner = new TPanel(form.get());
    inner->SetBevelOuter(bvNone);
    inner->SetColor(clBlack);
    inner->SetBounds(40, 30, 30, 20);
    inner->SetParent(panel);
    form->HandleNeeded();

    TBitmap target;
    target.SetSize(100, 80);
    panel->PaintTo(target.Canvas()->Handle(), 10, 10);
    TPixelImage image = CaptureBitmap(&target);
    EXPECT_TRUE(SameColor(image.At(10 + 30, 10 + 10), clWhite));
    EXPECT_TRUE(SameColor(image.At(10 + 10, 10 + 10), kLower));
    EXPECT_TRUE(SameColor(image.At(10 + 50, 10 + 40), clBlack));
    EXPECT_TRUE(SameColor(image.At(5, 5), clWhite)) << "nothing outside the panel: the bitmap's own white";
}

}  // namespace
