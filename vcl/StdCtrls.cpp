// Label, list box and combo box (see StdCtrls.h).
#include "vcl/StdCtrls.h"

#include <algorithm>
#include <vector>

#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

// windows.h maps GetObject to GetObjectA; the items override TStrings's.
#undef GetObject

// The abstract classes carry only a name and their parent's info, with no creation function and no
// publisher. Only TLabel, TListBox and TComboBox add VirtualCreate and Publish, and only those
// three are put in the registration below.
const TClassInfo TCustomLabel::ClassInfo{"TCustomLabel", &TGraphicControl::ClassInfo};
const TClassInfo TLabel::ClassInfo{"TLabel", &TCustomLabel::ClassInfo, VirtualCreate<TLabel>,
                                   &TLabel::Publish};
const TClassInfo TCustomListControl::ClassInfo{"TCustomListControl", &TWinControl::ClassInfo};
const TClassInfo TCustomListBox::ClassInfo{"TCustomListBox", &TCustomListControl::ClassInfo};
const TClassInfo TListBox::ClassInfo{"TListBox", &TCustomListBox::ClassInfo, VirtualCreate<TListBox>,
                                     &TListBox::Publish};
const TClassInfo TCustomComboBox::ClassInfo{"TCustomComboBox", &TCustomListControl::ClassInfo};
const TClassInfo TComboBox::ClassInfo{"TComboBox", &TCustomComboBox::ClassInfo, VirtualCreate<TComboBox>,
                                      &TComboBox::Publish};

// The messages of a list window: a list box's or a combo box's.
struct TListMessages {
    // Each field holds the message that does one job. The same job has an LB_ message for a list
    // box and a CB_ message for a combo box, so TWindowItems and TCustomListControl send through
    // this table without checking which kind of window they drive.
    UINT Add;
    UINT Insert;
    UINT Delete;
    UINT Reset;
    UINT GetCurSel;
    UINT SetCurSel;
    UINT GetItemHeight;
    UINT SetItemHeight;
    UINT InitStorage;
};

