// TfrmTuningSelector: the modal tuning chooser of the main window, a skinned
// list of an instrument's tunings (the file's, then Custom) with OK and
// Cancel.
#pragma once

#include <cstdint>

#include "controls/IndicatorControls.h"
#include "controls/Labels.h"
#include "controls/RegionForm.h"
#include "controls/SkinnedBoxes.h"
#include "core/Instruments.h"
#include "vcl/Forms.h"

class TfrmTuningSelector : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TfrmTuningSelector(TComponent* AOwner);

    // Components, bound by the form resource.
    TepRegionForm* epRegionForm1 = nullptr;
    TepIndiButton* btnOk = nullptr;
    TepIndiButton* btnCancel = nullptr;
    TepLabel* epLabel1 = nullptr;
    TepListBox* lstTuning = nullptr;

    // -1, or the row of a confirmed choice (-1 again when it was confirmed
    // with no row selected). Reset at the start of every use.
    int32_t SelectedIndex = -1;

    // Lists the tunings of instrument (none when it is null) in its order,
    // Custom last, with current's row selected, and shows the form modally.
    // Answers SelectedIndex: the chosen row, or -1 when the choice was not
    // confirmed or confirmed without a row.
    int ChooseTuning(CInstrumentCfg* instrument, CTuning* current);

    void btnOkClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
    void lstTuningDblClick(TObject* Sender);
    // Esc cancels; Enter (carriage return or line feed) confirms.
    void FormKeyPress(TObject* Sender, char& Key);

private:
    static void Publish(TClassInfo& info);
};

// The program's tuning chooser, made by the program entry after the main
// window; null until then.
extern TfrmTuningSelector* frmTuningSelector;
