// The ranges of the integer properties that drive a loop or the font
// mapper (LEDs, bevel and border rings, list item tiles, font sizes): form
// texts that state values beyond them, mutations of lines of the program's
// own forms, are refused naming the property, and the values at the limits
// are taken and painted. The setters keep the same limits for values set
// from code.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <functional>
#include <string>

#include "controls/LedMeter.h"
#include "controls/MediaButtons.h"
#include "controls/MediaLibrary.h"
#include "controls/RotatedLabel.h"
#include "controls/SkinnedBoxes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// Each case is one property line inside a form text with a single control of class cls. The
// class's Name becomes the object's type in that text, so the reader builds a control of that
// class.
struct TRangeCase {
    const TClassInfo* cls;
    const char* line;
    // When set, the read must fail and this name must appear in the error text; this is plain
    // substring matching, so "Width" also matches a message that names "OrFont.Width".
    const char* refusedProperty;  // null: the value is taken
    // Decides whether a Caption line is written for the control, so classes that do not publish
    // Caption get no line they could refuse.
    bool captioned = true;        // the class publishes Caption
};

// Google Test uses this overload to print the parameter when a case fails, so the report shows the
// class and the line instead of the struct's raw bytes.
void PrintTo(const TRangeCase& c, std::ostream* out) { *out << c.cls->Name << " " << c.line; }

// The cases come in pairs around each limit: the first value past it is refused and the value on
// it is taken. Examples are NumDigits 256 against 255 and Font.Size 721 against 720. The int
// extremes are also listed so they are refused too. For font widths and heights the bound works on
// both signs: -1000 is taken and 1001 is refused.
const TRangeCase RangeCases[] = {
    {&TLEDMeter::ClassInfo, "NumDigits = 2147483647", "NumDigits", false},
    {&TLEDMeter::ClassInfo, "NumDigits = 1000000", "NumDigits", false},
    {&TLEDMeter::ClassInfo, "NumDigits = 256", "NumDigits", false},
    {&TLEDMeter::ClassInfo, "NumDigits = 255", nullptr, false},
    {&TOrLabel::ClassInfo, "OrFont.Width = -2147483648", "Width"},
    {&TOrLabel::ClassInfo, "OrFont.Width = 1001", "Width"},
    {&TOrLabel::ClassInfo, "OrFont.Width = -1000", nullptr},
    {&TOrLabel::ClassInfo, "OrFont.Height = -2147483648", "Height"},
    {&TOrLabel::ClassInfo, "OrFont.Height = -1000", nullptr},
    {&TOrLabel::ClassInfo, "OrFont.Size = 2147483647", "Size"},
    {&TLabel::ClassInfo, "Font.Height = -2147483648", "Height"},
    {&TLabel::ClassInfo, "Font.Height = 1001", "Height"},
    {&TLabel::ClassInfo, "Font.Height = -1000", nullptr},
    {&TLabel::ClassInfo, "Font.Size = 721", "Size"},
    {&TLabel::ClassInfo, "Font.Size = 720", nullptr},
    {&TPanel::ClassInfo, "BevelWidth = 2147483647", "BevelWidth"},
    {&TPanel::ClassInfo, "BorderWidth = 2147483647", "BorderWidth"},
    {&TPanel::ClassInfo, "BorderWidth = 255", nullptr},
    {&TepMediaPanel::ClassInfo, "BevelWidth = 2147483647", "BevelWidth", false},
    {&TepMediaBevel::ClassInfo, "BevelWidth = 2147483647", "BevelWidth", false},
    {&TepMediaBevel::ClassInfo, "BevelWidth = 255", nullptr, false},
    {&TepMediaButton::ClassInfo, "BevelWidth = -2147483648", "BevelWidth"},
    {&TepMediaButton::ClassInfo, "BevelWidth = 256", "BevelWidth"},
    {&TepListBox::ClassInfo, "ItemHeight = 2147483647", "ItemHeight", false},
    {&TepListBox::ClassInfo, "ItemHeight = 255", nullptr, false},
    {&TComboBox::ClassInfo, "ItemHeight = 256", "ItemHeight", false},
};

class PropertyRangesTest : public ::testing::TestWithParam<TRangeCase> {};

