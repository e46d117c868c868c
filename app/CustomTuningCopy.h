// TOKBottomDlg: the confirmation shown before the current tuning is copied
// over an instrument's Custom tuning. The main window writes the
// instrument's and the tuning's names into lblInstrName and lblTuningName
// and shows it with ShowModal: mrOk to copy, mrCancel to leave Custom alone.
#pragma once

#include "controls/IndicatorControls.h"
#include "controls/RegionForm.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TOKBottomDlg : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TOKBottomDlg(TComponent* AOwner);

    // Components, bound by the form resource.
    TepRegionForm* epRegionForm1 = nullptr;
    TepIndiButton* btnOk = nullptr;
    TepIndiButton* btnCancel = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* lblInstrName = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* lblTuningName = nullptr;

    void btnOkClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);

private:
    static void Publish(TClassInfo& info);
};

// The program's confirmation dialog, made by the program entry after the
// main window; null until then.
extern TOKBottomDlg* OKBottomDlg;
