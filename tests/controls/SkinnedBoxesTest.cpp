// The skinned list and combo boxes: items with the dialogs' settings read
// from the screen (row colours, the select glyph, where text may lie, the
// focus frame and the system focus rectangle), wallpapers tiled or cut, an
// image list shorter than the items, font changes and GetItemHeight.
#include <gtest/gtest.h>

#include <memory>

#include "controls/SkinnedBoxes.h"
#include "controls/TransparentDrawing.h"
#include "ControlFormFixture.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

namespace {

constexpr TColor kSelect = static_cast<TColor>(0x808040);
constexpr int kRow = 17;

class TfrmListDemo : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TfrmListDemo(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

    TepListBox* lstInstr = nullptr;
    TepListBox* lstTuning = nullptr;
    TepComboBox* cboDemo = nullptr;
    void listDblClick(TObject*) {}

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TfrmListDemo> p(info);
        p.Field<&TfrmListDemo::lstInstr>("lstInstr");
        p.Field<&TfrmListDemo::lstTuning>("lstTuning");
        p.Field<&TfrmListDemo::cboDemo>("cboDemo");
        p.Method<&TfrmListDemo::listDblClick>("listDblClick");
    }
};
const TClassInfo TfrmListDemo::ClassInfo{"TfrmListDemo", &TForm::ClassInfo, VirtualCreate<TfrmListDemo>,
                                         &TfrmListDemo::Publish};

const char* const kItems[] = {"Guitar", "Bass guitar", "Violin", "Cello"};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(new TfrmListDemo(Application));
        for (auto* list : {form->lstInstr, form->lstTuning})
            for (const char* item : kItems) list->Items()->Add(item);
    }
    void TearDown() override { form.reset(); }

    // Shows the form with List focused on item Index.
    TPixelImage ShowFocused(TepListBox* List, int Index) {
        List->SetItemIndex(Index);
        form->Show();
        SetForegroundWindow(form->Handle());
        List->SetFocus();
        PumpFor(50);
        EXPECT_EQ(GetFocus(), List->Handle());
        List->Invalidate();
        UpdateWindow(List->Handle());
        return CaptureWindow(List->Handle());
    }

    // The item text's width in the list's font.
    int TextWidth(TepListBox* List, int Index) {
        TBitmap b;
        b.SetSize(4, 4);
        b.Canvas()->SetFont(List->Font());
        return b.Canvas()->TextWidth(kItems[Index]);
    }

    std::unique_ptr<TfrmListDemo> form;
};

// Whether every pixel of r has color.
bool AllColor(const TPixelImage& image, const TRect& r, TColor color) {
    return CountColor(image, r, color) == r.Width() * r.Height();
}

// The dialogs' lists: $808040 behind the selected row with the 16 x 9 glyph
// at x = 2 and text from x = 20; black rows with text from x = 4; the focus
// frame in the inner colour above and left, the outer colour below and right.
TEST_F(ListTest, DialogSettingsRendering) {
    TepListBox* list = form->lstTuning;
    EXPECT_EQ(list->ItemHeight(), kRow);  // the stream's, read after the font
    ASSERT_EQ(list->SelectGlyph()->Width(), 16);
    ASSERT_EQ(list->SelectGlyph()->Height(), 9);
    const TPixelImage image = ShowFocused(list, 1);
    const int cw = image.Width;
    TBitmap* glyph = list->SelectGlyph();
    const TColor key = GetTransparentColor(glyph);

    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const int y0 = row * kRow;
        const bool selected = row == 1;
        const TColor back = selected ? kSelect : clBlack;
        const int textX = selected ? 20 : 4;
        const int tw = TextWidth(list, row);
        const TRect inner(1, y0 + 1, cw - 1, y0 + kRow - 1);
        // Before the text (after the glyph) and after it: the row colour only.
        EXPECT_TRUE(AllColor(image, TRect(selected ? 18 : 1, inner.Top, textX, inner.Bottom), back));
        EXPECT_TRUE(AllColor(image, TRect(textX + tw + 1, inner.Top, inner.Right, inner.Bottom), back));
        // And some text in its box.
        EXPECT_LT(CountColor(image, TRect(textX, inner.Top, textX + tw, inner.Bottom), back),
                  tw * (kRow - 2));
        if (selected) {
            // The glyph's own pixels, keyed, vertically centred.
            const int gy = y0 + kRow / 2 - 9 / 2;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 16; ++x) {
                    const TColor g = glyph->Canvas()->Pixels(x, y);
                    EXPECT_EQ(image.At(2 + x, gy + y), g == key ? kSelect : g) << x << "," << y;
                }
            // The frame: inner colour (white) top and left, outer (grey)
            // bottom and right.
            EXPECT_TRUE(AllColor(image, TRect(0, y0, cw - 1, y0 + 1), clWhite));
            EXPECT_TRUE(AllColor(image, TRect(0, y0, 1, y0 + kRow - 1), clWhite));
            EXPECT_TRUE(AllColor(image, TRect(1, y0 + kRow - 1, cw, y0 + kRow), clGray));
            EXPECT_TRUE(AllColor(image, TRect(cw - 1, y0 + 1, cw, y0 + kRow), clGray));
        } else {
            EXPECT_TRUE(AllColor(image, TRect(0, y0, cw, y0 + 1), clBlack));
        }
    }
}

