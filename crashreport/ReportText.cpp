// The report text (see ReportText.h).
#include "crashreport/ReportText.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "crashreport/OwnProcess.h"
#include "crashreport/Version.h"
#include "crashreport/WebOutput.h"
#include "vcl/CommandLine.h"
#include "vcl/HiddenWindow.h"

// Registers TLogItem's class name with TObject as its parent, for the class queries made through
// ClassType.
const TClassInfo TLogItem::ClassInfo{"TLogItem", &TObject::ClassInfo};

namespace {

// Cuts the text at each CRLF and keeps empty pieces: "a\r\nb" gives "a","b"; a trailing CRLF adds
// an empty last line, and empty text gives one empty line.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
    std::vector<AnsiString> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find("\r\n", start);
        if (end == AnsiString::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// A heading, as AddSection writes it: its first ":" is its last or
// next-to-last character.
bool IsHeading(const AnsiString& line) {
    size_t colon = line.find(':');
    return colon != AnsiString::npos && colon + 2 >= line.size();
}

// Zero-padded to eight hex digits, the width every address column here assumes.
AnsiString Hex8(uint32_t v) { return IntToHex(v, 8); }

// Replaces every control character, CR and LF included, with a space, so a value stays on one line
// and cannot break GetText's line-based layout.
AnsiString Blanked(AnsiString text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return text;
}

// Empty when there are no options, so every caption can still be asked for without them.
AnsiString Caption(const TTavrinModuleOptions* options, TMessageType type) {
    return options ? options->GetCustomizedTexts(type) : AnsiString();
}

// Pads with spaces up to width and never cuts a longer text.
AnsiString Padded(const AnsiString& text, size_t width) {
    return text.size() >= width ? text : text + AnsiString(width - text.size(), ' ');
}

// One table: titles, rows of cells, the widths and the dash line.
struct TTable {
    // The column count comes from Titles: a row must not have more cells than there are titles,
    // since Widths is indexed by cell.
    std::vector<AnsiString> Titles;
    std::vector<std::vector<AnsiString>> Rows;
    std::vector<size_t> Widths;

    // Call before Line, Dashes or Text; each column gets its widest title or cell, and the first
    // column gets at least firstMinimum.
    void Measure(size_t firstMinimum) {
        Widths.assign(Titles.size(), 0);
        for (size_t c = 0; c < Titles.size(); ++c) Widths[c] = Titles[c].size();
        if (!Widths.empty() && Widths[0] < firstMinimum) Widths[0] = firstMinimum;
        for (const auto& row : Rows)
            for (size_t c = 0; c < row.size(); ++c)
                if (row[c].size() > Widths[c]) Widths[c] = row[c].size();
    }
    // Each cell is followed by a "|", so widths 8 and 4 give "|xxxxxxxx|xxxx|", 15 characters.
    AnsiString Line(const std::vector<AnsiString>& cells) const {
        AnsiString line = "|";
        for (size_t c = 0; c < cells.size(); ++c) line += Padded(cells[c], Widths[c]) + "|";
        return line;
    }
    // The widths plus one bar per column and the leading one: for widths 8 and 4 that is 8+4+3 =
    // 15, the length of Line.
    AnsiString Dashes() const {
        size_t n = Widths.size() + 1;
        for (size_t w : Widths) n += w;
        return AnsiString(n, '-');
    }
    // The heading, then the titles between two dash lines, then the rows, closed by a dash line
    // with no CRLF after it.
    AnsiString Text(const AnsiString& heading) const {
        const AnsiString dashes = Dashes();
        AnsiString text = heading + ":\r\n" + dashes + "\r\n" + Line(Titles) + "\r\n" + dashes + "\r\n";
        for (const auto& row : Rows) text += Line(row) + "\r\n";
        return text + dashes;
    }
};

// Indexed by SYSTEMTIME's wDayOfWeek, which counts from 0 for Sunday.
const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

AnsiString TwoDigits(int v) { return v < 10 ? "0" + IntToStr(v) : IntToStr(v); }

// Megabytes, rounded, as " Mb".
AnsiString Megabytes(uint64_t bytes) {
    // 1048576 bytes to the megabyte, rounded to nearest: 3221225472 bytes gives "3072 Mb".
    return IntToStr(int64_t(std::llround(double(bytes) / 1048576.0))) + " Mb";
}

// Gigabytes as "0.##" with the user's decimal separator, as " Gb".
AnsiString Gigabytes(uint64_t bytes) {
    // Rounds once to hundredths of a gigabyte, so the whole and fractional parts cannot disagree.
    const int64_t hundredths = std::llround(double(bytes) / 1073741824.0 * 100.0);
    AnsiString text = IntToStr(hundredths / 100);
    int fraction = int(hundredths % 100);
    if (fraction) {
        char separator[8] = {};
        // The user's decimal separator, or "." if the locale query fails.
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator) <= 0)
            std::strcpy(separator, ".");
        text += separator;
        // A trailing zero is dropped: 150 hundredths gives "1.5", 105 gives "1.05", and 100 gives
        // just "1" because the fraction is zero.
        text += fraction % 10 ? TwoDigits(fraction) : IntToStr(fraction / 10);
    }
    return text + " Gb";
}