namespace {

// Aggregate initialisation is by position, so both tables must list their messages in the same
// order as the fields of TListMessages.
const TListMessages listBoxMessages{LB_ADDSTRING,     LB_INSERTSTRING,  LB_DELETESTRING,
                                    LB_RESETCONTENT,  LB_GETCURSEL,     LB_SETCURSEL,
                                    LB_GETITEMHEIGHT, LB_SETITEMHEIGHT, LB_INITSTORAGE};
const TListMessages comboBoxMessages{CB_ADDSTRING,     CB_INSERTSTRING,  CB_DELETESTRING,
                                     CB_RESETCONTENT,  CB_GETCURSEL,     CB_SETCURSEL,
                                     CB_GETITEMHEIGHT, CB_SETITEMHEIGHT, CB_INITSTORAGE};

// Registers the three concrete classes so that form texts can create them by name.
const TClassRegistration registration{&TLabel::ClassInfo, &TListBox::ClassInfo, &TComboBox::ClassInfo};

// A form asking for higher items is refused: a skinned list fills a tile of
// the item's height with its wallpaper, one copy per wallpaper row.
const bool ranges = [] {
    // Registered on TCustomListControl's ClassInfo, so the range applies to both list boxes and
    // combo boxes. The lambda runs once at static initialisation; the bool exists only to give it
    // a place to run.
    RegisterIntegerRange(&TCustomListControl::ClassInfo, "ItemHeight", 0, TCustomListControl::MaxItemHeight);
    return true;
}();

// The thirteen names match the thirteen low bits that drawState keeps from itemState. They follow
// the order of the system's ODS_ flags, from ODS_SELECTED (1) to ODS_COMBOBOXEDIT (0x1000).
const TEnumInfo ownerDrawStateInfo{
    "TOwnerDrawState",
    {"odSelected", "odGrayed", "odDisabled", "odChecked", "odFocused", "odDefault", "odHotLight",
     "odInactive", "odNoAccel", "odNoFocusRect", "odReserved1", "odReserved2", "odComboBoxEdit"}};
// The order must follow TListBoxStyle, because CreateParams indexes its styles table with style_.
// The same holds for comboBoxStyleInfo and TCustomComboBox::CreateParams.
const TEnumInfo listBoxStyleInfo{"TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"}};
const TEnumInfo comboBoxStyleInfo{
    "TComboBoxStyle",
    {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};

// The items of a list or combo box: kept here, mirrored into the window
// while it exists, so that they outlive the window. selection is the
// control's selected index while it has no window, kept in step.
class TWindowItems : public TStrings {
public:
    // Holds references to the control's own selection and sorted fields, so the control must
    // outlive this object. TCustomListControl creates it in its constructor and owns it through
    // items_.
    TWindowItems(TWinControl* control, const TListMessages& messages, int& selection, const bool& sorted)
        : control_(control), messages_(messages), selection_(selection), sorted_(sorted) {}

    // The count comes from items_, never from the window, so it is correct whether or not a window
    // exists.
    int Count() const override { return static_cast<int>(items_.size()); }

    // An index outside 0..Count()-1 goes to Error through checkIndex.
    AnsiString Get(int index) const override {
        checkIndex(index, Count() - 1);
        return items_[index].String;
    }

    // Insert goes through InsertObject with a null object, so both paths share the window
    // mirroring and the selection shifting.
    void Insert(int index, const AnsiString& s) override { InsertObject(index, s, nullptr); }

    // Sorted: after the last item that does not sort after s.
    int Add(const AnsiString& s) override {
        // When unsorted, the base class's Add is used. When sorted, upper_bound finds the first
        // item that sorts after s. Example: items a, b, b, c plus Add("b") gives index 3, after
        // both existing b's.
        if (!sorted_) return TStrings::Add(s);
        auto sortsBefore = [this](const AnsiString& a, const Item& b) {
            return CompareStrings(a, b.String) < 0;
        };
        const auto at = std::upper_bound(items_.begin(), items_.end(), s, sortsBefore);
        const int index = static_cast<int>(at - items_.begin());
        // This call is virtual and reaches InsertObject. The window has no sort style, so
        // inserting at the same index keeps its order in step with items_.
        Insert(index, s);
        return index;
    }

    // Puts the items in order, equal ones keeping theirs; the selected item
    // stays selected.
    void Sort() {
        // While a window exists, the window holds the current selection and selection_ may be
        // stale, so the selection is read from the window.
        HWND wnd = window();
        const int selected =
            wnd ? static_cast<int>(SendMessageA(wnd, messages_.GetCurSel, 0, 0)) : selection_;
        // The sort works on indices rather than items, so the old position of the selected item
        // can be traced. Example: items c, a, b with selection 0 (c) give order 1, 2, 0, so
        // newSelected becomes 2.
        std::vector<size_t> order(items_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            return CompareStrings(items_[a].String, items_[b].String) < 0;
        });
        std::vector<Item> sorted;
        int newSelected = -1;
        for (size_t i = 0; i < order.size(); ++i) {
            sorted.push_back(items_[order[i]]);
            // A selection of -1 matches no index, so newSelected stays -1.
            if (static_cast<int>(order[i]) == selected) newSelected = static_cast<int>(i);
        }
        items_ = std::move(sorted);
        if (!wnd) {
            selection_ = newSelected;
            return;
        }
        // The window is emptied and refilled in the new order. Sending -1 as the selection clears
        // it when nothing was selected.
        SendMessageA(wnd, messages_.Reset, 0, 0);
        FillWindow();
        SendMessageA(wnd, messages_.SetCurSel, static_cast<WPARAM>(newSelected), 0);
    }

    // All of strings at once: appended, put in order once when sorted (as
    // many sorted insertions would, equal items keeping their order), and
    // mirrored into the window in one pass. One insertion each would move
    // the items after it every time: quadratic for a long list.
    void AddStrings(TStrings* strings) override {
        // A null or empty source returns before BeginUpdate, so no update bracket is opened.
        if (!strings || strings->Count() == 0) return;
        // The try/catch makes sure EndUpdate runs even when reading a string or object, or a
        // window message, throws, so UpdateCount is not left raised. Inside the bracket FillWindow
        // leaves redraw off, and ending the update turns it back on.
        BeginUpdate();
        try {
            // first marks where the new items start, so an unsorted fill sends only those items to
            // the window.
            const size_t first = items_.size();
            items_.reserve(first + strings->Count());
            for (int i = 0; i < strings->Count(); ++i)
                items_.push_back(Item{strings->Get(i), strings->Objects(i)});
            // Sort resets the window and refills every item, so FillWindow(first) is not needed on
            // this path.
            if (sorted_)
                Sort();
            else
                FillWindow(first);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }

    // The upper bound is Count(), which allows appending. When the new item is last, -1 is sent,
    // which the list adds at the end. Without a window, a selection at or after index moves up by
    // one: selection 2 plus an insert at 1 gives 3. A selection of -1 is left alone.
    void InsertObject(int index, const AnsiString& s, TObject* object) override {
        checkIndex(index, Count());
        items_.insert(items_.begin() + index, Item{s, object});
        if (HWND wnd = window()) {
            WPARAM at = index == Count() - 1 ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(index);
            SendMessageA(wnd, messages_.Insert, at, reinterpret_cast<LPARAM>(s.c_str()));
        } else if (selection_ >= index) {
            ++selection_;
        }
    }

    // Without a window, the selection is kept in step by hand. Deleting the selected item gives
    // -1, and a later selection moves down by one. With a window, the window manages its own
    // selection.
    void Delete(int index) override {
        checkIndex(index, Count() - 1);
        items_.erase(items_.begin() + index);
        if (HWND wnd = window())
            SendMessageA(wnd, messages_.Delete, static_cast<WPARAM>(index), 0);
        else if (selection_ == index)
            selection_ = -1;
        else if (selection_ > index)
            --selection_;
    }

    // selection_ is reset even while a window exists, so it is not stale if the window is later
    // destroyed without DestroyWnd reading it.
    void Clear() override {
        items_.clear();
        selection_ = -1;
        if (HWND wnd = window()) SendMessageA(wnd, messages_.Reset, 0, 0);
    }

    // Puts the items from first on into the window (all of them into a new
    // one), with room made for them at once and without a redraw for each.
    void FillWindow(size_t first = 0) {
        // InitStorage takes the item count and the string bytes, with one extra byte per string
        // for its terminator. Example: "ab" and "cde" give count 2 and 7 bytes. Redraw is switched
        // back on here only outside BeginUpdate; otherwise SetUpdateState does it when the update
        // ends.
        HWND wnd = window();
        if (!wnd || first >= items_.size()) return;
        size_t bytes = 0;
        for (size_t i = first; i < items_.size(); ++i) bytes += items_[i].String.size() + 1;
        SendMessageA(wnd, WM_SETREDRAW, FALSE, 0);
        SendMessageA(wnd, messages_.InitStorage, items_.size() - first, bytes);
        for (size_t i = first; i < items_.size(); ++i)
            SendMessageA(wnd, messages_.Add, 0, reinterpret_cast<LPARAM>(items_[i].String.c_str()));
        if (UpdateCount() == 0) {
            SendMessageA(wnd, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(wnd, nullptr, TRUE);
        }
    }

protected:
    // Replacing a string keeps its object and its selection.
    void Put(int index, const AnsiString& s) override {
        // The selection is read first, because Delete drops the selection when index is the
        // selected item. If the replaced item was selected, it is selected again after the
        // reinsert; other selections are left to Delete and InsertObject.
        checkIndex(index, Count() - 1);
        TObject* object = items_[index].Object;
        HWND wnd = window();
        int selected = wnd ? static_cast<int>(SendMessageA(wnd, messages_.GetCurSel, 0, 0)) : selection_;
        Delete(index);
        InsertObject(index, s, object);
        if (selected != index) return;
        if (wnd)
            SendMessageA(wnd, messages_.SetCurSel, static_cast<WPARAM>(index), 0);
        else
            selection_ = index;
    }

    // The object is kept only in items_. It is never sent to the window.
    TObject* GetObject(int index) const override {
        checkIndex(index, Count() - 1);
        return items_[index].Object;
    }

    // Only items_ changes here; the window holds strings alone.
    void PutObject(int index, TObject* object) override {
        checkIndex(index, Count() - 1);
        items_[index].Object = object;
    }

    // Turns off drawing while updating. When the update ends, the whole window is invalidated so
    // that changes made while drawing was off get shown.
    void SetUpdateState(bool updating) override {
        HWND wnd = window();
        if (!wnd) return;
        SendMessageA(wnd, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
        if (!updating) InvalidateRect(wnd, nullptr, TRUE);
    }

private:
    // One item's string and the object attached to it.
    struct Item {
        AnsiString String;
        TObject* Object;
    };

    // last is inclusive. Reads pass Count()-1 and inserts pass Count().
    void checkIndex(int index, int last) const {
        if (index < 0 || index > last) Error("List index out of bounds (%d)", index);
    }
    // HandleAllocated is checked first, so nothing is sent to a control without a window. Its
    // state then lives in items_ and selection_.
    HWND window() const { return control_->HandleAllocated() ? control_->Handle() : nullptr; }

    // Each of these messages has a counterpart in listBoxMessages and comboBoxMessages, chosen by
    // the control.
    TWinControl* control_;
    const TListMessages& messages_;
    int& selection_;
    const bool& sorted_;
    std::vector<Item> items_;
};

// The 0x1FFF mask keeps the thirteen bits named in ownerDrawStateInfo and drops any higher ones.
TOwnerDrawState drawState(UINT itemState) { return TOwnerDrawState::FromBits(itemState & 0x1FFF); }

}  // namespace

// These overloads let the streaming code find the names for each enum type.
const TEnumInfo& EnumInfoOf(TOwnerDrawStateItem) { return ownerDrawStateInfo; }
const TEnumInfo& EnumInfoOf(TListBoxStyle) { return listBoxStyleInfo; }
const TEnumInfo& EnumInfoOf(TComboBoxStyle) { return comboBoxStyleInfo; }

// ---------------------------------------------------------------------------
// TCustomLabel
// ---------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // A label starts opaque because Paint fills its background. SetTransparent removes csOpaque.
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csReplicatable});
    SetBounds(0, 0, 65, 17);
}

