// The report text: the numbered, aligned header, the CPU text with its
// dump, the call-stack and modules tables, and the texts of the current
// report that the dialog, the log and the mail share.
#pragma once

#include <windows.h>

#include <cstdint>

#include "crashreport/SharedState.h"

// Builds the header: numbered sections of numbered fields, aligned.
class TLogItem : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TLogItem() { Clear(); }
    void Clear();
    void AddSection(const AnsiString& caption);
    // A hidden field still takes its number.
    void AddField(const AnsiString& caption, const AnsiString& value, bool visible);
    AnsiString GetText() const;

private:
    AnsiString text_;
    int32_t section_ = 0;
    int32_t field_ = 0;
};

// The texts of the current report, kept until the next one.
struct TReportTexts {
    AnsiString HeaderText, CPUText, StackAndModulesText, ReportText, SendText, ErrorText;
    TDuplicateValues Values;  // fields 2.2 to 2.5
};
TReportTexts& CurrentReportTexts();

// The report step: every text above; the result is the report text.
AnsiString BuildLogBody(const TReportInput& input, TDuplicateValues& values);
// The banner and the header of input.
AnsiString BuildLogHeader(const TReportInput& input);
// Registers, the stack slots from stackPointer (read from the copy where
// it has them) and the 256 bytes at address.
AnsiString BuildCPUText(const TTavrinModuleOptions* options, const CONTEXT* context, uint32_t address,
                        uint32_t stackPointer, const uint8_t* copy = nullptr, uint32_t copyAddress = 0,
                        uint32_t copySize = 0);
// The call-stack table and the modules table, with their headings.
AnsiString BuildStackAndModulesText(const TTavrinModuleOptions* options, const TTavrinStackList* callStack,
                                    const TTavrinModulesList* modules);

// The report date: English day and month names, and the zone as the true
// offset from UTC in minutes (+0530 as well as +0200).
AnsiString FormatReportDate(double localTime, int zoneMinutes);
// Local time minus UTC, in minutes, now.
int LocalZoneMinutes();
// This system's name as the report's operating-system field gives it.
AnsiString CurrentSystemName();

// The report text with the user's steps to reproduce appended, when they
// are to be appended (not a duplicate, the option on, a text typed).
AnsiString WithReproduceText(const AnsiString& reportText, const TTavrinModuleOptions* options,
                             bool duplicate, const AnsiString& reproduceText);

// Puts text on the clipboard as CF_TEXT, opened for the process's main
// window, or with ownOwner for a window of the calling thread (a report made
// for another thread); false when it could not.
bool CopyReportToClipboard(const AnsiString& text, bool ownOwner = false);
