// The labels on a real window: what each draws lies in the box its
// placement gives from the measured text (compared with the window drawn
// without it), the shadow label's right-aligned end and dark edge, the
// dialog title, empty captions, the picture-filled label with and without
// its wallpaper, the multi-line and wave labels, gradients too small for
// the effect engine, every setter's repaint, the alignments, the copies that
// give a caption depth, and loading from form text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/Labels.h"
#include "ControlFormFixture.h"
#include "PixelPictures.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Pixels.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

using namespace pixels;

namespace {

// The form's background colour. The gradient test's tint 0xD7E3EB is derived from it: each channel
// is half way to white, as (0xB0 + 0xFF) / 2 = 0xD7, (0xC8 + 0xFF) / 2 = 0xE3 and (0xD8 + 0xFF) /
// 2 = 0xEB.
constexpr TColor kFormColor = static_cast<TColor>(0xB0C8D8);

// Measures the text's cell, not its ink, by selecting the font into the canvas of a 1 x 1 bitmap.
// The tests build their expected placement rules from this size, so it must be measured with the
// label's own font after face, height and colour are set.
SIZE Extent(TFont* font, const AnsiString& text) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(font);
    return probe.Canvas()->TextExtent(text);
}

// Where text drawn at (0, 0) puts pixels of exactly its colour: the ink's
// box, which a font that smooths its edges draws the same way on any
// background.
TRect TextInk(TFont* font, const AnsiString& text) {
    // Measures first so the probe bitmap is big enough for the whole text cell.
    const SIZE e = Extent(font, text);
    TBitmap probe;
    // Eight spare pixels right and below, so that ink running past the measured extent on those
    // sides is still captured and counted.
    probe.SetSize(e.cx + 8, e.cy + 8);
    probe.Canvas()->SetFont(font);
    // A clear brush draws only the glyphs, so the colour test below cannot match a filled text
    // background.
    probe.Canvas()->Brush()->SetStyle(bsClear);
    probe.Canvas()->TextOut(0, 0, text);
    const TPixelImage image = CaptureBitmap(&probe);
    // Starts inverted (Left = Width, Right = 0) so the first matching pixel sets all four sides.
    // When no pixel has exactly the font's colour, the box stays inverted and its width is
    // negative.
    TRect ink(image.Width, image.Height, 0, 0);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            if (image.At(x, y) == font->Color())
                ink = TRect(std::min<LONG>(ink.Left, x), std::min<LONG>(ink.Top, y),
                            std::max<LONG>(ink.Right, x + 1), std::max<LONG>(ink.Bottom, y + 1));
    // The box is relative to text drawn at (0, 0). Offset moves it to where a label draws its
    // caption.
    return ink;
}

// The box of the pixels of exactly color.
TRect ColorBounds(const TPixelImage& image, TColor color) {
    // The same inverted start as TextInk. A colour that never appears gives a negative Width(),
    // and the tests use Width() > 0 as "this colour is present".
    TRect ink(image.Width, image.Height, 0, 0);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            if (image.At(x, y) == color)
                ink = TRect(std::min<LONG>(ink.Left, x), std::min<LONG>(ink.Top, y),
                            std::max<LONG>(ink.Right, x + 1), std::max<LONG>(ink.Bottom, y + 1));
    return ink;
}

// Shifts a box by (dx, dy). The tests use it to move an ink box measured at the origin to the
// caption's place in the label.
TRect Offset(const TRect& r, int dx, int dy) {
    return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

// The smallest box holding both rectangles, used to join the caption's box with its shadow's.
// Neither input is checked for emptiness.
TRect Union(const TRect& a, const TRect& b) {
    return TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom));
}

// True when inner lies within outer, edges included. A box exactly equal to outer counts as
// inside.
bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// The smallest rectangle holding every pixel where two images differ.
TRect DiffBounds(const TPixelImage& a, const TPixelImage& b) {
    // Walks a's size only, so both captures must have the same dimensions. Colours are compared
    // through Rgb, as whole pixel values.
    TRect bounds(a.Width, a.Height, 0, 0);
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            if (a.Rgb(x, y) != b.Rgb(x, y)) {
                bounds.Left = std::min<LONG>(bounds.Left, x);
                bounds.Top = std::min<LONG>(bounds.Top, y);
                bounds.Right = std::max<LONG>(bounds.Right, x + 1);
                bounds.Bottom = std::max<LONG>(bounds.Bottom, y + 1);
            }
    // Right stays 0 only when no pixel differed, because any difference sets Right to at least x +
    // 1. An unchanged window therefore gives an empty TRect rather than the inverted box.
    return bounds.Right == 0 ? TRect() : bounds;
}

// A form fixture with the light blue-grey background. Controls placed through it are drawn on that
// colour, both in window captures and in PaintOf bitmaps.
class LabelsTest : public TFormFixture {
protected:
    LabelsTest() : TFormFixture(240, 140, 360, 220, kFormColor) {}

    // Places a label and sets its font face, height and colour in one call. A negative height asks
    // GDI for that character height in pixels, so -37 gives letters 37 pixels tall whatever the
    // screen's resolution.
    template <typename C>
    C* PlaceLabel(int left, int top, int width, int height, const char* face, int fontHeight, TColor color) {
        auto* label = Place<C>(left, top, width, height);
        label->Font()->SetName(face);
        label->Font()->SetHeight(fontHeight);
        label->Font()->SetColor(color);
        return label;
    }

