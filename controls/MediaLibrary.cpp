// The shared picture holder and the small media controls (see MediaLibrary.h).
#include "controls/MediaLibrary.h"

#include <memory>

#include <algorithm>

#include "vcl/FormStreams.h"
#include "vcl/HandleOwners.h"

// Each entry gives the stream name, the parent class's entry and, for classes a form can create,
// the factory and the publisher. TepCustomMediaPanel's entry has only a name and a parent.
const TClassInfo TepBitmap::ClassInfo{"TepBitmap", &TComponent::ClassInfo, VirtualCreate<TepBitmap>,
                                      &TepBitmap::Publish};
const TClassInfo TepCustomMediaPanel::ClassInfo{"TepCustomMediaPanel", &TCustomPanel::ClassInfo};
const TClassInfo TepMediaPanel::ClassInfo{"TepMediaPanel", &TepCustomMediaPanel::ClassInfo,
                                          VirtualCreate<TepMediaPanel>, &TepMediaPanel::Publish};
const TClassInfo TepMediaBevel::ClassInfo{"TepMediaBevel", &TGraphicControl::ClassInfo,
                                          VirtualCreate<TepMediaBevel>, &TepMediaBevel::Publish};
const TClassInfo TepTracker::ClassInfo{"TepTracker", &TCustomControl::ClassInfo, VirtualCreate<TepTracker>,
                                       &TepTracker::Publish};
const TClassInfo TepMorphing::ClassInfo{"TepMorphing", &TCustomControl::ClassInfo, VirtualCreate<TepMorphing>,
                                        &TepMorphing::Publish};

// The names are listed in enum order, so index 0 is mdForward and index 1 is mdBackward.
const TEnumInfo& EnumInfoOf(TDirect) {
    static const TEnumInfo info{"TDirect", {"mdForward", "mdBackward"}};
    return info;
}

namespace {

// Registers the five classes that have factories. TepCustomMediaPanel is not registered.
const TClassRegistration registration{&TepBitmap::ClassInfo, &TepMediaPanel::ClassInfo,
                                      &TepMediaBevel::ClassInfo, &TepTracker::ClassInfo,
                                      &TepMorphing::ClassInfo};

// Each pixel of a bevel's width is a ring of lines: a form stating more is
// refused.
const bool ranges = [] {
    // This is the same range that TepMediaBevel::SetBevelWidth clamps to, so streamed and coded
    // values obey one limit.
    RegisterIntegerRange(&TepMediaBevel::ClassInfo, "BevelWidth", 0, MaxMediaBevelWidth);
    return true;
}();

void Line(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

}  // namespace

// ---------------------------------------------------------------------------
// TepBitmap
// ---------------------------------------------------------------------------

TepBitmap::TepBitmap(TComponent* AOwner) : TComponent(AOwner), bitmap_(std::make_unique<TPicture>()) {}

// A streamed picture goes through SetBitmap into the picture the holder owns, so the pointer
// handed in is never stored.
void TepBitmap::Publish(TClassInfo& info) {
    TPublisher<TepBitmap> p(info);
    p.Prop<&TepBitmap::Bitmap, &TepBitmap::SetBitmap>("Bitmap");
}

// ---------------------------------------------------------------------------
// Bevels and panels
// ---------------------------------------------------------------------------

void DrawMediaBevel(TCanvas* Canvas, int Width, int Height, int BevelWidth, TColor InnerColor,
                    TColor OuterColor) {
    // Ring i draws its top row at y = i, its bottom row at Height - i - 1, its left column at x =
    // i and its right column at Width - i - 1. The outer lines are drawn last, so they take the
    // bottom-left and top-right corner pixels. With Width 10 and BevelWidth 2, ring 1's right
    // column is at x = 8. A BevelWidth of 0 or less draws nothing.
    for (int i = 0; i < BevelWidth; ++i) {
        Canvas->Pen()->SetColor(InnerColor);
        Line(Canvas, i, i, Width - i, i);
        Line(Canvas, i, i, i, Height - i);
        Canvas->Pen()->SetColor(OuterColor);
        Line(Canvas, i, Height - i - 1, Width - i, Height - i - 1);
        Line(Canvas, Width - i - 1, i, Width - i - 1, Height - i - 1);
    }
}

TepCustomMediaPanel::TepCustomMediaPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}

// FreeNotification makes Notification clear the pointer when the holder is destroyed. Passing
// nullptr just drops the wallpaper.
void TepCustomMediaPanel::SetWallpaper(TepBitmap* Value) {
    wallpaper_ = Value;
    if (Value) FreeNotification(Value);
    Invalidate();
}

