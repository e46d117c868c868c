// IniFiles: TIniFile, a settings file held in memory: read once, looked up
// and edited in memory, and saved whole by UpdateFile. The text is that of
// the system's profile files (sections in brackets, key=value lines, names
// without regard to case), so files written elsewhere read the same and
// files written here read the same elsewhere. The readers raise only the
// class library's exceptions (EOutOfMemory when memory runs out).
#pragma once

#include <memory>
#include <vector>

#include "vcl/Lists.h"
#include "vcl/SysUtils.h"

class TIniText;
struct TIniEdit;

class TIniFile : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // Reads the file; a missing or unreadable file reads as empty. A name
    // with a folder part (relative or absolute) is made a full path with
    // ExpandFileName. A bare file name without any folder ("TavrinLog.ini")
    // names a file in the Windows folder, as it does for the profile
    // functions; FileName keeps it bare.
    explicit TIniFile(const AnsiString& fileName);
    ~TIniFile() override;

    const AnsiString& FileName() const { return fileName_; }

    // The value as the profile functions give it: without surrounding
    // spaces and without one pair of enclosing quotes; whole at any length.
    AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) const;
    // The writes change the file in memory; UpdateFile saves them. A section
    // name with "]", a key with "=" or any name or value with a line break
    // would break the file's lines: EIniFileException "Unable to write to
    // <file name>".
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

    void EraseSection(const AnsiString& section);
    void DeleteKey(const AnsiString& section, const AnsiString& ident);
    // Saves the writes made since the last save: the file is read again (so
    // that what others changed meanwhile stays), the writes are made on it
    // in their order, and it is saved whole through SaveFileSafely. A file
    // that cannot be read or saved stays as it was, and EIniFileException
    // "Unable to write to <file name>" is raised; the writes are kept for
    // another try. Nothing is written when nothing was changed.
    void UpdateFile();

private:
    void edit(const TIniEdit& change);

    AnsiString fileName_;
    AnsiString path_;  // where the file is read and saved
    std::unique_ptr<TIniText> text_;
    std::vector<TIniEdit> edits_;  // since the last save
};