// Each setter repaints only when the value changes.
void TCustomLabel::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    if (transparent_ == Value) return;
    transparent_ = Value;
    // The csOpaque style follows Transparent, because a transparent label leaves its background
    // unpainted.
    if (Value)
        SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    else
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (showAccelChar_ == Value) return;
    showAccelChar_ = Value;
    Invalidate();
}

// With ShowAccelChar off, DT_NOPREFIX makes '&' show as itself. A disabled label draws the text
// twice: first in the highlight colour, shifted by 1,1, then in the shadow colour at the original
// place. r is shifted back, so the caller's rectangle ends unchanged.
void TCustomLabel::DoDrawText(RECT& r, UINT flags) {
    AnsiString text = Caption();
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    if (!Enabled()) {
        // Disabled text: embossed, highlight below and right of the shadow.
        OffsetRect(&r, 1, 1);
        canvas->Font()->SetColor(clBtnHighlight);
        DrawTextA(Canvas()->Handle(), text.c_str(), -1, &r, flags);
        OffsetRect(&r, -1, -1);
        canvas->Font()->SetColor(clBtnShadow);
    }
    DrawTextA(Canvas()->Handle(), text.c_str(), -1, &r, flags);
}

void TCustomLabel::Paint() {
    // Indexed by alignment_, so this order must follow TAlignment: left, right, centre.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* canvas = Canvas();
    // Only an opaque label fills its client area with Color.
    if (!transparent_) {
        canvas->Brush()->SetColor(Color());
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(ClientRect());
    }
    // The brush is cleared after the fill so that the text is drawn without painting a background
    // box.
    canvas->Brush()->SetStyle(bsClear);
    RECT r = ClientRect();
    // DT_WORDBREAK wraps the caption within the client width.
    DoDrawText(r, DT_EXPANDTABS | DT_WORDBREAK | alignments[alignment_]);
}

