// IniFiles: the settings file's text in memory (TIniText: its lines, grouped
// in sections, with an index of the sections and keys) and TIniFile over it.
#include "vcl/IniFiles.h"

#include <windows.h>

#include <string>
#include <unordered_map>

#include "vcl/SafeSave.h"

const TClassInfo TIniFile::ClassInfo{"TIniFile", &TObject::ClassInfo};

namespace {

[[noreturn]] void writeError(const AnsiString& fileName) {
    throw EIniFileException(Format("Unable to write to %s", fileName));
}

// The profile functions' blanks around names and values: white space and
// the end-of-file mark.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A'; }

AnsiString trimBlanks(const AnsiString& s) {
    size_t first = 0, last = s.size();
    while (first < last && isBlank(s[first])) ++first;
    while (last > first && isBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

// Names are found without regard to case or to blanks around them.
AnsiString lookupName(const AnsiString& name) { return AnsiUpperCase(trimBlanks(name)); }

bool breaksLines(const AnsiString& s) { return s.find_first_of("\r\n") != AnsiString::npos; }

// A key that reads back as the same key: not a comment, a section header or
// a line without a key.
bool isWritableKey(const AnsiString& key) {
    const AnsiString name = trimBlanks(key);
    return !name.empty() && name[0] != ';' && name[0] != '[' && name.find('=') == AnsiString::npos &&
           !breaksLines(name);
}

const char Utf8Mark[] = "\xEF\xBB\xBF";
const char Utf16Mark[] = "\xFF\xFE";
const char Utf16BigEndianMark[] = "\xFE\xFF";

// Text of the ANSI code page in UTF-16.
std::wstring widen(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), &wide[0], n);
    return wide;
}

// UTF-16 text in the ANSI code page; what it cannot hold becomes "?".
std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), &ansi[0], n, nullptr, nullptr);
    return ansi;
}

// The UTF-16 units of bytes (an odd last byte is dropped), in the given
// byte order.
std::wstring utf16Units(const std::string& bytes, bool bigEndian) {
    std::wstring units(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(bytes[2 * i]);
        const unsigned char b = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return units;
}

std::string utf16Bytes(const std::wstring& units, bool bigEndian) {
    std::string bytes(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const unsigned u = static_cast<unsigned>(units[i]) & 0xFFFF;
        bytes[2 * i] = static_cast<char>(bigEndian ? u >> 8 : u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(bigEndian ? u & 0xFF : u >> 8);
    }
    return bytes;
}

}  // namespace

// One line of the file, without its line break.
struct TIniLine {
    AnsiString text;   // as it stands in the file (in the ANSI code page)
    AnsiString key;    // the key's name without blanks; "" on a line that holds no key
    AnsiString value;  // the text after "=", blanks and all
    // A line read from a UTF-16 file, as it stands there: what the ANSI
    // code page cannot hold is kept here. Empty on a line a write made.
    std::wstring wide;
};

struct TIniSection {
    AnsiString name;                              // without the brackets and blanks
    std::vector<TIniLine> lines;                  // the header first (the nameless section has none)
    std::unordered_map<AnsiString, size_t> keys;  // the line of each key's first entry

    void indexKeys() {
        keys.clear();
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].key.empty()) keys.emplace(lookupName(lines[i].key), i);
    }
};

// The file's lines, every one kept as it is unless a write changes it.
// Sections and keys are found by their first entry, as the profile
// functions find them.
class TIniText {
public:
    // sections_[0] holds the lines before the first section header.
    TIniText() : sections_(1) {}

    void Parse(std::string bytes) {
        if (bytes.compare(0, 2, Utf16Mark) == 0 || bytes.compare(0, 2, Utf16BigEndianMark) == 0) {
            utf16_ = true;
            bigEndian_ = bytes.compare(0, 2, Utf16BigEndianMark) == 0;
            forEachLine(utf16Units(bytes.substr(2), bigEndian_),
                        [&](const std::wstring& line) { addLine(narrow(line), line); });
        } else {
            if (bytes.compare(0, 3, Utf8Mark) == 0) {
                mark_ = Utf8Mark;
                bytes.erase(0, 3);
            }
            forEachLine(bytes, [&](const std::string& line) { addLine(line, std::wstring()); });
        }
        for (TIniSection& section : sections_) section.indexKeys();
        indexSections();
    }

