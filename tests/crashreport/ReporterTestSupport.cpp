// Helpers of the crash reporter's tests: files, loaded libraries, reporter data pieces.
#include "tests/crashreport/ReporterTestSupport.h"

#include <gtest/gtest.h>

AnsiString ProgramFolder() {
    char name[MAX_PATH + 1] = {};
    // A null module gives this program's file. ExtractFilePath keeps the folder with its trailing
    // separator, so names can be appended as the two paths below do.
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    return ExtractFilePath(name);
}

AnsiString TestLibPath() { return ProgramFolder() + "TavrinTestLib.dll"; }
AnsiString PlainLibPath() { return ProgramFolder() + "TavrinPlainLib.dll"; }

TBytes ReadFileBytes(const AnsiString& fileName) {
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return TBytes(bytes, bytes + stream.Size());
}

void WriteFileBytes(const AnsiString& fileName, const TBytes& bytes) {
    TFileStream stream(fileName, fmCreate);
    // Empty data skips WriteBuffer; fmCreate alone still leaves an empty file.
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

TLoadedLibrary::TLoadedLibrary(const AnsiString& fileName) : module_(LoadLibraryA(fileName.c_str())) {
    // A failed load is reported as a test failure without stopping construction; the destructor
    // frees only a loaded module.
    EXPECT_NE(module_, nullptr) << fileName;
}

TLoadedLibrary::~TLoadedLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
}

void PutByte(TBytes& out, uint8_t v) { out.push_back(v); }
// Little-endian, low byte first: PutDWord(s, 0x1234) writes 34 12 00 00.
void PutWord(TBytes& out, uint16_t v) {
    PutByte(out, uint8_t(v));
    PutByte(out, uint8_t(v >> 8));
}
void PutDWord(TBytes& out, uint32_t v) {
    PutWord(out, uint16_t(v));
    PutWord(out, uint16_t(v >> 16));
}
void PutBytes(TBytes& out, const TBytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void PutName(TBytes& out, const std::string& name) {
    // A length byte, then each character XORed with DebugNameKey.
    PutByte(out, uint8_t(name.size()));
    for (char c : name) PutByte(out, uint8_t(c) ^ DebugNameKey);
}

TBytes OptionsStream(TTavrinModuleOptions& options) {
    TMemoryStream stream;
    options.SaveToStream(&stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return TBytes(bytes, bytes + stream.Size());
}

std::unique_ptr<TMemoryStream> MemoryStreamOf(const TBytes& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    // Rewound, so the reader starts at the first byte.
    stream->SetPosition(0);
    return stream;
}

void LoadVersion(TTavrinModuleOptions& options, const TBytes& bytes, uint16_t version) {
    auto stream = MemoryStreamOf(bytes);
    // LastTavrinVersion makes LoadFromStream read the given version's layout. It is set back at
    // once so later loads are unaffected, and the check below requires every byte to be consumed,
    // so any layout mismatch shows.
    LastTavrinVersion = version;
    options.LoadFromStream(stream.get());
    LastTavrinVersion = TavrinLogCurrentVersion;
    EXPECT_EQ(stream->Position(), stream->Size()) << "version " << version << " left bytes unread";
}

TBytes OptionsStreamOfVersion(uint16_t v) {
    TBytes s;
    const auto str = [&s](const std::string& text) {
        // Each string is a 32-bit length followed by its characters XORed with OptionsStringKey.
        PutDWord(s, uint32_t(text.size()));
        for (char c : text) PutByte(s, uint8_t(c) ^ OptionsStringKey);
    };
    PutByte(s, 1);  // ActivateLog
    PutByte(s, 0);  // ActivateHandle
    PutByte(s, 2);  // LogOptions
    PutByte(s, 0);  // ShowExceptionDialog
    PutByte(s, 1);  // AppendLogs
    // Fields appear only from the version that has them. For example, v = 420 writes the 401, 403
    // and 420 blocks but none of the 450 fields, and keeps the extra byte further down.
    if (v >= 450) {
        PutByte(s, 1);  // SendEntireLog
        PutByte(s, 1);  // AttachScreenshot
        PutByte(s, 0);  // SMTPShowDialog
    }
    if (v >= 401) {
        PutByte(s, 0);          // SaveLogFile
        PutByte(s, ftModules);  // ForegroundTab
    }
    if (v >= 403) PutByte(s, 0);  // TavrinLogLook
    if (v >= 420) {
        PutByte(s, 1);  // FreezeActivate
        PutDWord(s, 60000);
        str("Frozen.");
        if (v >= 450) str("from@example.org");
        str("smtp.example.org");
    }
    if (v >= 450) PutWord(s, 2525);
    if (v >= 421) {
        str("user");
        str("secret");
        PutByte(s, tbTerminate);
    }
    PutByte(s, 0);   // ShowTerminateBtn
    PutDWord(s, 9);  // ErrorsNumberToSave
    PutDWord(s, 4);  // ErrorsNumberToShowTerminateBtn
    str("a@example.org");
    str("Subject");
    PutByte(s, 1);  // EMailSendOptions
    PutDWord(s, 0x1234);
    if (v < 450) PutByte(s, 0xEE);  // a byte that older data had here
    str("D:\\logs");
    PutDWord(s, 1);
    str("EFoo");
    str("Foo failed.");
    str("Body");
    // Message texts missing from older data: index 15 comes with 420, 14 with 421, and the listed
    // ones with 450. For example, v = 421 writes every index except the 450 set.
    const auto lacks = [v](int i) {
        if (i == 15) return v < 420;
        if (i == 14) return v < 421;
        const bool added450 = (i >= 8 && i <= 11) || (i >= 16 && i <= 18) || i == 23 || i == 37 || i == 45 ||
                              i == 47 || i == 48 || i >= 53;
        return v < 450 && added450;
    };
    // One string per message type present in version v, named T plus its index.
    for (int i = 0; i < MessageTypeCount; ++i)
        if (!lacks(i)) str("T" + std::to_string(i));
    return s;
}
