// The bitmap buttons: the bitmap per state from pixels with the transparent
// key, an empty bitmap drawing nothing, sizes taken from bitmaps, the plain
// generated button, the sphere's square circular window and disc rules, the
// badge's width and turned pushed face, design-time rebuilds against run
// time, the blur button's bevel, and the unit's form text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFormFixture.h"
#include "controls/BitmapButtons.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"

using namespace MediaButtons;

namespace {

constexpr TColor kBack = static_cast<TColor>(0x205070);

// A bitmap of one colour with its top-left pixel in key.
void Keyed(TBitmap& bitmap, int w, int h, TColor color, TColor key) {
    bitmap.SetSize(w, h);
    bitmap.Canvas()->Brush()->SetColor(color);
    bitmap.Canvas()->FillRect(TRect(0, 0, w, h));
    bitmap.Canvas()->SetPixels(0, 0, key);
}

class BitmapButtonTest : public TFormFixture {
protected:
    BitmapButtonTest() : TFormFixture(80, 80, 300, 200, kBack) {}
    void SetUp() override {
        TFormFixture::SetUp();
        SetCursorPos(0, 0);  // off the form
    }
    void PointerTo(TControl* control, int x, int y) {
        const TPoint screen = control->ClientToScreen(TPoint(x, y));
        SetCursorPos(screen.X, screen.Y);
        HWND target = GetCapture();
        if (!target) target = WindowFromPoint(POINT{screen.X, screen.Y});
        POINT client{screen.X, screen.Y};
        ScreenToClient(target, &client);
        SendMouse(target, WM_MOUSEMOVE, client.x, client.y);
    }
};

}  // namespace

// Normal, active and pressed each show their own bitmap; the pixels of the
// bitmap's top-left colour show the parent through while Transparent.
TEST_F(BitmapButtonTest, BitmapPerStateWithTransparentKey) {
    TBitmap normal, active, down;
    Keyed(normal, 30, 12, clRed, clYellow);
    Keyed(active, 30, 12, clLime, clYellow);
    Keyed(down, 30, 12, clBlue, clYellow);
    auto* b = Place<TepBitmapButton>(20, 20, 90, 30);
    b->SetBmpNormal(&normal);
    b->SetBmpActive(&active);
    b->SetBmpDown(&down);
    Show();
    struct TCase {
        const char* name;
        bool transparent;
        TColor face, key;
    } cases[] = {
        {"normal", true, clRed, kBack},
        {"active", true, clLime, kBack},
        {"pressed", true, clBlue, kBack},
        {"opaque", false, clBlue, clYellow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "active") PointerTo(b, 10, 5);
        if (std::string(c.name) == "pressed") SendMouse(b->Handle(), WM_LBUTTONDOWN, 10, 5, MK_LBUTTON);
        b->SetTransparent(c.transparent);
        const TPixelImage face = CaptureBitmap(PaintOf(b).get());
        EXPECT_EQ(face.At(0, 0), c.key);
        EXPECT_EQ(face.At(1, 0), c.face);
        EXPECT_EQ(face.At(29, 11), c.face);
    }
    SendMouse(b->Handle(), WM_LBUTTONUP, 10, 5);
}

// Assigning a bitmap resizes the button to it; nil changes nothing. With one
// of the three empty, a paint draws nothing at all.
TEST_F(BitmapButtonTest, BitmapsSizeTheButtonAndAnEmptyOneDrawsNothing) {
    auto* b = Place<TepBitmapButton>(20, 20, 90, 30);
    TBitmap normal, active;
    Keyed(normal, 25, 14, clRed, clYellow);
    Keyed(active, 33, 17, clLime, clYellow);
    b->SetBmpNormal(&normal);
    EXPECT_EQ(b->Width(), 25);
    EXPECT_EQ(b->Height(), 14);
    b->SetBmpActive(&active);
    EXPECT_EQ(b->Width(), 33);
    EXPECT_EQ(b->Height(), 17);
    b->SetBmpDown(nullptr);
    EXPECT_EQ(b->Width(), 33);
    EXPECT_TRUE(b->BmpDown()->Empty());
    Show();
    const TPixelImage face = CaptureBitmap(PaintOf(b, clAqua).get());
    EXPECT_EQ(CountColor(face, TRect(0, 0, face.Width, face.Height), clAqua), face.Width * face.Height);
}

