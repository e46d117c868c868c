// The speed button: state machine, grouping, sounds and the painted face.
#include "controls/SpeedButtons.h"

#include "controls/FaceArea.h"
#include "controls/ParentImage.h"
#include "controls/TransparentDrawing.h"
#include "vcl/FormStreams.h"

const TClassInfo TepSpeedButton::ClassInfo{"TepSpeedButton", &TEffectGControl::ClassInfo,
                                           VirtualCreate<TepSpeedButton>, &TepSpeedButton::Publish};

namespace SpeedButtons {

const TEnumInfo& EnumInfoOf(TBtnKind) {
    // Names in declaration order, so each identifier in a form maps to its enum value.
    static const TEnumInfo info{"TBtnKind", {"bkRect", "bkEllipse", "bkRndRect"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TMarkAlign) {
    static const TEnumInfo info{"TMarkAlign", {"mkLeft", "mkTop", "mkRight", "mkBottom"}};
    return info;
}

bool GradientFits(TGradKind Kind, int Width, int Height) {
    // The effect bitmap steps through the length less one (half of it for
    // the centre kinds) and refuses a step count of 0.
    const bool horizontal = Kind == gdRight || Kind == gdLeft || Kind == gdVCenter;
    // gdRight, gdLeft and gdVCenter run along the width. The other kinds, gdHCenter included, run
    // along the height.
    const int length = horizontal ? Width : Height;
    const int steps = (Kind == gdVCenter || Kind == gdHCenter) ? (length - 1) / 2 : length - 1;
    // For example, gdRight with width 1 gives 0 steps and fails. gdVCenter with width 2 gives (2 -
    // 1) / 2 = 0 and fails, while width 3 gives 1 and fits.
    return steps > 0;
}

}  // namespace SpeedButtons

using SpeedButtons::GradientFits;

namespace {

const TClassRegistration registration{&TepSpeedButton::ClassInfo};

// A form stating a value outside its range is refused rather than taken.
const bool ranges = [] {
    // These match the checks in SetNumGlyphs and SetFrameWidth.
    RegisterIntegerRange(&TepSpeedButton::ClassInfo, "NumGlyphs", SpeedButtons::kMinNumGlyphs,
                         SpeedButtons::kMaxNumGlyphs);
    RegisterIntegerRange(&TepSpeedButton::ClassInfo, "FrameWidth", 0, 255);
    return true;
}();

// Both the pressed and the held-down states draw sunken and shift the face.
bool IsDownState(TButtonState state) { return state == bsDown || state == bsExclusive; }

}  // namespace

// The press starts anywhere the button takes the mouse; the hot flag follows
// the pointer, pressed or not, and shows at once.
class TepSpeedButton::TPress : public TPressTracking {
public:
    explicit TPress(TepSpeedButton& Button) : TPressTracking(Button, hrPointerOver), button_(Button) {}

protected:
    bool PressStartsAt(int, int) const override { return true; }
    // Uses the inclusive bounds, so a release on the right or bottom edge still counts as inside.
    bool PressInside(int X, int Y) const override { return button_.Inside(X, Y); }
    bool Flat() const override { return button_.flat_; }
    void ShowState() override { button_.Repaint(); }
    // A change in the down state redraws through XPaint, while other state changes use Repaint.
    void ShowDown(TButtonState) override { button_.XPaint(); }
    void ShowHot() override {
        button_.Repaint();
        // The entry sound plays only when the flag turns hot, not when it clears.
        if (Hot()) PlaySound(button_.activeSound_);
    }
    void Click() override { button_.Click(); }

private:
    TepSpeedButton& button_;
};

TepSpeedButton::TepSpeedButton(TComponent* AOwner)
    : TEffectGControl(AOwner),
      glyph_(std::make_unique<TBitmap>()),
      press_(std::make_unique<TPress>(*this)),
      pattern_(std::make_unique<TBitmap>()) {
    // The default size is 25 x 25.
    SetBounds(0, 0, 25, 25);
    // The button raises its clicks itself.
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks});
    // The 8 x 8 checkerboard brush. CreateBrushPattern repaints it before each use.
    pattern_->SetSize(8, 8);
    pattern_->Canvas()->Brush()->SetStyle(bsSolid);
}

