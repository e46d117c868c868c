// The animated controls: frame animation, scrolling lines, scrolling caption.
#include "controls/AnimatedControls.h"

#include <algorithm>

#include "controls/TransparentDrawing.h"
#include "vcl/FormStreams.h"

// Each class record gives the name used in form text, the parent class's record, the factory that
// builds an instance when a form is read, and the function that lists the published properties.
const TClassInfo TepAniImage::ClassInfo{"TepAniImage", &TEffectGControl::ClassInfo,
                                        VirtualCreate<TepAniImage>, &TepAniImage::Publish};
const TClassInfo TepRunPanel::ClassInfo{"TepRunPanel", &TEffectGControl::ClassInfo,
                                        VirtualCreate<TepRunPanel>, &TepRunPanel::Publish};
const TClassInfo TepRunStr::ClassInfo{"TepRunStr", &TEffectGControl::ClassInfo, VirtualCreate<TepRunStr>,
                                      &TepRunStr::Publish};

// A name's position in the list is its value, so the names must stay in the order of the enum:
// tlRight is 0, tlCenter 1, tlLeft 2.
const TEnumInfo& EnumInfoOf(TTextLayout) {
    static const TEnumInfo info{"TTextLayout", {"tlRight", "tlCenter", "tlLeft"}};
    return info;
}

namespace {

// The three records are listed here so that a form naming one of these classes can create it.
const TClassRegistration registration{&TepAniImage::ClassInfo, &TepRunPanel::ClassInfo,
                                      &TepRunStr::ClassInfo};

// A form stating a step outside its range is refused rather than taken.
const bool ranges = [] {
    // The lambda runs once during static initialisation. The flag it yields exists only so that
    // the two calls have somewhere to run.
    RegisterIntegerRange(&TepRunPanel::ClassInfo, "Step", kMinStep, kMaxStep);
    RegisterIntegerRange(&TepRunStr::ClassInfo, "Step", kMinStep, kMaxStep);
    return true;
}();

// True while the control sits in the form designer rather than in the running program.
bool Designing(const TComponent* component) { return component->ComponentState().Contains(csDesigning); }

// Both ends are taken: 1 and 100 pass, while 0 and 101 fail and leave the old step in place.
bool InRange(int step) { return step >= kMinStep && step <= kMaxStep; }

}  // namespace

// ---------------------------------------------------------------------------
// TAnimatedControl
// ---------------------------------------------------------------------------

TAnimatedControl::TAnimatedControl(TComponent* AOwner, unsigned Interval)
    : TEffectGControl(AOwner), timer_(std::make_unique<TTimer>(nullptr)) {
    // The timer has no owner and lives as long as this control through the unique pointer. It
    // starts disabled and gets its handler only from SetActive, so a newly built control never
    // ticks.
    timer_->SetEnabled(false);
    timer_->SetInterval(Interval);
}

TAnimatedControl::~TAnimatedControl() {
    // The owner may be half gone: the timer stops without a word.
    timer_->SetEnabled(false);
    timer_->SetOnTimer(TNotifyEvent());
}

// Rewind runs before the timer is enabled, so the first tick starts from the control's starting
// position. Active copies the timer's Enabled state rather than Value.
void TAnimatedControl::SetActive(bool Value) {
    if (Value == active_) return;
    if (Value) {
        Rewind();
        timer_->SetOnTimer(Tick());
        timer_->SetEnabled(true);
        active_ = timer_->Enabled();
        Start();
    } else {
        timer_->SetEnabled(false);
        timer_->SetOnTimer(TNotifyEvent());
        active_ = false;
        Stop();
        // The repaint shows the stopped state: a panel draws no lines while inactive, and a
        // scrolling caption rewinds.
        XPaint();
    }
}

// Overridable, so a subclass can silence the events; TepAniImage does this while reading or
// destroying.
void TAnimatedControl::Start() {
    if (OnStart) OnStart(this);
}

void TAnimatedControl::Stop() {
    if (OnStop) OnStop(this);
}

// ---------------------------------------------------------------------------
// TepAniImage
// ---------------------------------------------------------------------------

TepAniImage::TepAniImage(TComponent* AOwner)
    : TAnimatedControl(AOwner, 100), glyph_(std::make_unique<TBitmap>()) {
    SetBounds(Left(), Top(), 25, 25);
    SetTransparent(true);
}

// Active is set as a property while a form is read and again during teardown. Neither should raise
// OnStart or OnStop.
bool TepAniImage::ReadingOrDestroying() const {
    return ComponentState().Contains(csDestroying) || ComponentState().Contains(csReading);
}

void TepAniImage::Start() {
    if (!ReadingOrDestroying()) TAnimatedControl::Start();
}

void TepAniImage::Stop() {
    if (!ReadingOrDestroying()) TAnimatedControl::Stop();
}