void TCustomLabel::Dispatch(TMessage& Message) {
    // A caption change only needs a repaint, so the message is not passed on to the base class.
    if (Message.Msg == CM_TEXTCHANGED) {
        Invalidate();
        return;
    }
    TGraphicControl::Dispatch(Message);
}

// Each call publishes one property or group of properties to form texts. Default gives the value a
// form text may leave out.
void TLabel::Publish(TClassInfo& info) {
    TControlPublisher<TLabel> p(info);
    p.Align();
    p.Prop<&TLabel::Alignment, &TLabel::SetAlignment>("Alignment").Default(taLeftJustify);
    p.Caption();
    p.Color();
    p.Enabled();
    p.Font();
    p.ParentColor();
    p.ParentFont();
    p.ParentShowHint();
    p.Prop<&TLabel::ShowAccelChar, &TLabel::SetShowAccelChar>("ShowAccelChar").Default(true);
    p.ShowHint();
    p.Prop<&TLabel::Transparent, &TLabel::SetTransparent>("Transparent").Default(false);
    p.Visible();
    p.MouseEvents();
}

// ---------------------------------------------------------------------------
// TCustomListControl
// ---------------------------------------------------------------------------

TCustomListControl::TCustomListControl(TComponent* AOwner, const TListMessages& Messages)
    : TWinControl(AOwner),
      messages_(Messages),
      items_(std::make_unique<TWindowItems>(this, Messages, itemIndex_, sorted_)),
      canvas_(std::make_unique<TControlCanvas>()) {
    // The list's own canvas is tied to this control; CNDrawItem lends it the DC of each draw
    // notification.
    canvas_->SetControl(this);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
}

// The window is destroyed here, while TCustomListControl is still whole, so the virtual DestroyWnd
// can save the selection. Derived classes call DestroyHandle too, so that their own DestroyWnd
// runs before they are gone.
TCustomListControl::~TCustomListControl() { DestroyHandle(); }

// For owner-draw, the item height is set before the items arrive. All items are then mirrored into
// the new, empty window, and the selection kept since DestroyWnd is restored.
void TCustomListControl::CreateWnd() {
    TWinControl::CreateWnd();
    HWND wnd = Handle();
    if (IsOwnerDraw()) SendMessageA(wnd, messages_.SetItemHeight, 0, itemHeight_);
    static_cast<TWindowItems*>(items_.get())->FillWindow();
    SendMessageA(wnd, messages_.SetCurSel, static_cast<WPARAM>(itemIndex_), 0);
}

void TCustomListControl::DestroyWnd() {
    // The selection is saved before the window goes, so it survives RecreateWnd. The items already
    // live in items_.
    itemIndex_ = static_cast<int>(SendMessageA(Handle(), messages_.GetCurSel, 0, 0));
    TWinControl::DestroyWnd();
}

// With a window, the window's selection is current; without one, the kept value is.
int TCustomListControl::ItemIndex() const {
    if (!HandleAllocated()) return itemIndex_;
    return static_cast<int>(
        SendMessageA(const_cast<TCustomListControl*>(this)->Handle(), messages_.GetCurSel, 0, 0));
}

