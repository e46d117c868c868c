// The state machine that the speed button and the region speed button share:
// a left press tracked through drags out and back to its release (a click
// when it ends inside), the hot flag, the held-down state (Down) and the
// groups of buttons that behave as radio buttons.
#pragma once

#include "vcl/Controls.h"

// A button holds one and hands it its mouse events after its own handling.
// What differs between the buttons is what the virtual hooks answer and
// what the hot flag stands for.
class TPressTracking {
public:
    // hrPointerOver: hot whenever the pointer is over the button, pressed or
    // not, whether flat or not. hrFlatHover: hot is a flat button's hover
    // highlight only; presses leave it alone and a lone button's release
    // clears it until the hover is read again.
    enum THotRule { hrPointerOver, hrFlatHover };

    TPressTracking(TControl& Control, THotRule Rule) : control_(Control), hotRule_(Rule) {}
    virtual ~TPressTracking() = default;
    TPressTracking(const TPressTracking&) = delete;
    TPressTracking& operator=(const TPressTracking&) = delete;

    TButtonState State() const { return state_; }
    bool Hot() const { return hot_; }
    // A left press that began on the button has not been released yet.
    bool Pressing() const { return pressing_; }

    // Buttons sharing a non-zero GroupIndex under one parent are exclusive;
    // setting the group or AllowAllUp tells the other members, so that a
    // group shares one AllowAllUp.
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool Value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int Value);
    // Always false outside a group; a held-down member of a group without
    // AllowAllUp comes up only when another member goes down.
    bool Down() const { return down_; }
    void SetDown(bool Value);

    void MouseDown(TMouseButton Button, int X, int Y);
    void MouseMove(int X, int Y);
    // The click may free the button with its tracking: nothing of either is
    // touched after it.
    void MouseUp(int X, int Y);
    void MouseEntered();
    void MouseLeft();
    // A flat enabled button re-reads whether the pointer is over it, as
    // entering or leaving would tell it.
    void UpdateTracking();
    // At a paint: a disabled button shows disabled and its press ends; enabled
    // again, it shows held down when it is a Down member of a group.
    void FollowEnabled();
    // CM_BUTTONPRESSED from Sender, a button of the same class: when both
    // are down this one comes up; it takes over the sender's AllowAllUp.
    void GroupMemberPressed(int Group, const TPressTracking& Sender);
    // CM_DIALOGCHAR: the caption's accelerator clicks an enabled button.
    // True when it did; the click may free the button.
    bool AcceleratorClick(TMessage& Message);

protected:
    // Whether a left press at (X, Y) starts tracking.
    virtual bool PressStartsAt(int X, int Y) const = 0;
    // Whether (X, Y) counts as on the button during a press and at its end.
    virtual bool PressInside(int X, int Y) const = 0;
    virtual bool Flat() const = 0;
    // Shows a state that a press, a drag, a lone button's release or another
    // group member changed.
    virtual void ShowState() = 0;
    // Shows the state that the Down setter changed from Before.
    virtual void ShowDown(TButtonState Before) = 0;
    // Shows the hot flag that entering or leaving changed.
    virtual void ShowHot() = 0;
    virtual void Click() = 0;

private:
    // Tells the other members of the group under the same parent.
    void UpdateExclusive();

    TControl& control_;
    const THotRule hotRule_;
    TButtonState state_ = bsUp;
    bool hot_ = false;
    bool pressing_ = false;
    bool allowAllUp_ = false;
    int groupIndex_ = 0;
    bool down_ = false;
};
