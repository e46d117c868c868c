// The build step's debug tables: procedure names from demangled symbols, and
// line tables that the lookup reads back exactly, including the cases that
// real code seldom shows (long ranges, steps back, big jumps, a step of
// 4095 bytes and one line back); and the step's program on a module file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "crashreport/DebugLookup.h"
#include "crashreport/ReporterData.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tools/reporterdata/DebugTables.h"

TEST(ToolProcedureNames, ClassAndMethodFromDemangledNames) {
    const struct {
        const char *demangled, *name;
    } cases[] = {
        {"TFoo::Bar(int) const", "TFoo.Bar"},
        {"ns::TFoo::Bar(std::vector<int, std::allocator<int> > const&)", "ns::TFoo.Bar"},
        {"(anonymous namespace)::MainProc(HWND__*, unsigned int, unsigned int, long)@16", "MainProc"},
        {"WinMain@16", "WinMain"},
        {"std::vector<int, std::allocator<int> >::push_back(int const&)",
         "std::vector<int, std::allocator<int> >.push_back"},
        {"unsigned int Convert<int>(int)", "Convert<int>"},
        {"TFoo::operator()(int)", "TFoo.operator()"},
        {"TFoo::operator<(TFoo const&) const", "TFoo.operator<"},
        {"TFoo::operator bool() const", "TFoo.operator bool"},
        {"operator new(unsigned int)", "operator new"},
        {"operatorFor::Run()", "operatorFor.Run"},
        {"TFoo::~TFoo()", "TFoo.~TFoo"},
        {"Foo(int) [clone .cold]", "Foo"},
        {"non-virtual thunk to TFoo::Bar()", "TFoo.Bar"},
        {"testing::internal::StackTrace[abi:cxx11](int)", "testing::internal.StackTrace"},
        // A lambda's code is named for the function that holds it.
        {"Run()::{lambda(int)#1}::operator()(int) const", "Run"},
        {"(anonymous namespace)::Outer(int)::{lambda(int)#1}::_FUN(int)", "Outer"},
        {"ns::TForm::Make(std::function<void (int, double)> const&, int) "
         "const::{lambda(int)#1}::operator()(int) "
         "const",
         "ns::TForm.Make"},
        {"TFoo::Bar()::{lambda()#1}::operator()() const::{lambda(int)#2}::operator()(int) const", "TFoo.Bar"},
        {"std::_Function_handler<int (int), Run()::{lambda(int)#1}>::_M_invoke(std::_Any_data const&, int&&)",
         "std::_Function_handler<int (int), Run()::{lambda(int)#1}>._M_invoke"},
        {"v1.2::Go()", "v1_2.Go"},
        {"_ZN7testing8internal4NameEv", "_ZN7testing8internal4NameEv"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcedureName(c.demangled), c.name) << c.demangled;
    const std::string longClass(400, 'C');
    const std::string name = ProcedureName(longClass + "::Method()");
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 7), ".Method");
}

// The tables of hand-written tool output, read back through this program's
// own module record (its code is large enough for every range below).
class ToolTables : public testing::Test {
protected:
    void SetUp() override {
        FreeTavrinModulesList();
        module_ = GetModuleInfo(GetModuleHandleA(nullptr));
        ASSERT_NE(module_, nullptr);
        code_.ImageBase = Base();
        code_.Start = Base() + TavrinCodeOffsetBase;
        code_.End = code_.Start + 0x100000;
    }
    void TearDown() override { FreeTavrinModulesList(); }

    uint32_t Base() const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    }
    uint32_t At(uint32_t offset) const { return code_.Start + offset; }

    // "file  line  0xaddress" as objdump prints a row; line -1 ends a sequence.
    std::string Row(const char* file, int line, uint32_t offset) const {
        return Format("%s   %s   0x%x", {file, line < 0 ? AnsiString("-") : IntToStr(line), At(offset)});
    }
    std::string Symbol(uint32_t offset, const char* name) const {
        return Format("%.8x T %s", {At(offset), name});
    }

    TDebugTables Install(const std::vector<std::string>& lines, const std::vector<std::string>& symbols,
                         const std::vector<std::string>& inlined = {}) {
        TDebugTables tables = BuildDebugTables(lines, symbols, code_, inlined);
        module_->DebugData = MemoryStreamOf(tables.Block);
        module_->DataVersion = TavrinLogCurrentVersion;
        return tables;
    }

    TTavrinModuleInfo* module_ = nullptr;
    TCodeRange code_;
};