TepSpeedButton::~TepSpeedButton() = default;

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------

void TepSpeedButton::SetActiveGradColor(TColor Value) {
    activeGradColor_ = Value;
    // Every setter in this block repaints even when the value is unchanged, since none compares
    // first.
    XPaint();
}

void TepSpeedButton::SetGradColor(TColor Value) {
    gradColor_ = Value;
    XPaint();
}

void TepSpeedButton::SetGradEffect(bool Value) {
    gradEffect_ = Value;
    XPaint();
}

void TepSpeedButton::SetGradKind(TGradKind Value) {
    gradKind_ = Value;
    XPaint();
}

void TepSpeedButton::SetMiddleTransparent(bool Value) {
    middleTransparent_ = Value;
    XPaint();
}

void TepSpeedButton::SetSound(TepWavePlayer*& Field, TepWavePlayer* Value) {
    Field = Value;
    // Registers for the removal notice that Notification uses to clear the field. Both sound
    // setters share this.
    if (Value) FreeNotification(Value);
}

void TepSpeedButton::SetClickSound(TepWavePlayer* Value) { SetSound(clickSound_, Value); }

void TepSpeedButton::SetActiveSound(TepWavePlayer* Value) { SetSound(activeSound_, Value); }

void TepSpeedButton::SetLayout(TLayout Value) {
    layout_ = Value;
    XPaint();
}

void TepSpeedButton::SetNumGlyphs(int Value) {
    // A count outside 1 .. 4 is ignored silently.
    if (Value < SpeedButtons::kMinNumGlyphs || Value > SpeedButtons::kMaxNumGlyphs) return;
    numGlyphs_ = Value;
    XPaint();
}

void TepSpeedButton::SetGlyph(TBitmap* Value) {
    // Copies the picture, so the caller keeps its own bitmap.
    glyph_->Assign(Value);
    XPaint();
}

void TepSpeedButton::SetFrameWidth(int Value) {
    if (Value < 0 || Value > 255) return;
    frameWidth_ = Value;
    XPaint();
}

void TepSpeedButton::SetInnerColor(TColor Value) {
    innerColor_ = Value;
    XPaint();
}

void TepSpeedButton::SetOuterColor(TColor Value) {
    outerColor_ = Value;
    XPaint();
}

void TepSpeedButton::SetFlat(bool Value) {
    // Flat, Margin and Spacing skip the repaint when the value is unchanged.
    if (Value == flat_) return;
    flat_ = Value;
    XPaint();
}

void TepSpeedButton::SetMargin(int Value) {
    // -1 is the lowest value accepted and centres the layout. Lower values are ignored.
    if (Value == margin_ || Value < -1) return;
    margin_ = Value;
    XPaint();
}

void TepSpeedButton::SetSpacing(int Value) {
    if (Value == spacing_) return;
    spacing_ = Value;
    XPaint();
}

// ---------------------------------------------------------------------------
// Grouping, sounds, messages
// ---------------------------------------------------------------------------

void TepSpeedButton::Loaded() { TEffectGControl::Loaded(); }

void TepSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
    TEffectGControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == clickSound_) clickSound_ = nullptr;
    // The two slots are checked separately, so a player used for both is cleared from both.
    if (AComponent == activeSound_) activeSound_ = nullptr;
}

void TepSpeedButton::PlaySound(TepWavePlayer* Player) {
    // Does nothing for a null player or an empty wave.
    if (Player && !Player->Wave()->GetEmpty()) Player->Play();
}

void TepSpeedButton::Click() {
    // The sound starts before OnClick runs.
    PlaySound(clickSound_);
    TEffectGControl::Click();
}

