// Published properties and methods: declaration, by-name access, errors,
// storage decisions, and virtual construction through the class registry.
#include <gtest/gtest.h>

#include "vcl/Classes.h"

namespace {

enum TTestAlign { taNone, taTop, taClient };
const TEnumInfo& EnumInfoOf(TTestAlign) {
    // Names are listed in the order of the enumerators, so index 1 is "taTop" and index 3 is out
    // of range.
    static const TEnumInfo info{"TTestAlign", {"taNone", "taTop", "taClient"}};
    return info;
}

enum TTestStyle { tsBold, tsItalic, tsUnderline };
const TEnumInfo& EnumInfoOf(TTestStyle) {
    static const TEnumInfo info{"TTestStyle", {"tsBold", "tsItalic", "tsUnderline"}};
    return info;
}
using TTestStyles = Set<TTestStyle>;

using TChangeEvent = Closure<void(TObject* Sender, int Value)>;

// A property object, as a font or a string list is.
class TTestFont : public TPersistent {
public:
    // Each class pairs a static ClassInfo with a ClassType that returns its address; the tests
    // compare PropClass, Declarer and FindClass results against these addresses.
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    int Size = 8;
};
// The creator argument lets FindClass("TTestFont")->Create(nullptr) build an instance by name.
const TClassInfo TTestFont::ClassInfo{"TTestFont", &TPersistent::ClassInfo, VirtualCreate<TTestFont>};

class TOtherPersistent : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
};
// Given no creator; serves only as an object of the wrong class for the Font property.
const TClassInfo TOtherPersistent::ClassInfo{"TOtherPersistent", &TPersistent::ClassInfo};

// One published property of every kind.
class TTestWidget : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TTestWidget(TComponent* owner) : TComponent(owner) {}
    // The widget owns font_ and deletes it here.
    ~TTestWidget() override { delete font_; }

    int Width() const { return width_; }
    void SetWidth(int value) {
        width_ = value;
        // Counts setter calls, so a test can see that SetOrdProp went through SetWidth exactly
        // once.
        ++widthWrites;
    }
    TTestFont* Font() const { return font_; }
    // Copies Size into the owned font instead of keeping the pointer, so the caller's object stays
    // its own; null resets Size to 8. For example, SetObjectProp with a font of Size 14 leaves
    // w.Font() as the same object, now with Size 14.
    void SetFont(TTestFont* value) { font_->Size = value ? value->Size : 8; }
    int Image(int index) const { return images_[index]; }
    void SetImage(int index, int value) { images_[index] = value; }

    char Accel = 'A';
    TTestAlign Align = taNone;
    bool Enabled = true;
    TTestStyles Styles;
    AnsiString Caption;
    double Ratio = 0.5;
    short Small = 0;
    // Published with a getter only, so its Writable() is false and SetStrProp raises "Property
    // Version is read-only".
    AnsiString Version = "1.0";
    bool KeepCaption = true;
    TNotifyEvent OnClick;
    TChangeEvent OnChange;
    // Not published, so it never shows in the property list.
    int widthWrites = 0;

protected:
    // Used as the stored condition for Caption: with KeepCaption false, IsStoredProp gives false.
    bool CaptionStored() const { return KeepCaption; }

private:
    static void Publish(TClassInfo& info);
    int width_ = 100;
    int images_[2] = {0, 0};
    TTestFont* font_ = new TTestFont;
};

// The fourth argument is the callback that fills in the published list for this class.
const TClassInfo TTestWidget::ClassInfo{"TTestWidget", &TComponent::ClassInfo, VirtualCreate<TTestWidget>,
                                        &TTestWidget::Publish};

