// The bitmap slider and its thumb window.
#include "controls/BitmapSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "controls/ParentImage.h"
#include "controls/TransparentDrawing.h"

// VirtualCreate lets the class library create each class from its class info. The slider also adds
// Publish, which lists its stored properties.
const TClassInfo TSliderThumb::ClassInfo{"TSliderThumb", &TCustomControl::ClassInfo,
                                         VirtualCreate<TSliderThumb>};
const TClassInfo TepBMPSlider::ClassInfo{"TepBMPSlider", &TEffectCControl::ClassInfo,
                                         VirtualCreate<TepBMPSlider>, &TepBMPSlider::Publish};

const TEnumInfo& EnumInfoOf(TSliderOrientation) {
    static const TEnumInfo info{"TSliderOrientation", {"soHorizontal", "soVertical"}};
    return info;
}
const TEnumInfo& EnumInfoOf(TSliderOption) {
    static const TEnumInfo info{"TSliderOption", {"soShowFocus", "soShowPoints", "soSmooth"}};
    return info;
}
const TEnumInfo& EnumInfoOf(TSliderImage) {
    static const TEnumInfo info{"TSliderImage", {"siHThumb", "siHRuler", "siVThumb", "siVRuler"}};
    return info;
}
const TEnumInfo& EnumInfoOf(TJumpMode) {
    static const TEnumInfo info{"TJumpMode", {"jmNone", "jmHome", "jmEnd", "jmNext", "jmPrior"}};
    return info;
}

namespace {

// Registers the slider class when the program starts.
const TClassRegistration registration{&TepBMPSlider::ClassInfo};

// The gap, in pixels, between the control's edges and the ruler and thumb along both axes. The
// value arithmetic below subtracts it again.
constexpr int kMargin = 6;
// The timer that repeats jumps while the mouse is held beside the thumb, and its interval.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatMs = 400;

bool Designing(const TComponent* component) { return component->ComponentState().Contains(csDesigning); }

// Nearest integer, halves to even, kept within int.
int RoundEven(double x) {
    // nearbyint uses the current rounding mode, which by default sends halves to even: 2.5 gives 2
    // and 3.5 gives 4. The limits are checked before the cast because converting an out-of-range
    // double to int is undefined.
    x = std::nearbyint(x);
    if (x > INT32_MAX) return INT32_MAX;
    if (x < INT32_MIN) return INT32_MIN;
    return static_cast<int>(x);
}

// Used where a 64-bit sum, such as the minimum plus the increment, could leave the int range.
int ClampToInt(int64_t v) {
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// TSliderThumb
// ---------------------------------------------------------------------------

TSliderThumb::TSliderThumb(TComponent* AOwner)
    : TCustomControl(AOwner), bitmap_(std::make_unique<TBitmap>()) {
    // Mouse capture keeps move and release events coming to the thumb while it is dragged, even
    // outside it.
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
}

void TSliderThumb::SetBitmap(TBitmap* Value) {
    // Assign copies the pixels; assigning the bitmap to itself is skipped.
    if (Value != bitmap_.get()) bitmap_->Assign(Value);
    AdjustBounds();
    Invalidate();
}

void TSliderThumb::SetDown(bool Value) {
    down_ = Value;
    Invalidate();
}

void TSliderThumb::SetNumStates(int Value) {
    // Only one or two states are accepted; any other value is ignored.
    if (Value < 1 || Value > 2 || Value == numStates_) return;
    numStates_ = Value;
    AdjustBounds();
    Invalidate();
}

void TSliderThumb::SetTransparent(bool Value) {
    transparent_ = Value;
    AdjustBounds();
}

void TSliderThumb::AdjustBounds() {
    if (bitmap_->Empty() || bitmap_->Width() <= 0 || bitmap_->Height() <= 0) return;
    // The states sit side by side in the bitmap, so a 40-pixel-wide picture with 2 states gives a
    // 20-pixel-wide thumb.
    SetBounds(Left(), Top(), bitmap_->Width() / numStates_, bitmap_->Height());
    // Without a window the region waits for CreateWnd.
    if (HandleAllocated()) ApplyRegion();
}

void TSliderThumb::ApplyRegion() {
    if (!transparent_ || bitmap_->Empty() || Width() <= 0) {
        // Back to a rectangular window; the system frees the old region.
        if (hasRegion_) SetWindowRgn(Handle(), nullptr, TRUE);
        hasRegion_ = false;
        return;
    }
    // The first state's picture decides the shape.
    TBitmap state;
    // Only the first state is copied into its own bitmap, so the mask scanner reads just that
    // frame; its black pixels become the window's shape.
    state.SetSize(Width(), Height());
    state.Canvas()->CopyRect(TRect(0, 0, Width(), Height()), bitmap_->Canvas(),
                             TRect(0, 0, Width(), Height()));
    std::vector<uint8_t> data;
    int32_t size = CreateRFromBmp(&state, data);
    // If any step fails, the window keeps the region it had before.
    if (size <= 0) return;
    HRGN region =
        ExtCreateRegion(nullptr, static_cast<DWORD>(size), reinterpret_cast<const RGNDATA*>(data.data()));
    if (!region) return;
    // The region is the window's from here on.
    if (SetWindowRgn(Handle(), region, TRUE))
        hasRegion_ = true;
    else
        DeleteObject(region);
}

void TSliderThumb::CreateWnd() {
    TCustomControl::CreateWnd();
    // A new window starts without a region, so the flag is reset and the region is built again.
    hasRegion_ = false;
    if (transparent_) ApplyRegion();
}

void TSliderThumb::Paint() {
    // With one state, the pressed flag does not change the picture.
    if (numStates_ == 2)
        PaintGlyph(Canvas(), 0, 0, bitmap_.get(), down_ ? 2 : 1, 2);
    else
        PaintGlyph(Canvas(), 0, 0, bitmap_.get(), 1, 1);
}

// ---------------------------------------------------------------------------
// TepBMPSlider
// ---------------------------------------------------------------------------

TepBMPSlider::TepBMPSlider(TComponent* AOwner) : TEffectCControl(AOwner) {
    // While this flag is set, SetImage does not lay out again for each of the four images;
    // CreateElements lays out once at the end.
    constructing_ = true;
    SetBounds(Left(), Top(), 140, 40);
    SetTabStop(true);
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque});
    CreateElements();
    constructing_ = false;
    focusInnerColor_ = clBtnHighlight;
    focusOuterColor_ = clBtnShadow;
}

