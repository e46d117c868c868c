// The speed buttons' shared state machine: press, drag, release, hover,
// held down and groups.
#include "controls/PressTracking.h"

// An unchanged value sends nothing. A change is broadcast, and each other member of the group
// copies the sender's AllowAllUp in GroupMemberPressed.
void TPressTracking::SetAllowAllUp(bool Value) {
    if (Value == allowAllUp_) return;
    allowAllUp_ = Value;
    UpdateExclusive();
}

// The new index is broadcast under the parent. Members of the new group then take this button's
// AllowAllUp, and a down member comes up if this one is down too.
void TPressTracking::SetGroupIndex(int Value) {
    if (Value == groupIndex_) return;
    groupIndex_ = Value;
    UpdateExclusive();
}

// Outside a group (index 0) any request becomes false. A held-down button refuses to come up
// without AllowAllUp. Going down broadcasts, so the member that was down in the group comes up.
void TPressTracking::SetDown(bool Value) {
    if (groupIndex_ == 0) Value = false;
    if (Value == down_) return;
    if (down_ && !allowAllUp_) return;
    const TButtonState before = state_;
    down_ = Value;
    state_ = Value ? bsExclusive : bsUp;
    ShowDown(before);
    if (Value) UpdateExclusive();
}

// WParam carries the group and LParam this control. A receiving button's Dispatch turns the
// message back into GroupMemberPressed. Nothing is sent without a group or a parent.
void TPressTracking::UpdateExclusive() {
    if (groupIndex_ == 0 || !control_.Parent()) return;
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(&control_),
                     0};
    control_.Parent()->Broadcast(message);
}

// Its own broadcast is ignored. Example: A and B are in group 1 and A is down. B goes down and
// broadcasts, A sees both flags set, and A comes up.
void TPressTracking::GroupMemberPressed(int Group, const TPressTracking& Sender) {
    if (&Sender == this || Group != groupIndex_) return;
    if (Sender.down_ && down_) {
        down_ = false;
        state_ = bsUp;
        ShowState();
    }
    allowAllUp_ = Sender.allowAllUp_;
}

// Only a left press on an enabled button, where the hook accepts it, starts tracking. A held-down
// button keeps its state and only marks the press.
void TPressTracking::MouseDown(TMouseButton Button, int X, int Y) {
    if (Button != mbLeft || !control_.Enabled() || !PressStartsAt(X, Y)) return;
    if (!down_) {
        state_ = bsDown;
        if (hotRule_ == hrPointerOver) hot_ = true;
        ShowState();
    }
    pressing_ = true;
}

// While pressing, the state follows the pointer: a held-down button stays bsExclusive, any other
// is bsDown inside and bsUp outside. Only a change is shown.
void TPressTracking::MouseMove(int X, int Y) {
    if (!pressing_) return;
    const bool inside = PressInside(X, Y);
    if (hotRule_ == hrPointerOver) hot_ = inside;
    const TButtonState next = down_ ? bsExclusive : inside ? bsDown : bsUp;
    if (next == state_) return;
    state_ = next;
    ShowState();
}

// A lone button shows up again only when released inside. A group member released inside toggles
// Down. Released outside, a held-down member returns to bsExclusive. The guard tells whether Click
// freed the control before the hover is read again.
void TPressTracking::MouseUp(int X, int Y) {
    if (!pressing_) return;
    pressing_ = false;
    const bool inside = PressInside(X, Y);
    if (groupIndex_ == 0) {
        state_ = bsUp;
        if (hotRule_ == hrFlatHover) hot_ = false;
        if (inside) ShowState();
    } else if (inside) {
        SetDown(!down_);
        // A held-down member that may not come up shows held down again.
        if (down_) control_.Repaint();
    } else {
        if (down_) state_ = bsExclusive;
        control_.Repaint();
    }
    const TControlGuard alive(&control_);
    if (inside) Click();
    if (alive.Alive()) UpdateTracking();
}

void TPressTracking::MouseEntered() {
    if (!control_.Enabled()) return;
    // A flat-hover button shows its hover again at every entry; the pointer
    // flag shows only its change.
    if (hotRule_ == hrFlatHover ? !Flat() : hot_) return;
    hot_ = true;
    ShowHot();
}

void TPressTracking::MouseLeft() {
    if (!control_.Enabled() || pressing_) return;
    if (hotRule_ == hrFlatHover ? !Flat() : !hot_) return;
    hot_ = false;
    ShowHot();
}

void TPressTracking::UpdateTracking() {
    if (!Flat() || !control_.Enabled()) return;
    POINT cursor;
    if (!GetCursorPos(&cursor)) return;
    const bool over = FindDragTarget(TPoint(cursor.x, cursor.y), true) == &control_;
    // The message that follows turns the flag to what the cursor says.
    hot_ = !over;
    control_.Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
}

// Only a bsDisabled state is changed on re-enabling. Any other state stays as it was.
void TPressTracking::FollowEnabled() {
    if (!control_.Enabled()) {
        state_ = bsDisabled;
        pressing_ = false;
    } else if (state_ == bsDisabled) {
        state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
}

// A Result of 1 marks the dialog character as handled. The caller returns at once because Click
// may free the control.
bool TPressTracking::AcceleratorClick(TMessage& Message) {
    if (!IsAccel(Message.WParam, control_.Caption()) || !control_.Enabled()) return false;
    Message.Result = 1;
    Click();
    return true;
}