// The order of the calls here fixes the list order after the inherited Name and Tag.
void TTestWidget::Publish(TClassInfo& info) {
    TPublisher<TTestWidget> p(info);
    // Default(100) matches width_'s starting value; IsStoredProp compares the current value
    // against the default.
    p.Prop<&TTestWidget::Width, &TTestWidget::SetWidth>("Width").Default(100);
    p.Field<&TTestWidget::Accel>("Accel");
    p.Field<&TTestWidget::Align>("Align").Default(taNone);
    p.Field<&TTestWidget::Enabled>("Enabled").Default(true);
    p.Field<&TTestWidget::Styles>("Styles").Type("TTestStyles").Default(TTestStyles{});
    // Type gives the reported TypeName, so this AnsiString field reports TCaption, while the
    // inherited Name reports TComponentName.
    p.Field<&TTestWidget::Caption>("Caption").Type("TCaption").StoredIf<&TTestWidget::CaptionStored>();
    p.Field<&TTestWidget::Ratio>("Ratio");
    p.Field<&TTestWidget::Small>("Small");
    p.Prop<&TTestWidget::Version>("Version");
    p.Prop<&TTestWidget::Font, &TTestWidget::SetFont>("Font");
    // Has no member of its own: the two lambdas read and write element 1 of images_, so setting
    // ImageB leaves element 0 untouched.
    p.Prop<int>(
        "ImageB", [](TTestWidget* w) { return w->Image(1); },
        [](TTestWidget* w, int v) { w->SetImage(1, v); });
    p.Field<&TTestWidget::OnClick>("OnClick");
    p.Field<&TTestWidget::OnChange>("OnChange").Type("TChangeEvent");
}

// A descendant that republishes Width with another default and adds one.
class TTestButton : public TTestWidget {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TTestWidget::TTestWidget;
    int Spacing = 0;

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TTestButton> p(info);
        // The field starts at 0 but the declared default is 4, so a new button stores Spacing.
        p.Field<&TTestButton::Spacing>("Spacing").Default(4);
        // Republishing Width replaces the ancestor's entry at its own position, index 2, and
        // carries the new default of 75.
        p.Prop<&TTestButton::Width, &TTestButton::SetWidth>("Width").Default(75);
        // Republished with the ancestor's stored condition.
        p.Field<&TTestButton::Caption>("Caption").Type("TCaption").StoredIf<&TTestButton::CaptionStored>();
    }
};
const TClassInfo TTestButton::ClassInfo{"TTestButton", &TTestWidget::ClassInfo, VirtualCreate<TTestButton>,
                                        &TTestButton::Publish};

// A form with published handlers of two signatures.
class TTestForm : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TComponent::TComponent;

    void ButtonClick(TObject* Sender) { clicked = Sender; }
    void ValueChanged(TObject*, int value) { changed = value; }
    // Not published, so MethodAddress cannot find it and MethodName gives "" for it.
    void NotPublished(TObject*) {}

    TObject* clicked = nullptr;
    int changed = 0;

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TTestForm> p(info);
        // Registered by name, so MethodAddress finds it regardless of case.
        p.Method<&TTestForm::ButtonClick>("ButtonClick");
        p.Method<&TTestForm::ValueChanged>("ValueChanged");
    }
};
const TClassInfo TTestForm::ClassInfo{"TTestForm", &TComponent::ClassInfo, VirtualCreate<TTestForm>,
                                      &TTestForm::Publish};

