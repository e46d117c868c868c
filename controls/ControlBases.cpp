// The bases of the skinned controls and their off-screen paint (see ControlBases.h).
#include "controls/ControlBases.h"

#include <memory>

#include "controls/FaceArea.h"
#include "controls/ParentImage.h"
#include "controls/TransparentDrawing.h"
#include "vcl/FormStreams.h"

// Each class record gives the class name, the record of its parent class, VirtualCreate for the
// class and its Publish function; the button bases hang off the effect bases here, so their chain
// of records follows the C++ inheritance.
const TClassInfo TEffectGControl::ClassInfo{"TEffectGControl", &TGraphicControl::ClassInfo,
                                            VirtualCreate<TEffectGControl>, &TEffectGControl::Publish};
const TClassInfo TEffectCControl::ClassInfo{"TEffectCControl", &TCustomControl::ClassInfo,
                                            VirtualCreate<TEffectCControl>, &TEffectCControl::Publish};
const TClassInfo TButtonGControl::ClassInfo{"TButtonGControl", &TEffectGControl::ClassInfo,
                                            VirtualCreate<TButtonGControl>, &TButtonGControl::Publish};
const TClassInfo TButtonGTControl::ClassInfo{"TButtonGTControl", &TEffectGControl::ClassInfo,
                                             VirtualCreate<TButtonGTControl>, &TButtonGTControl::Publish};
const TClassInfo TButtonCControl::ClassInfo{"TButtonCControl", &TEffectCControl::ClassInfo,
                                            VirtualCreate<TButtonCControl>, &TButtonCControl::Publish};

namespace {

// All five records are registered together when this unit's statics are set up.
const TClassRegistration registration{&TEffectGControl::ClassInfo, &TEffectCControl::ClassInfo,
                                      &TButtonGControl::ClassInfo, &TButtonGTControl::ClassInfo,
                                      &TButtonCControl::ClassInfo};

// A form stating a glyph count outside 1 .. 4 is refused rather than taken.
const bool ranges = [] {
    // Each button class has its own record, so the 1 .. 4 range is registered once per class.
    RegisterIntegerRange(&TButtonGControl::ClassInfo, "NumGlyphs", 1, 4);
    RegisterIntegerRange(&TButtonGTControl::ClassInfo, "NumGlyphs", 1, 4);
    RegisterIntegerRange(&TButtonCControl::ClassInfo, "NumGlyphs", 1, 4);
    return true;
}();

}  // namespace

namespace {

// Runs on scope exit: the paint's temporary objects never outlive it, even
// when a descendant's PaintFace raises.
template <typename F>
class TOnExit {
public:
    // The callable is kept by value and copying is deleted, so each TOnExit runs its action once,
    // from its own destructor.
    explicit TOnExit(F f) : f_(f) {}
    ~TOnExit() { f_(); }
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;

private:
    F f_;
};

}  // namespace