// Fills both strings; the extended call is looked up at run time, so the code still runs where
// kernel32 lacks it.
void MemoryFields(AnsiString& total, AnsiString& free) {
    // The extended call sees memory above 2 GB; the plain one is capped.
    using TStatusEx = BOOL(WINAPI*)(MEMORYSTATUSEX*);
    auto statusEx = reinterpret_cast<TStatusEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GlobalMemoryStatusEx")));
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    // dwLength must be set before the call, as both structures require.
    if (statusEx && statusEx(&ex)) {
        total = Megabytes(ex.ullTotalPhys);
        free = Megabytes(ex.ullAvailPhys);
        return;
    }
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    total = Megabytes(status.dwTotalPhys);
    free = Megabytes(status.dwAvailPhys);
}

// Leaves both strings as they were (empty in BuildLogHeader) when the call is missing or fails.
void DiskFields(AnsiString& total, AnsiString& free) {
    using TFreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    auto freeSpaceEx = reinterpret_cast<TFreeSpaceEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA")));
    if (!freeSpaceEx) return;
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(ReporterModule(), path, MAX_PATH);
    // The root of the drive holding the reporter's module file, for example "C:\".
    const AnsiString root = ExtractFileDrive(path) + "\\";
    ULARGE_INTEGER available{}, bytes{}, allFree{};
    if (!freeSpaceEx(root.c_str(), &available, &bytes, &allFree)) return;
    total = Gigabytes(bytes.QuadPart);
    // The free value is the space open to the calling user, which quotas can make smaller than the
    // drive's total free space.
    free = Gigabytes(available.QuadPart);
}

// Only the 9x family (platform 1) and NT up to version 5.2 (platform 2) get a name; others keep
// the bare prefix.
AnsiString SystemName(const OSVERSIONINFOA& v) {
    AnsiString name = "Microsoft Windows ";
    const AnsiString pack = Trim(v.szCSDVersion);
    // On platform 1 the minor version tells 95, 98 and ME apart, and the service string's letter
    // marks the second editions.
    if (v.dwPlatformId == 1) {
        if (v.dwMinorVersion < 10)
            name += pack == "B" ? "95 OSR 2" : "95";
        else if (v.dwMinorVersion < 90)
            name += pack == "A" ? "98 SE" : "98";
        else if (v.dwMinorVersion == 90)
            name += "ME";
    } else if (v.dwPlatformId == 2) {
        if (v.dwMajorVersion == 4)
            name += "NT 4.0";
        else if (v.dwMajorVersion == 5 && v.dwMinorVersion <= 2) {
            // Indexed by minor version 0 to 2, which the condition above keeps in range.
            static const char* const names[] = {"2000", "XP", "2003"};
            name += names[v.dwMinorVersion];
        }
    }
    return name;
}

