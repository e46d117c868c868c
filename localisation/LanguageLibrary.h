// The language-library reader (languages, component texts and numbered
// standard strings read from the library beside the program) and the
// escaping of texts for a resource script.
//
// A language library exports two caller-cleans entry points:
//   _DLLUpdate2(query, 0) -> int: 10 language count, 11 default language,
//       12 standard string count, 13 component text count C, 14 first key id S;
//   _DLLUpdate3(query, language) -> text or null: 20 code, 21 name,
//       22 first id A of the language's text area, as decimal text.
// Its string table holds key k at S + k, the text of component text k in
// language L at A(L) + k and standard string n at A(L) + C + n. Every text
// is read through a 255-character buffer, so at most 254 characters arrive.
#pragma once

#include <memory>

#include "vcl/System.h"

class TStringList;

class CLocalizedTextResources {
public:
    // Becomes ZEMLGlobal when there is none yet.
    CLocalizedTextResources();
    // Clears ZEMLGlobal when it is this instance, and unloads the library.
    ~CLocalizedTextResources();
    CLocalizedTextResources(const CLocalizedTextResources&) = delete;
    CLocalizedTextResources& operator=(const CLocalizedTextResources&) = delete;

    // Unloads the library loaded before (the module and its entry points are
    // shared by every instance), then loads fileName and reads its numbers.
    // A file that cannot be loaded or lacks _DLLUpdate2 leaves every number
    // at -1 and every answer at its default; so does a damaged library, one
    // that states more languages or component texts than the 16-bit string
    // ids or its own records hold (its last language or last key missing).
    // A default language outside the library's languages leaves the current
    // language at -1.
    void loadLanguageLibrary(const AnsiString& fileName);

    // False and no change unless 0 <= index < language count.
    bool setLanguage(int index);
    int getLanguage() const { return language_; }
    int getLanguageCount() const { return languageCount_; }
    // Empty without _DLLUpdate3.
    AnsiString getLanguageCode(int index) const;
    // "default" without _DLLUpdate3.
    AnsiString getLanguageName(int index) const;
    // Asked afresh; -1 without _DLLUpdate2 or when the keys of that many
    // texts would lie beyond the string ids.
    int getComponentCount() const;
    // 0 with key and text of component text k in the current language; -1
    // when either is missing or empty (key stays set when only the text is).
    int getComponentResource(int k, AnsiString& key, AnsiString& text) const;
    // Standard string n of the current language, not unescaped, or
    // defaultText when the library does not have it. Reads through one
    // process-wide buffer: not re-entrant.
    AnsiString getStdResource(int n, const AnsiString& defaultText) const;

private:
    // Created and freed with the reader; nothing else uses it.
    std::unique_ptr<TStringList> strings_;
    int language_ = -1;
    int languageCount_ = -1;
    int defaultLanguage_ = -1;
    int standardCount_ = -1;   // read, not used further
    int componentCount_ = -1;  // C as read at load time
    int firstKeyId_ = -1;      // S as read at load time
};

// The first instance constructed, through which program code reads standard
// strings; null when there is none.
extern CLocalizedTextResources* ZEMLGlobal;

// A text as it goes into a resource script: line feed, carriage return and
// tab become backslash n, r and t, and every double quote gets a backslash
// before it. Backslashes already there are not doubled.
AnsiString escapeText(const AnsiString& text);
// The reverse, for texts read from a library: backslash n, r, t and quote
// become line feed, carriage return, tab and quote, each kind until none is
// left (so a pair that a replacement forms is replaced too).
AnsiString unescapeText(const AnsiString& text);
