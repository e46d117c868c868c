// Owner-drawn list and combo boxes with a skin: items on a tiled wallpaper
// or a plain colour, a glyph (or an image-list picture) before the text,
// the selected item in its own colours and a two-colour focus frame; and
// GetItemHeight, the item height that suits a font.
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"

// The font's character height plus one.
int GetItemHeight(TFont* Font);

// What the list box and the combo box share; Base is TCustomListBox or
// TCustomComboBox.
template <typename Base>
class TSkinnedItems : public Base {
public:
    explicit TSkinnedItems(TComponent* AOwner);
    ~TSkinnedItems() override;

    // A reference, cleared when the image list goes away.
    TImageList* ImageList() const { return imageList_; }
    void SetImageList(TImageList* Value);
    uint8_t Offset() const { return offset_; }
    void SetOffset(uint8_t Value);
    bool TransparentSelect() const { return transparentSelect_; }
    void SetTransparentSelect(bool Value);
    bool UseFocusFrame() const { return useFocusFrame_; }
    void SetUseFocusFrame(bool Value);
    // The pictures are owned; the setters copy.
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value);
    TBitmap* SelectGlyph() const { return selectGlyph_.get(); }
    void SetSelectGlyph(TBitmap* Value);
    TBitmap* ItemWallPaper() const { return itemWallPaper_.get(); }
    void SetItemWallPaper(TBitmap* Value);
    TBitmap* SelectItemWallPaper() const { return selectItemWallPaper_.get(); }
    void SetSelectItemWallPaper(TBitmap* Value);
    TColor InnerFocusColor() const { return innerFocusColor_; }
    void SetInnerFocusColor(TColor Value);
    TColor OuterFocusColor() const { return outerFocusColor_; }
    void SetOuterFocusColor(TColor Value);
    TColor SelectTextColor() const { return selectTextColor_; }
    void SetSelectTextColor(TColor Value);
    TColor SelectColor() const { return selectColor_; }
    void SetSelectColor(TColor Value);

    // The item and selected-item tiles: one column wide, one item high,
    // filled with copies of the wallpapers.
    TBitmap* ItemTile() const { return itemTile_.get(); }
    TBitmap* SelectItemTile() const { return selectItemTile_.get(); }
    void DoFullWallPaper();
    // A font change's new item height.
    virtual void ResetItemHeight() = 0;

    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
    virtual int TileWidth() const { return this->Width(); }
    // The owner-draw notification for no item (an empty list's focus).
    virtual void DrawNoItem(const TRect&) {}
    // The item tile at the rectangle, or the brush without a wallpaper.
    void DrawBackground(TBitmap* WallPaper, TBitmap* Tile, const TRect& Rect);

private:
    void CNDrawItem(TMessage& Message);
    void FillTile(TBitmap* WallPaper, TBitmap* Tile);

    TImageList* imageList_ = nullptr;
    uint8_t offset_ = 2;
    bool transparentSelect_ = true;
    bool useFocusFrame_ = true;
    std::unique_ptr<TBitmap> glyph_;
    std::unique_ptr<TBitmap> selectGlyph_;
    std::unique_ptr<TBitmap> itemWallPaper_;
    std::unique_ptr<TBitmap> selectItemWallPaper_;
    std::unique_ptr<TBitmap> itemTile_;
    std::unique_ptr<TBitmap> selectItemTile_;
    TColor innerFocusColor_ = clWhite;
    TColor outerFocusColor_ = clGray;
    TColor selectTextColor_ = clNavy;
    TColor selectColor_ = clWindow;
};

class TepListBox : public TSkinnedItems<TCustomListBox> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepListBox(TComponent* AOwner);

    // ItemHeight becomes GetItemHeight(Font).
    void ResetItemHeight() override;

protected:
    int TileWidth() const override;
    void DrawNoItem(const TRect& Rect) override;

private:
    static void Publish(TClassInfo& info);
};

class TepCustomComboBox : public TSkinnedItems<TCustomComboBox> {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepCustomComboBox(TComponent* AOwner);

    // ItemHeight grows to GetItemHeight(Font), never shrinks.
    void ResetItemHeight() override;
};

class TepComboBox : public TepCustomComboBox {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepComboBox(TComponent* AOwner) : TepCustomComboBox(AOwner) {}

private:
    static void Publish(TClassInfo& info);
};