void TepCustomMediaPanel::SetInner(TColor Value) {
    innerColor_ = Value;
    Invalidate();
}

void TepCustomMediaPanel::SetOuter(TColor Value) {
    outerColor_ = Value;
    Invalidate();
}

// Clearing the pointer on opRemove keeps Paint from reaching a holder that has been destroyed.
void TepCustomMediaPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == wallpaper_) wallpaper_ = nullptr;
}

// The inset is BorderWidth, plus BevelWidth for each of the outer and inner bevels that is not
// bvNone. With BorderWidth 2, BevelWidth 1, both bevels set and a 100x50 client, the result is (4,
// 4, 96, 46).
TRect TepCustomMediaPanel::WallpaperRect() const {
    int b = BorderWidth();
    if (BevelOuter() != bvNone) b += BevelWidth();
    if (BevelInner() != bvNone) b += BevelWidth();
    const TRect client = ClientRect();
    return TRect(client.Left + b, client.Top + b, client.Right - b, client.Bottom - b);
}

void TepCustomMediaPanel::Paint() {
    TCanvas* canvas = Canvas();
    // The rings span the whole control and use the class library's BevelWidth with this panel's
    // two colours.
    DrawMediaBevel(canvas, Width(), Height(), BevelWidth(), innerColor_, outerColor_);
    TGraphic* tile = wallpaper_ ? wallpaper_->Bitmap()->Graphic() : nullptr;
    // With no holder, or a tile of zero width or height, only the bevels are painted. This check
    // also keeps the tile-count divisions below from dividing by zero.
    if (!tile || tile->Width() == 0 || tile->Height() == 0) return;
    const TRect inner = WallpaperRect();
    const int b = BorderWidth();
    HDC dc = canvas->Handle();
    // The clip set below is undone when `saved` goes out of scope.
    const TSavedDC saved(dc);
    // The tiles stay inside the bevels.
    IntersectClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
    // The counts run inclusively, so one extra column and row of tiles covers the remainder, and
    // the clip trims the overflow. For example, client width 100, BorderWidth 4 and tile width 30
    // give 92 / 30 = 3, so four columns are drawn from x = 4, and the last one is cut at 96.
    for (int i = 0; i <= (ClientWidth() - 2 * b) / tile->Width(); ++i)
        for (int j = 0; j <= (ClientHeight() - 2 * b) / tile->Height(); ++j)
            canvas->Draw(inner.Left + i * tile->Width(), inner.Top + j * tile->Height(), tile);
}

// Only TepMediaPanel publishes; the custom base class exposes nothing to the form stream.
void TepMediaPanel::Publish(TClassInfo& info) {
    TControlPublisher<TepMediaPanel> p(info);
    p.Align();
    p.Prop<&TepMediaPanel::BevelWidth, &TepMediaPanel::SetBevelWidth>("BevelWidth").Default(1);
    p.Prop<&TepMediaPanel::BorderWidth, &TepMediaPanel::SetBorderWidth>("BorderWidth").Default(0);
    p.Prop<&TepMediaPanel::Wallpaper, &TepMediaPanel::SetWallpaper>("Wallpaper");
    p.Prop<&TepMediaPanel::InnerColor, &TepMediaPanel::SetInner>("InnerColor").Type("TColor");
    p.Prop<&TepMediaPanel::OuterColor, &TepMediaPanel::SetOuter>("OuterColor").Type("TColor");
}

// Keeps the current position and gives a default 50x50 size.
TepMediaBevel::TepMediaBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(Left(), Top(), 50, 50);
}

void TepMediaBevel::SetBevelWidth(int Value) {
    // For example, -3 becomes 0 and 300 becomes MaxMediaBevelWidth.
    bevelWidth_ = std::max(0, std::min(Value, MaxMediaBevelWidth));
    Invalidate();
}

void TepMediaBevel::SetInner(TColor Value) {
    innerColor_ = Value;
    Invalidate();
}

void TepMediaBevel::SetOuter(TColor Value) {
    outerColor_ = Value;
    Invalidate();
}

// Only the rings are drawn; the inside is never filled.
void TepMediaBevel::Paint() {
    DrawMediaBevel(Canvas(), Width(), Height(), bevelWidth_, innerColor_, outerColor_);
}

