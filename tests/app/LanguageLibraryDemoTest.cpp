// The program's language library, Velmor2Loc.dll as the build makes it:
// read back through its entry points and the reader, then on the program's
// four forms built as the program entry builds them, switched to French
// through the language combo box and back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "app/CustomTuningCopy.h"
#include "app/InstrumentChooser.h"
#include "app/ProgramForms.h"
#include "app/TuningChooser.h"
#include "localisation/TextProperties.h"
#include "tests/app/TunerFixture.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"
#include "vcl/TypInfo.h"

namespace {

// The library the build puts beside the programs, test programs included.
AnsiString BuiltLibrary() { return ExtractFilePath(Application->ExeName()) + "Velmor2Loc.dll"; }

const char* const French = "Fran\347ais";  // code page 1252

// The standard strings: the English texts the program passes as defaults,
// and their French texts.
struct TStandardString {
    const char* english;
    const char* french;
};
const TStandardString StandardStrings[] = {
    {"Use space keys to play note, enter to skip to next note or esc to cancel",
     "Espace pour jouer la note, Entr\351e pour passer \340 la suivante, \311chap pour annuler"},
    {"Use enter or page up/down keys to change target note",
     "Entr\351e ou Page pr\351c./suiv. pour changer de note cible"},
    {"Midi undefined for ", "Aucun son MIDI d\351fini pour "},
    {"Midi instrument not found for ", "Instrument MIDI inconnu pour "},
    {"Midi not available", "MIDI indisponible"},
    {"Ctrl+Clic on Custom tuning to edit Custom tuning",
     "Ctrl+clic sur l'accordage \253 Custom \273 pour le modifier"},
    {"1 Note", "1 note"},
    {"Loop", "Boucle"},
    {"No instrument found in the data folder", "Aucun instrument trouv\351 dans le dossier des donn\351es"},
    {"Note not found", "Note introuvable"},
};
constexpr int StandardStringCount = static_cast<int>(std::size(StandardStrings));

// Texts the program writes at run time: none may be in the library.
const char* const LeftOutKeys[] = {
    "frmTuner->lblInstrumentName->Caption", "frmTuner->lblTuningName->Caption",
    "frmTuner->lblPitch->Caption",          "frmTuner->lblVolume->Caption",
    "frmTuner->lblTonePitch->Caption",      "frmTuner->lblUnpitchedFreq->Caption",
    "frmTuner->lblPitchDirection->Caption", "frmTuner->lblFreqTarget->Caption",
    "frmTuner->lblFreqDetected->Caption",   "frmTuner->btnFrenchEnglish->Caption",
    "frmTuner->btnNote->Caption",           "frmTuner->cbxLanguage->Items",
    "frmTuner->cbxLanguage->Text",          "OKBottomDlg->lblInstrName->Caption",
    "OKBottomDlg->lblTuningName->Caption",  "formSelectInstrument->lstInstr->Items",
    "frmTuningSelector->lstTuning->Items",
};

// French texts that are the English ones: symbols, units and words the two
// languages share.
const std::set<AnsiString> SameInBothLanguages = {"?",  "N",  "-",         "+",           "Hz",
                                                  "HZ", "OK", "Attention", "Attention !", "Volume"};

// The component texts of the library in one language, by key (upper case,
// as keys compare) with the key as the library spells it.
struct TLibraryText {
    AnsiString key;
    AnsiString text;  // unescaped
};
std::map<AnsiString, TLibraryText> LibraryTexts(CLocalizedTextResources& reader, int language) {
    EXPECT_TRUE(reader.setLanguage(language));
    std::map<AnsiString, TLibraryText> texts;
    for (int k = 0; k < reader.getComponentCount(); ++k) {
        AnsiString key;
        AnsiString text;
        EXPECT_EQ(reader.getComponentResource(k, key, text), 0)
            << "component text " << k << " " << key.c_str();
        EXPECT_EQ(texts.count(UpperCase(key)), 0u) << "twice: " << key.c_str();
        texts[UpperCase(key)] = {key, unescapeText(text)};
    }
    return texts;
}

}  // namespace

