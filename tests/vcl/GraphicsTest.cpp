// Canvas drawing read back from DIB pixels, and GDI objects that must not
// leak or be deleted while selected.
#include <gtest/gtest.h>

#include "tests/support/GdiSlots.h"
#include "tests/support/Pixels.h"
#include "vcl/Graphics.h"

namespace {

// A white 40 x 30 bitmap to draw on.
struct CanvasFixture : ::testing::Test {
    // The bitmap lives as long as the fixture, and canvas points into it, so canvas stays null
    // until SetUp runs and must not be used after the fixture is gone.
    TBitmap bitmap;
    TCanvas* canvas = nullptr;
    void SetUp() override {
        bitmap.SetSize(40, 30);
        canvas = bitmap.Canvas();
        canvas->Brush()->SetColor(clWhite);
        // Every test starts on a known white 40 x 30 background, so a pixel expected to be clWhite
        // is one its drawing left untouched.
        canvas->FillRect(Rect(0, 0, 40, 30));
    }
};

}  // namespace

TEST(Colors, SystemColorsResolveAndPlainColorsPassThrough) {
    EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToRGB(clWindowText), static_cast<TColor>(GetSysColor(COLOR_WINDOWTEXT)));
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    // System colours are expected to be negative, unlike plain RGB values such as 0x123456, which
    // ColorToRGB returns unchanged.
    EXPECT_LT(clBtnFace, 0);
    // The exact values of clNone and clDefault are fixed here, so changing either constant fails
    // this test.
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_EQ(clDefault, 0x20000000);
}

TEST(Colors, IdentifiersAndHexRoundTrip) {
    struct Case {
        TColor color;
        const char* text;
    };
    // The cases cover a named colour, a system colour, clNone, and a value with no name, which is
    // written as "$" and eight hex digits; each case is checked in both directions.
    const Case cases[] = {
        {clRed, "clRed"}, {clBtnFace, "clBtnFace"}, {clNone, "clNone"}, {0x00804020, "$00804020"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.color), c.text);
        EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
    }
    // Parsing ignores letter case, so "CLWHITE" gives clWhite, and an unknown identifier throws
    // EConvertError instead of returning some default colour.
    EXPECT_EQ(StringToColor("CLWHITE"), clWhite);
    EXPECT_THROW(StringToColor("clPlaid"), EConvertError);
}

TEST_F(CanvasFixture, ShapesUsePenAndBrush) {
    canvas->Pen()->SetColor(clBlue);
    canvas->Brush()->SetColor(clRed);
    // The right and bottom edges are excluded, so the outline covers x 2..11 and y 2..9: (11, 9)
    // is blue and (12, 10) stays white.
    canvas->Rectangle(2, 2, 12, 10);  // blue outline, red inside
    canvas->MoveTo(20, 5);
    canvas->Pen()->SetColor(clGreen);
    // The line takes the pen colour at the time of LineTo, so it is green even though MoveTo came
    // before the colour change; it covers x 20..29, and the pen ends at (30, 5).
    canvas->LineTo(30, 5);  // end point excluded
    TPixelImage image = CaptureBitmap(&bitmap);
    EXPECT_EQ(image.At(2, 2), clBlue);
    EXPECT_EQ(image.At(11, 9), clBlue);
    EXPECT_EQ(image.At(6, 6), clRed);
    EXPECT_EQ(image.At(12, 10), clWhite);
    EXPECT_EQ(image.At(20, 5), clGreen);
    EXPECT_EQ(image.At(29, 5), clGreen);
    EXPECT_EQ(image.At(30, 5), clWhite);
    EXPECT_EQ(canvas->PenPos(), Point(30, 5));
}