AnsiString foundLanguage;  // the enumeration's answer; one report at a time
// The callback gets no user parameter, so its input and answer pass through these two globals.
LANGID wantedLanguage = 0;

// Returning FALSE stops the enumeration: it does so once the name is found, and also on any
// exception.
BOOL CALLBACK LanguageOfLocale(LPWSTR locale) {
    // No exception may leave a system callback.
    try {
        // Reads characters 4 to 7 of the locale string as four hex digits, so shorter strings are
        // skipped.
        if (!locale || wcslen(locale) < 8) return TRUE;
        wchar_t id[5] = {locale[4], locale[5], locale[6], locale[7], 0};
        const LCID lcid = LCID(wcstoul(id, nullptr, 16));
        wchar_t buffer[1024] = {};
        // Goes on unless the locale has an abbreviated name and its id equals the system's default
        // language id.
        if (GetLocaleInfoW(lcid, LOCALE_SABBREVLANGNAME, buffer, 1024) <= 1 || lcid != wantedLanguage)
            return TRUE;
        if (GetLocaleInfoW(lcid, LOCALE_SLANGUAGE, buffer, 1024) <= 0) return TRUE;
        char text[1024] = {};
        // With -1 the count includes the terminator, so n - 1 is the text's length.
        int n = WideCharToMultiByte(CP_ACP, 0, buffer, -1, text, sizeof text, nullptr, nullptr);
        foundLanguage = AnsiString(text, n > 0 ? n - 1 : 0);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

// Empty when no installed locale matches; reset each time so an earlier answer cannot leak in.
AnsiString LanguageName() {
    foundLanguage.clear();
    wantedLanguage = GetSystemDefaultLangID();
    EnumSystemLocalesW(LanguageOfLocale, LCID_INSTALLED);
    return foundLanguage;
}

// Empty text for no window or a failed call.
AnsiString ForegroundClass(HWND wnd) {
    char name[256] = {};
    int n = wnd ? GetClassNameA(wnd, name, sizeof name) : 0;
    return AnsiString(name, n > 0 ? n : 0);
}

// The text without a message to the window, whose thread may be waiting.
AnsiString ForegroundText(HWND wnd) {
    if (!wnd) return AnsiString();
    char text[256] = {};
    // Returns the count copied without its terminator, bounded by the 256-byte buffer.
    LRESULT n = DefWindowProcA(wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return Blanked(AnsiString(text, n > 0 ? size_t(n) : 0));
}

AnsiString Parameters() {
    AnsiString text;
    // Each parameter in double quotes, one space between them: "a" "b c".
    for (int i = 1; i <= ParamCount(); ++i) text += (i > 1 ? " \"" : "\"") + ParamStr(i) + "\"";
    return text;
}

}  // namespace

// Same name as the report's OS type field, for callers outside the log header.
AnsiString CurrentSystemName() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return SystemName(version);
}

// --- TLogItem -----------------------------------------------------------------------------------

void TLogItem::Clear() {
    // Resets the counters too, so the next section is numbered 1 again.
    text_.clear();
    section_ = 0;
    field_ = 0;
}

// Sections are numbered from 1; "-" is only a placeholder that GetText replaces with a dash line.
void TLogItem::AddSection(const AnsiString& caption) {
    ++section_;
    field_ = 0;
    // The blank line between sections is what GetText uses to find where a section ends.
    if (!text_.empty()) text_ += "\r\n\r\n";
    text_ += caption + ":\r\n-";
}

void TLogItem::AddField(const AnsiString& caption, const AnsiString& value, bool visible) {
    // Counted even when hidden, so the visible numbers keep their places: with field 2 hidden the
    // lines read 1.1 and 1.3.
    ++field_;
    if (visible)
        text_ += "\r\n  " + IntToStr(section_) + "." + IntToStr(field_) + " " + caption + ": " + value;
}

// Rewrites the text built by AddSection and AddField: it drops sections with no visible fields,
// aligns each section's ": " in one column and sizes its dash line, and ends every line with CRLF.
AnsiString TLogItem::GetText() const {
    std::vector<AnsiString> lines = SplitLines(text_);
    // The added empty line closes the last section like the ones before it.
    lines.push_back(AnsiString());
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].empty() || !IsHeading(lines[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < lines.size() && !lines[end].empty()) ++end;
        // A heading, its placeholder and nothing else spans two lines before the blank one; the
        // erase also takes that blank line and leaves i on the next section's heading.
        if (end - i <= 2) {
            // No fields: the heading, its placeholder and the empty line go.
            lines.erase(lines.begin() + long(i), lines.begin() + long(std::min(end + 1, lines.size())));
            continue;
        }
        size_t column = 0;
        // Example: "  1.1 Name: x" has ": " at 10 and "  1.2 Version: 1" at 13, so the column is
        // 13.
        for (size_t k = i + 2; k < end; ++k) column = std::max(column, lines[k].find(": "));
        size_t longest = lines[i].size();
        for (size_t k = i + 2; k < end; ++k) {
            const size_t at = lines[k].find(": ");
            // Three spaces go in before the first line's ": ", lining it up with the second at 13.
            if (at != AnsiString::npos && at < column) lines[k].insert(at, column - at, ' ');
            longest = std::max(longest, lines[k].size());
        }
        // The dash line is as long as the section's longest line, heading included.
        lines[i + 1] = AnsiString(longest, '-');
        i = end + 1;
    }
    // Drops the empty line added above, so the text ends with one CRLF after the last field.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    AnsiString text;
    for (const AnsiString& line : lines) text += line + "\r\n";
    return text;
}

