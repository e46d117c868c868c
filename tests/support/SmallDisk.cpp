// The small disk of a test run (see SmallDisk.h).
#include "tests/support/SmallDisk.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "vcl/HandleOwners.h"

AnsiString SmallDisk() {
    const char* path = std::getenv("TUNER_SMALL_DISK");
    // An unset variable and an empty one both mean no small disk.
    if (!path || !*path) return "";
    // Under Wine Z: holds the Unix root, so "/tmp/small" becomes "Z:\tmp\small\".
    AnsiString disk = AnsiString("Z:") + path + "\\";
    for (char& c : disk)
        if (c == '/') c = '\\';
    return disk;
}

const char* SmallDiskRefused() { return std::getenv("TUNER_SMALL_DISK_REFUSED"); }

void FillDisk(const AnsiString& path) {
    const TKernelHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << path.c_str();
    const std::string chunk(1 << 16, 'x');
    size_t total = 0;
    // 64 KB writes go on until one fails, then the size is quartered (16 KB, 4 KB … 4, 1) to use
    // the last bytes; size 0 ends it.
    for (DWORD size = DWORD(chunk.size()); size > 0; size /= 4) {
        DWORD written = 0;
        while (total < (64u << 20) && WriteFile(file.Get(), chunk.data(), size, &written, nullptr) &&
               written == size)
            total += written;
    }
    // Reaching 64 MB means no write failed.
    ASSERT_LT(total, 64u << 20) << "the disk did not fill";
}