TEST_F(ToolTables, LinesAndProceduresComeBackExactly) {
    const std::vector<std::string> lines = {
        "CU: ./src/Alpha.cpp:",
        "File name                            Line number    Starting address    View    Stmt",
        Row("Alpha.cpp", 10, 0x000),
        Row("Alpha.cpp", 11, 0x010),
        Row("Alpha.cpp", 12, 0x010) + "       1",  // the last row of an address counts
        Row("Alpha.cpp", 11, 0x020),               // one line back
        Row("Alpha.cpp", 20, 0x020 + 70000),       // a range longer than one record holds
        Row("Alpha.cpp", 19, 0x030 + 70000),       // 4095 bytes, then one line back
        Row("Alpha.cpp", 18, 0x030 + 70000 + 4095),
        Row("Alpha.cpp", 40000, 0x040 + 74095),  // too far for a line step: a unit of its own
        Row("Beta.h", 5, 0x050 + 74095),         // inlined code of another file
        Row("Alpha.cpp", 13, 0x060 + 74095),     // back in the first file
        Row("Alpha.cpp", -1, 0x070 + 74095),
        Row("Alpha.cpp", 99, 0x5),  // a discarded duplicate on top of described code
        Row("Alpha.cpp", -1, 0x8),
        "/usr/include/Gamma.h:",
        Row("Gamma.h", 7, 0x200000),  // outside the code
        Row("Gamma.h", -1, 0x200010),
    };
    const std::vector<std::string> symbols = {
        Symbol(0x000, "TAlpha::First(int)"),
        Symbol(0x020, "TAlpha::Second()"),
        Symbol(0x030 + 70000, "Free(int)"),
        Symbol(0x050 + 74095, "TBeta::Inline() const"),
        Symbol(0x008, ".text"),
    };
    const TDebugTables tables = Install(lines, symbols);
    EXPECT_EQ(tables.Units, 4);
    EXPECT_EQ(tables.Procedures, 4);

    const struct {
        uint32_t offset;
        const char *unit, *cls, *procedure;
        int line;
    } expected[] = {
        {0x000, "Alpha.cpp", "TAlpha", "First", 10},
        {0x00F, "Alpha.cpp", "TAlpha", "First", 10},
        {0x010, "Alpha.cpp", "TAlpha", "First", 12},
        {0x020, "Alpha.cpp", "TAlpha", "Second", 11},
        {0x020 + 69999, "Alpha.cpp", "TAlpha", "Second", 11},
        {0x020 + 70000, "Alpha.cpp", "TAlpha", "Second", 20},
        {0x030 + 70000, "Alpha.cpp", "", "Free", 19},
        {0x030 + 74094, "Alpha.cpp", "", "Free", 19},
        {0x030 + 74095, "Alpha.cpp", "", "Free", 18},
        {0x040 + 74095, "Alpha.cpp", "", "Free", 40000},
        {0x050 + 74095, "Beta.h", "TBeta", "Inline", 5},
        {0x060 + 74095, "Alpha.cpp", "TBeta", "Inline", 13},
        {0x06F + 74095, "Alpha.cpp", "TBeta", "Inline", 13},
    };
    for (const auto& e : expected) {
        TTavrinDebugInfo info;
        ASSERT_TRUE(FindSourceLine(At(e.offset), info)) << std::hex << e.offset;
        EXPECT_EQ(info.UnitName, e.unit) << std::hex << e.offset;
        EXPECT_EQ(info.ClassName, e.cls) << std::hex << e.offset;
        EXPECT_EQ(info.ProcedureName, e.procedure) << std::hex << e.offset;
        EXPECT_EQ(info.LineNumber, e.line) << std::hex << e.offset;
    }
    TTavrinDebugInfo info;
    EXPECT_FALSE(FindSourceLine(At(0x070 + 74095), info));
}

