// PopupMenus: the pop-up menu a control shows on a right click or the menu
// key (TPopupMenu) and its items (TMenuItem), both readable from form texts.
#pragma once

#include <windows.h>

#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

class TControl;

using TContextPopupEvent = Closure<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

class TPopupMenu : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

private:
    static void Publish(TClassInfo& info);
};