    // Where the window changes when control is shown, in form coordinates.
    TRect DrawnArea(TControl* control) {
        // Show comes first so both captures come from the same visible window.
        Show();
        const TPixelImage with = CaptureWindow(form->Handle());
        // UpdateWindow repaints the freed area at once, so the capture without the control is
        // taken after the repaint rather than before it.
        control->Hide();
        UpdateWindow(form->Handle());
        const TPixelImage without = CaptureWindow(form->Handle());
        // The control is shown again and the window repainted, so the test continues with the
        // control visible.
        control->Show();
        UpdateWindow(form->Handle());
        return DiffBounds(with, without);
    }
};

}  // namespace

// The main window's frequency label: right-aligned, its caption ends
// ShadowOffset + 1 pixels before the right edge; the blurred shadow lies
// one pixel either side of the offset; nothing else changes.
TEST_F(LabelsTest, ShadowLabelRightAlignedEndsBeforeTheEdge) {
    // The same settings as the frequency label: 141 x 42, a 37-pixel Arial caption in gray.
    auto* label = PlaceLabel<TepShadowLabel>(100, 60, 141, 42, "Arial", -37, clGray);
    label->SetTransparent(true);
    label->SetBlurShadow(true);
    label->SetShadowOffset(1);
    label->SetAlignment(taRightJustify);
    label->SetColor(clRed);  // never shows: the label is transparent
    label->SetCaption("440.00");
    const SIZE e = Extent(label->Font(), "440.00");
    const int offset = 1;
    // Worked through for a caption 100 pixels wide: x = 141 - 100 - 1 - 1 = 39. With offset 1,
    // offset / 2 is 0 in integer division, so y is simply centred.
    const int x = 141 - e.cx - offset - 1, y = 42 / 2 - e.cy / 2 - offset / 2;
    const TRect caption(x, y, x + e.cx, y + e.cy);
    // The blurred shadow spreads one pixel either side of the offset copy. For offset 1 it runs
    // from x to x + 2 + e.cx, and from y to y + 2 + e.cy.
    const TRect shadow(x + offset - 1, y + offset - 1, x + offset + 1 + e.cx, y + offset + 1 + e.cy);
    const TRect box = Union(caption, shadow);

    // The box is in label coordinates and the label sits at (100, 60), hence the shift before the
    // containment check.
    const TRect drawn = DrawnArea(label);
    ASSERT_GT(drawn.Width(), 0) << "the label draws something";
    EXPECT_TRUE(Inside(drawn, TRect(100 + box.Left, 60 + box.Top, 100 + box.Right, 60 + box.Bottom)));

    const TPixelImage face = CaptureBitmap(PaintOf(label).get());
    // Exact gray pixels come from the caption only, which requires the shadow never to produce
    // that exact colour. This equality pins the caption's x and y to the pixel.
    EXPECT_EQ(ColorBounds(face, clGray), Offset(TextInk(label->Font(), "440.00"), x, y))
        << "the caption at x = Width - TextWidth - ShadowOffset - 1";
    EXPECT_EQ(CountColor(face, TRect(0, 0, face.Width, face.Height), clRed), 0);
}

// Offset 0 without blur: the pixels under the caption and one pixel down
// and right of it are halved, then the caption is drawn over them, which
// leaves a one-pixel dark edge at the lower right.
TEST_F(LabelsTest, ShadowOffsetZeroLeavesADarkLowerRightEdge) {
    // Offset 0 and no blur, on a light gray background with white letters.
    auto* label = PlaceLabel<TepShadowLabel>(20, 20, 120, 30, "Arial", -19, clWhite);
    label->SetColor(static_cast<TColor>(0xC8C8C8));
    label->SetCaption("Hz 7");
    // Half of the background 0xC8C8C8: 200 / 2 = 100 = 0x64 in each channel. This is the colour
    // the halving leaves where the caption does not cover it.
    const TColor dark = static_cast<TColor>(0x646464);
    const SIZE e = Extent(label->Font(), "Hz 7");
    // x = 1 is the left-aligned caption's start, and y centres the text cell in the 30-pixel
    // height.
    const int x = 1, y = 30 / 2 - e.cy / 2;
    const TPixelImage face = CaptureBitmap(PaintOf(label).get());
    int white = 0, edges = 0, darkOutside = 0;
    // Both loops stop one short of the last row and column, so the lower-right neighbour read
    // below is always inside the image.
    for (int py = 0; py + 1 < face.Height; ++py)
        for (int px = 0; px + 1 < face.Width; ++px) {
            const TColor p = face.At(px, py);
            // Counts dark pixels outside the caption's cell. The strict > lets exactly one extra
            // column and row, the edge itself, pass.
            if (p == dark && (px < x || py < y || px > x + e.cx || py > y + e.cy)) ++darkOutside;
            if (p != clWhite) continue;
            ++white;
            // A white pixel's lower-right neighbour is caption, shadow or edge, never the
            // untouched background, since the halved area is the caption's shape grown by one
            // pixel down and right.
            const TColor below = face.At(px + 1, py + 1);
            EXPECT_NE(below, static_cast<TColor>(0xC8C8C8))
                << "untouched background at " << px + 1 << ", " << py + 1;
            if (below == dark) ++edges;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(edges, 0) << "the dark edge shows";
    EXPECT_EQ(darkOutside, 0) << "no shadow beyond the caption's box and one pixel";
}

// The dialogs' title: centred, drawn once in silver on the dialog's colour;
// with the 3D copies on, lime appears up-left and down-right of it.
TEST_F(LabelsTest, DialogTitleAndThreeDCopies) {
    // The first two cases switch the copies off and on for a centred title. The other two check
    // the left and right placements without copies.
    const struct {
        bool copies;
        TAlignment alignment;
    } cases[] = {{false, taCenter}, {true, taCenter}, {false, taLeftJustify}, {false, taRightJustify}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.copies ? "3D copies " : "") + "alignment " + std::to_string(c.alignment));
        auto* title = PlaceLabel<TepLabel>(10, 10, 280, 17, "Arial", -11, clSilver);
        title->SetColor(clBlack);
        title->SetTransparent(false);
        title->SetMiddleTransparent(false);
        title->SetText3D(true);
        title->SetUseInnerColor(c.copies);
        title->SetUseOuterColor(c.copies);
        title->SetAlignment(c.alignment);
        title->SetCaption("Select your instrument");
        const SIZE e = Extent(title->Font(), "Select your instrument");
        // With a caption 120 pixels wide: centred x = 140 - 60 = 80, left x = 2, right x = 280 -
        // 120 - 2 = 158.
        const int x = c.alignment == taCenter        ? 280 / 2 - e.cx / 2
                      : c.alignment == taLeftJustify ? 2
                                                     : 280 - e.cx - 2;
        const int y = 17 / 2 - e.cy / 2;
        // Each depth copy is one pixel off the caption, so the allowed box grows by one pixel on
        // every side when the copies are on.
        const TRect box =
            c.copies ? TRect(x - 1, y - 1, x + e.cx + 1, y + e.cy + 1) : TRect(x, y, x + e.cx, y + e.cy);

        const TPixelImage face = CaptureBitmap(PaintOf(title).get());
        // The title's background is black, and the pixel helper is given that colour when finding
        // where the title drew.
        const TRect ink = InkBounds(face, clBlack);
        ASSERT_GT(ink.Width(), 0);
        EXPECT_TRUE(Inside(ink, box)) << ink.Left << "," << ink.Top << "," << ink.Right << "," << ink.Bottom;
        // Silver pixels must form exactly the caption's ink box at (x, y), which also shows the
        // caption is not drawn a second time elsewhere.
        EXPECT_EQ(ColorBounds(face, clSilver),
                  Offset(TextInk(title->Font(), "Select your instrument"), x, y));
        // Lime is counted only inside the drawn box, so lime anywhere else would go unnoticed
        // here.
        const int lime = CountColor(face, ink, clLime);
        if (c.copies)
            EXPECT_GT(lime, 0);
        else
            EXPECT_EQ(lime, 0) << "the caption is drawn once";
        delete title;
    }
}

