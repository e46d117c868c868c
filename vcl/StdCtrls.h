// StdCtrls: the label (a graphic control drawing its caption), and the list
// box and combo box, which wrap the system's LISTBOX and COMBOBOX window
// classes (superclassed, see Controls.h) with owner drawing through
// CN_DRAWITEM / CN_MEASUREITEM and notifications through CN_COMMAND.
//
// Items of the list and combo box live in the control, and the window
// mirrors them: the items and the selected index survive RecreateWnd and
// may be filled before the window exists.
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/Controls.h"

// ---------------------------------------------------------------------------
// TLabel
// ---------------------------------------------------------------------------
class TCustomLabel : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TCustomLabel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    // Without a background of its own: the parent shows through.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);
    // "&x" underlines x and "&&" shows "&".
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool Value);

    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    // Draws the caption into r with DrawTextA flags (DT_CALCRECT measures).
    void DoDrawText(RECT& r, UINT flags);

private:
    TAlignment alignment_ = taLeftJustify;
    bool transparent_ = false;
    bool showAccelChar_ = true;
};

class TLabel : public TCustomLabel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};

// ---------------------------------------------------------------------------
// Owner drawing
// ---------------------------------------------------------------------------

// The state of an item being drawn: the bits of DRAWITEMSTRUCT.itemState.
enum TOwnerDrawStateItem {
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit
};
const TEnumInfo& EnumInfoOf(TOwnerDrawStateItem);
using TOwnerDrawState = Set<TOwnerDrawStateItem>;

using TDrawItemEvent = Closure<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
// The height of item Index of a variable-height list: Height comes in as the
// item height and goes out as the height wanted.
using TMeasureItemEvent = Closure<void(TWinControl* Control, int Index, int& Height)>;

// ---------------------------------------------------------------------------
// What list and combo boxes share
// ---------------------------------------------------------------------------
struct TListMessages;

// The items, the selected index and the owner drawing of list and combo
// boxes. The items live in the control and the window mirrors them.
class TCustomListControl : public TWinControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    ~TCustomListControl() override;

    TStrings* Items() const { return items_.get(); }
    void SetItems(TStrings* Value) { items_->Assign(Value); }
    // The selected item, -1 for none. Setting it raises no event.
    int ItemIndex() const;
    void SetItemIndex(int Value);
    // Items in alphabetical order (case-insensitive): an added item goes to
    // its place, and switching this on sorts the items (the selected item
    // stays selected). Insert still puts an item where it is asked to.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool Value);
    // Height of the items: for the owner-draw styles the stored value (a
    // new one re-creates the window), otherwise the window's. The system's
    // list and combo boxes take no item higher than MaxItemHeight; a higher
    // one is kept at that.
    static constexpr int MaxItemHeight = 255;
    int ItemHeight() const;
    void SetItemHeight(int Value);
    virtual bool IsOwnerDraw() const = 0;

    TControlCanvas* Canvas() const { return canvas_.get(); }
    TDrawItemEvent OnDrawItem;

    void Dispatch(TMessage& Message) override;

protected:
    TCustomListControl(TComponent* AOwner, const TListMessages& Messages);
    // The new window gets the items, the item height and the selection.
    void CreateWnd() override;
    void DestroyWnd() override;
    // Draws one item on Canvas: OnDrawItem, or the brush and the text.
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);

private:
    void CNDrawItem(TMessage& Message);

    const TListMessages& messages_;
    std::unique_ptr<TStrings> items_;
    std::unique_ptr<TControlCanvas> canvas_;
    int itemIndex_ = -1;  // while there is no window
    int itemHeight_ = 16;
    bool sorted_ = false;
};

// ---------------------------------------------------------------------------
// TListBox
// ---------------------------------------------------------------------------
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
const TEnumInfo& EnumInfoOf(TListBoxStyle);

