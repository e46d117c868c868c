// Forms built in design state from their form resources, as the text
// extractor needs them: the stream's components and properties, every
// component designing from its construction on, events unbound, none of
// the form class's code run, owned by the application.
#include <gtest/gtest.h>

#include <memory>

#include "tests/localisation/LocalisationForms.h"
#include "vcl/DesignForms.h"
#include "vcl/FormStreams.h"

namespace {

// Every component below component, itself included.
void everyComponent(TComponent* component, std::vector<TComponent*>& out) {
    out.push_back(component);
    for (int i = 0; i < component->ComponentCount(); ++i) everyComponent(component->Components(i), out);
}

TEST(DesignForms, AFormIsBuiltFromItsResourceWithoutItsClass) {
    int constructed = TfrmLocMain::Constructed;
    int owned = Application->ComponentCount();
    TDesignForm* form = CreateDesignFormFromResource("TfrmLocMain");
    ASSERT_NE(nullptr, form);
    EXPECT_EQ("TfrmLocMain", form->DesignedClassName());
    EXPECT_EQ("frmLocMain", form->Name());
    EXPECT_EQ(Application, form->Owner());
    EXPECT_EQ(owned + 1, Application->ComponentCount());
    EXPECT_EQ(constructed, TfrmLocMain::Constructed) << "the form class's constructor ran";
    EXPECT_FALSE(form->HandleAllocated());

    // The stream's components and properties, references resolved.
    auto* title = dynamic_cast<TLabel*>(form->FindComponent("lblTitle"));
    ASSERT_NE(nullptr, title);
    EXPECT_EQ("Title", title->Caption());
    EXPECT_EQ("Title hint", title->Hint());
    auto* localizer = dynamic_cast<TZemMultilang*>(form->FindComponent("LOCALIZER"));
    ASSERT_NE(nullptr, localizer);
    EXPECT_EQ(form->FindComponent("cbxLanguage"), localizer->ComboSelect);
    EXPECT_EQ(form->FindComponent("pnlHolder"),
              dynamic_cast<TControl*>(form->FindComponent("lblOnPanel"))->Parent());

    // Events stay unbound: the methods belong to the class not built.
    EXPECT_FALSE(localizer->OnLanguageChange.Assigned());

    // Designing from construction on, down to what a component creates.
    auto* composite = dynamic_cast<TLocComposite*>(form->FindComponent("cmpBox"));
    ASSERT_NE(nullptr, composite);
    EXPECT_TRUE(composite->DesigningAtConstruction);
    std::vector<TComponent*> all;
    everyComponent(form, all);
    EXPECT_GT(all.size(), 10u);
    for (TComponent* c : all)
        EXPECT_TRUE(c->ComponentState().Contains(csDesigning)) << c->ClassName() << " " << c->Name();
    form->Free();
    EXPECT_EQ(owned, Application->ComponentCount());
}

TEST(DesignForms, AMalformedFormLeavesNothingBehind) {
    int owned = Application->ComponentCount();
    const char* const broken[] = {
        "object frmBroken: TfrmBroken\n  object lblA: TLabel\n    Caption = 'a'\n  end\n",  // no end
        "object frmBroken: TfrmBroken\n  object x: TNoSuchClass\n  end\nend\n",
    };
    for (const char* text : broken) {
        EXPECT_THROW(CreateDesignForm(text, "broken"), EReadError) << text;
        EXPECT_EQ(owned, Application->ComponentCount()) << text;
    }
    EXPECT_THROW(CreateDesignFormFromResource("TNoSuchForm"), EResNotFound);
}

// Reading at run time still insists on the form's own class.
TEST(DesignForms, ARunTimeFormStillMustBeOfItsStreamsClass) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    EXPECT_THROW(ReadFormText(form.get(), "object frmOther: TfrmOther\nend\n", "other"), EReadError);
}

}  // namespace