// Without a caption (or without lines, or without a wallpaper) a label
// draws its background only.
TEST_F(LabelsTest, NothingToShowDrawsTheBackgroundOnly) {
    // A 2 x 2 red and blue checkerboard, given only to the picture-filled label, which still has
    // no caption to fill.
    TBitmap wallpaper;
    Paint(wallpaper, {"RB", "BR"}, {{'R', clRed}, {'B', clBlue}});
    std::vector<TControl*> labels;
    auto* plain = Place<TepLabel>(0, 0, 60, 20);
    labels.push_back(plain);
    auto* gradient = Place<TepLabel>(0, 0, 60, 20);
    // With the gradient on, the background itself is not plain, which is why this label is judged
    // differently below.
    gradient->SetGradEffect(true);
    gradient->SetGradColor(clBlack);
    labels.push_back(gradient);
    labels.push_back(Place<TepShadowLabel>(0, 0, 60, 20));
    labels.push_back(Place<TepTextLabel>(0, 0, 60, 20));
    auto* bit = Place<TepBitLabel>(0, 0, 60, 20);
    bit->SetWallpaper(&wallpaper);
    labels.push_back(bit);
    auto* bare = Place<TepBitLabel>(0, 0, 60, 20);
    bare->SetCaption("No paper");
    bare->SetTransparentColor(clFuchsia);  // so that letters of any colour would show
    labels.push_back(bare);
    labels.push_back(Place<TepWaveLabel>(0, 0, 60, 20));
    for (TControl* label : labels) {
        label->SetColor(clYellow);
        // Every label's background is yellow, so a plain background fills all 60 x 20 pixels with
        // it.
        const TPixelImage face = CaptureBitmap(PaintOf(label).get());
        const int yellow = CountColor(face, TRect(0, 0, face.Width, face.Height), clYellow);
        if (label == gradient) {
            EXPECT_GT(yellow, 0) << "the background, fading to black";
            // Eight is the per-channel tolerance for the gradient's last column, which may fall
            // just short of black.
            EXPECT_TRUE(SameColor(face.At(59, 10), clBlack, 8)) << "gdRight ends in GradColor";
            EXPECT_EQ(face.At(0, 10), clYellow);
        } else {
            EXPECT_EQ(yellow, 60 * 20) << label->ClassName() << " " << label->Caption();
        }
    }
}

