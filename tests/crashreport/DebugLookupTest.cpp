// The debug-information lookup on hand-made tables: every line-record form,
// the naming rules, versions, damage, and the names of exported functions.
#include <gtest/gtest.h>

#include "crashreport/DebugLookup.h"
#include "tests/crashreport/ReporterTestSupport.h"

namespace {

// --- Line records, byte by byte as the tables store them -----------------------------

// bit 0 = 0: A 1..32 in bits 1-5, S 1..4 in bits 6-7.
TBytes Short(int a, int s) { return {uint8_t((a - 1) << 1 | (s - 1) << 6)}; }

// bits 1-0 = 01: A 1..8 in bits 2-4, S 1..8 in bits 5-7, then a name.
TBytes ShortNamed(int a, int s, const std::string& name) {
    TBytes r = {uint8_t(0x1 | (a - 1) << 2 | (s - 1) << 5)};
    PutName(r, name);
    return r;
}

// bits 1-0 = 11, bit 3 = 0: 16 bits, A 1..128 in bits 4-10, S 1..32 in
// bits 11-15; bit 2 says a name follows.
TBytes Word(int a, int s, const std::string& name = "") {
    TBytes r;
    PutWord(r, uint16_t(0x3 | (name.empty() ? 0 : 0x4) | (a - 1) << 4 | (s - 1) << 11));
    if (!name.empty()) PutName(r, name);
    return r;
}

// bits 1-0 = 11, bit 3 = 1: 32 bits; u = v >> 4 holds A in bits 16-27
// (0xFFF for none) and S in bits 0-15, both less one.
TBytes Long(int a, int s, const std::string& name = "") {
    const uint32_t u = uint32_t(a == 0 ? 0xFFF : a - 1) << 16 | uint16_t(s - 1);
    TBytes r;
    PutDWord(r, u << 4 | 0xB | (name.empty() ? 0 : 0x4));
    if (!name.empty()) PutName(r, name);
    return r;
}

// The long form with u = 0x0FFEFFFE, then S - 1 and A - 1 as 16-bit words.
TBytes Wide(int a, int s) {
    TBytes r;
    PutDWord(r, 0x0FFEFFFEu << 4 | 0xB);
    PutWord(r, uint16_t(s - 1));
    PutWord(r, uint16_t(a - 1));
    return r;
}

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& p : parts) PutBytes(all, p);
    return all;
}

struct THandMadeUnit {
    std::string Name;
    int32_t FirstLine;
    uint32_t Offset;
    uint32_t Size;
    TBytes Records;
};

// The debug tables: from version 405 a procedure table first.
TBytes Tables(const std::vector<THandMadeUnit>& units, uint16_t version) {
    TBytes block;
    if (version >= 405) {
        TBytes procedures;
        PutName(procedures, "Forms.TMain.Start");
        PutDWord(procedures, 0x104);
        PutDWord(procedures, 8);
        PutDWord(block, uint32_t(procedures.size()));
        PutBytes(block, procedures);
    }
    PutDWord(block, uint32_t(units.size()));
    for (const THandMadeUnit& u : units) {
        PutName(block, u.Name);
        PutDWord(block, uint32_t(u.FirstLine));
        PutDWord(block, u.Offset);
        PutDWord(block, u.Size);
        PutDWord(block, uint32_t(u.Records.size()));
        PutBytes(block, u.Records);
    }
    return block;
}

struct TExpected {
    uint32_t Offset;  // from the image base plus 0x1000
    int32_t Line;
    const char* Class;
    const char* Procedure;
};

}  // namespace

// The plain library lends its code addresses and its module record to
// hand-made tables.
class DebugTables : public testing::Test {
protected:
    void SetUp() override {
        FreeTavrinModulesList();
        module_ = GetModuleInfo(lib_.Handle());
        ASSERT_NE(module_, nullptr);
        ASSERT_EQ(module_->DebugData, nullptr);
        // Its exported functions would name addresses that these tests want nameless.
        module_->Functions->Clear();
    }
    void TearDown() override { FreeTavrinModulesList(); }

    void Install(const TBytes& tables, uint16_t version) {
        module_->DebugData = MemoryStreamOf(tables);
        module_->DataVersion = version;
    }
    uint32_t At(uint32_t offset) const { return lib_.Base() + TavrinCodeOffsetBase + offset; }

    void ExpectLines(const std::vector<TExpected>& expected, const char* unit) {
        for (const TExpected& e : expected) {
            TTavrinDebugInfo info;
            ASSERT_TRUE(FindSourceLine(At(e.Offset), info)) << std::hex << e.Offset;
            EXPECT_EQ(info.DebugDetail, ddSourceCode);
            EXPECT_EQ(info.ModuleInfo, module_);
            EXPECT_EQ(info.Address, At(e.Offset));
            EXPECT_EQ(info.UnitName, unit);
            EXPECT_EQ(info.LineNumber, e.Line) << std::hex << e.Offset;
            EXPECT_EQ(info.ClassName, e.Class) << std::hex << e.Offset;
            EXPECT_EQ(info.ProcedureName, e.Procedure) << std::hex << e.Offset;
        }
    }
    bool Finds(uint32_t offset) {
        TTavrinDebugInfo info;
        return FindSourceLine(At(offset), info);
    }