TEST_F(CanvasFixture, ClearBrushLeavesTheInsideAndFrameRectUsesTheBrush) {
    canvas->Brush()->SetColor(clYellow);
    canvas->FillRect(Rect(0, 0, 40, 30));
    // With a clear brush, Rectangle draws only the black outline, and the inside at (5, 5) keeps
    // the yellow fill.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetColor(clBlack);
    canvas->Rectangle(0, 0, 10, 10);
    // Setting a colour switches a clear brush back to bsSolid, which the next line asserts.
    canvas->Brush()->SetColor(clNavy);  // makes the brush solid again
    EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
    // FrameRect draws its border in the brush's navy, not the pen's colour, and leaves the inside
    // at (25, 5) yellow.
    canvas->FrameRect(Rect(20, 0, 30, 10));
    TPixelImage image = CaptureBitmap(&bitmap);
    EXPECT_EQ(image.At(5, 5), clYellow);
    EXPECT_EQ(image.At(0, 0), clBlack);
    EXPECT_EQ(image.At(20, 5), clNavy);
    EXPECT_EQ(image.At(25, 5), clYellow);
}

TEST_F(CanvasFixture, PenModeNotInvertsAndPixelsReadBack) {
    canvas->SetPixels(3, 4, clMaroon);
    EXPECT_EQ(canvas->Pixels(3, 4), clMaroon);
    // pmNot inverts whatever is underneath, so the white row at y 10 turns black, checked at (7,
    // 10).
    canvas->Pen()->SetMode(pmNot);
    canvas->MoveTo(0, 10);
    canvas->LineTo(40, 10);
    EXPECT_EQ(canvas->Pixels(7, 10), clBlack);
}

TEST_F(CanvasFixture, TextGoesWhereItsMeasuredExtentSays) {
    canvas->Font()->SetName("Arial");
    // A negative height asks for a character height of 14 pixels.
    canvas->Font()->SetHeight(-14);
    canvas->Font()->SetColor(clBlack);
    // A clear brush draws the text without a background, so only glyph pixels differ from white
    // and InkBounds measures just the glyphs.
    canvas->Brush()->SetStyle(bsClear);
    const AnsiString text = "Hg";
    TSize size = canvas->TextExtent(text);
    ASSERT_GT(size.cx, 0);
    ASSERT_GT(size.cy, 0);
    canvas->TextOut(5, 3, text);
    TRect ink = InkBounds(CaptureBitmap(&bitmap), clWhite, 64);
    ASSERT_NE(ink, TRect());
    EXPECT_GE(ink.Left, 5);
    EXPECT_GE(ink.Top, 3);
    // The extra pixel on the right allows glyphs to reach one pixel past the measured width.
    EXPECT_LE(ink.Right, 5 + size.cx + 1);
    EXPECT_LE(ink.Bottom, 3 + size.cy);
    // TextRect clips to its rectangle.
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 40, 30));
    canvas->Brush()->SetStyle(bsClear);
    // "WWWW" is far wider than 3 pixels, so any ink past x 8 would mean the clip rectangle was
    // ignored.
    canvas->TextRect(Rect(5, 3, 8, 30), 5, 3, "WWWW");
    ink = InkBounds(CaptureBitmap(&bitmap), clWhite, 64);
    EXPECT_LE(ink.Right, 8);
}

TEST_F(CanvasFixture, FontChangeReselectsAndStyleTakesEffect) {
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetHeight(-12);
    TEXTMETRICA tm{};
    // GetTextMetrics reads whatever font is selected into the raw handle, so a text call comes
    // first to make the canvas select its font.
    canvas->TextWidth("x");  // selects the font
    GetTextMetricsA(canvas->Handle(), &tm);
    EXPECT_LT(tm.tmWeight, FW_BOLD);
    canvas->Font()->SetStyle({fsBold, fsItalic});
    canvas->Font()->SetHeight(-24);
    // The bold, italic 24-pixel font has to be selected anew by this call, or the metrics below
    // would still describe the regular 12-pixel font.
    canvas->TextWidth("x");
    GetTextMetricsA(canvas->Handle(), &tm);
    EXPECT_GE(tm.tmWeight, FW_BOLD);
    EXPECT_TRUE(tm.tmItalic);
    EXPECT_GT(canvas->TextHeight("W"), 20);
}

