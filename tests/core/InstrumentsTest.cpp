// Instrument description files: loading, sharing of tunings, write-back of
// the Custom tunings, bad files, and the data folder that ships.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/Instruments.h"
#include "core/MidiInstrumentNames.h"
#include "core/NoteTable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

namespace {

// Most tests share this file. desc.3 and tuning.4 are missing, so the numbered scans stop there
// and desc.4 and tuning.5 are never read. Drop D and Open G name fewer strings than the six of
// [common]. custom.3 is left out, several notes are lower case, and string.1=12x carries trailing
// text. Written as given with CRLF line ends, a file left alone must still equal this string byte
// for byte.
const char* const GuitarFile =
    "[common]\r\nstrings=6\r\n"
    "[desc.1]\r\nname=Guitar\r\npic.thumb=thumb.bmp\r\npic.hint=hint.bmp\r\npic.hint.bkg=00FF00\r\n"
    "midi=AcousticSteelGuitar\r\nstring.1=12x\r\n"
    "custom.1=e2\r\ncustom.2=a3\r\ncustom.4=f#2\r\ncustom.5=B4\r\ncustom.6=E4\r\n"
    "[desc.2]\r\nname=Second\r\n"
    "[desc.4]\r\nname=Beyond the gap\r\n"
    "[tuning.1]\r\nname=Standard\r\nstring.1=E2\r\nstring.2=A3\r\nstring.3=D3\r\nstring.4=G3\r\n"
    "string.5=B4\r\nstring.6=e4\r\n"
    "[tuning.2]\r\nname=Drop D\r\nstring.1=D2\r\n"
    "[tuning.3]\r\nname=Open G\r\n"
    "[tuning.5]\r\nname=Beyond the gap\r\n";

// A scratch data folder, removed with everything written into it.
class DescriptionFiles : public ::testing::Test {
protected:
    // The result of CreateDirectoryA is ignored, and it makes one level only, so every parent must
    // already exist (data is made before data\a).
    static void makeDir(const AnsiString& dir) { CreateDirectoryA(dir.c_str(), nullptr); }
    // root\folder\descr.txt with content.
    AnsiString writeDescription(const AnsiString& folder, const std::string& content) {
        makeDir(root_ + folder);
        return temp_.Write(folder + "\\descr.txt", content);
    }
    // The "<absent>" default tells a missing key apart from a key written with an empty value.
    static AnsiString readKey(const AnsiString& path, const char* section, const char* key) {
        return TIniFile(path).ReadString(section, key, "<absent>");
    }
    // Reads each note through getNote, from 0 to notes.Count() - 1, so the vector holds one entry
    // per string.
    static std::vector<AnsiString> notesOf(const CTuning* tuning) {
        std::vector<AnsiString> notes;
        for (int i = 0; i < tuning->notes.Count(); ++i) notes.push_back(tuning->getNote(i));
        return notes;
    }