// Places a glyph and a text in Rect for a button layout; a layout outside the four cases leaves
// all four outputs as they were.
void CalcLCoord(TLayout Layout, const TRect& Rect, int GlyphW, int GlyphH, int TextW, int TextH, int Spacing,
                int Margin, int& TextX, int& TextY, int& GlyphX, int& GlyphY) {
    const int cx = Rect.Left + (Rect.Right - Rect.Left) / 2;
    const int cy = Rect.Top + (Rect.Bottom - Rect.Top) / 2;
    // Margin -1 centres the glyph, the spacing and the text as one block. For blGlyphLeft in a
    // 100-wide rect with GlyphW 16, TextW 40 and Spacing 4: cx 50, hw 30, so GlyphX 20 and TextX
    // 40, which is 20 + 16 + 4.
    if (Margin == -1) {
        const int hw = (TextW + GlyphW + Spacing) / 2;
        const int hh = (TextH + GlyphH + Spacing) / 2;
        switch (Layout) {
            case blGlyphLeft:
                GlyphX = cx - hw, GlyphY = cy - GlyphH / 2, TextX = cx + hw - TextW, TextY = cy - TextH / 2;
                break;
            case blGlyphRight:
                GlyphX = cx + hw - GlyphW, GlyphY = cy - GlyphH / 2, TextX = cx - hw, TextY = cy - TextH / 2;
                break;
            case blGlyphTop:
                GlyphX = cx - GlyphW / 2, GlyphY = cy - hh, TextX = cx - TextW / 2, TextY = cy + hh - TextH;
                break;
            case blGlyphBottom:
                GlyphX = cx - GlyphW / 2, GlyphY = cy + hh - GlyphH, TextX = cx - TextW / 2, TextY = cy - hh;
                break;
        }
        return;
    }
    // Otherwise the glyph sits Margin pixels from its edge and the text follows it after Spacing.
    // For blGlyphRight with Right 100, GlyphW 16, Margin 5, Spacing 4 and TextW 40: GlyphX 79,
    // TextX 35.
    switch (Layout) {
        case blGlyphLeft:
            GlyphX = Rect.Left + Margin, GlyphY = cy - GlyphH / 2;
            TextX = GlyphX + GlyphW + Spacing, TextY = cy - TextH / 2;
            break;
        case blGlyphRight:
            GlyphX = Rect.Right - GlyphW - Margin, GlyphY = cy - GlyphH / 2;
            TextX = GlyphX - Spacing - TextW, TextY = cy - TextH / 2;
            break;
        case blGlyphTop:
            GlyphX = cx - GlyphW / 2, GlyphY = Rect.Top + Margin;
            TextX = cx - TextW / 2, TextY = GlyphY + GlyphH + Spacing;
            break;
        case blGlyphBottom:
            GlyphX = cx - GlyphW / 2, GlyphY = Rect.Bottom - GlyphH - Margin;
            TextX = cx - TextW / 2, TextY = GlyphY - Spacing - TextH;
            break;
    }
}

// ---------------------------------------------------------------------------
// The paint model
// ---------------------------------------------------------------------------

template <typename Base>
TEffectControl<Base>::TEffectControl(TComponent* AOwner) : Base(AOwner) {
    // Every effect control starts opaque; the graphic variant drops csOpaque only while
    // Transparent is set.
    this->SetControlStyle(this->ControlStyle() + TControlStyle{csOpaque});
}

template <typename Base>
void TEffectControl<Base>::Dispatch(TMessage& Message) {
    Base::Dispatch(Message);
    // A transparent face copies the parent's picture under the control, so after the control moves
    // it is drawn again.
    if (Message.Msg == WM_MOVE && transparent_) this->Repaint();
}

// Builds the face off-screen, fills it or copies the parent under it, lets PaintFace draw on it,
// then blits it in one step. FaceBitmap is only valid while this runs.
template <typename Base>
void TEffectControl<Base>::Paint() {
    // One pixel wider and taller than the control, as ever.
    const TRect area = FaceArea(this->Canvas(), this->Width() + 1, this->Height() + 1);
    // An empty area paints nothing, and FaceBitmap is never set.
    if (AreaEmpty(area)) return;
    auto face = std::make_unique<TBitmap>();
    FaceBitmap = face.get();
    // Declared after face, so it is destroyed first: FaceBitmap is cleared before the bitmap it
    // points at is freed, on a normal return or a raise.
    TOnExit reset([this] { FaceBitmap = nullptr; });
    SizeToArea(face.get(), area);
    TCanvas* canvas = face->Canvas();
    canvas->SetFont(this->Font());
    // Opaque: the whole face area gets the control's Color first.
    if (!transparent_) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(this->Color());
        canvas->FillRect(area);
    } else {
        PaintTransparent();
    }
    PaintFace();
    // The face is drawn at the area's top-left corner, not at the client origin.
    this->Canvas()->Draw(area.Left, area.Top, face.get());
}

