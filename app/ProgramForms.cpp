// The program's four forms, created as the program entry creates them.
#include "app/ProgramForms.h"

#include "app/CustomTuningCopy.h"
#include "app/InstrumentChooser.h"
#include "app/TunerForm.h"
#include "app/TuningChooser.h"

TfrmTuner* CreateProgramForms() {
    TfrmTuner* frmTuner = nullptr;
    Application->CreateForm(frmTuner);
    Application->CreateForm(formSelectInstrument);
    Application->CreateForm(frmTuningSelector);
    Application->CreateForm(OKBottomDlg);
    // The saved language reached only the main window while it was built:
    // the dialogs exist now and get it too.
    frmTuner->ApplyStartLanguage();
    return frmTuner;
}
