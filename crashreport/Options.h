// The crash reporter's settings object with its versioned stream
// form, the named shared block through which a module publishes its
// settings, and small utilities (modules, memory, registry, time).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "crashreport/FixedTexts.h"
#include "crashreport/OptionTypes.h"
#include "vcl/Lists.h"
#include "vcl/Streams.h"

// The data-format version of the options stream about to be read; the
// module loader sets it from the data block before LoadFromStream.
extern uint16_t LastTavrinVersion;

// Every string of the options stream is stored with each byte xor'ed with it.
constexpr uint8_t OptionsStringKey = 0xA7;

// The sender address that SMTPFrom starts with.
extern const char* const DefaultSMTPFrom;

// The settings of the crash reporter for one module.
class TTavrinModuleOptions : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // storeShared: this object publishes its settings in the module's shared
    // block (only the options of the reporter's own module record do).
    TTavrinModuleOptions(const AnsiString& moduleName, bool storeShared);
    ~TTavrinModuleOptions() override;
    TTavrinModuleOptions(const TTavrinModuleOptions&) = delete;
    TTavrinModuleOptions& operator=(const TTavrinModuleOptions&) = delete;

    virtual void StoreSharedData() {}
    virtual void SetActive(bool value);
    virtual void SetFreezeActivate(bool value);
    // Copies every setting but Active and ModuleName. A nil source raises
    // EConvertError; assigning an object to itself does nothing.
    virtual void Assign(TTavrinModuleOptions* source);
    virtual void SetToDefaultOptions();
    virtual void SaveToStream(TStream* stream);
    // Reads the stream of data version LastTavrinVersion. A short or damaged
    // stream raises EReadError; what was read before stays.
    virtual void LoadFromStream(TStream* stream);

    // Setters store the value, then publish (SaveToSharedData).
    bool Active() const { return active_; }
    const AnsiString& ModuleName() const { return moduleName_; }
    void SetModuleName(const AnsiString& v) { Store(moduleName_, v); }
    bool ActivateLog() const { return activateLog_; }
    void SetActivateLog(bool v) { Store(activateLog_, v); }
    bool ActivateHandle() const { return activateHandle_; }
    void SetActivateHandle(bool v) { Store(activateHandle_, v); }
    TLogOptions LogOptions() const { return logOptions_; }
    void SetLogOptions(TLogOptions v) { Store(logOptions_, v); }
    bool ShowExceptionDialog() const { return showExceptionDialog_; }
    void SetShowExceptionDialog(bool v) { Store(showExceptionDialog_, v); }
    bool AppendLogs() const { return appendLogs_; }
    void SetAppendLogs(bool v) { Store(appendLogs_, v); }
    bool SendEntireLog() const { return sendEntireLog_; }
    void SetSendEntireLog(bool v) { Store(sendEntireLog_, v); }
    bool AttachScreenshot() const { return attachScreenshot_; }
    void SetAttachScreenshot(bool v) { Store(attachScreenshot_, v); }
    bool SMTPShowDialog() const { return smtpShowDialog_; }
    void SetSMTPShowDialog(bool v) { Store(smtpShowDialog_, v); }
    bool SaveLogFile() const { return saveLogFile_; }
    void SetSaveLogFile(bool v) { Store(saveLogFile_, v); }
    TForegroundType ForegroundTab() const { return foregroundTab_; }
    void SetForegroundTab(TForegroundType v) { Store(foregroundTab_, v); }
    bool TavrinLogLook() const { return tavrinLogLook_; }
    void SetTavrinLogLook(bool v) { Store(tavrinLogLook_, v); }
    bool FreezeActivate() const { return freezeActivate_; }
    int32_t FreezeTimeout() const { return freezeTimeout_; }  // seconds
    void SetFreezeTimeout(int32_t v) { Store(freezeTimeout_, v); }
    const AnsiString& FreezeMessage() const { return freezeMessage_; }
    void SetFreezeMessage(const AnsiString& v) { Store(freezeMessage_, v); }
    const AnsiString& SMTPFrom() const { return smtpFrom_; }
    void SetSMTPFrom(const AnsiString& v) { Store(smtpFrom_, v); }
    const AnsiString& SMTPHost() const { return smtpHost_; }
    void SetSMTPHost(const AnsiString& v) { Store(smtpHost_, v); }
    uint16_t SMTPPort() const { return smtpPort_; }
    void SetSMTPPort(uint16_t v) { Store(smtpPort_, v); }
    const AnsiString& SMTPUserID() const { return smtpUserID_; }
    void SetSMTPUserID(const AnsiString& v) { Store(smtpUserID_, v); }
    const AnsiString& SMTPPassword() const { return smtpPassword_; }
    void SetSMTPPassword(const AnsiString& v) { Store(smtpPassword_, v); }
    TTerminateBtnOperation TerminateBtnOperation() const { return terminateBtnOperation_; }
    void SetTerminateBtnOperation(TTerminateBtnOperation v) { Store(terminateBtnOperation_, v); }
    bool ShowTerminateBtn() const { return showTerminateBtn_; }
    void SetShowTerminateBtn(bool v) { Store(showTerminateBtn_, v); }
    int32_t ErrorsNumberToSave() const { return errorsNumberToSave_; }
    // A log keeps at least one report: values below 1 are stored as 1.
    void SetErrorsNumberToSave(int32_t v) { Store(errorsNumberToSave_, v < 1 ? 1 : v); }
    int32_t ErrorsNumberToShowTerminateBtn() const { return errorsNumberToShowTerminateBtn_; }
    void SetErrorsNumberToShowTerminateBtn(int32_t v) { Store(errorsNumberToShowTerminateBtn_, v); }
    const AnsiString& EMailAddresses() const { return emailAddresses_; }
    void SetEMailAddresses(const AnsiString& v) { Store(emailAddresses_, v); }
    const AnsiString& EMailSubject() const { return emailSubject_; }
    void SetEMailSubject(const AnsiString& v) { Store(emailSubject_, v); }
    const AnsiString& EMailMessage() const { return emailMessage_; }
    void SetEMailMessage(const AnsiString& v) { Store(emailMessage_, v); }
    TEmailSendOptions EMailSendOptions() const { return emailSendOptions_; }
    void SetEMailSendOptions(TEmailSendOptions v) { Store(emailSendOptions_, v); }
    TShowOptions ShowOptions() const { return showOptions_; }
    void SetShowOptions(TShowOptions v) { Store(showOptions_, v); }
    const AnsiString& OutputPath() const { return outputPath_; }
    void SetOutputPath(const AnsiString& v) { Store(outputPath_, v); }
    // Parallel lists: entry i of one belongs to entry i of the other. A
    // change of either publishes.
    TStringList* ExceptionClassName() const { return exceptionClassName_.get(); }
    TStringList* ExceptionMessage() const { return exceptionMessage_.get(); }

    AnsiString GetCustomizedTexts(TMessageType index) const;
    void SetCustomizedTexts(TMessageType index, const AnsiString& text);

    // Group many changes into one publication.
    void DisableSharedDataWrite() { ++disableCount_; }
    void EnableSharedDataWrite() { --disableCount_; }
    // Publishes when not disabled, when this object stores shared data and
    // ModuleName is the reporter's own module.
    void SaveToSharedData();

    // The crash log's file for fileName: fileName's name in OutputPath (or
    // in fileName's folder when OutputPath is empty), or OutputPath itself
    // when it names a ".tlf" file.
    AnsiString OutputFile(const AnsiString& fileName) const;
    // OutputFile of ModuleName with the extension ".tlf"; OutputPath itself
    // when that names a ".tlf" file.
    AnsiString OutputLogFile() const;