TepBMPSlider::~TepBMPSlider() {
    // The timer belongs to the window, so it can only be killed while the handle exists.
    if (timerRunning_ && HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
}

void TepBMPSlider::CreateElements() {
    ruler_ = std::make_unique<TBitmap>();
    for (auto& image : images_) image = std::make_unique<TBitmap>();
    // The slider owns the thumb and is its parent, so the thumb's mouse events reach the three
    // handlers below.
    thumb_ = new TSliderThumb(this);
    thumb_->SetParent(this);
    thumb_->OnMouseDown = TMouseEvent::Of<&TepBMPSlider::ThumbMouseDown>(this);
    thumb_->OnMouseMove = TMouseMoveEvent::Of<&TepBMPSlider::ThumbMouseMove>(this);
    thumb_->OnMouseUp = TMouseEvent::Of<&TepBMPSlider::ThumbMouseUp>(this);
    // Clearing every image also resets the user-image flags and gives the thumb its current
    // (empty) picture.
    for (int i = siHThumb; i <= siVRuler; ++i) SetImage(static_cast<TSliderImage>(i), nullptr);
    AdjustElements();
}

// --- Setters ---------------------------------------------------------------

void TepBMPSlider::SetPointsColor(TColor Value) {
    pointsColor_ = Value;
    Invalidate();
}

void TepBMPSlider::SetEdgeSize(int Value) {
    TBitmap* source = orientation_ == soHorizontal ? images_[siHRuler].get() : images_[siVRuler].get();
    const int length = orientation_ == soHorizontal ? source->Width() : source->Height();
    // Both edges must fit inside the ruler image of the current orientation. For example, a
    // 20-pixel ruler allows at most 9. While that image is empty, every value is refused.
    if (Value < 0 || 2 * Value >= length || Value == edgeSize_) return;
    edgeSize_ = Value;
    ImageChanged();
}

void TepBMPSlider::SetOrientation(TSliderOrientation Value) {
    // There is no equality check, so setting the same orientation still rebuilds the layout.
    orientation_ = Value;
    thumb_->SetBitmap(images_[Value == soHorizontal ? siHThumb : siVThumb].get());
    ImageChanged();
}

void TepBMPSlider::SetOptions(TSliderOptions Value) {
    if (Value == options_) return;
    options_ = Value;
    Invalidate();
}

void TepBMPSlider::SetIncrement(int Value) {
    if (Value <= 0 || Value == increment_) return;
    increment_ = Value;
    // Setting the value again clamps it and moves the thumb to the new grid.
    if (!Loading()) SetValue(value_);
    Invalidate();
}

// While a stream is read the range is stored as it comes, so that the
// order of MinValue and MaxValue in the stream does not matter; Loaded
// puts it right.
void TepBMPSlider::SetMinValue(int Value) {
    // Outside loading, the range keeps at least one increment, computed in 64 bits. For example,
    // with maximum 100 and increment 10, a minimum of 91 is refused and 90 is accepted.
    if (!Loading() && (Value == minValue_ || int64_t(Value) > int64_t(maxValue_) - increment_)) return;
    minValue_ = Value;
    if (options_.Contains(soShowPoints)) Invalidate();
}

void TepBMPSlider::SetMaxValue(int Value) {
    if (!Loading() && (Value == maxValue_ || int64_t(Value) < int64_t(minValue_) + increment_)) return;
    maxValue_ = Value;
    if (options_.Contains(soShowPoints)) Invalidate();
}

void TepBMPSlider::SetValue(int Value) {
    if (Loading()) {
        value_ = Value;
        return;
    }
    // The value is clamped first, so any int is accepted.
    Value = std::max(std::min(Value, maxValue_), minValue_);
    const bool changed = Value != value_;
    value_ = Value;
    // The thumb is placed even when the value is unchanged, so SetValue also keeps the thumb in
    // step after a layout.
    SetThumbOffset(GetOffsetByValue(Value));
    if (changed && OnChange) OnChange(this);
}

void TepBMPSlider::Loaded() {
    TEffectCControl::Loaded();
    // For example, minimum 50, maximum 40 and increment 10 give a maximum of 60.
    if (int64_t(maxValue_) < int64_t(minValue_) + increment_)
        maxValue_ = ClampToInt(int64_t(minValue_) + increment_);
    // Placed directly: loading raises no OnChange.
    value_ = std::max(std::min(value_, maxValue_), minValue_);
    for (int i = siHThumb; i <= siVRuler; ++i) {
        auto index = static_cast<TSliderImage>(i);
        // Images read from the stream are applied again so the thumb gets its picture. An image
        // that arrived empty loses its user flag.
        if (userImages_.Contains(index)) SetImage(index, images_[i].get());
    }
    ImageChanged();
}

void TepBMPSlider::SetImage(TSliderImage Index, TBitmap* Picture) {
    TBitmap* image = images_[Index].get();
    // A picture counts only if it is not empty and has a positive size; anything else clears the
    // slot.
    if (Picture && !Picture->Empty() && Picture->Width() > 0 && Picture->Height() > 0) {
        if (Picture != image) image->Assign(Picture);
        userImages_.Include(Index);
    } else {
        TBitmap empty;
        image->Assign(&empty);
        userImages_.Exclude(Index);
    }
    // The thumb follows only the thumb image of the current orientation.
    if (Index == (orientation_ == soHorizontal ? siHThumb : siVThumb)) thumb_->SetBitmap(image);
    if (!constructing_) ImageChanged();
}

void TepBMPSlider::ReadUserImages(TStream* Stream) {
    uint8_t bits = 0;
    Stream->ReadBuffer(&bits, 1);
    // One byte: the low four bits are the four images, in TSliderImage order.
    userImages_ = TSliderImages::FromBits(bits & 0x0F);
}

void TepBMPSlider::WriteUserImages(TStream* Stream) {
    const uint8_t bits = static_cast<uint8_t>(userImages_.Bits() & 0x0F);
    Stream->WriteBuffer(&bits, 1);
}

void TepBMPSlider::DefineProperties(TFiler* Filer) {
    TEffectCControl::DefineProperties(Filer);
    // The flags are written only when at least one image was set by the user.
    Filer->DefineBinaryProperty("UserImages", TStreamProc::Of<&TepBMPSlider::ReadUserImages>(this),
                                TStreamProc::Of<&TepBMPSlider::WriteUserImages>(this), !userImages_.Empty());
}

// --- Geometry --------------------------------------------------------------

// Copies the along-range [From, To) of Source to Dest at At, the whole
// thickness across; pieces are cut at the destination's end.
static void CopyAlong(TBitmap* Dest, int DestLength, TBitmap* Source, bool Horizontal, int From, int To,
                      int At) {
    if (At >= DestLength) return;
    // For example, DestLength 100, At 90, From 0 and To 20 cut To to 10, so only 10 pixels are
    // copied.
    To = std::min(To, From + (DestLength - At));
    if (To <= From) return;
    if (Horizontal) {
        const int h = Source->Height();
        Dest->Canvas()->CopyRect(TRect(At, 0, At + To - From, h), Source->Canvas(), TRect(From, 0, To, h));
    } else {
        const int w = Source->Width();
        Dest->Canvas()->CopyRect(TRect(0, At, w, At + To - From), Source->Canvas(), TRect(0, From, w, To));
    }
}

void TepBMPSlider::BuildRuler() {
    const bool horizontal = orientation_ == soHorizontal;
    TBitmap* source = images_[horizontal ? siHRuler : siVRuler].get();
    // A control shorter than both margins gets a ruler of length 0.
    const int length = std::max(0, (horizontal ? Width() : Height()) - 2 * kMargin);
    const bool empty = source->Empty() || source->Width() <= 0 || source->Height() <= 0;
    const int thickness = empty ? 0 : (horizontal ? source->Height() : source->Width());
    auto picture = std::make_unique<TBitmap>();
    if (!empty && length > 0) {
        if (horizontal)
            picture->SetSize(length, thickness);
        else
            picture->SetSize(thickness, length);
        const int E = edgeSize_;
        const int W = horizontal ? source->Width() : source->Height();
        const int L = length - 2 * E;
        const int T = W - 2 * E;
        // T <= 0 means the edges cover the whole image. L < 0 means the control is shorter than
        // both edges.
        if (T <= 0 || L < 0) {
            // No repeatable middle (or no room for one): the image once, cut.
            CopyAlong(picture.get(), length, source, horizontal, 0, W, 0);
        } else {
            // For example, W = 20, E = 2 and length 50 give T = 16, L = 46, n = 3 and r = 14. The
            // first piece, [0, 18), goes to 0. The middle piece, [2, 18), goes to 18. The last
            // piece, [4, 20), goes to 34, which fills exactly 50 pixels.
            const int n = L / T + 1;
            const int r = L % T;
            CopyAlong(picture.get(), length, source, horizontal, 0, W - E, 0);
            for (int i = 1; i < n - 1; ++i)
                CopyAlong(picture.get(), length, source, horizontal, E, E + T, E + i * T);
            // The last piece ends with the trailing edge. It starts r pixels before the end of the
            // middle part, so it ends exactly at the ruler's length.
            if (n >= 2) CopyAlong(picture.get(), length, source, horizontal, E + T - r, W, E + (n - 1) * T);
        }
    }
    ruler_ = std::move(picture);
    rulerSize_ = horizontal ? TSize{length, thickness} : TSize{thickness, length};
}

void TepBMPSlider::AdjustElements() {
    BuildRuler();
    const bool horizontal = orientation_ == soHorizontal;
    const int RL = horizontal ? rulerSize_.cy : rulerSize_.cx;
    const int TL = horizontal ? thumb_->Height() : thumb_->Width();
    int rulerAcross, thumbAcross;
    // The thinner of ruler and thumb is centred on the thicker. For example, a ruler 8 thick and a
    // thumb 20 thick put the thumb at 6 and the ruler at (20 - 8) / 2 + 6 = 12.
    if (RL < TL) {
        thumbAcross = kMargin;
        rulerAcross = (TL - RL) / 2 + kMargin;
    } else {
        rulerAcross = kMargin;
        thumbAcross = (RL - TL) / 2 + kMargin;
    }
    // The tick marks use the space past the thicker element plus 7 pixels, up to the far side of
    // the control.
    const int thick = std::max(RL, TL) + 7;
    if (horizontal) {
        rulerOrigin_ = TPoint(kMargin, rulerAcross);
        thumb_->SetBounds(kMargin, thumbAcross, thumb_->Width(), thumb_->Height());
        pointsArea_ = TRect(rulerOrigin_.X, thick, rulerOrigin_.X + rulerSize_.cx, Height() - 1);
    } else {
        rulerOrigin_ = TPoint(rulerAcross, kMargin);
        thumb_->SetBounds(thumbAcross, kMargin, thumb_->Width(), thumb_->Height());
        pointsArea_ = TRect(thick, rulerOrigin_.Y, Width() - 1, rulerOrigin_.Y + rulerSize_.cy);
    }
    // Places the thumb again for the new ruler length.
    SetValue(value_);
}

void TepBMPSlider::ImageChanged() {
    AdjustElements();
    Invalidate();
}

int TepBMPSlider::GetRulerLength() const {
    // The thumb's travel: the ruler's length less the thumb's own size.
    return orientation_ == soHorizontal ? rulerSize_.cx - thumb_->Width() : rulerSize_.cy - thumb_->Height();
}

// Without travel or without a range the thumb stays at the margin and
// every position reads as MinValue.
int TepBMPSlider::GetOffsetByValue(int V) const {
    const int length = GetRulerLength();
    const int64_t range = int64_t(maxValue_) - minValue_;
    if (length <= 0 || range <= 0) return kMargin;
    // For example, with travel 100, range 0 .. 50 and V = 25, x = 50, so the horizontal offset is
    // 56.
    const int x = RoundEven(double(length) * double(int64_t(V) - minValue_) / double(range));
    if (orientation_ == soHorizontal) return x + kMargin;
    // Vertically, x is measured up from the bottom, so the minimum sits at the bottom.
    return ClientHeight() - x - thumb_->Height() - kMargin;
}

int TepBMPSlider::GetValueByOffset(int P) const {
    const int length = GetRulerLength();
    const int64_t range = int64_t(maxValue_) - minValue_;
    if (length <= 0 || range <= 0) return minValue_;
    if (orientation_ == soVertical) P = ClientHeight() - P - thumb_->Height();
    int64_t x = RoundEven(double(P - kMargin) * double(range) / double(length));
    // Snapping truncates toward the minimum. For example, travel 100, range 50 and P = 56 give x =
    // 25, which becomes 20 with increment 10.
    if (!options_.Contains(soSmooth)) x = (x / increment_) * increment_;
    return ClampToInt(minValue_ + x);
}

int TepBMPSlider::GetThumbOffset() const {
    return orientation_ == soHorizontal ? thumb_->Left() : thumb_->Top();
}

void TepBMPSlider::SetThumbOffset(int P) {
    const int old = value_;
    const int length = GetRulerLength();
    // The thumb is kept between the margin and the end of its travel.
    P = length <= 0 ? kMargin : std::max(kMargin, std::min(P, length + kMargin));
    // Going from offset to value and back puts the thumb on the nearest step of the grid.
    if (!options_.Contains(soSmooth)) P = GetOffsetByValue(GetValueByOffset(P));
    if (orientation_ == soHorizontal)
        thumb_->SetBounds(P, thumb_->Top(), thumb_->Width(), thumb_->Height());
    else
        thumb_->SetBounds(thumb_->Left(), P, thumb_->Width(), thumb_->Height());
    // Only a drag takes its value from the thumb's position. When SetValue calls this, it has
    // already stored the value.
    if (dragging_) {
        value_ = GetValueByOffset(P);
        if (value_ != old) Change();
    }
}

void TepBMPSlider::ThumbJump(TJumpMode Mode) {
    // The grid step is measured from 0, rounding toward zero. For example, value 27 with increment
    // 10 gives 20, so the next jump gives 30 and the previous one 10; SetValue then clamps.
    const int64_t grid = (int64_t(value_) / increment_) * increment_;
    switch (Mode) {
        case jmHome:
            SetValue(minValue_);
            break;
        case jmEnd:
            SetValue(maxValue_);
            break;
        case jmNext:
            SetValue(ClampToInt(grid + increment_));
            break;
        case jmPrior:
            SetValue(ClampToInt(grid - increment_));
            break;
        case jmNone:
            break;
    }
}

TJumpMode TepBMPSlider::JumpTo(int X, int Y) const {
    if (orientation_ == soHorizontal) {
        if (X < thumb_->Left()) return jmPrior;
        if (X > thumb_->Left() + thumb_->Width()) return jmNext;
    } else {
        // Vertical values grow upward, so a press above the thumb steps forward.
        if (Y < thumb_->Top()) return jmNext;
        if (Y > thumb_->Top() + thumb_->Height()) return jmPrior;
    }
    return jmNone;
}

void TepBMPSlider::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const bool resized = AWidth != Width() || AHeight != Height();
    TEffectCControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A window reports its new size with WM_SIZE; without one, lay out here.
    if (resized && thumb_ && !HandleAllocated() && !Loading()) ImageChanged();
}

