// The translation file reader (see Translation.h).
#include "tools/langscript/Translation.h"

#include <windows.h>

#include "vcl/Streams.h"

namespace {

// A statement's text record, before its "en" and "fr" lines.
TTranslatedText newText(const AnsiString& key, int line) {
    // Starts a record for a "text" or "standard" statement with both HasEnglish and HasFrench
    // false, so the en and fr lines that follow can each be taken once; Line is kept for later
    // messages about the statement.
    TTranslatedText text;
    text.Key = key;
    text.Line = line;
    return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Strips only spaces and tabs from both ends, so "\t en \"x\" " gives "en \"x\"", and an all-blank
// string gives an empty one.
AnsiString trimmed(const AnsiString& s) {
    size_t start = 0;
    size_t end = s.size();
    while (start < end && isBlank(s[start])) ++start;
    while (end > start && isBlank(s[end - 1])) --end;
    return s.substr(start, end - start);
}

// The first word of s, and in rest what follows it (trimmed).
AnsiString firstWord(const AnsiString& s, AnsiString& rest) {
    // The word ends at the first space or tab; with none, rest is empty, so "text  a b" gives
    // "text" with rest "a b".
    size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) ++end;
    rest = trimmed(s.substr(end));
    return s.substr(0, end);
}

// UTF-8 text as code page 1252; false, naming the first character that the
// code page lacks (or the malformed bytes), in problem.
bool toCodePage1252(const AnsiString& utf8, AnsiString& out, AnsiString& problem) {
    out.clear();
    // Returned early because MultiByteToWideChar returns 0 for zero-length input, which the next
    // check would report as invalid UTF-8.
    if (utf8.empty()) return true;
    const int size = static_cast<int>(utf8.size());
    // This first call only measures the length in UTF-16 units; MB_ERR_INVALID_CHARS makes
    // malformed bytes return 0 instead of being replaced.
    int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (wide <= 0) {
        problem = "the text is not valid UTF-8";
        return false;
    }
    std::vector<wchar_t> chars(wide);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, chars.data(), wide);
    // Each UTF-16 unit is converted on its own, so the problem names that unit's hex value, padded
    // to four digits.
    for (wchar_t c : chars) {
        char byte = 0;
        BOOL usedDefault = FALSE;
        // WC_NO_BEST_FIT_CHARS stops Windows from substituting a look-alike character, so
        // usedDefault flags every character that code page 1252 does not hold exactly.
        int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &c, 1, &byte, 1, nullptr, &usedDefault);
        if (n != 1 || usedDefault) {
            problem = Format("the character U+%s is not in code page 1252", IntToHex(static_cast<int>(c), 4));
            return false;
        }
        out += byte;
    }
    return true;
}