// Values out of range become -1. Example: with 3 items, 5 or -2 both give -1.
void TCustomListControl::SetItemIndex(int Value) {
    if (Value < -1 || Value >= items_->Count()) Value = -1;
    itemIndex_ = Value;
    if (HandleAllocated()) SendMessageA(Handle(), messages_.SetCurSel, static_cast<WPARAM>(Value), 0);
}

// Turning sorting on sorts the items at once. Turning it off leaves the current order, and later
// Adds append.
void TCustomListControl::SetSorted(bool Value) {
    if (sorted_ == Value) return;
    sorted_ = Value;
    if (Value) static_cast<TWindowItems*>(items_.get())->Sort();
}

// Standard lists report the system's height from the window. Owner-draw lists, or lists without a
// window, report the stored value.
int TCustomListControl::ItemHeight() const {
    if (IsOwnerDraw() || !HandleAllocated()) return itemHeight_;
    return static_cast<int>(
        SendMessageA(const_cast<TCustomListControl*>(this)->Handle(), messages_.GetItemHeight, 0, 0));
}

// Values of zero or less are ignored, and larger ones are capped at MaxItemHeight. Only owner-draw
// lists use the height when the window is created, so only they are recreated. Standard lists keep
// it for later.
void TCustomListControl::SetItemHeight(int Value) {
    if (Value <= 0) return;
    Value = std::min(Value, MaxItemHeight);
    if (Value == itemHeight_) return;
    itemHeight_ = Value;
    if (IsOwnerDraw()) RecreateWnd();
}

// The default drawing fills the rectangle and writes the item's string 2 pixels in. An index
// outside the items draws only the fill.
void TCustomListControl::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    canvas_->FillRect(Rect);
    if (Index >= 0 && Index < items_->Count())
        canvas_->TextOut(Rect.Left + 2, Rect.Top, items_->Strings(Index));
}

// The notification's DC is lent to Canvas with the control's font and
// brush, in the selection colours for a selected item.
void TCustomListControl::CNDrawItem(TMessage& Message) {
    // itemID is -1 when there is no item to draw, for example when the focus is drawn on an empty
    // list. Then only the background and any focus rectangle are drawn.
    const auto& dis = *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    TOwnerDrawState state = drawState(dis.itemState);
    TControlCanvas::TLend lend(canvas_.get(), dis.hDC);
    canvas_->SetFont(Font());
    canvas_->SetBrush(Brush());
    int index = static_cast<int>(dis.itemID);
    if (index >= 0 && state.Contains(odSelected)) {
        canvas_->Brush()->SetColor(clHighlight);
        canvas_->Font()->SetColor(clHighlightText);
    }
    if (index >= 0)
        DrawItem(index, dis.rcItem, state);
    else
        canvas_->FillRect(dis.rcItem);
    if (state.Contains(odFocused)) DrawFocusRect(dis.hDC, &dis.rcItem);
    // TRUE tells the system the item was drawn.
    Message.Result = TRUE;
}

void TCustomListControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_DRAWITEM:
            CNDrawItem(Message);
            break;
        case CN_MEASUREITEM:
            // Every measurement starts from the stored height. Variable styles adjust it
            // afterwards in the derived Dispatch.
            reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam)->itemHeight = static_cast<UINT>(itemHeight_);
            Message.Result = TRUE;
            break;
        default:
            TWinControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------
// TCustomListBox
// ---------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomListControl(AOwner, listBoxMessages) {
    // The system's list box captures the mouse and clicks itself.
    SetControlStyle(TControlStyle{csDoubleClicks});
    // The default size of a new list box.
    SetBounds(0, 0, 121, 97);
}

// Calls DestroyHandle while the list box is still whole; see the base destructor.
TCustomListBox::~TCustomListBox() { DestroyHandle(); }

// The subclass is built from the system LISTBOX class. The copied class style loses
// CS_GLOBALCLASS.
void TCustomListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "LISTBOX");
    Params.WindowClass.style &= ~CS_GLOBALCLASS;
    // Indexed by style_ in TListBoxStyle order. No LBS_SORT is set, because sorting is done in
    // TWindowItems, which keeps window positions equal to item indices.
    static const DWORD styles[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE};
    Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | LBS_USETABSTOPS | styles[style_];
    if (!integralHeight_) Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (columns_ > 0) Params.Style |= LBS_MULTICOLUMN;
    // Extended selection uses Shift and Ctrl ranges. Otherwise each click toggles an item.
    if (multiSelect_) Params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    // The single border is sunken in 3D, a flat line without.
    if (borderStyle_ == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCustomListBox::CreateWnd() {
    TCustomListControl::CreateWnd();
    // Each column is ceil((Width - 2) / columns) wide. Example: Width 121 and 2 columns give (121
    // + 2 - 3) / 2 = 60.
    if (columns_ > 0) SendMessageA(Handle(), LB_SETCOLUMNWIDTH, (Width() + columns_ - 3) / columns_, 0);
    SendTabStops();
}

// Negative widths become 0. Without a window the value is only stored, and CreateWnd sends it
// later.
void TCustomListBox::SetTabWidth(int Value) {
    Value = std::max(Value, 0);
    if (tabWidth_ == Value) return;
    tabWidth_ = Value;
    if (!HandleAllocated()) return;
    SendTabStops();
    Invalidate();
}

void TCustomListBox::SendTabStops() {
    // No stops asked for: the system's, every 32 dialog units.
    if (tabWidth_ > 0)
        SendMessageA(Handle(), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabWidth_));
    else
        SendMessageA(Handle(), LB_SETTABSTOPS, 0, 0);
}