void TepAniImage::SetGlyph(TBitmap* Value) {
    glyph_->Assign(Value);
    const int w = glyph_->Width();
    const int h = glyph_->Height();
    // Example: a 100 by 25 strip gives 100 / 25 = 4 frames, and the control becomes 25 by 25. An
    // empty height leaves the count at 1 and the bounds unchanged.
    if (h != 0) {
        // Square frames; a strip narrower than high still holds one.
        numGlyphs_ = std::max(1, w / h);
        SetBounds(Left(), Top(), w / numGlyphs_, h);
    } else {
        numGlyphs_ = 1;
    }
    // A new strip always starts again at its first frame.
    glyphNum_ = 1;
    XPaint();
}

void TepAniImage::SetNumGlyphs(int Value) {
    // No frame width without a divisor; the old count stays.
    if (Value < 1) return;
    numGlyphs_ = Value;
    // A new count starts again at frame 1, so the frame number can never exceed the count.
    glyphNum_ = 1;
    XPaint();
}

void TepAniImage::SetGlyphNum(int Value) {
    // The range is 0 to the count inclusive; 0 is a blank face. Any other value is ignored.
    if (Value >= 0 && Value <= numGlyphs_) StoreAndPaint(glyphNum_, Value);
}

void TepAniImage::SetStretch(bool Value) { StoreAndPaint(stretch_, Value); }

// The frames cycle 1, 2, …, n and then back to 1; with n = 4 that is 1, 2, 3, 4, 1. A frame 0 set
// by hand becomes 1 on the next tick. A hidden image does not advance.
void TepAniImage::TimerTick(TObject*) {
    if (!Visible()) return;
    glyphNum_ = glyphNum_ < numGlyphs_ ? glyphNum_ + 1 : 1;
    XPaint();
}

void TepAniImage::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const int n = glyphNum_;
    const int w = glyph_->Width() / numGlyphs_;
    const int h = glyph_->Height();
    // Frame 0 shows nothing: its block would lie left of the strip.
    if (!glyph_->Empty() && n >= 1 && n <= numGlyphs_ && w > 0 && h > 0) {
        TBitmap frame;
        frame.SetSize(w, h);
        // Frame n covers x = w·(n−1) to w·n of the strip. Drawing the whole strip at −w·(n−1) into
        // a bitmap only w wide keeps just that frame. Example: w = 25, n = 3 puts the strip at −50
        // and shows columns 50 to 75.
        frame.Canvas()->Draw(-w * (n - 1), 0, glyph_.get());
        frame.Changed();
        const TColor key = GetTransparentColor(&frame);
        if (stretch_)
            StretchBitmapRectTransparent(canvas, 0, 0, Width(), Height(), TRect(), &frame, key);
        else
            DrawBitmapTransparent(canvas, 0, 0, &frame, key);
    }
    // In the designer a dashed outline marks the bounds, so an image with no glyph can still be
    // found and selected.
    if (Designing(this)) {
        canvas->Pen()->SetStyle(psDash);
        canvas->Pen()->SetColor(clBlack);
        canvas->Brush()->SetStyle(bsClear);
        canvas->Rectangle(0, 0, Width(), Height());
    }
}

void TepAniImage::Publish(TClassInfo& info) {
    TControlPublisher<TepAniImage> p(info);
    p.Prop<&TepAniImage::Stretch, &TepAniImage::SetStretch>("Stretch");
    p.Visible();
    p.Enabled();
    p.Prop<&TepAniImage::Glyph, &TepAniImage::SetGlyph>("Glyph");
    p.Prop<&TepAniImage::NumGlyphs, &TepAniImage::SetNumGlyphs>("NumGlyphs").Default(1);
    p.Prop<&TepAniImage::GlyphNum, &TepAniImage::SetGlyphNum>("GlyphNum").Default(0);
    p.Prop<&TepAniImage::Active, &TepAniImage::SetActive>("Active");
    // The default matches the interval that the constructor gives the timer.
    p.Prop<&TepAniImage::Interval, &TepAniImage::SetInterval>("Interval").Default(100u);
    p.Prop<&TepAniImage::Transparent, &TepAniImage::SetTransparent>("Transparent");
    p.Field<&TepAniImage::OnStart>("OnStart");
    p.Field<&TepAniImage::OnStop>("OnStop");
    p.MouseEvents();
    p.DragCursor();
    p.DragMode();
    p.PopupMenu();
    p.DragEvents();
}

// ---------------------------------------------------------------------------
// TepRunPanel
// ---------------------------------------------------------------------------

TepRunPanel::TepRunPanel(TComponent* AOwner)
    : TAnimatedControl(AOwner, 50), lines_(std::make_unique<TStringList>()) {
    SetBounds(Left(), Top(), 50, 25);
    // Starting one full height down, the first line enters from the bottom edge.
    firstY_ = Height();
    SetTransparent(false);
}

void TepRunPanel::Rewind() {
    firstLine_ = 0;
    firstY_ = Height();
}

// The lines are copied and no rewind follows; PaintFace copes when the new list is shorter.
void TepRunPanel::SetLines(TStrings* Value) { lines_->Assign(Value); }

void TepRunPanel::SetStep(int Value) {
    if (InRange(Value)) step_ = Value;
}

void TepRunPanel::SetTextLayout(TTextLayout Value) { StoreAndPaint(textLayout_, Value); }