// Without the frame the system's dotted focus rectangle is drawn.
TEST_F(ListTest, SystemFocusRectangleWithoutFrame) {
    TepListBox* list = form->lstTuning;
    list->SetUseFocusFrame(false);
    const TPixelImage image = ShowFocused(list, 2);
    const int cw = image.Width;
    TBitmap expected;
    expected.SetSize(cw, 3 * kRow);
    expected.Canvas()->Brush()->SetColor(kSelect);
    expected.Canvas()->FillRect(TRect(0, 0, cw, 3 * kRow));
    expected.Canvas()->DrawFocusRect(TRect(0, 2 * kRow, cw, 3 * kRow));
    const TPixelImage want = CaptureBitmap(&expected);
    for (int x = 0; x < cw; ++x) EXPECT_EQ(image.At(x, 2 * kRow), want.At(x, 2 * kRow)) << "x " << x;
    for (int y = 2 * kRow; y < 3 * kRow; ++y) EXPECT_EQ(image.At(0, y), want.At(0, y)) << "y " << y;
    EXPECT_NE(image.At(0, 2 * kRow), kSelect);
}

// Item wallpapers: a small one repeats across and down, a large one shows
// its top-left part; with TransparentSelect the selected row shows the
// item wallpaper with the select glyph, without it SelectColor.
TEST_F(ListTest, WallpapersTiledAndCut) {
    auto small = std::make_unique<TBitmap>();
    small->SetSize(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            small->Canvas()->SetPixels(x, y, static_cast<TColor>(0x102030 + x * 0x20 + y * 0x2000));
    auto large = std::make_unique<TBitmap>();
    large->SetSize(400, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 400; ++x)
            large->Canvas()->SetPixels(x, y, static_cast<TColor>((x % 200) + (y << 9)));
    const struct {
        TBitmap* paper;
        bool transparentSelect;
    } cases[] = {{small.get(), true}, {large.get(), true}, {small.get(), false}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "wallpaper " << c.paper->Width() << " transparent " << c.transparentSelect);
        TepListBox* list = form->lstInstr;
        list->SetItemWallPaper(c.paper);
        list->SetTransparentSelect(c.transparentSelect);
        const TPixelImage image = ShowFocused(list, 1);
        const int cw = image.Width;
        for (int row = 0; row < 3; ++row) {
            const int y0 = row * kRow;
            const bool plain = row == 1 && !c.transparentSelect;
            for (int y = y0 + 1; y < y0 + kRow - 1; ++y)
                for (int x = 200; x < cw - 1; x += 7) {
                    TCanvas* paper = c.paper->Canvas();
                    const TColor want =
                        plain ? kSelect : paper->Pixels(x % c.paper->Width(), (y - y0) % c.paper->Height());
                    ASSERT_EQ(image.At(x, y), want) << x << "," << y;
                }
        }
        // The select glyph on the selected row either way (its tip, white).
        EXPECT_EQ(image.At(2 + 3, kRow + kRow / 2), clWhite);
        form->Hide();
    }
}

// An image list shorter than the items: the first item shows its picture
// (text after it), the others fall back to the glyph. The list forgets an
// image list that is freed.
TEST_F(ListTest, ImageListShorterThanItems) {
    TepListBox* list = form->lstInstr;
    auto* images = new TImageList(form.get());
    auto red = std::make_unique<TBitmap>();
    red->SetSize(16, 16);
    red->Canvas()->Brush()->SetColor(clRed);
    red->Canvas()->FillRect(TRect(0, 0, 16, 16));
    images->AddMasked(red.get(), clFuchsia);
    list->SetImageList(images);
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(8, 8);
    glyph->Canvas()->Brush()->SetColor(clBlue);
    glyph->Canvas()->FillRect(TRect(0, 0, 8, 8));
    glyph->Canvas()->SetPixels(0, 7, clFuchsia);  // the key
    list->SetGlyph(glyph.get());
    const TPixelImage image = ShowFocused(list, 3);
    // Row 0: the picture at x = Offset, centred (mid - 8).
    EXPECT_EQ(image.At(2 + 8, kRow / 2), clRed);
    EXPECT_EQ(image.At(2 + 15, kRow / 2 - 8 + 15), clRed);
    EXPECT_TRUE(AllColor(image, TRect(1, 1, 2, kRow - 1), clBlack));
    // Rows 1 and 2: the glyph, its key left out.
    for (int row : {1, 2}) {
        const int y0 = row * kRow + kRow / 2 - 4;
        EXPECT_EQ(image.At(2 + 4, y0 + 3), clBlue) << "row " << row;
        EXPECT_EQ(image.At(2, y0 + 7), clBlack) << "row " << row;
        EXPECT_TRUE(AllColor(image, TRect(2 + 8, row * kRow + 1, 2 + 8 + 2, row * kRow + kRow - 1), clBlack));
    }
    delete images;
    EXPECT_EQ(list->ImageList(), nullptr);
    list->Invalidate();
    UpdateWindow(list->Handle());
}

