// Form streams: a test form compiled into this program's resources by the
// build (tests/vcl/formstream-fixtures) read into test components, and
// malformed forms rejected with messages that say where.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/Pixels.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"
#include "vcl/Jpeg.h"
#include "vcl/Streams.h"

namespace {

// The EnumInfoOf overloads give the names under which Kind and Options are written in a form,
// listed in the order of the enum values; the tests read kdSecond and the set toAlpha, toGamma
// through them and reject kdFourth as an invalid value.
enum TTestKind { kdFirst, kdSecond, kdThird };
enum TTestOption { toAlpha, toBeta, toGamma };
const TEnumInfo testKindInfo{"TTestKind", {"kdFirst", "kdSecond", "kdThird"}};
const TEnumInfo testOptionInfo{"TTestOption", {"toAlpha", "toBeta", "toGamma"}};
const TEnumInfo& EnumInfoOf(TTestKind) { return testKindInfo; }
const TEnumInfo& EnumInfoOf(TTestOption) { return testOptionInfo; }

// Names of components in the order their Loaded ran, shared by TTestWidget and TTestForm and
// cleared in each SetUp; the form's own name is expected last, after all of its widgets.
std::vector<AnsiString> loadedOrder;

// A component with a property of every kind, two defined properties of its
// own format and a record of what it saw while being loaded.
class TTestWidget : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TTestWidget(TComponent* owner) : TComponent(owner) {}

    AnsiString Caption;
    double Ratio = 0;
    TColor Color = clWindow;
    TTestKind Kind = kdFirst;
    Set<TTestOption> Options;
    bool Enabled = true;
    TTestWidget* Buddy = nullptr;
    TNotifyEvent OnClick;
    int Count() const { return count_; }
    // Records whether OnClick was already bound when the reader set Count, which shows whether
    // events are bound as the stream reaches them or only after the object is read.
    void SetCount(int value) {
        count_ = value;
        clickBoundAtCount = OnClick.Assigned();
    }
    TFont* Font() const { return font_.get(); }
    TStringList* Items() const { return items_.get(); }
    TPicture* Picture() const { return picture_.get(); }

    // Region and Extra are not published; they are filled only through the defined properties
    // below, by ReadRegion and ReadExtra.
    std::vector<uint8_t> Region;
    std::vector<int> Extra;
    bool clickBoundAtCount = false;
    // Snapshots taken inside Loaded, so a test can check the component state and the Buddy
    // reference as they were at that moment rather than after loading ended.
    TComponentState stateAtLoaded;
    TTestWidget* buddyAtLoaded = nullptr;

    // The snapshot is taken before the base Loaded runs, so it shows the state the reader left
    // while the whole form was still loading.
    void Loaded() override {
        stateAtLoaded = ComponentState();
        buddyAtLoaded = Buddy;
        loadedOrder.push_back(Name());
        TComponent::Loaded();
    }

protected:
    // Only the reading procedures are wired; the writer procedures are empty. The last argument
    // tells a writer whether there is data, here whenever the vector is non-empty.
    void DefineProperties(TFiler* filer) override {
        filer->DefineBinaryProperty("Region", TStreamProc::Of<&TTestWidget::ReadRegion>(this), TStreamProc(),
                                    !Region.empty());
        filer->DefineProperty("Extra", TReaderProc::Of<&TTestWidget::ReadExtra>(this), TWriterProc(),
                              !Extra.empty());
    }

private:
    // A byte count, then that many bytes.
    void ReadRegion(TStream* stream) {
        // Example: the resource's Region holds a count of 8 and then bytes 1 to 8. A count larger
        // than the bytes that follow makes the second ReadBuffer fail, which the malformed-form
        // test expects as "Stream read error".
        int32_t count = 0;
        stream->ReadBuffer(&count, 4);
        Region.resize(count);
        stream->ReadBuffer(Region.data(), count);
    }
    // Reads a parenthesized list of integers until the list ends; a string in the list makes
    // ReadInteger fail with "An integer expected, found a string".
    void ReadExtra(TReader* reader) {
        reader->ReadListBegin();
        while (!reader->EndOfList()) Extra.push_back(reader->ReadInteger());
        reader->ReadListEnd();
    }

