// The whole chain on this test program: the build wrote its reporter data
// from the compiler's debug information, and addresses of known code come
// back as this file, the procedure and the exact line.
#include <gtest/gtest.h>

#include "crashreport/DebugLookup.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/crashreport/testlib/TestLib.h"

namespace {

uint32_t AddressOf(const void* code) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code)); }

// The address of the instruction after the call of this function. Its
// callers keep the result in a volatile so that the call is no tail jump,
// which would hand it their own caller's return address.
__attribute__((noinline)) const void* ReturnAddress() { return __builtin_return_address(0); }

// The line markers below share a line with the code they mark: keep this
// block out of automatic layout.
// clang-format off
constexpr int FreeFunctionLine = __LINE__ + 1;
__attribute__((noinline)) int FreeFunction(int x) {
    return x * 7 + 3;
}

// A return address points behind its call; the call itself lies one byte
// before it.
uint32_t CallSite(const void* returnAddress) { return AddressOf(returnAddress) - 1; }

}  // namespace

class TLookupProbe {
public:
    __attribute__((noinline)) static const void* Method(int& line);
    __attribute__((noinline)) const void* Other(int& line) const;
};

const void* TLookupProbe::Method(int& line) {
    line = __LINE__; const void* volatile here = ReturnAddress();
    return here;
}

const void* TLookupProbe::Other(int& line) const {
    const void* volatile here = ReturnAddress(); line = __LINE__;
    return here;
}
// clang-format on

TEST(LookupDemo, FunctionEntriesOfThisProgram) {
    TTavrinDebugInfo info;
    GetDebugInfo(AddressOf(reinterpret_cast<const void*>(&FreeFunction)), info);
    EXPECT_EQ(info.DebugDetail, ddSourceCode);
    ASSERT_NE(info.ModuleInfo, nullptr);
    EXPECT_EQ(info.ModuleInfo->Handle, GetModuleHandleA(nullptr));
    EXPECT_EQ(info.UnitName, "DebugInfoOnThisProgramTest.cpp");
    EXPECT_EQ(info.ClassName, "");
    EXPECT_EQ(info.ProcedureName, "FreeFunction");
    EXPECT_EQ(info.LineNumber, FreeFunctionLine);
    EXPECT_EQ(FreeFunction(1), 10);
}

TEST(LookupDemo, ReturnAddressesAtMarkedLines) {
    int line = 0;
    TTavrinDebugInfo info;
    GetDebugInfo(CallSite(TLookupProbe::Method(line)), info);
    EXPECT_EQ(info.DebugDetail, ddSourceCode);
    EXPECT_EQ(info.UnitName, "DebugInfoOnThisProgramTest.cpp");
    EXPECT_EQ(info.ClassName, "TLookupProbe");
    EXPECT_EQ(info.ProcedureName, "Method");
    EXPECT_EQ(info.LineNumber, line);

    const TLookupProbe probe;
    GetDebugInfo(CallSite(probe.Other(line)), info);
    EXPECT_EQ(info.ClassName, "TLookupProbe");
    EXPECT_EQ(info.ProcedureName, "Other");
    EXPECT_EQ(info.LineNumber, line);
}

TEST(LookupDemo, TheProcedureTableFindsProceduresByName) {
    EXPECT_EQ(FindProcedureAddress("DebugInfoOnThisProgramTest.TLookupProbe.Method"),
              AddressOf(reinterpret_cast<const void*>(&TLookupProbe::Method)));
    EXPECT_EQ(FindProcedureAddress("DebugInfoOnThisProgramTest.FreeFunction"),
              AddressOf(reinterpret_cast<const void*>(&FreeFunction)));
    EXPECT_EQ(FindProcedureAddress("DebugInfoOnThisProgramTest.NoSuchProcedure"), 0u);
}

TEST(LookupDemo, TheTestLibrarysResourceDataNamesItsOwnLines) {
    TLoadedLibrary lib(TestLibPath());
    const auto line = reinterpret_cast<int (*)()>(GetProcAddress(lib.Handle(), "TestLibLine"));
    ASSERT_NE(line, nullptr);
    TTavrinDebugInfo info;
    GetDebugInfo(AddressOf(reinterpret_cast<const void*>(line)), info);
    EXPECT_EQ(info.DebugDetail, ddSourceCode);
    ASSERT_NE(info.ModuleInfo, nullptr);
    EXPECT_EQ(info.ModuleInfo->Handle, lib.Handle());
    EXPECT_EQ(info.UnitName, "TestLib.cpp");
    EXPECT_EQ(info.ProcedureName, "TestLibLine");
    EXPECT_EQ(info.LineNumber, line());
}