TEST_F(CanvasFixture, DirectGdiCallsOnTheHandleUseThePenBrushAndFont) {
    canvas->Pen()->SetColor(clBlue);
    canvas->Brush()->SetColor(clRed);
    canvas->Font()->SetHeight(-40);
    // Handle() is expected to give a DC that already has the canvas's pen, brush and font
    // selected, so raw GDI calls draw with them.
    HDC dc = canvas->Handle();
    ::Rectangle(dc, 2, 2, 12, 10);
    TPixelImage image = CaptureBitmap(&bitmap);
    EXPECT_EQ(image.At(2, 2), clBlue);
    EXPECT_EQ(image.At(6, 6), clRed);

    // Text measured on the handle is measured in the canvas's font.
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures: it grows r to the text's size without drawing, and that size must
    // match the canvas's own measurements in the 40-pixel font.
    DrawTextA(canvas->Handle(), "Wg", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, canvas->TextWidth("Wg"));
    EXPECT_EQ(r.bottom, canvas->TextHeight("Wg"));
    EXPECT_GE(r.bottom, 30);
}

TEST(Font, SizeAndHeightFollowThePixelsPerInch) {
    TFont font;
    EXPECT_EQ(font.Size(), 8);
    font.SetSize(12);
    // For example, at 96 pixels per inch a size of 12 gives a height of -MulDiv(12, 96, 72) = -16.
    EXPECT_EQ(font.Height(), -MulDiv(12, font.PixelsPerInch(), 72));
    TFont copy;
    int changes = 0;
    struct Counter : TObject {
        int* n;
        void Hit(TObject*) { ++*n; }
    } counter;
    counter.n = &changes;
    // The handler is attached only to copy, so changes made to font below do not count.
    copy.OnChange = TNotifyEvent::Of<&Counter::Hit>(&counter);
    font.SetStyle({fsItalic, fsUnderline});
    font.SetColor(clRed);
    copy.Assign(&font);
    // Assign copies several properties but is expected to raise copy's OnChange only once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy.Height(), font.Height());
    EXPECT_TRUE(copy.Style().Contains(fsUnderline));
    EXPECT_EQ(copy.Color(), clRed);
}

TEST(GdiObjects, DrawingObjectsAndCanvasesDoNotLeak) {
    int round = 0;
    const int kept = GdiObjectsKeptBy(200, [&] {
        // Font height (-10 to -14) and pen width (1 to 3) vary with round, so successive calls
        // create differently sized objects.
        const int i = round++;
        TBitmap bitmap;
        bitmap.SetSize(16, 16);
        TCanvas* c = bitmap.Canvas();
        c->Font()->SetHeight(-10 - i % 5);
        c->TextOut(0, 0, "leak");
        c->Pen()->SetWidth(1 + i % 3);
        c->Ellipse(0, 0, 10, 10);
        c->Brush()->SetStyle(bsDiagCross);
        c->Rectangle(0, 0, 5, 5);
        // The pattern brush is made from the very bitmap being drawn on, and it is cleared with
        // nullptr before the bitmap is resized.
        c->Brush()->SetBitmap(&bitmap);  // a pattern brush made from the bitmap itself
        c->FillRect(Rect(0, 0, 4, 4));
        c->Brush()->SetBitmap(nullptr);
        // Resizing after drawing gives the bitmap a new handle, which Handle() forces, and the
        // last TextOut draws on that new handle.
        bitmap.SetSize(20, 20);
        (void)bitmap.Handle();
        c->TextOut(0, 0, "again");
    });
    EXPECT_EQ(kept, 0);
}

TEST(GdiObjects, BorrowedDcGetsItsOwnObjectsBack) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // The DC's own default font, pen and brush are recorded so the test can check later that they
    // were put back.
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Pen()->SetColor(clRed);
        canvas.Brush()->SetColor(clBlue);
        canvas.Font()->SetHeight(-20);
        canvas.Rectangle(0, 0, 2, 2);
        canvas.TextOut(0, 0, "a");
        // This shows the canvas selected its own pen into the borrowed DC.
        EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), pen);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    // The canvas has put its objects back without deleting the DC, so the caller can still delete
    // it.
    EXPECT_TRUE(DeleteDC(dc));
}
