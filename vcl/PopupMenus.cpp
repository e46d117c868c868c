// The pop-up menu component and its items.
#include "vcl/PopupMenus.h"

#include "vcl/Controls.h"

const TClassInfo TPopupMenu::ClassInfo{"TPopupMenu", &TComponent::ClassInfo, VirtualCreate<TPopupMenu>,
                                       &TPopupMenu::Publish};

namespace {
const TClassRegistration registration{&TPopupMenu::ClassInfo};
}  // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Publish(TClassInfo&) {}

// ---------------------------------------------------------------------------
// The control's menu
// ---------------------------------------------------------------------------

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (popupMenu_ == Value) return;
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = Value;
    if (popupMenu_) popupMenu_->FreeNotification(this);
}