// --- Painting --------------------------------------------------------------

void TepBMPSlider::PaintFace() {
    TCanvas* canvas = FaceBitmap->Canvas();
    // The ruler is drawn into the face bitmap, with the colour that GetTransparentColor chooses
    // for it left out.
    if (rulerSize_.cx > 0 && rulerSize_.cy > 0 && !ruler_->Empty())
        DrawBitmapTransparent(canvas, rulerOrigin_.X, rulerOrigin_.Y, ruler_.get(),
                              GetTransparentColor(ruler_.get()));
    // The focus frame is drawn only at run time, never in the designer.
    if (options_.Contains(soShowFocus) && focused_ && !Designing(this)) {
        const TRect client(0, 0, Width(), Height());
        if (useFocusFrame_)
            Frm3D(canvas, client, focusInnerColor_, focusOuterColor_, 1);
        else
            canvas->DrawFocusRect(client);
    }
    if (options_.Contains(soShowPoints)) {
        if (OnDrawPoints)
            OnDrawPoints(this);
        else
            DefaultDrawPoints(increment_, 3, 4);
    }
}

void TepBMPSlider::DefaultDrawPoints(int Step, int ShortLen, int LongLen) {
    if (!FaceBitmap || Step <= 0) return;
    const int64_t range = int64_t(maxValue_) - minValue_;
    if (range < 0) return;
    // The smallest widening k for which the n = range div (k * Step) + 1
    // ticks lie at least 3 pixels apart, (length - n) div (n - 1) >= 3,
    // that is n <= (length + 3) div 4: found directly, not by trying.
    const int64_t length = GetRulerLength();
    // For example, travel 100, range 100 and Step 1 give at most 25 ticks and k = 5. That means
    // ticks every 5 units, 21 in all. The maximum gets its long tick only if it falls on a step.
    const int64_t most = std::max<int64_t>(1, (length + 3) / 4);
    const int64_t k = range / (most * Step) + 1;
    const int64_t step = k * Step;
    TCanvas* canvas = FaceBitmap->Canvas();
    canvas->Pen()->SetColor(pointsColor_);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetColor(pointsColor_);
    const TRect& area = pointsArea_;
    for (int64_t v = minValue_; v <= maxValue_; v += step) {
        const int len = (v == minValue_ || v == maxValue_) ? LongLen : ShortLen;
        const int p = GetOffsetByValue(static_cast<int>(v));
        if (orientation_ == soHorizontal) {
            // Ticks line up with the thumb's centre rather than its leading edge.
            const int x = p + thumb_->Width() / 2;
            const int y = area.Top + area.Height() / 2 - len / 2;
            canvas->Rectangle(x, y, x + 1, y + len);
        } else {
            const int y = p + thumb_->Height() / 2;
            const int x = area.Left + area.Width() / 2 - len / 2;
            canvas->Rectangle(x, y, x + len, y + 1);
        }
    }
}