    TLoadedLibrary lib_{PlainLibPath()};
    TTavrinModuleInfo* module_ = nullptr;
};

TEST_F(DebugTables, EveryRecordFormAndTheNamingRules) {
    const TBytes records = Join({
        Short(4, 2),                      // 0x100-0x103 line 10
        ShortNamed(8, 8, "TMain.Start"),  // 0x104-0x10B line 12: a unit's first name names its own record
        Word(128, 32, "TMain.Stop"),      // 0x10C-0x18B line 20: still Start, the class already the new one
        Long(16, -1),                     // 0x18C-0x19B line 52, then one line back
        Long(0, 0, ".Run"),               // no code: names what follows, in the remembered class
        Wide(5000, 100),                  // 0x19C-0x1523 line 51
        Long(2, 1, "@Helper"),            // 0x1524-0x1525 line 151, no class from here on
    });
    Install(Tables({{"Forms", 10, 0x100, 0x3000, records}}, 466), 466);
    ExpectLines({{0x100, 10, "", ""},
                 {0x103, 10, "", ""},
                 {0x104, 12, "TMain", "Start"},
                 {0x10B, 12, "TMain", "Start"},
                 {0x10C, 20, "TMain", "Start"},
                 {0x18B, 20, "TMain", "Start"},
                 {0x18C, 52, "TMain", "Stop"},
                 {0x19B, 52, "TMain", "Stop"},
                 {0x19C, 51, "TMain", "Run"},
                 {0x1523, 51, "TMain", "Run"},
                 {0x1524, 151, "", "Run"},
                 {0x1526, 152, "", "_Helper"},  // the unit's last range
                 {0x30FF, 152, "", "_Helper"}},
                "Forms.cpp");
    EXPECT_FALSE(Finds(0xFF));
    EXPECT_FALSE(Finds(0x3100));
}

TEST_F(DebugTables, TheWideFormExistsFromVersion423) {
    const TBytes records = Wide(10, 5);
    Install(Tables({{"Unit.pas", 100, 0, 0x2000, records}}, 423), 423);
    ExpectLines({{0, 100, "", ""}, {9, 100, "", ""}, {10, 105, "", ""}}, "Unit.pas");
    // Older data reads the same four bytes as an ordinary record of 4095
    // bytes and one line back.
    Install(Tables({{"Unit.pas", 100, 0, 0x2000, records}}, 422), 422);
    ExpectLines({{0, 100, "", ""}, {10, 100, "", ""}, {4094, 100, "", ""}}, "Unit.pas");
}

TEST_F(DebugTables, UnitsAreFoundByTheirRangeAndOlderDataHasNoProcedureTable) {
    const std::vector<THandMadeUnit> units = {
        {"First", 1, 0x000, 0x10, Short(16, 1)},
        {"Second.h", 200, 0x020, 0x10, Join({Long(0, 0, "TSecond.Go"), Short(4, 3)})},
        {"Third", 300, 0x030, 0x10, {}},
    };
    for (uint16_t version : {404, 405, 466}) {
        SCOPED_TRACE(version);
        Install(Tables(units, version), version);
        ExpectLines({{0x005, 1, "", ""}}, "First.cpp");
        ExpectLines({{0x020, 200, "TSecond", "Go"}, {0x024, 203, "TSecond", "Go"}}, "Second.h");
        ExpectLines({{0x03F, 300, "", ""}}, "Third.cpp");
        EXPECT_FALSE(Finds(0x18));  // between the first and the second unit
        EXPECT_FALSE(Finds(0x40));
    }
}

// Tables that no build writes: ranges out of order and overlapping, and
// damage behind the unit that holds an address. The first unit in the tables
// whose range holds the address answers; damage counts only where it comes
// before that unit.
TEST_F(DebugTables, OverlappingUnitsAnswerInTableOrderAndDamageBehindAMatchIsNotRead) {
    const std::vector<THandMadeUnit> units = {
        {"Inner", 100, 0x100, 0x100, Short(32, 1)},  // 0x100-0x1FF
        {"Outer", 200, 0x000, 0x300, {}},            // 0x000-0x2FF, around the first
        {"Late", 300, 0x180, 0x100, {}},             // 0x180-0x27F, inside both
        {"Empty", 400, 0x400, 0, {}},                // holds nothing
        {"Tail", 500, 0x400, 0x10, {}},              // 0x400-0x40F
    };
    Install(Tables(units, 466), 466);
    ExpectLines({{0x100, 100, "", ""}, {0x11F, 100, "", ""}, {0x120, 101, "", ""}, {0x1FF, 101, "", ""}},
                "Inner.cpp");
    ExpectLines({{0x000, 200, "", ""}, {0x0FF, 200, "", ""}, {0x200, 200, "", ""}, {0x2FF, 200, "", ""}},
                "Outer.cpp");
    ExpectLines({{0x400, 500, "", ""}, {0x40F, 500, "", ""}}, "Tail.cpp");
    EXPECT_FALSE(Finds(0x300));
    EXPECT_FALSE(Finds(0x3FF));
    EXPECT_FALSE(Finds(0x410));

    // The third unit's records reach beyond the tables.
    TBytes damaged = Tables(units, 466);
    const size_t lateAt = 4 + damaged[0] + 4 + (1 + 5 + 16 + 1) + (1 + 5 + 16);
    ASSERT_EQ(damaged[lateAt], 4);  // the length of "Late"
    damaged[lateAt + 1 + 4 + 16 - 1] = 0x40;
    Install(damaged, 466);
    ExpectLines({{0x150, 101, "", ""}}, "Inner.cpp");
    ExpectLines({{0x250, 200, "", ""}}, "Outer.cpp");
    EXPECT_FALSE(Finds(0x400));  // the walk to it meets the damage
}

