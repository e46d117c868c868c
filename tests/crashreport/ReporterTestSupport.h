// Helpers of the crash reporter's tests: files, loaded libraries and the
// little-endian pieces of reporter data; temporary folders come from
// tests/support/TempFolder.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/DebugLookup.h"
#include "crashreport/ReporterData.h"
#include "tests/support/TempFolder.h"

using TBytes = std::vector<uint8_t>;

// The folder of this test program, with a final backslash.
AnsiString ProgramFolder();
// The test libraries built beside the program.
AnsiString TestLibPath();   // version resource, exports, TLDATA resource
AnsiString PlainLibPath();  // no reporter data

TBytes ReadFileBytes(const AnsiString& fileName);
void WriteFileBytes(const AnsiString& fileName, const TBytes& bytes);

// A library loaded for one test and freed after it.
class TLoadedLibrary {
public:
    explicit TLoadedLibrary(const AnsiString& fileName);
    ~TLoadedLibrary();
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;
    HMODULE Handle() const { return module_; }
    uint32_t Base() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module_)); }

private:
    HMODULE module_;
};

// Little-endian building blocks.
void PutByte(TBytes& out, uint8_t v);
void PutWord(TBytes& out, uint16_t v);
void PutDWord(TBytes& out, uint32_t v);
void PutBytes(TBytes& out, const TBytes& bytes);
// A name of the debug tables: length byte, scrambled bytes.
void PutName(TBytes& out, const std::string& name);

// The options stream of options.
TBytes OptionsStream(TTavrinModuleOptions& options);
// A memory stream holding bytes, positioned at its start.
std::unique_ptr<TMemoryStream> MemoryStreamOf(const TBytes& bytes);
// Reads bytes into options as data of version `version`; a check fails when
// bytes are left unread.
void LoadVersion(TTavrinModuleOptions& options, const TBytes& bytes, uint16_t version);

// The options stream as data of version v held it: only the fields that v
// knew, each with a value of its own so that a field read out of place
// shows: ActivateHandle off, LogOptions loAppendReproduceText, the stored
// ShowExceptionDialog byte 0, SendEntireLog on, SaveLogFile off,
// ForegroundTab ftModules, TavrinLogLook off, FreezeActivate on,
// FreezeTimeout 60000, SMTPFrom "from@example.org", SMTPHost
// "smtp.example.org", SMTPPort 2525, SMTPPassword "secret",
// TerminateBtnOperation tbTerminate, ErrorsNumberToSave 9, EMailSendOptions
// byte 1, ShowOptions 0x1234, OutputPath "D:\logs", one exception class
// "EFoo" with "Foo failed.", EMailMessage "Body", and text i as "T<i>".
TBytes OptionsStreamOfVersion(uint16_t v);