enum TTestComboStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed };
const TEnumInfo& EnumInfoOf(TTestComboStyle) {
    // The reported enumeration name differs from the C++ enum's name.
    static const TEnumInfo info{"TComboBoxStyle",
                                {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed"}};
    return info;
}

// A combo box as the localisation component sees it: texts, a list, a
// style and a change event, reached only by name.
class TTestCombo : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    using TComponent::TComponent;
    ~TTestCombo() override { delete items_; }

    TStrings* Items() const { return items_; }
    // Copies the given list's contents into the owned list, which is deleted in the destructor.
    void SetItems(TStrings* value) { items_->Assign(value); }
    AnsiString Text;
    AnsiString Hint;
    TTestComboStyle Style = csDropDown;
    TNotifyEvent OnChange;

private:
    static void Publish(TClassInfo& info) {
        TPublisher<TTestCombo> p(info);
        p.Field<&TTestCombo::Style>("Style").Default(csDropDown);
        p.Field<&TTestCombo::Text>("Text").Type("TCaption");
        p.Prop<&TTestCombo::Items, &TTestCombo::SetItems>("Items");
        p.Field<&TTestCombo::Hint>("Hint");
        p.Field<&TTestCombo::OnChange>("OnChange");
    }
    TStrings* items_ = new TStringList;
};
const TClassInfo TTestCombo::ClassInfo{"TTestCombo", &TComponent::ClassInfo, VirtualCreate<TTestCombo>,
                                       &TTestCombo::Publish};

// Collects the property names so that a whole list can be compared in a single EXPECT_EQ.
std::vector<AnsiString> names(const std::vector<TPropInfo*>& list) {
    std::vector<AnsiString> out;
    for (TPropInfo* p : list) out.push_back(p->Name);
    return out;
}

}  // namespace

TEST(Published, KindsAndTypeNamesFollowTheDeclarations) {
    struct Expect {
        const char* name;
        TTypeKind kind;
        const char* typeName;
    };
    // Bool is reported as the enumeration Boolean and short as Smallint; Name and Tag come from
    // TComponent.
    const Expect table[] = {
        {"Name", tkString, "TComponentName"},   {"Tag", tkInteger, "Longint"},
        {"Width", tkInteger, "Integer"},        {"Accel", tkChar, "Char"},
        {"Align", tkEnumeration, "TTestAlign"}, {"Enabled", tkEnumeration, "Boolean"},
        {"Styles", tkSet, "TTestStyles"},       {"Caption", tkString, "TCaption"},
        {"Ratio", tkFloat, "Double"},           {"Small", tkInteger, "Smallint"},
        {"Font", tkClass, "TTestFont"},         {"OnClick", tkMethod, "TNotifyEvent"},
        {"OnChange", tkMethod, "TChangeEvent"},
    };
    TTestWidget w(nullptr);
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        TPropInfo* p = GetPropInfo(&w, e.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind, e.kind);
        EXPECT_EQ(p->TypeName, e.typeName);
    }
    EXPECT_EQ(GetPropInfo(&w, "Font")->PropClass, &TTestFont::ClassInfo);
    EXPECT_EQ(GetPropInfo(&w, "Styles")->EnumType, &EnumInfoOf(tsBold));
    // Version was published with a getter only.
    EXPECT_FALSE(GetPropInfo(&w, "Version")->Writable());
}

TEST(Published, ListHasAncestorsFirstInDeclarationOrderAndRedeclarationsInPlace) {
    TTestButton b(nullptr);
    std::vector<AnsiString> expected = {"Name",   "Tag",     "Width",    "Accel",  "Align",   "Enabled",
                                        "Styles", "Caption", "Ratio",    "Small",  "Version", "Font",
                                        "ImageB", "OnClick", "OnChange", "Spacing"};
    std::vector<TPropInfo*> list = GetPropList(&b);
    EXPECT_EQ(names(list), expected);
    // The descendant's Width (default 75) replaces the ancestor's in place.
    EXPECT_EQ(list[2]->Declarer, &TTestButton::ClassInfo);
    EXPECT_EQ(list[2]->Default, 75);
    EXPECT_EQ(GetPropInfo(&b, "WIDTH")->Default, 75);
    // Looking the name up on the ancestor's class still finds the ancestor's own entry, default
    // 100.
    EXPECT_EQ(GetPropInfo(&TTestWidget::ClassInfo, "width")->Default, 100);
}

