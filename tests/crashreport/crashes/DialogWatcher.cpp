// Watches a crash program's report dialog from beside it, under the same
// wineserver:
//   crash_watcher.exe <seconds> <program file name> <record file> <message> <main thread>
// It waits at most <seconds> for a visible top-level "#32770" window titled
// "Error." of a process with that file name, reads its message field, looks
// whether the program's main thread is suspended while the dialog shows, and
// presses OK with mouse input through SendInput (a BM_CLICK only when that
// input did not reach the button). <message> is the text the field must
// hold, where "*" stands for any run of characters (an address that changes
// from build to build); <main thread> is "suspended" or "running". Every
// finding goes to the record file as "key: value" lines, a finding that is
// wrong as a "problem: ..." line; the exit code is 0 when there is none.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "vcl/HandleOwners.h"

// The arguments are taken as they are: a "*" in the expected message is ours.
extern "C" {
int _dowildcard = 0;
}

namespace {

const char* const DialogTitle = "Error.";
const int OKButton = 2;
const int MessageField = 101;
// The report dialog's tabs, which the message box shown in its place lacks.
const int Tabs = 1000;
// How long the dialog may take to go once OK was pressed.
const DWORD CloseLimitMs = 5000;

// Whether text matches pattern, "*" matching any run of characters.
bool Matches(const char* text, const char* pattern) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// The processes running the program file.
std::set<DWORD> ProcessesOf(const std::string& fileName) {
    std::set<DWORD> found;
    TKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.Get(), &entry); more;
         more = Process32Next(snapshot.Get(), &entry)) {
        const char* name = entry.szExeFile;
        if (const char* slash = std::strrchr(name, '\\')) name = slash + 1;
        if (lstrcmpiA(name, fileName.c_str()) == 0) found.insert(entry.th32ProcessID);
    }
    return found;
}

std::string TextOf(HWND window) {
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct TDialogSearch {
    const std::set<DWORD>* Processes;
    HWND Found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TDialogSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (!search->Processes->count(pid) || !IsWindowVisible(window)) return TRUE;
    if (ClassOf(window) != "#32770" || TextOf(window) != DialogTitle) return TRUE;
    search->Found = window;
    return FALSE;
}

struct TThreadSearch {
    DWORD Process;
    DWORD Excluded;
    std::map<DWORD, int> Windows;  // top-level windows per thread
};

BOOL CALLBACK CountWindows(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TThreadSearch*>(data);
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &pid);
    if (pid == search->Process && thread != search->Excluded) ++search->Windows[thread];
    return TRUE;
}

// The program's main thread: of the threads other than the dialog's, the
// one with the most top-level windows (the application's, the form's and
// the timers' hidden ones); 0 when there is none.
DWORD MainThreadOf(HWND dialog) {
    TThreadSearch search{0, 0, {}};
    search.Excluded = GetWindowThreadProcessId(dialog, &search.Process);
    EnumWindows(CountWindows, reinterpret_cast<LPARAM>(&search));
    DWORD best = 0;
    int most = 0;
    for (const auto& [thread, count] : search.Windows)
        if (count > most) best = thread, most = count;
    return best;
}

// "suspended" or "running" as the thread's suspend count says (read by
// suspending it once more and resuming it at once), or why it is unknown.
std::string ThreadState(DWORD threadId) {
    if (!threadId) return "unknown (no main thread found)";
    TKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return "unknown (cannot open thread " + std::to_string(threadId) + ")";
    const DWORD previous = SuspendThread(thread.Get());
    if (previous == DWORD(-1)) return "unknown (cannot suspend thread " + std::to_string(threadId) + ")";
    ResumeThread(thread.Get());
    return previous > 0 ? "suspended" : "running";
}

bool WaitUntilGone(HWND dialog, DWORD limitMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
        if (GetTickCount() - start >= limitMs) return false;
        Sleep(20);
    }
    return true;
}

void SendMouse(DWORD flags, LONG x = 0, LONG y = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x;
    input.mi.dy = y;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// Clicks the button's middle with mouse input; false when the pointer did
// not come to rest on the button (another window lies over it).
bool ClickWithInput(HWND button) {
    RECT r{};
    GetWindowRect(button, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, MulDiv(middle.x, 65535, width - 1),
              MulDiv(middle.y, 65535, height - 1));
    Sleep(50);
    POINT at{};
    GetCursorPos(&at);
    if (WindowFromPoint(at) != button) return false;
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(50);
    SendMouse(MOUSEEVENTF_LEFTUP);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "crash_watcher <seconds> <program> <record> <message> <main thread>\n");
        return 2;
    }
    const DWORD limitMs = DWORD(std::atoi(argv[1])) * 1000;
    const std::string program = argv[2];
    const char* const expectedMessage = argv[4];
    const std::string expectedMain = argv[5];
    std::string record;
    bool wrong = false;
    auto note = [&](const std::string& key, const std::string& value) {
        record += key + ": " + value + "\n";
    };
    auto problem = [&](const std::string& text) {
        note("problem", text);
        wrong = true;
    };

    const DWORD start = GetTickCount();
    HWND dialog = nullptr;
    while (!dialog && GetTickCount() - start < limitMs) {
        const std::set<DWORD> processes = ProcessesOf(program);
        TDialogSearch search{&processes, nullptr};
        if (!processes.empty()) EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        if (!(dialog = search.Found)) Sleep(50);
    }
    if (!dialog) {
        problem("no report dialog of " + program + " within " + std::to_string(limitMs / 1000) + " s");
    } else {
        note("dialog", "after " + std::to_string(GetTickCount() - start) + " ms");
        Sleep(300);  // laid out and painted
        note("title", TextOf(dialog));
        if (!GetDlgItem(dialog, Tabs)) problem("a message box showed in place of the report dialog");
        const std::string message = TextOf(GetDlgItem(dialog, MessageField));
        note("message", message);
        if (!Matches(message.c_str(), expectedMessage))
            problem(std::string("the message is not \"") + expectedMessage + "\"");
        const std::string main = ThreadState(MainThreadOf(dialog));
        note("main thread", main);
        if (main != expectedMain) problem("the main thread is " + main + ", expected " + expectedMain);

        HWND ok = GetDlgItem(dialog, OKButton);
        if (!ok) ok = GetDlgItem(dialog, IDOK);  // the message box's
        if (ClickWithInput(ok) && WaitUntilGone(dialog, CloseLimitMs)) {
            note("pressed", "OK with mouse input");
        } else {
            PostMessageA(ok, BM_CLICK, 0, 0);
            note("pressed", "OK with BM_CLICK (the mouse input did not close the dialog)");
            if (!WaitUntilGone(dialog, CloseLimitMs)) problem("the dialog stayed after OK");
        }
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[3], "wb"), std::fclose);
    if (!file || std::fputs(record.c_str(), file.get()) < 0) return 3;
    return wrong ? 1 : 0;
}
