// The localisation component on fixture forms built from their form
// resources (LocMain.dfm with the component, a flat combo box, labels, a
// list box and a control that owns a nameless panel; LocDialog.dfm) and the
// fixture library component-texts.dll (fixtures/component-texts.rc): two
// languages, default 1, language 0's texts differing from the designed ones
// so that every text applied shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "controls/FlatComboBox.h"
#include "localisation/Localizer.h"
#include "tests/localisation/LocalisationForms.h"
#include "tests/support/Wait.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

const char* const French =
    "Fran\xE7"
    "ais";

// One text of the fixture forms and what it shows designed, in language 1
// and in language 0.
struct TTextRow {
    const char* what;
    std::function<AnsiString()> read;
    AnsiString designed, french, english;
};

class LocalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(nullptr, ZEMLGlobal);
        main_ = new TfrmLocMain(Application);
        loc_ = main_->LOCALIZER;
        ASSERT_NE(nullptr, loc_);
        loc_->DLLName = LocalisationFixture("component-texts.dll");
    }
    void TearDown() override {
        FreeAndNil(dialog_);
        FreeAndNil(main_);
        EXPECT_EQ(nullptr, ZEMLGlobal);
    }

    TdlgLoc* NewDialog() {
        dialog_ = new TdlgLoc(Application);
        return dialog_;
    }

    std::vector<TTextRow> Rows() {
        TfrmLocMain* m = main_;
        return {
            {"form caption", [m] { return m->Caption(); }, "Main fixture", "Principal", "Main (en)"},
            {"label caption", [m] { return m->lblTitle->Caption(); }, "Title", "Titre", "Title (en)"},
            {"label hint", [m] { return m->lblTitle->Hint(); }, "Title hint", "Bulle du titre",
             "Title hint (en)"},
            {"key in capitals", [m] { return m->lblUpper->Caption(); }, "Upper", "Majuscules", "Upper (en)"},
            // Owned by the form, placed on the panel: the key skips the panel.
            {"label on a panel", [m] { return m->lblOnPanel->Caption(); }, "On the panel", "Sur le panneau",
             "On the panel (en)"},
            {"label of a nameless control", [m] { return m->cmpBox->Inner->Caption(); }, "Inner",
             "Int\xE9rieur", "Inner (en)"},
            {"list box items", [m] { return m->lstItems->Items()->Text(); }, "a\r\nb\r\n",
             "un\r\ndeux\r\ntrois\r\n", "a (en)\r\nb (en)\r\n"},
        };
    }

    // Every text of the forms, for "nothing changed".
    std::vector<AnsiString> Snapshot() {
        std::vector<AnsiString> texts;
        for (const TTextRow& row : Rows()) texts.push_back(row.read());
        texts.push_back(main_->lblMissing->Caption());
        texts.push_back(main_->cmpBox->Caption());
        if (dialog_) texts.push_back(dialog_->lblQuestion->Caption());
        return texts;
    }

    TfrmLocMain* main_ = nullptr;
    TdlgLoc* dialog_ = nullptr;
    TZemMultilang* loc_ = nullptr;
};

TEST_F(LocalizerTest, InitFromDllListsTheLanguagesAndConnectsTheComboBoxButAppliesNoText) {
    TFlatComboBox* combo = main_->cbxLanguage;
    ASSERT_EQ(combo, loc_->ComboSelect) << "the stream's reference";
    combo->Items()->Add("left over");
    loc_->initFromDLL();

    EXPECT_EQ(csDropDownList, combo->Style());
    TMethod onChange = GetMethodProp(combo, "OnChange");
    EXPECT_EQ(loc_, onChange.Data);
    EXPECT_EQ("ComboBoxChange", MethodName(onChange));
    ASSERT_EQ(2, combo->Items()->Count());
    EXPECT_EQ("English", combo->Items()->Strings(0));
    EXPECT_EQ(French, combo->Items()->Strings(1));
    EXPECT_EQ(1, combo->ItemIndex()) << "the library's default language";
    EXPECT_EQ("en\r\nfr\r\n", loc_->LanguageCodes()->Text());
    EXPECT_EQ(AnsiString("English\r\n") + French + "\r\n", loc_->LanguageLib()->Text());

    for (const TTextRow& row : Rows()) EXPECT_EQ(row.designed, row.read()) << row.what;
    EXPECT_TRUE(main_->changes.empty());
    // Standard strings already answer in the default language.
    EXPECT_EQ("Boucle", ZEMLGlobal->getStdResource(0, "Loop"));
}

