// The instrument model: instruments and their tunings, read from the
// description files ("descr.txt", one per folder below the data folder), with
// every instrument's Custom tuning written back to its file.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Lists.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"

// One tuning: a note text per string, string 1 first.
class CTuning {
public:
    // A file's tuning, or an instrument's own Custom tuning when custom is 1.
    int custom = 0;
    AnsiString name;
    TStringList notes;

    // Note text i, or "" when i is outside the list.
    AnsiString getNote(int i) const;
};

class CInstrumentCfg {
public:
    AnsiString name;
    AnsiString folder;           // the description file's folder, with a trailing backslash
    AnsiString descriptionPath;  // full path of its "descr.txt"
    AnsiString thumbnail;        // picture file names, relative to the folder
    AnsiString hintPicture;
    int32_t hintColor = 0;  // colour value, red in the low byte
    int stringCount = 0;
    std::vector<int> stringValues;  // read from the file, not used
    AnsiString midiName;            // General MIDI instrument name for ear mode
    // The file's tunings in file order, then this instrument's Custom tuning;
    // the list-wide tuning list owns them all.
    std::vector<CTuning*> tunings;
    int selectedTuning = 0;
    // The "desc.<n>" section it was read from, so that instruments of one
    // file with the same name each write back their own Custom tuning.
    int descriptionSection = 0;

    CTuning* getCustomTuning() const { return tunings.empty() ? nullptr : tunings.back(); }
};

// Description files with more strings than this are refused as malformed.
constexpr int MaxStringCount = 100;

class CInstrumentList {
public:
    CInstrumentList() = default;
    CInstrumentList(const CInstrumentList&) = delete;
    CInstrumentList& operator=(const CInstrumentList&) = delete;

    // Loads the description file of every folder below folder.
    void scanDataFolder(const AnsiString& folder);
    // Adds the instruments of one description file. A file that cannot be
    // read, or whose "strings" is not 1..MaxStringCount, adds none; nor does
    // a file already loaded through another path (a linked folder), which
    // would otherwise be saved twice, the second time over the first's
    // edits.
    void loadDescription(const AnsiString& path);
    // Writes every instrument's Custom tuning back to its file, in upper
    // case. Returns false when a file cannot be read or written (a file
    // that has gone is not made anew) or no longer holds an instrument's
    // section, so that true means every Custom tuning is on disk; the other
    // files are written all the same. The files not written are added to
    // unsaved when given.
    bool saveCustomTunings(std::vector<AnsiString>* unsaved = nullptr);
    bool saveCustomTuningsOf(const AnsiString& path);
    void clearInstruments();
    void clearAllTunings();

    const AnsiString& getDataFolder() const { return dataFolder_; }
    int getCount() const { return static_cast<int>(instruments_.size()); }
    // Null outside the list.
    CInstrumentCfg* getInstrument(int index) const;
    int getSelected() const { return selected_; }
    void setSelected(int index) { selected_ = index; }

private:
    CTuning* newTuning(int custom, const AnsiString& name);

    AnsiString dataFolder_;
    std::vector<std::unique_ptr<CInstrumentCfg>> instruments_;
    int selected_ = 0;
    std::vector<std::unique_ptr<CTuning>> allTunings_;
    std::vector<TFileIdentity> loadedFiles_;  // the description files read, however reached
};