protected:
    template <typename T, typename V>
    void Store(T& field, const V& value) {
        field = value;
        SaveToSharedData();
    }

private:
    void Changed(TObject* sender);

    bool storeShared_;
    int32_t disableCount_ = 0;
    // The settings; the constructor gives them their defaults
    // (SetToDefaultOptions).
    bool active_ = true;
    AnsiString moduleName_;
    bool activateLog_{};
    bool activateHandle_{};
    TLogOptions logOptions_;
    bool showExceptionDialog_{};
    bool appendLogs_{};
    bool sendEntireLog_{};
    bool attachScreenshot_{};
    bool smtpShowDialog_{};
    bool saveLogFile_{};
    TForegroundType foregroundTab_{};
    bool tavrinLogLook_{};
    bool freezeActivate_{};
    int32_t freezeTimeout_{};
    AnsiString freezeMessage_;
    AnsiString smtpFrom_;
    AnsiString smtpHost_;
    uint16_t smtpPort_{};
    AnsiString smtpUserID_;
    AnsiString smtpPassword_;
    TTerminateBtnOperation terminateBtnOperation_{};
    bool showTerminateBtn_{};
    int32_t errorsNumberToSave_{};
    int32_t errorsNumberToShowTerminateBtn_{};
    AnsiString emailAddresses_;
    AnsiString emailSubject_;
    AnsiString emailMessage_;
    TEmailSendOptions emailSendOptions_{};
    TShowOptions showOptions_;
    AnsiString outputPath_;
    std::unique_ptr<TStringList> exceptionClassName_;
    std::unique_ptr<TStringList> exceptionMessage_;
    AnsiString customizedTexts_[MessageTypeCount];
};

