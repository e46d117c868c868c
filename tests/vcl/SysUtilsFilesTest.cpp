// File and folder helpers and FindFirst/FindNext on a real temporary folder.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/vcl/TextTestSupport.h"
#include "vcl/SysUtils.h"

namespace {

// tmp.File joins a name onto the temporary folder, whose Path ends in a backslash, as the
// ExcludeTrailingBackslash checks imply.
TEST(Files, ExistsCreateDeleteRename) {
    TTempFolder tmp;
    AnsiString file = tmp.File("a.txt");
    EXPECT_FALSE(FileExists(file));
    WriteWholeFile(file, "abc");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_TRUE(DirectoryExists(tmp.Path()));
    // DirectoryExists accepts the folder with or without the closing backslash.
    EXPECT_TRUE(DirectoryExists(ExcludeTrailingBackslash(tmp.Path())));
    EXPECT_FALSE(FileExists(ExcludeTrailingBackslash(tmp.Path())));  // a folder is no file
    // An empty name is no file.
    EXPECT_FALSE(FileExists(""));

    EXPECT_TRUE(RenameFile(file, tmp.File("b.txt")));
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(FileExists(tmp.File("b.txt")));
    EXPECT_TRUE(DeleteFile(tmp.File("b.txt")));
    EXPECT_FALSE(FileExists(tmp.File("b.txt")));
    // Deleting a file that is gone reports false rather than raising.
    EXPECT_FALSE(DeleteFile(tmp.File("b.txt")));
    // FileGetAttr answers -1 for a name that does not exist.
    EXPECT_EQ(-1, FileGetAttr(tmp.File("b.txt")));
}

TEST(Files, ForceDirectories) {
    TTempFolder tmp;
    AnsiString deep = tmp.File("one\\two\\three");
    EXPECT_FALSE(DirectoryExists(deep));
    // Creates every missing level, all three, in one call.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep + "\\"));  // existing: true
    // An empty path raises EInOutError, whereas a path that cannot be made, as below, only returns
    // false.
    EXPECT_THROW(ForceDirectories(""), EInOutError);
    // Below a file nothing can be created.
    WriteWholeFile(tmp.File("file"), "x");
    EXPECT_FALSE(ForceDirectories(tmp.File("file\\sub")));
    EXPECT_TRUE(RemoveDir(deep));
    EXPECT_FALSE(DirectoryExists(deep));
}

TEST(Files, CurrentDir) {
    TTempFolder tmp;
    // The current folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    AnsiString saved = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(tmp.Path()));
    // GetCurrentDir gives the folder without the closing backslash, so one is added before
    // comparing; SameText ignores case.
    EXPECT_TRUE(SameText(IncludeTrailingBackslash(GetCurrentDir()), tmp.Path()));
    // ExpandFileName resolves a bare name against the current folder just set.
    EXPECT_TRUE(SameText(ExpandFileName("x.ini"), tmp.File("x.ini")));
    SetCurrentDir(saved);
}

TEST(FindFirst, ListsFilesWithAttributes) {
    TTempFolder tmp;
    WriteWholeFile(tmp.File("a.txt"), "123");
    WriteWholeFile(tmp.File("b.txt"), "");
    WriteWholeFile(tmp.File("c.dat"), "12345");
    WriteWholeFile(tmp.File("h.txt"), "hidden");
    SetFileAttributesA((tmp.File("h.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN);
    CreateDir(tmp.File("sub"));

    // Runs a full FindFirst/FindNext pass and keys the records by Name; FindClose is called only
    // after a successful FindFirst, since a failed one leaves nothing open.
    auto list = [&](const AnsiString& pattern, int attr) {
        std::map<AnsiString, TSearchRec> found;
        TSearchRec sr;
        int r = FindFirst(pattern, attr, sr);
        if (r == 0) {
            do {
                found[sr.Name] = sr;
            } while (FindNext(sr) == 0);
            FindClose(sr);
        }
        return found;
    };

    auto txt = list(tmp.File("*.txt"), faAnyFile);
    ASSERT_EQ(3u, txt.size());
    EXPECT_EQ(3, txt["a.txt"].Size);
    EXPECT_EQ(0, txt["b.txt"].Size);
    EXPECT_TRUE(txt["h.txt"].Attr & faHidden);
    EXPECT_FALSE(txt["a.txt"].Attr & faDirectory);
    // The time is a DOS date and time of today's local time.
    SYSTEMTIME now;
    GetLocalTime(&now);
    // In a DOS date and time the date sits in the high 16 bits and its top seven bits hold the
    // year minus 1980, hence the shift by 25, the 0x7F mask and the added 1980.
    int year = ((static_cast<unsigned>(txt["a.txt"].Time) >> 25) & 0x7F) + 1980;
    EXPECT_EQ(now.wYear, year);

    // Attribute 0: plain files only (no folders, no hidden files).
    auto plain = list(tmp.File("*"), 0);
    std::set<AnsiString> names;
    for (auto& e : plain) names.insert(e.first);
    EXPECT_EQ((std::set<AnsiString>{"a.txt", "b.txt", "c.dat"}), names);

    // faDirectory adds the folders, "." and ".." among them.
    auto dirs = list(tmp.File("*"), faDirectory);
    EXPECT_TRUE(dirs.count("sub"));
    EXPECT_TRUE(dirs["sub"].Attr & faDirectory);
    EXPECT_TRUE(dirs.count("."));
    // The hidden file stays out because faHidden was not asked for.
    EXPECT_FALSE(dirs.count("h.txt"));

    // Nothing found: an error code, no handle to close.
    TSearchRec sr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, FindFirst(tmp.File("*.none"), faAnyFile, sr));
    // A folder that does not exist also fails, with some nonzero code.
    EXPECT_NE(0, FindFirst(tmp.File("missing\\*.*"), faAnyFile, sr));
    // After the last entry FindNext answers ERROR_NO_MORE_FILES.
    ASSERT_EQ(0, FindFirst(tmp.File("c.dat"), faAnyFile, sr));
    EXPECT_EQ("c.dat", sr.Name);
    // Checked before FindClose, while the record still holds the open search.
    EXPECT_EQ(ERROR_NO_MORE_FILES, FindNext(sr));
    FindClose(sr);
    FindClose(sr);  // twice is harmless
}

// A folder whose name the ANSI code page cannot hold is found by a name
// that reaches it: its short form.
TEST(FindFirst, ANameOutsideTheCodePageReachesItsEntry) {
    TTempFolder tmp;
    // The folder is made through the wide call with the long-path prefix, since its name cannot
    // pass through an ANSI path.
    ASSERT_TRUE(CreateDirectoryW((WidePath(tmp) + CyrillicName).c_str(), nullptr));
    WriteWholeFile(tmp.File("plain.txt"), "");
    // A file inside the folder, made the same wide way, lets the test check that the reported
    // folder name leads to it.
    const TKernelHandle file(CreateFileW((WidePath(tmp) + CyrillicName + L"\\descr.txt").c_str(),
                                         GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    std::set<AnsiString> names;
    TSearchRec rec;
    ASSERT_EQ(0, FindFirst(tmp.File("*"), faAnyFile, rec));
    {
        // The guard closes the search at the end of the block.
        const TFindGuard guard(rec);
        do {
            if (rec.Name != "." && rec.Name != "..") names.insert(rec.Name);
        } while (FindNext(rec) == 0);
    }
    // One entry is plain.txt and one is the folder, with "." and ".." left out.
    ASSERT_EQ(2u, names.size());
    EXPECT_TRUE(names.count("plain.txt")) << "a name the code page holds stays as it is";
    names.erase("plain.txt");
    // The only other name is whatever FindFirst reported for the folder; the two checks below use
    // it to reach the folder and the file inside it.
    const AnsiString folder = *names.begin();
    EXPECT_TRUE(DirectoryExists(tmp.File(folder))) << folder.c_str();
    EXPECT_TRUE(FileExists(tmp.File(folder + "\\descr.txt"))) << folder.c_str();
}

}  // namespace
