// The values read from the report dialog's geometry file.
#include <gtest/gtest.h>

#include "crashreport/DialogGeometry.h"
#include "tests/crashreport/GeometryFile.h"

// Each row stores a Width (or none) and reads it back with 640 as the default. 4294967296 is 2^32
// and -2147483649 is one below INT_MIN, so both give 640, while 2147483647 (INT_MAX) comes back as
// stored.
TEST(GeometryValues, AnythingButAWholeNumberOf32BitsGivesTheDefault) {
    TGeometryFile file;
    const struct {
        const char* stored;
        int read;
    } rows[] = {{nullptr, 640},      {"700", 700},         {"-20", -20},
                {"abc", 640},        {"640.5", 640},       {"", 640},
                {"4294967296", 640}, {"-2147483649", 640}, {"2147483647", 2147483647}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(missing)");
        // Clearing the file first keeps an earlier row's Width from answering for the missing row.
        file.Remove();
        if (row.stored) file.Set("Width", row.stored);
        EXPECT_EQ(ReadGeometryValue("Width", 640), row.read);
    }
}