    // The whole file, every line ended by CR LF, in the file's encoding; a
    // line of a UTF-16 file that no write changed is given back as it was.
    std::string Bytes() const {
        if (!utf16_) {
            std::string text;
            for (const TIniSection& section : sections_)
                for (const TIniLine& line : section.lines) text.append(line.text).append("\r\n");
            return mark_ + text;
        }
        std::wstring text;
        for (const TIniSection& section : sections_)
            for (const TIniLine& line : section.lines)
                text.append(line.wide.empty() ? widen(line.text) : line.wide).append(L"\r\n");
        return (bigEndian_ ? Utf16BigEndianMark : Utf16Mark) + utf16Bytes(text, bigEndian_);
    }

    const TIniSection* Section(const AnsiString& name) const {
        const auto found = sections_by_name_.find(lookupName(name));
        return found == sections_by_name_.end() ? nullptr : &sections_[found->second];
    }

    const std::vector<TIniSection>& Sections() const { return sections_; }

    const TIniLine* Find(const AnsiString& section, const AnsiString& key) const {
        const TIniSection* found = Section(section);
        if (!found) return nullptr;
        const auto line = found->keys.find(lookupName(key));
        return line == found->keys.end() ? nullptr : &found->lines[line->second];
    }

    // A new key goes after the section's last line that is not blank, a new
    // section at the end of the file.
    void Write(const AnsiString& sectionName, const AnsiString& key, const AnsiString& value) {
        const AnsiString name = trimBlanks(key);
        TIniLine line{name + "=" + value, name, value, std::wstring()};
        auto found = sections_by_name_.find(lookupName(sectionName));
        if (found == sections_by_name_.end()) {
            const AnsiString title = trimBlanks(sectionName);
            sections_.push_back(
                TIniSection{title, {TIniLine{"[" + title + "]", "", "", std::wstring()}}, {}});
            found = sections_by_name_.emplace(lookupName(title), sections_.size() - 1).first;
        }
        TIniSection& section = sections_[found->second];
        const auto existing = section.keys.find(lookupName(name));
        if (existing != section.keys.end()) {
            section.lines[existing->second] = line;
            return;
        }
        size_t at = section.lines.size();
        while (at > 1 && trimBlanks(section.lines[at - 1].text).empty()) --at;
        section.lines.insert(section.lines.begin() + at, line);
        section.keys.emplace(lookupName(name), at);  // only blank lines moved down
    }

    void Delete(const AnsiString& sectionName, const AnsiString& key) {
        const auto found = sections_by_name_.find(lookupName(sectionName));
        if (found == sections_by_name_.end()) return;
        TIniSection& section = sections_[found->second];
        const auto line = section.keys.find(lookupName(key));
        if (line == section.keys.end()) return;
        section.lines.erase(section.lines.begin() + line->second);
        section.indexKeys();
    }

    void Erase(const AnsiString& sectionName) {
        const auto found = sections_by_name_.find(lookupName(sectionName));
        if (found == sections_by_name_.end()) return;
        sections_.erase(sections_.begin() + found->second);
        indexSections();
    }

private:
    // Calls add with every line of text, without its line break.
    template <typename Text, typename Add>
    static void forEachLine(const Text& text, Add&& add) {
        using Unit = typename Text::value_type;
        const Unit breaks[] = {Unit('\r'), Unit('\n'), Unit(0)};
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find_first_of(breaks, at);
            if (end == Text::npos) end = text.size();
            add(text.substr(at, end - at));
            at = end;
            if (at < text.size() && text[at] == Unit('\r')) ++at;
            if (at < text.size() && text[at] == Unit('\n')) ++at;
        }
    }

    void addLine(const AnsiString& text, const std::wstring& wide) {
        const AnsiString trimmed = trimBlanks(text);
        if (!trimmed.empty() && trimmed[0] == '[') {
            const size_t close = trimmed.rfind(']');
            if (close != AnsiString::npos) {
                sections_.push_back(TIniSection{
                    trimBlanks(trimmed.substr(1, close - 1)), {TIniLine{text, "", "", wide}}, {}});
                return;
            }
        }
        TIniLine line{text, "", "", wide};
        const size_t equals = trimmed.find('=');
        if (!trimmed.empty() && trimmed[0] != ';' && equals != AnsiString::npos) {
            line.key = trimBlanks(trimmed.substr(0, equals));
            line.value = trimmed.substr(equals + 1);
        }
        sections_.back().lines.push_back(line);
    }

    void indexSections() {
        sections_by_name_.clear();
        for (size_t i = 1; i < sections_.size(); ++i)
            sections_by_name_.emplace(lookupName(sections_[i].name), i);
    }

    bool utf16_ = false;      // saved as UTF-16 with its mark, as it was read
    bool bigEndian_ = false;  // that UTF-16 with the high byte first
    AnsiString mark_;         // a UTF-8 mark the file began with
    std::vector<TIniSection> sections_;
    std::unordered_map<AnsiString, size_t> sections_by_name_;  // the first section of each name
};