// Library code put in place in the program's functions is described by the
// program's innermost call of it (the file, line and function that the
// step's addr2line found); the code after it is the enclosing procedure's
// again, and code without such a call keeps the library's line.
TEST_F(ToolTables, InlinedLibraryCodeIsDescribedByTheProgramsCall) {
    const std::vector<std::string> lines = {
        "CU: /src/Tick.cpp:",
        Row("Tick.cpp", 30, 0x000),
        "/usr/include/c++/bits/stl_vector.h:",
        Row("stl_vector.h", 1153, 0x010),
        Row("stl_vector.h", 1194, 0x018),
        "/src/Tick.cpp:",
        Row("Tick.cpp", 31, 0x020),
        "/usr/include/c++/bits/stl_vector.h:",
        Row("stl_vector.h", 1153, 0x030),  // no call of the program's known
        Row("stl_vector.h", -1, 0x040),
    };
    const std::vector<std::string> symbols = {
        Symbol(0x000, "Closure<void (TObject*)>::Of<&TCrash::Tick, TCrash>(void*, TObject*)"),
    };
    const std::vector<std::string> inlined = {
        Format("0x%.8x /src/Tick.cpp 21 TCrash::Tick(TObject*)", {At(0x010)}),
        Format("0x%.8x /src/Tick.cpp 21 TCrash::Tick(TObject*)", {At(0x018)}),
        "0x0 nowhere 0 broken",  // not a call: ignored
    };
    Install(lines, symbols, inlined);
    const struct {
        uint32_t offset;
        const char *unit, *cls, *procedure;
        int line;
    } expected[] = {
        {0x000, "Tick.cpp", "Closure<void (TObject*)>", "Of<&TCrash::Tick, TCrash>", 30},
        {0x010, "Tick.cpp", "TCrash", "Tick", 21},
        {0x01F, "Tick.cpp", "TCrash", "Tick", 21},
        {0x020, "Tick.cpp", "Closure<void (TObject*)>", "Of<&TCrash::Tick, TCrash>", 31},
        {0x030, "stl_vector.h", "Closure<void (TObject*)>", "Of<&TCrash::Tick, TCrash>", 1153},
    };
    for (const auto& e : expected) {
        TTavrinDebugInfo info;
        ASSERT_TRUE(FindSourceLine(At(e.offset), info)) << std::hex << e.offset;
        EXPECT_EQ(info.UnitName, e.unit) << std::hex << e.offset;
        EXPECT_EQ(info.ClassName, e.cls) << std::hex << e.offset;
        EXPECT_EQ(info.ProcedureName, e.procedure) << std::hex << e.offset;
        EXPECT_EQ(info.LineNumber, e.line) << std::hex << e.offset;
    }
}

TEST_F(ToolTables, ProceduresAreFoundByUnitClassAndName) {
    // FindProcedureAddress reads the reporter's module: this program.
    Install({Row("Forms.cpp", 1, 0x100), Row("Forms.cpp", 2, 0x140), Row("Forms.cpp", -1, 0x180)},
            {Symbol(0x100, "TApplication::HandleException(TObject*)"), Symbol(0x140, "Run()")});
    EXPECT_EQ(FindProcedureAddress("Forms.TApplication.HandleException"), At(0x100));
    EXPECT_EQ(FindProcedureAddress("Forms.Run"), At(0x140));
    EXPECT_EQ(FindProcedureAddress("Forms.TApplication.Run"), 0u);
}

TEST_F(ToolTables, NoSourceLineInTheCodeIsAnError) {
    EXPECT_THROW(BuildDebugTables({}, {}, code_), std::runtime_error);
    EXPECT_THROW(BuildDebugTables({"Gamma.h   7   0x10", "Gamma.h   -   0x20"}, {}, code_),
                 std::runtime_error);
}

// --- The build step's program on a module file --------------------------------------------

