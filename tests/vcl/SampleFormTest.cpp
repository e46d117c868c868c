// A form built from its form resource (tests/vcl/forms-fixtures, compiled
// in by the build): labels, a panel holding a label, an image holding a
// JPEG, a paint box and an owner-drawn combo box, with events bound to the
// form's published methods and components to its published fields. It is
// shown, checked by its pixels and saved as build/screenshots/sample-form.png.
// A malformed form is rejected with an EReadError and leaves nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/vcl/FormTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Jpeg.h"
#include "vcl/StdCtrls.h"

namespace {

const TColor kDisplay = RGB(0x00, 0x80, 0x80);

class TSampleForm : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // LoadForm runs inside the constructor, so by the time the constructor returns, the components
    // exist and the published fields are set; a resource that cannot be read makes the constructor
    // throw, as TBadSampleForm shows.
    explicit TSampleForm(TComponent* owner) : TForm(owner) { LoadForm(); }

    // These start as null and are set by the resource reader through the Field entries in Publish;
    // the first test asserts all six end up non-null.
    TLabel* lblTitle = nullptr;
    TImage* imgPicture = nullptr;
    TPanel* pnlInfo = nullptr;
    TLabel* lblInside = nullptr;
    TPaintBox* pbDisplay = nullptr;
    TComboBox* cbxChoice = nullptr;
    // The form's fields are bound once, as the components are read.
    int displayBindings = 0;
    // pbDisplay is published through this getter and setter pair rather than as a plain field, so
    // the setter can count how often the reader binds it; the first test expects exactly one
    // binding.
    TPaintBox* GetDisplay() const { return pbDisplay; }
    void SetDisplay(TPaintBox* value) {
        pbDisplay = value;
        ++displayBindings;
    }

    // Records whether lblTitle and cbxChoice were already bound when OnCreate fired, which the
    // first test checks.
    void FormCreate(TObject*) { createdWithFields = lblTitle && cbxChoice; }
    void FormClose(TObject*, TCloseAction&) {}
    // Logs the form's Name as it is destroyed; OnDestroyRunsWhileTheFormIsWhole expects
    // "SampleForm" here, so Name must still be set when OnDestroy fires.
    void FormDestroy(TObject*) { destroyed.push_back(Name()); }
    // Fills the whole client area with kDisplay; the screenshot test expects that colour at form
    // point (20,150).
    void pbDisplayPaint(TObject*) {
        TCanvas* canvas = pbDisplay->Canvas();
        canvas->Brush()->SetColor(kDisplay);
        canvas->FillRect(pbDisplay->ClientRect());
    }
    // Clears the item's rect with the canvas's current brush, then writes the item's text 2 pixels
    // right and 1 down; the screenshot test compares that text's ink width with its
    // system-measured extent.
    void cbxChoiceDrawItem(TWinControl*, int index, TRect rect, TOwnerDrawState) {
        TCanvas* canvas = cbxChoice->Canvas();
        canvas->FillRect(rect);
        canvas->TextOut(rect.Left + 2, rect.Top + 1, cbxChoice->Items()->Strings(index));
    }
    // Counted so that TextsAndListsAreReachedByPropertyName can see that an OnChange bound by name
    // fires once.
    void cbxChoiceChange(TObject*) { ++changes; }

