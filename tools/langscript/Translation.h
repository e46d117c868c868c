// Translation: the translation file from which langscript finishes a
// language library's script. UTF-8 text, one statement a line; blank lines
// and lines starting with "#" are ignored:
//
//   language 0 en "English"                 index, code and name of each
//   language 1 fr "Français"                of the two languages
//   leave-out frmTuner->lblPitch->Caption   a form text left out of the library
//   text frmTuner->btnQuit->Caption         a form text, by key, with
//     en "Exit"                             the English text it was made for
//     fr "Quitter"                          and its French text
//   standard 7                              standard string 7
//     en "Loop"
//     fr "Boucle"
//
// A text stands between the first and the last double quote of its line;
// \n, \r and \t in it stand for line feed, carriage return and tab, \" for
// a double quote and \\ for a backslash. Texts are converted to code page
// 1252; a character that it lacks is an error naming the statement.
#pragma once

#include <map>
#include <vector>

#include "vcl/SysUtils.h"

struct TTranslatedText {
    AnsiString Key;  // the form text's key, or "standard <n>"
    int Line = 0;
    bool HasEnglish = false;
    bool HasFrench = false;
    AnsiString English;  // code page 1252
    AnsiString French;
};

struct TTranslation {
    AnsiString Codes[2];
    AnsiString Names[2];
    std::vector<TTranslatedText> Texts;
    std::map<int, TTranslatedText> Standards;
    std::vector<AnsiString> LeftOut;
};

// Reads fileName; every mistake found is added to errors as a message
// naming the line (and the key, where there is one).
TTranslation ReadTranslation(const AnsiString& fileName, std::vector<AnsiString>& errors);