struct TIniEdit {
    enum TKind { Write, Delete, Erase } kind;
    AnsiString section, key, value;

    void ApplyTo(TIniText& text) const {
        switch (kind) {
            case Write:
                text.Write(section, key, value);
                break;
            case Delete:
                text.Delete(section, key);
                break;
            case Erase:
                text.Erase(section);
                break;
        }
    }
};

TIniFile::TIniFile(const AnsiString& fileName) : text_(std::make_unique<TIniText>()) {
    const bool bare = fileName.find_first_of("\\/:") == AnsiString::npos;
    fileName_ = bare ? fileName : ExpandFileName(fileName);
    path_ = fileName_;
    if (bare) {
        char windows[MAX_PATH + 1] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        path_ = IncludeTrailingBackslash(windows) + fileName;
    }
    CallTranslated([&] {
        std::string bytes;
        if (ReadFileSafely(path_, bytes) == 0) text_->Parse(bytes);
    });
}

TIniFile::~TIniFile() = default;

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& def) const {
    return CallTranslated([&] {
        const TIniLine* line = text_->Find(section, ident);
        if (!line) return def;
        AnsiString value = trimBlanks(line->value);
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        return value;
    });
}

void TIniFile::edit(const TIniEdit& change) {
    CallTranslated([&] {
        change.ApplyTo(*text_);
        edits_.push_back(change);
    });
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    if (breaksLines(section) || !isWritableKey(ident) || breaksLines(value)) writeError(fileName_);
    edit(TIniEdit{TIniEdit::Write, section, ident, value});
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int def) const {
    AnsiString s = ReadString(section, ident, "");
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
    return StrToIntDef(s, def);
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
    WriteString(section, ident, IntToStr(value));
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TIniFile::ReadFloat(const AnsiString& section, const AnsiString& ident, double def) const {
    AnsiString s = ReadString(section, ident, "");
    return StrToFloatDef(s, def);
}

void TIniFile::WriteFloat(const AnsiString& section, const AnsiString& ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

namespace {
// Replaces the contents of strings with what add adds.
template <typename F>
void replaceList(TStrings* strings, F&& add) {
    CallTranslated([&] {
        const TUpdateScope update(strings);
        strings->Clear();
        add();
    });
}
}  // namespace

void TIniFile::ReadSection(const AnsiString& section, TStrings* strings) const {
    replaceList(strings, [&] {
        if (const TIniSection* found = text_->Section(section))
            for (const TIniLine& line : found->lines)
                if (!line.key.empty()) strings->Add(line.key);
    });
}

void TIniFile::ReadSections(TStrings* strings) const {
    replaceList(strings, [&] {
        const std::vector<TIniSection>& sections = text_->Sections();
        for (size_t i = 1; i < sections.size(); ++i) strings->Add(sections[i].name);
    });
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) const {
    TStringList keys;
    ReadSection(section, &keys);
    replaceList(strings, [&] {
        for (int i = 0; i < keys.Count(); ++i) strings->Add(keys[i] + "=" + ReadString(section, keys[i], ""));
    });
}

bool TIniFile::SectionExists(const AnsiString& section) const {
    const TIniSection* found = text_->Section(section);
    return found && !found->keys.empty();
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) const {
    return text_->Find(section, ident) != nullptr;
}

void TIniFile::EraseSection(const AnsiString& section) { edit(TIniEdit{TIniEdit::Erase, section, "", ""}); }

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
    edit(TIniEdit{TIniEdit::Delete, section, ident, ""});
}

void TIniFile::UpdateFile() {
    if (edits_.empty()) return;
    CallTranslated([&] {
        std::string bytes;
        const DWORD error = ReadFileSafely(path_, bytes);
        if (error != 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            writeError(fileName_);
        auto text = std::make_unique<TIniText>();
        text->Parse(bytes);
        for (const TIniEdit& change : edits_) change.ApplyTo(*text);
        try {
            SaveFileSafely(path_, text->Bytes());
        } catch (const EInOutError&) {
            writeError(fileName_);
        }
        text_ = std::move(text);
        edits_.clear();
    });
}
