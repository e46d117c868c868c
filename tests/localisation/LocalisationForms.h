// The fixture forms of the localisation component tests (LocMain.dfm and
// LocDialog.dfm), the control of LocMain.dfm that owns a nameless panel,
// and where the fixture libraries lie.
#pragma once

#include <windows.h>

#include <vector>

#include "controls/FlatComboBox.h"
#include "localisation/Localizer.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// bin/localisation-fixtures/<name>, beside the test program.
inline AnsiString LocalisationFixture(const AnsiString& name) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return ExtractFilePath(exe) + "localisation-fixtures\\" + name;
}

// A panel that owns a panel without a name, which owns the label lblInner:
// the label's key holds an empty step ("frmLocMain->cmpBox->->lblInner").
class TLocComposite : public TPanel {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TLocComposite(TComponent* AOwner);

    TPanel* Holder = nullptr;
    TLabel* Inner = nullptr;
    // Whether the panel was in design state while it was being constructed.
    bool DesigningAtConstruction = false;
};

class TfrmLocMain : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TfrmLocMain(TComponent* AOwner);

    TLabel* lblTitle = nullptr;
    TLabel* lblUpper = nullptr;
    TLabel* lblMissing = nullptr;
    TListBox* lstItems = nullptr;
    TPanel* pnlHolder = nullptr;
    TLabel* lblOnPanel = nullptr;
    TLocComposite* cmpBox = nullptr;
    TFlatComboBox* cbxLanguage = nullptr;
    TZemMultilang* LOCALIZER = nullptr;

    // Each OnLanguageChange, with what the forms showed at that moment.
    struct TChange {
        int oldIndex, newIndex;
        AnsiString formCaption, dialogText;
    };
    std::vector<TChange> changes;
    void LocalizerLanguageChange(TObject* Sender, int iOldLangageIndex, int iNewLangageIndex);

    // Constructors run so far: a form read in design state runs none.
    static int Constructed;

private:
    static void Publish(TClassInfo& info);
};

class TdlgLoc : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TdlgLoc(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }

    TLabel* lblQuestion = nullptr;

private:
    static void Publish(TClassInfo& info);
};