void TepSpeedButton::ButtonPressed(TMessage& Message) {
    // Another family's grouped buttons broadcast the same message with
    // fields of their own: only speed buttons are listened to.
    auto* sender = reinterpret_cast<TControl*>(Message.LParam);
    // LParam carries the sending control. It is cast to a speed button only after the class check.
    if (!sender || !sender->InheritsFrom(&TepSpeedButton::ClassInfo)) return;
    // WParam carries the group index that the state machine compares with its own.
    press_->GroupMemberPressed(static_cast<int>(Message.WParam),
                               *static_cast<TepSpeedButton*>(sender)->press_);
}

bool TepSpeedButton::Inside(int X, int Y) const {
    return X >= 0 && X <= ClientWidth() && Y >= 0 && Y <= ClientHeight();
}

void TepSpeedButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_LBUTTONDBLCLK: {
            // The base handling may run handlers that free the button. DblClick is raised only if
            // the button survives and is held down.
            const TControlGuard alive(this);
            TEffectGControl::Dispatch(Message);
            if (alive.Alive() && Down()) DblClick();
            return;
        }
        case CM_ENABLEDCHANGED:
            TEffectGControl::Dispatch(Message);
            // Lets the tracker react to the new Enabled value before the repaint.
            press_->UpdateTracking();
            Repaint();
            return;
        case CM_BUTTONPRESSED:
            // Not passed to the base class.
            ButtonPressed(Message);
            return;
        case CM_DIALOGCHAR:
            // The base class sees the character only when it did not click this button.
            if (!press_->AcceleratorClick(Message)) TEffectGControl::Dispatch(Message);
            return;
        case CM_FONTCHANGED:
        case CM_TEXTCHANGED:
            TEffectGControl::Dispatch(Message);
            // A new caption or font moves the layout, so the face is redrawn.
            Repaint();
            return;
        case CM_MOUSEENTER:
            TEffectGControl::Dispatch(Message);
            // Runs after the base handling, so mouse-enter handlers run first.
            press_->MouseEntered();
            return;
        case CM_MOUSELEAVE:
            TEffectGControl::Dispatch(Message);
            press_->MouseLeft();
            return;
        default:
            TEffectGControl::Dispatch(Message);
    }
}

// Each after the class library's handling and its event, which may free
// the button.
void TepSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TControlGuard alive(this);
    TEffectGControl::MouseDown(Button, Shift, X, Y);
    if (alive.Alive()) press_->MouseDown(Button, X, Y);
}

void TepSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    const TControlGuard alive(this);
    TEffectGControl::MouseMove(Shift, X, Y);
    if (alive.Alive()) press_->MouseMove(X, Y);
}

void TepSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TControlGuard alive(this);
    TEffectGControl::MouseUp(Button, Shift, X, Y);
    if (alive.Alive()) press_->MouseUp(X, Y);
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

