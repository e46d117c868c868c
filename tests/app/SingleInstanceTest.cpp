// The single-instance guard: two real processes hand over a command line
// through the shared block and WM_COPYDATA; the marker's rule and the
// received copy's end, in this process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TopWindows.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"
#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"

namespace {

// A unique marker for one test.
AnsiString NewMarker(const char* what) {
    // The process id keeps separate test runs apart and the tick count keeps tests in one run
    // apart, so each test gets its own block name; the marker has no backslash, which SetMarker
    // refuses.
    return AnsiString("tuner-guard-test-") + what + "-" + IntToStr(static_cast<int>(GetCurrentProcessId())) +
           "-" + IntToStr(static_cast<int>(GetTickCount()));
}

// Starts guard_probe.exe from beside the test program with the given arguments and keeps its
// process handle; the destructor ends a probe that still runs, so a failed test leaves none
// behind.
class TProbe {
public:
    explicit TProbe(const std::string& arguments) {
        const AnsiString program = ExtractFilePath(Application->ExeName()) + "guard_probe.exe";
        // The program path is quoted so that a folder with spaces stays one argument;
        // CommandLine() returns exactly this text, which the test then looks for in the log.
        commandLine_ = "\"" + std::string(program.c_str()) + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        // CreateProcessA may write into its command-line buffer, so it gets a writable copy and
        // commandLine_ stays as built.
        std::string line = commandLine_;
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info)) {
            ADD_FAILURE() << "guard_probe.exe did not start";
            return;
        }
        process_.Reset(info.hProcess);
        // Only the process handle is kept; the thread handle is wrapped here and not used again.
        TKernelHandle thread(info.hThread);
    }
    ~TProbe() {
        // A zero wait asks whether the probe still runs without blocking; the later wait lets a
        // terminated probe finish ending.
        if (process_.Get() && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.Get(), 9);
            WaitForSingleObject(process_.Get(), 10000);
        }
    }
    // The exit code, or -1 when the process did not end within the limit.
    int WaitExit(DWORD limitMs) {
        // Both a timeout and a failed wait give -1.
        if (WaitForSingleObject(process_.Get(), limitMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.Get(), &code);
        return static_cast<int>(code);
    }
    const std::string& CommandLine() const { return commandLine_; }

private:
    TKernelHandle process_;
    std::string commandLine_;
};

TEST(SingleInstance, ASecondInstanceHandsItsWholeCommandLineToTheFirstAndEnds) {
    TTempFolder folder;
    const AnsiString log = folder.File("received.txt");
    const AnsiString marker = NewMarker("two");
    const std::string common = std::string(marker.c_str()) + " \"" + log.c_str() + "\"";
    TProbe first(common);
    // The second probe must start only after the first has made the shared block under the marker,
    // or it might not find a first instance; this polls for up to 20 s.
    ASSERT_TRUE(SleepUntil(
        [&] {
            return TKernelHandle(OpenFileMappingA(FILE_MAP_READ, FALSE, marker.c_str())).Get() != nullptr;
        },
        20000))
        << "the first instance made its block";
    // Plain and quoted extra arguments make the handover carry the whole line, quotes included;
    // exit code 2 marks an instance that handed over and ended.
    TProbe second(common + " one \"two words\"");
    EXPECT_EQ(second.WaitExit(20000), 2) << "the second instance ends";
    EXPECT_TRUE(
        SleepUntil([&] { return ReadFileText(log).find(second.CommandLine()) != std::string::npos; }, 10000))
        << "received: " << ReadFileText(log) << "\nsent: " << second.CommandLine();
    // A third instance with "stop" is handed over like the second, and the first probe then ends
    // with code 0.
    TProbe stopper(common + " stop");
    EXPECT_EQ(stopper.WaitExit(20000), 2);
    EXPECT_EQ(first.WaitExit(20000), 0) << "the first instance saw the stop";
}

