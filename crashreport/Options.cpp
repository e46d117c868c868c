// The crash reporter's settings object, its shared block and small utilities.
#include "crashreport/Options.h"
#include "crashreport/Version.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vcl/HandleOwners.h"
#include "vcl/ModulePath.h"

// Starts at the current data version. A LoadFromStream that runs before the loader sets it
// therefore reads the newest layout, which is the one SaveToStream writes.
uint16_t LastTavrinVersion = TavrinLogCurrentVersion;

const char* const DefaultSMTPFrom = "crashreport@localhost";

const TClassInfo TTavrinModuleOptions::ClassInfo{"TTavrinModuleOptions", &TObject::ClassInfo};

namespace {

// --- The options stream's fields (little-endian) ---------------------------

void WriteByte(TStream* stream, uint8_t v) { stream->WriteBuffer(&v, 1); }
// Fixed two- and four-byte fields, written in the machine's own byte order as memory holds them,
// whatever size int has.
void WriteWord(TStream* stream, uint16_t v) { stream->WriteBuffer(&v, 2); }
void WriteInt(TStream* stream, int32_t v) { stream->WriteBuffer(&v, 4); }

// A length, then the bytes xor'ed with the key. A text whose first CR LF is
// its last two characters goes without it.
void WriteStr(TStream* stream, AnsiString s) {
    // Example: "abc\r\n" is stored as "abc". "a\r\nb\r\n" keeps both pairs, because its first CR
    // LF is not at the end. The length written is the one after the cut.
    const size_t crlf = s.find("\r\n");
    if (crlf != AnsiString::npos && crlf + 2 == s.size()) s.resize(crlf);
    // s is taken by value, so the xor here leaves the caller's text untouched.
    for (char& c : s) c = static_cast<char>(c ^ OptionsStringKey);
    WriteInt(stream, static_cast<int32_t>(s.size()));
    if (!s.empty()) stream->WriteBuffer(s.data(), static_cast<int>(s.size()));
}

uint8_t ReadByte(TStream* stream) {
    uint8_t v;
    stream->ReadBuffer(&v, 1);
    return v;
}
uint16_t ReadWord(TStream* stream) {
    uint16_t v;
    stream->ReadBuffer(&v, 2);
    return v;
}
int32_t ReadInt(TStream* stream) {
    int32_t v;
    stream->ReadBuffer(&v, 4);
    return v;
}

// Every damage check throws this, the same exception type the header promises for a short stream,
// so callers handle one type.
[[noreturn]] void DamagedStream() { throw EReadError("Stream read error"); }

// A length beyond the stream's end is damage, not a request for memory.
AnsiString ReadStr(TStream* stream) {
    const int32_t length = ReadInt(stream);
    // Example: a length of 10 with 4 bytes left raises, and so does any negative length. Both
    // raise before any memory is taken for the string.
    if (length < 0 || length > stream->Size() - stream->Position()) DamagedStream();
    AnsiString s(static_cast<size_t>(length), '\0');
    if (length > 0) stream->ReadBuffer(&s[0], length);
    for (char& c : s) c = static_cast<char>(c ^ OptionsStringKey);
    return s;
}

// An enumeration byte outside its range is damage as well.
template <typename E>
E ReadEnum(TStream* stream, E last) {
    const uint8_t v = ReadByte(stream);
    // Example: a foreground byte of 4 is past ftCPU (3) and raises. The enumerations start at
    // zero, so only the upper bound needs a check.
    if (v > static_cast<uint8_t>(last)) DamagedStream();
    return static_cast<E>(v);
}

// Which texts data of version v holds: later versions added some.
bool TextInVersion(int index, uint16_t v) {
    // Example: with v = 421, mtDialog_RestartButtonCaption is read, but mtDialog_ModulesCaption is
    // not in the data and keeps its current text. Indices not listed below are in every version.
    if (index == mtDialog_DetailsButtonCaption) return v >= 420;
    if (index == mtDialog_RestartButtonCaption) return v >= 421;
    if (v >= 450) return true;
    const bool addedIn450 = (index >= mtDialog_ModulesCaption && index <= mtDialog_CPUHeader) ||
                            (index >= mtDialog_EmailMessage && index <= mtDialog_CopyMessage) ||
                            index == mtLog_AppParameters || index == mtLog_CmpUser ||
                            index == mtLog_OSUpdate || index == mtCallStack_Address ||
                            index == mtCallStack_Name || index >= mtSMTPDialog_Caption;
    return !addedIn450;
}

// Groups the setters of one operation into one publication.
class TDisabledSection {
public:
    // A count rather than a flag lets sections nest. The destructor re-enables even when a read
    // throws midway, so a failed LoadFromStream does not leave the object silent.
    explicit TDisabledSection(TTavrinModuleOptions& options) : options_(options) {
        options_.DisableSharedDataWrite();
    }
    ~TDisabledSection() { options_.EnableSharedDataWrite(); }
    TDisabledSection(const TDisabledSection&) = delete;
    TDisabledSection& operator=(const TDisabledSection&) = delete;

private:
    TTavrinModuleOptions& options_;
};

}  // namespace