template <typename Base>
void TEffectControl<Base>::PaintTransparent() {
    // Runs only while FaceBitmap is set. It fills the client size, not the area one pixel larger,
    // and without a parent the brush keeps whatever colour it had. Then the parent's picture is
    // copied over the fill.
    TCanvas* canvas = FaceBitmap->Canvas();
    if (this->Parent()) canvas->Brush()->SetColor(this->Parent()->Color());
    canvas->FillRect(TRect(0, 0, this->Width(), this->Height()));
    CopyParentImage(this, canvas);
}

template <typename Base>
void TEffectControl<Base>::PaintEf() {
    // Only valid inside Paint, because it reads FaceBitmap. The face's handle is wrapped so that
    // PaintEffects can work on EffectBitmap. The result is drawn back at the face's origin, and
    // Changed marks the bitmap as modified.
    std::unique_ptr<TEffectBmp> effects(new TEffectBmp(FaceBitmap->Handle()));
    EffectBitmap = effects.get();
    TOnExit reset([this] { EffectBitmap = nullptr; });
    PaintEffects();
    const TPoint origin = FaceBitmap->Origin();
    effects->Draw(FaceBitmap->Canvas()->Handle(), origin.X, origin.Y);
    FaceBitmap->Changed();
}

// Explicit instantiation, so the template members defined in this unit exist for both the graphic
// and the windowed base.
template class TEffectControl<TGraphicControl>;
template class TEffectControl<TCustomControl>;

// ---------------------------------------------------------------------------
// TEffectGControl, TEffectCControl
// ---------------------------------------------------------------------------

TEffectGControl::TEffectGControl(TComponent* AOwner) : TEffectControl<TGraphicControl>(AOwner) {}

// In the graphic base, Transparent also switches csOpaque, so the opaque style flag and the fill
// in Paint always agree.
void TEffectGControl::SetTransparent(bool Value) {
    transparent_ = Value;
    if (Value)
        SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    else
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    Repaint();
}

// Repaints with csOpaque set in every case. When the style was clear, it is put on for the Repaint
// and taken off again on exit, even if Repaint raises.
void TEffectGControl::XPaint() {
    if (ControlStyle().Contains(csOpaque)) {
        Repaint();
        return;
    }
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    TOnExit restore([this] { SetControlStyle(ControlStyle() - TControlStyle{csOpaque}); });
    Repaint();
}

void TEffectGControl::Publish(TClassInfo& info) {
    TPublisher<TEffectGControl> p(info);
    p.Prop<&TEffectGControl::Transparent, &TEffectGControl::SetTransparent>("Transparent");
}

TEffectCControl::TEffectCControl(TComponent* AOwner) : TEffectControl<TCustomControl>(AOwner) {}

// The windowed base keeps its style and only switches between the fill and the parent copy in
// Paint.
void TEffectCControl::SetTransparent(bool Value) {
    transparent_ = Value;
    Repaint();
}

// All other messages reach the paint model's Dispatch, which includes the WM_MOVE repaint.
void TEffectCControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_ERASEBKGND:  // the face covers everything
            Message.Result = 1;
            return;
        default:
            TEffectControl<TCustomControl>::Dispatch(Message);
    }
}

void TEffectCControl::Publish(TClassInfo& info) {
    TPublisher<TEffectCControl> p(info);
    p.Prop<&TEffectCControl::Transparent, &TEffectCControl::SetTransparent>("Transparent");
}

// ---------------------------------------------------------------------------
// Button bases
// ---------------------------------------------------------------------------

template <typename Base>
TButtonControl<Base>::TButtonControl(TComponent* AOwner) : Base(AOwner), glyph_(std::make_unique<TBitmap>()) {
    // The click is the button's own, fired from the release of the left
    // button; the class library must not fire another one.
    this->SetControlStyle(this->ControlStyle() - TControlStyle{csClickEvents});
}

