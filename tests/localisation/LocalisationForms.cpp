// The fixture forms of the localisation component tests.
#include "tests/localisation/LocalisationForms.h"

const TClassInfo TLocComposite::ClassInfo{"TLocComposite", &TPanel::ClassInfo, VirtualCreate<TLocComposite>};
const TClassInfo TfrmLocMain::ClassInfo{"TfrmLocMain", &TForm::ClassInfo, nullptr, &TfrmLocMain::Publish};
const TClassInfo TdlgLoc::ClassInfo{"TdlgLoc", &TForm::ClassInfo, nullptr, &TdlgLoc::Publish};

namespace {

const TClassRegistration registration{&TLocComposite::ClassInfo};

}  // namespace

int TfrmLocMain::Constructed = 0;

// The design flag is read in the initializer list, before the body creates any children.
TLocComposite::TLocComposite(TComponent* AOwner)
    : TPanel(AOwner), DesigningAtConstruction(ComponentState().Contains(csDesigning)) {
    Holder = new TPanel(this);
    Holder->SetParent(this);
    // Inner is owned by the nameless Holder rather than by this panel, so its ownership chain
    // passes through a component with an empty name.
    Inner = new TLabel(Holder);
    Inner->SetName("lblInner");
    Inner->SetCaption("Inner");
    Inner->SetParent(Holder);
}

TfrmLocMain::TfrmLocMain(TComponent* AOwner) : TForm(AOwner) {
    ++Constructed;
    LoadForm();
}

// Scans every form on the screen for a TdlgLoc and keeps the last one's label text. Together with
// this form's caption, the record shows what both forms displayed when the event fired, not what
// they show afterwards.
void TfrmLocMain::LocalizerLanguageChange(TObject*, int iOldLangageIndex, int iNewLangageIndex) {
    AnsiString dialogText;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* dialog = dynamic_cast<TdlgLoc*>(Screen->Forms(i)))
            dialogText = dialog->lblQuestion->Caption();
    changes.push_back({iOldLangageIndex, iNewLangageIndex, Caption(), dialogText});
}

// Publishes each field, and the handler as a method, under the name it is looked up by. Binding
// works only for names listed here.
void TfrmLocMain::Publish(TClassInfo& info) {
    TPublisher<TfrmLocMain> p(info);
    p.Field<&TfrmLocMain::lblTitle>("lblTitle");
    p.Field<&TfrmLocMain::lblUpper>("lblUpper");
    p.Field<&TfrmLocMain::lblMissing>("lblMissing");
    p.Field<&TfrmLocMain::lstItems>("lstItems");
    p.Field<&TfrmLocMain::pnlHolder>("pnlHolder");
    p.Field<&TfrmLocMain::lblOnPanel>("lblOnPanel");
    p.Field<&TfrmLocMain::cmpBox>("cmpBox");
    p.Field<&TfrmLocMain::cbxLanguage>("cbxLanguage");
    p.Field<&TfrmLocMain::LOCALIZER>("LOCALIZER");
    p.Method<&TfrmLocMain::LocalizerLanguageChange>("LocalizerLanguageChange");
}

void TdlgLoc::Publish(TClassInfo& info) {
    TPublisher<TdlgLoc> p(info);
    p.Field<&TdlgLoc::lblQuestion>("lblQuestion");
}
