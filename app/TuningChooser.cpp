// The tuning chooser: its list, its modal use and its handlers.
#include "app/TuningChooser.h"

#include <cstddef>

TfrmTuningSelector* frmTuningSelector = nullptr;

TfrmTuningSelector::TfrmTuningSelector(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

int TfrmTuningSelector::ChooseTuning(CInstrumentCfg* instrument, CTuning* current) {
    SelectedIndex = -1;
    lstTuning->Items()->Clear();
    int currentRow = -1;
    if (instrument) {
        // The instrument keeps its file's tunings in file order and its own
        // Custom tuning last.
        for (size_t i = 0; i < instrument->tunings.size(); ++i) {
            CTuning* tuning = instrument->tunings[i];
            lstTuning->Items()->Add(tuning->name);
            if (tuning == current) currentRow = static_cast<int>(i);
        }
    }
    lstTuning->SetItemIndex(currentRow);
    // Anything but OK is no choice: -1, never a row (Cancel's modal result
    // less one would be row 1).
    if (ShowModal() == mrOk) SelectedIndex = lstTuning->ItemIndex();
    return SelectedIndex;
}

void TfrmTuningSelector::btnOkClick(TObject*) { SetModalResult(mrOk); }

void TfrmTuningSelector::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

void TfrmTuningSelector::lstTuningDblClick(TObject*) { SetModalResult(mrOk); }

void TfrmTuningSelector::FormKeyPress(TObject*, char& Key) {
    if (Key == '\x1B')
        SetModalResult(mrCancel);
    else if (Key == '\r' || Key == '\n')
        SetModalResult(mrOk);
}

void TfrmTuningSelector::Publish(TClassInfo& info) {
    TPublisher<TfrmTuningSelector> p(info);
    p.Field<&TfrmTuningSelector::epRegionForm1>("epRegionForm1");
    p.Field<&TfrmTuningSelector::btnOk>("btnOk");
    p.Field<&TfrmTuningSelector::btnCancel>("btnCancel");
    p.Field<&TfrmTuningSelector::epLabel1>("epLabel1");
    p.Field<&TfrmTuningSelector::lstTuning>("lstTuning");
    p.Method<&TfrmTuningSelector::btnOkClick>("btnOkClick");
    p.Method<&TfrmTuningSelector::btnCancelClick>("btnCancelClick");
    p.Method<&TfrmTuningSelector::lstTuningDblClick>("lstTuningDblClick");
    p.Method<&TfrmTuningSelector::FormKeyPress>("FormKeyPress");
}

const TClassInfo TfrmTuningSelector::ClassInfo{
    "TfrmTuningSelector", &TForm::ClassInfo, VirtualCreate<TfrmTuningSelector>, &TfrmTuningSelector::Publish};

namespace {
const TClassRegistration registration{&TfrmTuningSelector::ClassInfo};
}  // namespace
