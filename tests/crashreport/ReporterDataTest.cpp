// The reporter data in both carriers, whole and damaged, plain and
// compressed, and the settings that another module published for a module.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

#include "crashreport/Compression.h"
#include "crashreport/ModulesList.h"
#include "crashreport/ReporterData.h"
#include "tests/crashreport/ReporterTestSupport.h"

// Every test starts from an empty modules list: a record outlives the
// unloading of its module until the list is rebuilt.
class ReporterData : public testing::Test {
protected:
    void SetUp() override { FreeTavrinModulesList(); }
    void TearDown() override { FreeTavrinModulesList(); }
};

namespace {

// Settings stream, the debug length and the debug tables.
TBytes Payload(const TBytes& settings, const TBytes& debug, uint32_t debugLength) {
    TBytes payload = settings;
    PutDWord(payload, debugLength);
    PutBytes(payload, debug);
    return payload;
}

TBytes SettingsWithTimeout(int32_t seconds) {
    TTavrinModuleOptions options("", false);
    options.SetFreezeTimeout(seconds);
    return OptionsStream(options);
}

const TBytes Reserved = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
const TBytes SomeTables = {1, 2, 3, 4, 5, 6, 7, 8};

// Version, reserved, payload, the length L and the magic.
TBytes AppendedBlock(const TBytes& payload, uint32_t length) {
    TBytes block;
    PutWord(block, TavrinLogCurrentVersion);
    PutBytes(block, Reserved);
    PutBytes(block, payload);
    PutDWord(block, length);
    PutDWord(block, TavrinDataMagic);
    return block;
}
TBytes AppendedBlock(const TBytes& payload) { return AppendedBlock(payload, uint32_t(10 + payload.size())); }

struct TLoadOutcome {
    bool carriesData;
    bool loaded;
};

// Loads a copy of the plain library with a tail or a TLDATA resource of
// its own, and checks what the module record got.
void ExpectLoad(const TTempFolder& temp, const AnsiString& name, const TLoadOutcome& expected,
                int32_t timeout) {
    SCOPED_TRACE(name.c_str());
    // The copies load one after the other at the same address.
    FreeTavrinModulesList();
    TLoadedLibrary lib(temp.File(name));
    ASSERT_NE(lib.Handle(), nullptr);
    EXPECT_EQ(IsTavrinLogModule(lib.Handle()), expected.carriesData);
    const TTavrinModuleInfo* info = GetModuleInfo(lib.Handle());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DebugData != nullptr, expected.loaded);
    EXPECT_EQ(info->Options->FreezeTimeout(), expected.loaded ? timeout : 60);
    if (expected.loaded) {
        EXPECT_EQ(TBytes(info->Reserved, info->Reserved + 8), Reserved);
        EXPECT_EQ(info->DebugData->Size(), int64_t(SomeTables.size()));
    } else {
        EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
        EXPECT_TRUE(std::all_of(info->Reserved, info->Reserved + 8, [](uint8_t b) { return b == 0; }));
    }
}

// Replaces the plain library copy's resources with a TLDATA resource.
bool AddDataResource(const AnsiString& fileName, const TBytes& resource) {
    HANDLE update = BeginUpdateResourceA(fileName.c_str(), FALSE);
    if (update == nullptr) return false;
    const bool added =
        UpdateResourceA(update, RT_RCDATA, TavrinDataResourceName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                        const_cast<uint8_t*>(resource.data()), DWORD(resource.size()));
    return EndUpdateResourceA(update, !added) && added;
}

}  // namespace

