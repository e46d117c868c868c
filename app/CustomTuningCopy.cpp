// The confirmation before the Custom tuning is overwritten: its buttons.
#include "app/CustomTuningCopy.h"

// Set when the program's form creation passes it to Application->CreateForm, after the main window
// is already showing.
TOKBottomDlg* OKBottomDlg = nullptr;

// LoadForm reads the form resource, which fills the component fields and hooks up the handlers
// named in Publish.
TOKBottomDlg::TOKBottomDlg(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

// Setting the modal result ends ShowModal, which returns this value to the caller.
void TOKBottomDlg::btnOkClick(TObject*) { SetModalResult(mrOk); }

void TOKBottomDlg::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

// These names are what the form resource is matched against, so each must agree with the
// resource's names.
void TOKBottomDlg::Publish(TClassInfo& info) {
    TPublisher<TOKBottomDlg> p(info);
    p.Field<&TOKBottomDlg::epRegionForm1>("epRegionForm1");
    p.Field<&TOKBottomDlg::btnOk>("btnOk");
    p.Field<&TOKBottomDlg::btnCancel>("btnCancel");
    p.Field<&TOKBottomDlg::Label3>("Label3");
    p.Field<&TOKBottomDlg::Label1>("Label1");
    p.Field<&TOKBottomDlg::lblInstrName>("lblInstrName");
    p.Field<&TOKBottomDlg::Label2>("Label2");
    p.Field<&TOKBottomDlg::lblTuningName>("lblTuningName");
    p.Method<&TOKBottomDlg::btnOkClick>("btnOkClick");
    p.Method<&TOKBottomDlg::btnCancelClick>("btnCancelClick");
}

const TClassInfo TOKBottomDlg::ClassInfo{"TOKBottomDlg", &TForm::ClassInfo, VirtualCreate<TOKBottomDlg>,
                                         &TOKBottomDlg::Publish};

namespace {
const TClassRegistration registration{&TOKBottomDlg::ClassInfo};
}  // namespace
