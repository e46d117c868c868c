// The skinned list box and combo box.
#include "controls/SkinnedBoxes.h"

#include "controls/ParentImage.h"
#include "controls/TransparentDrawing.h"
#include "vcl/HandleOwners.h"

// Each class record gives the streaming name, the parent's record, a factory and, where one
// exists, a publisher. TepCustomComboBox has no publisher of its own, so it publishes only what
// its parent's record brings.
const TClassInfo TepListBox::ClassInfo{"TepListBox", &TCustomListBox::ClassInfo, VirtualCreate<TepListBox>,
                                       &TepListBox::Publish};
const TClassInfo TepCustomComboBox::ClassInfo{"TepCustomComboBox", &TCustomComboBox::ClassInfo,
                                              VirtualCreate<TepCustomComboBox>};
const TClassInfo TepComboBox::ClassInfo{"TepComboBox", &TepCustomComboBox::ClassInfo,
                                        VirtualCreate<TepComboBox>, &TepComboBox::Publish};

namespace {

// Only TepListBox and TepComboBox are registered by name here; TepCustomComboBox is not.
const TClassRegistration listBoxRegistration{&TepListBox::ClassInfo};
const TClassRegistration comboBoxRegistration{&TepComboBox::ClassInfo};

// True only for a non-empty bitmap with both sides positive. FillTile divides by the wallpaper's
// width and height only after this check.
bool HasPicture(TBitmap* Bitmap) { return !Bitmap->Empty() && Bitmap->Width() > 0 && Bitmap->Height() > 0; }

}  // namespace

// Selects the font into a memory DC and reads its metrics, so the result is tmHeight plus one. For
// example, tmHeight 13 gives 14.
int GetItemHeight(TFont* Font) {
    // Measured on a memory DC of the screen's kind: the screen's own DC would
    // make the system look at the display each time.
    const TMemoryDC screen(nullptr);
    const TSelectedObject font(screen.Get(), Font->Handle());
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen.Get(), &metrics);
    return metrics.tmHeight + 1;
}

// ---------------------------------------------------------------------------
// What both share
// ---------------------------------------------------------------------------

template <typename Base>
TSkinnedItems<Base>::TSkinnedItems(TComponent* AOwner)
    : Base(AOwner),
      glyph_(std::make_unique<TBitmap>()),
      selectGlyph_(std::make_unique<TBitmap>()),
      itemWallPaper_(std::make_unique<TBitmap>()),
      selectItemWallPaper_(std::make_unique<TBitmap>()),
      itemTile_(std::make_unique<TBitmap>()),
      selectItemTile_(std::make_unique<TBitmap>()) {
    // The selection colour starts as the control's colour at construction, overriding the field's
    // clWindow default.
    selectColor_ = this->Color();
}

template <typename Base>
TSkinnedItems<Base>::~TSkinnedItems() {
    // The window goes first: its last notifications still draw with the
    // pictures.
    this->DestroyHandle();
}

// Holds only a reference. FreeNotification makes Notification clear it if the list is destroyed. A
// null Value removes the pictures, and DrawItem falls back to the glyphs.
template <typename Base>
void TSkinnedItems<Base>::SetImageList(TImageList* Value) {
    imageList_ = Value;
    if (Value) Value->FreeNotification(this);
    this->Invalidate();
}

// The base class runs first. The reference is cleared only when the component being removed is the
// current image list, so DrawItem never reaches a freed list.
template <typename Base>
void TSkinnedItems<Base>::Notification(TComponent* AComponent, TOperation Operation) {
    Base::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == imageList_) imageList_ = nullptr;
}