TEST_F(DebugTables, DamagedTablesGiveLessDetailNotAFailure) {
    const TBytes good = Tables({{"Unit", 1, 0, 0x100, Join({Short(4, 1), Long(0, 0, "TA.B")})}}, 466);
    const auto damaged = [&good](size_t at, uint8_t value) {
        TBytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const size_t unitAt = 4 + good[0] + 4;  // behind the procedure table and the unit count
    // Addresses outside the unit walk on to the units behind it.
    const uint32_t inUnit = 0x50, beyond = 0x150;
    const struct {
        const char* what;
        TBytes tables;
        uint32_t offset;
    } cases[] = {
        {"cut inside the records", TBytes(good.begin(), good.end() - 3), inUnit},
        {"cut inside the procedure table", TBytes(good.begin(), good.begin() + 10), beyond},
        {"procedure table longer than the tables", damaged(3, 0x7F), beyond},
        {"unit name longer than the tables", damaged(unitAt, 0xFF), beyond},
        {"record bytes beyond the tables", damaged(unitAt + 1 + 4 + 12 + 3, 0x40), beyond},
        {"a huge unit count", damaged(4 + good[0] + 3, 0x7F), beyond},
        {"empty", TBytes(), inUnit},
    };
    for (const auto& c : cases) {
        Install(c.tables, 466);
        TTavrinDebugInfo info;
        EXPECT_FALSE(FindSourceLine(At(c.offset), info)) << c.what;
        GetDebugInfo(At(c.offset), info);
        EXPECT_EQ(info.DebugDetail, ddModule) << c.what;
    }
}

TEST_F(DebugTables, AddressesWithoutTablesGiveTheModuleOrNothing) {
    TTavrinDebugInfo info;
    GetDebugInfo(At(0x10), info);
    EXPECT_EQ(info.DebugDetail, ddModule);
    EXPECT_EQ(info.ModuleInfo, module_);
    EXPECT_EQ(info.Address, At(0x10));
    EXPECT_EQ(info.LineNumber, 0);

    const std::unique_ptr<int> heap(new int(0));
    const auto nowhere = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(heap.get()));
    GetDebugInfo(nowhere, info);
    EXPECT_EQ(info.DebugDetail, ddNone);
    EXPECT_EQ(info.ModuleInfo, nullptr);
    EXPECT_EQ(info.Address, nowhere);
}

TEST(ExportedNames, UnitClassAndProcedureFromTheName) {
    const struct {
        const char* name;
        TTavrinDebugDetail detail;
        const char *unit, *cls, *procedure;
    } cases[] = {
        {"@Unit@TClass@Method$qqrv", ddUnitAndProcedure, "Unit.pas", "TClass", "Method"},
        {"@Unit@Proc$qqrv", ddUnitAndProcedure, "Unit.pas", "", "Proc"},
        {"@Unit@Proc@$qqrv", ddUnitAndProcedure, "Unit.pas", "", "Proc"},
        {"@Unit@TClass@@Create$qqrv", ddUnitAndProcedure, "Unit.pas", "TClass", "_Create"},
        {"@A@@B@@C$q", ddUnitAndProcedure, "A.pas", "_B", "_C"},
        {"Unit.Proc@8", ddUnitAndProcedure, "Unit.pas", "", "Proc"},
        {"Unit.TClass.Method", ddUnitAndProcedure, "Unit.pas", "TClass", "Method"},
        {"PlainName", ddProcedure, "", "", "PlainName"},
        {"?Method@Class@@QAEXXZ", ddNone, "", "", ""},
        {"@$xp$6TClass", ddNone, "", "", ""},
        {"@NoDollar", ddNone, "", "", ""},
        {"A.B.C.D", ddNone, "", "", ""},
        {"@A@B@C@D$q", ddNone, "", "", ""},
        {"", ddNone, "", "", ""},
    };
    for (const auto& c : cases) {
        TTavrinDebugInfo info;
        info.DebugDetail = ddNone;
        EXPECT_EQ(ParseExportedName(c.name, info), c.detail != ddNone) << c.name;
        EXPECT_EQ(info.DebugDetail, c.detail) << c.name;
        EXPECT_EQ(info.UnitName, c.unit) << c.name;
        EXPECT_EQ(info.ClassName, c.cls) << c.name;
        EXPECT_EQ(info.ProcedureName, c.procedure) << c.name;
    }
}
