// The tests' temporary folder: a new folder each time, and nothing of it
// left behind, read-only files and subfolders included.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <windows.h>

#include <memory>

#include "tests/support/TempFolder.h"
#include "vcl/SysUtils.h"

namespace {

// A missing path answers INVALID_FILE_ATTRIBUTES; files are not folders either.
bool folderExists(const AnsiString& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(TempFolder, IsANewFolderRemovedWithEverythingInIt) {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    // Held by pointer so that it can go in mid-test, by reset, while second lives on.
    auto first = std::make_unique<TTempFolder>();
    const TTempFolder second;
    const AnsiString path = first->Path();
    EXPECT_NE(path, second.Path());
    for (const AnsiString& p : {path, second.Path()}) {
        EXPECT_TRUE(folderExists(p)) << p;
        EXPECT_EQ(p.back(), '\\');
        // A zero compare of the prefix: each folder lies directly under the system's temporary
        // folder.
        EXPECT_EQ(p.compare(0, IncludeTrailingBackslash(base).size(), IncludeTrailingBackslash(base)), 0)
            << p;
    }

    EXPECT_EQ(first->Write("plain.txt", std::string("abc")), path + "plain.txt");
    // Made by hand, as Write needs the subfolders to exist.
    ASSERT_TRUE(CreateDirectoryA(first->File("sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(first->File("sub\\deeper").c_str(), nullptr));
    const AnsiString locked = first->Write("sub\\deeper\\locked.bin", std::vector<uint8_t>{1, 2, 3});
    // Read-only, so the removal has to clear the attribute before deleting.
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(locked.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);

    // Destroys first alone: its whole tree, read-only file and nested folders included, must be
    // gone.
    first.reset();
    EXPECT_FALSE(folderExists(path)) << path << " is still there";
    EXPECT_TRUE(folderExists(second.Path())) << "only its own folder goes";
}

TEST(TempFolder, AFileThatCannotBeWrittenFailsTheTest) {
    const TTempFolder folder;
    // Passes only when Write reports exactly one nonfatal failure holding "cannot write", as the
    // subfolder does not exist.
    EXPECT_NONFATAL_FAILURE(folder.Write("no such folder\\x.txt", std::string("x")), "cannot write");
}

}  // namespace