// The text between the first and the last double quote of s, escapes
// decoded; false with the reason in problem.
bool quotedText(const AnsiString& s, AnsiString& out, AnsiString& problem) {
    size_t open = s.find('"');
    size_t close = s.rfind('"');
    // The text must start the trimmed string, needs a second quote, and may be followed only by
    // blanks; with no quote at all open is npos, which fails before close + 1 is used. Inner
    // quotes need no escape: "a"b" gives a"b.
    if (open != 0 || close == open || trimmed(s.substr(close + 1)) != "") {
        problem = "a text between double quotes expected";
        return false;
    }
    out.clear();
    for (size_t i = open + 1; i < close; ++i) {
        char c = s[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash just before the closing quote, as in "a\", is an error rather than an
        // escaped quote.
        if (++i >= close) {
            problem = "a backslash ends the text";
            return false;
        }
        switch (s[i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                problem = Format("unknown escape \\%s", AnsiString(1, s[i]));
                return false;
        }
    }
    return true;
}

}  // namespace

TTranslation ReadTranslation(const AnsiString& fileName, std::vector<AnsiString>& errors) {
    TTranslation t;
    AnsiString content;
    {
        // The stream lives only in this block, so the file is closed before parsing starts.
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        TStringStream text;
        text.CopyFrom(&file, 0);
        content = text.DataString();
    }
    // A UTF-8 byte order mark is dropped so that the first statement's word compares equal.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);

    bool languageSeen[2] = {false, false};
    TTranslatedText* current = nullptr;  // the text or standard string being read
    size_t pos = 0;
    // The <= bound still reads a last line without a newline; a final newline adds one empty line,
    // which is skipped. Blank and comment lines are counted too, so messages name the file's own
    // line numbers.
    for (int lineNo = 1; pos <= content.size(); ++lineNo) {
        size_t end = content.find('\n', pos);
        if (end == AnsiString::npos) end = content.size();
        AnsiString line = content.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;

        // Errors are only recorded, so reading continues and every mistake in the file is
        // reported.
        auto fail = [&](const AnsiString& what) { errors.push_back(Format("line %d: %s", lineNo, what)); };
        AnsiString rest;
        AnsiString word = firstWord(line, rest);
        if (word == "language") {
            AnsiString codeAndName;
            AnsiString index = firstWord(rest, codeAndName);
            AnsiString nameText;
            AnsiString code = firstWord(codeAndName, nameText);
            AnsiString name;
            AnsiString problem;
            int i = StrToIntDef(index, -1);
            // StrToIntDef gives -1 for a non-number, so a bad index fails here; a second
            // "language" line with the same index overwrites the first without an error.
            if ((i != 0 && i != 1) || code.empty())
                fail("language <0 or 1> <code> \"<name>\" expected");
            else if (!quotedText(nameText, name, problem) || !toCodePage1252(name, t.Names[i], problem))
                fail(Format("language %d: %s", i, problem));
            else {
                t.Codes[i] = code;
                languageSeen[i] = true;
            }
            // Clearing current makes an en or fr line after this statement an error.
            current = nullptr;
        } else if (word == "leave-out") {
            if (rest.empty()) fail("leave-out names a key");
            t.LeftOut.push_back(rest);
            current = nullptr;
        } else if (word == "text") {
            if (rest.empty()) fail("text names a key");
            t.Texts.push_back(newText(rest, lineNo));
            // current points into Texts; it stays valid because only this branch grows Texts, and
            // it reassigns current at the same time.
            current = &t.Texts.back();
        } else if (word == "standard") {
            int n = StrToIntDef(rest, -1);
            if (n < 0) {
                fail("standard <number> expected");
                current = nullptr;
            } else if (t.Standards.count(n)) {
                fail(Format("standard %d appears twice", n));
                current = nullptr;
            } else {
                // Inserting into a map moves no other element; after a duplicate number current is
                // null, so that statement's en and fr lines are reported too.
                current = &(t.Standards[n] = newText("standard " + IntToStr(n), lineNo));
            }
        } else if (word == "en" || word == "fr") {
            if (!current) {
                fail(Format("\"%s\" belongs under a text or standard statement", word));
                continue;
            }
            AnsiString text;
            AnsiString problem;
            AnsiString& target = word == "en" ? current->English : current->French;
            bool& has = word == "en" ? current->HasEnglish : current->HasFrench;
            // A second en or fr line is refused; when quoting or conversion fails, has stays false
            // and the field may keep partly converted text.
            if (has)
                fail(Format("%s: a second %s text", current->Key, word));
            else if (!quotedText(rest, text, problem) || !toCodePage1252(text, target, problem))
                fail(Format("%s: %s", current->Key, problem));
            else
                has = true;
        } else {
            fail(Format("unknown statement \"%s\"", word));
        }
    }
    // Both languages must have been named somewhere in the file; this is checked only after every
    // line has been read.
    for (int i = 0; i < 2; ++i)
        if (!languageSeen[i]) errors.push_back(Format("language %d is not named", i));
    return t;
}
