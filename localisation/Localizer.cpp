// The localisation component (see Localizer.h).
#include "localisation/Localizer.h"

#include <windows.h>

#include "localisation/TextExtractor.h"
#include "localisation/TextProperties.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

const TClassInfo TZemMultilang::ClassInfo{"TZemMultilang", &TComponent::ClassInfo,
                                          VirtualCreate<TZemMultilang>, &TZemMultilang::Publish};

namespace {

const TClassRegistration registration{&TZemMultilang::ClassInfo};

// The combo box styles that already show a fixed list: csDropDownList and
// the two owner-drawn styles.
bool isListStyle(int64_t style) { return style == 2 || style == 3 || style == 4; }
constexpr int64_t dropDownListStyle = 2;

}  // namespace

void TZemMultilang::Publish(TClassInfo& info) {
    TPublisher<TZemMultilang> p(info);
    p.Field<&TZemMultilang::DLLName>("DLLName");
    p.Field<&TZemMultilang::ComboSelect>("ComboSelect");
    p.Prop<&TZemMultilang::LanguageCodes>("LanguageCodes");
    p.Prop<&TZemMultilang::LanguageLib>("LanguageLib");
    p.Field<&TZemMultilang::OnLanguageChange>("OnLanguageChange").Type("TLanguageChangeEvent");
    p.Field<&TZemMultilang::ProjectName>("ProjectName");
    p.Field<&TZemMultilang::RCFileName>("RCFileName");
    p.Method<&TZemMultilang::ComboBoxChange>("ComboBoxChange");
}

TZemMultilang::TZemMultilang(TComponent* AOwner)
    : TComponent(AOwner),
      resources_(std::make_unique<CLocalizedTextResources>()),
      languageCodes_(std::make_unique<TStringList>()),
      languageLib_(std::make_unique<TStringList>()) {}

// The reader goes first, unloading the library.
TZemMultilang::~TZemMultilang() { resources_.reset(); }

void TZemMultilang::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == ComboSelect) ComboSelect = nullptr;
}

void TZemMultilang::initFromDLL() {
    if (ComboSelect) {
        // Only through the combo box's published properties, by name.
        for (const TPropInfo* prop : GetPropList(ComboSelect)) {
            if (prop->Kind == tkMethod && prop->Name == "OnChange") {
                SetMethodProp(ComboSelect, prop, MethodAddress(this, "ComboBoxChange"));
            } else if (prop->Name == "Style" && prop->IsOrdinal()) {
                // An editable or simple combo becomes a drop-down list;
                // owner-drawn ones stay owner-drawn.
                if (!isListStyle(GetOrdProp(ComboSelect, prop)))
                    SetOrdProp(ComboSelect, prop, dropDownListStyle);
            }
        }
    }
    if (DLLName.empty() || !FileExists(DLLName)) return;
    resources_->loadLanguageLibrary(DLLName);
    // A file that is no language library, or a damaged one, counts as missing.
    if (resources_->getLanguageCount() < 0) return;
    languageCodes_->Clear();
    languageLib_->Clear();
    for (int i = 0; i < resources_->getLanguageCount(); ++i) {
        languageCodes_->Add(resources_->getLanguageCode(i));
        languageLib_->Add(resources_->getLanguageName(i));
    }
    if (!ComboSelect) return;
    const TPropInfo* itemsProp = GetPropInfo(ComboSelect, "Items");
    auto* items = itemsProp && itemsProp->Kind == tkClass
                      ? dynamic_cast<TStrings*>(GetObjectProp(ComboSelect, itemsProp))
                      : nullptr;
    if (!items) return;
    items->BeginUpdate();
    try {
        items->Clear();
        for (int i = 0; i < languageLib_->Count(); ++i) items->Add(languageLib_->Strings(i));
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
    // Raises no OnChange.
    ComboSelect->SetItemIndex(resources_->getLanguage());
}

bool TZemMultilang::setLangIndex(int index) {
    if (index < 0 || index >= resources_->getLanguageCount()) return false;
    int old = resources_->getLanguage();
    resources_->setLanguage(index);
    // Position k of one list matches position k of the other. A text that
    // the language lacks gets an empty key, which matches no control, so
    // that its property keeps its value rather than being blanked.
    TStringList keys;
    TStringList texts;
    int count = resources_->getComponentCount();
    for (int k = 0; k < count; ++k) {
        AnsiString key;
        AnsiString text;
        if (resources_->getComponentResource(k, key, text) != 0) key.clear();
        keys.Add(key);
        texts.Add(text);
    }
    applyApplicationTexts(&keys, &texts);
    if (OnLanguageChange) OnLanguageChange(this, old, resources_->getLanguage());
    return true;
}

void TZemMultilang::ComboBoxChange(TObject*) {
    if (ComponentState().Contains(csDesigning)) return;
    setLangIndex(ComboSelect ? ComboSelect->ItemIndex() : -1);
}

void TZemMultilang::saveResources() {
    if (RCFileName.empty()) return;
    if (FileExists(RCFileName) &&
        MessageBoxA(nullptr, "Overwrite", "Attention", MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) != IDYES)
        return;
    TStringList standardTexts;
    if (!ProjectName.empty() && FileExists(ProjectName))
        scanProjectSources(ProjectName, "ZEMLGlobal", &standardTexts);
    std::unique_ptr<CResourceList> texts = collectApplicationTexts(Application);
    writeResourceScript(*texts, &standardTexts, RCFileName, 2);
}

void applyTexts(const AnsiString& path, TStrings* keys, TStrings* texts, TComponent* component) {
    walkTextProperties(path, component, [&](TControl* control, const TPropInfo* prop, const AnsiString& key) {
        int i = keys->IndexOf(key);
        if (i >= 0) writeTextProperty(control, prop, unescapeText(texts->Strings(i)));
    });
}

void applyApplicationTexts(TStrings* keys, TStrings* texts) {
    if (Application) applyTexts(Application->Name(), keys, texts, Application);
}
