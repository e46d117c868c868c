#include "vcl/IniFiles.h"

#include <cstring>
#include <memory>
#include <vector>

const TClassInfo TIniFile::ClassInfo{"TIniFile", &TObject::ClassInfo};

namespace {
[[noreturn]] void writeError(const AnsiString& fileName) {
    throw EIniFileException(Format("Unable to write to %s", fileName));
}

// Replaces the contents of strings with a profile list (NUL-separated,
// double-NUL-terminated).
void replaceWithList(const std::vector<char>& list, TStrings* strings) {
    strings->BeginUpdate();
    try {
        strings->Clear();
        for (const char* p = list.data(); *p; p += strlen(p) + 1) strings->Add(p);
    } catch (...) {
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
}

// GetPrivateProfileStringA with a buffer grown until the list fits.
std::vector<char> readList(const char* section, const AnsiString& fileName) {
    DWORD size = 16384;
    while (true) {
        std::vector<char> buffer(size + 2, '\0');
        DWORD n = GetPrivateProfileStringA(section, nullptr, nullptr, buffer.data(), size, fileName.c_str());
        if (n < size - 2 || size >= (1u << 24)) {
            buffer[n] = '\0';
            buffer[n + 1] = '\0';
            return buffer;
        }
        size *= 4;
    }
}
}  // namespace

TIniFile::TIniFile(const AnsiString& fileName) {
    bool bare = fileName.find_first_of("\\/:") == AnsiString::npos;
    fileName_ = bare ? fileName : ExpandFileName(fileName);
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& def) const {
    char buffer[2048];
    DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), def.c_str(), buffer, sizeof buffer,
                                       fileName_.c_str());
    return CallTranslated([&] { return AnsiString(buffer, n); });
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), fileName_.c_str()))
        writeError(fileName_);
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

void TIniFile::ReadSection(const AnsiString& section, TStrings* strings) const {
    CallTranslated([&] { replaceWithList(readList(section.c_str(), fileName_), strings); });
}

void TIniFile::ReadSections(TStrings* strings) const {
    CallTranslated([&] { replaceWithList(readList(nullptr, fileName_), strings); });
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) const {
    TStringList keys;
    ReadSection(section, &keys);
    strings->BeginUpdate();
    try {
        strings->Clear();
        for (int i = 0; i < keys.Count(); ++i) strings->Add(keys[i] + "=" + ReadString(section, keys[i], ""));
    } catch (...) {
        strings->EndUpdate();
        std::rethrow_exception(TranslateException(std::current_exception()));
    }
    strings->EndUpdate();
}

bool TIniFile::SectionExists(const AnsiString& section) const {
    TStringList keys;
    ReadSection(section, &keys);
    return keys.Count() > 0;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) const {
    TStringList keys;
    ReadSection(section, &keys);
    return keys.IndexOf(ident) >= 0;
}

void TIniFile::EraseSection(const AnsiString& section) {
    if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str()))
        writeError(fileName_);
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
    WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, fileName_.c_str());
}

void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str()); }