    bool createdWithFields = false;
    int changes = 0;
    // Static so it outlives each form; OnDestroyRunsWhileTheFormIsWhole clears it before use.
    static std::vector<AnsiString> destroyed;

private:
    // Registers every name the resource reader may bind: fields and methods by the member's own
    // name, and pbDisplay through a property so its binding is counted.
    static void Publish(TClassInfo& info) {
        TPublisher<TSampleForm> p(info);
        p.Field<&TSampleForm::lblTitle>("lblTitle");
        p.Field<&TSampleForm::imgPicture>("imgPicture");
        p.Field<&TSampleForm::pnlInfo>("pnlInfo");
        p.Field<&TSampleForm::lblInside>("lblInside");
        p.Prop<&TSampleForm::GetDisplay, &TSampleForm::SetDisplay>("pbDisplay");
        p.Field<&TSampleForm::cbxChoice>("cbxChoice");
        p.Method<&TSampleForm::FormCreate>("FormCreate");
        p.Method<&TSampleForm::FormClose>("FormClose");
        p.Method<&TSampleForm::FormDestroy>("FormDestroy");
        p.Method<&TSampleForm::pbDisplayPaint>("pbDisplayPaint");
        p.Method<&TSampleForm::cbxChoiceDrawItem>("cbxChoiceDrawItem");
        p.Method<&TSampleForm::cbxChoiceChange>("cbxChoiceChange");
    }
};
// Names the class, links it to TForm's class info, and supplies a factory and the publish
// function; the two forms below give only a name and a parent.
const TClassInfo TSampleForm::ClassInfo{"TSampleForm", &TForm::ClassInfo, VirtualCreate<TSampleForm>,
                                        &TSampleForm::Publish};
std::vector<AnsiString> TSampleForm::destroyed;

// Its resource breaks off at a property that the paint box does not have.
class TBadSampleForm : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // Nothing is published for this form; its LoadForm must throw an EReadError whose message
    // names the form and "pbBroken.Caption".
    explicit TBadSampleForm(TComponent* owner) : TForm(owner) { LoadForm(); }
};
const TClassInfo TBadSampleForm::ClassInfo{"TBadSampleForm", &TForm::ClassInfo};

// Has no resource at all.
class TUnstoredForm : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // No resource exists for this form, so LoadForm throws EResNotFound, as the last-but-one test
    // checks.
    explicit TUnstoredForm(TComponent* owner) : TForm(owner) { LoadForm(); }
};
const TClassInfo TUnstoredForm::ClassInfo{"TUnstoredForm", &TForm::ClassInfo};

// The extent of text in font, measured by the system.
SIZE textExtent(TFont* font, const AnsiString& text) {
    SIZE size{};
    HDC dc = GetDC(nullptr);
    // The font is selected into the screen DC only for the measurement, and the old object is put
    // back before the DC is released.
    HGDIOBJ old = SelectObject(dc, font->Handle());
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

// The part of image inside r.
TPixelImage crop(const TPixelImage& image, const TRect& r) {
    // Pixels are copied row by row, left to right within a row, so Pixels holds Width*Height
    // values in row-major order; r must lie inside image, and nothing checks that.
    TPixelImage part;
    part.Width = r.Width();
    part.Height = r.Height();
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) part.Pixels.push_back(image.Rgb(x, y));
    return part;
}

// One form is built, shown, captured and saved once for the whole suite; every test reads the
// shared form_ and shot_, so the property-name test's changes to the form carry over to any test
// run after it.
class SampleForm : public testing::Test {
protected:
    static void SetUpTestSuite() {
        form_ = new TSampleForm(Application);
        ShowAndPaint(form_);
        // The capture comes right after ShowAndPaint, so shot_ shows the form as loaded, before
        // any test changes it.
        shot_ = CaptureWindow(form_->Handle());
        screenshot_ = SaveScreenshot(form_->Handle(), "sample-form.png");
    }
    static void TearDownTestSuite() {
        form_->Free();
        form_ = nullptr;
    }
    static TSampleForm* form_;
    static TPixelImage shot_;
    static AnsiString screenshot_;
};
TSampleForm* SampleForm::form_ = nullptr;
TPixelImage SampleForm::shot_;
AnsiString SampleForm::screenshot_;

