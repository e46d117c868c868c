// The pop-up menu component and its items, and how a control asks for its
// context menu.
#include "vcl/PopupMenus.h"

#include <windowsx.h>

#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/HandleOwners.h"

const TClassInfo TMenuItem::ClassInfo{"TMenuItem", &TComponent::ClassInfo, VirtualCreate<TMenuItem>,
                                      &TMenuItem::Publish};
const TClassInfo TPopupMenu::ClassInfo{"TPopupMenu", &TComponent::ClassInfo, VirtualCreate<TPopupMenu>,
                                       &TPopupMenu::Publish};

namespace {
// This object is made during static initialisation with the class records of both menu classes.
const TClassRegistration registration{&TPopupMenu::ClassInfo, &TMenuItem::ClassInfo};

struct KeyName {
    WORD Key;
    const char* Name;
};
// These are the names for keys that are neither digits, letters nor F1 to F24. A key found nowhere
// gives ShortCutToText an empty text.
const KeyName keyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

// Fills menu with the items of parent; commands collects the items in
// command order (command n is commands[n - 1]).
void AppendItems(HMENU menu, const TMenuItem* parent, std::vector<TMenuItem*>& commands) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        // Separators take no command number and do not enter commands, so the numbering counts
        // only clickable items.
        if (item->IsLine()) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AnsiString text = item->Caption();
        // Text after a tab is shown by the menu in its own right-hand column, so the shortcut
        // lines up beside the caption.
        if (item->ShortCut()) text += "\t" + ShortCutToText(item->ShortCut());
        UINT flags = MF_STRING | (item->Checked() ? MF_CHECKED : 0) | (item->Enabled() ? 0 : MF_GRAYED);
        // An item with children becomes a submenu and is never itself a command. If its submenu
        // cannot be made, the item and everything under it are left out.
        if (item->Count() > 0) {
            TMenuHandle sub(CreatePopupMenu());
            if (!sub) continue;
            AppendItems(sub.Get(), item, commands);
            // From here the menu owns the submenu and destroys it with itself.
            if (AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Get()), text.c_str()))
                sub.Release();
            continue;
        }
        // The id is the new size of commands, so numbers start at 1. For example, three plain
        // items get ids 1, 2 and 3 and sit at commands[0..2], and 0 stays free for "nothing
        // chosen".
        commands.push_back(item);
        AppendMenuA(menu, flags, commands.size(), text.c_str());
    }
}

// This is a depth-first search of the whole tree under parent, looking at direct children first
// and then down each branch.
bool Holds(const TMenuItem* parent, const TMenuItem* item) {
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Items(i) == item || Holds(parent->Items(i), item)) return true;
    return false;
}

}  // namespace

AnsiString ShortCutToText(TShortCut ShortCut) {
    // The low byte is the virtual key and the higher bits carry the modifiers. For example, 'S'
    // with scCtrl gives "Ctrl+S", and VK_F1 + 4 gives "F5". The prefixes always come in the order
    // Shift, Ctrl, Alt.
    const WORD key = ShortCut & 0xFF;
    if (!key) return AnsiString();
    AnsiString name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = AnsiString(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F24)
        name = "F" + IntToStr(key - VK_F1 + 1);
    else
        for (const KeyName& k : keyNames)
            if (k.Key == key) name = k.Name;
    // A key with no name gives an empty text even when modifier bits are set.
    if (name.empty()) return AnsiString();
    AnsiString text;
    if (ShortCut & scShift) text += "Shift+";
    if (ShortCut & scCtrl) text += "Ctrl+";
    if (ShortCut & scAlt) text += "Alt+";
    return text + name;
}

// ---------------------------------------------------------------------------
// TMenuItem
// ---------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Children are only unlinked here, not freed; they stay as items with no parent.
TMenuItem::~TMenuItem() {
    if (parent_) parent_->Remove(this);
    for (TMenuItem* item : items_) item->parent_ = nullptr;
}

void TMenuItem::Publish(TClassInfo& info) {
    TPublisher<TMenuItem> p(info);
    p.Prop<&TMenuItem::Caption, &TMenuItem::SetCaption>("Caption").Type("TCaption");
    p.Prop<&TMenuItem::Checked, &TMenuItem::SetChecked>("Checked").Default(false);
    p.Prop<&TMenuItem::Enabled, &TMenuItem::SetEnabled>("Enabled").Default(true);
    p.Prop<&TMenuItem::ShortCut, &TMenuItem::SetShortCut>("ShortCut").Type("TShortCut").Default(0);
    p.Field<&TMenuItem::OnClick>("OnClick");
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("Menu index out of bounds (%d)", Index));
    return items_[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) {
    if (!Item) return;
    // The walk goes from this item up through its ancestors. Adding an item to itself or to any of
    // its descendants would make a loop, which would send AppendItems and Holds into endless
    // recursion.
    for (const TMenuItem* p = this; p; p = p->parent_)
        if (p == Item) throw EInvalidOperation("A menu item cannot hold itself");
    // An item sits in at most one list. Adding it again to the same parent moves it to the end
    // rather than listing it twice.
    if (Item->parent_) Item->parent_->Remove(Item);
    items_.push_back(Item);
    Item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* Item) {
    auto it = std::find(items_.begin(), items_.end(), Item);
    // An item that is not here is ignored, and its parent_ is left as it was.
    if (it == items_.end()) return;
    items_.erase(it);
    Item->parent_ = nullptr;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
    // When a menu component is named as parent, the item goes into the menu's root item. Any other
    // kind of component cannot hold a menu item.
    if (auto* menu = dynamic_cast<TPopupMenu*>(Value))
        menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(Value))
        item->Add(this);
    else
        throw EReadError(Format("%s cannot hold the menu item %s", Value->ClassName(), Name()));
}

