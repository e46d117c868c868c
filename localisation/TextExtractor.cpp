// The text extractor and the resource-script writer (see TextExtractor.h).
#include "localisation/TextExtractor.h"

#include "localisation/LanguageLibrary.h"
#include "localisation/LanguageLibraryLayout.h"
#include "localisation/TextProperties.h"
#include "vcl/DesignForms.h"

namespace {

using namespace language_library;

// The class a control was designed as: a form held in design state names
// the class it stands for.
AnsiString designedClassName(TControl* control) {
    // A form held in design state reports the class it stands for rather than its own design-time
    // class, so the resource data names the class the form was designed as.
    if (auto* form = dynamic_cast<TDesignForm*>(control)) return form->DesignedClassName();
    return control->ClassName();
}

// A second character of ':' ("C:\x", "C:x") or a leading slash or backslash counts as absolute;
// anything else is joined to a folder.
bool isAbsolutePath(const AnsiString& name) {
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

// Plain concatenation, so folder must already end in a separator; callers pass ExtractFilePath
// results, which do.
AnsiString expandAgainst(const AnsiString& folder, const AnsiString& name) {
    return ExpandFileName(isAbsolutePath(name) ? name : folder + name);
}

// The text after prefix up to the next occurrence of terminator, in the
// first line (or every line, with all) that holds prefix.
std::vector<AnsiString> quotedNames(TStrings* lines, const AnsiString& prefix, const AnsiString& terminator,
                                    bool all) {
    std::vector<AnsiString> names;
    for (int i = 0; i < lines->Count(); ++i) {
        AnsiString line = lines->Strings(i);
        size_t at = line.find(prefix);
        if (at == AnsiString::npos) continue;
        size_t start = at + prefix.size();
        size_t end = line.find(terminator, start);
        // Without a terminator the rest of the line is taken; for example, prefix USEUNIT(" on the
        // line USEUNIT("Main.cpp"); yields Main.cpp.
        names.push_back(line.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
        if (!all) break;
    }
    return names;
}

// Replaces the first tagged literal of every line; answers how many lines
// changed.
int replaceTaggedLiterals(TStrings* lines, const AnsiString& globalName, TStrings* standardTexts) {
    // The tag includes the opening quote, so only literals that begin with ZEML> are caught, and
    // the tag itself is left out of the stored text.
    const AnsiString tag = "\"ZEML>";
    int replaced = 0;
    for (int i = 0; i < lines->Count(); ++i) {
        AnsiString line = lines->Strings(i);
        size_t at = line.find(tag);
        if (at == AnsiString::npos) continue;
        size_t start = at + tag.size();
        // C's escapes: a backslash takes the next character with it, so
        // neither \" nor the quote after \\ is mistaken.
        size_t end = start;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        if (end > line.size()) end = line.size();
        AnsiString literal = line.substr(start, end - start);
        // The closing quote is dropped; an unterminated literal leaves nothing after it.
        AnsiString after = end < line.size() ? line.substr(end + 1) : AnsiString();
        // The index is the count before the Add below, so the third tagged literal found gets 2,
        // matching its position in standardTexts and its place from C on in each text area.
        int n = standardTexts->Count();
        // The literal goes in still escaped as written, as the default text, so the rewritten call
        // compiles to the same text when the library lacks that string.
        lines->SetStrings(i, line.substr(0, at) +
                                 Format("/*CALL LOCALIZER*/%s->getStdResource(%d,", globalName, n) + "\"" +
                                 literal + "\")/*LOCALIZER CALL*/" + after);
        standardTexts->Add(literal);
        ++replaced;
    }
    return replaced;
}

}  // namespace

std::unique_ptr<CResourceList> collectApplicationTexts(TComponent* application) {
    auto list = std::make_unique<CResourceList>();
    collectTexts(application->Name(), *list, application);
    return list;
}

void collectTexts(const AnsiString& path, CResourceList& list, TComponent* component) {
    // Texts are escaped for the script on the way in, and empty ones produce no entry, so they get
    // no key.
    walkTextProperties(path, component, [&](TControl* control, const TPropInfo* prop, const AnsiString& key) {
        AnsiString text = escapeText(readTextProperty(control, prop));
        if (!text.empty())
            list.push_back(std::make_unique<CResourceData>(key, designedClassName(control), text));
    });
}

void clearResourceList(CResourceList& list) { list.clear(); }

void writeResourceScript(const CResourceList& texts, TStrings* standardTexts, const AnsiString& fileName,
                         int languageCount) {
    // Entry k's key goes to WrittenFirstKey + k and its text to areaStart(i) + k, so list order
    // ties each key to its texts.
    const int c = static_cast<int>(texts.size());
    const int s = standardTexts ? standardTexts->Count() : 0;
    // With c = 30, language 0's area starts at 1000 and language 1's at 1000 + 30 + 1000 = 2030,
    // its standard strings starting at 2060.
    auto areaStart = [c](int language) { return writtenAreaStart(language, c); };
    AnsiString out;
    auto line = [&out](const AnsiString& text) { out += text + "\r\n"; };
    auto descriptor = [](int language, DescriptorSlot slot) {
        return static_cast<int>(descriptorId(WrittenDescriptorStart, language, slot));
    };

    line("// Multi localized resource table");
    line("STRINGTABLE");
    line("{");
    line("\t// Header area");
    line(Format("\t%d,\t\"%d\"\t// Langages availables", LanguageCountId, languageCount));
    line(Format("\t%d,\t\"0\"\t// Default language index", DefaultLanguageId));
    line(Format("\t%d,\t\"0\"\t// Standard resources", StandardCountId));
    line(Format("\t%d,\t\"%d\"\t// \"Component\" resources", ComponentCountId, c));
    line(Format("\t%d,\t\"%d\"\t// Start index for language descriptor", DescriptorStartId,
                WrittenDescriptorStart));
    line(Format("\t%d,\t\"%d\"\t// Start index for component descriptor", FirstKeyId, WrittenFirstKey));
    line("");
    line("");
    line("\t// Language descriptor area");
    for (int i = 0; i < languageCount; ++i) {
        // Placeholder codes and names numbered from 1, while the comment lines below number
        // languages from 0.
        line(Format("\t%d,\t\"code%d\"", descriptor(i, CodeSlot), i + 1));
        line(Format("\t%d,\t\"lib%d\"", descriptor(i, NameSlot), i + 1));
        line(Format("\t%d,\t\"%d\"", descriptor(i, AreaStartSlot), areaStart(i)));
        line("");
    }
    line("");
    line("");
    line("\t// Component descriptor area");
    for (int k = 0; k < c; ++k) line(Format("\t%d,\t\"%s\"", WrittenFirstKey + k, texts[k]->key));
    line("");
    line("");
    line("\t// Langages specific areas");
    for (int i = 0; i < languageCount; ++i) {
        line(Format("\t// Langages %d specific ", i));
        line(Format("\t// Langages %d components ", i));
        // Every language's area gets the same design-time texts, ready to be translated in the
        // script.
        for (int k = 0; k < c; ++k) line(Format("\t%d\t\"%s\"", areaStart(i) + k, texts[k]->text));
        line(Format("\t// Langages %d standard resources ", i));
        for (int j = 0; j < s; ++j)
            line(Format("\t%d\t\"%s\"", areaStart(i) + c + j, standardTexts->Strings(j)));
        line("");
    }
    line("}");

    // fmCreate creates the file or empties an existing one before the whole script is written in
    // one buffer.
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(out.data(), static_cast<int>(out.size()));
}

// standardTexts is emptied first, even when -1 is returned for a project without a main source or
// with one that does not exist.
int scanProjectSources(const AnsiString& projectFile, const AnsiString& globalName, TStrings* standardTexts) {
    standardTexts->Clear();
    TStringList project;
    project.LoadFromFile(projectFile);
    std::vector<AnsiString> main = quotedNames(&project, "<MAINSOURCE value=\"", "\"/>", false);
    if (main.empty() || main[0].empty()) return -1;
    AnsiString mainSource = expandAgainst(ExtractFilePath(ExpandFileName(projectFile)), main[0]);
    if (!FileExists(mainSource)) return -1;

    TStringList mainLines;
    mainLines.LoadFromFile(mainSource);
    AnsiString mainFolder = ExtractFilePath(mainSource);
    std::vector<AnsiString> files;
    // All USEUNIT files are listed before USEFORM files, which fixes the order in which standard
    // strings are numbered.
    for (const char* macro : {"USEUNIT(\"", "USEFORM(\""}) {
        for (const AnsiString& name : quotedNames(&mainLines, macro, "\"", true)) {
            AnsiString file = expandAgainst(mainFolder, name);
            AnsiString ext = UpperCase(ExtractFileExt(file));
            if (ext == ".CPP" || ext == ".C") files.push_back(file);
        }
    }
    for (const AnsiString& file : files) {
        TStringList lines;
        lines.LoadFromFile(file);
        // Numbering runs on across files through the shared list; a changed file is saved beside
        // the original with .ZEML appended, and the source itself is left as it was.
        if (replaceTaggedLiterals(&lines, globalName, standardTexts) > 0) lines.SaveToFile(file + ".ZEML");
    }
    return 0;
}
