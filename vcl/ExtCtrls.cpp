// Panel, image, paint box and timer (see ExtCtrls.h).
#include "vcl/ExtCtrls.h"

#include <algorithm>

#include "vcl/FormStreams.h"
#include "vcl/HiddenWindow.h"

const TClassInfo TCustomPanel::ClassInfo{"TCustomPanel", &TCustomControl::ClassInfo};
const TClassInfo TPanel::ClassInfo{"TPanel", &TCustomPanel::ClassInfo, VirtualCreate<TPanel>,
                                   &TPanel::Publish};
const TClassInfo TImage::ClassInfo{"TImage", &TGraphicControl::ClassInfo, VirtualCreate<TImage>,
                                   &TImage::Publish};
const TClassInfo TPaintBox::ClassInfo{"TPaintBox", &TGraphicControl::ClassInfo, VirtualCreate<TPaintBox>,
                                      &TPaintBox::Publish};
const TClassInfo TTimer::ClassInfo{"TTimer", &TComponent::ClassInfo, VirtualCreate<TTimer>, &TTimer::Publish};

namespace {

const TClassRegistration registration{&TPanel::ClassInfo, &TImage::ClassInfo, &TPaintBox::ClassInfo,
                                      &TTimer::ClassInfo};

// A real panel's bevels and border are a few pixels wide; a form stating
// more than MaxFrameWidth is refused.
const bool ranges = [] {
    // Both properties share the range 0 to MaxFrameWidth. The lambda runs once during static
    // initialisation; the ranges flag exists only to trigger it.
    for (const char* name : {"BevelWidth", "BorderWidth"})
        RegisterIntegerRange(&TCustomPanel::ClassInfo, name, 0, TCustomPanel::MaxFrameWidth);
    return true;
}();

const TEnumInfo bevelCutInfo{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};

// Each timer has its own window, so one fixed timer id per window is enough.
const UINT_PTR kTimerId = 1;

}  // namespace

const TEnumInfo& EnumInfoOf(TBevelCut) { return bevelCutInfo; }

// Frame3D draws Width nested one-pixel frames and shrinks Rect by Width on every side. For
// example, (0,0,10,10) with Width 2 becomes (2,2,8,8).
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    Canvas->Pen()->SetWidth(1);
    // Right and Bottom are exclusive, so they move onto the last pixel column and row while
    // drawing.
    Rect.Bottom -= 1;
    Rect.Right -= 1;
    for (; Width > 0; --Width) {
        Canvas->Pen()->SetColor(TopColor);
        Canvas->Polyline(
            {TPoint(Rect.Left, Rect.Bottom), TPoint(Rect.Left, Rect.Top), TPoint(Rect.Right, Rect.Top)});
        Canvas->Pen()->SetColor(BottomColor);
        // The end point is Left - 1 because a polyline leaves out its last pixel. This way the
        // bottom edge reaches the left column.
        Canvas->Polyline({TPoint(Rect.Right, Rect.Top), TPoint(Rect.Right, Rect.Bottom),
                          TPoint(Rect.Left - 1, Rect.Bottom)});
        Rect = TRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    }
    // This restores the exclusive edges of the inner rectangle.
    Rect.Bottom += 1;
    Rect.Right += 1;
}

// ---------------------------------------------------------------------------
// TCustomPanel
// ---------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                  csDoubleClicks, csReplicatable});
    // The default panel is 185 by 41 pixels, with the button face colour.
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

// Bevel and border settings change the inset that AlignControls uses, so child controls are
// realigned before the repaint.
void TCustomPanel::Changed() {
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    alignment_ = Value;
    // Alignment affects only how the caption is drawn, so no realign is needed.
    Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
    bevelInner_ = Value;
    Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
    bevelOuter_ = Value;
    Changed();
}

void TCustomPanel::SetBevelWidth(int Value) {
    // The bevel width is kept between 1 and MaxFrameWidth. A streamed 0 passes the registered
    // range but becomes 1 here. The border width may be 0.
    bevelWidth_ = std::max(std::min(Value, MaxFrameWidth), 1);
    Changed();
}

void TCustomPanel::SetBorderWidth(int Value) {
    borderWidth_ = std::max(std::min(Value, MaxFrameWidth), 0);
    Changed();
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& Rect) {
    // The inset matches what Paint draws: outer bevel, border, inner bevel. A bevel set to bvNone
    // adds nothing. For example, two bevels of width 2 and a border of 3 give 7.
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    Rect = TRect(Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset);
    TCustomControl::AlignControls(AControl, Rect);
}