void TepSpeedButton::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const int w = Width(), h = Height();
    // Hot picks ActiveGradColor, otherwise GradColor.
    const TColor gradient = Hot() ? activeGradColor_ : gradColor_;

    // The face: the gradient blended halfway with the picture behind, or the
    // effects of PaintEffects.
    if (Transparent() && middleTransparent_ && gradEffect_) {
        // When no gradient fits, the face keeps whatever FaceBitmap already holds.
        if (GradientFits(gradKind_, w, h)) {
            TBitmap work;
            // Of the button's size; a very large button's is cut.
            const TSize size = WholeFaceSize(w, h);
            work.SetSize(size.cx, size.cy);
            work.Canvas()->Brush()->SetColor(Color());
            // Fills with Color so the gradient starts from the button colour.
            work.Canvas()->FillRect(TRect(0, 0, size.cx, size.cy));
            {
                TEffectBmp effect(work.Handle());
                effect.AddGradColor(gradient, gradKind_);
                effect.Draw(work.Canvas()->Handle(), 0, 0);
            }
            work.Changed();
            // Resized to FaceBitmap's size so the two bitmaps match for the halfway blend.
            work.SetSize(FaceBitmap->Width(), FaceBitmap->Height());
            TEffectBmp face(FaceBitmap->Handle());
            const TEffectBmp blend(work.Handle());
            face.MiddleBMP(&blend);
            // Drawn at FaceBitmap's origin so it lines up with the face.
            face.Draw(canvas->Handle(), FaceBitmap->Origin().X, FaceBitmap->Origin().Y);
            FaceBitmap->Changed();
        }
    } else {
        PaintEf();
    }

    // The state follows Enabled.
    press_->FollowEnabled();
    // Read after FollowEnabled, so a disabled button paints as disabled.
    const TButtonState state = State();
    const bool hot = Hot();

    // The edge.
    TRect r(0, 0, w, h);
    const bool down = IsDownState(state);
    // A flat button draws a 1-pixel edge only when held down (sunken), when hot and enabled
    // (raised), or in the designer.
    if (flat_) {
        if (down) {
            Frm3D(canvas, r, outerColor_, innerColor_, 1);
            // Shrinks r inside the edge so the checkerboard does not cover it.
            r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        } else if ((hot && state != bsDisabled) || ComponentState().Contains(csDesigning)) {
            Frm3D(canvas, r, innerColor_, outerColor_, 1);
        }
    } else if (down) {
        // With swapped colours the frameWidth_ edge looks sunken. A frameWidth_ of 0 draws no
        // edge.
        Frm3D(canvas, r, outerColor_, innerColor_, frameWidth_);
        r = TRect(r.Left + frameWidth_, r.Top + frameWidth_, r.Right - frameWidth_, r.Bottom - frameWidth_);
    } else {
        Frm3D(canvas, r, innerColor_, outerColor_, frameWidth_);
    }

    // A held-down button that the pointer is not over: a checkerboard.
    if (!Transparent() && !gradEffect_ && state == bsExclusive && !hot) {
        // Rebuilt each time so it follows the current Color and PatternColor.
        CreateBrushPattern();
        canvas->Brush()->SetBitmap(pattern_.get());
        canvas->FillRect(r);
        // Cleared so later fills on this canvas do not use the pattern.
        canvas->Brush()->SetBitmap(nullptr);
    }

    // Layout, glyph, caption.
    SetLayoutCoord();
    DrawGlyph();
    canvas->Brush()->SetStyle(bsClear);
    // ActiveTextColor applies only while hot.
    if (hot) canvas->Font()->SetColor(ActiveTextColor);
    canvas->TextOut(textX_, textY_, Caption());
}

void TepSpeedButton::PaintEffects() {
    if (!gradEffect_ && Transparent() && middleTransparent_) {
        // Without a gradient, a see-through middle tints the picture behind halfway toward Color.
        EffectBitmap->AddMiddleColor(Color());
    } else if (gradEffect_ && GradientFits(gradKind_, EffectBitmap->PixelWidth, EffectBitmap->PixelHeight)) {
        EffectBitmap->AddGradColor(Hot() ? activeGradColor_ : gradColor_, gradKind_);
    }
}

void TepSpeedButton::CreateBrushPattern() {
    TCanvas* canvas = pattern_->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(0, 0, 8, 8));
    // ColorToRGB turns system colours into plain RGB for SetPixels.
    const TColor pattern = ColorToRGB(PatternColor);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x % 2 == y % 2) canvas->SetPixels(x, y, pattern);
    pattern_->Changed();
}

