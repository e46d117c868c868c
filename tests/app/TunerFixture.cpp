// The main window in a temporary program folder.
#include "tests/app/TunerFixture.h"

#include <gtest/gtest.h>

#include "app/CustomTuningCopy.h"
#include "app/InstrumentChooser.h"
#include "app/ProgramForms.h"
#include "app/TuningChooser.h"
#include "tests/support/Wait.h"
#include "vcl/SysUtils.h"

namespace {

// The build puts the program's data beside the programs, test programs
// included.
AnsiString BuildDataFolder() { return ExtractFilePath(Application->ExeName()) + "data\\"; }

// Copies only the plain files directly inside from into to, skipping subfolders; both paths end in
// a backslash. An ASSERT failure returns from this helper only, so the caller keeps running with a
// partial copy.
void CopyFolder(const AnsiString& from, const AnsiString& to) {
    ASSERT_TRUE(ForceDirectories(to)) << to.c_str();
    TSearchRec rec;
    // No match leaves to created but empty.
    if (FindFirst(from + "*", faAnyFile, rec) != 0) return;
    TFindGuard guard(rec);
    do {
        if (rec.Name == "." || rec.Name == ".." || (rec.Attr & faDirectory)) continue;
        const std::wstring copy = LongFileName(to + rec.Name);
        ASSERT_TRUE(CopyFileW(LongFileName(from + rec.Name).c_str(), copy.c_str(), FALSE))
            << (from + rec.Name).c_str();
        // Copies are the test's own: never read-only.
        SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    } while (FindNext(rec) == 0);
}

}  // namespace

// The instrument folders are copied before the program path is set, so the window finds its data
// as soon as it reads that path.
TTunerFolder::TTunerFolder(std::initializer_list<const char*> instruments, const AnsiString& base)
    : folder_(base) {
    for (const char* name : instruments)
        CopyFolder(BuildDataFolder() + name + "\\", DataFolder() + name + "\\");
    SetTunerProgramPath(ProgramPath());
}

// Clearing the path stops a later window from reading this folder after it is removed.
TTunerFolder::~TTunerFolder() { SetTunerProgramPath(""); }

void TTunerFolder::CopyLanguageLibrary() const {
    const AnsiString from = ExtractFilePath(Application->ExeName()) + "Velmor2Loc.dll";
    ASSERT_TRUE(CopyFileA(from.c_str(), folder_.File("Velmor2Loc.dll").c_str(), FALSE)) << from.c_str();
}

void TTunerFolder::WriteSettings(const std::string& text) const { folder_.Write("tuner.ini", text); }

std::string TTunerFolder::ReadSettings() const { return ReadFileText(SettingsPath()); }

int TTunerFolder::SettingsValue(const char* section, const char* key, int def) const {
    // The UINT result is cast back, so a negative default such as -99999 comes back unchanged.
    return static_cast<int>(GetPrivateProfileIntA(section, key, def, SettingsPath().c_str()));
}

// Seen keeps the exception's message, or "?" without an exception object, then calls onError when
// it is set and not empty. Both pointers refer to the owner's fields, so the owner must outlive
// the handler.
struct TKeptErrors : TObject {
    std::vector<AnsiString>* errors = nullptr;
    const std::function<void()>* onError = nullptr;
    void Seen(TObject*, Exception* E) {
        errors->push_back(E ? E->Message : AnsiString("?"));
        if (onError && *onError) (*onError)();
    }
};

TTunerWindow::TTunerWindow(const TTunerFolder&, bool show) : sink_(std::make_unique<TKeptErrors>()) {
    sink_->errors = &Errors;
    sink_->onError = &OnError;
    // The handler is installed before the form is built, so exceptions raised during construction
    // are kept too.
    Application->OnException = TExceptionEvent::Of<&TKeptErrors::Seen>(sink_.get());
    form_ = new TfrmTuner(Application);
    if (show) {
        form_->Show();
        // Pump until the window is visible, force its paint, then drain the remaining messages so
        // the test starts on a drawn window.
        PumpUntil([&] { return IsWindowVisible(form_->Handle()) != FALSE; });
        UpdateWindow(form_->Handle());
        PumpPending();
    }
}

// Free, not delete: the destroy handler runs as the program runs it.
TTunerWindow::~TTunerWindow() {
    if (form_) form_->Free();
    // Cleared only after the Free above, so exceptions raised while the form is destroyed are
    // still kept.
    Application->OnException = nullptr;
}

TProgramForms::TProgramForms() : sink_(std::make_unique<TKeptErrors>()) {
    sink_->errors = &Errors;
    // No onError is set here; Seen only keeps the message.
    Application->OnException = TExceptionEvent::Of<&TKeptErrors::Seen>(sink_.get());
    main_ = CreateProgramForms();
    if (!main_) return;
    main_->Show();
    PumpUntil([&] { return IsWindowVisible(main_->Handle()) != FALSE; });
    UpdateWindow(main_->Handle());
    PumpPending();
}

TProgramForms::~TProgramForms() {
    Free();
    Application->OnException = nullptr;
}

void TProgramForms::Free() {
    // The dialogs are freed before the main form, and every pointer is nulled, so a second Free,
    // such as the destructor's, does nothing.
    for (TCustomForm* dialog :
         std::vector<TCustomForm*>{formSelectInstrument, frmTuningSelector, OKBottomDlg})
        if (dialog) dialog->Free();
    formSelectInstrument = nullptr;
    frmTuningSelector = nullptr;
    OKBottomDlg = nullptr;
    if (main_) main_->Free();
    main_ = nullptr;
    PumpPending();
}

void TTunerWindow::CloseAndDestroy() {
    // Close runs the closing handlers and PumpPending lets them finish before Free; the null makes
    // the destructor skip the form.
    form_->Close();
    PumpPending();
    form_->Free();
    form_ = nullptr;
}

void ChooseLanguage(TfrmTuner* form, int index) {
    HWND box = form->cbxLanguage->Handle();
    // CB_SETCURSEL sends no CBN_SELCHANGE on its own, so the notification is sent to the parent by
    // hand, as the user's choice would send it.
    SendMessageA(box, CB_SETCURSEL, index, 0);
    SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
    PumpPending();
}