// --- TTavrinModuleOptions -------------------------------------------------------

TTavrinModuleOptions::TTavrinModuleOptions(const AnsiString& moduleName, bool storeShared)
    : storeShared_(storeShared),
      moduleName_(moduleName),
      exceptionClassName_(new TStringList),
      exceptionMessage_(new TStringList) {
    // One handler serves both lists, so any edit of either list (adding, clearing, assigning)
    // publishes the settings, subject to the disable count.
    const auto changed = TNotifyEvent::Of<&TTavrinModuleOptions::Changed>(this);
    exceptionClassName_->OnChange = changed;
    exceptionMessage_->OnChange = changed;
    // This publishes once at its end. Called from the constructor, StoreSharedData resolves to
    // this class's empty version, because virtual calls made during construction never reach a
    // subclass.
    SetToDefaultOptions();
    // The section inside SetToDefaultOptions brings the count back to where it found it. Setting
    // zero here means setters publish from now on.
    disableCount_ = 0;
}

TTavrinModuleOptions::~TTavrinModuleOptions() = default;

void TTavrinModuleOptions::Changed(TObject*) { SaveToSharedData(); }

// Active is neither written by SaveToStream nor copied by Assign, so it stays with each object.
void TTavrinModuleOptions::SetActive(bool value) { Store(active_, value); }

void TTavrinModuleOptions::SetFreezeActivate(bool value) { Store(freezeActivate_, value); }

void TTavrinModuleOptions::Assign(TTavrinModuleOptions* source) {
    if (source == nullptr) throw EConvertError("Impossible to assign nil as TTavrinModuleOptions.");
    if (source == this) return;
    {
        // Outside a section each setter below would publish on its own. Inside it they only store,
        // and the single SaveToSharedData after the block publishes the whole copy.
        TDisabledSection disabled(*this);
        exceptionClassName_->Assign(source->exceptionClassName_.get());
        exceptionMessage_->Assign(source->exceptionMessage_.get());
        for (int i = 0; i < MessageTypeCount; ++i) customizedTexts_[i] = source->customizedTexts_[i];
        SetActivateLog(source->activateLog_);
        SetSaveLogFile(source->saveLogFile_);
        SetTavrinLogLook(source->tavrinLogLook_);
        SetFreezeActivate(source->freezeActivate_);
        SetFreezeTimeout(source->freezeTimeout_);
        SetFreezeMessage(source->freezeMessage_);
        SetSMTPFrom(source->smtpFrom_);
        SetSMTPHost(source->smtpHost_);
        SetSMTPPort(source->smtpPort_);
        SetSMTPUserID(source->smtpUserID_);
        SetSMTPPassword(source->smtpPassword_);
        SetSMTPShowDialog(source->smtpShowDialog_);
        SetForegroundTab(source->foregroundTab_);
        SetActivateHandle(source->activateHandle_);
        SetShowExceptionDialog(source->showExceptionDialog_);
        SetAppendLogs(source->appendLogs_);
        SetSendEntireLog(source->sendEntireLog_);
        SetAttachScreenshot(source->attachScreenshot_);
        SetShowTerminateBtn(source->showTerminateBtn_);
        SetTerminateBtnOperation(source->terminateBtnOperation_);
        SetLogOptions(source->logOptions_);
        SetErrorsNumberToSave(source->errorsNumberToSave_);
        SetErrorsNumberToShowTerminateBtn(source->errorsNumberToShowTerminateBtn_);
        SetOutputPath(source->outputPath_);
        SetEMailAddresses(source->emailAddresses_);
        SetEMailSubject(source->emailSubject_);
        SetEMailMessage(source->emailMessage_);
        SetEMailSendOptions(source->emailSendOptions_);
        SetShowOptions(source->showOptions_);
    }
    // Runs after the section's destructor has re-enabled publishing. It publishes even when
    // nothing differed from the source.
    SaveToSharedData();
}