template <typename Base>
void TButtonControl<Base>::SetNumGlyphs(int Value) {
    // A strip holds one to four cells; the cell width divides by the count.
    if (Value < 1 || Value > 4) return;
    numGlyphs_ = Value;
    RepaintButton();
}

template <typename Base>
void TButtonControl<Base>::SetGlyph(TBitmap* Value) {
    // Assign copies the picture into the button's own glyph_, so the caller keeps ownership of
    // Value.
    glyph_->Assign(Value);
    RepaintButton();
}

template <typename Base>
void TButtonControl<Base>::SetMargin(int Value) {
    // -1 means centred (see CalcLCoord), and anything below -1 is refused; an unchanged value
    // skips the repaint.
    if (Value == margin_ || Value < -1) return;
    margin_ = Value;
    RepaintButton();
}

template <typename Base>
void TButtonControl<Base>::SetSpacing(int Value) {
    if (Value == spacing_) return;
    spacing_ = Value;
    RepaintButton();
}

template <typename Base>
void TButtonControl<Base>::SetLayout(TLayout Value) {
    layout_ = Value;
    RepaintButton();
}

// With FreeNotification registered, the player's removal reaches Notification, which clears the
// matching field.
template <typename Base>
void TButtonControl<Base>::SetSound(TepWavePlayer*& Field, TepWavePlayer* Value) {
    Field = Value;
    if (Value) this->FreeNotification(Value);
}

template <typename Base>
void TButtonControl<Base>::SetClickSound(TepWavePlayer* Value) {
    SetSound(clickSound_, Value);
}

template <typename Base>
void TButtonControl<Base>::SetActiveSound(TepWavePlayer* Value) {
    SetSound(activeSound_, Value);
}

// The test is strict on all four edges: with Width 20, X 0 and X 20 are outside and X 19 is
// inside.
template <typename Base>
bool TButtonControl<Base>::IsMouseIn(int X, int Y) {
    return X > 0 && Y > 0 && X < this->Width() && Y < this->Height();
}

// The cell is chosen in this order. Hot and pressed with 4 cells gives cell 3; hot with 3 or more
// gives 2; enabled gives 1; otherwise the last cell. So a disabled 2-cell glyph shows cell 2, and
// a 1-cell glyph always shows cell 1.
template <typename Base>
void TButtonControl<Base>::DrawButtonGlyph() {
    if (glyph_->Empty()) return;
    int cell;
    if (MouseInside && Pressed && numGlyphs_ > 3)
        cell = 3;
    else if (MouseInside && numGlyphs_ > 2)
        cell = 2;
    else if (this->Enabled())
        cell = 1;
    else
        cell = numGlyphs_;
    // It draws on FaceBitmap, so this is only called during a paint, at GlyphX/GlyphY.
    PaintGlyph(this->FaceBitmap->Canvas(), GlyphX, GlyphY, glyph_.get(), cell, numGlyphs_);
}

template <typename Base>
void TButtonControl<Base>::PlaySound(TepWavePlayer* Player) {
    // Nothing plays without a player or with an empty wave.
    if (Player && !Player->Wave()->GetEmpty()) Player->Play();
}

template <typename Base>
void TButtonControl<Base>::Notification(TComponent* AComponent, TOperation Operation) {
    Base::Notification(AComponent, Operation);
    // Only removals matter; both fields are checked, since one player may serve as both sounds.
    if (Operation != opRemove) return;
    if (AComponent == activeSound_) activeSound_ = nullptr;
    if (AComponent == clickSound_) clickSound_ = nullptr;
}

template <typename Base>
void TButtonControl<Base>::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Each new left press forgets an earlier lost press.
    if (Button == mbLeft) pressLost_ = false;
    // A left press on the border or outside leaves the button unpressed, but OnMouseDown still
    // fires.
    if (Button == mbLeft && IsMouseIn(X, Y)) {
        Pressed = true;
        MouseInside = true;
        RepaintButton();
    }
    Base::MouseDown(Button, Shift, X, Y);
}

