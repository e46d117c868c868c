// The walk over the controls' translatable texts (see TextProperties.h).
#include "localisation/TextProperties.h"

namespace {

// A string list is recognised only by the declared type name "TStrings", so a property typed as a
// class derived from it is not taken as a text.
bool isStringsProperty(const TPropInfo* prop) {
    return prop->Kind == tkClass && prop->TypeName == "TStrings";
}

// Events are ruled out first; a Caption, Text or Hint counts only when it is a plain string, and
// any other name counts only as a string list.
bool isTextProperty(const TPropInfo* prop) {
    if (prop->Kind == tkMethod) return false;
    if (prop->Name == "Caption" || prop->Name == "Text" || prop->Name == "Hint")
        return prop->Kind == tkString;
    return isStringsProperty(prop);
}

TStrings* stringsOf(TControl* control, const TPropInfo* prop) {
    return dynamic_cast<TStrings*>(GetObjectProp(control, prop));
}

}  // namespace

void walkTextProperties(const AnsiString& path, TComponent* component, const TTextPropertyVisitor& visit) {
    // Indexed rather than iterated: a visitor may add components.
    for (int i = 0; i < component->ComponentCount(); ++i) {
        TComponent* owned = component->Components(i);
        auto* control = dynamic_cast<TControl*>(owned);
        if (!control) {
            // A component that is not a control starts a new path from its own Name, dropping the
            // owner's path.
            walkTextProperties(owned->Name(), owned, visit);
            continue;
        }
        AnsiString controlPath = path.empty() ? control->Name() : path + "->" + control->Name();
        // An unnamed control gives no keys, yet its path above still carries the empty step.
        if (!control->Name().empty()) {
            for (const TPropInfo* prop : GetPropList(control))
                if (isTextProperty(prop)) visit(control, prop, controlPath + "->" + prop->Name);
        }
        walkTextProperties(controlPath, control, visit);
    }
}

AnsiString readTextProperty(TControl* control, const TPropInfo* prop) {
    // A null string list reads as an empty text; lines "a" and "b" give "a\r\nb", with no trailing
    // break.
    if (!isStringsProperty(prop)) return GetStrProp(control, prop);
    TStrings* strings = stringsOf(control, prop);
    AnsiString text;
    if (!strings) return text;
    for (int i = 0; i < strings->Count(); ++i) {
        if (i > 0) text += "\r\n";
        text += strings->Strings(i);
    }
    return text;
}

void writeTextProperty(TControl* control, const TPropInfo* prop, const AnsiString& value) {
    if (!isStringsProperty(prop)) {
        SetStrProp(control, prop, value);
        return;
    }
    // When the property holds no string list, nothing is set.
    if (TStrings* strings = stringsOf(control, prop)) strings->SetText(value);
}