void TTavrinModuleOptions::SetToDefaultOptions() {
    {
        TDisabledSection disabled(*this);
        for (int i = 0; i < MessageTypeCount; ++i) customizedTexts_[i] = EVals[i];
        SetActivateLog(true);
        SetActivateHandle(true);
        SetLogOptions(TLogOptions());
        SetShowExceptionDialog(true);
        SetAppendLogs(false);
        SetSendEntireLog(false);
        SetAttachScreenshot(false);
        SetSMTPShowDialog(true);
        SetSaveLogFile(true);
        SetForegroundTab(ftGeneral);
        SetTavrinLogLook(true);
        SetFreezeActivate(false);
        SetFreezeTimeout(60);
        SetFreezeMessage("The application seems to be frozen.");
        SetSMTPFrom(DefaultSMTPFrom);
        SetSMTPHost("");
        SetSMTPPort(25);
        SetSMTPUserID("");
        SetSMTPPassword("");
        SetTerminateBtnOperation(tbRestart);
        SetShowTerminateBtn(true);
        SetErrorsNumberToSave(32);
        SetErrorsNumberToShowTerminateBtn(3);
        SetEMailAddresses("");
        SetEMailSubject("");
        SetEMailMessage("");
        SetEMailSendOptions(esoNoSend);
        // All 32 bits are set, so every one of the 23 options is shown. The unused high bits are
        // set too, and the four-byte field keeps them.
        SetShowOptions(TShowOptions::FromBits(0xFFFFFFFFu));
        SetOutputPath("");
        exceptionClassName_->Clear();
        exceptionMessage_->Clear();
    }
    SaveToSharedData();
}