// The library itself: its entry points answer two languages, English the
// default, with the French name in code page 1252; the English standard
// strings are the program's defaults and the French ones the translation;
// every component text has its French text, and none of the run-time texts
// is in it.
TEST(ProgramLanguageLibrary, LanguagesStandardStringsAndEveryFrenchText) {
    {
        TLibraryHandle library(LoadLibraryA(BuiltLibrary().c_str()));
        ASSERT_TRUE(library) << BuiltLibrary().c_str();
        using TUpdate2 = int(__cdecl*)(int, int);
        using TUpdate3 = const char*(__cdecl*)(int, int);
        auto update2 =
            reinterpret_cast<TUpdate2>(reinterpret_cast<void*>(GetProcAddress(library.Get(), "_DLLUpdate2")));
        auto update3 =
            reinterpret_cast<TUpdate3>(reinterpret_cast<void*>(GetProcAddress(library.Get(), "_DLLUpdate3")));
        ASSERT_NE(update2, nullptr);
        ASSERT_NE(update3, nullptr);
        EXPECT_EQ(update2(10, 0), 2) << "languages";
        EXPECT_EQ(update2(11, 0), 0) << "default language";
        EXPECT_EQ(update2(12, 0), StandardStringCount) << "standard strings";
        const struct {
            int query, language;
            const char* answer;
        } texts[] = {{20, 0, "en"}, {21, 0, "English"}, {20, 1, "fr"}, {21, 1, French}};
        for (const auto& t : texts) {
            const char* answer = update3(t.query, t.language);
            ASSERT_NE(answer, nullptr) << t.query << "/" << t.language;
            EXPECT_STREQ(answer, t.answer) << t.query << "/" << t.language;
        }
    }

    CLocalizedTextResources reader;
    reader.loadLanguageLibrary(BuiltLibrary());
    ASSERT_EQ(reader.getLanguageCount(), 2);
    EXPECT_EQ(reader.getLanguage(), 0);
    for (int language : {0, 1}) {
        ASSERT_TRUE(reader.setLanguage(language));
        for (int n = 0; n < StandardStringCount; ++n) {
            const TStandardString& s = StandardStrings[n];
            EXPECT_EQ(reader.getStdResource(n, "(none)"), language == 0 ? s.english : s.french)
                << "standard string " << n << " in language " << language;
        }
    }

    const auto english = LibraryTexts(reader, 0);
    const auto french = LibraryTexts(reader, 1);
    EXPECT_EQ(english.size(), french.size());
    for (const auto& [upper, e] : english) {
        SCOPED_TRACE(e.key.c_str());
        ASSERT_EQ(french.count(upper), 1u);
        const AnsiString& f = french.at(upper).text;
        EXPECT_NE(f, "");
        if (!SameInBothLanguages.count(e.text)) {
            EXPECT_NE(f, e.text) << "left in English";
        }
    }
    for (const char* key : LeftOutKeys) EXPECT_EQ(english.count(UpperCase(key)), 0u) << key;
}

