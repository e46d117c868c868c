// TIniFile on real files through the profile API.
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
    EXPECT_EQ("Guitar", ini.ReadString("desc.1", "name", ""));  // the profile API trims values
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

TEST(TIniFile, FailedWritesRaise) {
    TTempFolder tmp;
    AnsiString name = tmp.File("no\\such\\folder\\x.ini");
    TIniFile ini(name);
    try {
        ini.WriteString("s", "k", "v");
        FAIL() << "a write into a missing folder was not reported";
    } catch (EIniFileException& e) {
        EXPECT_EQ("Unable to write to " + name, e.Message);
    }
    EXPECT_THROW(ini.WriteInteger("s", "k", 1), EIniFileException);
    EXPECT_THROW(ini.WriteBool("s", "k", true), EIniFileException);

    // A file that another handle holds exclusively.
    AnsiString locked = tmp.File("locked.ini");
    WriteWholeFile(locked, "[s]\r\nk=1\r\n");
    {
        TFileStream holder(locked, fmOpenReadWrite | fmShareExclusive);
        TIniFile lockedIni(locked);
        try {
            lockedIni.WriteString("s", "k", "2");
            FAIL() << "a write into a locked file was not reported";
        } catch (EIniFileException& e) {
            EXPECT_EQ("Unable to write to " + locked, e.Message);
        }
    }

    // A name that is a folder.
    TIniFile folderIni(ExcludeTrailingBackslash(tmp.Path()));
    EXPECT_THROW(folderIni.WriteString("s", "k", "v"), EIniFileException);
    EXPECT_THROW(folderIni.EraseSection("s"), EIniFileException);

    // A read-only file: the write is refused and reported, or (Wine running
    // as root ignores the read-only attribute) really reaches the file;
    // never silently lost.
    AnsiString ro = tmp.File("readonly.ini");
    WriteWholeFile(ro, "[s]\r\nk=1\r\n");
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        TIniFile roIni(ro);
        EXPECT_EQ(1, roIni.ReadInteger("s", "k", 0));
        bool raised = false;
        try {
            roIni.WriteString("s", "k", "2");
        } catch (EIniFileException&) {
            raised = true;
        }
        EXPECT_TRUE(raised || ReadWholeFile(ro).find("k=2") != AnsiString::npos);
    }
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(TIniFile, FileNames) {
    // Names with a folder part become full paths; a bare name stays bare
    // (the profile functions place it in the Windows folder).
    EXPECT_EQ(ExpandFileName(".\\x.ini"), TIniFile(".\\x.ini").FileName());
    EXPECT_EQ(ExpandFileName("sub\\x.ini"), TIniFile("sub\\x.ini").FileName());
    EXPECT_EQ("TavrinLog.ini", TIniFile("TavrinLog.ini").FileName());
    EXPECT_EQ("C:\\a\\b.ini", TIniFile("C:\\a\\b.ini").FileName());
}

}  // namespace