    const TTempFolder temp_;
    // Taken from temp_, which must stay declared above it because members are built in declaration
    // order; root_ is used as a prefix with no separator added.
    const AnsiString root_ = temp_.Path();
};

TEST_F(DescriptionFiles, LoadsEveryInstrumentWithTheFileTuningsAndItsOwnCustomLast) {
    const AnsiString path = writeDescription("guitar", GuitarFile);
    CInstrumentList list;
    list.scanDataFolder(root_);
    EXPECT_EQ(list.getDataFolder(), root_);
    ASSERT_EQ(list.getCount(), 2);  // the scan stops at the missing desc.3

    const CInstrumentCfg* first = list.getInstrument(0);
    EXPECT_EQ(first->name, "Guitar");
    EXPECT_EQ(first->descriptionPath, path);
    // The folder is the description's own folder with a trailing backslash.
    EXPECT_EQ(first->folder, root_ + "guitar\\");
    EXPECT_EQ(first->thumbnail, "thumb.bmp");
    EXPECT_EQ(first->hintPicture, "hint.bmp");
    EXPECT_EQ(first->hintColor, 0x00FF00);
    EXPECT_EQ(first->midiName, "AcousticSteelGuitar");
    EXPECT_EQ(first->stringCount, 6);
    // The leading 12 of 12x is kept, and strings the section does not set are 0.
    EXPECT_EQ(first->stringValues, (std::vector<int>{12, 0, 0, 0, 0, 0}));
    // desc.2 has no pic.hint.bkg, so its colour falls back to white, 0xFFFFFF.
    EXPECT_EQ(list.getInstrument(1)->hintColor, 0xFFFFFF);
    // An index past the last instrument gives nullptr.
    EXPECT_EQ(list.getInstrument(2), nullptr);

    for (int i = 0; i < 2; ++i) {
        const CInstrumentCfg* instrument = list.getInstrument(i);
        // Three file tunings (tuning.5 lies beyond the gap) plus Custom.
        ASSERT_EQ(instrument->tunings.size(), 4u);
        const char* names[] = {"Standard", "Drop D", "Open G", "Custom"};
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(instrument->tunings[t]->name, names[t]);
            EXPECT_EQ(instrument->tunings[t]->custom, t == 3 ? 1 : 0);
            // Every tuning has one note per string, even Drop D, which names only string 1.
            EXPECT_EQ(instrument->tunings[t]->notes.Count(), 6);
        }
        EXPECT_EQ(instrument->getCustomTuning(), instrument->tunings[3]);
    }
    // One list-wide tuning shared, one Custom tuning each.
    EXPECT_EQ(list.getInstrument(0)->tunings[0], list.getInstrument(1)->tunings[0]);
    EXPECT_NE(list.getInstrument(0)->tunings[3], list.getInstrument(1)->tunings[3]);

    // The file's lower-case e4 reads back as E4.
    EXPECT_EQ(notesOf(first->tunings[0]), (std::vector<AnsiString>{"E2", "A3", "D3", "G3", "B4", "E4"}));
    // Custom notes come only from the instrument's own custom keys. custom.3 is absent, so string
    // 3 is empty rather than taken from Standard, and e2 and f#2 come back in upper case.
    EXPECT_EQ(notesOf(first->tunings[3]), (std::vector<AnsiString>{"E2", "A3", "", "F#2", "B4", "E4"}));
    const CTuning* custom = first->getCustomTuning();
    // Indexes outside 0 to 5 give an empty note.
    EXPECT_EQ(custom->getNote(-1), "");
    EXPECT_EQ(custom->getNote(6), "");
}

TEST_F(DescriptionFiles, CustomTuningsAreWrittenBackInUpperCaseAndNothingElseChanges) {
    const AnsiString path = writeDescription("guitar", GuitarFile);
    {
        // The list lives in its own block, so the file is read back only after the list has been
        // destroyed.
        CInstrumentList list;
        list.scanDataFolder(root_);
        ASSERT_EQ(list.getCount(), 2);
        // Lower case on purpose; the file must receive G#1.
        list.getInstrument(0)->getCustomTuning()->notes.SetStrings(0, "g#1");
        EXPECT_TRUE(list.saveCustomTunings());
    }
    EXPECT_EQ(readKey(path, "desc.1", "custom.1"), "G#1");
    // custom.3 had no key before the save. readKey now gives "" rather than "<absent>", so the key
    // of every string is written, empty ones included.
    EXPECT_EQ(readKey(path, "desc.1", "custom.3"), "");  // written, empty
    EXPECT_EQ(readKey(path, "desc.1", "custom.4"), "F#2");
    // desc.2 had no custom keys at all and now has them, empty.
    EXPECT_EQ(readKey(path, "desc.2", "custom.6"), "");
    // desc.4 was never loaded, so the save does not touch it.
    EXPECT_EQ(readKey(path, "desc.4", "custom.1"), "<absent>");
    EXPECT_EQ(readKey(path, "desc.1", "midi"), "AcousticSteelGuitar");
    // Only the custom keys are rewritten: the file tuning keeps its lower-case e4.
    EXPECT_EQ(readKey(path, "tuning.1", "string.6"), "e4");

    CInstrumentList reloaded;
    // loadDescription reads the one file directly, and the count shows that desc.4 is still
    // skipped.
    reloaded.loadDescription(path);
    ASSERT_EQ(reloaded.getCount(), 2);
    EXPECT_EQ(notesOf(reloaded.getInstrument(0)->getCustomTuning()),
              (std::vector<AnsiString>{"G#1", "A3", "", "F#2", "B4", "E4"}));
}