    // Each published name is what a form writes before "=". Count goes through its getter and
    // setter, so SetCount runs during loading. Font, Items and Picture have getters only, so
    // dotted names such as Font.Name set values on the objects the widget already holds. Color is
    // typed TColor so that color names such as clBtnFace resolve.
    static void Publish(TClassInfo& info) {
        TPublisher<TTestWidget> p(info);
        p.Field<&TTestWidget::Caption>("Caption");
        p.Prop<&TTestWidget::Count, &TTestWidget::SetCount>("Count");
        p.Field<&TTestWidget::Ratio>("Ratio");
        p.Field<&TTestWidget::Color>("Color").Type("TColor");
        p.Field<&TTestWidget::Kind>("Kind");
        p.Field<&TTestWidget::Options>("Options");
        p.Field<&TTestWidget::Enabled>("Enabled");
        p.Prop<&TTestWidget::Font>("Font");
        p.Prop<&TTestWidget::Items>("Items");
        p.Prop<&TTestWidget::Picture>("Picture");
        p.Field<&TTestWidget::Buddy>("Buddy");
        p.Field<&TTestWidget::OnClick>("OnClick");
    }

    // Each widget creates its font, string list and picture up front, so nested properties always
    // have an object to write into.
    int count_ = 0;
    std::unique_ptr<TFont> font_ = std::make_unique<TFont>();
    std::unique_ptr<TStringList> items_ = std::make_unique<TStringList>();
    std::unique_ptr<TPicture> picture_ = std::make_unique<TPicture>();
};
// VirtualCreate lets the reader build a TTestWidget from the class name in the form once SetUp has
// registered the class.
const TClassInfo TTestWidget::ClassInfo{"TTestWidget", &TComponent::ClassInfo, VirtualCreate<TTestWidget>,
                                        &TTestWidget::Publish};

// The form: its published methods are what events bind to.
class TTestForm : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TTestForm(TComponent* owner) : TComponent(owner) {}
    // Frees the components the reader created while the TTestForm part still exists.
    ~TTestForm() override { DestroyComponents(); }

    TNotifyEvent OnCreated;
    // The reader sets this field because a component named Widget3 appears in the form; a
    // component of another class under that name is rejected with a message naming both classes.
    TTestWidget* Widget3 = nullptr;  // set by the reader
    int clicks = 0;
    TObject* lastSender = nullptr;

    // FormCreated and WidgetClick are published so that OnCreated and OnClick in a form can bind
    // to them by name. WidgetClick counts calls and keeps the sender.
    void FormCreated(TObject*) {}
    void WidgetClick(TObject* sender) {
        ++clicks;
        lastSender = sender;
    }
    // Published only so that binding an event to a method of the wrong type can be tested; it
    // fails with "does not match the type of OnClick".
    void WrongSignature(int) {}

    void Loaded() override {
        loadedOrder.push_back(Name());
        TComponent::Loaded();
    }

    // Null when no component has that name or when it is not a TTestWidget.
    TTestWidget* Widget(const char* name) const { return dynamic_cast<TTestWidget*>(FindComponent(name)); }

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TTestForm> p(info);
        p.Field<&TTestForm::OnCreated>("OnCreated");
        p.Field<&TTestForm::Widget3>("Widget3");
        p.Method<&TTestForm::FormCreated>("FormCreated");
        p.Method<&TTestForm::WidgetClick>("WidgetClick");
        p.Method<&TTestForm::WrongSignature>("WrongSignature");
    }
};
const TClassInfo TTestForm::ClassInfo{"TTestForm", &TComponent::ClassInfo, VirtualCreate<TTestForm>,
                                      &TTestForm::Publish};

