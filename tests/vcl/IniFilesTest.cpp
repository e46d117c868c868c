// TIniFile on real files: reading, saving whole, the lines it keeps, and
// saves that fail.
#include <gtest/gtest.h>

#include "tests/vcl/TextTestSupport.h"
#include "vcl/IniFiles.h"
#include "vcl/Streams.h"

namespace {

TEST(TIniFile, WriteAndReadBack) {
    TTempFolder tmp;
    AnsiString name = tmp.File("settings.ini");
    {
        TIniFile ini(name);
        EXPECT_EQ(name, ini.FileName());
        ini.WriteString("Custom", "name", "Guitar");
        ini.WriteInteger("Form.Position", "top", -12);
        ini.WriteInteger("Tuning", "instrument", 3);
        ini.WriteBool("Tuning", "flag", true);
        ini.UpdateFile();
    }
    AnsiString text = ReadWholeFile(name);
    EXPECT_NE(AnsiString::npos, text.find("[Custom]"));
    EXPECT_NE(AnsiString::npos, text.find("name=Guitar"));
    EXPECT_NE(AnsiString::npos, text.find("top=-12"));
    EXPECT_NE(AnsiString::npos, text.find("flag=1"));

    TIniFile ini(name);
    EXPECT_EQ("Guitar", ini.ReadString("custom", "NAME", "x"));  // names ignore case
    EXPECT_EQ("x", ini.ReadString("Custom", "missing", "x"));
    EXPECT_EQ(-12, ini.ReadInteger("Form.Position", "top", 0));
    EXPECT_EQ(3, ini.ReadInteger("Tuning", "instrument", 0));
    EXPECT_EQ(7, ini.ReadInteger("Tuning", "missing", 7));
    EXPECT_TRUE(ini.ReadBool("Tuning", "flag", false));
    EXPECT_TRUE(ini.ReadBool("Tuning", "missing", true));
    EXPECT_FALSE(ini.ReadBool("Tuning", "missing", false));
}

TEST(TIniFile, ReadsHandWrittenDescriptionFiles) {
    TTempFolder tmp;
    AnsiString name = tmp.File("descr.txt");
    WriteWholeFile(name,
                   "[common]\r\nstrings=6\r\n\r\n[desc.1]\r\nname= Guitar \r\npic.hint.bkg=FFFFFF\r\n"
                   "custom.1=e2\r\nhex=$1F\r\nchex=0x20\r\nbad=12abc\r\nspaced=  5\r\n"
                   "[tuning.1]\r\nname=Standard\r\nstring.1=E2\r\n");
    TIniFile ini(name);
    EXPECT_EQ(6, ini.ReadInteger("common", "strings", 0));
    EXPECT_EQ("Guitar", ini.ReadString("desc.1", "name", ""));  // values are trimmed
    EXPECT_EQ(31, ini.ReadInteger("desc.1", "hex", 0));
    EXPECT_EQ(32, ini.ReadInteger("desc.1", "chex", 0));
    EXPECT_EQ(-1, ini.ReadInteger("desc.1", "bad", -1));
    EXPECT_EQ(5, ini.ReadInteger("desc.1", "spaced", -1));
    EXPECT_EQ(-1, ini.ReadInteger("desc.1", "name", -1));
    EXPECT_EQ("", ini.ReadString("desc.3", "name", ""));

    TStringList sections;
    ini.ReadSections(&sections);
    EXPECT_EQ("common,desc.1,tuning.1", sections.CommaText());
    TStringList keys;
    ini.ReadSection("tuning.1", &keys);
    EXPECT_EQ("name,string.1", keys.CommaText());
    TStringList values;
    ini.ReadSectionValues("tuning.1", &values);
    EXPECT_EQ("Standard", values.Values("name"));
    EXPECT_EQ("E2", values.Values("string.1"));
    EXPECT_TRUE(ini.SectionExists("desc.1"));
    EXPECT_FALSE(ini.SectionExists("desc.2"));
    EXPECT_TRUE(ini.ValueExists("desc.1", "CUSTOM.1"));
    EXPECT_FALSE(ini.ValueExists("desc.1", "custom.2"));

    ini.WriteString("desc.1", "custom.1", "E2");  // written back in place
    ini.DeleteKey("desc.1", "bad");
    ini.DeleteKey("desc.1", "never-there");
    ini.EraseSection("tuning.1");
    ini.UpdateFile();
    EXPECT_FALSE(ini.ValueExists("desc.1", "bad"));
    EXPECT_FALSE(ini.SectionExists("tuning.1"));
    AnsiString text = ReadWholeFile(name);
    EXPECT_NE(AnsiString::npos, text.find("custom.1=E2"));
    EXPECT_EQ(AnsiString::npos, text.find("tuning.1"));
    EXPECT_NE(AnsiString::npos, text.find("strings=6"));
}

TEST(TIniFile, MissingFileReadsAsEmpty) {
    TTempFolder tmp;
    TIniFile ini(tmp.File("none.ini"));
    EXPECT_EQ("d", ini.ReadString("a", "b", "d"));
    EXPECT_EQ(4, ini.ReadInteger("a", "b", 4));
    TStringList list;
    list.Add("stale");
    ini.ReadSections(&list);
    EXPECT_EQ(0, list.Count());
    EXPECT_FALSE(FileExists(tmp.File("none.ini")));
}

// A save that the file refuses raises, leaves the file as it was and no
// temporary file beside it, and keeps the writes for another try.
TEST(TIniFile, AFailedSaveRaisesAndLeavesTheFileAsItWas) {
    TTempFolder tmp;
    const AnsiString Old = "[s]\r\nk=1\r\n";
    enum TAfter { Absent, Unchanged, Folder };
    const struct {
        const char* name;
        TAfter after;
    } cases[] = {
        {"no\\such\\folder\\x.ini", Absent},
        {"locked.ini", Unchanged},  // held by another handle without sharing
        {"folder.ini", Folder},     // a folder of that name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiString name = tmp.File(c.name);
        if (c.after == Unchanged) WriteWholeFile(name, Old);
        if (c.after == Folder) CreateDirectoryA(name.c_str(), nullptr);
        const AnsiString listing = FolderListing(tmp.Path());
        TIniFile ini(name);
        TKernelHandle holder;
        if (c.after == Unchanged)
            holder.Reset(CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ini.WriteString("s", "k", "2");
        ini.EraseSection("t");
        EXPECT_EQ("2", ini.ReadString("s", "k", "")) << "the write is seen at once";
        try {
            ini.UpdateFile();
            FAIL() << "the refused save was not reported";
        } catch (EIniFileException& e) {
            EXPECT_EQ("Unable to write to " + name, e.Message);
        }
        holder.Reset();
        EXPECT_EQ(listing, FolderListing(tmp.Path())) << "no file left beside it";
        const DWORD attributes = GetFileAttributesA(name.c_str());
        switch (c.after) {
            case Absent:
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attributes);
                break;
            case Unchanged:
                EXPECT_EQ(Old, ReadWholeFile(name));
                ini.UpdateFile();  // once the file is free, the writes kept are saved
                EXPECT_EQ("[s]\r\nk=2\r\n", ReadWholeFile(name));
                break;
            case Folder:
                EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
                break;
        }
    }

    // A read-only file is not replaced: the save is refused and reported,
    // and the file stays as it was, read-only.
    const AnsiString ro = tmp.File("readonly.ini");
    WriteWholeFile(ro, Old);
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        const AnsiString listing = FolderListing(tmp.Path());
        TIniFile roIni(ro);
        EXPECT_EQ(1, roIni.ReadInteger("s", "k", 0));
        roIni.WriteString("s", "k", "2");
        try {
            roIni.UpdateFile();
            ADD_FAILURE() << "the save of a read-only file was not reported";
        } catch (EIniFileException& e) {
            EXPECT_EQ("Unable to write to " + ro, e.Message);
        }
        EXPECT_EQ(Old, ReadWholeFile(ro));
        EXPECT_NE(0u, GetFileAttributesA(ro.c_str()) & FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(listing, FolderListing(tmp.Path())) << "no file left beside it";
    }
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A save removes the temporary files that earlier saves of the same file
// left when their process ended in the middle (an id no process has now, or
// this process's own id from an earlier process that had it), and nothing
// else.
TEST(TIniFile, ASaveRemovesTheTemporaryFilesOfEndedSaves) {
    TTempFolder tmp;
    const AnsiString name = tmp.File("descr.txt");
    WriteWholeFile(name, "[s]\r\nk=1\r\n");
    const AnsiString own = IntToStr(static_cast<int>(GetCurrentProcessId()));
    const AnsiString stale[] = {"descr.txt.4294967280-3.tmp", "descr.txt." + own + "-999999.tmp"};
    const AnsiString kept[] = {"descr.txt.notes.tmp", "descr.txt.12-.tmp", "other.txt.4294967280-3.tmp",
                               "descr.txt.bak"};
    for (const AnsiString& file : stale) WriteWholeFile(tmp.File(file), "half");
    for (const AnsiString& file : kept) WriteWholeFile(tmp.File(file), "kept");
    TIniFile ini(name);
    ini.WriteString("s", "k", "2");
    ini.UpdateFile();
    EXPECT_EQ("[s]\r\nk=2\r\n", ReadWholeFile(name));
    for (const AnsiString& file : stale)
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(tmp.File(file).c_str())) << file.c_str();
    for (const AnsiString& file : kept) EXPECT_EQ("kept", ReadWholeFile(tmp.File(file))) << file.c_str();
}

// A save changes the lines it writes and nothing else: comments, blank
// lines, spacing, unknown and repeated entries stay as they were.
TEST(TIniFile, ASaveKeepsEveryLineItDoesNotWrite) {
    TTempFolder tmp;
    const AnsiString name = tmp.File("kept.ini");
    WriteWholeFile(name,
                   "; made by hand\n"
                   "[common]\r\n"
                   "  strings = 6 \r\n"
                   "no key here\r\n"
                   "\r\n"
                   "[ Desc.1 ] ; the first\r\n"
                   "name=\"Guitar\"\r\n"
                   "custom.1=e2\r\n"
                   "CUSTOM.1=x\r\n"
                   "\r\n"
                   "\r\n"
                   "[desc.1]\r\n"
                   "custom.2=second section\r\n"
                   "[gone]\r\n"
                   "a=1\r\n"
                   "[tuning.1]\r\n"
                   "name=Standard\r\n"
                   "dropped=1");
    TIniFile ini(name);
    EXPECT_EQ(6, ini.ReadInteger("COMMON", " strings ", 0));
    EXPECT_EQ("Guitar", ini.ReadString("desc.1", "name", "")) << "one pair of quotes goes";
    EXPECT_EQ("e2", ini.ReadString("desc.1", "custom.1", "")) << "the first entry counts";
    EXPECT_EQ("", ini.ReadString("desc.1", "custom.2", "")) << "the first section counts";
    EXPECT_FALSE(ini.ValueExists("common", "no key here"));

    ini.WriteString("desc.1", "custom.1", "E2");
    ini.WriteString("desc.1", "custom.3", "D3");  // before the blank lines that part it from the next
    ini.WriteString("Common", "strings", "4");
    ini.WriteString("new", "k", "v");
    ini.DeleteKey("tuning.1", "dropped");
    ini.EraseSection("gone");
    ini.UpdateFile();
    EXPECT_EQ(
        "; made by hand\r\n"
        "[common]\r\n"
        "strings=4\r\n"
        "no key here\r\n"
        "\r\n"
        "[ Desc.1 ] ; the first\r\n"
        "name=\"Guitar\"\r\n"
        "custom.1=E2\r\n"
        "CUSTOM.1=x\r\n"
        "custom.3=D3\r\n"
        "\r\n"
        "\r\n"
        "[desc.1]\r\n"
        "custom.2=second section\r\n"
        "[tuning.1]\r\n"
        "name=Standard\r\n"
        "[new]\r\n"
        "k=v\r\n",
        ReadWholeFile(name));
}

// Files that begin with a byte-order mark are read through it and saved in
// the encoding they came in.
TEST(TIniFile, ASaveKeepsTheFilesEncoding) {
    TTempFolder tmp;
    const struct {
        const char* name;
        AnsiString before, after;
    } cases[] = {
        {"utf8.ini", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "\xEF\xBB\xBF[s]\r\nk=2\r\n"},
        {"utf16.ini", AnsiString("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0001\0\r\0\n\0", 22),
         AnsiString("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0002\0\r\0\n\0", 22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiString name = tmp.File(c.name);
        WriteWholeFile(name, c.before);
        TIniFile ini(name);
        EXPECT_EQ(1, ini.ReadInteger("s", "k", 0));
        ini.WriteInteger("s", "k", 2);
        ini.UpdateFile();
        EXPECT_EQ(c.after, ReadWholeFile(name));
    }
}

// UTF-16 text as a file holds it, after its byte-order mark.
AnsiString Utf16File(const std::wstring& text, bool bigEndian) {
    AnsiString bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? AnsiString{high, low} : AnsiString{low, high};
    }
    return bytes;
}

// A UTF-16 file (either byte order) keeps every character of the lines a
// save does not write, whatever the ANSI code page holds, and gets the
// lines it writes in its own encoding.
TEST(TIniFile, AUtf16SaveKeepsTextOutsideTheCodePage) {
    TTempFolder tmp;
    const std::wstring before =
        L"; \x0413\x0438\x0442\x0430\x0440\x0430 \x2014 \x0441\x0442\x0440\x043E\x0439\r\n"
        L"[desc.1]\r\nname=\x0413\x0438\x0442\x0430\x0440\x0430\r\ncustom.1=e2\r\n"
        L"[tuning.1]\r\nname=\x0420\x0443\x0441\x0441\x043A\x0430\x044F\r\nstring.1=D2\r\n";
    std::wstring after = before;
    after.replace(after.find(L"custom.1=e2"), 11, L"custom.1=E2");
    after.insert(after.find(L"[tuning.1]"), L"custom.2=A2\r\n");
    after += L"[new]\r\nk=v\r\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const AnsiString name = tmp.File(bigEndian ? "be.txt" : "le.txt");
        WriteWholeFile(name, Utf16File(before, bigEndian));
        TIniFile ini(name);
        EXPECT_EQ("D2", ini.ReadString("tuning.1", "string.1", "")) << "the file is read";
        EXPECT_EQ("e2", ini.ReadString("desc.1", "custom.1", ""));
        ini.WriteString("desc.1", "custom.1", "E2");
        ini.WriteString("desc.1", "custom.2", "A2");
        ini.WriteString("new", "k", "v");
        ini.UpdateFile();
        EXPECT_EQ(Utf16File(after, bigEndian), ReadWholeFile(name));
    }
}

// Values of any length are read whole, from the file and after a write.
TEST(TIniFile, ValuesOfAnyLengthAreReadWhole) {
    TTempFolder tmp;
    const AnsiString name = tmp.File("long.ini");
    const AnsiString note(5000, 'E');
    WriteWholeFile(name, "[s]\r\nlong=" + note + "\r\n");
    TIniFile ini(name);
    const AnsiString read = ini.ReadString("s", "long", "");
    EXPECT_TRUE(read == note) << read.size() << " characters read";
    const AnsiString longer(70000, 'A');
    ini.WriteString("s", "longer", longer);
    ini.UpdateFile();
    const AnsiString reread = TIniFile(name).ReadString("s", "longer", "");
    EXPECT_TRUE(reread == longer) << reread.size() << " characters read";
}

// A save reads the file again first: what another program wrote there
// since this object read it stays.
TEST(TIniFile, ASaveKeepsWhatOthersWroteMeanwhile) {
    TTempFolder tmp;
    const AnsiString name = tmp.File("shared.ini");
    WriteWholeFile(name, "[a]\r\nmine=1\r\n");
    TIniFile ini(name);
    ini.WriteString("a", "mine", "2");
    WriteWholeFile(name, "[a]\r\nmine=1\r\ntheirs=3\r\n");
    ini.UpdateFile();
    EXPECT_EQ("[a]\r\nmine=2\r\ntheirs=3\r\n", ReadWholeFile(name));
}

// Names and values that would break the file's lines are refused; the file
// never holds them.
TEST(TIniFile, WritesThatWouldBreakTheLinesAreRefused) {
    TTempFolder tmp;
    const AnsiString name = tmp.File("lines.ini");
    WriteWholeFile(name, "[s]\r\nk=1\r\n");
    const struct {
        const char *section, *key, *value;
    } refused[] = {
        {"s", "k", "1\r\n[t]"}, {"s", "k", "1\nx=2"}, {"s\r\n", "k", "1"}, {"s", "a=b", "1"},
        {"s", "  ", "1"},       {"s", ";k", "1"},     {"s", "[k", "1"},
    };
    TIniFile ini(name);
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.section << "|" << r.key << "|" << r.value);
        EXPECT_THROW(ini.WriteString(r.section, r.key, r.value), EIniFileException);
    }
    ini.UpdateFile();
    EXPECT_EQ("[s]\r\nk=1\r\n", ReadWholeFile(name));
}

TEST(TIniFile, FileNames) {
    // Names with a folder part become full paths; a bare name stays bare
    // (it names a file in the Windows folder).
    EXPECT_EQ(ExpandFileName(".\\x.ini"), TIniFile(".\\x.ini").FileName());
    EXPECT_EQ(ExpandFileName("sub\\x.ini"), TIniFile("sub\\x.ini").FileName());
    EXPECT_EQ("TavrinLog.ini", TIniFile("TavrinLog.ini").FileName());
    EXPECT_EQ("C:\\a\\b.ini", TIniFile("C:\\a\\b.ini").FileName());
}

}  // namespace