void TCustomPanel::Paint() {
    // The table is indexed by alignment_ in the order left, right, centre.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* canvas = Canvas();
    // A lowered bevel puts the shadow on the top and left edges and the highlight on the bottom
    // and right. Any other style reverses this.
    auto bevelColors = [](TPanelBevel bevel, TColor& top, TColor& bottom) {
        top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
        bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
    };
    TRect r = ClientRect();
    TColor top;
    TColor bottom;
    if (bevelOuter_ != bvNone) {
        bevelColors(bevelOuter_, top, bottom);
        Frame3D(canvas, r, top, bottom, bevelWidth_);
    }
    // The border is drawn in the panel's own colour between the two bevels. With a width of 0 it
    // draws nothing and leaves r as it was.
    Frame3D(canvas, r, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) {
        bevelColors(bevelInner_, top, bottom);
        Frame3D(canvas, r, top, bottom, bevelWidth_);
    }
    // The interior left after the frames is filled, then the brush is cleared so the caption draws
    // without a background box.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    canvas->Brush()->SetStyle(bsClear);
    canvas->SetFont(Font());
    int fontHeight = canvas->TextHeight("W");
    RECT text = r;
    // The caption line is centred by hand; DT_VCENTER has no effect without DT_SINGLELINE. For
    // example, r from 2 to 39 with a 13-pixel font gives a top of 14 and a bottom of 27.
    text.top = (r.Top + r.Bottom - fontHeight) / 2;
    text.bottom = text.top + fontHeight;
    AnsiString caption = Caption();
    DrawTextA(Canvas()->Handle(), caption.c_str(), -1, &text,
              DT_EXPANDTABS | DT_VCENTER | alignments[alignment_]);
}

void TCustomPanel::Dispatch(TMessage& Message) {
    // A caption change only needs a repaint, and the message is not passed on.
    if (Message.Msg == CM_TEXTCHANGED) {
        Invalidate();
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TPanel::Publish(TClassInfo& info) {
    TControlPublisher<TPanel> p(info);
    p.Align();
    p.Prop<&TPanel::Alignment, &TPanel::SetAlignment>("Alignment").Default(taCenter);
    p.Anchors();
    p.Prop<&TPanel::BevelInner, &TPanel::SetBevelInner>("BevelInner").Type("TPanelBevel").Default(bvNone);
    p.Prop<&TPanel::BevelOuter, &TPanel::SetBevelOuter>("BevelOuter").Type("TPanelBevel").Default(bvRaised);
    p.Prop<&TPanel::BevelWidth, &TPanel::SetBevelWidth>("BevelWidth").Type("TBevelWidth").Default(1);
    p.Prop<&TPanel::BorderWidth, &TPanel::SetBorderWidth>("BorderWidth").Type("TBorderWidth").Default(0);
    p.Caption();
    p.Color(clBtnFace);
    p.Constraints();
    p.DragCursor();
    p.DragKind();
    p.DragMode();
    p.Enabled();
    p.Font();
    // The panel sets its own clBtnFace colour, so ParentColor defaults to false.
    p.ParentColor().Default(false);
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.TabOrder();
    p.TabStop();
    p.Visible();
    p.MouseEvents();
    p.OnContextPopup();
    p.DragEvents();
    p.OnEndDock();
    p.OnStartDock();
    p.OnEnter();
    p.OnExit();
}

// ---------------------------------------------------------------------------
// TImage
// ---------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {
    SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
    // Every change to the picture reaches PictureChanged, which recomputes csOpaque and repaints.
    picture_->OnChange = TNotifyEvent::Of<&TImage::PictureChanged>(this);
    SetBounds(0, 0, 105, 105);
}

// picture_ is destroyed after this body runs. Clearing OnChange first stops that destruction from
// calling back into a TImage that is already being torn down.
TImage::~TImage() { picture_->OnChange = nullptr; }

void TImage::SetCenter(bool Value) {
    // Setting the same value returns early, so nothing is recomputed or repainted.
    if (center_ == Value) return;
    center_ = Value;
    PictureChanged(this);
}

void TImage::SetStretch(bool Value) {
    if (stretch_ == Value) return;
    stretch_ = Value;
    PictureChanged(this);
}

void TImage::SetTransparent(bool Value) {
    if (transparent_ == Value) return;
    transparent_ = Value;
    PictureChanged(this);
}

// The image covers its area only with an opaque picture that fills it.
void TImage::PictureChanged(TObject*) {
    TGraphic* graphic = picture_->Graphic();
    bool opaque = false;
    if (graphic) {
        // Icons are left out, so the Transparent setting is never applied to them.
        if (!dynamic_cast<TIcon*>(graphic)) graphic->SetTransparent(transparent_);
        // Without Stretch, a 100×100 opaque bitmap in a 105×105 image leaves a gap, so the image
        // is not opaque. With Stretch, the same bitmap covers the whole area.
        opaque = !graphic->Transparent() &&
                 (stretch_ || (graphic->Width() >= Width() && graphic->Height() >= Height()));
    }
    if (opaque)
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    else
        SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    Invalidate();
}

TRect TImage::DestRect() const {
    if (stretch_) return ClientRect();
    int w = picture_->Width();
    int h = picture_->Height();
    // For a 105-wide image and a 50-wide picture, the left edge is 27. A picture wider than the
    // control gets a negative offset and is cut off on both sides.
    if (center_) return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
    return TRect(0, 0, w, h);
}

void TImage::Paint() {
    // Unless Stretch is set, DestRect has the picture's own size, so StretchDraw does not scale
    // it.
    if (TGraphic* graphic = picture_->Graphic()) Canvas()->StretchDraw(DestRect(), graphic);
}

void TImage::Publish(TClassInfo& info) {
    TControlPublisher<TImage> p(info);
    p.Align();
    p.Prop<&TImage::Center, &TImage::SetCenter>("Center").Default(false);
    p.Enabled();
    p.ParentShowHint();
    p.Prop<&TImage::Picture, &TImage::SetPicture>("Picture");
    p.ShowHint();
    p.Prop<&TImage::Stretch, &TImage::SetStretch>("Stretch").Default(false);
    p.Prop<&TImage::Transparent, &TImage::SetTransparent>("Transparent").Default(false);
    p.Visible();
    p.MouseEvents();
}

// ---------------------------------------------------------------------------
// TPaintBox
// ---------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    // The font and brush colour are set before OnPaint, so the handler draws with the control's
    // Font and Color.
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetColor(Color());
    if (OnPaint) OnPaint(this);
}

