// langscript --translation FILE --output SCRIPT FORM...
//
// Writes the finished resource script of a language library with two
// languages, English (0, the default) and French (1):
//   1. reads the forms (the build's copies, pictures inlined) in design
//      state, as a form designer holds them, and collects their texts;
//   2. drops the keys that the translation file leaves out, and writes the
//      script with the English standard texts of the translation file;
//   3. finishes it as a translator would: the language codes and names in
//      place of the placeholders, the true number of standard strings, and
//      language 1's texts replaced by their French texts, matched by key.
// The script is 8-bit text in code page 1252. It fails, naming the key, when
// a form text has no French text, when the English text that a French text
// was made for is no longer the form's, when a text holds a backslash (the
// resource compiler and the reader each decode escapes, so none survives)
// and when a text or key is longer than the 254 characters the reader
// takes. No window is made: the build runs it without a display.
#include <windows.h>

#include <cstdio>
#include <map>

#include "localisation/LanguageLibrary.h"
#include "localisation/LanguageLibraryLayout.h"
#include "localisation/TextExtractor.h"
#include "localisation/TextProperties.h"
#include "tools/langscript/Translation.h"
#include "vcl/DesignForms.h"

using namespace language_library;

namespace {

const int maxTextLength = 254;

struct TOptions {
    AnsiString Translation;
    AnsiString Output;
    std::vector<AnsiString> Forms;
};

bool parseArguments(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        AnsiString arg = argv[i];
        if (arg == "--translation" && i + 1 < argc)
            options.Translation = argv[++i];
        else if (arg == "--output" && i + 1 < argc)
            options.Output = argv[++i];
        else if (arg.compare(0, 2, "--") == 0)
            return false;
        else
            options.Forms.push_back(arg);
    }
    return !options.Translation.empty() && !options.Output.empty() && !options.Forms.empty();
}

// One line of the script's string table: "\t<id>[,]\t\"<text>\"<rest>".
struct TScriptEntry {
    int Id = 0;
    bool Comma = false;
    AnsiString Text;  // as written, escaped
    AnsiString Rest;  // after the closing quote (a comment)
};

bool parseEntry(const AnsiString& line, TScriptEntry& entry) {
    size_t i = 0;
    if (line.empty() || line[i++] != '\t') return false;
    size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits) return false;
    entry.Id = StrToInt(line.substr(digits, i - digits));
    entry.Comma = i < line.size() && line[i] == ',';
    if (entry.Comma) ++i;
    if (line.compare(i, 2, "\t\"") != 0) return false;
    size_t start = i + 2;
    size_t end = start;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    if (end >= line.size()) return false;
    entry.Text = line.substr(start, end - start);
    entry.Rest = line.substr(end + 1);
    return true;
}

AnsiString formatEntry(const TScriptEntry& entry) {
    return Format("\t%d%s\t\"%s\"%s", entry.Id, AnsiString(entry.Comma ? "," : ""), entry.Text, entry.Rest);
}

const TTranslatedText* findText(const TTranslation& translation, const AnsiString& key) {
    for (const TTranslatedText& text : translation.Texts)
        if (SameText(text.Key, key)) return &text;
    return nullptr;
}

bool leftOut(const TTranslation& translation, const AnsiString& key) {
    for (const AnsiString& k : translation.LeftOut)
        if (SameText(k, key)) return true;
    return false;
}

// What a text of the library must be: no backslash, at most 254 characters.
void checkText(const AnsiString& key, const char* what, const AnsiString& text,
               std::vector<AnsiString>& errors) {
    if (text.find('\\') != AnsiString::npos)
        errors.push_back(Format("%s: the %s text holds a backslash, which the library cannot carry", key,
                                AnsiString(what)));
    if (static_cast<int>(text.size()) > maxTextLength)
        errors.push_back(Format("%s: the %s text has %d characters, more than the %d the reader takes", key,
                                AnsiString(what), static_cast<int>(text.size()), maxTextLength));
}