TEST_F(LocalizerTest, InitFromDllMakesEveryComboStyleShowAFixedList) {
    struct {
        TComboBoxStyle before, after;
    } const cases[] = {
        {csDropDown, csDropDownList},
        {csSimple, csDropDownList},
        {csDropDownList, csDropDownList},
        {csOwnerDrawFixed, csOwnerDrawFixed},
        {csOwnerDrawVariable, csOwnerDrawVariable},
    };
    for (const auto& c : cases) {
        main_->cbxLanguage->SetStyle(c.before);
        loc_->initFromDLL();
        EXPECT_EQ(c.after, main_->cbxLanguage->Style()) << "from style " << c.before;
    }
}

// A damaged library (one whose header states more languages or component
// texts than it holds) counts as missing.
TEST_F(LocalizerTest, WithoutAUsableLibraryOnlyTheComboBoxIsConnected) {
    const AnsiString names[] = {
        AnsiString(),
        LocalisationFixture("missing.dll"),
        LocalisationFixture("languages-beyond-ids.dll"),
        LocalisationFixture("texts-beyond-ids.dll"),
        LocalisationFixture("keys-beyond-ids.dll"),
        LocalisationFixture("languages-beyond-records.dll"),
        LocalisationFixture("texts-beyond-records.dll"),
    };
    for (const AnsiString& name : names) {
        SCOPED_TRACE(name);
        main_->cbxLanguage->SetStyle(csDropDown);
        main_->cbxLanguage->Items()->SetText("kept");
        loc_->DLLName = name;
        loc_->initFromDLL();
        const bool switched = loc_->setLangIndex(0);
        EXPECT_FALSE(switched);
        EXPECT_EQ(csDropDownList, main_->cbxLanguage->Style());
        EXPECT_EQ("ComboBoxChange", MethodName(GetMethodProp(main_->cbxLanguage, "OnChange")));
        EXPECT_EQ("kept\r\n", main_->cbxLanguage->Items()->Text());
        EXPECT_EQ(0, loc_->LanguageCodes()->Count());
        EXPECT_EQ("Title", main_->lblTitle->Caption());
        EXPECT_EQ("Loop", ZEMLGlobal->getStdResource(0, "Loop"));
    }
}

TEST_F(LocalizerTest, SelectingInTheComboBoxSwitchesTheLanguage) {
    loc_->initFromDLL();
    main_->Show();
    TFlatComboBox* combo = main_->cbxLanguage;
    ASSERT_EQ(1, combo->ItemIndex());
    // The system's list moves up one item and tells its parent so.
    SendMessageA(combo->Handle(), WM_KEYDOWN, VK_UP, 0);
    ASSERT_TRUE(PumpUntil([&] { return !main_->changes.empty(); }));
    EXPECT_EQ(0, combo->ItemIndex());
    ASSERT_EQ(1u, main_->changes.size());
    EXPECT_EQ(1, main_->changes[0].oldIndex);
    EXPECT_EQ(0, main_->changes[0].newIndex);
    for (const TTextRow& row : Rows()) EXPECT_EQ(row.english, row.read()) << row.what;
    EXPECT_EQ(0, ZEMLGlobal->getLanguage());
}