// Height arrives holding the stored item height. The handler may change it.
void TCustomListBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// The style bits are read only when the window is created, so a change needs a new window.
void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (style_ == Value) return;
    style_ = Value;
    RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool Value) {
    if (integralHeight_ == Value) return;
    integralHeight_ = Value;
    RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TFormBorderStyle Value) {
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    RecreateWnd();
}

// Negative values are ignored. Crossing to or from 0 switches LBS_MULTICOLUMN and needs a new
// window. Any other change only resizes the columns.
void TCustomListBox::SetColumns(int Value) {
    if (columns_ == Value || Value < 0) return;
    bool styleChanges = (columns_ == 0) != (Value == 0);
    columns_ = Value;
    if (styleChanges)
        RecreateWnd();
    else if (HandleAllocated())
        SendMessageA(Handle(), LB_SETCOLUMNWIDTH, (Width() + columns_ - 3) / columns_, 0);
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (multiSelect_ == Value) return;
    multiSelect_ = Value;
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
    if (extendedSelect_ == Value) return;
    extendedSelect_ = Value;
    RecreateWnd();
}

// LB_ITEMFROMPOINT returns the nearest item even for a point below the last one. Checking the
// item's rectangle keeps such a point at -1.
int TCustomListBox::ItemAtPos(const TPoint& p) const {
    if (!HandleAllocated()) return -1;
    HWND wnd = const_cast<TCustomListBox*>(this)->Handle();
    LRESULT hit = SendMessageA(wnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.X, p.Y));
    if (HIWORD(hit)) return -1;  // outside the client area
    int index = LOWORD(hit);
    RECT r;
    if (SendMessageA(wnd, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) == LB_ERR) return -1;
    return PtInRect(&r, POINT(p)) ? index : -1;
}

// Without a window, the result is an empty rectangle at 0,0.
TRect TCustomListBox::ItemRect(int Index) const {
    RECT r{0, 0, 0, 0};
    if (HandleAllocated())
        SendMessageA(const_cast<TCustomListBox*>(this)->Handle(), LB_GETITEMRECT, Index,
                     reinterpret_cast<LPARAM>(&r));
    return r;
}

void TCustomListBox::Dispatch(TMessage& Message) {
    // With a variable style, the handler's height is limited to 1..255. Example: 300 becomes 255,
    // and 0 becomes 1.
    if (Message.Msg == CN_MEASUREITEM) {
        TCustomListControl::Dispatch(Message);  // the stored height
        if (style_ == lbOwnerDrawVariable) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
            int height = static_cast<int>(mis->itemHeight);
            MeasureItem(static_cast<int>(mis->itemID), height);
            mis->itemHeight = static_cast<UINT>(std::clamp(height, 1, 255));
        }
        return;
    }
    // Only selection changes and double clicks are forwarded, as Click and DblClick. Other list
    // notifications are dropped.
    if (Message.Msg == CN_COMMAND) {
        switch (HIWORD(Message.WParam)) {
            case LBN_SELCHANGE:
                Click();
                break;
            case LBN_DBLCLK:
                DblClick();
                break;
        }
        return;
    }
    TCustomListControl::Dispatch(Message);
}