TEST(Published, ValuesGoThroughGettersAndSettersByNameInAnyCase) {
    TTestWidget w(nullptr);
    // The name lookup ignores case, and the value goes through SetWidth, as widthWrites then
    // shows.
    SetOrdProp(&w, "width", 250);
    EXPECT_EQ(w.Width(), 250);
    EXPECT_EQ(w.widthWrites, 1);
    EXPECT_EQ(GetOrdProp(&w, "WIDTH"), 250);

    SetOrdProp(&w, "Accel", 'Z');
    EXPECT_EQ(w.Accel, 'Z');
    SetOrdProp(&w, "Small", -7);
    EXPECT_EQ(GetOrdProp(&w, "Small"), -7);

    // Identifiers match regardless of case, and GetEnumProp returns the declared spelling.
    SetEnumProp(&w, "Align", "TACLIENT");
    EXPECT_EQ(w.Align, taClient);
    EXPECT_EQ(GetEnumProp(&w, "Align"), "taClient");
    EXPECT_EQ(GetOrdProp(&w, "Align"), 2);
    SetEnumProp(&w, "Enabled", "False");
    EXPECT_FALSE(w.Enabled);
    EXPECT_EQ(GetEnumProp(&w, "Enabled"), "False");

    // Each element is one bit at its ordinal, tsBold 0 and tsUnderline 2, so the mask is 1 | 4 =
    // 5.
    SetOrdProp(&w, "Styles", (1 << tsBold) | (1 << tsUnderline));
    EXPECT_TRUE(w.Styles == (TTestStyles{tsBold, tsUnderline}));

    SetStrProp(&w, "Caption", "Quit");
    EXPECT_EQ(w.Caption, "Quit");
    EXPECT_EQ(GetStrProp(&w, "caption"), "Quit");
    SetStrProp(&w, "Name", "btnQuit");
    EXPECT_EQ(w.Name(), "btnQuit");
    SetFloatProp(&w, "Ratio", 2.25);
    EXPECT_EQ(GetFloatProp(&w, "Ratio"), 2.25);

    SetOrdProp(&w, "ImageB", 9);
    EXPECT_EQ(w.Image(1), 9);
    EXPECT_EQ(w.Image(0), 0);

    TTestFont big;
    big.Size = 14;
    EXPECT_EQ(GetObjectProp(&w, "Font"), w.Font());
    SetObjectProp(&w, "Font", &big);
    EXPECT_EQ(w.Font()->Size, 14);
}

TEST(Published, EnumerationHelpersMapIdentifiers) {
    const TEnumInfo& align = EnumInfoOf(taNone);
    EXPECT_EQ(GetEnumName(align, 1), "taTop");
    // An index outside 0..2, on either side, gives an empty name.
    EXPECT_EQ(GetEnumName(align, 3), "");
    EXPECT_EQ(GetEnumName(align, -1), "");
    EXPECT_EQ(GetEnumValue(align, "TATOP"), 1);
    EXPECT_EQ(GetEnumValue(align, "taMiddle"), -1);
    // The bool overload's table has "True" at 1, and the match ignores case.
    EXPECT_EQ(GetEnumValue(EnumInfoOf(true), "true"), 1);
}