// The caption filled with the tiled wallpaper: every letter pixel is the
// wallpaper's pixel at its place in the tiling, nothing else changes, and
// the text image is made again after a change of caption or font.
TEST_F(LabelsTest, BitLabelFillsTheCaptionWithItsWallpaper) {
    // A 3 x 2 tile, so a misplaced tiling origin shows in both directions.
    TBitmap wallpaper;
    Paint(wallpaper, {"RBG", "BGR"}, {{'R', clRed}, {'B', clBlue}, {'G', clLime}});
    auto* label = PlaceLabel<TepBitLabel>(0, 0, 140, 40, "Arial", -24, clBlack);
    label->SetColor(clWhite);
    // Yellow is not used by the text, the background or the wallpaper.
    label->SetTransparentColor(clYellow);
    label->SetWallpaper(&wallpaper);
    label->SetAlignment(taCenter);
    label->SetCaption("Wall");
    const TPixelImage face = CaptureBitmap(PaintOf(label).get());
    ASSERT_NE(label->TextImage(), nullptr);
    EXPECT_FALSE(label->RebuildPending());
    const SIZE e = Extent(label->Font(), "Wall");
    // The text image is 10 pixels larger than the text cell in both directions.
    const int cw = e.cx + 10, ch = e.cy + 10;
    EXPECT_EQ(label->TextImage()->Width(), cw);
    EXPECT_EQ(label->TextImage()->Height(), ch);
    // Worked through for a 50 x 27 cell: cw = 60, ch = 37, x = 70 - 30 = 40, y = 20 - 18 + 5 = 7.
    // The tiling then starts at (x, y).
    const int x = 140 / 2 - cw / 2, y = 40 / 2 - ch / 2 + 5;
    // Indexed [row][column] with the row taken mod 2 and the column mod 3, both counted from the
    // caption's origin (x, y).
    const TColor tile[2][3] = {{clRed, clBlue, clLime}, {clBlue, clLime, clRed}};
    int letters = 0, wrong = 0;
    for (int py = 0; py < face.Height; ++py)
        for (int px = 0; px < face.Width; ++px) {
            const TColor p = face.At(px, py);
            // White is the background. Every other pixel is a letter pixel and must both lie in
            // the text cell and match the tile.
            if (p == clWhite) continue;
            const bool inText = px >= x && py >= y && px < x + e.cx && py < y + e.cy;
            // The || short-circuits for pixels outside the text, so a negative py - y or px - x
            // never indexes the table.
            if (!inText || p != tile[(py - y) % 2][(px - x) % 3]) ++wrong;
            ++letters;
        }
    EXPECT_GT(letters, 0);
    EXPECT_EQ(wrong, 0) << "letters show the wallpaper in place, the rest the background";

    // A new caption only marks the image for rebuilding. The width follows the new text after the
    // next paint.
    label->SetCaption("Wallpaper");
    EXPECT_TRUE(label->RebuildPending());
    PaintOf(label);
    EXPECT_EQ(label->TextImage()->Width(), Extent(label->Font(), "Wallpaper").cx + 10);
    // A font change also marks the image for rebuilding, this time seen in the new height.
    label->Font()->SetHeight(-12);
    EXPECT_TRUE(label->RebuildPending()) << "a font change";
    PaintOf(label);
    EXPECT_EQ(label->TextImage()->Height(), Extent(label->Font(), "Wallpaper").cy + 10);
}

// Several lines with the platform's multi-line output: inside the label,
// aligned as asked, in the three colours with Text3D; a change of the lines
// shows at once.
TEST_F(LabelsTest, TextLabelDrawsItsLines) {
    auto* label = PlaceLabel<TepTextLabel>(20, 20, 150, 60, "Arial", -13, clBlack);
    label->SetColor(clWhite);
    TStringList lines;
    lines.Add("First line");
    lines.Add("Second");
    label->SetLines(&lines);
    label->SetAlignment(taRightJustify);
    // The two lines are drawn right-aligned in black on white.
    TPixelImage face = CaptureBitmap(PaintOf(label).get());
    TRect ink = InkBounds(face, clWhite);
    const SIZE first = Extent(label->Font(), "First line");
    ASSERT_GT(ink.Width(), 0);
    // The ink must reach within three pixels of the right edge and start within two pixels either
    // side of 150 - width of the longer line.
    EXPECT_GE(ink.Right, 150 - 3) << "right-aligned";
    EXPECT_LE(ink.Left, 150 - first.cx + 2);
    EXPECT_GE(ink.Left, 150 - first.cx - 2);
    // Ink below the first line's height means the second line was drawn. Staying within two
    // heights means no third one was.
    EXPECT_GT(ink.Bottom, first.cy) << "two lines";
    EXPECT_LE(ink.Bottom, 2 * first.cy);

    label->SetText3D(true);
    label->SetTextInnerColor(clRed);
    label->SetTextOuterColor(clBlue);
    // With Text3D on, the inner red and outer blue copies must appear alongside the black letters.
    face = CaptureBitmap(PaintOf(label).get());
    EXPECT_GT(CountColor(face, TRect(0, 0, 150, 60), clRed), 0);
    EXPECT_GT(CountColor(face, TRect(0, 0, 150, 60), clBlue), 0);
    EXPECT_GT(CountColor(face, TRect(0, 0, 150, 60), clBlack), 0);

    // After Show, the added line is captured with no message pumping, so Add itself must have
    // caused the repaint.
    Show();
    label->Lines()->Add("Third line added");
    const TPixelImage shown = CaptureWindow(form->Handle());
    // The area checked starts below two line heights, where only the third line can be.
    EXPECT_GT(CountColor(shown, TRect(20, 20 + 2 * first.cy, 170, 80), clBlack), 0)
        << "the new line shows without a paint message";
}