// Each call publishes one property or event to form texts. ItemHeight defaults to 16 and
// ParentColor to false here.
void TListBox::Publish(TClassInfo& info) {
    TListControlPublisher<TListBox> p(info);
    p.Align();
    p.Prop<&TListBox::BorderStyle, &TListBox::SetBorderStyle>("BorderStyle")
        .Type("TBorderStyle")
        .Default(bsSingle);
    p.Color();
    p.Prop<&TListBox::Columns, &TListBox::SetColumns>("Columns").Default(0);
    p.Ctl3D();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.Prop<&TListBox::ExtendedSelect, &TListBox::SetExtendedSelect>("ExtendedSelect").Default(true);
    p.Font();
    p.ImeMode();
    p.ImeName();
    p.Prop<&TListBox::IntegralHeight, &TListBox::SetIntegralHeight>("IntegralHeight").Default(false);
    p.ItemHeight().Default(16);
    p.Items();
    p.Prop<&TListBox::MultiSelect, &TListBox::SetMultiSelect>("MultiSelect").Default(false);
    p.ParentColor().Default(false);
    p.ParentCtl3D();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Prop<&TListBox::Style, &TListBox::SetStyle>("Style").Default(lbStandard);
    p.TabOrder();
    p.TabStop().Default(true);
    p.TabWidth();
    p.Visible();
    p.MouseEvents();
    p.OnContextPopup();
    p.DragEvents();
    p.OnDrawItem();
    p.OnEnter();
    p.OnExit();
    p.OnKeyDown();
    p.OnKeyPress();
    p.OnKeyUp();
    p.OnMeasureItem();
}

// ---------------------------------------------------------------------------
// TCustomComboBox
// ---------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomListControl(AOwner, comboBoxMessages) {
    // The system's combo box handles the mouse capture itself.
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight});
    // The default size. csSimple later drops csFixedHeight in SetStyle.
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() { DestroyHandle(); }

// The number of rows is the item count, limited to dropDownCount_, and never less than 1. Example:
// closed height 21, ItemHeight 16, 20 items and DropDownCount 8 give 21 + 16*8 + 2 = 151. An empty
// list gives 21 + 16 + 2 = 39.
int TCustomComboBox::DroppedHeight(int closedHeight) const {
    int count = std::max(1, std::min(Items()->Count(), dropDownCount_));
    return closedHeight + ItemHeight() * count + 2;
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "COMBOBOX");
    Params.WindowClass.style &= ~CS_GLOBALCLASS;
    // Indexed by style_ in TComboBoxStyle order. Both owner-draw styles are drop-down lists
    // without an edit.
    static const DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST,
                                   CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                   CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
    Params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | styles[style_];
    // The window's height holds the dropped list; the system keeps the
    // closed field's height as the window's own.
    if (style_ != csSimple) Params.Height = DroppedHeight(Height());
}

// -1 sets the height of the selection field rather than of the list items. Text is put into the
// edit only when the base CreateWnd left no item selected. The edit is subclassed through an
// object instance, and its old procedure is kept in editProc_.
void TCustomComboBox::CreateWnd() {
    TCustomListControl::CreateWnd();
    HWND wnd = Handle();
    // The selection field is as high as the items.
    if (IsOwnerDraw()) SendMessageA(wnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ItemHeight());
    if (maxLength_ > 0) SendMessageA(wnd, CB_LIMITTEXT, maxLength_, 0);
    if (style_ == csDropDown || style_ == csSimple) {
        if (ItemIndex() < 0 && !text_.empty()) SetWindowTextA(wnd, text_.c_str());
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        if (GetComboBoxInfo(wnd, &info) && info.hwndItem && info.hwndItem != wnd) {
            editWnd_ = info.hwndItem;
            editInstance_ = MakeObjectInstance(TWndMethod::Of<&TCustomComboBox::EditWndProc>(this));
            editProc_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(editWnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editInstance_)));
        }
    }
    UpdateBounds();  // the field's height follows the item height
}