void TMenuItem::Click() {
    if (OnClick.Assigned()) OnClick(this);
}

// ---------------------------------------------------------------------------
// TPopupMenu
// ---------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), items_(std::make_unique<TMenuItem>(nullptr)) {}

// Destroying items_ runs the root item's destructor, which unlinks its children.
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Publish(TClassInfo&) {}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // This drops the pointer once that component is removed, so a later Popup does not walk up
    // from it.
    if (Operation == opRemove && AComponent == popupComponent_) popupComponent_ = nullptr;
}

void TPopupMenu::Popup(int X, int Y) {
    // A fresh menu is built on each call from the items as they stand. If it cannot be made, the
    // system's last error is raised.
    TMenuHandle menu(CreatePopupMenu());
    if (!menu) RaiseLastOSError();
    std::vector<TMenuItem*> commands;
    AppendItems(menu.Get(), items_.get(), commands);
    // The menu closes with a click elsewhere only when its owner is the
    // foreground window.
    HWND owner = nullptr;
    // The owner is the top-level window of the nearest windowed control, starting at the popup
    // component and going up. Failing that, it is the application's window.
    for (TControl* c = popupComponent_; c && !owner; c = c->Parent())
        if (auto* w = dynamic_cast<TWinControl*>(c)) owner = GetAncestor(w->Handle(), GA_ROOT);
    if (!owner && Application) owner = Application->Handle();
    SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting it, so the click is
    // handled here. It returns 0 when the menu is dismissed.
    const UINT command = static_cast<UINT>(TrackPopupMenuEx(
        menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, X, Y, owner, nullptr));
    if (command == 0 || command > commands.size()) return;
    // An item freed while the menu was open is not called.
    TMenuItem* chosen = commands[command - 1];
    // A freed item has been unlinked by its destructor, so it is no longer found under the root.
    if (Holds(items_.get(), chosen)) chosen->Click();
}

// ---------------------------------------------------------------------------
// The control's menu
// ---------------------------------------------------------------------------

void TControl::SetPopupMenu(TPopupMenu* Value) {
    // Assigning the same menu again returns early, so the menu does not register this control
    // twice. Otherwise the free notification moves from the old menu to the new one.
    if (popupMenu_ == Value) return;
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = Value;
    if (popupMenu_) popupMenu_->FreeNotification(this);
}

bool TControl::ContextPopup(const TPoint& ScreenPos) {
    // The position (-1, -1) is how the system marks a request made from the keyboard.
    const bool byKeyboard = ScreenPos.X == -1 && ScreenPos.Y == -1;
    // From the control up its parents: each may handle the request in
    // OnContextPopup; the first with a menu shows it.
    for (TControl* c = this; c; c = c->Parent()) {
        if (c->OnContextPopup.Assigned()) {
            // The handler may free c, and the guard lets the walk stop instead of touching a freed
            // control.
            const TControlGuard alive(c);
            bool handled = false;
            const TPoint mouse = byKeyboard ? TPoint(-1, -1) : c->ScreenToClient(ScreenPos);
            c->OnContextPopup(c, mouse, handled);
            if (handled || !alive.Alive()) return true;
        }
        if (TPopupMenu* menu = c->PopupMenu()) {
            // From the keyboard the menu appears at the centre of the client area. For example, a
            // 200 by 100 client shows it at client point (100, 50), converted to screen
            // coordinates.
            const TPoint at = byKeyboard
                                  ? c->ClientToScreen(TPoint(c->ClientWidth() / 2, c->ClientHeight() / 2))
                                  : ScreenPos;
            // The menu needs the control to pick its owner window in Popup.
            menu->SetPopupComponent(c);
            menu->Popup(at.X, at.Y);
            return true;
        }
    }
    return false;
}

void TWinControl::WMContextMenu(TMessage& Message) {
    // The signed macros keep negative screen coordinates from monitors left of or above the
    // primary one.
    TPoint pos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    TControl* target = this;
    // A mouse request goes to the child under the cursor. A keyboard request goes to this control.
    if (pos.X != -1 || pos.Y != -1)
        if (TControl* child = ControlAtPos(ScreenToClient(pos), false)) target = child;
    if (target->ContextPopup(pos)) {
        // A result of 1 marks the message as handled; an unanswered request goes on to the default
        // handling.
        Message.Result = 1;
        return;
    }
    DefaultHandler(Message);
}
