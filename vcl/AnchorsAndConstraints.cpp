// The anchor sides and the size constraints of a control.
#include "vcl/AnchorsAndConstraints.h"

#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/FormStreams.h"

const TEnumInfo& EnumInfoOf(TAnchorKind) {
    static const TEnumInfo info{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
    return info;
}

const TClassInfo TSizeConstraints::ClassInfo{"TSizeConstraints", &TPersistent::ClassInfo, nullptr,
                                             &TSizeConstraints::Publish};

namespace {
// A form may not state a negative limit, nor one no window can take.
const bool constraintRanges = [] {
    for (const char* name : {"MaxHeight", "MaxWidth", "MinHeight", "MinWidth"})
        RegisterIntegerRange(&TSizeConstraints::ClassInfo, name, 0, MaxControlSize);
    return true;
}();
}  // namespace

void TSizeConstraints::Publish(TClassInfo& info) {
    // The maxima first, so that a form's minima meet the maxima they keep to.
    TPublisher<TSizeConstraints> p(info);
    p.Prop<&TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight>("MaxHeight")
        .Type("TConstraintSize")
        .Default(0);
    p.Prop<&TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth>("MaxWidth")
        .Type("TConstraintSize")
        .Default(0);
    p.Prop<&TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight>("MinHeight")
        .Type("TConstraintSize")
        .Default(0);
    p.Prop<&TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth>("MinWidth")
        .Type("TConstraintSize")
        .Default(0);
}

// The minimum is applied after the maximum, so it wins when the two cross. For example, 500 with
// min 100 and max 300 gives 300; with max 0 (no limit) it stays 500; with min 400 and max 300 it
// gives 400.
int TSizeConstraints::constrain(int value, int min, int max) {
    if (max > 0) value = std::min(value, max);
    return std::max(value, min);
}

// The value is clamped to the range registered above. A minimum above the new maximum is pulled
// down to it, so min 200 then max 150 leaves both at 150. OnChange fires only when the stored
// maximum really changes.
void TSizeConstraints::SetMaxHeight(int Value) {
    Value = std::clamp(Value, 0, MaxControlSize);
    if (Value == maxHeight_) return;
    maxHeight_ = Value;
    if (maxHeight_ > 0 && minHeight_ > maxHeight_) minHeight_ = maxHeight_;
    Change();
}

void TSizeConstraints::SetMaxWidth(int Value) {
    Value = std::clamp(Value, 0, MaxControlSize);
    if (Value == maxWidth_) return;
    maxWidth_ = Value;
    if (maxWidth_ > 0 && minWidth_ > maxWidth_) minWidth_ = maxWidth_;
    Change();
}

// A minimum above a set maximum is cut to that maximum: with max 100, asking for 150 stores 100.
// When the cut value equals the current one, no change is reported.
void TSizeConstraints::SetMinHeight(int Value) {
    Value = std::clamp(Value, 0, MaxControlSize);
    if (maxHeight_ > 0) Value = std::min(Value, maxHeight_);
    if (Value == minHeight_) return;
    minHeight_ = Value;
    Change();
}

void TSizeConstraints::SetMinWidth(int Value) {
    Value = std::clamp(Value, 0, MaxControlSize);
    if (maxWidth_ > 0) Value = std::min(Value, maxWidth_);
    if (Value == minWidth_) return;
    minWidth_ = Value;
    Change();
}

// The four fields are copied straight, without the setters' clamping, and one Change is reported
// for all of them instead of up to four.
void TSizeConstraints::Assign(TPersistent* Source) {
    if (auto* other = dynamic_cast<TSizeConstraints*>(Source)) {
        maxHeight_ = other->maxHeight_;
        maxWidth_ = other->maxWidth_;
        minHeight_ = other->minHeight_;
        minWidth_ = other->minWidth_;
        Change();
        return;
    }
    TPersistent::Assign(Source);
}

void TSizeConstraints::Change() {
    if (OnChange.Assigned()) OnChange(this);
}

// ---------------------------------------------------------------------------
// The control's size limits
// ---------------------------------------------------------------------------

void TControl::ConstrainSize(int& AWidth, int& AHeight) const {
    AWidth = constraints_->ConstrainWidth(AWidth);
    AHeight = constraints_->ConstrainHeight(AHeight);
}

void TControl::ConstraintsChanged(TObject*) {
    // Limits read from a form apply once the form is read.
    if (ComponentState().Contains(csLoading)) return;
    // SetBounds runs only when the limits moved the size, so unchanged limits cause no new layout.
    int width = width_, height = height_;
    ConstrainSize(width, height);
    if (width != width_ || height != height_) SetBounds(left_, top_, width, height);
}

// ---------------------------------------------------------------------------
// Anchors
// ---------------------------------------------------------------------------

namespace {

// One axis: the control's start and length for a parent grown by delta,
// from where it was.
void AnchorAxis(bool nearSide, bool farSide, int delta, LONG& start, LONG& length) {
    // For example, with delta 40: both sides give length +40, the far side alone gives start +40,
    // and neither side gives start +20. The halving truncates toward zero, so delta -3 moves the
    // start by -1.
    if (nearSide && farSide)
        length += delta;
    else if (farSide)
        start += delta;
    else if (!nearSide)
        start += delta / 2;  // neither: the middle keeps its place
}

}  // namespace

// Bounds set by AnchorControls itself leave the baseline alone. Every later resize is then
// measured from the same bounds and parent size, so a length clamped to 0 while the parent is
// small comes back when the parent grows.
void TControl::KeepAnchorRules(int ALeft, int ATop, int AWidth, int AHeight) {
    if (anchoring_) return;
    anchorBounds_ = TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight);
    // Before the parent's window exists its client size is not yet what
    // the window will have: the rules are taken once the window is made.
    if (parent_ && parent_->HandleAllocated())
        anchorParentSize_ = TPoint(parent_->ClientWidth(), parent_->ClientHeight());
    else
        anchorParentSize_ = TPoint(-1, -1);
}

