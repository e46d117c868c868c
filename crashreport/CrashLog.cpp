// The crash log (see CrashLog.h).
#include "crashreport/CrashLog.h"

#include <algorithm>
#include <memory>

#include "crashreport/ReportText.h"

const TClassInfo TLogFile::ClassInfo{"TLogFile", &TObject::ClassInfo};

namespace {

// Four CR LF pairs end each report in the file. The file is split at these, and AddReport keeps
// new reports from holding four in a row.
const AnsiString Separator = "\r\n\r\n\r\n\r\n";

// Kept between the duplicate test and the log step, so a path is opened and read once while calls
// keep naming it.
std::unique_ptr<TLogFile> currentLog;  // one report at a time

// Example: "a", four CR LF and then "b" becomes three CR LF between them. "x" followed by two CR
// LF at the end becomes one.
AnsiString WithoutLongLineEndRuns(const AnsiString& text) {
    AnsiString out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t run = 0;
        while (text.compare(i + 2 * run, 2, "\r\n") == 0) ++run;
        if (run == 0) {
            out += text[i++];
            continue;
        }
        const bool atEnd = i + 2 * run == text.size();
        const size_t kept = atEnd ? 1 : std::min<size_t>(run, 3);
        for (size_t k = 0; k < kept; ++k) out += "\r\n";
        i += 2 * run;
    }
    return out;
}

}  // namespace

TLogFile::TLogFile(const AnsiString& fileName) : fileName_(fileName) {
    const std::wstring wide = WideFileName(fileName);
    // A log that does not exist yet leaves no handle and no reports. Rewrite creates the file
    // later.
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    file_.Reset(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    writable_ = bool(file_);
    // A log that may not be written is still read for the duplicate test.
    const DWORD error = GetLastError();
    if (!file_ && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION))
        file_.Reset(CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) throw EFOpenError("Cannot open file \"" + fileName + "\".");
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.Get(), &size)) throw EFOpenError("Cannot read file \"" + fileName + "\".");
    int64_t start = 0;
    // Only the last 32 MB are read, so a 40 MB file is read from its 8 MB mark.
    if (size.QuadPart > int64_t(MaxLogReadSize)) start = size.QuadPart - MaxLogReadSize;
    AnsiString text(size_t(size.QuadPart - start), '\0');
    LARGE_INTEGER at{};
    at.QuadPart = start;
    DWORD read = 0;
    if (!SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN) ||
        (!text.empty() &&
         (!ReadFile(file_.Get(), &text[0], DWORD(text.size()), &read, nullptr) || read != text.size())))
        throw EFOpenError("Cannot read file \"" + fileName + "\".");
    size_t from = 0;
    readInPart_ = start > 0;
    bool whole = !readInPart_;  // what is before from is whole reports
    if (readInPart_) {
        // The part read begins inside some report: from the first whole one.
        const size_t first = text.find(Separator);
        // With no separator in the part read there is no whole report, so nothing is listed and
        // the whole part counts as unread tail.
        whole = first != AnsiString::npos;
        if (whole) from = first + Separator.size();
    }
    for (;;) {
        const size_t end = text.find(Separator, from);
        if (end == AnsiString::npos) break;
        // Each report keeps three of its separator's four line ends; GetLogText adds the fourth
        // when writing back.
        reports_.Add(text.substr(from, end - from + 6));
        from = end + Separator.size();
    }
    // Line ends after the last report are the layout's own; anything else
    // is text the list does not hold.
    const bool blankTail = whole && text.find_first_not_of("\r\n", from) == AnsiString::npos;
    unreadTail_ = !blankTail;
    // The append point moves back over trailing line ends. For example, a 1,000-byte file whose
    // last separator ends at 990, followed by ten bytes of CR LF, appends at 990. Any other tail
    // appends at the end.
    appendAt_ = size.QuadPart - (blankTail ? int64_t(text.size() - from) : 0);
}

void TLogFile::AddReport(const AnsiString& text, int maximum) {
    // A maximum of 5 keeps the newest four before the new one is added. A maximum of 1 or less
    // drops every older report.
    const int keep = maximum < 1 ? 0 : maximum - 1;
    while (reports_.Count() > keep) reports_.Delete(0);
    reports_.Add(WithoutLongLineEndRuns(text) + Separator);
    ++added_;
}

bool TLogFile::FindReport(const std::vector<AnsiString>& numbers,
                          const std::vector<AnsiString>& values) const {
    for (int i = 0; i < reports_.Count(); ++i) {
        const AnsiString report = reports_.Get(i);
        bool all = true;
        for (size_t k = 0; k < numbers.size() && all; ++k) {
            // The match needs a line end, two spaces, the number and a space, so "2.2" does not
            // match a "2.20" line.
            const size_t line = report.find("\r\n  " + numbers[k] + " ");
            if (line == AnsiString::npos) {
                all = false;
                break;
            }
            size_t end = report.find("\r\n", line + 2);
            if (end == AnsiString::npos) end = report.size();
            const size_t colon = report.find(": ", line + 2);
            all = colon != AnsiString::npos && colon < end &&
                  report.substr(colon + 2, end - colon - 2) == (k < values.size() ? values[k] : AnsiString());
        }
        if (all) return true;
    }
    return false;
}