// The wave label: without a wave the caption sits at (TextX, TextY);
// a wave moves its pixels but keeps them on the label.
TEST_F(LabelsTest, WaveLabelBendsItsCaption) {
    auto* label = PlaceLabel<TepWaveLabel>(10, 10, 100, 30, "Arial", -16, clBlack);
    label->SetColor(clWhite);
    label->SetTextX(4);
    label->SetTextY(5);
    label->SetCaption("Wave");
    const SIZE e = Extent(label->Font(), "Wave");
    const TPixelImage flat = CaptureBitmap(PaintOf(label).get());
    const TRect ink = InkBounds(flat, clWhite);
    ASSERT_GT(ink.Width(), 0);
    // With all wave settings at their start values, the ink stays within the cell placed at
    // (TextX, TextY) = (4, 5).
    EXPECT_TRUE(Inside(ink, TRect(4, 5, 4 + e.cx, 5 + e.cy)));

    label->SetXDiv(3);
    label->SetYDiv(2);
    label->SetRatioVal(2);
    const TPixelImage bent = CaptureBitmap(PaintOf(label).get());
    // The flat and bent faces must differ somewhere. The black count afterwards shows the letters
    // did not leave the 100 x 30 label.
    EXPECT_NE(DiffBounds(flat, bent).Width(), 0) << "the wave moved pixels";
    EXPECT_GT(CountColor(bent, TRect(0, 0, 100, 30), clBlack), 0);
}

// A gradient the effect engine cannot make (a strip one pixel long, or
// two for the centred kinds) is left out; painting never raises.
TEST_F(LabelsTest, GradientTooSmallIsDrawnWithoutIt) {
    // Sizes of zero, one or two pixels, the smallest the effect engine is shown here to handle,
    // and one 3 x 3 case that is large enough.
    const struct {
        int width, height;
        TGradKind kind;
        bool middle;  // transparent and half-tinted: the gradient of the label's own size
    } cases[] = {
        {0, 17, gdRight, false},  {0, 17, gdLeft, false},   {65, 0, gdTop, false},  {1, 0, gdHCenter, false},
        {1, 1, gdVCenter, false}, {1, 17, gdLeft, false},   {1, 17, gdRight, true}, {65, 1, gdBottom, true},
        {2, 17, gdVCenter, true}, {65, 2, gdHCenter, true}, {0, 0, gdRight, true},  {3, 3, gdHCenter, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " kind " +
                     std::to_string(c.kind) + (c.middle ? " middle" : ""));
        auto* label = Place<TepLabel>(10, 10, c.width, c.height);
        label->SetColor(clWhite);
        label->SetGradEffect(true);
        label->SetGradKind(c.kind);
        label->SetGradColor(clBlack);
        label->SetTransparent(c.middle);
        label->SetMiddleTransparent(c.middle);
        label->SetCaption("x");
        std::unique_ptr<TBitmap> face;
        // A label of zero width or height may give no bitmap at all, so face is checked before
        // use.
        EXPECT_NO_THROW(face = PaintOf(label));
        if (face && !c.middle && c.width > 0 && c.height > 0) {
            // The plain background, or where there is room for it, the
            // gradient: gdLeft starts in GradColor.
            const TColor corner = CaptureBitmap(face.get()).At(0, 0);
            // For an opaque label, the top-left pixel is white, except for gdLeft, which starts in
            // GradColor, black.
            EXPECT_EQ(corner, c.kind == gdLeft ? clBlack : clWhite);
        }
        if (face && c.middle && c.width > 0 && c.height > 0) {
            // Half way between the form and white, or darker where a
            // gradient towards black could run.
            const TColor tinted = static_cast<TColor>(0xD7E3EB);
            const TColor corner = CaptureBitmap(face.get()).At(0, 0);
            // Only the 3 x 3 case has width 3. Its gradient towards black runs and moves the
            // corner away from the half tint.
            if (c.width == 3)
                EXPECT_NE(corner, tinted) << "this one is big enough for its gradient";
            else
                EXPECT_EQ(corner, tinted);
        }
        delete label;
    }
}