// --- Input -----------------------------------------------------------------

void TepBMPSlider::Change() {
    if (OnChange) OnChange(this);
}

void TepBMPSlider::KeyDown(WORD& Key, TShiftState Shift) {
    if (Shift.Empty()) {
        TJumpMode mode = jmNone;
        switch (Key) {
            case VK_HOME:
                mode = jmHome;
                break;
            case VK_END:
                mode = jmEnd;
                break;
            case VK_LEFT:
                if (orientation_ == soHorizontal) mode = jmPrior;
                break;
            case VK_RIGHT:
                if (orientation_ == soHorizontal) mode = jmNext;
                break;
            case VK_UP:
                if (orientation_ == soVertical) mode = jmNext;
                break;
            case VK_DOWN:
                if (orientation_ == soVertical) mode = jmPrior;
                break;
        }
        if (mode != jmNone) {
            // Setting Key to 0 tells the base class and OnKeyDown that the key was handled. Arrows
            // across the orientation are left alone.
            Key = 0;
            ThumbJump(mode);
        }
    }
    TEffectCControl::KeyDown(Key, Shift);
}

void TepBMPSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The guard detects the control being freed inside the base class's event.
    const TControlGuard alive(this);
    TEffectCControl::MouseDown(Button, Shift, X, Y);
    if (!alive.Alive()) return;  // freed by OnMouseDown
    // The second click of a double click only raises the events; it never starts a repeat.
    if (Button != mbLeft || Shift.Contains(ssDouble) || doubleClick_) return;
    if (CanFocus()) SetFocus();
    // The capture first: taking it again reports a capture change, which
    // must not find a press being tracked.
    SetMouseCapture(true);
    tracking_ = true;
    trackPos_ = TPoint(X, Y);
    jumpMode_ = JumpTo(X, Y);
    // The first jump happens at once; the timer then repeats it.
    TimerTrack();
}