void TepSpeedButton::SetLayoutCoord() {
    TCanvas* canvas = FaceBitmap->Canvas();
    const AnsiString caption = Caption();
    const int textW = canvas->TextWidth(caption);
    const int textH = canvas->TextHeight(caption);
    // The strip is split into numGlyphs_ cells. For example, 64 pixels with 4 cells gives cells 16
    // wide.
    const int glyphW = glyph_->Width() / numGlyphs_;
    CalcLCoord(layout_, TRect(0, 0, Width(), Height()), glyphW, glyph_->Height(), textW, textH, spacing_,
               margin_, textX_, textY_, glyphX_, glyphY_);
    // A down button shifts by 1 pixel only when an edge is drawn. For example, a caption at (10,5)
    // moves to (11,6).
    if (IsDownState(State()) && (frameWidth_ != 0 || flat_)) {
        ++textX_, ++textY_;
        ++glyphX_, ++glyphY_;
    }
}

void TepSpeedButton::DrawGlyph() {
    if (glyph_->Empty()) return;
    int cell;
    // The fourth cell is for down, but only with 4 cells. Hot uses the third when there are at
    // least 3 cells. Enabled uses the first. Disabled uses the last cell, so with 1 cell that is
    // the first again and with 2 cells the second.
    if (IsDownState(State()) && numGlyphs_ >= 4)
        cell = 3;
    else if (Hot() && numGlyphs_ >= 3)
        cell = 2;
    else if (Enabled())
        cell = 1;
    else
        cell = numGlyphs_;
    PaintGlyph(FaceBitmap->Canvas(), glyphX_, glyphY_, glyph_.get(), cell, numGlyphs_);
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------

void TepSpeedButton::Publish(TClassInfo& info) {
    using B = TepSpeedButton;
    TControlPublisher<B> p(info);
    p.Prop<&B::ActiveGradColor, &B::SetActiveGradColor>("ActiveGradColor").Type("TColor");
    p.Prop<&B::GradColor, &B::SetGradColor>("GradColor").Type("TColor");
    p.Prop<&B::GradEffect, &B::SetGradEffect>("GradEffect");
    p.Prop<&B::GradKind, &B::SetGradKind>("GradKind");
    p.Prop<&B::MiddleTransparent, &B::SetMiddleTransparent>("MiddleTransparent");
    p.Prop<&B::ClickSound, &B::SetClickSound>("ClickSound");
    p.Prop<&B::ActiveSound, &B::SetActiveSound>("ActiveSound");
    p.Field<&B::ActiveTextColor>("ActiveTextColor").Type("TColor");
    // The defaults for Layout, NumGlyphs, Flat, Margin and Spacing equal the fields' initial
    // values.
    p.Prop<&B::Layout, &B::SetLayout>("Layout").Type("TLayout").Default(blGlyphLeft);
    p.Prop<&B::NumGlyphs, &B::SetNumGlyphs>("NumGlyphs").Type("TNumGlyphs").Default(1);
    p.Prop<&B::Glyph, &B::SetGlyph>("Glyph");
    p.Prop<&B::FrameWidth, &B::SetFrameWidth>("FrameWidth").Type("Byte");
    p.Prop<&B::InnerColor, &B::SetInnerColor>("InnerColor").Type("TColor");
    p.Prop<&B::OuterColor, &B::SetOuterColor>("OuterColor").Type("TColor");
    p.Field<&B::PatternColor>("PatternColor").Type("TColor");
    p.Prop<&B::AllowAllUp, &B::SetAllowAllUp>("AllowAllUp").Default(false);
    p.Prop<&B::GroupIndex, &B::SetGroupIndex>("GroupIndex").Default(0);
    p.Prop<&B::Down, &B::SetDown>("Down").Default(false);
    p.Prop<&B::Flat, &B::SetFlat>("Flat").Default(false);
    p.Prop<&B::Margin, &B::SetMargin>("Margin").Default(-1);
    p.Prop<&B::Spacing, &B::SetSpacing>("Spacing").Default(4);
    // These control properties inherited from the base class are published unchanged.
    p.Color();
    p.Caption();
    p.Enabled();
    p.PopupMenu();
    p.Font();
    p.ParentFont();
    p.ParentShowHint();
    p.ShowHint();
    p.Visible();
    p.MouseEvents();
}