void TTavrinModuleOptions::SaveToStream(TStream* stream) {
    // The write order is the read order of LoadFromStream for data version 450 and later. A field
    // moved here must move there as well, or every later field is read from the wrong offset.
    for (bool b : {activateLog_, activateHandle_}) WriteByte(stream, b);
    WriteByte(stream, static_cast<uint8_t>(logOptions_.Bits()));
    for (bool b : {showExceptionDialog_, appendLogs_, sendEntireLog_, attachScreenshot_, smtpShowDialog_,
                   saveLogFile_})
        WriteByte(stream, b);
    WriteByte(stream, foregroundTab_);
    WriteByte(stream, tavrinLogLook_);
    WriteByte(stream, freezeActivate_);

    WriteInt(stream, freezeTimeout_);
    WriteStr(stream, freezeMessage_);
    WriteStr(stream, smtpFrom_);
    WriteStr(stream, smtpHost_);
    WriteWord(stream, smtpPort_);
    WriteStr(stream, smtpUserID_);
    WriteStr(stream, smtpPassword_);
    WriteByte(stream, terminateBtnOperation_);

    WriteByte(stream, showTerminateBtn_);
    WriteInt(stream, errorsNumberToSave_);
    WriteInt(stream, errorsNumberToShowTerminateBtn_);
    WriteStr(stream, emailAddresses_);
    WriteStr(stream, emailSubject_);
    WriteByte(stream, emailSendOptions_);
    // All 32 bits go out, so bits past OSLanguage survive a save and load.
    WriteInt(stream, static_cast<int32_t>(showOptions_.Bits()));
    WriteStr(stream, outputPath_);

    // The lists are written as pairs, and the shorter one is padded with empty strings. Example: 3
    // class names and 1 message give count 3, with messages 2 and 3 written empty; on reading,
    // both lists come back with 3 entries.
    const int count = std::max(exceptionClassName_->Count(), exceptionMessage_->Count());
    WriteInt(stream, count);
    for (int i = 0; i < count; ++i) {
        WriteStr(stream, i < exceptionClassName_->Count() ? exceptionClassName_->Get(i) : AnsiString());
        WriteStr(stream, i < exceptionMessage_->Count() ? exceptionMessage_->Get(i) : AnsiString());
    }

    WriteStr(stream, emailMessage_);
    // All MessageTypeCount texts are written in index order. The reader skips those that
    // TextInVersion says older data lacks.
    for (const AnsiString& text : customizedTexts_) WriteStr(stream, text);
}

void TTavrinModuleOptions::LoadFromStream(TStream* stream) {
    // Read once, so every version test below uses the value as it was when loading began.
    const uint16_t v = LastTavrinVersion;
    {
        TDisabledSection disabled(*this);
        SetActivateLog(ReadByte(stream) != 0);
        SetActivateHandle(ReadByte(stream) != 0);
        SetLogOptions(TLogOptions::FromBits(ReadByte(stream)));
        // Older data stored the opposite switch.
        SetShowExceptionDialog((ReadByte(stream) != 0) != (v < 450));
        SetAppendLogs(ReadByte(stream) != 0);
        // A field is read only when the data version holds it. A field skipped here keeps the
        // object's current value, not its default.
        if (v >= 450) {
            SetSendEntireLog(ReadByte(stream) != 0);
            SetAttachScreenshot(ReadByte(stream) != 0);
            SetSMTPShowDialog(ReadByte(stream) != 0);
        }
        if (v >= 401) {
            SetSaveLogFile(ReadByte(stream) != 0);
            SetForegroundTab(ReadEnum(stream, ftCPU));
        }
        if (v >= 403) SetTavrinLogLook(ReadByte(stream) != 0);
        if (v >= 420) {
            SetFreezeActivate(ReadByte(stream) != 0);
            const int32_t timeout = ReadInt(stream);
            // Example: data of version 420 or 421 holding 60000 yields 60.
            SetFreezeTimeout(v < 422 ? timeout / 1000 : timeout);  // older data held milliseconds
            SetFreezeMessage(ReadStr(stream));
            if (v >= 450) SetSMTPFrom(ReadStr(stream));
            SetSMTPHost(ReadStr(stream));
        }
        if (v >= 450) SetSMTPPort(ReadWord(stream));
        if (v >= 421) {
            SetSMTPUserID(ReadStr(stream));
            SetSMTPPassword(ReadStr(stream));
            SetTerminateBtnOperation(ReadEnum(stream, tbRestart));
        }

        SetShowTerminateBtn(ReadByte(stream) != 0);
        SetErrorsNumberToSave(ReadInt(stream));
        SetErrorsNumberToShowTerminateBtn(ReadInt(stream));
        SetEMailAddresses(ReadStr(stream));
        SetEMailSubject(ReadStr(stream));
        // The range check allows all four values even for data before 450, which then go through
        // the mapping below.
        TEmailSendOptions send = ReadEnum(stream, esoSMTPServer);
        // Older data had one switch for sending; the host decided how.
        if (v < 450 && send != esoNoSend) send = smtpHost_.empty() ? esoEmailClient : esoSMTPClient;
        // For data before 450 the mapping above reads smtpHost_. That is the host just read when v
        // >= 420, and otherwise whatever the object held before loading. Example: v = 410, a send
        // byte of 1 and an empty host give esoEmailClient.
        SetEMailSendOptions(send);

        SetShowOptions(TShowOptions::FromBits(static_cast<uint32_t>(ReadInt(stream))));
        // Data before 450 holds one more byte here. It is read and dropped so that the output path
        // starts at its own offset.
        if (v < 450) ReadByte(stream);
        SetOutputPath(ReadStr(stream));

        // Cleared before the count is read, so a damaged count leaves both lists empty rather than
        // holding the old pairs.
        exceptionClassName_->Clear();
        exceptionMessage_->Clear();
        // Checked before any pair is read. Example: with 20 bytes left after the count, at most 2
        // pairs of 8 bytes fit, so a count of 3 raises at once.
        const int32_t count = ReadInt(stream);
        // Each pair takes at least its two lengths.
        if (count < 0 || count > (stream->Size() - stream->Position()) / 8) DamagedStream();
        for (int32_t i = 0; i < count; ++i) {
            exceptionClassName_->Add(ReadStr(stream));
            exceptionMessage_->Add(ReadStr(stream));
        }

        SetEMailMessage(ReadStr(stream));
        // Texts that older data lacks are not read and keep their current values.
        for (int i = 0; i < MessageTypeCount; ++i)
            if (TextInVersion(i, v)) customizedTexts_[i] = ReadStr(stream);
    }
    // Not reached when a read throws. The values read before the failure stay in the object but
    // are not published here.
    SaveToSharedData();
}

