// The instrument model, read from and written back to the description files.
#include "core/Instruments.h"

#include <algorithm>

#include "core/NoteTable.h"
#include "core/ColorText.h"
#include "vcl/IniFiles.h"
#include "vcl/Streams.h"
#include "vcl/SysUtils.h"

namespace {

AnsiString descSection(int k) { return "desc." + IntToStr(k); }
AnsiString tuningSection(int k) { return "tuning." + IntToStr(k); }
AnsiString numberedKey(const char* prefix, int i) { return prefix + IntToStr(i); }

// The notes of keys prefix1..prefixCount of section, upper-cased.
void readNotes(const TIniFile& ini, const AnsiString& section, const char* prefix, int count,
               TStrings& notes) {
    for (int i = 1; i <= count; ++i)
        notes.Add(UpperCase(ini.ReadString(section, numberedKey(prefix, i), "")));
}

}  // namespace

AnsiString CTuning::getNote(int i) const { return i >= 0 && i < notes.Count() ? notes[i] : AnsiString(); }

CInstrumentCfg* CInstrumentList::getInstrument(int index) const {
    return index >= 0 && index < getCount() ? instruments_[index].get() : nullptr;
}

void CInstrumentList::clearInstruments() {
    instruments_.clear();
    loadedFiles_.clear();
}

void CInstrumentList::clearAllTunings() {
    for (auto& instrument : instruments_) instrument->tunings.clear();
    allTunings_.clear();
}

CTuning* CInstrumentList::newTuning(int custom, const AnsiString& name) {
    allTunings_.push_back(std::make_unique<CTuning>());
    CTuning* tuning = allTunings_.back().get();
    tuning->custom = custom;
    tuning->name = name;
    return tuning;
}

void CInstrumentList::scanDataFolder(const AnsiString& folder) {
    dataFolder_ = IncludeTrailingBackslash(folder);
    TSearchRec rec;
    if (FindFirst(dataFolder_ + "*.*", faAnyFile, rec) != 0) return;
    const TFindGuard search(rec);
    do {
        if (rec.Name == "." || rec.Name == ".." || !(rec.Attr & faDirectory)) continue;
        const AnsiString path = dataFolder_ + rec.Name + "\\descr.txt";
        if (FileExists(path)) loadDescription(path);
    } while (FindNext(rec) == 0);
}

void CInstrumentList::loadDescription(const AnsiString& path) {
    TFileIdentity identity;
    const bool known = GetFileIdentity(path, identity);
    if (known && std::find(loadedFiles_.begin(), loadedFiles_.end(), identity) != loadedFiles_.end()) return;
    const TIniFile ini(path);
    const int count = ini.ReadInteger("common", "strings", 0);
    if (count <= 0 || count > MaxStringCount) return;
    if (known) loadedFiles_.push_back(identity);

    const size_t firstOfFile = instruments_.size();
    for (int k = 1;; ++k) {
        const AnsiString section = descSection(k);
        const AnsiString name = ini.ReadString(section, "name", "");
        if (Trim(name).empty()) break;
        auto instrument = std::make_unique<CInstrumentCfg>();
        instrument->name = name;
        instrument->thumbnail = ini.ReadString(section, "pic.thumb", "");
        instrument->hintPicture = ini.ReadString(section, "pic.hint", "");
        instrument->hintColor = hexToColor(ini.ReadString(section, "pic.hint.bkg", "FFFFFF"));
        instrument->stringCount = count;
        for (int i = 1; i <= count; ++i)
            instrument->stringValues.push_back(
                leadingDecimal(ini.ReadString(section, numberedKey("string.", i), ""), 1 << 30));
        instrument->descriptionPath = path;
        instrument->folder = ExtractFilePath(path);
        instrument->midiName = ini.ReadString(section, "midi", "");
        instrument->descriptionSection = k;
        CTuning* custom = newTuning(1, "Custom");
        readNotes(ini, section, "custom.", count, custom->notes);
        instrument->tunings.push_back(custom);
        instruments_.push_back(std::move(instrument));
    }

    // Every instrument of the file shares the file's tunings, in file order,
    // and keeps its own Custom tuning last.
    std::vector<CTuning*> fileTunings;
    for (int k = 1;; ++k) {
        const AnsiString section = tuningSection(k);
        const AnsiString name = ini.ReadString(section, "name", "");
        if (Trim(name).empty()) break;
        CTuning* tuning = newTuning(0, name);
        readNotes(ini, section, "string.", count, tuning->notes);
        fileTunings.push_back(tuning);
    }
    for (size_t i = firstOfFile; i < instruments_.size(); ++i) {
        std::vector<CTuning*>& tunings = instruments_[i]->tunings;
        tunings.insert(tunings.begin(), fileTunings.begin(), fileTunings.end());
    }
}

bool CInstrumentList::saveCustomTunings(std::vector<AnsiString>* unsaved) {
    std::vector<AnsiString> paths;
    for (const auto& instrument : instruments_)
        if (std::find(paths.begin(), paths.end(), instrument->descriptionPath) == paths.end())
            paths.push_back(instrument->descriptionPath);
    bool allWritten = true;
    for (const AnsiString& path : paths) {
        if (saveCustomTuningsOf(path)) continue;
        allWritten = false;
        if (unsaved) unsaved->push_back(path);
    }
    return allWritten;
}

bool CInstrumentList::saveCustomTuningsOf(const AnsiString& path) {
    try {
        // A settings file that cannot be opened reads as empty, so its
        // sections would seem gone and nothing be written; and a file that
        // has gone would be saved anew. A file that cannot be opened for
        // reading and writing now (deleted, a folder in its place, held by
        // another program without sharing, read-only) fails the save at once.
        { const TFileStream probe(path, fmOpenReadWrite | fmShareDenyNone); }
        TIniFile ini(path);
        bool allWritten = true;
        for (const auto& instrument : instruments_) {
            if (instrument->descriptionPath != path) continue;
            // Its own section when that still holds its name; otherwise (the
            // file changed meanwhile) the first section of that name.
            int k = instrument->descriptionSection;
            if (ini.ReadString(descSection(k), "name", "") != instrument->name) {
                for (k = 1;; ++k) {
                    const AnsiString name = ini.ReadString(descSection(k), "name", "");
                    if (name.empty() || name == instrument->name) break;
                }
            }
            const CTuning* custom = instrument->getCustomTuning();
            if (!custom || ini.ReadString(descSection(k), "name", "").empty()) {
                // Its section is gone from the file: this tuning is not saved.
                allWritten = false;
                continue;
            }
            for (int i = 0; i < custom->notes.Count(); ++i)
                ini.WriteString(descSection(k), numberedKey("custom.", i + 1), UpperCase(custom->notes[i]));
        }
        ini.UpdateFile();  // the whole file, once
        return allWritten;
    } catch (const Exception&) {
        // The file refused a read or a write: the others are still written.
        return false;
    }
}