namespace {

// The text property that key names, found by names alone: the form among
// the application's components, the control among the form's, the
// property among the control's published ones.
struct TTextSlot {
    TControl* control = nullptr;
    const TPropInfo* prop = nullptr;
    AnsiString Read() const {
        return control ? readTextProperty(control, prop) : AnsiString("(no such text)");
    }
};

TTextSlot SlotOf(const AnsiString& key) {
    std::vector<AnsiString> parts;
    for (size_t start = 0;;) {
        const size_t arrow = key.find("->", start);
        parts.push_back(key.substr(start, arrow == AnsiString::npos ? AnsiString::npos : arrow - start));
        if (arrow == AnsiString::npos) break;
        start = arrow + 2;
    }
    TTextSlot slot;
    if (parts.size() < 2 || parts.size() > 3) return slot;
    auto* form = dynamic_cast<TControl*>(Application->FindComponent(parts[0]));
    slot.control = parts.size() == 2 || !form ? form : dynamic_cast<TControl*>(form->FindComponent(parts[1]));
    if (slot.control) slot.prop = GetPropInfo(slot.control, parts.back());
    if (!slot.prop) slot.control = nullptr;
    return slot;
}

// Every text of every form, by key (upper case), as it is now.
std::map<AnsiString, AnsiString> EveryText() {
    std::map<AnsiString, AnsiString> texts;
    walkTextProperties(Application->Name(), Application,
                       [&](TControl* control, const TPropInfo* prop, const AnsiString& key) {
                           texts[UpperCase(key)] = readTextProperty(control, prop);
                       });
    return texts;
}

// Texts checked by key, in both languages, on the main window and on the
// dialogs: what a user reads.
struct TKeyText {
    const char* key;
    const char* english;
    const char* french;
};
const TKeyText KeyTexts[] = {
    {"frmTuner->Caption", "Tuner", "Accordeur"},
    {"frmTuner->OrLabel4->Caption", "Target note & frequency", "Note et fr\351quence cibles"},
    {"frmTuner->btnQuit->Caption", "Exit", "Quitter"},
    {"frmTuner->btnEarMode->Caption", "Ear mode", "\300 l'oreille"},
    {"frmTuner->btnEarMode->Hint", "Activate ear mode", "Accorder \340 l'oreille"},
    {"frmTuner->btnTunerMode->Caption", "Tuner mode", "Accordeur"},
    {"frmTuner->btnTunerMode->Hint", "Activate tuner mode", "Activer l'accordeur"},
    {"frmTuner->OrLabel1->Caption", "Fine tune", "Transposition"},
    {"frmTuner->OrLabel3->Caption", "Auto - detection", "D\351tection auto"},
    {"frmTuner->btnParam->Caption", "Param", "Param."},
    {"frmTuner->imgHP->Hint", "Play / Stop", "Jouer / Arr\352ter"},
    {"frmTuner->btnNeutral->Hint", "Neutral", "Sans transposition"},
    {"frmTuner->btnMinus->Hint", "- 1/2", "- 1/2 ton"},
    {"frmTuner->btnNote->Hint", "Note selector", "Choix de la note"},
    {"frmTuner->sliderPitch->Hint", "Global tune shift", "Transposition globale"},
    {"frmTuner->btnHelp->Caption", "?", "?"},
    {"formSelectInstrument->Caption", "Instrument selection", "Choix de l'instrument"},
    {"formSelectInstrument->epLabel1->Caption", "Select your instrument", "Choisissez votre instrument"},
    {"formSelectInstrument->btnCancel->Caption", "Cancel", "Annuler"},
    {"frmTuningSelector->Caption", "Tuning Selection", "Choix de l'accordage"},
    {"frmTuningSelector->epLabel1->Caption", "Select tuning", "Choisissez l'accordage"},
    {"OKBottomDlg->Label1->Caption", "You are about to replace current Custom tuning for",
     "Vous allez remplacer l'accordage \253 Custom \273 de"},
    {"OKBottomDlg->Label2->Caption", "with this tuning", "par l'accordage"},
    {"OKBottomDlg->Label3->Caption", "Attention !", "Attention !"},
};

// The extent of text in font on the screen.
SIZE TextExtent(HFONT font, const AnsiString& text) {
    TWindowDC screen(nullptr);
    TSelectedObject selected(screen.Get(), font);
    SIZE extent{};
    GetTextExtentPoint32A(screen.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return extent;
}

// Whether text drawn by control fits its bounds (width, height as
// designed): a button inside its one-pixel frame with a pixel to spare on
// each side, a rotated label by the box of its turned text, other labels
// by their text extent.
bool Fits(TControl* control, const AnsiString& text, int width, int height, AnsiString& why) {
    if (auto* rotated = dynamic_cast<TOrLabel*>(control)) {
        const SIZE e = TextExtent(rotated->OrFont()->Handle(), text);
        const double phi = rotated->OrFont()->Orient() * (std::acos(-1.0) / 1800);
        const double w = std::fabs(e.cx * std::cos(phi)) + std::fabs(e.cy * std::sin(phi));
        const double h = std::fabs(e.cx * std::sin(phi)) + std::fabs(e.cy * std::cos(phi));
        why = Format("turned text %d x %d in %d x %d", static_cast<int>(std::ceil(w)),
                     static_cast<int>(std::ceil(h)), width, height);
        return w <= width && h <= height;
    }
    const SIZE e = TextExtent(control->Font()->Handle(), text);
    const int margin = dynamic_cast<TepIndiButton*>(control) ? 4 : 0;
    why = Format("text %d x %d in %d x %d", static_cast<int>(e.cx), static_cast<int>(e.cy), width, height);
    return e.cx <= width - margin && e.cy <= height - margin / 2;
}

TRect ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return TRect(r.left, r.top, r.right, r.bottom);
}

TPixelImage ShownOnScreen(const TRect& r) {
    TWindowDC screen(nullptr);
    return CaptureDC(screen.Get(), r);
}

// The program's four forms in a program folder with the real library
// beside the program, built by the program entry's own function; the main
// window is the application's main form.
class LanguageDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.CopyLanguageLibrary();
        forms_ = std::make_unique<TProgramForms>();
        main_ = forms_->Main();
        ASSERT_NE(main_, nullptr);
        ASSERT_EQ(Application->MainForm(), main_);
        ASSERT_TRUE(IsWindowVisible(main_->Handle()));
        ASSERT_NE(main_->CurrentInstrument(), nullptr);
    }

    void TearDown() override {
        if (!forms_) return;
        forms_->Free();
        EXPECT_TRUE(forms_->Errors.empty()) << (forms_->Errors.empty() ? "" : forms_->Errors.front().c_str());
        forms_.reset();
    }

    // The user steps through the language list with the arrow keys: the
    // combo box moves its selection and notifies its parent.
    void StepLanguage(UINT key) {
        PressKey(main_->cbxLanguage->Handle(), key);
        PumpPending();
        UpdateWindow(main_->Handle());
    }

    TTunerFolder folder_;
    std::unique_ptr<TProgramForms> forms_;
    TfrmTuner* main_ = nullptr;
};

}  // namespace