AnsiString TTavrinModuleOptions::GetCustomizedTexts(TMessageType index) const {
    // TMessageType is unsigned, so only the upper bound can be out of range. Such an index gives
    // an empty text, and the setter ignores it.
    return index < MessageTypeCount ? customizedTexts_[index] : AnsiString();
}

void TTavrinModuleOptions::SetCustomizedTexts(TMessageType index, const AnsiString& text) {
    if (index < MessageTypeCount) Store(customizedTexts_[index], text);
}

void TTavrinModuleOptions::SaveToSharedData() {
    // The name is compared case-insensitively with the reporter module's file name, so options of
    // any other module never publish, even with storeShared set.
    if (disableCount_ <= 0 && storeShared_ && AnsiSameText(moduleName_, ModuleFileName(ReporterModule())))
        StoreSharedData();
}

AnsiString TTavrinModuleOptions::OutputFile(const AnsiString& fileName) const {
    // Example: OutputPath "D:\Logs\all.TLF" is returned as it stands for any fileName, because the
    // extension is compared in lower case.
    if (LowerCase(ExtractFileExt(outputPath_)) == ".tlf") return outputPath_;
    // Example: OutputPath "D:\Logs" with fileName "C:\App\app.tlf" gives "D:\Logs\app.tlf". With
    // OutputPath empty the result is "C:\App\app.tlf".
    AnsiString folder = outputPath_.empty() ? ExtractFilePath(fileName) : outputPath_;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder + ExtractFileName(fileName);
}

AnsiString TTavrinModuleOptions::OutputLogFile() const {
    return OutputFile(ChangeFileExt(moduleName_, ".tlf"));
}

// --- The module channel -----------------------------------------------------------

AnsiString SharedBlockName(HMODULE module, const AnsiString& suffix) {
    // Example: process 0x1A2C, module 0x10000000 and suffix "MODULE" give
    // "00001A2C10000000MODULE", so the name is distinct for each process and module.
    return IntToHex(static_cast<unsigned>(GetCurrentProcessId()), 8) +
           IntToHex(static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)), 8) + suffix;
}