TEST_F(ReporterData, AppendedBlocksWholeAndDamaged) {
    const TBytes plain = ReadFileBytes(PlainLibPath());
    const TBytes settings = SettingsWithTimeout(77);
    const TBytes payload = Payload(settings, SomeTables, uint32_t(SomeTables.size()));
    TBytes hugeText = settings;
    hugeText[16 + 3] = 0x7F;  // FreezeMessage's length, behind 12 flags and FreezeTimeout
    const struct {
        const char* name;
        TBytes tail;
        TLoadOutcome outcome;
    } cases[] = {
        {"whole.dll", AppendedBlock(payload), {true, true}},
        {"no-magic.dll", TBytes(12, 0x5A), {false, false}},
        {"length-beyond-file.dll", AppendedBlock(payload, 0x7FFFFFF0), {true, false}},
        {"length-below-header.dll", AppendedBlock(payload, 4), {true, false}},
        {"debug-length-beyond.dll", AppendedBlock(Payload(settings, SomeTables, 100000)), {true, false}},
        {"settings-cut.dll", AppendedBlock(TBytes(settings.begin(), settings.begin() + 20)), {true, false}},
        {"text-beyond.dll",
         AppendedBlock(Payload(hugeText, SomeTables, uint32_t(SomeTables.size()))),
         {true, false}},
    };
    TTempFolder temp;
    for (const auto& c : cases) {
        TBytes file = plain;
        PutBytes(file, c.tail);
        WriteFileBytes(temp.File(c.name), file);
        ExpectLoad(temp, c.name, c.outcome, 77);
    }
}

TEST_F(ReporterData, ResourceBlocksPlainBefore450AndCompressedFrom450) {
    const TBytes payload450 = Payload(SettingsWithTimeout(88), SomeTables, uint32_t(SomeTables.size()));
    const TBytes payload449 = Payload(OptionsStreamOfVersion(449), SomeTables, uint32_t(SomeTables.size()));
    const auto resource = [](uint16_t version, const TBytes& body) {
        TBytes r;
        PutDWord(r, TavrinDataMagic);
        PutWord(r, version);
        PutBytes(r, Reserved);
        PutBytes(r, body);
        return r;
    };
    const std::vector<uint8_t> packed = ZCompress(payload450.data(), payload450.size());
    const std::vector<uint8_t> packedNothing = ZCompress(nullptr, 0);
    TBytes wrongMagic = resource(450, packed);
    wrongMagic[0] ^= 1;
    const struct {
        const char* name;
        TBytes resource;
        TLoadOutcome outcome;
        int32_t timeout;
    } cases[] = {
        {"v450.dll", resource(450, packed), {true, true}, 88},
        {"v466.dll", resource(466, packed), {true, true}, 88},
        {"v449.dll", resource(449, payload449), {true, true}, 60000},
        {"v450-uncompressed.dll", resource(450, payload450), {true, false}, 0},
        {"v450-cut.dll", resource(450, TBytes(packed.begin(), packed.end() - 6)), {true, false}, 0},
        {"v450-empty.dll", resource(450, packedNothing), {true, false}, 0},
        {"wrong-magic.dll", wrongMagic, {false, false}, 0},
    };
    TTempFolder temp;
    for (const auto& c : cases) {
        ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), temp.File(c.name).c_str(), FALSE));
        ASSERT_TRUE(AddDataResource(temp.File(c.name), c.resource)) << c.name;
        ExpectLoad(temp, c.name, c.outcome, c.timeout);
    }
}

