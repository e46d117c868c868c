// TformSelectInstrument: the modal instrument chooser of the main window, a
// skinned list of the instruments with OK and Cancel.
#pragma once

#include <cstdint>

#include "controls/IndicatorControls.h"
#include "controls/Labels.h"
#include "controls/RegionForm.h"
#include "controls/SkinnedBoxes.h"
#include "core/Instruments.h"
#include "vcl/Forms.h"

class TformSelectInstrument : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TformSelectInstrument(TComponent* AOwner);

    // Components, bound by the form resource.
    TepRegionForm* epRegionForm1 = nullptr;
    TepIndiButton* btnOk = nullptr;
    TepIndiButton* btnCancel = nullptr;
    TepLabel* epLabel1 = nullptr;
    TepListBox* lstInstr = nullptr;

    // -1, or the row of a confirmed choice (-1 again when it was confirmed
    // with no row selected). Reset at the start of every use.
    int32_t SelectedIndex = -1;

    // Lists the instruments of list (none when list is null) in list order
    // with current's row selected, and shows the form modally. Answers
    // SelectedIndex: the chosen row, or -1 when the choice was not confirmed
    // or confirmed without a row.
    int ChooseInstrument(CInstrumentList* list, CInstrumentCfg* current);

    void btnOkClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
    void lstInstrDblClick(TObject* Sender);
    // Esc cancels; Enter (carriage return or line feed) confirms.
    void FormKeyPress(TObject* Sender, char& Key);

private:
    static void Publish(TClassInfo& info);
};

// The program's instrument chooser, made by the program entry after the main
// window; null until then.
extern TformSelectInstrument* formSelectInstrument;