TSharedBlock CreateSharedBlock(HMODULE module, const AnsiString& suffix, uint32_t dataSize) {
    TSharedBlock block;
    const AnsiString name = SharedBlockName(module, suffix);
    // A dataSize of 0 means open an existing block only, so an empty block cannot be created.
    const bool openOnly = dataSize == 0;
    // A new mapping is sized for the four-byte size field plus the data and is backed by the
    // paging file.
    TKernelHandle mapping(openOnly ? OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str())
                                   : CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                        dataSize + 4, name.c_str()));
    if (!mapping) return block;
    // CreateFileMapping returns an existing mapping of the same name instead of failing, and
    // signals it with ERROR_ALREADY_EXISTS.
    const bool existed = openOnly || GetLastError() == ERROR_ALREADY_EXISTS;
    // A size of 0 maps the whole mapping, which for an existing block may be larger than dataSize
    // asks.
    TFileView mapped(MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    MEMORY_BASIC_INFORMATION info;
    // The region is whole pages, so Capacity can exceed the request. Example: dataSize 100 asks
    // for 104 bytes, yet a 4096-byte region gives Capacity 4092.
    if (!mapped || VirtualQuery(mapped.Get(), &info, sizeof(info)) == 0 || info.RegionSize < 4) return block;
    // The block takes both over; DeleteSharedBlock lets them go.
    auto* view = static_cast<uint8_t*>(mapped.Release());
    block.Handle = mapping.Release();
    block.Data = view + 4;
    block.Capacity = static_cast<uint32_t>(info.RegionSize - 4);
    // A block that existed keeps its stored size; a stored size beyond the
    // view (another writer's damage) is cut to it.
    uint32_t total = dataSize + 4;
    if (existed) {
        std::memcpy(&total, view, 4);
        // Example: with Capacity 4092, a stored total of 2 or of 5000 becomes 4096.
        if (total < 4 || total - 4 > block.Capacity) total = block.Capacity + 4;
    }
    // Written back in every case. A new block starts with dataSize + 4, and a cut size is stored
    // for the next opener.
    std::memcpy(view, &total, 4);
    return block;
}

void DeleteSharedBlock(TSharedBlock& block) {
    // Data points four bytes past the view's start, so the view is unmapped at its true base.
    if (block.Data != nullptr) UnmapViewOfFile(block.Data - 4);
    if (block.Handle != nullptr) CloseHandle(block.Handle);
    // Cleared so that a second call does nothing and Assigned reports false.
    block = TSharedBlock();
}

// --- Utilities ---------------------------------------------------------------------

AnsiString QuickStringReplace(const AnsiString& text, const AnsiString& oldText, const AnsiString& newText) {
    if (oldText.empty()) return text;
    AnsiString result;
    // When newText is longer, this reserves as if the whole text were copies of oldText. Example:
    // text 10, old 3 and new 5 give 5*3 + 10%3 = 16.
    result.reserve(oldText.size() < newText.size()
                       ? newText.size() * (text.size() / oldText.size()) + text.size() % oldText.size()
                       : text.size());
    size_t from = 0;
    // The search resumes after the end of each match, so matches never overlap. Example: "aaaa"
    // with "aa" replaced by "b" gives "bb".
    for (size_t at; (at = text.find(oldText, from)) != AnsiString::npos; from = at + oldText.size()) {
        result.append(text, from, at - from);
        result += newText;
    }
    result.append(text, from, AnsiString::npos);
    return result;
}

AnsiString ReadKey(HKEY root, const AnsiString& key, const AnsiString& valueName) {
    // "\Software\X" and "Software\X" open the same key.
    const AnsiString path = !key.empty() && key[0] == '\\' ? key.substr(1) : key;
    HKEY opened;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return AnsiString();
    const TRegistryKey owner(opened);
    AnsiString value;
    DWORD type = 0, size = 0;
    // The first query asks only for the size, which includes any terminating zero. The second
    // query reads into a buffer of that size.
    if (RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        value.resize(size);
        if (RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value[0]),
                             &size) != ERROR_SUCCESS)
            size = 0;
        // The second read may report fewer bytes than the first, and a failed read set size to 0,
        // which leaves an empty result.
        value.resize(size);
        // Only one trailing zero is removed, the one a stored string normally ends with.
        if (!value.empty() && value.back() == '\0') value.pop_back();
    }
    return value;
}