// The current bounds become the new baseline for the new sides.
void TControl::SetAnchors(TAnchors Value) {
    if (anchors_ == Value) return;
    anchors_ = Value;
    KeepAnchorRules(left_, top_, width_, height_);
}

void TWinControl::AnchorControls() {
    if (!HandleAllocated()) return;
    const TPoint size(ClientWidth(), ClientHeight());
    // The list is copied because a child's SetBounds may change controls_. ContainsControl then
    // skips a child that has left meanwhile.
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children) {
        if (!ContainsControl(c) || c->Align() != alNone) continue;
        // A child whose baseline was taken before this window existed takes it now, from its
        // present bounds and the real client size.
        if (c->anchorParentSize_.X < 0) {
            c->anchorBounds_ = c->BoundsRect();
            c->anchorParentSize_ = size;
            continue;
        }
        // Left and top alone keep the child where it is, so nothing needs setting.
        if (c->anchors_ == TAnchors{akLeft, akTop}) continue;
        LONG left = c->anchorBounds_.Left, width = c->anchorBounds_.Width();
        LONG top = c->anchorBounds_.Top, height = c->anchorBounds_.Height();
        AnchorAxis(c->anchors_.Contains(akLeft), c->anchors_.Contains(akRight),
                   size.X - c->anchorParentSize_.X, left, width);
        AnchorAxis(c->anchors_.Contains(akTop), c->anchors_.Contains(akBottom),
                   size.Y - c->anchorParentSize_.Y, top, height);
        // The flag keeps KeepAnchorRules from replacing the baseline during this SetBounds. It is
        // cleared again if SetBounds throws, so later moves still record their bounds.
        c->anchoring_ = true;
        try {
            c->SetBounds(left, top, std::max<LONG>(width, 0), std::max<LONG>(height, 0));
        } catch (...) {
            c->anchoring_ = false;
            throw;
        }
        c->anchoring_ = false;
    }
}