void TepBMPSlider::MouseMove(TShiftState Shift, int X, int Y) {
    // Keeping the pointer position lets the repeats stop once the thumb has passed the pointer.
    if (tracking_) trackPos_ = TPoint(X, Y);
    TEffectCControl::MouseMove(Shift, X, Y);
}

void TepBMPSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    StopTracking();
    TEffectCControl::MouseUp(Button, Shift, X, Y);
}

void TepBMPSlider::TimerTrack() {
    // Once the thumb reaches the pointer, JumpTo gives a different mode and nothing moves. The
    // timer keeps running until the release, so jumps resume if the pointer moves on past the
    // thumb.
    if (JumpTo(trackPos_.X, trackPos_.Y) != jumpMode_) return;
    const TControlGuard alive(this);
    ThumbJump(jumpMode_);
    if (!alive.Alive()) return;  // freed by OnChange
    if (!timerRunning_ && HandleAllocated()) {
        SetTimer(Handle(), kRepeatTimer, kRepeatMs, nullptr);
        timerRunning_ = true;
    }
}

void TepBMPSlider::StopTracking() {
    if (!tracking_) return;
    if (timerRunning_) KillTimer(Handle(), kRepeatTimer);
    timerRunning_ = false;
    // tracking_ is cleared before the capture is released, so the WM_CAPTURECHANGED this causes
    // finds no press to end.
    tracking_ = false;
    SetMouseCapture(false);
}