// Both sections carry the name Twin, and each Custom tuning must still reach its own desc section.
TEST_F(DescriptionFiles, InstrumentsOfOneFileWithTheSameNameKeepTheirOwnCustomTunings) {
    const AnsiString path = writeDescription(
        "twins", "[common]\r\nstrings=2\r\n[desc.1]\r\nname=Twin\r\n[desc.2]\r\nname=Twin\r\n");
    CInstrumentList list;
    list.scanDataFolder(root_);
    ASSERT_EQ(list.getCount(), 2);
    list.getInstrument(0)->getCustomTuning()->notes.SetStrings(0, "E2");
    list.getInstrument(1)->getCustomTuning()->notes.SetStrings(0, "D2");
    EXPECT_TRUE(list.saveCustomTunings());
    EXPECT_EQ(readKey(path, "desc.1", "custom.1"), "E2");
    EXPECT_EQ(readKey(path, "desc.2", "custom.1"), "D2");
}

// Reads the whole file as raw bytes, with no line-end translation.
std::string fileBytes(const AnsiString& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A description file that cannot be read or written when the program closes
// fails the save, is left as it is (or stays gone), and does not keep the
// other files from being written.
TEST_F(DescriptionFiles, ASaveThatCannotReachAFileReportsFailure) {
    // A second file, loaded after the guitar's, so its one instrument is index 2.
    const char* const Ukulele = "[common]\r\nstrings=4\r\n[desc.1]\r\nname=Ukulele\r\ncustom.1=G4\r\n";
    // What the guitar's path must be after the failed save.
    enum TAfter { Unchanged, Gone, Folder };
    const struct {
        const char* what;
        // Spoils the guitar's file; what it returns is undone after the save.
        std::function<std::function<void()>(const AnsiString&)> spoil;
        TAfter after;
    } cases[] = {
        {"held open without sharing",
         [](const AnsiString& path) -> std::function<void()> {
             // Share mode 0 makes every other open of the file fail until the returned undo closes
             // the handle.
             HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             EXPECT_NE(held, INVALID_HANDLE_VALUE);
             return [held] { CloseHandle(held); };
         },
         Unchanged},
        {"made read-only by the user",
         [](const AnsiString& path) -> std::function<void()> {
             // The undo puts the normal attribute back, so the file can be read and the scratch
             // folder removed.
             EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
             return [path] { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); };
         },
         Unchanged},
        {"deleted",
         [](const AnsiString& path) -> std::function<void()> {
             // The save must not make the file again.
             EXPECT_TRUE(DeleteFileA(path.c_str()));
             return [] {};
         },
         Gone},
        {"a folder in its place",
         [this](const AnsiString& path) -> std::function<void()> {
             // The file is replaced by a folder of the same name, so any attempt to open or
             // replace it as a file meets a folder.
             EXPECT_TRUE(DeleteFileA(path.c_str()));
             makeDir(path);
             return [] {};
         },
         Folder},
    };
    // Numbers the cases so that each one works on fresh files, in folders case1guitar,
    // case1ukulele and so on.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AnsiString folder = "case" + IntToStr(++n);
        const AnsiString guitar = writeDescription(folder + "guitar", GuitarFile);
        const AnsiString ukulele = writeDescription(folder + "ukulele", Ukulele);
        CInstrumentList list;
        list.loadDescription(guitar);
        list.loadDescription(ukulele);
        // Two instruments from the guitar's file and one from the ukulele's.
        ASSERT_EQ(list.getCount(), 3);
        // Both files now hold a change, so both need writing.
        list.getInstrument(0)->getCustomTuning()->notes.SetStrings(0, "D2");
        list.getInstrument(2)->getCustomTuning()->notes.SetStrings(0, "a4");

        // The file is spoiled only after loading, so loading succeeds and only the save meets the
        // fault.
        const std::function<void()> undo = c.spoil(guitar);
        std::vector<AnsiString> unsaved;
        // The save reports failure and collects the paths it could not write.
        EXPECT_FALSE(list.saveCustomTunings(&unsaved));
        // Undone before the checks: the held handle would keep fileBytes from reading, and the
        // read-only flag would stay on the file.
        undo();
        EXPECT_EQ(unsaved, std::vector<AnsiString>{guitar}) << "the file not written, and only it";

        const DWORD attributes = GetFileAttributesA(guitar.c_str());
        switch (c.after) {
            case Unchanged:
                // The whole file is compared, so not even part of the D2 change may have been
                // written.
                EXPECT_EQ(fileBytes(guitar), GuitarFile);
                break;
            case Gone:
                EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES) << "made anew";
                break;
            case Folder:
                // Still a folder: the save left in place what it found.
                EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
                break;
        }
        // The lower-case a4 set above is written in upper case.
        EXPECT_EQ(readKey(ukulele, "desc.1", "custom.1"), "A4") << "the other file is written all the same";
    }
}

