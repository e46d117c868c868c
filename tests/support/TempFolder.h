// A temporary folder for one test: a new folder of its own under the
// system's temporary folder, removed with everything in it when the object
// goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/System.h"

// The bytes of a file; "" when it cannot be read.
std::string ReadFileText(const AnsiString& path);
// text of the ANSI code page in UTF-16.
std::wstring WideText(const AnsiString& text);
// A folder named outside the ANSI code page ("Тюнер") made in folder (with
// a final backslash); its path with a final backslash, empty when it cannot
// be made.
std::wstring MakeForeignFolder(const AnsiString& folder);

class TTempFolder {
public:
    // Made in base when given (a folder), else in the system's temporary
    // folder.
    explicit TTempFolder(const AnsiString& base = "");
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder, with a final backslash.
    const AnsiString& Path() const { return path_; }
    // The path of name (which may hold subfolders) inside the folder.
    AnsiString File(const AnsiString& name) const { return path_ + name; }
    // Writes bytes as the file name inside the folder (its subfolders must
    // exist) and answers its path; a file that cannot be written fails the
    // test.
    AnsiString Write(const AnsiString& name, const std::string& bytes) const;
    AnsiString Write(const AnsiString& name, const std::vector<uint8_t>& bytes) const;

private:
    AnsiString path_;
    bool made_ = false;
};