class TCustomListBox : public TCustomListControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle Value);
    bool IsOwnerDraw() const override { return style_ != lbStandard; }
    // The window's height is a whole number of items.
    bool IntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool Value);
    // bsSingle (a sunken edge) or bsNone.
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle Value);
    int Columns() const { return columns_; }
    void SetColumns(int Value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool Value);
    bool ExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool Value);
    // The distance between tab stops in dialog units (0: the system's).
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int Value);
    // The index of the item at p (client coordinates), or -1.
    int ItemAtPos(const TPoint& p) const;
    TRect ItemRect(int Index) const;

    // Asked for the height of each item of an lbOwnerDrawVariable list.
    TMeasureItemEvent OnMeasureItem;

    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // The height of item Index of an lbOwnerDrawVariable list; calls
    // OnMeasureItem.
    virtual void MeasureItem(int Index, int& Height);

private:
    void SendTabStops();

    TListBoxStyle style_ = lbStandard;
    bool integralHeight_ = false;
    int columns_ = 0;
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    TFormBorderStyle borderStyle_ = bsSingle;
    int tabWidth_ = 0;
};

class TListBox : public TCustomListBox {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};

// ---------------------------------------------------------------------------
// TComboBox
// ---------------------------------------------------------------------------
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
const TEnumInfo& EnumInfoOf(TComboBoxStyle);

class TCustomComboBox : public TCustomListControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    // A new style re-creates the window.
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle Value);
    bool IsOwnerDraw() const override { return style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable; }
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int Value) { dropDownCount_ = Value; }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int Value);
    bool DroppedDown() const;
    void SetDroppedDown(bool Value);
    // The edit window of csDropDown and csSimple, and the list window.
    HWND EditHandle() const { return editWnd_; }
    HWND ListHandle() const;

    // The user chose another item or edited the text.
    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    // Asked for the height of each item of a csOwnerDrawVariable list.
    TMeasureItemEvent OnMeasureItem;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    virtual void Change();
    virtual void DropDown();
    // The height of item Index (-1: the selection field) of a
    // csOwnerDrawVariable list; calls OnMeasureItem.
    virtual void MeasureItem(int Index, int& Height);
    // Messages of the edit window (csDropDown, csSimple), which the combo
    // box subclasses; the default passes them to ComboProc.
    virtual void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc);

private:
    void CNCommand(TMessage& Message);
    void EditWndProc(TMessage& Message);
    void UnhookEdit();
    // The window height to ask for: the closed field plus room for the
    // dropped list.
    int DroppedHeight(int closedHeight) const;

    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
    int maxLength_ = 0;
    HWND editWnd_ = nullptr;
    WNDPROC editProc_ = nullptr;      // the edit's own procedure
    WNDPROC editInstance_ = nullptr;  // ours, in its place
};

class TComboBox : public TCustomComboBox {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};

// ---------------------------------------------------------------------------
// Publishing list and combo boxes
// ---------------------------------------------------------------------------

// The published properties that list and combo boxes share, for a
// descendant class C, each with its stream default (a class with a default
// of its own adds it, as the list box does for ItemHeight).
template <typename C>
class TListControlPublisher : public TControlPublisher<C> {
public:
    using TControlPublisher<C>::TControlPublisher;
    TPropBuilder<C> ItemHeight() {
        return this->template Prop<&C::ItemHeight, &C::SetItemHeight>("ItemHeight");
    }
    TPropBuilder<C> Items() { return this->template Prop<&C::Items, &C::SetItems>("Items"); }
    TPropBuilder<C> ItemIndex() {
        return this->template Prop<&C::ItemIndex, &C::SetItemIndex>("ItemIndex").Default(-1);
    }
    TPropBuilder<C> Sorted() {
        return this->template Prop<&C::Sorted, &C::SetSorted>("Sorted").Default(false);
    }
    TPropBuilder<C> OnDrawItem() {
        return this->template Field<&C::OnDrawItem>("OnDrawItem").Type("TDrawItemEvent");
    }
    TPropBuilder<C> OnMeasureItem() {
        return this->template Field<&C::OnMeasureItem>("OnMeasureItem").Type("TMeasureItemEvent");
    }
    TPropBuilder<C> TabWidth() {
        return this->template Prop<&C::TabWidth, &C::SetTabWidth>("TabWidth").Default(0);
    }
};