TEST(Published, WrongNamesKindsAndValuesRaiseEPropertyError) {
    TTestWidget w(nullptr);
    TOtherPersistent other;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // "Hint" is not published on the widget; Align accepts only 0..2; Boolean accepts only 0 and
    // 1; the set's three elements use bits 0 to 2, so bit 3 (value 8) is refused; Font takes
    // TTestFont only.
    const Case cases[] = {
        {"unknown get", [&] { GetOrdProp(&w, "Colour"); }, "Unknown property: Colour"},
        {"unknown set", [&] { SetStrProp(&w, "Hint", "x"); }, "Unknown property: Hint"},
        {"string as ordinal", [&] { GetOrdProp(&w, "Caption"); }, "Invalid property type"},
        {"ordinal as string", [&] { SetStrProp(&w, "Width", "5"); }, "Invalid property type"},
        {"class as float", [&] { GetFloatProp(&w, "Font"); }, "Invalid property type"},
        {"enum of integer", [&] { GetEnumProp(&w, "Width"); }, "Invalid property type"},
        {"event as object", [&] { GetObjectProp(&w, "OnClick"); }, "Invalid property type"},
        {"enum out of range", [&] { SetOrdProp(&w, "Align", 3); }, "Invalid property value"},
        {"negative enum", [&] { SetOrdProp(&w, "Align", -1); }, "Invalid property value"},
        {"unknown identifier", [&] { SetEnumProp(&w, "Align", "taMiddle"); }, "Invalid property value"},
        {"boolean 2", [&] { SetOrdProp(&w, "Enabled", 2); }, "Invalid property value"},
        {"set beyond its elements", [&] { SetOrdProp(&w, "Styles", 1 << 3); }, "Invalid property value"},
        {"object of another class", [&] { SetObjectProp(&w, "Font", &other); }, "Invalid property value"},
        {"read-only", [&] { SetStrProp(&w, "Version", "2"); }, "Property Version is read-only"},
        {"bad name", [&] { SetStrProp(&w, "Name", "1st"); }, "'1st' is not a valid component name"},
    };
    // Each call must throw; an exception of any other type leaves the loop and fails the test, and
    // the name check raises EComponentError rather than EPropertyError.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const EPropertyError& e) {
            EXPECT_EQ(e.Message, c.message);
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message, c.message);
        }
    }
    // Nothing was changed by the refused calls.
    EXPECT_EQ(w.Align, taNone);
    EXPECT_TRUE(w.Enabled);
    EXPECT_TRUE(w.Styles.Empty());
    EXPECT_EQ(w.Font()->Size, 8);
    EXPECT_EQ(w.Name(), "");
}

TEST(Published, StoredWhenNoDefaultOrDifferentAndTheConditionHolds) {
    TTestButton b(nullptr);
    b.SetWidth(75);
    EXPECT_FALSE(IsStoredProp(&b, "Width"));  // equals the descendant's default
    b.SetWidth(100);
    EXPECT_TRUE(IsStoredProp(&b, "Width"));    // the ancestor's default no longer counts
    EXPECT_TRUE(IsStoredProp(&b, "Spacing"));  // constructed 0, declared 4
    // Enabled is true, which is its declared default.
    EXPECT_FALSE(IsStoredProp(&b, "Enabled"));
    // Styles is empty, and so is its declared default set.
    EXPECT_FALSE(IsStoredProp(&b, "Styles"));
    b.Styles.Include(tsItalic);
    EXPECT_TRUE(IsStoredProp(&b, "Styles"));
    EXPECT_TRUE(IsStoredProp(&b, "Ratio"));  // no default: always
    EXPECT_FALSE(IsStoredProp(&b, "Name"));  // stored False
    EXPECT_TRUE(IsStoredProp(&b, "Caption"));
    b.KeepCaption = false;
    EXPECT_FALSE(IsStoredProp(&b, "Caption"));
}

TEST(PublishedMethods, FoundByNameBoundAndNamedBack) {
    TTestForm form(nullptr);
    TTestWidget w(&form);

    // Data is the form, and the code address is that of the published ButtonClick.
    TMethod click = MethodAddress(&form, "buttonCLICK");
    ASSERT_TRUE(click.Assigned());
    EXPECT_EQ(click.Data, &form);
    SetMethodProp(&w, "OnClick", click);
    ASSERT_TRUE(w.OnClick.Assigned());
    w.OnClick(&w);
    EXPECT_EQ(form.clicked, &w);
    // MethodName finds the published name from the method's object and code.
    EXPECT_EQ(MethodName(GetMethodProp(&w, "OnClick")), "ButtonClick");

    SetMethodProp(&w, "OnChange", MethodAddress(&form, "ValueChanged"));
    w.OnChange(&w, 42);
    EXPECT_EQ(form.changed, 42);

    // A closure made in code is the same method.
    EXPECT_EQ(MethodName(TNotifyEvent::Of<&TTestForm::ButtonClick>(&form).ToMethod()), "ButtonClick");
    // The method exists but was never registered, so it has no name.
    EXPECT_EQ(MethodName(TNotifyEvent::Of<&TTestForm::NotPublished>(&form).ToMethod()), "");
    EXPECT_FALSE(MethodAddress(&form, "NotPublished").Assigned());
    // The name is looked up in the widget's class, which publishes no methods.
    EXPECT_FALSE(MethodAddress(&w, "ButtonClick").Assigned());

    // An empty TMethod clears the event.
    SetMethodProp(&w, "OnClick", TMethod{});
    EXPECT_FALSE(w.OnClick.Assigned());
}

