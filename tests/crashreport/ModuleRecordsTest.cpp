// The records of the modules: the exported functions' search by address.
#include <gtest/gtest.h>

#include "crashreport/ModuleRecords.h"

TEST(FunctionsList, AnAddressFindsTheFirstFunctionWhoseRangeHoldsIt) {
    TTavrinFunctionsList functions;
    const struct {
        const char* name;
        uint32_t address;
        int32_t size;
    } entries[] = {{"A", 0x100, 0x10}, {"B", 0x108, 0x2}, {"C", 0x200, 0}, {"D", 0x300, 0x20}};
    for (const auto& e : entries) functions.Add(new TTavrinFunctionInfo{e.name, e.address, e.size});
    const struct {
        uint32_t address;
        const char* found;  // "": none
    } cases[] = {
        {0xFF, ""},   {0x100, "A"}, {0x109, "A"},  // A and B both hold it: the first
        {0x10A, "A"}, {0x200, "C"}, {0x201, ""},
        {0x2FF, ""},  {0x300, "D"}, {0x320, "D"},  // both ends belong to the range
        {0x321, ""},
    };
    for (const auto& c : cases) {
        const TTavrinFunctionInfo* f = functions.FindByAddress(c.address);
        EXPECT_EQ(f == nullptr ? AnsiString() : f->Name, c.found) << std::hex << c.address;
    }
}