// Properties that only some combo boxes publish among the common ones.
enum TComboBoxExtraProp { cpParentColor, cpSorted, cpStyle, cpOnMeasureItem, cpCtl3D, cpIme, cpDock };

// Publishes a combo box class C (TCustomComboBox or a descendant). The class
// declares its own properties first and then the common ones with
// ComboBoxProps, so that every combo box publishes them in the same order:
//     TComboBoxPublisher<TFoo> p(info);
//     p.Color();
//     p.ComboBoxProps({cpParentColor, cpStyle});
// A class with properties of its own between the common properties and
// the events calls ComboBoxProperties and ComboBoxEvents instead.
template <typename C>
class TComboBoxPublisher : public TListControlPublisher<C> {
public:
    using TListControlPublisher<C>::TListControlPublisher;
    TPropBuilder<C> Style() {
        return this->template Prop<&C::Style, &C::SetStyle>("Style").Default(csDropDown);
    }
    TPropBuilder<C> DropDownCount() {
        return this->template Prop<&C::DropDownCount, &C::SetDropDownCount>("DropDownCount").Default(8);
    }
    TPropBuilder<C> MaxLength() {
        return this->template Prop<&C::MaxLength, &C::SetMaxLength>("MaxLength").Default(0);
    }
    TPropBuilder<C> OnChange() { return this->template Field<&C::OnChange>("OnChange"); }
    TPropBuilder<C> OnDropDown() { return this->template Field<&C::OnDropDown>("OnDropDown"); }

    // The properties and events every combo box publishes, with the extras
    // asked for in their places.
    void ComboBoxProps(Set<TComboBoxExtraProp> extras = {}) {
        ComboBoxProperties(extras);
        ComboBoxEvents(extras);
    }
    // Ctl3D or DragMode to ItemIndex.
    void ComboBoxProperties(Set<TComboBoxExtraProp> extras = {}) {
        if (extras.Contains(cpCtl3D)) this->Ctl3D();
        this->DragMode();
        this->DragCursor();
        DropDownCount();
        this->Enabled();
        this->Font();
        if (extras.Contains(cpIme)) {
            this->ImeMode();
            this->ImeName();
        }
        this->ItemHeight();
        this->Items();
        MaxLength();
        if (extras.Contains(cpParentColor)) this->ParentColor().Default(false);
        if (extras.Contains(cpCtl3D)) this->ParentCtl3D();
        this->ParentFont();
        this->ParentShowHint();
        this->PopupMenu();
        this->ShowHint();
        if (extras.Contains(cpSorted)) this->Sorted();
        if (extras.Contains(cpStyle)) Style();
        this->TabOrder();
        this->TabStop().Default(true);
        this->Text();
        this->Visible();
        this->ItemIndex();
    }
    // OnChange to OnStartDrag, and the dock events with cpDock.
    void ComboBoxEvents(Set<TComboBoxExtraProp> extras = {}) {
        OnChange();
        this->OnClick();
        this->OnDblClick();
        this->OnDragDrop();
        this->OnDragOver();
        this->OnDrawItem();
        OnDropDown();
        this->OnEndDrag();
        this->OnEnter();
        this->OnExit();
        this->OnKeyDown();
        this->OnKeyPress();
        this->OnKeyUp();
        if (extras.Contains(cpOnMeasureItem)) this->OnMeasureItem();
        this->OnStartDrag();
        if (extras.Contains(cpDock)) {
            this->OnEndDock();
            this->OnStartDock();
        }
    }
};