// Steps 1 and 2, with the checks: the records that go into the script.
void collect(const TOptions& options, const TTranslation& translation, CResourceList& records,
             std::vector<AnsiString>& errors) {
    for (const AnsiString& form : options.Forms) CreateDesignFormFromFile(form);
    std::unique_ptr<CResourceList> collected = collectApplicationTexts(Application);
    // The designed values themselves, for the checks: the escaped form of a
    // text cannot tell its own backslashes from the escapes.
    std::map<AnsiString, AnsiString> designed;
    walkTextProperties(Application->Name(), Application,
                       [&](TControl* control, const TPropInfo* prop, const AnsiString& key) {
                           designed[UpperCase(key)] = readTextProperty(control, prop);
                       });

    // A text the program writes at run time is often empty as designed, so
    // it has no record; leaving it out still keeps a later design value out.
    for (const AnsiString& key : translation.LeftOut) {
        if (!designed.count(UpperCase(key)))
            errors.push_back(Format("%s: left out, but no form has this text", key));
        if (findText(translation, key)) errors.push_back(Format("%s: left out and translated both", key));
    }
    for (auto& record : *collected) {
        if (leftOut(translation, record->key)) continue;
        const AnsiString& key = record->key;
        if (static_cast<int>(key.size()) > maxTextLength)
            errors.push_back(Format("%s: the key is longer than %d characters", key, maxTextLength));
        checkText(key, "designed", designed[UpperCase(key)], errors);
        const TTranslatedText* text = findText(translation, key);
        if (!text || !text->HasFrench || text->French.empty()) {
            errors.push_back(Format("%s: no French text for \"%s\"", key, record->text));
            continue;
        }
        if (!text->HasEnglish || escapeText(text->English) != record->text)
            errors.push_back(
                Format("%s: the French text was made for the English \"%s\", but the form now says \"%s\"",
                       key, escapeText(text->English), record->text));
        checkText(key, "French", text->French, errors);
        records.push_back(std::move(record));
    }
    for (const TTranslatedText& text : translation.Texts) {
        bool found = false;
        for (const auto& r : *collected) found = found || (r && SameText(r->key, text.Key));
        for (const auto& r : records) found = found || SameText(r->key, text.Key);
        if (!found && !leftOut(translation, text.Key))
            errors.push_back(
                Format("%s: translated, but no form has this text (line %d)", text.Key, text.Line));
    }
    int expected = 0;
    for (const auto& [n, text] : translation.Standards) {
        if (n != expected++) {
            errors.push_back(Format("standard %d: the standard strings are not numbered 0, 1, 2, ...", n));
            break;
        }
        if (!text.HasEnglish || text.English.empty())
            errors.push_back(Format("%s: no English text", text.Key));
        if (!text.HasFrench || text.French.empty()) errors.push_back(Format("%s: no French text", text.Key));
        checkText(text.Key, "English", text.English, errors);
        checkText(text.Key, "French", text.French, errors);
    }
}

// Step 3: the translator's edits of the written script.
void finish(const AnsiString& script, const TTranslation& translation, const CResourceList& records) {
    TStringList lines;
    lines.LoadFromFile(script);
    const int c = static_cast<int>(records.size());
    const int s = static_cast<int>(translation.Standards.size());
    int frenchArea = -1;
    std::map<int, AnsiString> keys;  // by id
    for (int i = 0; i < lines.Count(); ++i) {
        TScriptEntry e;
        if (!parseEntry(lines.Strings(i), e) || !e.Comma) continue;
        if (e.Id == descriptorId(WrittenDescriptorStart, 1, AreaStartSlot)) frenchArea = StrToInt(e.Text);
        if (e.Id >= WrittenFirstKey) keys[e.Id - WrittenFirstKey] = e.Text;
    }
    if (frenchArea < 0) throw Exception("the script has no area for language 1");
    std::vector<AnsiString> standards;
    for (const auto& [n, text] : translation.Standards) standards.push_back(text.French);

    for (int i = 0; i < lines.Count(); ++i) {
        TScriptEntry e;
        if (!parseEntry(lines.Strings(i), e)) continue;
        if (e.Comma) {
            if (e.Id == StandardCountId) e.Text = IntToStr(s);
            for (int language = 0; language < 2; ++language) {
                if (e.Id == descriptorId(WrittenDescriptorStart, language, CodeSlot))
                    e.Text = translation.Codes[language];
                if (e.Id == descriptorId(WrittenDescriptorStart, language, NameSlot))
                    e.Text = escapeText(translation.Names[language]);
            }
        } else if (e.Id >= frenchArea && e.Id < frenchArea + c) {
            const TTranslatedText* text = findText(translation, keys[e.Id - frenchArea]);
            if (!text) throw Exception(Format("%s: no French text", keys[e.Id - frenchArea]));
            e.Text = escapeText(text->French);
        } else if (e.Id >= frenchArea + c && e.Id < frenchArea + c + s) {
            e.Text = escapeText(standards[e.Id - frenchArea - c]);
        } else {
            continue;
        }
        lines.SetStrings(i, formatEntry(e));
    }
    lines.SaveToFile(script);
}

int run(const TOptions& options) {
    std::vector<AnsiString> errors;
    TTranslation translation = ReadTranslation(options.Translation, errors);
    CResourceList records;
    if (errors.empty()) collect(options, translation, records, errors);
    if (!errors.empty()) {
        for (const AnsiString& e : errors)
            std::fprintf(stderr, "langscript: %s: %s\n", options.Translation.c_str(), e.c_str());
        return 1;
    }
    TStringList standards;
    for (const auto& [n, text] : translation.Standards) standards.Add(escapeText(text.English));
    writeResourceScript(records, &standards, options.Output, 2);
    finish(options.Output, translation, records);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: langscript --translation FILE --output SCRIPT FORM...\n");
        return 2;
    }
    int result = 1;
    try {
        result = run(options);
    } catch (const Exception& e) {
        std::fprintf(stderr, "langscript: %s\n", e.Message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "langscript: %s\n", e.what());
    }
    // A build that failed here must run the tool again, not take a
    // half-written script for a finished one.
    if (result != 0) DeleteFile(options.Output);
    return result;
}