// tuner.exe carries the guard switched off: two copies run side by side and
// neither makes the shared block.
TEST(SingleInstance, TheTunerRunsTwiceSideBySide) {
    TTempFolder folder;
    const AnsiString bin = ExtractFilePath(Application->ExeName());
    const AnsiString program = folder.File("tuner.exe");
    ASSERT_TRUE(CopyFileA((bin + "tuner.exe").c_str(), program.c_str(), FALSE));
    // Both copies run from the same path in the temporary folder, so with the guard on they would
    // share one marker.
    std::vector<PROCESS_INFORMATION> started;
    for (int i = 0; i < 2; ++i) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::string line = "\"" + std::string(program.c_str()) + "\"";
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder.Path().c_str(), &startup, &info));
        CloseHandle(info.hThread);
        started.push_back(info);
    }
    for (const PROCESS_INFORMATION& info : started) {
        bool found = false;
        // The poll also ends when the process has ended, so a crash does not cost the full 30 s;
        // found tells the two outcomes apart.
        EXPECT_TRUE(SleepUntil(
            [&] {
                found = FindTopWindow([&](HWND window) {
                            return ProcessOfWindow(window) == info.dwProcessId && IsWindowVisible(window);
                        }) != nullptr;
                return found || WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
            },
            30000));
        EXPECT_TRUE(found) << "instance " << info.dwProcessId << " shows its window";
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "and still runs";
    }
    // This is the marker a guard would take from the path, backslashes turned to underscores
    // ("C:\a\b.exe" gives "C:_a_b.exe"); no block under it means neither copy made one.
    const AnsiString marker = TSingleAppInstance::TranslateSlashes(program);
    EXPECT_EQ(TKernelHandle(OpenFileMappingA(FILE_MAP_READ, FALSE, marker.c_str())).Get(), nullptr);
    for (const PROCESS_INFORMATION& info : started) {
        TerminateProcess(info.hProcess, 0);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hProcess);
    }
}

TEST(SingleInstance, AMarkerWithABackslashIsRefusedAndTheOldOneStays) {
    TSingleAppInstance guard(nullptr);
    guard.SetMarker("kept");
    // The refused marker must throw and leave "kept" in place.
    try {
        guard.SetMarker("a\\b");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "A marker may not contain the '\\' character");
    }
    EXPECT_EQ(guard.Marker(), "kept");
    EXPECT_EQ(TSingleAppInstance::TranslateSlashes("C:\\a\\b.exe"), "C:_a_b.exe");
}

TEST(SingleInstance, ReceivedRecordsAlwaysEndInAZero) {
    TSingleAppInstance guard(nullptr);
    guard.SetMarker(NewMarker("records"));
    guard.SetEnabled(true);
    // Enabling with a fresh marker makes this process the owner of the block.
    ASSERT_TRUE(TSingleAppInstance::OwnsMapping());
    AnsiString seen;
    struct TSeen : TObject {
        AnsiString* text;
        void Received(TObject*, const char* CommandLine) { *text = CommandLine; }
    } sink;
    sink.text = &seen;
    guard.OnReceiveCommandLine = TReceiveCommandLineEvent::Of<&TSeen::Received>(&sink);
    // The block holds the window that receives.
    HWND window = nullptr;
    {
        TKernelHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, guard.Marker().c_str()));
        ASSERT_NE(mapping.Get(), nullptr);
        TFileView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(view.Get(), nullptr);
        // The block's first 32 bits hold the receiving window's handle, widened here to pointer
        // size.
        window = reinterpret_cast<HWND>(static_cast<uintptr_t>(*static_cast<const uint32_t*>(view.Get())));
    }
    ASSERT_TRUE(IsWindow(window));

    struct TCase {
        const char* name;
        const void* data;
        DWORD length;
        const char* expected;
    };
    // Five letters with no terminator, followed by more letters in memory.
    static const char unterminated[] = "abcdeFGHIJ";
    // A null pointer with length 8 and a real pointer with length 0 must both give an empty line.
    for (const TCase& c : {TCase{"no terminator", unterminated, 5, "abcde"}, TCase{"no data", nullptr, 8, ""},
                           TCase{"length 0", unterminated, 0, ""}}) {
        SCOPED_TRACE(c.name);
        // Resetting to "?" for each case makes a callback that did not run show up as a mismatch.
        seen = "?";
        // The 7 in dwData is the tag, read back through ReceivedTag.
        COPYDATASTRUCT record{7, c.length, const_cast<void*>(c.data)};
        // Sent from the window's own thread, the message reaches the window procedure directly,
        // and its return value is the reply.
        EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1)
            << "replied, also to a sender on the same thread";
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(guard.ReceivedCommandLine(), c.expected);
        EXPECT_EQ(guard.ReceivedTag(), 7);
    }
    // Disabling must remove the block, which opening it by name then confirms.
    guard.SetEnabled(false);
    EXPECT_EQ(TKernelHandle(OpenFileMappingA(FILE_MAP_READ, FALSE, guard.Marker().c_str())).Get(), nullptr)
        << "disabled, the block is gone";
}

}  // namespace