template <typename Base>
void TButtonControl<Base>::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button != mbLeft) return;  // not even OnMouseUp
    const bool wasPressed = Pressed;
    Pressed = false;
    // A press that lost the capture ends with a release outside the button,
    // which may still be hot: it comes up without a click, and so does the
    // real release that may follow over it.
    const bool outside = X < 0 || Y < 0 || X > this->Width() || Y > this->Height();
    // Trace: capture is lost and the release comes outside, with wasPressed true, so pressLost_
    // becomes true and there is no click. A second release over the button then finds Pressed
    // false, so lost is true, there is again no click, and pressLost_ resets.
    const bool lost = pressLost_ && !wasPressed;
    pressLost_ = outside && wasPressed;
    // A release while not hot returns before OnMouseUp and the click.
    if (!MouseInside) return;
    if (outside || lost) {
        RepaintButton();
        return;
    }
    RepaintButton();
    PlaySound(clickSound_);
    // OnMouseUp may free the button.
    const TControlGuard alive(this);
    Base::MouseUp(Button, Shift, X, Y);
    // OnClick fires only when OnMouseUp left the button alive.
    if (alive.Alive() && this->OnClick) this->OnClick(this);
}

template <typename Base>
bool TButtonControl<Base>::HandleHotMessage(TMessage& Message) {
    switch (Message.Msg) {
        case CM_MOUSEENTER:
            Base::Dispatch(Message);
            if (!MouseInside && this->Enabled()) {
                MouseInside = true;
                RepaintButton();
                PlaySound(activeSound_);
            }
            return true;
        case CM_MOUSELEAVE:
            Base::Dispatch(Message);
            if (MouseInside && this->Enabled()) {
                MouseInside = false;
                RepaintButton();
            }
            return true;
        case CM_TEXTCHANGED:
            Base::Dispatch(Message);
            RepaintButton();
            return true;
        default:
            return false;
    }
}

// Explicit instantiation for the graphic and the windowed button base.
template class TButtonControl<TEffectGControl>;
template class TButtonControl<TEffectCControl>;

namespace {

// The published members of the button bases; Margin, Spacing and Layout
// only where the class publishes them.
template <typename C>
void PublishButton(TClassInfo& info, bool layout) {
    TPublisher<C> p(info);
    p.template Field<&C::ActiveTextColor>("ActiveTextColor").Type("TColor");
    // NumGlyphs is published under the type name TNumGlyphs, with 1 as its declared default.
    p.template Prop<&C::NumGlyphs, &C::SetNumGlyphs>("NumGlyphs").Type("TNumGlyphs").Default(1);
    p.template Prop<&C::Glyph, &C::SetGlyph>("Glyph");
    // Only TButtonGTControl passes true.
    if (layout) {
        p.template Prop<&C::Margin, &C::SetMargin>("Margin").Default(-1);
        p.template Prop<&C::Spacing, &C::SetSpacing>("Spacing").Default(4);
        p.template Prop<&C::Layout, &C::SetLayout>("Layout").Type("TLayout").Default(blGlyphLeft);
    }
    p.template Prop<&C::ClickSound, &C::SetClickSound>("ClickSound");
    p.template Prop<&C::ActiveSound, &C::SetActiveSound>("ActiveSound");
    TControlPublisher<C> events(info);
    events.OnClick();
    events.OnMouseDown();
    events.OnMouseMove();
    events.OnMouseUp();
}

}  // namespace

TButtonGControl::TButtonGControl(TComponent* AOwner) : TButtonControl<TEffectGControl>(AOwner) {}

// Hot and text messages stop in HandleHotMessage; all others reach the button base.
void TButtonGControl::Dispatch(TMessage& Message) {
    if (!HandleHotMessage(Message)) TButtonControl<TEffectGControl>::Dispatch(Message);
}

void TButtonGControl::Publish(TClassInfo& info) { PublishButton<TButtonGControl>(info, false); }