// Every setter of every label stores its value and paints at once, also
// when the value is unchanged.
TEST_F(LabelsTest, EverySetterStoresAndPaintsAtOnce) {
    // Each label is wrapped in the paint-counting template so the helper below can see whether a
    // setter painted.
    auto* label = Place<TPaintCounting<TepLabel>>(10, 10, 80, 20);
    auto* shadow = Place<TPaintCounting<TepShadowLabel>>(10, 40, 80, 20);
    auto* lines = Place<TPaintCounting<TepTextLabel>>(10, 70, 80, 20);
    auto* bit = Place<TPaintCounting<TepBitLabel>>(100, 10, 80, 20);
    auto* wave = Place<TPaintCounting<TepWaveLabel>>(100, 40, 80, 20);
    Show();
    // Each call passes the property's name for messages, the getter, the setter and a value. Some
    // values are also the defaults, which covers setting an unchanged value.
    ExpectStoresAndPaints(label, "MiddleTransparent", &TepLabel::MiddleTransparent,
                          &TepLabel::SetMiddleTransparent, true);
    ExpectStoresAndPaints(label, "UseInnerColor", &TepLabel::UseInnerColor, &TepLabel::SetUseInnerColor,
                          false);
    ExpectStoresAndPaints(label, "UseOuterColor", &TepLabel::UseOuterColor, &TepLabel::SetUseOuterColor,
                          false);
    ExpectStoresAndPaints(label, "Alignment", &TepLabel::Alignment, &TepLabel::SetAlignment, taCenter);
    ExpectStoresAndPaints(label, "InnerColor", &TepLabel::InnerColor, &TepLabel::SetInnerColor, clRed);
    ExpectStoresAndPaints(label, "OuterColor", &TepLabel::OuterColor, &TepLabel::SetOuterColor, clBlue);
    ExpectStoresAndPaints(label, "Text3D", &TepLabel::Text3D, &TepLabel::SetText3D, false);
    ExpectStoresAndPaints(label, "GradEffect", &TepLabel::GradEffect, &TepLabel::SetGradEffect, true);
    ExpectStoresAndPaints(label, "GradKind", &TepLabel::GradKind, &TepLabel::SetGradKind, gdTop);
    ExpectStoresAndPaints(label, "GradColor", &TepLabel::GradColor, &TepLabel::SetGradColor, clNavy);

    ExpectStoresAndPaints(shadow, "Alignment", &TepShadowLabel::Alignment, &TepShadowLabel::SetAlignment,
                          taRightJustify);
    ExpectStoresAndPaints(shadow, "ShadowOffset", &TepShadowLabel::ShadowOffset,
                          &TepShadowLabel::SetShadowOffset, 3);
    ExpectStoresAndPaints(shadow, "BlurShadow", &TepShadowLabel::BlurShadow, &TepShadowLabel::SetBlurShadow,
                          true);

    ExpectStoresAndPaints(lines, "Alignment", &TepTextLabel::Alignment, &TepTextLabel::SetAlignment,
                          taCenter);
    ExpectStoresAndPaints(lines, "TextInnerColor", &TepTextLabel::TextInnerColor,
                          &TepTextLabel::SetTextInnerColor, clRed);
    ExpectStoresAndPaints(lines, "TextOuterColor", &TepTextLabel::TextOuterColor,
                          &TepTextLabel::SetTextOuterColor, clBlue);
    ExpectStoresAndPaints(lines, "Text3D", &TepTextLabel::Text3D, &TepTextLabel::SetText3D, true);
    ExpectStoresAndPaints(lines, "MiddleTransparent", &TepTextLabel::MiddleTransparent,
                          &TepTextLabel::SetMiddleTransparent, true);

    ExpectStoresAndPaints(bit, "Alignment", &TepBitLabel::Alignment, &TepBitLabel::SetAlignment, taCenter);
    ExpectStoresAndPaints(bit, "TransparentColor", &TepBitLabel::TransparentColor,
                          &TepBitLabel::SetTransparentColor, clFuchsia);
    ExpectStoresAndPaints(bit, "Text3D", &TepBitLabel::Text3D, &TepBitLabel::SetText3D, true);
    ExpectStoresAndPaints(bit, "InnerColor", &TepBitLabel::InnerColor, &TepBitLabel::SetInnerColor, clRed);
    ExpectStoresAndPaints(bit, "OuterColor", &TepBitLabel::OuterColor, &TepBitLabel::SetOuterColor, clBlue);
    ExpectStoresAndPaints(bit, "UseInnerColor", &TepBitLabel::UseInnerColor, &TepBitLabel::SetUseInnerColor,
                          false);
    ExpectStoresAndPaints(bit, "UseOuterColor", &TepBitLabel::UseOuterColor, &TepBitLabel::SetUseOuterColor,
                          false);

    ExpectStoresAndPaints(wave, "TextX", &TepWaveLabel::TextX, &TepWaveLabel::SetTextX, 4);
    ExpectStoresAndPaints(wave, "TextY", &TepWaveLabel::TextY, &TepWaveLabel::SetTextY, 3);
    ExpectStoresAndPaints(wave, "XDiv", &TepWaveLabel::XDiv, &TepWaveLabel::SetXDiv, 2);
    ExpectStoresAndPaints(wave, "YDiv", &TepWaveLabel::YDiv, &TepWaveLabel::SetYDiv, 5);
    ExpectStoresAndPaints(wave, "RatioVal", &TepWaveLabel::RatioVal, &TepWaveLabel::SetRatioVal, 2);
    ExpectStoresAndPaints(wave, "UseInnerColor", &TepWaveLabel::UseInnerColor,
                          &TepWaveLabel::SetUseInnerColor, true);
    ExpectStoresAndPaints(wave, "UseOuterColor", &TepWaveLabel::UseOuterColor,
                          &TepWaveLabel::SetUseOuterColor, true);
    ExpectStoresAndPaints(wave, "InnerColor", &TepWaveLabel::InnerColor, &TepWaveLabel::SetInnerColor, clRed);
    ExpectStoresAndPaints(wave, "OuterColor", &TepWaveLabel::OuterColor, &TepWaveLabel::SetOuterColor,
                          clBlue);
}

// Each alignment puts the caption where its rule says (shadow label: x 1,
// centred, or ShadowOffset + 1 before the edge; picture-filled label: x 1,
// centred, or flush right with its text image): the ink keeps its place
// inside the caption, so it moves by exactly the rule's x.
TEST_F(LabelsTest, AlignmentPlacesTheCaption) {
    TBitmap wallpaper;
    // A 1 x 1 red wallpaper, so every letter pixel of the picture-filled label is exactly red.
    Paint(wallpaper, {"R"}, {{'R', clRed}});
    const AnsiString caption = "Wall";
    for (const bool picture : {false, true}) {
        // Measured in the left-aligned case, which comes first in the inner loop, then required to
        // be the same for centre and right. A change of alignment must therefore move the ink by
        // exactly the rule's x.
        int inkOffset = 0;
        for (const TAlignment alignment : {taLeftJustify, taCenter, taRightJustify}) {
            SCOPED_TRACE(std::string(picture ? "TepBitLabel" : "TepShadowLabel") + " alignment " +
                         std::to_string(alignment));
            TControl* label;
            int width;  // of the caption as placed
            int right;  // the gap a right-aligned caption leaves
            TColor ink;
            if (picture) {
                auto* bit = PlaceLabel<TepBitLabel>(10, 10, 140, 40, "Arial", -24, clBlack);
                bit->SetTransparentColor(clYellow);
                bit->SetWallpaper(&wallpaper);
                bit->SetAlignment(alignment);
                label = bit;
                // The picture-filled label places its text image, which is 10 pixels wider than
                // the text.
                width = Extent(bit->Font(), caption).cx + 10;
                right = 0;
                ink = clRed;
            } else {
                auto* shadow = PlaceLabel<TepShadowLabel>(10, 10, 140, 40, "Arial", -24, clWhite);
                shadow->SetShadowOffset(2);
                shadow->SetAlignment(alignment);
                label = shadow;
                width = Extent(shadow->Font(), caption).cx;
                // ShadowOffset 2 plus one pixel is the gap a right-aligned shadow caption leaves.
                right = 2 + 1;
                ink = clWhite;
            }
            label->SetColor(static_cast<TColor>(0xC8C8C8));
            label->SetCaption(caption);
            // For a width of 60: left x = 1, centred x = 70 - 30 = 40, right x = 140 - 60 - 3 = 77
            // for the shadow label.
            const int x = alignment == taLeftJustify ? 1
                          : alignment == taCenter    ? 140 / 2 - width / 2
                                                     : 140 - width - right;
            const TRect bounds = ColorBounds(CaptureBitmap(PaintOf(label).get()), ink);
            ASSERT_GT(bounds.Width(), 0);
            if (alignment == taLeftJustify) inkOffset = bounds.Left - x;
            EXPECT_GE(inkOffset, 0);
            // The ink may start up to four pixels into the caption's cell.
            EXPECT_LE(inkOffset, 4);
            EXPECT_EQ(bounds.Left - x, inkOffset);
            delete label;
        }
    }
}