// Has the same published members as TTestForm but its own class name, which the error message
// names; reading its resource fails on Font.Style.
class TBrokenForm : public TTestForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TTestForm::TTestForm;
};
const TClassInfo TBrokenForm::ClassInfo{"TBrokenForm", &TTestForm::ClassInfo, VirtualCreate<TBrokenForm>};

// Records the parent hook's calls as "child<parent".
std::vector<AnsiString> parents;
// Example: a widget nested inside Widget1 is recorded as "Widget2<Widget1". Each object gets the
// object that encloses it in the text as parent, while its owner stays the form.
void RecordParent(TComponent* child, TComponent* parent) {
    parents.push_back(child->Name() + "<" + parent->Name());
}

struct FormStreamTest : ::testing::Test {
    // The previous hook is kept and restored in TearDown, so RecordParent is active only during
    // these tests.
    TFormReaderParentHook oldHook = nullptr;
    void SetUp() override {
        // The reader finds classes by their name in the registry, so every class named in the test
        // forms must be registered before reading.
        RegisterClass(&TTestWidget::ClassInfo);
        RegisterClass(&TImage::ClassInfo);
        loadedOrder.clear();
        parents.clear();
        oldHook = SetFormReaderParentHook(&RecordParent);
    }
    void TearDown() override { SetFormReaderParentHook(oldHook); }
};

}  // namespace

