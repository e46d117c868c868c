// IniFiles: TIniFile over the Win32 profile functions
// (GetPrivateProfileStringA / WritePrivateProfileStringA). The readers raise
// only the class library's exceptions (EOutOfMemory when memory runs out).
#pragma once

#include "vcl/Lists.h"
#include "vcl/SysUtils.h"

class TIniFile : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // A name with a folder part (relative or absolute) is made a full path
    // with ExpandFileName, because the profile functions resolve every
    // relative name against the Windows folder. A bare file name without any
    // folder ("TavrinLog.ini") is kept as it is: the profile functions place
    // it in the Windows folder, as the profile API does.
    explicit TIniFile(const AnsiString& fileName);
    ~TIniFile() override = default;

    const AnsiString& FileName() const { return fileName_; }

    // Values are read with a buffer of 2048 characters.
    AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) const;
    // Every write that the system refuses raises EIniFileException
    // "Unable to write to <file name>".
    void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
    // Decimal, or hexadecimal after "$" or "0x"; a value that is not an
    // integer (or a missing key) gives def.
    int ReadInteger(const AnsiString& section, const AnsiString& ident, int def) const;
    void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
    // An integer value; non-zero is true. Written as "1" or "0".
    bool ReadBool(const AnsiString& section, const AnsiString& ident, bool def) const;
    void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
    // FloatToStr / StrToFloat form (FormatSettings.DecimalSeparator).
    double ReadFloat(const AnsiString& section, const AnsiString& ident, double def) const;
    void WriteFloat(const AnsiString& section, const AnsiString& ident, double value);

    // The keys of a section, the section names, and "key=value" lines; the
    // lists are cleared first.
    void ReadSection(const AnsiString& section, TStrings* strings) const;
    void ReadSections(TStrings* strings) const;
    void ReadSectionValues(const AnsiString& section, TStrings* strings) const;
    bool SectionExists(const AnsiString& section) const;
    bool ValueExists(const AnsiString& section, const AnsiString& ident) const;

    // EraseSection raises EIniFileException when refused; DeleteKey does not
    // (a missing key is no error).
    void EraseSection(const AnsiString& section);
    void DeleteKey(const AnsiString& section, const AnsiString& ident);
    // Flushes the system's profile cache to disk.
    void UpdateFile();

private:
    AnsiString fileName_;
};
