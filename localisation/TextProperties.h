// TextProperties: the walk over the translatable texts of the controls that
// the localisation component writes and the text extractor reads, so that
// both find the same properties under the same keys.
//
// The walk visits the components that a component owns, in its component
// order, and below each of them what that one owns. A control's path is its
// owner's path, "->" and its Name (its Name alone under an empty path);
// another component passes on its own Name alone as path. Of a control with
// a Name, every published property that is not an event is looked at in its
// class's order: a string property named "Caption", "Text" or "Hint", and a
// property of the type named "TStrings", is a text whose key is the
// control's path, "->" and the property's name. A control without a Name
// has no texts, but what it owns is walked with an empty step in the path
// ("frmMain->->lblInner").
#pragma once

#include <functional>

#include "vcl/Controls.h"

using TTextPropertyVisitor =
    std::function<void(TControl* control, const TPropInfo* prop, const AnsiString& key)>;

// Visits the texts of everything that component owns, path being
// component's own path.
void walkTextProperties(const AnsiString& path, TComponent* component, const TTextPropertyVisitor& visit);

// The text of a visited property: the string, or a string list's lines
// joined with carriage return and line feed.
AnsiString readTextProperty(TControl* control, const TPropInfo* prop);
// Sets a visited property: the string, or a string list's whole text (one
// line per line break).
void writeTextProperty(TControl* control, const TPropInfo* prop, const AnsiString& value);