void TPaintBox::Publish(TClassInfo& info) {
    TControlPublisher<TPaintBox> p(info);
    p.Align();
    p.Color();
    p.Font();
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.ShowHint();
    p.Visible();
    p.MouseEvents();
    // OnPaint is published as a plain field, with no setter.
    p.Field<&TPaintBox::OnPaint>("OnPaint");
}

// ---------------------------------------------------------------------------
// TTimer
// ---------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    // A timer that never ran has no window and no timer to kill.
    if (!window_) return;
    KillTimer(window_, kTimerId);
    DeallocateHWnd(window_);
}

// The window is made for the first timer that runs: a timer that never
// runs (one being designed, say, where there may be no display) has none.
void TTimer::UpdateTimer() {
    // The old timer is always killed first, so a timer that no longer meets the conditions stops.
    // When it restarts, its countdown starts again with the new interval.
    if (window_) KillTimer(window_, kTimerId);
    // A zero interval, a disabled timer, a missing handler or design state leaves the timer
    // stopped. The window is kept for a later restart.
    if (interval_ != 0 && enabled_ && onTimer_ && !ComponentState().Contains(csDesigning)) {
        if (!window_) window_ = AllocateHWnd(TWndMethod::Of<&TTimer::WndProc>(this));
        // SetTimer returns 0 when no timer can be made; that is reported as an out-of-resources
        // error.
        if (!SetTimer(window_, kTimerId, interval_, nullptr))
            RaiseOutOfResources("SetTimer", "Not enough timers available");
    }
}

void TTimer::SetEnabled(bool Value) {
    enabled_ = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
    interval_ = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    onTimer_ = Value;
    UpdateTimer();
}

void TTimer::Timer() {
    if (onTimer_) onTimer_(this);
}

void TTimer::WndProc(TMessage& Message) {
    if (Message.Msg == WM_TIMER) {
        // OnTimer may free this timer: nothing of it is touched afterwards.
        Timer();
        return;
    }
    // Messages other than WM_TIMER get the hidden window's default handling.
    DefaultHandling(window_, Message);
}

void TTimer::Publish(TClassInfo& info) {
    TPublisher<TTimer> p(info);
    // These defaults match the fields' initial values: enabled, and a 1000 ms interval.
    p.Prop<&TTimer::Enabled, &TTimer::SetEnabled>("Enabled").Default(true);
    p.Prop<&TTimer::Interval, &TTimer::SetInterval>("Interval").Default(1000u);
    p.Prop<&TTimer::OnTimer, &TTimer::SetOnTimer>("OnTimer");
}