// A UTF-16 description with text outside the ANSI code page (a comment, a
// tuning's name) is the same file, byte for byte, after a run in which the
// user changed nothing; a changed Custom note changes its line only.
TEST_F(DescriptionFiles, AUtf16DescriptionKeepsEveryCharacter) {
    // Built from wide code units, so the characters outside the ANSI code page are given exactly.
    const std::wstring text =
        L"; \x041C\x043E\x044F \x0433\x0438\x0442\x0430\x0440\x0430\r\n"
        L"[common]\r\nstrings=2\r\n"
        L"[desc.1]\r\nname=Guitar\r\ncustom.1=E2\r\ncustom.2=A3\r\n"
        L"[tuning.1]\r\nname=\x0420\x0443\x0441\x0441\x043A\x0430\x044F\r\nstring.1=D2\r\nstring.2=G2\r\n";
    // FF FE marks the file as UTF-16 little-endian.
    std::string bytes = "\xFF\xFE";
    // Each code unit becomes its low byte and then its high byte; every unit here fits in 16 bits.
    for (wchar_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    const AnsiString path = writeDescription("utf16", bytes);
    {
        CInstrumentList list;
        list.scanDataFolder(root_);
        ASSERT_EQ(list.getCount(), 1);
        EXPECT_EQ(notesOf(list.getInstrument(0)->tunings[0]), (std::vector<AnsiString>{"D2", "G2"}));
        EXPECT_TRUE(list.saveCustomTunings());
    }
    // Compared byte for byte, byte-order mark and comment line included.
    EXPECT_EQ(fileBytes(path), bytes);
    {
        CInstrumentList list;
        list.scanDataFolder(root_);
        ASSERT_EQ(list.getCount(), 1);
        // Changes string 2 of Custom, stored in the file as custom.2=A3.
        list.getInstrument(0)->getCustomTuning()->notes.SetStrings(1, "B3");
        EXPECT_TRUE(list.saveCustomTunings());
    }
    // The literal is split so that the zero and the 3 are not read together as one octal escape,
    // and the length 4 keeps the zero bytes. The search finds the UTF-16 A3 of custom.2.
    const size_t at =
        bytes.find(std::string("A\0"
                               "3\0",
                               4));
    ASSERT_NE(at, std::string::npos);
    // Changing that one byte gives the file expected after the save: same length, and only that
    // line differs.
    bytes[at] = 'B';
    EXPECT_EQ(fileBytes(path), bytes);
}

// An instrument whose section has gone from its file (edited meanwhile)
// cannot be written back: the save says so.
TEST_F(DescriptionFiles, ASaveThatFindsNoSectionForAnInstrumentReportsFailure) {
    const AnsiString path = writeDescription("guitar", GuitarFile);
    CInstrumentList list;
    list.loadDescription(path);
    ASSERT_EQ(list.getCount(), 2);
    // Edits the file behind the loaded list, dropping desc.2 and writing the change to disk.
    TIniFile edited(path);
    edited.EraseSection("desc.2");
    edited.UpdateFile();
    EXPECT_FALSE(list.saveCustomTunings());
    // desc.1 held custom.1=e2, so the upper-case E2 shows that the section was rewritten.
    EXPECT_EQ(readKey(path, "desc.1", "custom.1"), "E2") << "the instrument still found is written";
}

TEST_F(DescriptionFiles, BrokenOrMissingDescriptionsAddNoInstrument) {
    // Zero and control bytes and an unclosed section header. sizeof - 1 drops the array's own
    // terminator but keeps the embedded zeros.
    static const char Garbage[] = "\x00\xFF\xFE[common\r\n\x01strings=6\x00name=\r\n";
    // In order: an empty file; string counts of zero, below zero, not a number and far too many; a
    // file that starts at desc.2; and a name of spaces only.
    const std::string broken[] = {
        "",
        "[common]\r\nstrings=0\r\n[desc.1]\r\nname=Zero\r\n",
        "[common]\r\nstrings=-2\r\n[desc.1]\r\nname=Negative\r\n",
        "[common]\r\nstrings=six\r\n[desc.1]\r\nname=Text\r\n",
        "[common]\r\nstrings=100000\r\n[desc.1]\r\nname=Huge\r\n",
        "[common]\r\nstrings=6\r\n[desc.2]\r\nname=No first section\r\n",
        "[common]\r\nstrings=6\r\n[desc.1]\r\nname=   \r\n",
        std::string(Garbage, sizeof Garbage - 1),
    };
    int n = 0;
    // Each content goes in its own folder, broken1 to broken8.
    for (const std::string& content : broken) writeDescription("broken" + IntToStr(++n), content);
    makeDir(root_ + "empty");              // a folder without a description
    temp_.Write("descr.txt", GuitarFile);  // a description outside any folder

    CInstrumentList list;
    list.scanDataFolder(root_);
    // None of them gives an instrument, nor do the empty folder and the file at the top.
    EXPECT_EQ(list.getCount(), 0);
    // A missing file or folder adds nothing.
    list.loadDescription(root_ + "missing\\descr.txt");
    list.scanDataFolder(root_ + "no such folder");
    EXPECT_EQ(list.getCount(), 0);
    // With no instruments there is nothing to write, and the save succeeds.
    EXPECT_TRUE(list.saveCustomTunings());

    // A good folder among the broken ones is still found. The count of 2 shows that the scan goes
    // on past them and still ignores the descr.txt at the top.
    writeDescription("good", GuitarFile);
    CInstrumentList withGood;
    withGood.scanDataFolder(root_);
    EXPECT_EQ(withGood.getCount(), 2);
}

// The wide functions with the long-path prefix reach a folder at any length.
void makeLongDir(const AnsiString& dir) {
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + WideText(dir)).c_str(), nullptr)) << dir.c_str();
}