void TepMediaBevel::Publish(TClassInfo& info) {
    TControlPublisher<TepMediaBevel> p(info);
    p.Align();
    p.Prop<&TepMediaBevel::BevelWidth, &TepMediaBevel::SetBevelWidth>("BevelWidth");
    p.Prop<&TepMediaBevel::InnerColor, &TepMediaBevel::SetInner>("InnerColor").Type("TColor");
    p.Prop<&TepMediaBevel::OuterColor, &TepMediaBevel::SetOuter>("OuterColor").Type("TColor");
}

// ---------------------------------------------------------------------------
// TepTracker
// ---------------------------------------------------------------------------

TepTracker::TepTracker(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(Left(), Top(), 30, 30); }

// Enter and leave messages end here and never reach TCustomControl::Dispatch. If an event is
// unset, the message is simply dropped.
void TepTracker::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_MOUSEENTER:
            if (OnMouseEnter) OnMouseEnter(this);
            return;
        case CM_MOUSELEAVE:
            if (OnMouseLeave) OnMouseLeave(this);
            return;
        default:
            TCustomControl::Dispatch(Message);
    }
}

void TepTracker::Publish(TClassInfo& info) {
    TControlPublisher<TepTracker> p(info);
    p.Align();
    p.Color();
    p.Field<&TepTracker::OnMouseLeave>("OnMouseLeave");
    p.Field<&TepTracker::OnMouseEnter>("OnMouseEnter");
}

// ---------------------------------------------------------------------------
// TepMorphing
// ---------------------------------------------------------------------------

TepMorphing::TepMorphing(TComponent* AOwner)
    : TCustomControl(AOwner),
      dest_(std::make_unique<TBitmap>()),
      source_(std::make_unique<TBitmap>()),
      timer_(new TTimer(this)) {
    SetBounds(Left(), Top(), 100, 100);
    // csOpaque declares that the control covers its own area, so Paint draws the bitmaps directly
    // without a background.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    // The timer stays idle until Morphing starts a fade. Each tick of 50 ms advances the fade by
    // FadeStep.
    timer_->SetEnabled(false);
    timer_->SetInterval(50);
    timer_->SetOnTimer(TNotifyEvent::Of<&TepMorphing::Tick>(this));
}

void TepMorphing::SetDest(TBitmap* Value) {
    // Assign fills the bitmap the control owns, so the caller keeps ownership of Value.
    dest_->Assign(Value);
    Invalidate();
}

void TepMorphing::SetSource(TBitmap* Value) {
    source_->Assign(Value);
    Invalidate();
}

// A call during a fade restarts it from 0. With Step 20, FadeStep is 0.05, so the fade takes
// twenty ticks, about one second.
void TepMorphing::Morphing() {
    FadeAmount = 0;
    FadeStep = FloatDiv(1.0, Step);
    timer_->SetEnabled(true);
}

// Each tick advances the fade and repaints. Once the fade reaches 1, the timer stops, so Paint
// then shows the end bitmap.
void TepMorphing::Tick(TObject*) {
    FadeAmount += FadeStep;
    if (FadeAmount >= 1) {
        FadeAmount = 1;  // twenty additions of 0.05 pass 1
        timer_->SetEnabled(false);
    }
    Invalidate();
}

void TepMorphing::Paint() {
    // mdBackward swaps the ends, fading Dest into Source.
    TBitmap* from = Direct == mdForward ? source_.get() : dest_.get();
    TBitmap* to = Direct == mdForward ? dest_.get() : source_.get();
    TBitmap* shown = FadeAmount >= 1 ? to : from;
    // A blend is made only strictly between 0 and 1, and only when both bitmaps have content. If
    // either is empty mid-fade, the code falls through and draws `shown`, which is still the start
    // bitmap.
    if (FadeAmount > 0 && FadeAmount < 1 && !from->Empty() && !to->Empty()) {
        TEffectBmp faded(from->Handle());
        const TEffectBmp target(to->Handle());
        faded.Morph(&target, FadeAmount);  // bitmaps of different sizes stay un-faded
        faded.Draw(Canvas()->Handle(), 0, 0);
        return;
    }
    // When the bitmap to show is empty, nothing is drawn.
    if (!shown->Empty()) Canvas()->Draw(0, 0, shown);
}

void TepMorphing::Publish(TClassInfo& info) {
    TPublisher<TepMorphing> p(info);
    p.Prop<&TepMorphing::Dest, &TepMorphing::SetDest>("Dest");
    p.Field<&TepMorphing::Direct>("Direct");
    p.Prop<&TepMorphing::Source, &TepMorphing::SetSource>("Source");
    // The stream type Byte matches Step's uint8_t range of 0 to 255.
    p.Field<&TepMorphing::Step>("Step").Type("Byte");
}
