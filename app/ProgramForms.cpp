// The program's four forms, created as the program entry creates them.
#include "app/ProgramForms.h"

#include "app/CustomTuningCopy.h"
#include "app/InstrumentChooser.h"
#include "app/TunerForm.h"
#include "app/TuningChooser.h"

TfrmTuner* CreateProgramForms() {
    TfrmTuner* frmTuner = nullptr;
    Application->CreateForm(frmTuner);
    // The user sees the main window before the dialogs are made, since none
    // of them is needed until a button asks for it. No input is read until
    // they exist: the paint is sent, not posted.
    frmTuner->Show();
    frmTuner->Update();
    Application->CreateForm(formSelectInstrument);
    Application->CreateForm(frmTuningSelector);
    Application->CreateForm(OKBottomDlg);
    // The saved language reached only the main window while it was built:
    // the dialogs exist now and get it too.
    frmTuner->ApplyStartLanguage();
    return frmTuner;
}