// The copies that give a caption depth, in the three labels that draw
// them the same way: the inner one pixel up-left of the letters, the outer
// one pixel down-right, each only when its Use flag is on.
TEST_F(LabelsTest, DepthCopiesAroundTheLetters) {
    TBitmap wallpaper;
    // A 1 x 1 lime wallpaper, so the picture-filled label's letters are exactly lime.
    Paint(wallpaper, {"G"}, {{'G', clLime}});
    const char* kinds[] = {"TepLabel", "TepBitLabel", "TepWaveLabel"};
    for (const char* kind : kinds) {
        for (const bool inner : {false, true}) {
            for (const bool outer : {false, true}) {
                SCOPED_TRACE(std::string(kind) + (inner ? " inner" : "") + (outer ? " outer" : ""));
                TControl* label;
                TColor letters = clBlack;
                // The pointers are compared, which works because kind is taken from the same kinds
                // array.
                if (kind == kinds[0]) {
                    auto* plain = PlaceLabel<TepLabel>(10, 10, 120, 30, "Arial", -19, clBlack);
                    plain->SetText3D(true);
                    plain->SetInnerColor(clRed);
                    plain->SetOuterColor(clBlue);
                    plain->SetUseInnerColor(inner);
                    plain->SetUseOuterColor(outer);
                    label = plain;
                } else if (kind == kinds[1]) {
                    auto* bit = PlaceLabel<TepBitLabel>(10, 10, 120, 40, "Arial", -19, clBlack);
                    bit->SetWallpaper(&wallpaper);
                    bit->SetTransparentColor(clYellow);
                    bit->SetText3D(true);
                    bit->SetInnerColor(clRed);
                    bit->SetOuterColor(clBlue);
                    bit->SetUseInnerColor(inner);
                    bit->SetUseOuterColor(outer);
                    label = bit;
                    // The picture-filled label's letters take the wallpaper's colour, not the
                    // font's.
                    letters = clLime;
                } else {
                    auto* wave = PlaceLabel<TepWaveLabel>(10, 10, 120, 30, "Arial", -19, clBlack);
                    // The wave label sets no Text3D here, so its copies follow only the Use flags.
                    wave->SetTextX(4);
                    wave->SetTextY(4);
                    wave->SetInnerColor(clRed);
                    wave->SetOuterColor(clBlue);
                    wave->SetUseInnerColor(inner);
                    wave->SetUseOuterColor(outer);
                    label = wave;
                }
                label->SetColor(clWhite);
                label->SetCaption("Depth");
                const TPixelImage face = CaptureBitmap(PaintOf(label).get());
                const TRect ink = ColorBounds(face, letters);
                ASSERT_GT(ink.Width(), 0);
                const TRect red = ColorBounds(face, clRed), blue = ColorBounds(face, clBlue);
                // An absent colour gives a negative width, so each copy must appear exactly when
                // its Use flag is on.
                EXPECT_EQ(red.Width() > 0, inner);
                EXPECT_EQ(blue.Width() > 0, outer);
                if (inner) {
                    // The inner copy reaches one pixel further up and left than the letters.
                    EXPECT_EQ(red.Left, ink.Left - 1);
                    EXPECT_EQ(red.Top, ink.Top - 1);
                }
                if (outer) {
                    // The outer copy reaches one pixel further down and right.
                    EXPECT_EQ(blue.Right, ink.Right + 1);
                    EXPECT_EQ(blue.Bottom, ink.Bottom + 1);
                }
                delete label;
            }
        }
    }
}