// French chosen in the language list reaches the main window and the
// dialogs that exist, leaves the texts that the program writes itself and
// the list alone; the play-mode button shows the handler's text; every
// French caption fits; English again restores every designed text.
TEST_F(LanguageDemoTest, FrenchThroughTheLanguageListAndBack) {
    TFlatComboBox* combo = main_->cbxLanguage;
    ASSERT_EQ(combo->Items()->Count(), 2);
    EXPECT_EQ(combo->Items()->Strings(0), "English");
    EXPECT_EQ(combo->Items()->Strings(1), French);
    EXPECT_EQ(combo->ItemIndex(), 0);
    for (const TKeyText& t : KeyTexts) EXPECT_EQ(SlotOf(t.key).Read(), t.english) << t.key;

    // Live texts first: a volume, the French notation, and the names that
    // the main window writes into the confirmation.
    main_->sliderLevel->SetValue(7);
    ASSERT_EQ(main_->lblVolume->Caption(), "7");
    main_->btnFrenchEnglishClick(nullptr);
    ASSERT_EQ(main_->btnFrenchEnglish->Caption(), "La/A");
    OKBottomDlg->lblInstrName->SetCaption(main_->CurrentInstrument()->name);
    OKBottomDlg->lblTuningName->SetCaption(main_->CurrentTuning()->name);
    const std::map<AnsiString, AnsiString> before = EveryText();
    ASSERT_EQ(before.at("FRMTUNER->LBLINSTRUMENTNAME->CAPTION"), main_->CurrentInstrument()->name);
    std::map<AnsiString, TRect> designedBounds;
    for (const auto& [key, text] : before) {
        const TTextSlot slot = SlotOf(key);
        ASSERT_NE(slot.control, nullptr) << key.c_str();
        designedBounds[key] = slot.control->BoundsRect();
    }
    const TPixelImage english = CaptureWindow(main_->Handle());
    EXPECT_NE(SaveScreenshot(main_->Handle(), "localisation-en.png"), "");

    StepLanguage(VK_DOWN);
    ASSERT_EQ(main_->LOCALIZER->Resources()->getLanguage(), 1) << "the list's notification switched";
    EXPECT_EQ(combo->ItemIndex(), 1);
    ASSERT_EQ(combo->Items()->Count(), 2) << "the list kept";
    EXPECT_EQ(combo->Items()->Strings(0), "English");
    EXPECT_EQ(combo->Items()->Strings(1), French);
    EXPECT_EQ(combo->Text(), French);

    for (const TKeyText& t : KeyTexts) EXPECT_EQ(SlotOf(t.key).Read(), t.french) << t.key;
    EXPECT_EQ(main_->btnPlayMode->Caption(), "1 note") << "the handler's, not the library's \"Manuel\"";
    EXPECT_EQ(main_->lblVolume->Caption(), "7");
    EXPECT_EQ(main_->btnFrenchEnglish->Caption(), "La/A");
    // Every text: the library's French where it has the key, otherwise
    // untouched.
    CLocalizedTextResources* reader = main_->LOCALIZER->Resources();
    std::map<AnsiString, AnsiString> library;
    for (int k = 0; k < reader->getComponentCount(); ++k) {
        AnsiString key;
        AnsiString text;
        ASSERT_EQ(reader->getComponentResource(k, key, text), 0) << k;
        library[UpperCase(key)] = unescapeText(text);
    }
    const std::map<AnsiString, AnsiString> french = EveryText();
    for (const auto& [key, text] : french) {
        SCOPED_TRACE(key.c_str());
        // The handler's caption, and the list's selected item, checked above.
        if (key == "FRMTUNER->BTNPLAYMODE->CAPTION" || key == "FRMTUNER->CBXLANGUAGE->TEXT") continue;
        const AnsiString untouched = before.count(key) ? before.at(key) : AnsiString("(not there before)");
        EXPECT_EQ(text, library.count(key) ? library.at(key) : untouched);
    }
    for (const auto& [key, text] : library) EXPECT_EQ(french.count(key), 1u) << "no form has " << key.c_str();

    // Every French caption fits its button, the play mode's three included,
    // and every French label caption its label.
    std::vector<std::pair<AnsiString, AnsiString>> captions;  // key, French text
    for (const auto& [key, text] : library)
        if (key.size() > 9 && key.substr(key.size() - 9) == "->CAPTION") captions.push_back({key, text});
    for (int n : {6, 7}) captions.push_back({"FRMTUNER->BTNPLAYMODE->CAPTION", StandardStrings[n].french});
    int buttons = 0;
    for (const auto& [key, text] : captions) {
        TControl* control = SlotOf(key).control;
        if (!control || !before.count(key)) {
            ADD_FAILURE() << "no form has " << key.c_str();
            continue;
        }
        const bool button = dynamic_cast<TepIndiButton*>(control) != nullptr;
        const bool label = dynamic_cast<TCustomForm*>(control) == nullptr && !button;
        if (!button && !(label && text != before.at(key))) continue;
        buttons += button;
        const TRect& r = designedBounds.at(key);
        AnsiString why;
        EXPECT_TRUE(Fits(control, text, r.Width(), r.Height(), why))
            << key.c_str() << " \"" << text.c_str() << "\": " << why.c_str();
    }
    EXPECT_GE(buttons, 12) << "the buttons of the four forms were measured";

    const TPixelImage shownFrench = CaptureWindow(main_->Handle());
    const TRect quit = main_->btnQuit->BoundsRect();
    int changed = 0;
    for (int y = quit.Top; y < quit.Bottom; ++y)
        for (int x = quit.Left; x < quit.Right; ++x) changed += english.At(x, y) != shownFrench.At(x, y);
    EXPECT_GT(changed, 0) << "the French caption is painted";
    EXPECT_NE(SaveScreenshot(main_->Handle(), "localisation-fr.png"), "");

    // The confirmation, shown as it exists: French texts around the names.
    OKBottomDlg->Show();
    ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(OKBottomDlg->Handle()) != FALSE; }));
    UpdateWindow(OKBottomDlg->Handle());
    PumpPending();
    EXPECT_TRUE(SavePng(ShownOnScreen(ScreenRect(OKBottomDlg->Handle())),
                        ScreenshotPath("localisation-dialog-fr.png")));
    OKBottomDlg->Hide();
    PumpPending();

    // Loop mode in French, then English: the handler re-captions the
    // play-mode button in the new language.
    main_->btnPlayModeClick(nullptr);
    EXPECT_EQ(main_->btnPlayMode->Caption(), "Boucle");
    StepLanguage(VK_UP);
    ASSERT_EQ(main_->LOCALIZER->Resources()->getLanguage(), 0);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(main_->btnPlayMode->Caption(), "Loop");
    const std::map<AnsiString, AnsiString> after = EveryText();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [key, text] : before) {
        if (key == "FRMTUNER->BTNPLAYMODE->CAPTION") continue;
        EXPECT_EQ(after.count(key) ? after.at(key) : AnsiString("(gone)"), text) << key.c_str();
    }
}