TEST_F(FormStreamTest, ResourceBuildsComponentsWithEveryKindOfValue) {
    TTestForm form(nullptr);
    ASSERT_TRUE(ReadFormResource(&form));
    EXPECT_EQ(form.Name(), "TestForm1");
    EXPECT_EQ(form.Tag(), 7);
    EXPECT_TRUE(form.OnCreated.Assigned());
    // Widget2 and Widget4 are nested inside other widgets in the resource, yet all four components
    // are owned by the form.
    ASSERT_EQ(form.ComponentCount(), 4);  // nested ones are owned by the form too

    TTestWidget* w1 = form.Widget("Widget1");
    TTestWidget* w3 = form.Widget("Widget3");
    ASSERT_TRUE(w1 && w3 && form.Widget("Widget2") && form.Widget("Widget4"));
    EXPECT_EQ(w1->Caption, "It's\r\ntwo lines and more!");
    EXPECT_EQ(w1->Count(), -42);
    EXPECT_DOUBLE_EQ(w1->Ratio, 2.5);
    EXPECT_EQ(w1->Color, clBtnFace);
    EXPECT_EQ(w1->Kind, kdSecond);
    EXPECT_EQ(w1->Options, (Set<TTestOption>{toAlpha, toGamma}));
    EXPECT_FALSE(w1->Enabled);
    EXPECT_EQ(w1->Font()->Name(), "Arial");
    EXPECT_EQ(w1->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(w1->Font()->Color(), 0x102030);
    EXPECT_EQ(w1->Items()->Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(w1->Region, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(w1->Extra, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(form.Widget("Widget2")->Color, 0x00FF8000);
    EXPECT_EQ(form.Widget("Widget4")->Count(), 4);

    // References both ways, and the event on the form's method.
    EXPECT_EQ(form.Widget3, w3);
    // Widget1 refers to Widget3, which is read after it, so this reference can only be set once
    // the whole form has been read.
    EXPECT_EQ(w1->Buddy, w3);
    EXPECT_EQ(w3->Buddy, w1);
    ASSERT_TRUE(w1->OnClick.Assigned());
    w1->OnClick(w1);
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.lastSender, w1);

    // Pictures from the files the form names.
    auto* bitmap = dynamic_cast<TBitmap*>(w1->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 4);
    EXPECT_EQ(bitmap->Height(), 3);
    EXPECT_EQ(bitmap->Canvas()->Pixels(3, 2), clLime);
    auto* jpeg = dynamic_cast<TJPEGImage*>(w3->Picture()->Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 48);
    EXPECT_EQ(jpeg->Height(), 32);
    TPixelImage image = CaptureBitmap(jpeg->Bitmap());
    EXPECT_TRUE(SameColor(image.At(24, 0), clRed, 40));
    EXPECT_TRUE(SameColor(image.At(24, 31), clBlue, 40));
}

// Parents are recorded in stream order, depth first. Loaded then runs for every widget in that
// same order and for the form last.
TEST_F(FormStreamTest, LoadingStateParentsAndLoadedOrder) {
    TTestForm form(nullptr);
    ASSERT_TRUE(ReadFormResource(&form));
    EXPECT_EQ(parents, (std::vector<AnsiString>{"Widget1<TestForm1", "Widget2<Widget1", "Widget4<Widget2",
                                                "Widget3<TestForm1"}));
    EXPECT_EQ(loadedOrder,
              (std::vector<AnsiString>{"Widget1", "Widget2", "Widget4", "Widget3", "TestForm1"}));
    TTestWidget* w1 = form.Widget("Widget1");
    // Loaded comes after the whole form: still loading, no longer reading,
    // references already resolved.
    EXPECT_TRUE(w1->stateAtLoaded.Contains(csLoading));
    // At Loaded, csLoading is still set and csReading is already cleared, so Loaded can rely on
    // every reference in the form being resolved.
    EXPECT_FALSE(w1->stateAtLoaded.Contains(csReading));
    EXPECT_EQ(w1->buddyAtLoaded, form.Widget("Widget3"));
    // Events are bound in stream order: OnClick comes after Count.
    EXPECT_FALSE(w1->clickBoundAtCount);
    // Once the read is done, neither the form nor any of its components keeps any loading flag.
    for (int i = 0; i < form.ComponentCount(); ++i) EXPECT_TRUE(form.Components(i)->ComponentState().Empty());
    EXPECT_TRUE(form.ComponentState().Empty());
}

// An absent resource makes ReadFormResource return false instead of throwing, and no component is
// created.
TEST_F(FormStreamTest, MissingResourceReadsNothing) {
    TTestForm form(nullptr);
    EXPECT_FALSE(ReadFormResource(&form, "NOSUCHFORM"));
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST_F(FormStreamTest, BrokenResourceRaisesAClearReadError) {
    TBrokenForm form(nullptr);
    try {
        ReadFormResource(&form);
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message,
                  "Error reading form TBrokenForm, line 4, property Widget1.Font.Style: Invalid set element "
                  "fsBlink");
    }
    // Even after the read fails, the form's state is cleared. The one component that was already
    // created stays owned by the form, is no longer marked as loading, and goes when the form
    // does.
    EXPECT_TRUE(form.ComponentState().Empty());
    ASSERT_EQ(form.ComponentCount(), 1);  // freed with the form
    EXPECT_FALSE(form.Components(0)->ComponentState().Contains(csLoading));
}

TEST_F(FormStreamTest, MalformedFormsSayWhereAndWhat) {
    struct Case {
        const char* body;     // inside "object TestForm1: TTestForm ... end"
        int line;             // of the error, counting the object line as 1
        const char* message;  // the end of the message
    };
    const Case cases[] = {
        {"  object W: TNoSuchClass\n  end\n", 2, ": Class TNoSuchClass not found"},
        {"  object Widget3: TImageList\n  end\n", 2,
         ": Widget3 is a TImageList, but the form declares it as a TTestWidget"},
        {"  object W: TTestWidget\n    Colour = clRed\n  end\n", 3,
         "property W.Colour: Unknown property Colour"},
        {"  object W: TTestWidget\n    Font.Hue = 3\n  end\n", 3,
         "property W.Font.Hue: Unknown property Hue"},
        {"  object W: TTestWidget\n    Kind = kdFourth\n  end\n", 3,
         "property W.Kind: Invalid property value kdFourth"},
        {"  object W: TTestWidget\n    Color = clPlaid\n  end\n", 3,
         "property W.Color: Invalid property value clPlaid"},
        {"  object W: TTestWidget\n    Font.Charset = KLINGON_CHARSET\n  end\n", 3,
         "property W.Font.Charset: Invalid property value KLINGON_CHARSET"},
        {"  object W: TTestWidget\n    Count = 'x'\n  end\n", 3,
         "property W.Count: An integer expected, found a string"},
        {"  object W: TTestWidget\n    Count = 99999999999\n  end\n", 3,
         "property W.Count: Integer value out of range: 99999999999"},
        {"  object W: TTestWidget\n    Caption = 'open\n  end\n", 3,
         "property W.Caption: Unterminated string"},
        {"  object W: TTestWidget\n    Count = @\n  end\n", 3, "property W.Count: Invalid character '@'"},
        {"  object W: TTestWidget\n    OnClick = NoSuchMethod\n  end\n", 3,
         "property W.OnClick: Method NoSuchMethod not found in TTestForm"},
        {"  object W: TTestWidget\n    OnClick = WrongSignature\n  end\n", 3,
         "property W.OnClick: Method WrongSignature does not match the type of OnClick"},
        {"  object W: TTestWidget\n    Buddy = Ghost\n  end\n", 3,
         "property W.Buddy: Component Ghost not found"},
        {"  object W: TTestWidget\n    Buddy = TestForm1\n  end\n", 3,
         "property W.Buddy: TestForm1: Invalid property value"},
        {"  object W: TTestWidget\n    Region = { 123 }\n  end\n", 3,
         "property W.Region: Odd number of hexadecimal digits in binary value"},
        {"  object W: TTestWidget\n    Region = { 0102\n      03G4 }\n  end\n", 4,
         "property W.Region: Invalid character in binary value"},
        {"  object W: TTestWidget\n    Region = 'abc'\n  end\n", 3,
         "property W.Region: Binary data expected, found a string"},
        {"  object W: TTestWidget\n    Region = { 10000000 0102 }\n  end\n", 3,
         "property W.Region: Stream read error"},
        {"  object W: TTestWidget\n    Picture.Data = file 'x.bmp'\n  end\n", 3,
         "property W.Picture.Data: File reference left in the form: the build inlines the file "
         "(tuner_add_forms)"},
        {"  object W: TTestWidget\n    Count = { 00 }\n  end\n", 3,
         "property W.Count: An integer expected, found binary data"},
        {"  object W: TTestWidget\n    Picture.Data = { 00112233 }\n  end\n", 3,
         "property W.Picture.Data: Unknown picture format"},
        {"  object W: TTestWidget\n    Picture.Data = { 424D0000 }\n  end\n", 3,
         "property W.Picture.Data: Bitmap image is not valid"},
        {"  object W: TTestWidget\n    Extra = ( 1 'two' )\n  end\n", 3,
         "property W.Extra: An integer expected, found a string"},
        {"  object W: TTestWidget\n    Items.Strings = ( 'a' 2 )\n  end\n", 3,
         "property W.Items.Strings: A string expected, found an integer"},
        {"  object W: TTestWidget\n  end\n  object W: TTestWidget\n  end\n", 4,
         ": A component named W already exists"},
        {"  object I: TImage\n    Stretch = True\n    Height = 2147483647\n  end\n", 4,
         "property I.Height: Height out of range (0..32767): 2147483647"},
        {"  object I: TImage\n    Width = -1\n  end\n", 3,
         "property I.Width: Width out of range (0..32767): -1"},
        {"  object I: TImage\n    Left = -32769\n  end\n", 3,
         "property I.Left: Left out of range (-32768..32767): -32769"},
        {"  object I: TImage\n    Top = 40000\n  end\n", 3,
         "property I.Top: Top out of range (-32768..32767): 40000"},
        {"  object W: TTestWidget\n    Count = 1\n", 5, ": 'end' expected"},
        {"  object W TTestWidget\n  end\n", 2, ": ':' expected"},
    };
    // Each case is read into a fresh form, so components left from one case cannot collide with
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TTestForm form(nullptr);
        AnsiString text = AnsiString("object TestForm1: TTestForm\n") + c.body + "end\n";
        try {
            ReadFormText(&form, text, "TTestForm");
            ADD_FAILURE() << "no exception";
        } catch (const EReadError& e) {
            AnsiString start = "Error reading form TTestForm, line " + IntToStr(c.line);
            // Only the start, with the form class and line, and the end of each message are
            // checked, so the text between them may vary.
            EXPECT_EQ(e.Message.substr(0, start.size()), start) << e.Message;
            AnsiString end = c.message;
            // Checked first so that the unsigned subtraction in the next substr cannot wrap.
            ASSERT_GE(e.Message.size(), end.size()) << e.Message;
            EXPECT_EQ(e.Message.substr(e.Message.size() - end.size()), end) << e.Message;
        }
        // Whatever was built before the error must have left the loading state.
        for (int i = 0; i < form.ComponentCount(); ++i)
            EXPECT_FALSE(form.Components(i)->ComponentState().Contains(csLoading));
    }
}

// These errors concern the whole text rather than one object, and each message is compared in
// full.
TEST_F(FormStreamTest, StructuralErrorsOfTheWholeText) {
    struct Case {
        AnsiString text;
        const char* message;
    };
    const Case cases[] = {
        {"object F: TOtherForm\nend\n", "line 1: The form is a TOtherForm, not a TTestForm"},
        {"object F: TTestForm\nend\nobject G: TTestForm\nend\n", "line 3: End of form expected"},
        {"", "line 1: 'object' expected"},
        {"object F: TTestForm\n  object W: TTestWidget\n    Extra = " + AnsiString(200, '(') + "\n",
         "line 3, property W.Extra: Values nested too deeply"},
        {"object F: TTestForm\n  object W: TTestWidget\n    Caption = 'a' +\n  end\nend\n",
         "line 4, property W.Caption: String expected after '+'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTestForm form(nullptr);
        try {
            ReadFormText(&form, c.text, "TTestForm");
            ADD_FAILURE() << "no exception";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message, AnsiString("Error reading form TTestForm, ") + c.message);
        }
    }
}

// Charset names are matched without regard to case, and a bare number is taken as the charset
// value itself.
TEST_F(FormStreamTest, FontCharsetsByName) {
    const struct {
        const char* text;
        int charset;
    } cases[] = {{"DEFAULT_CHARSET", DEFAULT_CHARSET},
                 {"ANSI_CHARSET", ANSI_CHARSET},
                 {"russian_charset", RUSSIAN_CHARSET},
                 {"OEM_CHARSET", OEM_CHARSET},
                 {"238", EASTEUROPE_CHARSET}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TTestForm form(nullptr);
        ReadFormText(&form,
                     AnsiString("object TestForm1: TTestForm\n  object W: TTestWidget\n    Font.Charset = ") +
                         c.text + "\n  end\nend\n",
                     "TTestForm");
        auto* widget = dynamic_cast<TTestWidget*>(form.FindComponent("W"));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->Font()->Charset(), c.charset);
    }
}

TEST_F(FormStreamTest, ControlBoundsStayWithinWhatAWindowHolds) {
    // The limits themselves load.
    TTestForm form(nullptr);
    ReadFormText(&form,
                 "object TestForm1: TTestForm\n  object I: TImage\n    Left = -32768\n    Top = 32767\n"
                 "    Width = 32767\n    Height = 0\n  end\nend\n",
                 "TTestForm");
    auto* image = dynamic_cast<TImage*>(form.FindComponent("I"));
    ASSERT_NE(image, nullptr);
    // The rectangle holds left, top, right and bottom, with right = left + width and bottom = top
    // + height. Example: -32768 + 32767 gives -1, and 32767 + 0 gives 32767.
    EXPECT_EQ(image->BoundsRect(), TRect(-32768, 32767, -1, 32767));

    // SetBounds clamps, for graphic controls and for windows with and
    // without a handle.
    std::unique_ptr<TForm> host(new TForm(nullptr));
    TPanel* windowed = new TPanel(host.get());
    windowed->SetParent(host.get());
    ASSERT_NE(windowed->Handle(), nullptr);
    TImage graphic(nullptr);
    TPanel unparented(nullptr);
    struct Case {
        // Here the rectangle's fields are reused as left, top, width and height.
        TRect asked;  // left, top, width, height
        TRect held;
    };
    // Left and Top are clamped to -32768..32767, and Width and Height to 0..32767. Example: asking
    // for (INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN) gives (-32768, 32767, 32767, 0).
    const Case cases[] = {
        {TRect(0, 0, 105, INT32_MAX), TRect(0, 0, 105, 32767)},
        {TRect(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN), TRect(-32768, 32767, 32767, 0)},
        {TRect(40000, -40000, -5, 70000), TRect(32767, -32768, 0, 32767)},
        {TRect(-32768, 32767, 32767, 0), TRect(-32768, 32767, 32767, 0)},
        {TRect(10, 20, 30, 40), TRect(10, 20, 30, 40)},
    };
    // Three kinds of control: a graphic control, a windowed control with no parent and so no
    // handle, and a parented panel whose handle was created above.
    for (TControl* control : std::initializer_list<TControl*>{&graphic, &unparented, windowed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << control->ClassName() << (control->Parent() ? " with a window " : " ")
                         << c.asked.Left << "," << c.asked.Top << " " << c.asked.Right << " x "
                         << c.asked.Bottom);
            control->SetBounds(c.asked.Left, c.asked.Top, c.asked.Right, c.asked.Bottom);
            EXPECT_EQ(control->Left(), c.held.Left);
            EXPECT_EQ(control->Top(), c.held.Top);
            EXPECT_EQ(control->Width(), c.held.Right);
            EXPECT_EQ(control->Height(), c.held.Bottom);
        }
    }
    // The single-value setters clamp too. Example: with a width of 10, SetLeft(INT32_MIN) puts the
    // left at -32768, so the right is -32758, and SetHeight makes the bottom 0 + 32767.
    graphic.SetBounds(0, 0, 10, 10);
    graphic.SetHeight(INT32_MAX);
    graphic.SetLeft(INT32_MIN);
    EXPECT_EQ(graphic.BoundsRect(), TRect(-32768, 0, -32758, 32767));
    // A client width beyond the limit also ends at a width of 32767.
    graphic.SetClientWidth(INT32_MAX);
    EXPECT_EQ(graphic.Width(), 32767);
}

