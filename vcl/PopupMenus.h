// PopupMenus: the pop-up menu a control shows on a right click or the menu
// key (TPopupMenu) and its items (TMenuItem), both readable from form texts.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

class TControl;

using TContextPopupEvent = Closure<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// A key with its modifiers: the virtual key in the low byte, scShift,
// scCtrl and scAlt above it; 0 for none.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
// "Ctrl+O", "Shift+F10", "Del"; "" for 0.
AnsiString ShortCutToText(TShortCut ShortCut);

// One item of a menu: a command, a separator (Caption "-"), or with items
// of its own a submenu. Its items are not owned by it: a form's items, as
// any of its components, belong to the form.
class TMenuItem : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& Value) { caption_ = Value; }
    // Shown after the caption, as ShortCutToText writes it.
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut Value) { shortCut_ = Value; }
    bool Checked() const { return checked_; }
    void SetChecked(bool Value) { checked_ = Value; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value) { enabled_ = Value; }
    bool IsLine() const { return caption_ == "-"; }

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int Index) const;
    // Adds Item at the end (taking it from the item that held it).
    void Add(TMenuItem* Item);
    void Remove(TMenuItem* Item);
    TMenuItem* Parent() const { return parent_; }
    // Where a form text puts an item: into a menu or another item.
    void SetParentComponent(TComponent* Value);

    // Calls OnClick.
    virtual void Click();
    TNotifyEvent OnClick;

private:
    static void Publish(TClassInfo& info);

    AnsiString caption_;
    TShortCut shortCut_ = 0;
    bool checked_ = false;
    bool enabled_ = true;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // The items shown, under a root item of the menu's own.
    TMenuItem* Items() const { return items_.get(); }
    // The control the menu was last shown for.
    TControl* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TControl* Value) { popupComponent_ = Value; }
    // Shows the menu at the screen point and waits for the choice; the
    // chosen item's Click runs before it returns.
    virtual void Popup(int X, int Y);

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void Publish(TClassInfo& info);

    std::unique_ptr<TMenuItem> items_;
    TControl* popupComponent_ = nullptr;
};