// --- Dates ------------------------------------------------------------------------------------

int LocalZoneMinutes() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
    const int64_t u = (int64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    const int64_t l = (int64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    // Local minus UTC in 100-ns ticks, divided by 600,000,000 ticks a minute: UTC+2 gives 120, a
    // zone behind UTC a negative count; 0 if the conversion fails.
    return int(std::llround(double(l - u) / 600000000.0));
}

AnsiString FormatReportDate(double localTime, int zoneMinutes) {
    // Days since 30 December 1899, to the millisecond.
    const int64_t ms = std::llround((localTime + 109205.0) * 86400000.0);
    // The day count is shifted 109205 days to the FILETIME base and taken to milliseconds; times
    // 10000 gives 100-ns ticks.
    const uint64_t ticks = uint64_t(ms) * 10000;
    FILETIME f{DWORD(ticks), DWORD(ticks >> 32)};
    SYSTEMTIME t{};
    FileTimeToSystemTime(&f, &t);
    // The zone as sign and four digits: -90 minutes gives "-0130", 330 gives "+0530".
    const int offset = zoneMinutes < 0 ? -zoneMinutes : zoneMinutes;
    const AnsiString zone =
        AnsiString(zoneMinutes < 0 ? "-" : "+") + TwoDigits(offset / 60) + TwoDigits(offset % 60);
    // Month 1 to 12 maps to index 0 to 11; the result reads "Day, D Mon YYYY HH:MM:SS +HHMM".
    return AnsiString(DayNames[t.wDayOfWeek % 7]) + ", " + IntToStr(int(t.wDay)) + " " +
           MonthNames[(t.wMonth + 11) % 12] + " " + IntToStr(int(t.wYear)) + " " + TwoDigits(t.wHour) + ":" +
           TwoDigits(t.wMinute) + ":" + TwoDigits(t.wSecond) + " " + zone;
}

// --- The parts of the report ------------------------------------------------------------------

AnsiString BuildLogHeader(const TReportInput& input) {
    const TTavrinModuleOptions* o = input.Options;
    // Without options every field uses TShowOptions' defaults and every caption is empty.
    const TShowOptions show = o ? o->ShowOptions() : TShowOptions();
    auto caption = [o](TMessageType t) { return Caption(o, t); };
    TLogItem item;
    // Describes the main executable, not the reporter's module.
    TTavrinModuleInfo* program = GetModuleInfo(GetModuleHandleA(nullptr));
    const int zone = LocalZoneMinutes();

    SetReportStep(rsHeaderProgramSection);
    item.AddSection(caption(mtLog_AppHeader));
    item.AddField(caption(mtLog_AppStartDate), FormatReportDate(Installation().StartTime, zone),
                  show.Contains(AppStartDate));
    SetReportStep(rsHeaderProgramName);
    AnsiString name = program ? program->Description : AnsiString();
    // The module's file name stands in when it has no description.
    if (name.empty() && program) name = ExtractFileName(program->FileName);
    item.AddField(caption(mtLog_AppName), name, show.Contains(AppName));
    SetReportStep(rsHeaderProgramVersion);
    item.AddField(caption(mtLog_AppVersionNumber), program ? program->Version : AnsiString(),
                  show.Contains(AppVersionNumber));
    SetReportStep(rsHeaderParameters);
    item.AddField(caption(mtLog_AppParameters), Parameters(), show.Contains(AppParameters));

    SetReportStep(rsHeaderException);
    // Reads the values BuildLogBody stores before it calls here; called alone, it shows whatever a
    // previous report left.
    const TDuplicateValues& v = CurrentReportTexts().Values;
    item.AddSection(caption(mtLog_ExcHeader));
    item.AddField(caption(mtLog_ExcDate), FormatReportDate(input.ExceptionTime, zone),
                  show.Contains(ExcDate));
    item.AddField(caption(mtLog_ExcAddress), v.Address, show.Contains(ExcAddress));
    item.AddField(caption(mtLog_ExcModule), v.Module, show.Contains(ExcModule));
    item.AddField(caption(mtLog_ExcType), v.Type, show.Contains(ExcType));
    item.AddField(caption(mtLog_ExcMessage), v.Message, show.Contains(ExcMessage));

    SetReportStep(rsHeaderActiveControls);
    // The foreground window and focused control fields are hidden for web and console programs,
    // however the show options are set.
    const bool windows = !IsWebApplication() && !IsConsoleApplication();
    HWND foreground = windows ? GetForegroundWindow() : nullptr;
    item.AddSection(caption(mtLog_ActCtrlsHeader));
    item.AddField(caption(mtLog_ActCtrlsFormClass), ForegroundClass(foreground),
                  windows && show.Contains(ActCtlsFormClass));
    item.AddField(caption(mtLog_ActCtrlsFormText), ForegroundText(foreground),
                  windows && show.Contains(ActCtlsFormText));
    item.AddField(caption(mtLog_ActCtrlsControlClass), input.FocusedControlClass,
                  windows && show.Contains(ActCtlsControlClass));
    item.AddField(caption(mtLog_ActCtrlsControlText), Blanked(input.FocusedControlText),
                  windows && show.Contains(ActCtlsControlText));

    SetReportStep(rsHeaderComputer);
    item.AddSection(caption(mtLog_CmpHeader));
    // A 16-byte buffer: a longer computer name makes the call fail, and the field stays empty.
    char computer[16] = {};
    DWORD size = sizeof computer;
    item.AddField(caption(mtLog_CmpName),
                  GetComputerNameA(computer, &size) ? AnsiString(computer) : AnsiString(),
                  show.Contains(CmpName));
    char user[256] = {};
    // size was overwritten by GetComputerNameA, so it is reset to the user buffer's size.
    size = sizeof user;
    item.AddField(caption(mtLog_CmpUser), GetUserNameA(user, &size) ? AnsiString(user) : AnsiString(),
                  show.Contains(CmpUser));
    AnsiString totalMemory, freeMemory, totalDisk, freeDisk;
    MemoryFields(totalMemory, freeMemory);
    DiskFields(totalDisk, freeDisk);
    item.AddField(caption(mtLog_CmpTotalMemory), totalMemory, show.Contains(CmpTotalMemory));
    item.AddField(caption(mtLog_CmpFreeMemory), freeMemory, show.Contains(CmpFreeMemory));
    item.AddField(caption(mtLog_CmpTotalDisk), totalDisk, show.Contains(CmpTotalDisk));
    item.AddField(caption(mtLog_CmpFreeDisk), freeDisk, show.Contains(CmpFreeDisk));

    SetReportStep(rsHeaderSystem);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    item.AddSection(caption(mtLog_OSHeader));
    item.AddField(caption(mtLog_OSType), SystemName(version), show.Contains(OSType));
    // On platform 1 the high word of dwBuildNumber holds the version numbers, so only the low word
    // is the build.
    const DWORD build = version.dwPlatformId == 2 ? version.dwBuildNumber : (version.dwBuildNumber & 0xFFFF);
    item.AddField(caption(mtLog_OSBuildN), IntToStr(int64_t(build)), show.Contains(OSBuildN));
    item.AddField(caption(mtLog_OSUpdate), Trim(version.szCSDVersion), show.Contains(OSUpdate));
    item.AddField(caption(mtLog_OSLanguage), LanguageName(), show.Contains(OSLanguage));

    // The reporter's name and version line, a blank line, then the formatted sections.
    return TavrinLogNameAndVersion() + "\r\n\r\n" + item.GetText();
}

AnsiString BuildCPUText(const TTavrinModuleOptions* options, const CONTEXT* context, uint32_t address,
                        uint32_t stackPointer, const uint8_t* copy, uint32_t copyAddress, uint32_t copySize) {
    auto reg = [context](DWORD value) { return context ? Hex8(value) : AnsiString("????    "); };
    // Checks the offset against copySize before subtracting it, so the subtraction cannot wrap; 64
    // bytes are the 16 stack slots shown.
    const bool slotsInCopy = copy && stackPointer >= copyAddress && stackPointer - copyAddress <= copySize &&
                             copySize - (stackPointer - copyAddress) >= 64;
    // Falls back to live memory at the stack pointer when the copy does not hold those 64 bytes.
    const auto* slots = slotsInCopy ? copy + (stackPointer - copyAddress)
                                    : reinterpret_cast<const uint8_t*>(uintptr_t(stackPointer));
    const auto* memory = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    AnsiString dump;
    // The dump stays empty if either address is zero or either region cannot be read; the
    // registers are still written.
    if (stackPointer && address && (slotsInCopy || IsReadableMemory(slots, 64)) &&
        IsReadableMemory(memory, 256))
        for (int i = 0; i < 16; ++i) {
            uint32_t slot;
            std::memcpy(&slot, slots + 4 * i, 4);
            // Row i pairs the slot at stackPointer + 4*i with the 16 bytes at address + 16*i: row
            // 1 shows stackPointer+4 and address+16.
            dump += Hex8(stackPointer + 4 * i) + ": " + Hex8(slot) + "   " + Hex8(address + 16 * i) + ": ";
            AnsiString chars;
            for (int k = 0; k < 16; ++k) {
                const uint8_t b = memory[16 * i + k];
                dump += IntToHex(unsigned(b), 2) + " ";
                // Printable ASCII 32 to 126 is shown as itself, any other byte as ".".
                chars += b < 32 || b > 126 ? '.' : char(b);
            }
            dump += " " + chars + "\r\n";
        }
    const CONTEXT none{};
    const CONTEXT& c = context ? *context : none;
    // The stack column "XXXXXXXX: XXXXXXXX" is 18 characters plus 3 spaces, hence padding to 21;
    // the memory column is 10 + 16*3 + 1 + 16 = 75, its dash count.
    return Caption(options, mtCPU_Registers) + ":\r\n-----------------------------\r\n" +
           "EAX: " + reg(c.Eax) + "   EDI: " + reg(c.Edi) + "\r\nEBX: " + reg(c.Ebx) +
           "   ESI: " + reg(c.Esi) + "\r\nECX: " + reg(c.Ecx) + "   ESP: " + reg(c.Esp) +
           "\r\nEDX: " + reg(c.Edx) + "   EIP: " + reg(c.Eip) + "\r\n\r\n" +
           Padded(Caption(options, mtCPU_Stack) + ":", 21) + Caption(options, mtCPU_MemoryDump) +
           ":\r\n------------------   " + AnsiString(75, '-') + "\r\n" + dump;
}

AnsiString BuildStackAndModulesText(const TTavrinModuleOptions* options, const TTavrinStackList* callStack,
                                    const TTavrinModulesList* modules) {
    // Records each step reached through SetReportStep, then joins the call stack table and the
    // modules table with a blank line.
    auto caption = [options](TMessageType t) { return Caption(options, t); };
    SetReportStep(rsTextStackTitles);
    TTable stack;
    stack.Titles = {caption(mtCallStack_Address), caption(mtCallStack_Name),      caption(mtCallStack_Unit),
                    caption(mtCallStack_Class),   caption(mtCallStack_Procedure), caption(mtCallStack_Line)};
    SetReportStep(rsTextStackRows);
    if (callStack)
        for (int i = 0; i < callStack->Count(); ++i) {
            const TTavrinDebugInfo* d = callStack->GetItem(i);
            // Entries without procedure-level detail are left out of the table.
            if (d->DebugDetail != ddProcedure && d->DebugDetail != ddUnitAndProcedure &&
                d->DebugDetail != ddSourceCode)
                continue;
            // A zero line number gives an empty cell, not "0".
            stack.Rows.push_back({Hex8(d->Address),
                                  d->ModuleInfo ? ExtractFileName(d->ModuleInfo->FileName) : AnsiString(),
                                  d->UnitName, d->ClassName, d->ProcedureName,
                                  d->LineNumber ? IntToStr(d->LineNumber) : AnsiString()});
        }
    SetReportStep(rsTextStackWidths);
    // At least 8 wide, so the first column fits the eight-digit Hex8 address.
    stack.Measure(8);
    SetReportStep(rsTextModulesTitles);
    TTable table;
    table.Titles = {caption(mtModules_Handle),  caption(mtModules_Name), caption(mtModules_Description),
                    caption(mtModules_Version), caption(mtModules_Size), caption(mtModules_Path)};
    SetReportStep(rsTextHandleDigits);
    // The handle column's width decides the handle's digits.
    const size_t digits = std::max<size_t>(8, table.Titles[0].size());
    SetReportStep(rsTextModulesRows);
    if (modules)
        for (int i = 0; i < modules->Count(); ++i) {
            const TTavrinModuleInfo* m = modules->GetItem(i);
            // Handles are padded with zeros to the column's width, so they fill it the way the
            // title does.
            table.Rows.push_back({IntToHex(unsigned(uintptr_t(m->Handle)), int(digits)),
                                  ExtractFileName(m->FileName), m->Description, m->Version, IntToStr(m->Size),
                                  ModuleFolder(m->FileName)});
        }
    table.Measure(8);
    SetReportStep(rsTextJoin);
    return stack.Text(caption(mtDialog_CallStackHeader)) + "\r\n\r\n" +
           table.Text(caption(mtDialog_ModulesHeader));
}

TReportTexts& CurrentReportTexts() {
    // Created on first use and never deleted, so the reference stays valid for the whole process,
    // even while static objects are destroyed.
    static TReportTexts* texts = new TReportTexts;
    return *texts;
}

AnsiString BuildLogBody(const TReportInput& input, TDuplicateValues& values) {
    TReportTexts& texts = CurrentReportTexts();
    // Cleared first, so no text of the previous report survives into this one.
    texts = TReportTexts();
    const TTavrinModuleOptions* o = input.Options;
    SetReportStep(rsTextErrorCaption);
    texts.ErrorText = Caption(o, mtDialog_ErrorMsgCaption) + "\r\n\r\n";
    // The four values first: the header shows them.
    SetReportStep(rsTextModule);
    // No module lookup for address zero; module and address then stay empty.
    TTavrinModuleInfo* module = input.Address ? GetModuleInfoByAddress(input.Address) : nullptr;
    texts.Values.Module = module ? ExtractFileName(module->FileName) : AnsiString();
    SetReportStep(rsTextAddress);
    texts.Values.Address = input.Address ? Hex8(input.Address) : AnsiString();
    SetReportStep(rsTextType);
    texts.Values.Type =
        input.ExceptionObject ? input.ExceptionObject->ClassName() : AnsiString("Unknown exception type.");
    SetReportStep(rsTextMessage);
    auto* e = dynamic_cast<Exception*>(input.ExceptionObject);
    AnsiString message = e ? e->Message : AnsiString("Unknown error message.");
    // A period is added only where missing: "Access violation" becomes "Access violation."; an
    // empty message stays empty.
    if (!message.empty() && message.back() != '.') message += '.';
    texts.Values.Message = Blanked(message);
    SetReportStep(rsTextHeader);
    // Must come after the four values above, which BuildLogHeader reads from this shared state.
    texts.HeaderText = BuildLogHeader(input);
    SetReportStep(rsTextCPU);
    texts.CPUText = BuildCPUText(o, input.Context, input.Address, input.StackPointer, input.StackCopy,
                                 input.StackCopyAddress, input.StackCopySize);
    texts.StackAndModulesText = BuildStackAndModulesText(o, input.CallStack, input.Modules);
    // Header, then the stack and modules tables, then the CPU part; SendText starts as a copy of
    // it.
    texts.ReportText = texts.HeaderText + "\r\n" + texts.StackAndModulesText + "\r\n\r\n" + texts.CPUText;
    texts.SendText = texts.ReportText;
    // The caller gets its own copy of the four values.
    values = texts.Values;
    return texts.ReportText;
}

AnsiString WithReproduceText(const AnsiString& reportText, const TTavrinModuleOptions* options,
                             bool duplicate, const AnsiString& reproduceText) {
    // Returns the report unchanged for a duplicate, empty reproduce text, missing options or the
    // append option off.
    if (duplicate || reproduceText.empty() || !options ||
        !options->LogOptions().Contains(loAppendReproduceText))
        return reportText;
    // The reproduce dialog's caption, a 40-dash line, then the user's text.
    return reportText + "\r\n" + options->GetCustomizedTexts(mtReproduceDialog_Caption) + ":\r\n" +
           AnsiString(40, '-') + "\r\n" + reproduceText;
}

bool CopyReportToClipboard(const AnsiString& text, bool ownOwner) {
    // Without an owner window the clipboard takes no data. A window of
    // another thread that cannot answer (a frozen main thread) would hold
    // every later owner change that must tell it: this thread then owns the
    // clipboard through a window of its own for the copy's time.
    struct TOwner {
        HWND Wnd = nullptr;
        // Runs on every return path, so the window made for the copy does not outlive it.
        ~TOwner() { DeallocateHWnd(Wnd); }
    } own;
    try {
        // AllocateHWnd's Exception becomes a false result instead of leaving the function.
        if (ownOwner) own.Wnd = AllocateHWnd(TWndMethod());
    } catch (const Exception&) {
        return false;
    }
    // Without ownOwner the program's main window is the owner.
    if (!OpenClipboard(ownOwner ? own.Wnd : FindProcessMainWindow())) return false;
    bool set = false;
    // The block must be movable for the clipboard; the size includes the terminating null.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(block);
            // The clipboard is emptied only once the data is ready, so a failed allocation or lock
            // leaves its old contents.
            EmptyClipboard();
            set = SetClipboardData(CF_TEXT, block) != nullptr;
        }
        // Once set, the block is the clipboard's.
        if (!set) GlobalFree(block);
    }
    // Closed on each path once opened, so other programs can open it again; true only when
    // SetClipboardData took the block.
    CloseClipboard();
    return set;
}