namespace {

// A zlib stream of prefix followed by zeros zero bytes, made without
// compressing them all: a megabyte of zeros that ends in a full flush
// depends on nothing before it and repeats as it is; only the check sum at
// the end covers the whole.
TBytes PrefixAndZeros(const TBytes& prefix, size_t zeros) {
    const size_t megabyte = size_t(1) << 20;
    const TBytes none(megabyte, 0);
    z_stream stream = {};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    const auto pump = [&stream](const uint8_t* data, size_t size, int flush) {
        TBytes piece(deflateBound(&stream, uLong(size)) + 64);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = uInt(size);
        stream.next_out = piece.data();
        stream.avail_out = uInt(piece.size());
        EXPECT_GE(deflate(&stream, flush), Z_OK);
        EXPECT_EQ(stream.avail_in, 0u);
        piece.resize(piece.size() - stream.avail_out);
        return piece;
    };
    TBytes out = pump(prefix.data(), prefix.size(), Z_FULL_FLUSH);
    const TBytes zeroBlock = pump(none.data(), megabyte, Z_FULL_FLUSH);
    for (size_t i = 0; i < zeros / megabyte; ++i) PutBytes(out, zeroBlock);
    TBytes tail = pump(none.data(), zeros % megabyte, Z_FINISH);
    deflateEnd(&stream);
    // Zeros leave the first sum alone and add it to the second once per byte.
    const uLong sum = adler32(adler32(0, nullptr, 0), prefix.data(), uInt(prefix.size()));
    const uLong low = sum & 0xFFFF, high = ((sum >> 16) + (zeros % 65521) * low) % 65521;
    const uLong whole = high << 16 | low;
    tail.resize(tail.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) PutByte(tail, uint8_t(whole >> shift));
    PutBytes(out, tail);
    return out;
}

}  // namespace

// A compressed resource is inflated up to a limit: one that would grow
// beyond it gives no reporter data, and one far beyond it must not exhaust
// the memory on its way there.
TEST_F(ReporterData, CompressedResourcesInflateToNoMoreThanTheLimit) {
    const TBytes settings = SettingsWithTimeout(88);
    const struct {
        const char* name;
        size_t payloadSize;  // settings, debug length, debug tables of zeros
        bool loaded;
    } cases[] = {
        {"at-limit.dll", MaxInflatedDataSize, true},
        {"beyond-limit.dll", size_t(MaxInflatedDataSize) + 1, false},
        {"far-beyond.dll", size_t(512) << 20, false},
    };
    TTempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes prefix = settings;
        const uint32_t debugSize = uint32_t(c.payloadSize - settings.size() - 4);
        PutDWord(prefix, debugSize);
        TBytes resource;
        PutDWord(resource, TavrinDataMagic);
        PutWord(resource, 450);
        PutBytes(resource, Reserved);
        PutBytes(resource, PrefixAndZeros(prefix, debugSize));
        ASSERT_TRUE(CopyFileA(PlainLibPath().c_str(), temp.File(c.name).c_str(), FALSE));
        ASSERT_TRUE(AddDataResource(temp.File(c.name), resource));
        FreeTavrinModulesList();
        TLoadedLibrary lib(temp.File(c.name));
        ASSERT_NE(lib.Handle(), nullptr);
        const TTavrinModuleInfo* info = GetModuleInfo(lib.Handle());
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->DebugData != nullptr, c.loaded);
        EXPECT_EQ(info->Options->FreezeTimeout(), c.loaded ? 88 : 60);
        if (c.loaded) {
            EXPECT_EQ(info->DebugData->Size(), int64_t(debugSize));
        } else {
            EXPECT_EQ(info->DataVersion, TavrinLogCurrentVersion);
        }
        FreeTavrinModulesList();  // before the library goes
    }
}

TEST_F(ReporterData, SettingsPublishedInTheModuleChannelOverrideTheLibrarysOwn) {
    TLoadedLibrary lib(TestLibPath());
    TTavrinModuleOptions published("", false);
    published.SetSMTPHost("channel.example.org");
    TBytes data = {1};
    PutBytes(data, OptionsStream(published));
    TSharedBlock channel = CreateSharedBlock(lib.Handle(), ModuleChannelSuffix, uint32_t(data.size()));
    ASSERT_TRUE(channel.Assigned());
    std::copy(data.begin(), data.end(), channel.Data);
    const TTavrinModuleInfo* info = GetModuleInfo(lib.Handle());
    DeleteSharedBlock(channel);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->DebugData, nullptr);
    EXPECT_EQ(info->Options->SMTPHost(), "channel.example.org");
}