AnsiString TLogFile::GetLogText() const {
    AnsiString text;
    for (int i = 0; i < reports_.Count(); ++i) text += reports_.Get(i) + "\r\n";
    return text;
}

void TLogFile::Rewrite() {
    // No handle means the file did not exist when read, so it is created and filled with the list.
    if (!file_) {
        file_.Reset(CreateFileW(WideFileName(fileName_).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) throw EFCreateError("Cannot create file \"" + fileName_ + "\".");
        writable_ = true;
        // A log made here that cannot be written (a full disk) goes again:
        // an empty log would only hide that nothing was kept.
        try {
            WriteFrom(0, GetLogText());
        } catch (const Exception&) {
            file_.Reset();
            writable_ = false;
            DeleteFileW(WideFileName(fileName_).c_str());
            throw;
        }
        return;
    }
    if (!writable_) {
        // Opened for reading only: it may have become writable since.
        TKernelHandle writable(CreateFileW(WideFileName(fileName_).c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writable) throw EWriteError("Cannot write file \"" + fileName_ + "\".");
        file_ = std::move(writable);
        writable_ = true;
    }
    // A log read in part is never rewritten whole, since the list lacks its earlier part.
    if (readInPart_) {
        Append();
        return;
    }
    // The copy is made once per object; a later rewrite writes over the file without copying
    // again.
    if (unreadTail_ && keptCopy_.empty()) KeepCopy();
    WriteFrom(0, GetLogText());
}

void TLogFile::WriteFrom(int64_t position, const AnsiString& text) {
    LARGE_INTEGER at{};
    at.QuadPart = position;
    DWORD written = 0;
    // SetEndOfFile cuts off whatever a longer earlier content left after the new text.
    if (!SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN) ||
        (!text.empty() && (!WriteFile(file_.Get(), text.data(), DWORD(text.size()), &written, nullptr) ||
                           written != text.size())) ||
        !SetEndOfFile(file_.Get()))
        throw EWriteError("Cannot write file \"" + fileName_ + "\".");
}

void TLogFile::KeepCopy() {
    // CopyFileW runs with fail-if-exists set. A taken name moves on to the next number, while any
    // other failure ends the search and raises, as does running past "<log>.old999".
    for (int n = 1; n <= 999; ++n) {
        const AnsiString copy = fileName_ + ".old" + (n > 1 ? IntToStr(n) : AnsiString());
        if (CopyFileW(WideFileName(fileName_).c_str(), WideFileName(copy).c_str(), TRUE)) {
            keptCopy_ = copy;
            return;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    throw EWriteError("Cannot keep a copy of file \"" + fileName_ + "\".");
}

void TLogFile::Append() {
    // Text before the end that is no report is closed as one, so that the
    // new reports read back as reports.
    AnsiString text = unreadTail_ ? Separator : AnsiString();
    // Only reports added since reading are written: with 10 listed and 2 added, these are indices
    // 8 and 9. The max keeps the start at 0 when maximum dropped some of the added ones.
    for (int i = std::max(0, reports_.Count() - added_); i < reports_.Count(); ++i)
        text += reports_.Get(i) + "\r\n";
    // Always from the same place: a retried write does not add twice.
    WriteFrom(appendAt_, text);
}

TLogFile* OpenLogFile(const AnsiString& fileName) {
    if (currentLog && currentLog->FileName() == fileName) return currentLog.get();
    // The old object is freed before the new one opens the file, and currentLog stays empty when
    // the constructor raises.
    currentLog.reset();
    currentLog.reset(new TLogFile(fileName));
    return currentLog.get();
}

void CloseLogFile() { currentLog.reset(); }

bool FindLogReport(const AnsiString& logFile, const TDuplicateValues& values) {
    try {
        // Header numbers 2.2 to 2.5 pair, in that order, with the address, module, type and
        // message.
        return OpenLogFile(logFile)->FindReport({"2.2", "2.3", "2.4", "2.5"},
                                                {values.Address, values.Module, values.Type, values.Message});
    } catch (const Exception&) {
        return false;
    }
}

bool SaveLogFile(const AnsiString& logFile, const AnsiString& text, int maximum, bool write) {
    bool saved = false;
    try {
        TLogFile* log = OpenLogFile(logFile);
        // A retry on the same object only writes again.
        if (log->AddedReport != ReportCount()) {
            log->AddReport(text, maximum);
            log->AddedReport = ReportCount();
        }
        const TTavrinModuleOptions* options = RunningReportOptions();
        if (options && options->SendEntireLog()) CurrentReportTexts().SendText = log->GetLogText();
        if (write) log->Rewrite();
        saved = true;
    } catch (const Exception& e) {
        // Any Exception from opening, reading or writing becomes a warning and a false result.
        ReportWarning(eeLogError, "[Log] " + e.Message);
        saved = false;
    }
    return saved;
}