// A generated button without a face of its own ends with empty bitmaps,
// keeps its size and draws nothing.
TEST_F(BitmapButtonTest, PlainRealTimeButtonDrawsNothing) {
    auto* b = Place<TepRealTimeButton>(20, 20, 90, 30);
    b->Loaded();
    Show();
    EXPECT_TRUE(b->BmpNormal()->Empty());
    EXPECT_TRUE(b->BmpActive()->Empty());
    EXPECT_TRUE(b->BmpDown()->Empty());
    EXPECT_EQ(b->Width(), 90);
    EXPECT_EQ(b->Height(), 30);
    const TPixelImage face = CaptureBitmap(PaintOf(b, clAqua).get());
    EXPECT_EQ(CountColor(face, TRect(0, 0, 90, 30), clAqua), 90 * 30);
}

// 60 x 40 becomes 40 x 40 at the next size change, with a circular window.
TEST_F(BitmapButtonTest, SphereIsSquareAndCircular) {
    auto* b = Place<TepSphereButton>(20, 20, 40, 40);
    Show();
    b->SetBounds(20, 20, 60, 40);
    EXPECT_EQ(b->Width(), 40);
    EXPECT_EQ(b->Height(), 40);
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(b->Handle(), actual), ERROR);
    HRGN circle = CreateEllipticRgn(0, 0, 40, 40);
    EXPECT_EQ(CombineRgn(circle, circle, actual, RGN_XOR), NULLREGION);
    DeleteObject(actual);
    DeleteObject(circle);
}

// The thirteen discs follow one of three rules by the diameter d: a disc,
// told by its shade (6 steps lighter per disc from 36 below Color), lands
// where its rule puts it.
TEST_F(BitmapButtonTest, SphereDiscRules) {
    struct TCase {
        int d;
        int disc;
        TRect rect;  // the disc's Ellipse rectangle
    } cases[] = {
        {40, 12, TRect(12, 12, 16, 16)},  // above 35: steps of d div 18
        {36, 11, TRect(11, 11, 14, 14)},
        {35, 12, TRect(6, 6, 17, 17)},  // 26 .. 35: steps of 1.5, from half of i
        {26, 11, TRect(5, 5, 10, 10)},
        {25, 12, TRect(6, 6, 13, 13)},  // up to 25: steps of 1, from half of i
        {22, 12, TRect(6, 6, 10, 10)},
    };
    auto* b = Place<TepSphereButton>(20, 20, 40, 40);
    b->SetBackColor(clWhite);
    Show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.d);
        b->SetBounds(20, 20, c.d, c.d);
        b->CreateBitmaps();
        ASSERT_EQ(b->BmpNormal()->Width(), c.d);
        const int grey = 0x80 - 36 + 6 * c.disc;
        const TPixelImage normal = CaptureBitmap(b->BmpNormal());
        const TRect box =
            BoundsOf(normal, TRect(0, 0, normal.Width, normal.Height), static_cast<TColor>(grey * 0x010101));
        ASSERT_TRUE(Found(box));
        // A pen-less ellipse fills up to one pixel short of its right and
        // bottom edges.
        EXPECT_NEAR(box.Left, c.rect.Left, 1);
        EXPECT_NEAR(box.Top, c.rect.Top, 1);
        EXPECT_NEAR(box.Right + 1, c.rect.Right, 1);
        EXPECT_NEAR(box.Bottom + 1, c.rect.Bottom, 1);
    }
}

// The badge is as wide as its caption plus 85; its pushed face is the normal
// one turned by 180 degrees. At run time a new caption keeps the old
// bitmaps until they are built again.
TEST_F(BitmapButtonTest, BadgeWidthAndTurnedPushedFace) {
    auto* b = Place<TepBadgeButton>(20, 20, 90, 51);
    EXPECT_EQ(b->Caption(), "Badge");
    b->SetBackColor(clWhite);
    Show();
    b->CreateBitmaps();
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->SetFont(b->Font());
    EXPECT_EQ(b->Width(), probe.Canvas()->TextWidth("Badge") + 85);
    EXPECT_EQ(b->Height(), 55);
    const TPixelImage normal = CaptureBitmap(b->BmpNormal());
    const TPixelImage down = CaptureBitmap(b->BmpDown());
    int differences = 0;
    for (int y = 0; y < 55; ++y)
        for (int x = 0; x < 55; ++x) differences += normal.At(x, y) != down.At(54 - x, 54 - y);
    EXPECT_EQ(differences, 0);
    EXPECT_NE(normal.At(10, 10), down.At(10, 10)) << "the light falls from the other side";

    const int before = b->Width();
    b->SetCaption("A much longer caption");
    EXPECT_EQ(b->Width(), before) << "run time: the old bitmaps stay";
    b->CreateBitmaps();
    EXPECT_EQ(b->Width(), probe.Canvas()->TextWidth("A much longer caption") + 85);
}

