// The program's four forms, created as the program entry creates them.
#pragma once

class TfrmTuner;

// Creates the main window and shows it, painted, then the three dialogs,
// owned by the application (the first becomes its main form), and gives the
// dialogs the language the main window started in. Answers the main window.
TfrmTuner* CreateProgramForms();