// The old procedure is put back only if this instance is still the edit's procedure. In every case
// the fields are cleared, so a second call returns at once.
void TCustomComboBox::UnhookEdit() {
    if (!editInstance_) return;
    bool stillOurs = editWnd_ && IsWindow(editWnd_) &&
                     GetWindowLongPtrA(editWnd_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(editInstance_);
    if (stillOurs) SetWindowLongPtrA(editWnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
    // Someone hooked the edit after us: the instance must stay callable.
    if (stillOurs || !editWnd_ || !IsWindow(editWnd_)) FreeObjectInstance(editInstance_);
    editInstance_ = nullptr;
    editWnd_ = nullptr;
}

// The edit is unhooked before the base class destroys the windows.
void TCustomComboBox::DestroyWnd() {
    UnhookEdit();
    TCustomListControl::DestroyWnd();
}

// The window and procedure are copied first, because handling the message may clear the fields.
// The wnd == editWnd_ check skips the freeing when UnhookEdit already did it.
void TCustomComboBox::EditWndProc(TMessage& Message) {
    HWND wnd = editWnd_;
    WNDPROC proc = editProc_;
    ComboWndProc(Message, wnd, proc);
    if (Message.Msg == WM_NCDESTROY && wnd == editWnd_) {
        // The edit went without us (its combo box is being destroyed).
        WNDPROC instance = editInstance_;
        editInstance_ = nullptr;
        editWnd_ = nullptr;
        FreeObjectInstance(instance);
    }
}

// Serves the messages of the combo box's edit, under the procedure given. WM_SETFOCUS is dropped
// when the parent form refuses the focus. A key message that DoKeyDown, DoKeyUp or DoKeyPress
// reports as handled never reaches the system procedure.
void TCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) {
    switch (Message.Msg) {
        case WM_SETFOCUS:
            if (TCustomForm* form = GetParentForm(this))
                if (!form->SetFocusedControl(this)) return;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (DoKeyDown(Message)) return;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (DoKeyUp(Message)) return;
            break;
        case WM_CHAR:
            if (DoKeyPress(Message)) return;
            break;
    }
    Message.Result = CallWindowProcA(ComboProc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
}

// A simple combo box always shows its list, so only it may have a free height.
void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (style_ == Value) return;
    style_ = Value;
    TControlStyle cs = ControlStyle();
    SetControlStyle(Value == csSimple ? cs - TControlStyle{csFixedHeight}
                                      : cs + TControlStyle{csFixedHeight});
    RecreateWnd();
}

// Negative values become 0. For CB_LIMITTEXT, 0 means the system's own limit.
void TCustomComboBox::SetMaxLength(int Value) {
    if (Value < 0) Value = 0;
    maxLength_ = Value;
    if (HandleAllocated()) SendMessageA(Handle(), CB_LIMITTEXT, Value, 0);
}

bool TCustomComboBox::DroppedDown() const {
    return HandleAllocated() &&
           SendMessageA(const_cast<TCustomComboBox*>(this)->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool Value) { SendMessageA(Handle(), CB_SHOWDROPDOWN, Value, 0); }

// Returns null without a window, or when GetComboBoxInfo fails.
HWND TCustomComboBox::ListHandle() const {
    if (!HandleAllocated()) return nullptr;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (!GetComboBoxInfo(const_cast<TCustomComboBox*>(this)->Handle(), &info)) return nullptr;
    return info.hwndList;
}

// With a window and a drop-down style, the height asked for is ignored. The window takes the
// dropped height, and a call that changes only the height does nothing.
void TCustomComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!HandleAllocated() || style_ == csSimple) {
        TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    // The closed field's height is the system's to choose.
    if (ALeft == Left() && ATop == Top() && AWidth == Width()) return;
    SetWindowPos(Handle(), nullptr, ALeft, ATop, AWidth, DroppedHeight(Height()),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Change, DropDown and MeasureItem each fire their event when one is assigned.
void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// On a selection change, text_ takes the selected string, or an empty one, before Click and
// Change. An edit change fires only Change. On drop-down, the window is resized for the current
// item count.
void TCustomComboBox::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
        case CBN_SELCHANGE: {
            int index = ItemIndex();
            text_ = index >= 0 && index < Items()->Count() ? Items()->Strings(index) : AnsiString();
            Click();
            Change();
            break;
        }
        case CBN_EDITCHANGE:
            Change();
            break;
        case CBN_DROPDOWN:
            DropDown();
            // Room for the list as it is now.
            SetWindowPos(Handle(), nullptr, 0, 0, Width(), DroppedHeight(Height()),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            break;
    }
}

// LParam names the child window asking for colours. Windows that are not controls here, such as
// the combo box's edit and list, get the control's font colour and brush.
void TCustomComboBox::WndProc(TMessage& Message) {
    // The colour requests of the edit and the dropped list come to the
    // combo box itself.
    if (Message.Msg >= WM_CTLCOLORMSGBOX && Message.Msg <= WM_CTLCOLORSTATIC &&
        !FindControl(reinterpret_cast<HWND>(Message.LParam))) {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(Brush()->Color())));
        Message.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
        return;
    }
    TCustomListControl::WndProc(Message);
}

// Unlike the list box, the combo box passes the handler's height through without limits.
// WM_SETTEXT on a style without an edit is not passed on: a null text counts as empty, and a text
// that matches no item clears the selection through IndexOf's -1.
void TCustomComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_COMMAND:
            CNCommand(Message);
            break;
        case CN_MEASUREITEM:
            TCustomListControl::Dispatch(Message);  // the stored height
            if (style_ == csOwnerDrawVariable) {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
                int height = static_cast<int>(mis->itemHeight);
                MeasureItem(static_cast<int>(mis->itemID), height);
                mis->itemHeight = static_cast<UINT>(height);
            }
            break;
        case WM_SETTEXT:
            // A list without an edit shows one of its items: the text picks it.
            if (style_ != csDropDown && style_ != csSimple) {
                text_ = Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "";
                SetItemIndex(Items()->IndexOf(text_));
                Message.Result = TRUE;
                break;
            }
            TCustomListControl::Dispatch(Message);
            break;
        default:
            TCustomListControl::Dispatch(Message);
    }
}

// The published properties are chosen through ComboBoxProps, with ParentColor and Style among
// them.
void TComboBox::Publish(TClassInfo& info) {
    TComboBoxPublisher<TComboBox> p(info);
    p.Color();
    p.ComboBoxProps({cpParentColor, cpStyle});
}