// At design time a changed colour rebuilds at once and invalidates; the same
// value does neither. At run time a change only invalidates.
TEST_F(BitmapButtonTest, DesignTimeRebuildsOnlyOnChange) {
    auto* b = Place<TepBadgeButton>(20, 20, 90, 51);
    Show();
    b->CreateBitmaps();
    UpdateWindow(b->Handle());
    // A mark that a rebuild would paint over.
    auto mark = [&] { b->BmpNormal()->Canvas()->SetPixels(0, 0, clFuchsia); };
    auto marked = [&] { return b->BmpNormal()->Canvas()->Pixels(0, 0) == clFuchsia; };
    auto invalid = [&] {
        RECT r;
        const bool any = GetUpdateRect(b->Handle(), &r, FALSE) != FALSE;
        ValidateRect(b->Handle(), nullptr);
        return any;
    };
    struct TCase {
        const char* name;
        bool designing;
        TColor shadow;
        bool rebuilt, invalidated;
    } cases[] = {
        {"designing, the same colour", true, clBtnShadow, false, false},
        {"designing, another colour", true, clRed, true, true},
        {"run time, another colour", false, clGreen, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        b->SetDesigning(c.designing);
        invalid();
        mark();
        b->SetShadowColor(c.shadow);
        EXPECT_EQ(!marked(), c.rebuilt);
        EXPECT_EQ(invalid(), c.invalidated);
    }
    b->SetDesigning(false);
}

// The blur button's rectangle without blur: a black outline, the light
// strokes on the upper left and the dark ones on the lower right (70 steps
// either side of Color), swapped when pushed.
TEST_F(BitmapButtonTest, BlurButtonBevelColours) {
    auto* b = Place<TepBlurButton>(20, 20, 60, 24);
    b->SetBlur(false);
    b->SetColor(static_cast<TColor>(0x808080));
    b->SetCaption("");
    b->CreateBitmaps();
    const TColor light = static_cast<TColor>(0xC6C6C6), dark = static_cast<TColor>(0x3A3A3A);
    for (TBitmap* bitmap : {b->BmpNormal(), b->BmpDown()}) {
        const bool pushed = bitmap == b->BmpDown();
        SCOPED_TRACE(pushed ? "pushed" : "normal");
        const TPixelImage face = CaptureBitmap(bitmap);
        EXPECT_EQ(face.At(0, 0), clBlack);
        EXPECT_EQ(face.At(59, 12), clBlack);
        EXPECT_EQ(face.At(2, 12), pushed ? dark : light);
        EXPECT_EQ(face.At(30, 2), pushed ? dark : light);
        EXPECT_EQ(face.At(57, 12), pushed ? light : dark);
        EXPECT_EQ(face.At(30, 21), pushed ? light : dark);
        EXPECT_EQ(face.At(30, 12), static_cast<TColor>(0x808080));
    }
}

// The hexadecimal text of a bitmap's file image, as form text holds it.
std::string HexOf(TBitmap& bitmap) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bitmap.SaveToBytes()) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The unit from form text: every class, the bitmap button's TabStop kept
// True when the text leaves it out, its bitmaps filled in place (the button
// keeps the size the text gives it), the blur button's capsule read as this
// family's bkEllipse, the generated buttons built once loaded.
TEST_F(BitmapButtonTest, FormText) {
    TBitmap picture;
    Keyed(picture, 12, 8, clRed, clYellow);
    const std::string hex = HexOf(picture);
    ReadFormText(
        form,
        "object Main: TForm\n"
        "  object Media: TepMediaButton\n"
        "    Left = 4\n    Top = 4\n    Width = 80\n    Height = 26\n    Caption = 'Play'\n"
        "    ModalResult = 1\n    InnerColor = clRed\n    OuterColor = clBlue\n"
        "    ActiveColor = clLime\n    BevelWidth = 3\n  end\n"
        "  object Light: TepLightLabelButton\n"
        "    Left = 90\n    Top = 4\n    Transparent = True\n    NormalColor = clNavy\n"
        "    ActiveColor = clAqua\n    ShadowColor = clGray\n  end\n"
        "  object Plain: TepBitmapButton\n    Left = 4\n    Top = 40\n    Width = 91\n"
        "    BmpNormal.Data = {" +
            hex + "}\n    BmpDown.Data = {" + hex +
            "}\n  end\n"
            "  object NoTab: TepBitmapButton\n    Left = 100\n    Top = 40\n    TabStop = False\n"
            "    Transparent = False\n    BackColor = clYellow\n  end\n"
            "  object Blur: TepBlurButton\n    Left = 4\n    Top = 80\n    Width = 70\n    Height = 24\n"
            "    Caption = 'Blur'\n    BevelWidht = 4\n    Kind = bkEllipse\n    Blur = False\n"
            "    TextColor = clMaroon\n  end\n"
            "  object Sphere: TepSphereButton\n    Left = 100\n    Top = 80\n    Height = 30\n"
            "    Glyph.Data = {" +
            hex +
            "}\n"
            "    Transparent = True\n    Color = clTeal\n    ActiveColor = clRed\n  end\n"
            "  object Badge: TepBadgeButton\n    Left = 4\n    Top = 120\n    Caption = 'Go'\n"
            "    CircleColor = clSilver\n    ShadowColor = clBlack\n  end\n"
            "end\n",
        "TForm");
    auto find = [&](const char* name) { return form->FindComponent(name); };
    auto* media = dynamic_cast<TepMediaButton*>(find("Media"));
    auto* light = dynamic_cast<TepLightLabelButton*>(find("Light"));
    auto* plain = dynamic_cast<TepBitmapButton*>(find("Plain"));
    auto* noTab = dynamic_cast<TepBitmapButton*>(find("NoTab"));
    auto* blur = dynamic_cast<TepBlurButton*>(find("Blur"));
    auto* sphere = dynamic_cast<TepSphereButton*>(find("Sphere"));
    auto* badge = dynamic_cast<TepBadgeButton*>(find("Badge"));
    ASSERT_TRUE(media && light && plain && noTab && blur && sphere && badge);
    EXPECT_EQ(media->ModalResult(), 1);
    EXPECT_EQ(media->BevelWidth(), 3);
    EXPECT_EQ(media->ActiveColor(), clLime);
    EXPECT_TRUE(light->Transparent());
    EXPECT_EQ(light->NormalColor(), clNavy);
    EXPECT_TRUE(plain->TabStop());
    EXPECT_EQ(plain->BmpNormal()->Width(), 12);
    EXPECT_EQ(plain->BmpDown()->Height(), 8);
    EXPECT_TRUE(plain->BmpActive()->Empty());
    EXPECT_EQ(plain->Width(), 91);
    EXPECT_FALSE(noTab->TabStop());
    EXPECT_FALSE(noTab->Transparent());
    EXPECT_EQ(noTab->BackColor(), clYellow);
    EXPECT_EQ(blur->BevelWidht(), 4);
    EXPECT_EQ(blur->Kind(), bkEllipse);
    EXPECT_EQ(static_cast<int>(blur->Kind()), 2);
    EXPECT_FALSE(blur->Blur());
    EXPECT_TRUE(sphere->Transparent()) << "the sphere's own flag";
    EXPECT_FALSE(sphere->TepCustomBitmapButton::Transparent()) << "the drawing's flag stays off";
    EXPECT_EQ(sphere->Color(), clTeal);
    EXPECT_EQ(sphere->Glyph()->Width(), 12);
    EXPECT_EQ(badge->Caption(), "Go");
    for (TepCustomBitmapButton* generated :
         {static_cast<TepCustomBitmapButton*>(blur), static_cast<TepCustomBitmapButton*>(sphere),
          static_cast<TepCustomBitmapButton*>(badge)}) {
        SCOPED_TRACE(generated->Name());
        EXPECT_FALSE(generated->BmpNormal()->Empty());
        EXPECT_FALSE(generated->BmpActive()->Empty());
        EXPECT_FALSE(generated->BmpDown()->Empty());
    }
    EXPECT_EQ(blur->Width(), 70);
    EXPECT_EQ(sphere->BmpNormal()->Height(), 30);
}