void TepBMPSlider::ThumbMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (CanFocus()) SetFocus();
    if (Button != mbLeft) return;
    // Keeps the grabbed point inside the thumb, so dragging moves the thumb by the pointer's
    // travel without a jump.
    grabOffset_ = Along(X, Y);
    dragging_ = true;
    thumb_->SetDown(true);
}

void TepBMPSlider::ThumbMouseMove(TObject*, TShiftState Shift, int X, int Y) {
    // X and Y are thumb coordinates. Adding the thumb's position turns them into the slider's, and
    // subtracting the grabbed point gives the new thumb offset.
    const int along = Along(X + thumb_->Left(), Y + thumb_->Top());
    if (dragging_ && Shift.Contains(ssLeft)) SetThumbOffset(along - grabOffset_);
}

void TepBMPSlider::ThumbMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    dragging_ = false;
    thumb_->SetDown(false);
}

void TepBMPSlider::FocusChanged(TMessage& Message) {
    // LParam carries the control that gains the focus.
    const bool focused = reinterpret_cast<TWinControl*>(Message.LParam) == this;
    if (focused != focused_) {
        focused_ = focused;
        if (options_.Contains(soShowFocus)) {
            Invalidate();
            thumb_->Invalidate();
        }
    }
}

void TepBMPSlider::WndProc(TMessage& Message) {
    // The control style has no double clicks, so the class library turns a
    // second click into a press; remember that it was one.
    if (Message.Msg == WM_LBUTTONDBLCLK) {
        doubleClick_ = true;
        // The flag is cleared even when the base class throws, so later presses are not treated as
        // double clicks.
        try {
            TEffectCControl::WndProc(Message);
        } catch (...) {
            doubleClick_ = false;
            throw;
        }
        doubleClick_ = false;
        return;
    }
    TEffectCControl::WndProc(Message);
}

