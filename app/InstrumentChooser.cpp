// The instrument chooser: its list, its modal use and its handlers.
#include "app/InstrumentChooser.h"

// Set when CreateProgramForms passes it to Application->CreateForm, after the main window is
// already showing.
TformSelectInstrument* formSelectInstrument = nullptr;

TformSelectInstrument::TformSelectInstrument(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

// Rows are added in list order, so a row number is also the instrument's index in list. With three
// instruments and current the second, row 1 starts selected. If current is not among them,
// currentRow stays -1.
int TformSelectInstrument::ChooseInstrument(CInstrumentList* list, CInstrumentCfg* current) {
    // This is reset before the form is shown, so a cancelled use never returns the previous use's
    // choice.
    SelectedIndex = -1;
    // Clearing first drops the rows left from the previous use.
    lstInstr->Items()->Clear();
    const int count = list ? list->getCount() : 0;
    int currentRow = -1;
    for (int i = 0; i < count; ++i) {
        CInstrumentCfg* instrument = list->getInstrument(i);
        lstInstr->Items()->Add(instrument->name);
        if (instrument == current) currentRow = i;
    }
    // An index of -1 selects no row, so OK would then confirm -1.
    lstInstr->SetItemIndex(currentRow);
    // Anything but OK is no choice: -1, never a row (Cancel's modal result
    // less one would be row 1).
    if (ShowModal() == mrOk) SelectedIndex = lstInstr->ItemIndex();
    return SelectedIndex;
}

void TformSelectInstrument::btnOkClick(TObject*) { SetModalResult(mrOk); }

void TformSelectInstrument::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

// A double-click confirms just as OK does, and ChooseInstrument then reads whichever row is
// selected.
void TformSelectInstrument::lstInstrDblClick(TObject*) { SetModalResult(mrOk); }

// Key is left unchanged in every case, including keys that set no result.
void TformSelectInstrument::FormKeyPress(TObject*, char& Key) {
    if (Key == '\x1B')
        SetModalResult(mrCancel);
    else if (Key == '\r' || Key == '\n')
        SetModalResult(mrOk);
}

// These names are what the form resource is matched against, so each must agree with the
// resource's names.
void TformSelectInstrument::Publish(TClassInfo& info) {
    TPublisher<TformSelectInstrument> p(info);
    p.Field<&TformSelectInstrument::epRegionForm1>("epRegionForm1");
    p.Field<&TformSelectInstrument::btnOk>("btnOk");
    p.Field<&TformSelectInstrument::btnCancel>("btnCancel");
    p.Field<&TformSelectInstrument::epLabel1>("epLabel1");
    p.Field<&TformSelectInstrument::lstInstr>("lstInstr");
    p.Method<&TformSelectInstrument::btnOkClick>("btnOkClick");
    p.Method<&TformSelectInstrument::btnCancelClick>("btnCancelClick");
    p.Method<&TformSelectInstrument::lstInstrDblClick>("lstInstrDblClick");
    p.Method<&TformSelectInstrument::FormKeyPress>("FormKeyPress");
}

const TClassInfo TformSelectInstrument::ClassInfo{"TformSelectInstrument", &TForm::ClassInfo,
                                                  VirtualCreate<TformSelectInstrument>,
                                                  &TformSelectInstrument::Publish};

namespace {
const TClassRegistration registration{&TformSelectInstrument::ClassInfo};
}  // namespace