// The read, the show and a forced paint all sit in one try. A value that gets through is therefore
// drawn before the form goes away. A refused text leaves refusal holding the reader's message.
// Only EReadError is caught, so any other exception fails the case.
TEST_P(PropertyRangesTest, AFormTextBeyondARangeIsRefusedAndOneWithinPaints) {
    const TRangeCase& c = GetParam();
    // For the first case this gives "object ctlRange: TLEDMeter", then bounds 10, 10, 300 x 180,
    // then "    NumDigits = 2147483647", then the two end lines.
    const AnsiString text = AnsiString(
                                "object frmRange: TForm\n"
                                "  Left = 100\n  Top = 100\n  BorderStyle = bsNone\n"
                                "  ClientWidth = 320\n  ClientHeight = 200\n"
                                "  object ctlRange: ") +
                            c.cls->Name +
                            "\n"
                            "    Left = 10\n    Top = 10\n    Width = 300\n    Height = 180\n" +
                            (c.captioned ? "    Caption = 'Ranged'\n" : "") + "    " + c.line +
                            "\n  end\nend\n";
    TForm form(Application);
    std::string refusal;
    try {
        ReadFormText(&form, text, "frmRange");
        form.Show();
        // Paints the form at once instead of waiting for a queued WM_PAINT, so the values on the
        // limits are drawn within this case.
        UpdateWindow(form.Handle());
    } catch (const EReadError& e) {
        refusal = e.what();
    }
    // A refusal must name the property. A taken value must leave refusal empty, which also means
    // nothing was thrown while showing and painting.
    if (c.refusedProperty) {
        EXPECT_NE(std::string::npos, refusal.find(c.refusedProperty)) << "refusal: " << refusal;
    } else {
        EXPECT_EQ("", refusal);
    }
}

// Runs the test once for each RangeCases entry, in table order.
INSTANTIATE_TEST_SUITE_P(FormTexts, PropertyRangesTest, ::testing::ValuesIn(RangeCases));

// Values set from code are kept within the same limits.
TEST(PropertyRanges, SettersKeepTheirValuesWithinTheRanges) {
    TForm form(Application);
    const struct {
        const char* what;
        // Each case builds its own object, sets one property to an extreme and returns what the
        // getter then reports.
        std::function<int()> setAndRead;
        int expected;
    } cases[] = {
        {"LED meter digits",
         [&] {
             // Every control gets the form as its owner. No case deletes a control.
             auto* meter = new TLEDMeter(&form);
             meter->SetNumDigits(INT_MAX);
             return meter->NumDigits();
         },
         TLEDMeter::MaxNumDigits},
        {"rotated font width",
         [&] {
             auto* label = new TOrLabel(&form);
             label->OrFont()->SetWidth(INT_MIN);
             return label->OrFont()->Width();
         },
         -MaxFontHeight},
        {"rotated font size",
         [&] {
             auto* label = new TOrLabel(&form);
             // Sets a size and reads the height back. This checks that a huge point size,
             // converted into a height, still ends at the height limit, with a negative sign like
             // the width case above.
             label->OrFont()->SetSize(INT_MAX / 200);
             return label->OrFont()->Height();
         },
         -MaxFontHeight},
        {"font height",
         [&] {
             // A plain font with no control, so the bound is checked on the font class itself.
             TFont font;
             font.SetHeight(INT_MAX);
             return font.Height();
         },
         MaxFontHeight},
        {"panel bevel width",
         [&] {
             auto* panel = new TPanel(&form);
             panel->SetBevelWidth(INT_MAX);
             return panel->BevelWidth();
         },
         TCustomPanel::MaxFrameWidth},
        {"media bevel width",
         [&] {
             auto* bevel = new TepMediaBevel(&form);
             // A negative width comes back as 0, the bottom of the range, not as the negative
             // value.
             bevel->SetBevelWidth(INT_MIN);
             return bevel->BevelWidth();
         },
         0},
        {"list item height",
         [&] {
             auto* list = new TListBox(&form);
             list->SetItemHeight(INT_MAX);
             return list->ItemHeight();
         },
         TCustomListControl::MaxItemHeight},
        {"media button bevel width",
         [&] {
             auto* button = new TepMediaButton(&form);
             button->SetBevelWidth(INT_MAX);
             return button->BevelWidth();
         },
         MaxMediaBevelWidth},
    };
    // The case name goes into the message, so a failure says which setter let a value through.
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.setAndRead()) << c.what;
}

}  // namespace
