// Saving a file whole on real files that other programs use at the same
// time (tests/vcl/FileUserProbe.cpp stands in for them), and at paths
// around MAX_PATH.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/Wait.h"
#include "tests/vcl/TextTestSupport.h"
#include "vcl/IniFiles.h"
#include "vcl/SafeSave.h"

namespace {

// A name for a named event of this test run.
AnsiString EventName(const char* what) {
    static int serial = 0;
    return Format("tuner-safe-save-%u-%d-%s", {static_cast<unsigned>(GetCurrentProcessId()), ++serial, what});
}

struct TEvent {
    explicit TEvent(const char* what)
        : Name(EventName(what)), Handle(CreateEventA(nullptr, TRUE, FALSE, Name.c_str())) {}
    AnsiString Name;
    TKernelHandle Handle;
};

// file_user_probe.exe with arguments, ended when the object goes if it is
// still running.
class TFileUser {
public:
    explicit TFileUser(const AnsiString& arguments) {
        char own[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, own, MAX_PATH);
        std::string line = "\"" + ExtractFilePath(own) + "file_user_probe.exe\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info)) {
            ADD_FAILURE() << "file_user_probe.exe did not start (error " << GetLastError() << ")";
            return;
        }
        process_.Reset(info.hProcess);
        const TKernelHandle thread(info.hThread);
    }
    ~TFileUser() {
        if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.Get(), 9);
            WaitForSingleObject(process_.Get(), 10000);
        }
    }
    HANDLE Process() const { return process_.Get(); }
    // The exit code, or -1 when the program has not ended within limitMs.
    int WaitExit(DWORD limitMs) const {
        if (!process_ || WaitForSingleObject(process_.Get(), limitMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.Get(), &code);
        return static_cast<int>(code);
    }

private:
    TKernelHandle process_;
};

// A file that another program has open is saved whole while that program
// shares writing (whether it reads the file or writes it itself); one that
// does not share writing cannot be written at all, and the save says so
// and leaves the file as it was.
TEST(SaveFileSafely, AFileAnotherProgramHoldsOpenIsSavedWhenItSharesWriting) {
    TTempFolder tmp;
    const struct {
        const char* access;
        const char* share;
        bool saved;
    } cases[] = {{"r", "rw", true}, {"rw", "rw", true}, {"r", "r", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("held for ") + c.access + ", sharing " + c.share);
        const AnsiString name = tmp.File("held" + IntToStr(++n) + ".txt");
        const std::string old = "[s]\r\nk=the old text, somewhat longer than the new\r\n",
                          now = "[s]\r\nk=new\r\n";
        WriteWholeFile(name, old);
        const AnsiString listing = FolderListing(tmp.Path());
        const TEvent ready("ready"), release("release");
        TFileUser holder(
            Format("hold \"%s\" %s %s %s %s", {name, c.access, c.share, ready.Name, release.Name}));
        ASSERT_TRUE(SleepUntil([&] { return WaitForSingleObject(ready.Handle.Get(), 0) == WAIT_OBJECT_0; },
                               10 * WaitLimitMs))
            << "the probe did not open the file";
        if (c.saved) {
            EXPECT_NO_THROW(SaveFileSafely(name, now));
            EXPECT_EQ(ReadWholeFile(name), now);
        } else {
            EXPECT_THROW(SaveFileSafely(name, now), EInOutError);
            EXPECT_EQ(ReadWholeFile(name), old);
        }
        EXPECT_EQ(FolderListing(tmp.Path()), listing) << "no file left beside it";
        SetEvent(release.Handle.Get());
        EXPECT_EQ(holder.WaitExit(10 * WaitLimitMs), 0);
    }
}

// Three copies of the program that save one settings file at the same
// moment, again and again, each reading it before it saves: every save
// succeeds, no copy ever reads a text half written, and the file is one
// whole text at the end; also while a fourth program keeps the file open,
// so that every save writes into the file itself.
TEST(SaveFileSafely, ThreeProgramsSavingOneFileAtOnceAllKeepTheirTextWhole) {
    const struct {
        const char* what;
        bool held;
        int saves;
    } cases[] = {{"the file free", false, 25}, {"the file held open", true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder tmp;
        const AnsiString name = tmp.File("tuner.ini");
        WriteWholeFile(name, "[text]\r\nline=\r\n");
        const TEvent go("go"), ready("ready"), release("release");
        std::unique_ptr<TFileUser> holder;
        if (c.held) {
            holder = std::make_unique<TFileUser>(
                Format("hold \"%s\" r rw %s %s", {name, ready.Name, release.Name}));
            ASSERT_TRUE(
                SleepUntil([&] { return WaitForSingleObject(ready.Handle.Get(), 0) == WAIT_OBJECT_0; },
                           10 * WaitLimitMs))
                << "the probe did not open the file";
        }
        std::vector<std::unique_ptr<TFileUser>> savers;
        for (const char* letter : {"a", "b", "c"})
            savers.push_back(std::make_unique<TFileUser>(
                Format("save \"%s\" %s %d %s", {name, letter, c.saves, go.Name})));
        SetEvent(go.Handle.Get());
        for (const auto& saver : savers) EXPECT_EQ(saver->WaitExit(60000), 0) << "a save failed";
        SetEvent(release.Handle.Get());
        const AnsiString text = ReadWholeFile(name);
        bool whole = false;
        for (size_t n : {1, 2, 3})
            whole = whole || text == "[text]\r\nline=" + AnsiString(10000 * n, char('a' + n - 1)) + "\r\n";
        EXPECT_TRUE(whole) << text.size() << " bytes: " << text.substr(0, 40).c_str();
        if (holder) {
            EXPECT_EQ(holder->WaitExit(10 * WaitLimitMs), 0);
        }
        EXPECT_EQ(FolderListing(tmp.Path()), "tuner.ini") << "no file left beside it";
    }
}

// A file whose path is from 240 to 270 characters long (its temporary
// file's name is longer still) is read, saved anew and saved over.
TEST(SaveFileSafely, PathsOf240To270CharactersAreReadAndSaved) {
    TTempFolder tmp;
    const AnsiString fileName = "settings.ini";
    for (size_t length = 240; length <= 270; ++length) {
        SCOPED_TRACE(length);
        const AnsiString folder =
            tmp.Path() + AnsiString(length - tmp.Path().size() - fileName.size() - 1, 'f');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + WideText(folder)).c_str(), nullptr));
        const AnsiString name = folder + "\\" + fileName;
        ASSERT_EQ(name.size(), length);
        for (const char* value : {"new", "saved over"}) {
            TIniFile settings(name);
            settings.WriteString("s", "k", value);
            EXPECT_NO_THROW(settings.UpdateFile());
            EXPECT_EQ(TIniFile(name).ReadString("s", "k", ""), value);
        }
        EXPECT_TRUE(FileExists(name));
        EXPECT_EQ(FolderListing(folder + "\\"), fileName) << "no file left beside it";
    }
}

}  // namespace