void TepBMPSlider::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            // Asks the dialog manager to pass the arrow keys to KeyDown instead of using them to
            // move the focus.
            Message.Result = DLGC_WANTARROWS;
            return;
        case WM_SIZE:
            TEffectCControl::Dispatch(Message);
            // The layout follows the size the window reports; while loading, Loaded lays it out
            // instead.
            if (!Loading()) ImageChanged();
            return;
        case WM_TIMER:
            if (Message.WParam == kRepeatTimer) {
                TimerTrack();
                return;
            }
            break;
        case WM_CAPTURECHANGED:
            // Losing the capture ends a press as a release would.
            if (tracking_ && reinterpret_cast<HWND>(Message.LParam) != Handle()) {
                if (timerRunning_) KillTimer(Handle(), kRepeatTimer);
                timerRunning_ = false;
                tracking_ = false;
            }
            break;
        case WM_ERASEBKGND:
            // A transparent slider leaves its background undrawn. Returning 1 tells the system the
            // erase was handled either way.
            if (!Transparent()) {
                RECT r{0, 0, Width(), Height()};
                FillRect(reinterpret_cast<HDC>(Message.WParam), &r, Brush()->Handle());
            }
            Message.Result = 1;
            return;
        case CM_FOCUSCHANGED:
            FocusChanged(Message);
            // After the focus is tracked, the message still goes on to the base class.
            break;
    }
    TEffectCControl::Dispatch(Message);
}

