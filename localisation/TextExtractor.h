// TextExtractor: the design-time side of localisation. It collects the
// designed texts of every form's controls, turns the literals of a
// project's sources that are tagged for translation into numbered
// standard-string calls, and writes the resource script of a language
// library: a string table with the layout the reader expects
// (LanguageLibrary.h), holding the same texts in every language area, for a
// translator to finish.
//
// The script, for L languages, C component texts and S standard texts:
// ids 0 to 5 the header (L, default language 0, "0" standard strings, C,
// 100 and 500), 100 + 3i the code, name and area start A(i) of language i
// with A(i) = 1000 + i (C + 1000), 500 + k the key of component text k, and
// A(i) + k its text in language i, followed by the standard texts at
// A(i) + C + j. The codes and names are the placeholders "code1", "lib1",
// "code2", "lib2", ... Lines end with carriage return and line feed.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Classes.h"

// One collected text.
class CResourceData {
public:
    CResourceData(const AnsiString& aKey, const AnsiString& aClassName, const AnsiString& aText)
        : key(aKey), className(aClassName), text(aText) {}

    AnsiString key;        // path and property joined with "->"
    AnsiString className;  // the control's class; collected, not written
    AnsiString text;       // the property's value after escapeText
};

using CResourceList = std::vector<std::unique_ptr<CResourceData>>;

// The texts of every form that application owns, in the walk's order.
std::unique_ptr<CResourceList> collectApplicationTexts(TComponent* application);
// Adds the texts of everything component owns to list, path being
// component's own path (TextProperties.h describes the walk). A text whose
// escaped value is empty gives no record; a string list gives its lines
// joined with carriage return and line feed.
void collectTexts(const AnsiString& path, CResourceList& list, TComponent* component);
// Frees every record and empties the list.
void clearResourceList(CResourceList& list);

// Creates or truncates fileName and writes the script of languageCount
// languages. EFCreateError when it cannot be created, EWriteError when it
// cannot be written whole.
void writeResourceScript(const CResourceList& texts, TStrings* standardTexts, const AnsiString& fileName,
                         int languageCount);

// Reads the project file's main source (<MAINSOURCE value="..."/>) and the
// units and forms it names (USEUNIT("...") first, then USEFORM("..."), each
// in line order; .cpp and .c files only). In each of them the first literal
// of a line tagged for translation ("ZEML>text") becomes a call
// <globalName>->getStdResource(n, "text") asking for standard string n
// with the literal as its default, and the literal becomes standard text n
// of standardTexts, counted over all files. The literal is C source text,
// already escaped: it ends at the first double quote that C's escape rules
// leave unescaped and goes into both places unchanged. A file with a
// replacement is saved beside itself as <name>.ZEML; the file itself is not
// touched. 0, or -1 with standardTexts empty when the main source is not
// found. Files that cannot be read or written raise the class library's
// file exceptions.
int scanProjectSources(const AnsiString& projectFile, const AnsiString& globalName, TStrings* standardTexts);
