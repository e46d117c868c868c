// Localizer: the localisation component. It loads the language library,
// lists its languages in a combo box of the program's choice, and on a
// change of language writes the texts of that language into the published
// properties of every control of every form that exists, found by keys
// that join the form's name, the names of the owned controls below it and
// the property name with "->" ("frmTuner->btnQuit->Caption"). Keys follow
// ownership, not parenthood: a label placed on a panel of the form is still
// owned by the form, so its key skips the panel. Keys are compared without
// regard to case.
//
// The component reaches the controls only through their published
// properties, by name: "Caption", "Text", "Hint" and every property of
// type TStrings of a named control. On its combo box it sets "OnChange",
// "Style" and "Items" by name, and ItemIndex directly.
#pragma once

#include <memory>

#include "localisation/LanguageLibrary.h"
#include "vcl/Classes.h"

class TCustomComboBox;

// Fired after the texts of a new language have been applied.
using TLanguageChangeEvent = Closure<void(TObject* Sender, int iOldLangageIndex, int iNewLangageIndex)>;

class TZemMultilang : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TZemMultilang(TComponent* AOwner);
    ~TZemMultilang() override;

    // The reader behind the component; the first one made is ZEMLGlobal.
    CLocalizedTextResources* Resources() const { return resources_.get(); }

    // Published, read and written directly. DLLName: the language
    // library's file. ComboSelect: the combo box that lists the languages
    // (not owned). ProjectName and RCFileName: used by saveResources only.
    AnsiString DLLName;
    TCustomComboBox* ComboSelect = nullptr;
    TLanguageChangeEvent OnLanguageChange;
    AnsiString ProjectName;
    AnsiString RCFileName;
    // Published read-only: the languages' codes and names, in library order.
    TStrings* LanguageCodes() const { return languageCodes_.get(); }
    TStrings* LanguageLib() const { return languageLib_.get(); }

    // Connects the combo box (OnChange, a list style), loads the library
    // named by DLLName when that file exists and is a sound language library
    // (else as when it is missing: nothing more), and lists its languages in
    // LanguageCodes, LanguageLib and the combo box, whose ItemIndex becomes
    // the library's default language. No text is applied and no event
    // fired: the forms keep their designed texts until setLangIndex.
    void initFromDLL();
    // Switches to language index and applies its texts to every control of
    // every existing form, then fires OnLanguageChange with the old and the
    // new index. False, with nothing changed and no event, when index is
    // not one of the library's languages.
    bool setLangIndex(int index);
    // Published: the combo box's OnChange, installed by initFromDLL.
    // setLangIndex with the combo box's ItemIndex; nothing while designing.
    void ComboBoxChange(TObject* Sender);
    // Design time: writes RCFileName, the resource script of a language
    // library holding the texts of every existing form and the tagged
    // literals of ProjectName's sources (TextExtractor.h). Asks with a
    // system-modal box before it replaces an existing script.
    void saveResources();

protected:
    // The combo box may go first: the reference is cleared.
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void Publish(TClassInfo& info);

    std::unique_ptr<CLocalizedTextResources> resources_;
    std::unique_ptr<TStrings> languageCodes_;
    std::unique_ptr<TStrings> languageLib_;
};

// Applies texts (texts[i] is the escaped text of keys[i]; keys compared
// without regard to case, the first equal one counts) to the components
// that component owns and everything below them, path being component's
// key path ("" for the application). A control's path is its owner's path,
// "->" and its name; another component passes on its own name alone. A
// control without a name receives nothing, but what it owns is reached.
void applyTexts(const AnsiString& path, TStrings* keys, TStrings* texts, TComponent* component);
// applyTexts over every form of the application.
void applyApplicationTexts(TStrings* keys, TStrings* texts);