// --- The module channel -------------------------------------------------------

// The name of module's shared block: the process id and the module handle,
// eight upper-case hexadecimal digits each, then suffix ("MODULE").
AnsiString SharedBlockName(HMODULE module, const AnsiString& suffix);

// One opened shared block: an int32 total size (data size + 4), then the
// data. Capacity is how many data bytes the mapped view holds.
struct TSharedBlock {
    HANDLE Handle = nullptr;
    uint8_t* Data = nullptr;
    uint32_t Capacity = 0;
    bool Assigned() const { return Data != nullptr; }
};

// Creates (dataSize > 0) or opens (dataSize 0) the shared block of module.
// An existing block keeps its size: another opening holds it, and a named
// mapping cannot grow. Open-only on a missing block gives an empty result.
TSharedBlock CreateSharedBlock(HMODULE module, const AnsiString& suffix, uint32_t dataSize);
// Unmaps and closes the block; clears it.
void DeleteSharedBlock(TSharedBlock& block);

// --- Utilities -------------------------------------------------------------------

// Every occurrence of oldText (left to right, case-sensitive, no overlap)
// replaced by newText. An empty oldText changes nothing.
AnsiString QuickStringReplace(const AnsiString& text, const AnsiString& oldText, const AnsiString& newText);
// A registry string value; empty when the key or value is missing.
AnsiString ReadKey(HKEY root, const AnsiString& key, const AnsiString& valueName);
// Local time minus UTC in whole hours.
int GetGMT();
// Whether this process is the development environment itself.
bool IntoIDE();
// The development environment's registry key and its installation folder.
AnsiString RADRegistryKey();
AnsiString RADDir();
// Its name and version, as the reporter's internal-failure file names them.
AnsiString RADNameAndVersion();
// The reporter's name and version, a space and the edition word of the
// registry.
AnsiString GetTavrinLogLabel();

// The module that holds the crash reporter's code.
HMODULE ReporterModule();
// The module's file name; empty when the handle is no loaded module. A
// "\??\" device path comes back as its drive path.
AnsiString ModuleFileName(HMODULE module);
// "\??\C:\dir\a.dll" as "C:\dir\a.dll"; other names unchanged.
AnsiString DevicePathToDrivePath(const AnsiString& name);
// The system's temporary folder, with its final backslash, in a form the
// ANSI file functions reach where the system has one (see ReachablePath).
AnsiString TempFolder();
// The path by which the reporter opens a file it writes: name, whose folder
// may be the program's own as the code page shows it (a character that the
// code page lacks as "?") or the temporary folder as TempFolder gives it,
// with that folder as it truly is.
std::wstring WideFileName(const AnsiString& name);
// The folder of a module file: no final backslash but for a drive root.
AnsiString ModuleFolder(const AnsiString& fileName);
// Whether size bytes at address are committed and readable.
bool IsReadableMemory(const void* address, size_t size);