// --- Publishing -------------------------------------------------------------

void TepBMPSlider::Publish(TClassInfo& info) {
    // Lists the properties and events the stream and the designer see, by name. Default and
    // StoredIf decide when a value is written.
    TControlPublisher<TepBMPSlider> p(info);
    p.Prop<&TepBMPSlider::UseFocusFrame, &TepBMPSlider::SetUseFocusFrame>("UseFocusFrame");
    p.Prop<&TepBMPSlider::FocusInnerColor, &TepBMPSlider::SetFocusInnerColor>("FocusInnerColor")
        .Type("TColor");
    p.Prop<&TepBMPSlider::FocusOuterColor, &TepBMPSlider::SetFocusOuterColor>("FocusOuterColor")
        .Type("TColor");
    p.Prop<&TepBMPSlider::PointsColor, &TepBMPSlider::SetPointsColor>("PointsColor").Type("TColor");
    p.Prop<&TepBMPSlider::ThumbTransparent, &TepBMPSlider::SetThumbTransparent>("ThumbTransparent");
    p.Prop<&TepBMPSlider::ImageHThumb, &TepBMPSlider::SetImageHThumb>("ImageHThumb")
        .StoredIf<&TepBMPSlider::IsHThumbStored>();
    p.Prop<&TepBMPSlider::ImageHRuler, &TepBMPSlider::SetImageHRuler>("ImageHRuler")
        .StoredIf<&TepBMPSlider::IsHRulerStored>();
    p.Prop<&TepBMPSlider::ImageVThumb, &TepBMPSlider::SetImageVThumb>("ImageVThumb")
        .StoredIf<&TepBMPSlider::IsVThumbStored>();
    p.Prop<&TepBMPSlider::ImageVRuler, &TepBMPSlider::SetImageVRuler>("ImageVRuler")
        .StoredIf<&TepBMPSlider::IsVRulerStored>();
    p.Prop<&TepBMPSlider::EdgeSize, &TepBMPSlider::SetEdgeSize>("EdgeSize").Default(2);
    p.Prop<&TepBMPSlider::NumThumbStates, &TepBMPSlider::SetNumThumbStates>("NumThumbStates")
        .Type("TNumThumbStates");
    p.Prop<&TepBMPSlider::Orientation, &TepBMPSlider::SetOrientation>("Orientation").Default(soHorizontal);
    p.Prop<&TepBMPSlider::Options, &TepBMPSlider::SetOptions>("Options").Type("TSliderOptions");
    p.Prop<&TepBMPSlider::Increment, &TepBMPSlider::SetIncrement>("Increment");
    p.Prop<&TepBMPSlider::MinValue, &TepBMPSlider::SetMinValue>("MinValue");
    p.Prop<&TepBMPSlider::MaxValue, &TepBMPSlider::SetMaxValue>("MaxValue");
    p.Prop<&TepBMPSlider::Value, &TepBMPSlider::SetValue>("Value");
    p.Field<&TepBMPSlider::OnChange>("OnChange");
    p.Field<&TepBMPSlider::OnDrawPoints>("OnDrawPoints");
    p.Align();
    p.Visible();
    p.Enabled();
    p.Color();
    p.Prop<&TepBMPSlider::Cursor, &TepBMPSlider::SetCursor>("Cursor").Type("TCursor").Default(crDefault);
    p.DragMode();
    p.DragCursor();
    p.ParentColor();
    p.ParentShowHint();
    p.ShowHint();
    p.TabOrder();
    p.TabStop();
    p.OnClick();
    p.OnDblClick();
    p.OnEnter();
    p.OnExit();
    p.OnMouseMove();
    p.OnMouseDown();
    p.OnMouseUp();
    p.OnKeyDown();
    p.OnKeyUp();
    p.OnKeyPress();
    p.OnDragOver();
    p.OnDragDrop();
    p.OnEndDrag();
}