void writeLongFile(const AnsiString& path, const std::string& bytes) {
    // TKernelHandle closes the file when the function returns, and CREATE_ALWAYS replaces any
    // earlier file.
    const TKernelHandle file(CreateFileW((L"\\\\?\\" + WideText(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << path.c_str();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

// A description file whose path is from 240 to 270 characters long is
// found by the scan, loaded, and its Custom tunings are saved (its
// temporary file's name is longer still).
TEST_F(DescriptionFiles, DescriptionPathsOf240To270CharactersAreLoadedAndSaved) {
    // Each length gets its own data folder, so a scan never sees the files of other lengths.
    for (size_t length = 240; length <= 270; ++length) {
        SCOPED_TRACE(length);
        const AnsiString data = root_ + IntToStr(static_cast<int>(length)) + "\\";
        makeDir(data);
        // Pads the folder with g so that adding \descr.txt, 10 characters, gives exactly length.
        // For example, with data 40 characters long and length 240, 190 g's make a folder of 230
        // characters.
        const AnsiString folder = data + AnsiString(length - data.size() - 10, 'g');
        // Made through the prefix, since the folder alone may pass the limit of the plain call.
        makeLongDir(folder);
        const AnsiString path = folder + "\\descr.txt";
        ASSERT_EQ(path.size(), length);
        // Written through the prefixed wide call; the loader itself is given only the plain path.
        writeLongFile(path, GuitarFile);
        {
            CInstrumentList list;
            list.scanDataFolder(data);
            ASSERT_EQ(list.getCount(), 2);
            EXPECT_EQ(list.getInstrument(0)->descriptionPath, path);
            // Lower case, expected back as D2 after the reload.
            list.getInstrument(0)->getCustomTuning()->notes.SetStrings(0, "d2");
            EXPECT_TRUE(list.saveCustomTunings());
        }
        CInstrumentList reloaded;
        reloaded.scanDataFolder(data);
        ASSERT_EQ(reloaded.getCount(), 2);
        EXPECT_EQ(reloaded.getInstrument(0)->getCustomTuning()->getNote(0), "D2");
    }
}

// The Unix name of a Windows path, through Wine; "" elsewhere.
std::string unixName(const AnsiString& path) {
    using TUnixName = char*(__cdecl*)(const wchar_t*);
    // Looks the function up by name in kernel32. Outside Wine it is absent, convert is null, and
    // the result is "".
    const auto convert = reinterpret_cast<TUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* name = convert ? convert(WideText(path).c_str()) : nullptr;
    const std::string result = name ? name : "";
    // The name is copied into result first and then freed from the process heap.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts a program of the Unix side (Wine starts those too, though their
// end cannot be waited for) and waits until done() holds.
void runUnix(std::string command, const std::function<bool()>& done) {
    // Zeroed start-up data, with cb set to its size as CreateProcessA requires.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // command is taken by value so that its buffer can serve as the writable command line
    // CreateProcessA takes.
    ASSERT_TRUE(
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        << command;
    // Both handles are closed on return; the process itself is never awaited.
    const TKernelHandle process(info.hProcess), thread(info.hThread);
    // Polls done for up to ten times the usual wait limit.
    EXPECT_TRUE(SleepUntil(done, 10 * WaitLimitMs)) << command;
}

// A folder that is a Unix symbolic link to another, made on the Unix side
// (the system's own ln), and removed there when the object goes.
class TLinkedFolder {
public:
    // unixLink_ is kept so the destructor removes the same Unix path; the wait checks that the
    // link can be seen from the Windows side.
    TLinkedFolder(const AnsiString& target, const AnsiString& link) : link_(link), unixLink_(unixName(link)) {
        runUnix("/bin/ln -s \"" + unixName(target) + "\" \"" + unixLink_ + "\"",
                [&] { return DirectoryExists(link); });
    }
    // rm -f on a symbolic link removes only the link, so data\a and its file stay; the wait ends
    // once the link's Windows path is gone.
    ~TLinkedFolder() {
        runUnix("/bin/rm -f \"" + unixLink_ + "\"",
                [&] { return GetFileAttributesA(link_.c_str()) == INVALID_FILE_ATTRIBUTES; });
    }

private:
    AnsiString link_;
    std::string unixLink_;
};

// One description file reached through two folders (data\b links to
// data\a) is one file: its instruments are loaded once, and an edited
// Custom tuning is saved, not written over by an unchanged second copy.
TEST_F(DescriptionFiles, AFileReachedThroughTwoFoldersIsLoadedAndSavedOnce) {
    makeDir(root_ + "data");
    const AnsiString path = writeDescription("data\\a", GuitarFile);
    // Made after the file is written, so data\b shows the same descr.txt. As a local of the test
    // body, it is removed before the fixture's scratch folder.
    const TLinkedFolder linked(root_ + "data\\a", root_ + "data\\b");
    // Without Wine there is no link, and the test stops here with this message.
    ASSERT_TRUE(FileExists(root_ + "data\\b\\descr.txt")) << "no linked folder";
    CInstrumentList list;
    list.scanDataFolder(root_ + "data");
    EXPECT_EQ(list.getCount(), 2) << "the file's two instruments, once";
    // Guards the use of instrument 0 below even when the count above is wrong.
    ASSERT_GT(list.getCount(), 0);
    list.getInstrument(0)->getCustomTuning()->notes.SetStrings(0, "D2");
    EXPECT_TRUE(list.saveCustomTunings());
    // Read through the real path under data\a.
    EXPECT_EQ(readKey(path, "desc.1", "custom.1"), "D2");
}

// The data folder that ships with the program.
AnsiString shippedDataFolder() {
    // Puts TUNER_SOURCE_DIR after Z: and turns its forward slashes into backslashes.
    AnsiString dir = AnsiString("Z:") + TUNER_SOURCE_DIR + "/data";
    for (char& c : dir)
        if (c == '/') c = '\\';
    return dir;
}

// Needs at least three instruments, among them one with six strings and one with four. Custom
// tunings are checked too, so every shipped Custom note must parse. Since Custom comes last, at
// least two tunings means at least one file tuning.
TEST(ShippedData, EveryInstrumentHasValidNotesAndAKnownMidiSound) {
    CInstrumentList list;
    list.scanDataFolder(shippedDataFolder());
    ASSERT_GE(list.getCount(), 3);
    bool sixStrings = false, fourStrings = false;
    for (int i = 0; i < list.getCount(); ++i) {
        const CInstrumentCfg* instrument = list.getInstrument(i);
        sixStrings |= instrument->stringCount == 6;
        fourStrings |= instrument->stringCount == 4;
        // A negative match means the MIDI name is not in the table.
        EXPECT_GE(matchMidiInstrument(instrument->midiName), 0) << instrument->name;
        EXPECT_GE(instrument->tunings.size(), 2u) << instrument->name;
        for (const CTuning* tuning : instrument->tunings)
            for (int s = 0; s < tuning->notes.Count(); ++s)
                EXPECT_GE(parseNote(tuning->getNote(s)).index, 0)
                    << instrument->name << " / " << tuning->name << " / string " << s + 1;
    }
    EXPECT_TRUE(sixStrings);
    EXPECT_TRUE(fourStrings);
}

TEST(ShippedData, StandardGuitarTuningSoundsAtTheUsualFrequencies) {
    CInstrumentList list;
    list.scanDataFolder(shippedDataFolder());
    // Frequencies in Hz for strings 1 to 6, lowest first.
    const double expected[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    int guitars = 0;
    for (int i = 0; i < list.getCount(); ++i) {
        const CInstrumentCfg* instrument = list.getInstrument(i);
        if (instrument->stringCount != 6) continue;
        ++guitars;
        // The first tuning of every six-string instrument must be Standard.
        const CTuning* standard = instrument->tunings.front();
        ASSERT_EQ(standard->name, "Standard");
        for (int s = 0; s < 6; ++s)
            EXPECT_NEAR(parseNote(standard->getNote(s)).frequency, expected[s], 0.01) << s;
    }
    // At least one six-string instrument must exist, so the loop cannot pass while empty.
    EXPECT_GT(guitars, 0);
}

}  // namespace