TEST_F(SampleForm, ComponentsEventsAndFieldsComeFromTheResource) {
    EXPECT_TRUE(form_->createdWithFields) << "OnCreate runs with the fields bound";
    EXPECT_EQ(form_->Name(), "SampleForm");
    EXPECT_EQ(form_->Caption(), "Sample form");
    EXPECT_EQ(form_->ClientWidth(), 320);
    EXPECT_EQ(form_->ClientHeight(), 200);
    EXPECT_TRUE(form_->KeyPreview());
    ASSERT_TRUE(form_->lblTitle && form_->imgPicture && form_->pnlInfo && form_->lblInside &&
                form_->pbDisplay && form_->cbxChoice);
    // The count is 1, because the reader set pbDisplay through SetDisplay once and not again.
    EXPECT_EQ(form_->displayBindings, 1);
    // Parent and Owner differ: the panel holds the label on screen, while the form owns it.
    EXPECT_EQ(form_->lblInside->Parent(), form_->pnlInfo);
    EXPECT_EQ(form_->lblInside->Owner(), form_);
    // The resource keeps "&&" in the caption; on screen it becomes one "&", which the screenshot
    // test measures.
    EXPECT_EQ(form_->lblTitle->Caption(), "Tuning && pitch");
    EXPECT_TRUE(form_->lblTitle->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(form_->lblTitle->ParentFont());
    EXPECT_TRUE(form_->lblInside->ParentFont()) << "takes the form's font through its panel";
    EXPECT_EQ(form_->lblInside->Font()->Name(), "Arial");
    EXPECT_EQ(form_->pbDisplay->Cursor(), crHandPoint);
    EXPECT_TRUE(form_->pbDisplay->OnPaint.Assigned());
    EXPECT_EQ(form_->cbxChoice->Items()->Count(), 3);
    EXPECT_EQ(form_->cbxChoice->Items()->Strings(1),
              "Fran\xE7"
              "ais");
    EXPECT_EQ(form_->cbxChoice->ItemIndex(), 1);
    EXPECT_EQ(form_->ActiveControl(), form_->cbxChoice);
    auto* jpeg = dynamic_cast<TJPEGImage*>(form_->imgPicture->Picture()->Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 120);
    EXPECT_EQ(jpeg->Height(), 80);
}

TEST_F(SampleForm, ScreenshotShowsThePictureAndTheTexts) {
    EXPECT_FALSE(screenshot_.empty());
    EXPECT_TRUE(FileExists(screenshot_));
    // The JPEG: orange on the left, blue on the right, white in the middle.
    EXPECT_TRUE(SameColor(shot_.At(10 + 20, 36 + 20), RGB(240, 140, 20), 24));
    EXPECT_TRUE(SameColor(shot_.At(10 + 100, 36 + 20), RGB(20, 40, 160), 24));
    EXPECT_TRUE(SameColor(shot_.At(10 + 60, 36 + 40), clWhite, 24));
    EXPECT_TRUE(SameColor(shot_.At(20, 150), kDisplay)) << "the paint box's OnPaint";

    // The title's ink starts at the label and stays within the measured
    // text ("&&" shows as one "&").
    TLabel* title = form_->lblTitle;
    SIZE extent = textExtent(title->Font(), "Tuning & pitch");
    // The label's BoundsRect is in form client coordinates here, so it can crop the captured form
    // directly.
    TRect ink = InkBounds(crop(shot_, title->BoundsRect()), RGB(0x10, 0x20, 0x30), 60);
    // Ink may end up to 4 pixels before the measured width or 1 pixel after it; for example, with
    // an extent of 90, ink.Right must be from 86 to 91.
    EXPECT_LE(ink.Left, 2);
    EXPECT_LE(ink.Right, extent.cx + 1);
    EXPECT_GE(ink.Right, extent.cx - 4);
    EXPECT_LE(ink.Bottom, extent.cy);

    // The centred label inside the panel: its ink centred on the label.
    TLabel* inside = form_->lblInside;
    TRect area = inside->BoundsRect();
    // lblInside's BoundsRect is relative to the panel, so the panel's client origin is converted
    // to form client coordinates and added, which moves the label's rect onto the captured image.
    TPoint origin = form_->ScreenToClient(form_->pnlInfo->ClientOrigin());
    TRect onForm(area.Left + origin.X, area.Top + origin.Y, area.Right + origin.X, area.Bottom + origin.Y);
    TRect insideInk = InkBounds(crop(shot_, onForm), clBlack, 60);
    SIZE insideExtent = textExtent(inside->Font(), "Inside the panel");
    // The ink's centre, measured within the cropped label, must lie within 3 pixels of half the
    // label's width, which holds only if the text is centred in the label.
    EXPECT_NEAR((insideInk.Left + insideInk.Right) / 2.0, area.Width() / 2.0, 3);
    EXPECT_NEAR(insideInk.Width(), insideExtent.cx, 3);

    // The combo box's field, drawn by OnDrawItem (on the highlight: the
    // combo box has the focus).
    TRect field = form_->cbxChoice->BoundsRect();
    // Inside the item's focus rectangle.
    TPixelImage fieldShot =
        crop(shot_, TRect(field.Left + 5, field.Top + 5, field.Left + 100, field.Bottom - 5));
    // The reference colour is the crop's top-right pixel, the highlight the item is drawn on, so
    // ink here is whatever differs from the highlight.
    TRect fieldInk = InkBounds(fieldShot, fieldShot.At(fieldShot.Width - 1, 0), 60);
    EXPECT_TRUE(form_->cbxChoice->Focused());
    SIZE choiceExtent = textExtent(form_->cbxChoice->Font(),
                                   "Fran\xE7"
                                   "ais");
    EXPECT_NEAR(fieldInk.Width(), choiceExtent.cx, 3);
}

TEST_F(SampleForm, TextsAndListsAreReachedByPropertyName) {
    // What the localisation does: Caption, Hint, Text and TStrings by name.
    SetStrProp(form_->lblInside, "Caption", "Dans le panneau");
    EXPECT_EQ(form_->lblInside->Caption(), "Dans le panneau");
    SetStrProp(form_->imgPicture, "Hint", "L'image");
    EXPECT_EQ(form_->imgPicture->Hint(), "L'image");
    TPropInfo* items = GetPropInfo(form_->cbxChoice, "Items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->TypeName, "TStrings");
    // The list is replaced through the object property found by name; CB_GETCOUNT then confirms
    // the four items reached the native combo box.
    static_cast<TStrings*>(GetObjectProp(form_->cbxChoice, items))->SetText("un\r\ndeux\r\ntrois\r\nquatre");
    EXPECT_EQ(SendMessageA(form_->cbxChoice->Handle(), CB_GETCOUNT, 0, 0), 4);

    // Changing Style must keep the four items set just before.
    SetOrdProp(form_->cbxChoice, "Style", csDropDownList);
    EXPECT_EQ(form_->cbxChoice->Style(), csDropDownList);
    EXPECT_EQ(form_->cbxChoice->Items()->Count(), 4);
    // OnChange is bound from the handler's published name, the same way the resource reader binds
    // events.
    SetMethodProp(form_->cbxChoice, "OnChange", MethodAddress(form_, "cbxChoiceChange"));
    form_->cbxChoice->SetItemIndex(0);
    // With item 0 selected, the down arrow moves the selection, so OnChange fires and changes
    // reaches 1.
    SendMessageA(form_->cbxChoice->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(form_->changes, 1);
    EXPECT_GE(Screen->FormCount(), 1);
    EXPECT_TRUE(Screen->HasForm(form_));
}

TEST(SampleFormResource, MalformedOrMissingResourceIsRejectedCleanly) {
    // Counts are taken before the loads and compared after them, so a failed load must leave no
    // form on Screen and no component owned by Application.
    int forms = Screen->FormCount();
    int owned = Application->ComponentCount();
    try {
        TBadSampleForm form(Application);
        // Reached only if the constructor returns; FAIL also ends the test.
        FAIL() << "a malformed form must not load";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message.find("BadSampleForm"), AnsiString::npos) << e.Message;
        EXPECT_NE(e.Message.find("pbBroken.Caption"), AnsiString::npos) << e.Message;
    }
    // The braces construct a temporary; the constructor must throw before any form survives.
    EXPECT_THROW(TUnstoredForm{Application}, EResNotFound);
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(Application->ComponentCount(), owned);
}

TEST(SampleFormResource, OnDestroyRunsWhileTheFormIsWhole) {
    TSampleForm::destroyed.clear();
    (new TSampleForm(Application))->Free();
    EXPECT_EQ(TSampleForm::destroyed, (std::vector<AnsiString>{"SampleForm"}));
}

}  // namespace