TEST_F(LocalizerTest, SwitchingAppliesEachLanguagesTextsByOwnershipKeys) {
    loc_->initFromDLL();
    ASSERT_TRUE(loc_->setLangIndex(1));
    for (const TTextRow& row : Rows()) EXPECT_EQ(row.french, row.read()) << row.what;
    EXPECT_EQ(3, main_->lstItems->Items()->Count());
    // Language 1 has no text for this key: the label keeps what it shows.
    EXPECT_EQ("Kept", main_->lblMissing->Caption());

    ASSERT_TRUE(loc_->setLangIndex(0));
    for (const TTextRow& row : Rows()) EXPECT_EQ(row.english, row.read()) << row.what;
    EXPECT_EQ("Kept (en)", main_->lblMissing->Caption());

    ASSERT_TRUE(loc_->setLangIndex(1));
    EXPECT_EQ("Kept (en)", main_->lblMissing->Caption()) << "left as it was, not blanked";
    // The nameless panel itself has no key; its owner's caption was never listed.
    EXPECT_EQ("", main_->cmpBox->Caption());
}

TEST_F(LocalizerTest, AnIndexOutsideTheLanguagesChangesNothing) {
    loc_->initFromDLL();
    NewDialog();
    std::vector<AnsiString> before = Snapshot();
    for (int index : {-1, 2}) {
        EXPECT_FALSE(loc_->setLangIndex(index)) << index;
        EXPECT_EQ(1, ZEMLGlobal->getLanguage()) << index;
        EXPECT_EQ(before, Snapshot()) << index;
        EXPECT_TRUE(main_->changes.empty()) << index;
    }
}

TEST_F(LocalizerTest, OnLanguageChangeReceivesOldAndNewIndexOnceEveryTextIsApplied) {
    loc_->initFromDLL();
    NewDialog();
    ASSERT_TRUE(loc_->setLangIndex(0));
    ASSERT_TRUE(loc_->setLangIndex(1));
    ASSERT_EQ(2u, main_->changes.size());
    EXPECT_EQ(1, main_->changes[0].oldIndex);
    EXPECT_EQ(0, main_->changes[0].newIndex);
    EXPECT_EQ(0, main_->changes[1].oldIndex);
    EXPECT_EQ(1, main_->changes[1].newIndex);
    // What the forms showed when the handler ran: the dialog's label is the
    // last text of the library, the main form's caption the first.
    EXPECT_EQ("Question (en)", main_->changes[0].dialogText);
    EXPECT_EQ("Main (en)", main_->changes[0].formCaption);
    EXPECT_EQ("Question ?", main_->changes[1].dialogText);
    EXPECT_EQ("Principal", main_->changes[1].formCaption);
}

TEST_F(LocalizerTest, AFormCreatedAfterASwitchKeepsItsDesignedTextsUntilTheNextSwitch) {
    loc_->initFromDLL();
    ASSERT_TRUE(loc_->setLangIndex(1));
    TdlgLoc* dialog = NewDialog();
    EXPECT_EQ("Question", dialog->lblQuestion->Caption());
    ASSERT_TRUE(loc_->setLangIndex(1));
    EXPECT_EQ("Question ?", dialog->lblQuestion->Caption());
    EXPECT_EQ("Titre", main_->lblTitle->Caption());
}

TEST_F(LocalizerTest, TheComboBoxChangesNothingWhileTheComponentIsDesigned) {
    loc_->initFromDLL();
    main_->cbxLanguage->SetItemIndex(0);
    loc_->SetDesigning(true);
    loc_->ComboBoxChange(main_->cbxLanguage);
    EXPECT_EQ("Title", main_->lblTitle->Caption());
    EXPECT_TRUE(main_->changes.empty());
    loc_->SetDesigning(false);
    loc_->ComboBoxChange(main_->cbxLanguage);
    EXPECT_EQ("Title (en)", main_->lblTitle->Caption());
}

TEST_F(LocalizerTest, AFreedComboBoxIsNoLongerReferenced) {
    TFlatComboBox* combo = main_->cbxLanguage;
    main_->cbxLanguage = nullptr;
    combo->Free();
    EXPECT_EQ(nullptr, loc_->ComboSelect);
    loc_->initFromDLL();
    EXPECT_EQ(2, loc_->LanguageLib()->Count());
}

}  // namespace
