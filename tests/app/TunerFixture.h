// The main window in a temporary program folder: the folder holds the
// settings file and a "data" folder with the instruments a test asks for,
// copied with their pictures from the build's program folder, and the
// window is built from its form resource exactly as the program builds it.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/TunerForm.h"
#include "tests/support/TempFolder.h"

class TTunerFolder {
public:
    // Copies the named instrument folders of the build's "data" folder;
    // none gives a program folder without a "data" folder. The folder is
    // made in base when given, else in the system's temporary folder.
    explicit TTunerFolder(std::initializer_list<const char*> instruments = {"guitar"},
                          const AnsiString& base = "");
    ~TTunerFolder();

    // The program's path inside the folder; the window reads its settings
    // file and data folder from here.
    AnsiString ProgramPath() const { return folder_.File("tuner.exe"); }
    AnsiString SettingsPath() const { return folder_.File("tuner.ini"); }
    AnsiString DataFolder() const { return folder_.File("data\\"); }
    const TTempFolder& Folder() const { return folder_; }

    // The program's language library beside the program, from the build.
    void CopyLanguageLibrary() const;
    void WriteSettings(const std::string& text) const;
    std::string ReadSettings() const;
    // An integer of the settings file, or def when it has none.
    int SettingsValue(const char* section, const char* key, int def = -99999) const;

private:
    TTempFolder folder_;
};

// Keeps the exceptions that reach the application (an error box would stop
// the test).
struct TKeptErrors;

// Builds and shows the main window of folder; exceptions that reach the
// application are kept in Errors instead of going to an error box.
class TTunerWindow {
public:
    explicit TTunerWindow(const TTunerFolder& folder, bool show = true);
    ~TTunerWindow();

    TfrmTuner* operator->() const { return form_; }
    TfrmTuner* Form() const { return form_; }
    // Closes the window as the user's Exit does (the closing steps run),
    // then destroys it.
    void CloseAndDestroy();

    std::vector<AnsiString> Errors;
    // Runs when an exception reaches the application, after it is kept.
    std::function<void()> OnError;

private:
    std::unique_ptr<TKeptErrors> sink_;
    TfrmTuner* form_ = nullptr;
};

// The program's four forms as the program entry makes them
// (CreateProgramForms: the main window is the application's main form, so
// the dialogs centre on it), with the main window shown; exceptions that
// reach the application are kept in Errors. Free frees all four: closing
// the main window would end the test program's application.
class TProgramForms {
public:
    TProgramForms();
    ~TProgramForms();

    TfrmTuner* Main() const { return main_; }
    void Free();

    std::vector<AnsiString> Errors;

private:
    std::unique_ptr<TKeptErrors> sink_;
    TfrmTuner* main_ = nullptr;
};

// The user picks language index in the main window's cbxLanguage: the
// selection, then the notification that the list sends its parent.
void ChooseLanguage(TfrmTuner* form, int index);
