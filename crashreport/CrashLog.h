// The crash log: the reports of the log file as a list, newest last, at
// most a given number of them, read whole and written back whole; the
// duplicate test and the log step of a report.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "crashreport/SharedState.h"
#include "vcl/HandleOwners.h"

// The most of a log that is read: a longer one is read from its last part,
// beginning at the first separator there, and new reports are appended to
// it rather than written over it.
constexpr uint32_t MaxLogReadSize = 32u << 20;

class TLogFile : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // Opens an existing file for reading and writing, shared both ways (for
    // reading only when it may not be written) and reads its reports.
    // Raises EFOpenError when it exists and cannot be opened or read.
    explicit TLogFile(const AnsiString& fileName);
    ~TLogFile() override = default;

    const AnsiString& FileName() const { return fileName_; }
    TStringList* Reports() { return &reports_; }
    // Drops the oldest until at most maximum - 1 remain, then appends text.
    // Runs of four or more line ends inside it become three, and it ends in
    // at most one: the file would otherwise split it into two reports.
    void AddReport(const AnsiString& text, int maximum);
    // Whether one report has, for each number, the header line "  <number> "
    // whose value after its first ": " is exactly the given one.
    bool FindReport(const std::vector<AnsiString>& numbers, const std::vector<AnsiString>& values) const;
    AnsiString GetLogText() const;
    // Writes the list over the file and cuts it there; raises EFCreateError
    // or EWriteError when it cannot. Text that was not read as reports is
    // never lost: after text that is not a report (a log with other line
    // ends, binary data, a cut-off report) the file is first copied to the
    // first free name of "<log>.old", "<log>.old2", ...; a log read only in
    // part gets the reports added since reading appended instead.
    void Rewrite();
    // Where the whole file is kept before the first rewrite ("" when it
    // was not).
    const AnsiString& KeptCopy() const { return keptCopy_; }

    // The report already added to this object (a retried save only writes).
    int AddedReport = -1;

private:
    AnsiString fileName_;
    TKernelHandle file_;
    bool writable_ = false;
    TStringList reports_;
    // Text after the last report that is more than line ends.
    bool unreadTail_ = false;
    // Read from its last part only; new reports go at appendAt_.
    bool readInPart_ = false;
    int64_t appendAt_ = 0;
    int added_ = 0;  // reports added since reading
    AnsiString keptCopy_;

    void KeepCopy();
    void Append();
    // Writes text at position and cuts the file after it.
    void WriteFrom(int64_t position, const AnsiString& text);
};

// The log object of the running report and the ones after it while the
// path stays the same; made anew for another path.
TLogFile* OpenLogFile(const AnsiString& fileName);
// Frees it (the end of the log step).
void CloseLogFile();

// The duplicate-test step: fields 2.2 to 2.5. A log that cannot be read
// holds no duplicate.
bool FindLogReport(const AnsiString& logFile, const TDuplicateValues& values);
// The log step: adds the report once per log object, sets the send text to
// the whole log when SendEntireLog is on, and writes the file when write is
// set. False, with the warning of area "Log", when it could not be read or
// written.
bool SaveLogFile(const AnsiString& logFile, const AnsiString& text, int maximum, bool write = true);