// The main window's labels and a dialog title as the forms store them.
TEST_F(LabelsTest, LoadFromFormText) {
    // Read into the fixture's own form. The text stores font fields one by one and ParentFont =
    // False, so those fields take effect.
    ReadFormText(form,
                 "object Main: TForm\n"
                 "  object lblFreqDetected: TepShadowLabel\n"
                 "    Left = 61\n    Top = 34\n    Width = 141\n    Height = 38\n"
                 "    Alignment = taRightJustify\n    Caption = '440.00'\n    BlurShadow = True\n"
                 "    ShadowOffset = 1\n    Font.Charset = 0\n    Font.Color = $00464646\n"
                 "    Font.Height = -40\n    Font.Name = 'Arial'\n    Font.Style = []\n"
                 "    ParentFont = False\n    Transparent = True\n  end\n"
                 "  object epLabel1: TepLabel\n"
                 "    Left = 8\n    Top = 8\n    Width = 280\n    Height = 17\n"
                 "    MiddleTransparent = False\n    Transparent = False\n    GradColor = clBlack\n"
                 "    GradEffect = False\n    GradKind = gdRight\n    InnerColor = clLime\n"
                 "    OuterColor = clLime\n    UseInnerColor = False\n    UseOuterColor = False\n"
                 "    Text3D = True\n    Alignment = taCenter\n    Caption = 'Select your instrument'\n"
                 "    Font.Charset = 0\n    Font.Color = clSilver\n    Font.Height = -11\n"
                 "    Font.Name = 'Arial'\n    Font.Style = []\n    ParentFont = False\n  end\n"
                 "  object Notes: TepTextLabel\n"
                 "    Lines.Strings = (\n      'one'\n      'two')\n    Text3D = True\n  end\n"
                 "  object Bent: TepWaveLabel\n"
                 "    Caption = 'w'\n    XDiv = 3\n    YDiv = 4\n    RatioVal = 2\n    TextX = 6\n  end\n"
                 "  object Filled: TepBitLabel\n"
                 "    Caption = 'b'\n    TransparentColor = clFuchsia\n    Text3D = True\n  end\n"
                 "end\n",
                 "TForm");
    // dynamic_cast gives null for a missing component or one of another class, and the ASSERT
    // below stops the test before any of them is used.
    auto* detected = dynamic_cast<TepShadowLabel*>(form->FindComponent("lblFreqDetected"));
    auto* title = dynamic_cast<TepLabel*>(form->FindComponent("epLabel1"));
    auto* notes = dynamic_cast<TepTextLabel*>(form->FindComponent("Notes"));
    auto* bent = dynamic_cast<TepWaveLabel*>(form->FindComponent("Bent"));
    auto* filled = dynamic_cast<TepBitLabel*>(form->FindComponent("Filled"));
    ASSERT_TRUE(detected && title && notes && bent && filled);
    EXPECT_EQ(detected->Alignment(), taRightJustify);
    EXPECT_TRUE(detected->BlurShadow());
    EXPECT_EQ(detected->ShadowOffset(), 1);
    EXPECT_TRUE(detected->Transparent());
    EXPECT_EQ(detected->Font()->Height(), -40);
    EXPECT_EQ(title->Alignment(), taCenter);
    EXPECT_FALSE(title->UseInnerColor());
    EXPECT_EQ(title->Caption(), "Select your instrument");
    // Lines.Strings in parentheses loads both items, 'one' and 'two'.
    EXPECT_EQ(notes->Lines()->Count(), 2);
    EXPECT_TRUE(notes->Text3D());
    EXPECT_EQ(bent->YDiv(), 4);
    EXPECT_EQ(bent->TextX(), 6);
    EXPECT_EQ(filled->TransparentColor(), clFuchsia);
}

// Every paint makes its bitmaps, masks and effect bitmaps afresh: over 100
// rounds of every label's heaviest paint nothing is kept.
TEST_F(LabelsTest, PaintingKeepsNoGdiObjects) {
    TBitmap wallpaper;
    Paint(wallpaper, {"RB", "BR"}, {{'R', clRed}, {'B', clBlue}});
    // The shadow, gradient and multi-line labels are set up for their costliest paints: blurred,
    // transparent, and half-tinted with Text3D.
    auto* shadow = PlaceLabel<TepShadowLabel>(10, 10, 141, 42, "Arial", -37, clGray);
    shadow->SetTransparent(true);
    shadow->SetBlurShadow(true);
    shadow->SetShadowOffset(1);
    shadow->SetCaption("440.00");
    auto* gradient = PlaceLabel<TepLabel>(10, 60, 120, 17, "Arial", -11, clSilver);
    gradient->SetTransparent(true);
    gradient->SetMiddleTransparent(true);
    gradient->SetGradEffect(true);
    gradient->SetCaption("Title");
    auto* lines = PlaceLabel<TepTextLabel>(10, 80, 100, 40, "Arial", -11, clBlack);
    lines->SetTransparent(true);
    lines->SetMiddleTransparent(true);
    lines->SetText3D(true);
    lines->Lines()->Add("Two");
    lines->Lines()->Add("lines");
    auto* bit = PlaceLabel<TepBitLabel>(150, 10, 100, 40, "Arial", -20, clBlack);
    bit->SetWallpaper(&wallpaper);
    bit->SetText3D(true);
    auto* wave = PlaceLabel<TepWaveLabel>(150, 60, 100, 30, "Arial", -16, clBlack);
    wave->SetXDiv(3);
    wave->SetYDiv(2);
    wave->SetRatioVal(2);
    wave->SetCaption("Wave");
    Show();
    int round = 0;
    // The helper is given 100 and a body for each round. The test expects the count it returns to
    // be zero.
    const int kept = GdiObjectsKeptBy(100, [&] {
        // A new caption each round makes the picture-filled label rebuild its text image, so the
        // rebuild is counted as well.
        bit->SetCaption(IntToStr(round++));  // the text image is made again
        // Repaint paints each label at once, so every round's drawing happens inside the count.
        for (TControl* label : std::vector<TControl*>{shadow, gradient, lines, bit, wave}) label->Repaint();
    });
    EXPECT_EQ(kept, 0);
}