namespace {

// A class whose run-time information is filled in after it registered, as
// when another unit's static initializer registers it before the class's
// own initializer has run: its name is still null at registration.
class TLateWidget : public TComponent {
public:
    // Kept non-const, and its name and parent start as null, so the test can fill it in after the
    // class has been registered.
    static TClassInfo LateInfo;
    TClass ClassType() const override { return &LateInfo; }
    using TComponent::TComponent;
};
TClassInfo TLateWidget::LateInfo{nullptr, nullptr};

}  // namespace

// Registering with a null name leaves the class unfindable. Once the name is filled in, a lookup
// finds it, even in lower case, so the registry is expected to read the name at lookup time and
// not at registration.
TEST_F(FormStreamTest, ClassRegisteredBeforeItsInformationIsFoundByName) {
    RegisterClass(&TLateWidget::LateInfo);
    EXPECT_EQ(FindClass("TLateWidget"), nullptr);
    TLateWidget::LateInfo.Name = "TLateWidget";
    TLateWidget::LateInfo.Parent = &TComponent::ClassInfo;
    TLateWidget::LateInfo.Create = VirtualCreate<TLateWidget>;
    EXPECT_EQ(FindClass("tlatewidget"), &TLateWidget::LateInfo);

    TTestForm form(nullptr);
    // The reader builds Late through the Create function filled in above, so the new component's
    // class is LateInfo.
    ReadFormText(&form, "object TestForm1: TTestForm\n  object Late: TLateWidget\n  end\nend\n", "TTestForm");
    ASSERT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Components(0)->ClassType(), &TLateWidget::LateInfo);
}