// A font change: the list box takes the font's item height, the combo box
// only a larger one; the window is made again with its items.
TEST_F(ListTest, FontChangeRecreatesWithItems) {
    TepListBox* list = form->lstInstr;
    form->Show();
    list->SetItemIndex(2);
    list->Font()->SetHeight(-24);
    EXPECT_EQ(list->ItemHeight(), GetItemHeight(list->Font()));
    EXPECT_GT(list->ItemHeight(), kRow);
    EXPECT_EQ(SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(list->Handle(), LB_GETITEMHEIGHT, 0, 0), list->ItemHeight());
    EXPECT_EQ(list->ItemIndex(), 2);
    list->Font()->SetHeight(-9);
    EXPECT_EQ(list->ItemHeight(), GetItemHeight(list->Font()));

    TepComboBox* combo = form->cboDemo;
    for (const char* item : kItems) combo->Items()->Add(item);
    combo->SetItemHeight(30);
    combo->Font()->SetHeight(-10);  // smaller: kept
    EXPECT_EQ(combo->ItemHeight(), 30);
    combo->Font()->SetHeight(-60);
    EXPECT_EQ(combo->ItemHeight(), GetItemHeight(combo->Font()));
    EXPECT_GT(combo->ItemHeight(), 30);
    EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 4);
}

// GetItemHeight is the font's character height plus one, as a canvas
// measures it.
TEST(ItemHeight, CharacterHeightPlusOne) {
    for (int height : {-9, -13, -24, 30}) {
        TFont font;
        font.SetName("Arial");
        font.SetHeight(height);
        TBitmap b;
        b.SetSize(4, 4);
        b.Canvas()->SetFont(&font);
        EXPECT_EQ(GetItemHeight(&font), b.Canvas()->TextHeight("Ag") + 1) << "height " << height;
    }
}

// A form text that lists a hundred thousand items (a damaged or hostile
// form), last to first, loads and shows within a time limit: the items go
// into the list, sorted or not, and into its window in time linear in their
// number. The skinned list box with the dialogs' settings and the class
// library's own list box.
TEST(ListItemsFromAFormText, AHundredThousandItemsLoadAndShowAtOnce) {
    const int count = 100000;
    // About a second here, several on a loaded machine; a sorted list that
    // took its items one insertion each needed 42 s.
    const DWORD LoadLimitMs = 20000;
    const struct {
        const char* cls;
        bool sorted;
    } cases[] = {{"TepListBox", true}, {"TepListBox", false}, {"TListBox", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(AnsiString(c.cls) + (c.sorted ? " sorted" : ""));
        AnsiString text = AnsiString(
                              "object frmItems: TForm\n  Left = 100\n  Top = 100\n  BorderStyle = bsNone\n"
                              "  ClientWidth = 320\n  ClientHeight = 220\n  object lstItems: ") +
                          c.cls +
                          "\n    Left = 0\n    Top = 0\n    Width = 315\n    Height = 208\n"
                          "    IntegralHeight = True\n    ItemHeight = 17\n" +
                          (c.sorted ? "    Sorted = True\n" : "") + "    Items.Strings = (\n";
        for (int i = count; i >= 1; --i) text += "      'item " + IntToStr(i) + "'\n";
        text += "    )\n  end\nend\n";
        std::unique_ptr<TForm> form(new TForm(Application));
        const DWORD start = GetTickCount();
        ReadFormText(form.get(), text, "frmItems");
        form->Show();
        UpdateWindow(form->Handle());
        const DWORD elapsed = GetTickCount() - start;
        EXPECT_LT(elapsed, LoadLimitMs);

        auto* list = static_cast<TCustomListBox*>(form->FindComponent("lstItems"));
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(count, SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0));
        // Sorted as text: "item 1", "item 10", "item 100", ..., "item 99999".
        const AnsiString first = c.sorted ? "item 1" : "item 100000";
        const AnsiString last = c.sorted ? "item 99999" : "item 1";
        char shown[32] = {};
        for (int index : {0, count - 1}) {
            const AnsiString& expected = index == 0 ? first : last;
            EXPECT_EQ(expected, list->Items()->Strings(index));
            SendMessageA(list->Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(shown));
            EXPECT_EQ(expected, AnsiString(shown));
        }
    }
}

}  // namespace