template <typename Base>
void TSkinnedItems<Base>::SetOffset(uint8_t Value) {
    offset_ = Value;
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetTransparentSelect(bool Value) {
    transparentSelect_ = Value;
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetUseFocusFrame(bool Value) {
    useFocusFrame_ = Value;
    this->Invalidate();
}

// Assign copies the bitmap into the owned one. Passing the owned bitmap itself skips the copy but
// still repaints.
template <typename Base>
void TSkinnedItems<Base>::SetGlyph(TBitmap* Value) {
    if (Value != glyph_.get()) glyph_->Assign(Value);
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetSelectGlyph(TBitmap* Value) {
    if (Value != selectGlyph_.get()) selectGlyph_->Assign(Value);
    this->Invalidate();
}

// DoFullWallPaper rebuilds both tiles, so a change to either wallpaper refills the selected tile
// as well.
template <typename Base>
void TSkinnedItems<Base>::SetItemWallPaper(TBitmap* Value) {
    if (Value != itemWallPaper_.get()) itemWallPaper_->Assign(Value);
    DoFullWallPaper();
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetSelectItemWallPaper(TBitmap* Value) {
    if (Value != selectItemWallPaper_.get()) selectItemWallPaper_->Assign(Value);
    DoFullWallPaper();
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetInnerFocusColor(TColor Value) {
    innerFocusColor_ = Value;
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetOuterFocusColor(TColor Value) {
    outerFocusColor_ = Value;
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetSelectTextColor(TColor Value) {
    selectTextColor_ = Value;
    this->Invalidate();
}

template <typename Base>
void TSkinnedItems<Base>::SetSelectColor(TColor Value) {
    selectColor_ = Value;
    this->Invalidate();
}

// Builds a TileWidth by ItemHeight bitmap by drawing the wallpaper on a grid. The loops run to
// width / w inclusive, so the last copy covers the remainder and is clipped by the bitmap. For
// example, width 100 and w 30 give a = 0..3, with copies at 0, 30, 60 and 90; the last shows only
// 10 pixels. With no picture, or a size of zero or less, the tile becomes an empty bitmap.
template <typename Base>
void TSkinnedItems<Base>::FillTile(TBitmap* WallPaper, TBitmap* Tile) {
    const int width = TileWidth();
    const int height = this->ItemHeight();
    if (!HasPicture(WallPaper) || width <= 0 || height <= 0) {
        TBitmap empty;
        Tile->Assign(&empty);
        return;
    }
    Tile->SetSize(width, height);
    const int w = WallPaper->Width();
    const int h = WallPaper->Height();
    for (int a = 0; a <= width / w; ++a)
        for (int b = 0; b <= height / h; ++b) Tile->Canvas()->Draw(a * w, b * h, WallPaper);
}

// Called after a wallpaper change, on WM_SIZE, and from DrawBackground when a tile no longer
// matches the item size.
template <typename Base>
void TSkinnedItems<Base>::DoFullWallPaper() {
    FillTile(itemWallPaper_.get(), itemTile_.get());
    FillTile(selectItemWallPaper_.get(), selectItemTile_.get());
}

// The tile is drawn at the rectangle's top-left without scaling. Without a wallpaper, the canvas
// brush set up by CNDrawItem fills the rectangle.
template <typename Base>
void TSkinnedItems<Base>::DrawBackground(TBitmap* WallPaper, TBitmap* Tile, const TRect& Rect) {
    TCanvas* canvas = this->Canvas();
    if (HasPicture(WallPaper)) {
        // The tile follows the item height when it changed since the last
        // size change.
        if (Tile->Height() != this->ItemHeight() || Tile->Width() != TileWidth()) DoFullWallPaper();
        canvas->Draw(Rect.Left, Rect.Top, Tile);
    } else {
        canvas->FillRect(Rect);
    }
}

// TransparentSelect keeps the normal wallpaper under a selected item. Without a wallpaper, the
// selected brush colour from CNDrawItem still shows. An OnDrawItem handler runs after the
// background and replaces the glyph and text drawing.
template <typename Base>
void TSkinnedItems<Base>::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    TCanvas* canvas = this->Canvas();
    const bool selected = State.Contains(odSelected);
    if (selected && !transparentSelect_)
        DrawBackground(selectItemWallPaper_.get(), selectItemTile_.get(), Rect);
    else
        DrawBackground(itemWallPaper_.get(), itemTile_.get(), Rect);
    if (this->OnDrawItem) {
        this->OnDrawItem(this, Index, Rect, State);
        return;
    }
    // A clear brush lets the text and glyph sit over the wallpaper without filling their cells.
    canvas->Brush()->SetStyle(bsClear);
    // An index beyond the item list gets only its background.
    if (Index >= this->Items()->Count()) return;
    const AnsiString text = this->Items()->Strings(Index);
    // Centres vertically. For example, Top 32 and Height 18 give mid 41; a text height of 13 then
    // gives textY 41 - 6 = 35.
    const int mid = Rect.Top + Rect.Height() / 2;
    const int textY = mid - canvas->TextHeight(text) / 2;
    // Item i uses picture i of the image list when the list has that many pictures. The text
    // starts 2 pixels after the picture's width, plus Offset.
    if (imageList_ && imageList_->Count() > Index) {
        imageList_->Draw(canvas, Rect.Left + offset_, mid - imageList_->Height() / 2, Index, true);
        canvas->TextOut(Rect.Left + offset_ + imageList_->Width() + 2, textY, text);
        return;
    }
    // Without image-list pictures, the selected or normal glyph is drawn using its own transparent
    // colour. With no glyph, the text starts at Left + Offset + 2.
    TBitmap* glyph = selected ? selectGlyph_.get() : glyph_.get();
    int glyphWidth = 0;
    if (HasPicture(glyph)) {
        DrawBitmapTransparent(canvas, Rect.Left + offset_, mid - glyph->Height() / 2, glyph,
                              GetTransparentColor(glyph));
        glyphWidth = glyph->Width();
    }
    canvas->TextOut(Rect.Left + offset_ + glyphWidth + 2, textY, text);
}

// Lends the notification's DC to the canvas while the item is drawn. The font and brush are reset
// from the control for every item, so a selected item's colours never carry over to the next one.
template <typename Base>
void TSkinnedItems<Base>::CNDrawItem(TMessage& Message) {
    const auto& dis = *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    const TOwnerDrawState state = TOwnerDrawState::FromBits(dis.itemState);
    const TRect rect(dis.rcItem);
    TControlCanvas* canvas = this->Canvas();
    TControlCanvas::TLend lend(canvas, dis.hDC);
    canvas->SetFont(this->Font());
    canvas->SetBrush(this->Brush());
    // The system reports "no item" as an itemID of all ones, which this cast turns into -1. That
    // case goes to DrawNoItem, which gets no selection colours.
    const int index = static_cast<int>(dis.itemID);
    if (index >= 0 && state.Contains(odSelected)) {
        canvas->Brush()->SetColor(selectColor_);
        canvas->Font()->SetColor(selectTextColor_);
    }
    if (index >= 0)
        DrawItem(index, rect, state);
    else
        DrawNoItem(rect);
    // The focus marker is drawn after the content so it lies on top: either a one-pixel two-colour
    // frame, or the system focus rectangle with a solid brush.
    if (state.Contains(odFocused)) {
        if (useFocusFrame_) {
            Frm3D(canvas, rect, innerFocusColor_, outerFocusColor_, 1);
        } else {
            canvas->Brush()->SetStyle(bsSolid);
            canvas->DrawFocusRect(rect);
        }
    }
    // A non-zero result tells the system the item was drawn.
    Message.Result = TRUE;
}

// CN_DRAWITEM is handled entirely here and never reaches the base class. On a font change, the
// base runs first so Font is current, then the item height is recomputed and the window is
// recreated. On WM_SIZE, the base handles the size, then both tiles are rebuilt for the new width
// and the control is repainted.
template <typename Base>
void TSkinnedItems<Base>::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_DRAWITEM:
            CNDrawItem(Message);
            return;
        case CM_FONTCHANGED:
            Base::Dispatch(Message);
            ResetItemHeight();
            this->RecreateWnd();
            return;
        case WM_SIZE:
            Base::Dispatch(Message);
            DoFullWallPaper();
            this->Invalidate();
            return;
    }
    Base::Dispatch(Message);
}

// The template members are defined only in this file, so only these two bases can be used.
template class TSkinnedItems<TCustomListBox>;
template class TSkinnedItems<TCustomComboBox>;

// ---------------------------------------------------------------------------
// TepListBox
// ---------------------------------------------------------------------------

TepListBox::TepListBox(TComponent* AOwner) : TSkinnedItems<TCustomListBox>(AOwner) {
    // Owner-draw with a fixed height makes every item arrive through CN_DRAWITEM at the same
    // height.
    SetStyle(lbOwnerDrawFixed);
}

// Unlike the combo box, this can shrink the item height when the font gets smaller.
void TepListBox::ResetItemHeight() { SetItemHeight(GetItemHeight(Font())); }

// With more than one column, a tile is one column wide. For example, Width 300 and Columns 3 give
// 100; Columns 0 or 1 give the full width.
int TepListBox::TileWidth() const { return Columns() > 1 ? Width() / Columns() : Width(); }

// The empty area at an empty list's focus gets the normal item background.
void TepListBox::DrawNoItem(const TRect& Rect) { DrawBackground(ItemWallPaper(), ItemTile(), Rect); }

// Publishes the skin properties first, then the standard list box ones with their defaults, such
// as BorderStyle bsSingle, ItemHeight 16 and TabStop true.
void TepListBox::Publish(TClassInfo& info) {
    TListControlPublisher<TepListBox> p(info);
    p.Prop<&TepListBox::ImageList, &TepListBox::SetImageList>("ImageList");
    p.Prop<&TepListBox::Offset, &TepListBox::SetOffset>("Offset").Type("Byte");
    p.OnDrawItem();
    p.Prop<&TepListBox::TransparentSelect, &TepListBox::SetTransparentSelect>("TransparentSelect");
    p.Prop<&TepListBox::UseFocusFrame, &TepListBox::SetUseFocusFrame>("UseFocusFrame");
    p.Prop<&TepListBox::Glyph, &TepListBox::SetGlyph>("Glyph");
    p.Prop<&TepListBox::SelectGlyph, &TepListBox::SetSelectGlyph>("SelectGlyph");
    p.Prop<&TepListBox::ItemWallPaper, &TepListBox::SetItemWallPaper>("ItemWallPaper");
    p.Prop<&TepListBox::SelectItemWallPaper, &TepListBox::SetSelectItemWallPaper>("SelectItemWallPaper");
    p.Prop<&TepListBox::InnerFocusColor, &TepListBox::SetInnerFocusColor>("InnerFocusColor").Type("TColor");
    p.Prop<&TepListBox::OuterFocusColor, &TepListBox::SetOuterFocusColor>("OuterFocusColor").Type("TColor");
    p.Prop<&TepListBox::SelectTextColor, &TepListBox::SetSelectTextColor>("SelectTextColor").Type("TColor");
    p.Prop<&TepListBox::SelectColor, &TepListBox::SetSelectColor>("SelectColor").Type("TColor");
    p.Align();
    p.Prop<&TepListBox::BorderStyle, &TepListBox::SetBorderStyle>("BorderStyle")
        .Type("TBorderStyle")
        .Default(bsSingle);
    p.Color();
    p.Prop<&TepListBox::Columns, &TepListBox::SetColumns>("Columns").Default(0);
    p.Ctl3D();
    p.DragCursor();
    p.DragMode();
    p.Enabled();
    p.Prop<&TepListBox::ExtendedSelect, &TepListBox::SetExtendedSelect>("ExtendedSelect").Default(true);
    p.Font();
    p.Prop<&TepListBox::IntegralHeight, &TepListBox::SetIntegralHeight>("IntegralHeight").Default(false);
    p.ImeMode();
    p.ImeName();
    p.ItemHeight().Default(16);
    p.Items();
    p.Prop<&TepListBox::MultiSelect, &TepListBox::SetMultiSelect>("MultiSelect").Default(false);
    p.ParentColor().Default(false);
    p.ParentCtl3D();
    p.ParentFont();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Sorted();
    p.TabOrder();
    p.TabStop().Default(true);
    p.TabWidth();
    p.Visible();
    p.OnClick();
    p.OnDblClick();
    p.OnDragDrop();
    p.OnDragOver();
    p.OnEndDrag();
    p.OnEnter();
    p.OnExit();
    p.OnKeyDown();
    p.OnKeyPress();
    p.OnKeyUp();
    p.OnMeasureItem();
    p.OnMouseDown();
    p.OnMouseMove();
    p.OnMouseUp();
    p.OnStartDrag();
}

// ---------------------------------------------------------------------------
// TepCustomComboBox, TepComboBox
// ---------------------------------------------------------------------------

TepCustomComboBox::TepCustomComboBox(TComponent* AOwner) : TSkinnedItems<TCustomComboBox>(AOwner) {
    // Fixed owner-draw routes each item, including the edit portion, through CNDrawItem.
    SetStyle(csOwnerDrawFixed);
}

// Only grows. For example, ItemHeight 20 with a font needing 14 stays 20, while ItemHeight 10
// becomes 14.
void TepCustomComboBox::ResetItemHeight() {
    const int height = GetItemHeight(Font());
    if (ItemHeight() < height) SetItemHeight(height);
}

// Publishes the same skin properties as the list box, then Color and the listed group of standard
// combo box properties.
void TepComboBox::Publish(TClassInfo& info) {
    TComboBoxPublisher<TepComboBox> p(info);
    p.Prop<&TepComboBox::ImageList, &TepComboBox::SetImageList>("ImageList");
    p.Prop<&TepComboBox::Offset, &TepComboBox::SetOffset>("Offset").Type("Byte");
    p.Prop<&TepComboBox::TransparentSelect, &TepComboBox::SetTransparentSelect>("TransparentSelect");
    p.Prop<&TepComboBox::UseFocusFrame, &TepComboBox::SetUseFocusFrame>("UseFocusFrame");
    p.Prop<&TepComboBox::Glyph, &TepComboBox::SetGlyph>("Glyph");
    p.Prop<&TepComboBox::SelectGlyph, &TepComboBox::SetSelectGlyph>("SelectGlyph");
    p.Prop<&TepComboBox::ItemWallPaper, &TepComboBox::SetItemWallPaper>("ItemWallPaper");
    p.Prop<&TepComboBox::SelectItemWallPaper, &TepComboBox::SetSelectItemWallPaper>("SelectItemWallPaper");
    p.Prop<&TepComboBox::InnerFocusColor, &TepComboBox::SetInnerFocusColor>("InnerFocusColor").Type("TColor");
    p.Prop<&TepComboBox::OuterFocusColor, &TepComboBox::SetOuterFocusColor>("OuterFocusColor").Type("TColor");
    p.Prop<&TepComboBox::SelectTextColor, &TepComboBox::SetSelectTextColor>("SelectTextColor").Type("TColor");
    p.Prop<&TepComboBox::SelectColor, &TepComboBox::SetSelectColor>("SelectColor").Type("TColor");
    p.Color();
    p.ComboBoxProps({cpCtl3D, cpIme, cpParentColor, cpSorted, cpOnMeasureItem});
}