TButtonCControl::TButtonCControl(TComponent* AOwner) : TButtonControl<TEffectCControl>(AOwner) {}

void TButtonCControl::Dispatch(TMessage& Message) {
    // After the base handles an enabled change, the whole control is repainted, since the glyph
    // cell depends on Enabled.
    if (Message.Msg == CM_ENABLEDCHANGED) {
        TButtonControl<TEffectCControl>::Dispatch(Message);
        Repaint();
        return;
    }
    // WM_ERASEBKGND is swallowed by the windowed base.
    if (!HandleHotMessage(Message)) TButtonControl<TEffectCControl>::Dispatch(Message);
}

void TButtonCControl::Publish(TClassInfo& info) { PublishButton<TButtonCControl>(info, false); }

TButtonGTControl::TButtonGTControl(TComponent* AOwner) : TButtonControl<TEffectGControl>(AOwner) {}

// Messages go to TEffectGControl::Dispatch directly, so HandleHotMessage is never used here;
// CM_MOUSEENTER gets no hot handling at all.
void TButtonGTControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_MOUSELEAVE:  // the hot state follows MouseMove and the timer
            if (MouseInside) {
                MouseInside = false;
                RepaintButton();
            }
            return;
        case CM_TEXTCHANGED:
            TEffectGControl::Dispatch(Message);
            RepaintButton();
            return;
        default:
            TEffectGControl::Dispatch(Message);
    }
}

// A press counts only while hot, as decided by MouseMove, and only for the left button. It
// bypasses TButtonControl::MouseDown, so pressLost_ is left alone and other buttons reach no
// OnMouseDown.
void TButtonGTControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button != mbLeft || !MouseInside) return;
    Pressed = true;
    RepaintButton();
    TEffectGControl::MouseDown(Button, Shift, X, Y);
}

// Hot follows the pointer position. On each entry with no timer pending, a 300 ms check starts and
// the active sound plays. Moves outside do not reach OnMouseMove.
void TButtonGTControl::MouseMove(TShiftState Shift, int X, int Y) {
    const bool was = MouseInside;
    MouseInside = IsMouseIn(X, Y);
    if (MouseInside != was) RepaintButton();
    if (MouseInside && !was && !LeaveTimer) {
        // Listed among this control's components too, as ever; freeing it
        // takes it off that list.
        leaveTimer_ = std::make_unique<TTimer>(this);
        LeaveTimer = leaveTimer_.get();
        LeaveTimer->SetInterval(300);
        LeaveTimer->SetOnTimer(TNotifyEvent::Of<&TButtonGTControl::LeaveTimerFired>(this));
        LeaveTimer->SetEnabled(true);
        PlaySound(ActiveSound());
    }
    if (MouseInside) TEffectGControl::MouseMove(Shift, X, Y);
}

// Fires once per entry. It compares the screen cursor with the client rectangle, with edges
// counted as inside, and clears the hot state if the cursor is outside.
void TButtonGTControl::LeaveTimerFired(TObject*) {
    POINT cursor;
    GetCursorPos(&cursor);
    const TPoint origin = ClientOrigin();
    const bool outside = cursor.x < origin.X || cursor.x > origin.X + Width() || cursor.y < origin.Y ||
                         cursor.y > origin.Y + Height();
    if (outside && MouseInside) {
        MouseInside = false;
        RepaintButton();
    }
    // LeaveTimer is cleared first, so the next entry in MouseMove can start a new timer. The
    // handler is unhooked before the timer is freed.
    LeaveTimer = nullptr;
    leaveTimer_->SetEnabled(false);
    leaveTimer_->SetOnTimer(TNotifyEvent());
    leaveTimer_.reset();  // from within its own handler, as the timer allows
}

// This is the only button base that publishes Margin, Spacing and Layout.
void TButtonGTControl::Publish(TClassInfo& info) { PublishButton<TButtonGTControl>(info, true); }