int GetGMT() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    // A failed conversion reports 0, the same answer as a UTC zone.
    if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    // File times count 100-nanosecond ticks, 36,000,000,000 to the hour. Example: a local clock 2
    // hours ahead gives 72,000,000,000 ticks, and so 2.
    const double hours = static_cast<double>(ticks(local) - ticks(utc)) / 36000000000.0;
    // Halves round away from zero. Example: a +5:30 zone gives 6, and a -3:30 zone gives -4.
    return static_cast<int>(std::lround(hours));
}

namespace {

// The development environment's executable, product and version.
const char* const IDEExecutable = "TAVRINIDE.EXE";
const char* const RADVendorKey = "Software\\Tavrin Development\\";
const char* const RADProduct = "Tavrin Studio";
const char* const RADVersion = "5.0";

bool ComputeIntoIDE() {
    char name[MAX_PATH + 1] = {};
    // A null module names the running program. Only the upper-cased file name is compared, so the
    // folder and the case do not matter.
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    return ExtractFileName(UpperCase(name)) == IDEExecutable;
}

// Inside the development environment "-R<product>" names another product.
AnsiString RADProductName() {
    // Example: "-Rfoo" or "/rfoo" gives "foo". A bare "-R" is too short and is skipped, and the
    // first match wins.
    if (IntoIDE())
        for (int i = 1; i < __argc; ++i) {
            const AnsiString arg = __argv[i];
            if (arg.size() > 2 && (arg[0] == '-' || arg[0] == '/') && (arg[1] == 'R' || arg[1] == 'r'))
                return arg.substr(2);
        }
    return RADProduct;
}

}  // namespace

bool IntoIDE() {
    // Computed on the first call only; later calls return the cached answer.
    static const bool into = ComputeIntoIDE();
    return into;
}

// The vendor key, the product name, a backslash and the version.
AnsiString RADRegistryKey() { return RADVendorKey + RADProductName() + "\\" + RADVersion; }

AnsiString RADNameAndVersion() { return RADProductName() + " " + RADVersion; }

AnsiString RADDir() {
    // The machine-wide value wins. The user's value is used only when that one is missing or
    // empty.
    AnsiString dir = ReadKey(HKEY_LOCAL_MACHINE, RADRegistryKey(), "RootDir");
    if (dir.empty()) dir = ReadKey(HKEY_CURRENT_USER, RADRegistryKey(), "RootDir");
    return ExcludeTrailingBackslash(dir);
}

AnsiString GetTavrinLogLabel() {
    // When the registry value is missing, the label ends in a space.
    return TavrinLogNameAndVersion() + " " + ReadKey(HKEY_CURRENT_USER, "Software\\TavrinLog", "AppType");
}

extern "C" IMAGE_DOS_HEADER __ImageBase;

// __ImageBase is the linker's symbol for the start of the image this code is linked into, and a
// module handle is that load address. This therefore gives the reporter's own module even inside a
// library.
HMODULE ReporterModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

AnsiString ModuleFileName(HMODULE module) {
    // Handle 0 would name the program: it is no module handle.
    if (module == nullptr) return AnsiString();
    char buffer[MAX_PATH + 1] = {};
    // A longer name is cut to MAX_PATH characters. A length of 0 means the handle is no loaded
    // module.
    const DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
    if (length == 0) return AnsiString();
    return DevicePathToDrivePath(AnsiString(buffer, length));
}