namespace {

// Runs reporterdata.exe from beside this program with args; its exit code,
// or -1 when it could not start or did not end within a minute.
int RunReporterData(const AnsiString& args) {
    AnsiString commandLine = "\"" + ProgramFolder() + "reporterdata.exe\" " + args;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, DWORD(-1));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

uint32_t DWordAt(const TBytes& file, size_t offset) {
    uint32_t value;
    std::memcpy(&value, &file[offset], 4);
    return value;
}

uint32_t LinkedImageBase(const TBytes& file) {
    return DWordAt(file, DWordAt(file, 0x3C) + 0x34);  // behind the signature, the file header and 28 bytes
}

// The bytes from the file header's COFF symbol table pointer to the end:
// the symbol and string tables, where the binutils read long section names.
TBytes SymbolTables(const TBytes& file) {
    const uint32_t at = DWordAt(file, DWordAt(file, 0x3C) + 4 + 8);
    return at != 0 && at <= file.size() ? TBytes(file.begin() + at, file.end()) : TBytes();
}

}  // namespace

TEST(ReporterDataTool, EmbedsOneResourceKeepsTheSymbolTablesAndReplacesItWhenRunAgain) {
    TTempFolder temp;
    const AnsiString module = temp.File("tool.dll"), lines = temp.File("lines.txt"),
                     symbols = temp.File("symbols.txt"), noLines = temp.File("nolines.txt"),
                     noCalls = temp.File("inlined.txt");
    const TBytes original = ReadFileBytes(PlainLibPath());
    ASSERT_FALSE(SymbolTables(original).empty())
        << "the library must have the tables that a resource update moves";
    WriteFileBytes(module, original);
    const uint32_t code = LinkedImageBase(original) + TavrinCodeOffsetBase;
    const auto text = [](const std::string& s) { return TBytes(s.begin(), s.end()); };
    WriteFileBytes(lines, text(Format("PlainLib.cpp   4   0x%x\r\n"
                                      "PlainLib.cpp   5   0x%x\r\n"
                                      "PlainLib.cpp   -   0x%x\r\n",
                                      {code, code + 4, code + 16})));
    WriteFileBytes(symbols, text(Format("%.8x T PlainLibValue(int)\r\n", {code})));
    WriteFileBytes(noLines, text("PlainLib.cpp   4   0x10\r\nPlainLib.cpp   -   0x20\r\n"));
    WriteFileBytes(noCalls, TBytes());
    const AnsiString embed = "embed \"" + module + "\" \"";

    ASSERT_EQ(RunReporterData(embed + lines + "\" \"" + symbols + "\" \"" + noCalls + "\""), 0);
    const TBytes once = ReadFileBytes(module);
    ASSERT_GT(once.size(), original.size());
    EXPECT_EQ(SymbolTables(once), SymbolTables(original));
    ASSERT_EQ(RunReporterData(embed + lines + "\" \"" + symbols + "\" \"" + noCalls + "\""), 0);
    EXPECT_EQ(ReadFileBytes(module), once) << "a second run must replace the resource, not add one";

    // No source line inside the code: a failure that leaves the file alone.
    EXPECT_EQ(RunReporterData(embed + noLines + "\" \"" + symbols + "\" \"" + noCalls + "\""), 1);
    EXPECT_EQ(ReadFileBytes(module), once);

    FreeTavrinModulesList();
    {
        TLoadedLibrary lib(module);
        ASSERT_NE(lib.Handle(), nullptr);
        EXPECT_NE(FindResourceA(lib.Handle(), TavrinDataResourceName, RT_RCDATA), nullptr);
        EXPECT_TRUE(IsTavrinLogModule(lib.Handle()));
        TTavrinDebugInfo info;
        ASSERT_TRUE(FindSourceLine(lib.Base() + TavrinCodeOffsetBase + 6, info));
        EXPECT_EQ(info.UnitName, "PlainLib.cpp");
        EXPECT_EQ(info.ProcedureName, "PlainLibValue");
        EXPECT_EQ(info.LineNumber, 5);
        FreeTavrinModulesList();
    }
}