// The tick only asks for a repaint. The movement itself happens in PaintFace. A hidden, disabled
// or empty panel is skipped.
void TepRunPanel::TimerExpired(TObject*) {
    if (Visible() && Enabled() && lines_->Count() > 0) XPaint();
}

void TepRunPanel::PaintFace() {
    const int count = lines_->Count();
    // An inactive or empty panel leaves the face bitmap untouched.
    if (!Active() || count == 0) return;
    // The lines may have been replaced by fewer while running.
    if (firstLine_ >= count) Rewind();
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    // Each paint moves the text up by one step.
    firstY_ -= step_;
    const int lh = canvas->TextHeight("A");
    // Once the first line has fully left past the top, the next line becomes first and y drops
    // back one line, so the text moves on without a jump. Example: with lh = 16 and step 1, y −17
    // becomes −1 and firstLine goes from 0 to 1. At most one line is dropped per paint.
    if (firstY_ < -lh) {
        firstY_ += lh;
        // After the last line has gone, the first line enters again from the bottom.
        if (++firstLine_ >= count) Rewind();
    }
    int y = firstY_;
    // Drawing stops at the first line that starts below the visible area, or at the end of the
    // list.
    for (int i = firstLine_; y < lh + Height() && i < count; ++i) {
        const AnsiString line = lines_->Strings(i);
        int x = 0;
        if (textLayout_ == tlRight)
            x = Width() - canvas->TextWidth(line);
        else if (textLayout_ == tlCenter)
            x = Width() / 2 - canvas->TextWidth(line) / 2;
        canvas->TextOut(x, y, line);
        y += lh;
    }
}

void TepRunPanel::Publish(TClassInfo& info) {
    TControlPublisher<TepRunPanel> p(info);
    p.Prop<&TepRunPanel::Transparent, &TepRunPanel::SetTransparent>("Transparent");
    p.Font();
    p.Color();
    p.Prop<&TepRunPanel::TextLayout, &TepRunPanel::SetTextLayout>("TextLayout").Default(tlRight);
    p.Prop<&TepRunPanel::Step, &TepRunPanel::SetStep>("Step").Type("TStep");
    p.Prop<&TepRunPanel::Interval, &TepRunPanel::SetInterval>("Interval").Default(50u);
    p.Prop<&TepRunPanel::Active, &TepRunPanel::SetActive>("Active").Default(false);
    p.Field<&TepRunPanel::OnStart>("OnStart");
    p.Field<&TepRunPanel::OnStop>("OnStop");
    p.Align();
    p.Prop<&TepRunPanel::Lines, &TepRunPanel::SetLines>("Lines");
    p.ParentFont();
    p.DragCursor();
    p.DragMode();
    p.PopupMenu();
    p.DragEvents();
}

// ---------------------------------------------------------------------------
// TepRunStr
// ---------------------------------------------------------------------------

TepRunStr::TepRunStr(TComponent* AOwner) : TAnimatedControl(AOwner, 50) {
    // The name given at design time is no caption here.
    SetControlStyle(ControlStyle() - TControlStyle{csSetCaption});
    SetCaption("");
    // The caption is cleared and the default size set only after the style change, so the designer
    // no longer fills in the component's name.
    SetBounds(Left(), Top(), 50, 25);
}

// At x = Width the caption lies just past the right edge and slides in from there.
void TepRunStr::Rewind() { x_ = Width(); }

void TepRunStr::SetStep(int Value) {
    if (InRange(Value)) step_ = Value;
}

// Unlike the panel, the caption moves here in the tick, not in the paint. While hidden it stays
// where it is.
void TepRunStr::TimerExpired(TObject*) {
    if (!Visible()) return;
    x_ -= step_;
    XPaint();
}

void TepRunStr::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const AnsiString caption = Caption();
    // An inactive caption stays parked at the right edge. An active one rewinds once it has fully
    // left on the left. Example: with text 40 wide, x = −41 is reset to Width.
    if (!Active() || x_ < -canvas->TextWidth(caption)) Rewind();
    canvas->Brush()->SetStyle(bsClear);
    // The caption is centred vertically: with Height 25 and text 13 high, y = 12 − 6 = 6.
    canvas->TextOut(x_, Height() / 2 - canvas->TextHeight(caption) / 2, caption);
}

void TepRunStr::Publish(TClassInfo& info) {
    TControlPublisher<TepRunStr> p(info);
    p.Prop<&TepRunStr::Transparent, &TepRunStr::SetTransparent>("Transparent");
    p.Color();
    p.Font();
    p.Caption();
    p.Align();
    p.Prop<&TepRunStr::Step, &TepRunStr::SetStep>("Step").Type("TStep");
    p.Prop<&TepRunStr::Interval, &TepRunStr::SetInterval>("Interval").Default(50u);
    p.Prop<&TepRunStr::Active, &TepRunStr::SetActive>("Active").Default(false);
    p.ParentFont();
    p.Field<&TepRunStr::OnStart>("OnStart");
    p.Field<&TepRunStr::OnStop>("OnStop");
    p.MouseEvents();
    p.DragCursor();
    p.DragMode();
    p.PopupMenu();
    p.DragEvents();
}