namespace {

std::wstring WideText(const AnsiString& text) {
    // ANSI text never needs more UTF-16 units than it has bytes, so this buffer suffices. A failed
    // conversion gives an empty result.
    std::wstring wide(text.size(), L'\0');
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], int(wide.size()));
    wide.resize(size_t(std::max(length, 0)));
    return wide;
}

AnsiString AnsiText(const std::wstring& text) {
    // Two bytes per character cover double-byte code pages. Characters the code page lacks become
    // its default character.
    AnsiString ansi(text.size() * 2, '\0');
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), &ansi[0],
                                           int(ansi.size()), nullptr, nullptr);
    ansi.resize(size_t(std::max(length, 0)));
    return ansi;
}

}  // namespace

namespace {

// The system's temporary folder as it truly is, with its final backslash.
std::wstring WideTempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    // A return above MAX_PATH is the size needed, not the length written. It gives an empty
    // result, like a failure.
    return length > 0 && length <= MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

// name with its beginning replaced by folder where it begins with folder as
// shown.
bool Rebased(const AnsiString& name, const std::wstring& folder, const AnsiString& shown,
             std::wstring& wide) {
    // The prefix match ignores case, and an empty folder or prefix never matches.
    if (folder.empty() || shown.empty() || name.size() < shown.size() ||
        !AnsiSameText(name.substr(0, shown.size()), shown))
        return false;
    // Only the folder part is replaced; the rest of name goes through the code page. Example:
    // where shown shows the program folder with "?" for a missing character, "<shown>log.tlf"
    // becomes the true folder followed by L"log.tlf".
    wide = folder + WideText(name.substr(shown.size()));
    return true;
}

}  // namespace

AnsiString TempFolder() {
    const std::wstring folder = WideTempFolder();
    return folder.empty() ? AnsiString() : IncludeTrailingBackslash(ReachablePath(folder));
}

std::wstring WideFileName(const AnsiString& name) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(ReporterModule(), buffer, MAX_PATH);
    std::wstring program(buffer, length);
    // Keeps the final backslash. If the name cannot be read, find_last_of yields npos and npos + 1
    // wraps to 0, so program stays empty and Rebased rejects it.
    program.erase(program.find_last_of(L'\\') + 1);
    const std::wstring temp = WideTempFolder();
    std::wstring wide;
    // The program's folder is tried first, then the temporary folder. Otherwise name is converted
    // as it is.
    if (Rebased(name, program, AnsiText(program), wide) || Rebased(name, temp, TempFolder(), wide))
        return wide;
    return WideText(name);
}

AnsiString DevicePathToDrivePath(const AnsiString& name) {
    const size_t question = name.find('?');
    if (question == AnsiString::npos) return name;
    const size_t colon = name.find(':', question);
    // Without a colon after the '?', the name comes back unchanged.
    return colon != AnsiString::npos && colon > 0 ? name.substr(colon - 1) : name;
}

AnsiString ModuleFolder(const AnsiString& fileName) {
    AnsiString folder = ExtractFilePath(fileName);
    // Example: "C:\dir\a.dll" gives "C:\dir" and "C:\a.dll" keeps "C:\". A bare "a.dll" gives an
    // empty folder.
    if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') folder.pop_back();
    return folder;
}

bool IsReadableMemory(const void* address, size_t size) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE |
                           PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    auto at = reinterpret_cast<uintptr_t>(address);
    // Zero bytes count as readable anywhere, without a query.
    if (size == 0) return true;
    // A range that wraps past the top of the address space is refused.
    if (at + size < at) return false;
    const uintptr_t end = at + size;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof(info)) == 0) return false;
        // Each region on the way must be committed, carry one of the readable protections and not
        // be a guard page. PAGE_NOACCESS has none of those bits.
        if (info.State != MEM_COMMIT || (info.Protect & readable) == 0 || (info.Protect & PAGE_GUARD) != 0)
            return false;
        // Moves to the next region, whose start lies past at, so the walk ends. A range inside one
        // region takes a single query.
        at = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}