TEST(PublishedMethods, MethodOfAnotherSignatureIsRefused) {
    TTestForm form(nullptr);
    TTestWidget w(nullptr);
    // ValueChanged takes (TObject*, int), while OnClick is a TNotifyEvent, so the assignment is
    // refused and OnClick stays unassigned.
    EXPECT_THROW(SetMethodProp(&w, "OnClick", MethodAddress(&form, "ValueChanged")), EPropertyError);
    EXPECT_FALSE(w.OnClick.Assigned());
}

TEST(ClassRegistry, RegisteredClassesAreConstructedByName) {
    // FindClass finds only classes registered here; the lookup at 469 ignores case.
    RegisterClass(&TTestButton::ClassInfo);
    RegisterClass(&TTestFont::ClassInfo);
    TComponent owner(nullptr);

    TClass cls = FindClass("ttestbutton");
    ASSERT_EQ(cls, &TTestButton::ClassInfo);
    // Creating the button with an owner adds it to that owner's components, which is why it is
    // never deleted here.
    TObject* made = cls->Create(&owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassName(), "TTestButton");
    EXPECT_TRUE(made->InheritsFrom("TTestWidget"));
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), made);
    // The value is 0, not 4: construction sets the field, and the published default plays no part.
    EXPECT_EQ(GetOrdProp(made, "Spacing"), 0);

    // Created without an owner, so the test deletes it itself.
    TObject* font = FindClass("TTestFont")->Create(nullptr);
    EXPECT_EQ(font->ClassType(), &TTestFont::ClassInfo);
    delete font;
    EXPECT_EQ(FindClass("TNoSuchClass"), nullptr);
}

TEST(Published, WalkOfTextsListsStyleAndEventAsTheLocalisationDoesIt) {
    TTestForm form(nullptr);
    TTestCombo combo(&form);
    combo.Items()->Add("old");
    std::vector<AnsiString> texts;
    // The walk uses the overloads that take a TPropInfo; it binds the event, retexts Text and
    // Hint, refills the list found by TypeName TStrings, and raises Style 0 (csDropDown) to 2
    // (csDropDownList).
    for (TPropInfo* p : GetPropList(&combo)) {
        if (p->Kind == tkMethod) {
            if (SameText(p->Name, "OnChange")) SetMethodProp(&combo, p, MethodAddress(&form, "ButtonClick"));
            continue;
        }
        if (SameText(p->Name, "Text") || SameText(p->Name, "Hint")) {
            SetStrProp(&combo, p, p->Name + " translated");
            texts.push_back(p->Name);
        } else if (p->TypeName == "TStrings") {
            auto* list = dynamic_cast<TStrings*>(GetObjectProp(&combo, p));
            ASSERT_NE(list, nullptr);
            list->Clear();
            list->Add("English");
            list->Add("Deutsch");
        } else if (SameText(p->Name, "Style") && GetOrdProp(&combo, p) < 2) {
            SetOrdProp(&combo, p, 2);
        }
    }
    // The order is the order of publication: Text is published before Hint.
    EXPECT_EQ(texts, (std::vector<AnsiString>{"Text", "Hint"}));
    EXPECT_EQ(combo.Text, "Text translated");
    EXPECT_EQ(combo.Items()->Count(), 2);
    EXPECT_EQ(combo.Items()->Strings(1), "Deutsch");
    EXPECT_EQ(GetEnumProp(&combo, "Style"), "csDropDownList");
    combo.OnChange(&combo);
    EXPECT_EQ(form.clicked, &combo);
}
