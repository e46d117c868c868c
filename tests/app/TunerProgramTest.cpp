// The real tuner.exe, run from a temporary copy of the program folder and
// driven from outside with real messages: it hears a tone played into the
// run's sound server through Wine's real wave input, shows it, shows its
// dialogs and help, keeps what the user changed (through the dialogs too)
// across two runs, and the figures of its use (processor, first paint,
// reaction to a new tone, the time from the close to its end) are printed,
// and it ends cleanly however soon it is closed; started many times under
// the heap check, it comes up every time. Saves build/screenshots/
// tuner-start.png, tuner-mode.png, ear-mode.png, tuner-changed.png,
// dlg-instrument.png, dlg-tuning.png, dlg-attention.png and help.png.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instruments.h"
#include "core/NoteTable.h"
#include "localisation/LanguageLibrary.h"
#include "tests/app/TunerFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TopWindows.h"
#include "tests/core/SyntheticSound.h"
#include "tests/support/Input.h"
#include "tests/support/ManagedWindows.h"
#include "tests/support/Pixels.h"
#include "tests/support/RealSound.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"
#include "vcl/ModulePath.h"
#include "vcl/SysUtils.h"

namespace {

// Where things are on the main window (client coordinates).
const TPoint TunerModeButton(369, 27);
const TPoint EarModeButton(289, 27);
const TPoint QuitButton(587, 27);
const TPoint NotationButton(273, 116);
const TPoint PitchUpArrow(269, 295);
// The string buttons: six of them, 44 pixels apart from 141; the A string
// of the standard tuning is the fifth from the top.
TPoint StringButton(int i) { return TPoint(54, 141 + 44 * i + 8); }
const TRect DetectedText(461, 234, 602, 272);
const TRect LevelBar(357, 324, 366, 386);
const TPoint NeedleDot(589, 391);
// Below the strings, on the skin: no control there.
const TPoint DragPoint(150, 420);
// The thumbnail opens the instrument chooser; the tuning's name the tuning
// chooser, or with Ctrl the confirmation before Custom is overwritten.
const TPoint Thumbnail(52, 81);
const TPoint TuningName(192, 94);
const TPoint HelpButton(539, 27);
// The "+" beside the hovered string button.
TPoint PlusBeside(TPoint stringButton) { return TPoint(84, stringButton.Y); }

// The dialogs (client coordinates): their OK and Cancel buttons.
const TPoint DialogOk(388, 28);
const TPoint DialogCancel(388, 68);
// The confirmation's two names: the instrument's and the tuning's labels
// (white, bold Arial 16 pixels high, on the dialog's colour).
const TRect AttentionInstrument(24, 96, 305, 116);
const TRect AttentionTuning(24, 184, 305, 204);
const TColor AttentionColor = static_cast<TColor>(0x333300);

double Seconds(const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return v.QuadPart / 1e7;
}

// Adds window's text to the string at data.
BOOL CALLBACK AppendText(HWND window, LPARAM data) {
    *reinterpret_cast<std::string*>(data) += " " + TextOfWindow(window);
    return TRUE;
}

// tuner.exe started from a program folder; ended by its id when the test
// has not closed it.
class TTunerProcess {
public:
    explicit TTunerProcess(const TTunerFolder& folder)
        : TTunerProcess(Widen(folder.ProgramPath()), Widen(folder.Folder().Path())) {}
    // The program at a path that the ANSI code page may not hold, or that
    // may be longer than MAX_PATH.
    TTunerProcess(const std::wstring& program, const std::wstring& folder) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring command = L"\"" + program + L"\"";
        started_ = GetTickCount();
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                            &startup, &info)) {
            ADD_FAILURE() << "tuner.exe did not start: " << GetLastError();
            return;
        }
        process_.Reset(info.hProcess);
        thread_.Reset(info.hThread);
        id_ = info.dwProcessId;
    }
    static std::wstring Widen(const AnsiString& text) {
        std::wstring wide(text.size() + 1, L'\0');
        wide.resize(static_cast<size_t>(MultiByteToWideChar(
            CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], static_cast<int>(wide.size()))));
        return wide;
    }
    ~TTunerProcess() {
        if (process_.Get() && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.Get(), 1);
            WaitForSingleObject(process_.Get(), 10000);
        }
    }

    // The main window once it is on the screen, within a time limit.
    HWND WaitWindow(DWORD limitMs = 30000) {
        const DWORD end = GetTickCount() + limitMs;
        while (static_cast<LONG>(end - GetTickCount()) > 0) {
            // The main window: of its designed size.
            const HWND found = FindTopWindow([&](HWND window) {
                RECT r{};
                GetWindowRect(window, &r);
                return ProcessOfWindow(window) == id_ && IsWindowVisible(window) && r.right - r.left == 650 &&
                       r.bottom - r.top == 451;
            });
            if (found) {
                shown_ = GetTickCount();
                return found;
            }
            if (WaitForSingleObject(process_.Get(), 20) != WAIT_TIMEOUT) break;
        }
        ADD_FAILURE() << "no main window of tuner.exe within " << limitMs << " ms";
        return nullptr;
    }
    DWORD MillisecondsToWindow() const { return shown_ - started_; }

    // The texts of the program's visible windows and of their children:
    // what an error box says.
    std::string ShownTexts() const {
        std::string texts;
        FindTopWindow([&](HWND window) {
            if (ProcessOfWindow(window) != id_ || !IsWindowVisible(window)) return false;
            texts += "[" + TextOfWindow(window) + "]";
            EnumChildWindows(window, AppendText, reinterpret_cast<LPARAM>(&texts));
            return false;
        });
        return texts;
    }

    // A visible top-level window of the program by class (a dialog is of
    // its form's class), within a time limit.
    HWND WaitClass(const char* className, DWORD limitMs = 10000) {
        const DWORD end = GetTickCount() + limitMs;
        while (static_cast<LONG>(end - GetTickCount()) > 0) {
            const HWND found = FindTopWindow([&](HWND window) {
                return ProcessOfWindow(window) == id_ && IsWindowVisible(window) &&
                       ClassOfWindow(window) == className;
            });
            if (found) return found;
            if (WaitForSingleObject(process_.Get(), 20) != WAIT_TIMEOUT) break;
        }
        ADD_FAILURE() << "no " << className << " of tuner.exe within " << limitMs << " ms";
        return nullptr;
    }

    bool WaitExit(DWORD limitMs) { return WaitForSingleObject(process_.Get(), limitMs) == WAIT_OBJECT_0; }
    // The program's exit code once it has ended (STILL_ACTIVE before).
    DWORD ExitCode() const {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.Get(), &code);
        return code;
    }

    // The file names of the modules loaded in the program now, in lower case.
    std::vector<std::string> Modules() const {
        std::vector<std::string> names;
        TKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetProcessId(process_.Get())));
        if (!snapshot) return names;
        MODULEENTRY32 entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Module32First(snapshot.Get(), &entry); more;
             more = Module32Next(snapshot.Get(), &entry))
            names.push_back(LowerCase(entry.szModule).c_str());
        return names;
    }

    // Processor seconds used so far.
    double ProcessorSeconds() const {
        FILETIME created, exited, kernel, user;
        if (!GetProcessTimes(process_.Get(), &created, &exited, &kernel, &user)) return 0;
        return Seconds(kernel) + Seconds(user);
    }
    // The share of one processor used over the next milliseconds.
    double ProcessorUse(DWORD milliseconds) const {
        const double before = ProcessorSeconds();
        const DWORD start = GetTickCount();
        Sleep(milliseconds);
        return (ProcessorSeconds() - before) / ((GetTickCount() - start) / 1000.0);
    }

private:
    TKernelHandle process_;
    TKernelHandle thread_;
    DWORD id_ = 0;
    DWORD started_ = 0;
    DWORD shown_ = 0;
};

// A left click at a client point of the main window, given to the window
// that lies there (a slider or the combo box has its own).
void ClickAt(HWND form, TPoint p) {
    POINT at{p.X, p.Y};
    HWND target = ChildWindowFromPointEx(form, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (!target) target = form;
    MapWindowPoints(form, target, &at, 1);
    Click(target, at.x, at.y);
}

void HoverAt(HWND form, TPoint p) { SendMouse(form, WM_MOUSEMOVE, p.X, p.Y); }

// What the window shows now, read from the screen.
TPixelImage Shown(HWND form) {
    RECT r{};
    GetWindowRect(form, &r);
    HDC screen = GetDC(nullptr);
    TPixelImage image = CaptureDC(screen, TRect(r.left, r.top, r.right, r.bottom));
    ReleaseDC(nullptr, screen);
    return image;
}

AnsiString Save(HWND form, const char* name) {
    const AnsiString path = ScreenshotPath(name);
    EXPECT_TRUE(SavePng(Shown(form), path)) << path.c_str();
    return path;
}

// Dark pixels of the detected frequency's text.
int DarkTextPixels(const TPixelImage& shown) {
    int dark = 0;
    for (int y = DetectedText.Top; y < DetectedText.Bottom; ++y)
        for (int x = DetectedText.Left; x < DetectedText.Right; ++x) {
            const uint32_t c = shown.Rgb(x, y);
            if (((c >> 16) & 0xFF) < 0x30 && ((c >> 8) & 0xFF) < 0x30 && (c & 0xFF) < 0x30) ++dark;
        }
    return dark;
}

std::vector<int16_t> Tone(double frequency, int rate, int seconds) {
    const std::vector<double> tone = synth::render({frequency, 4, 0.5}, rate, seconds * rate);
    std::vector<int16_t> pcm(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(tone[i] * 32767));
    return pcm;
}

// Messages posted, not sent, for what opens or drives a dialog: the click
// that opens one returns only when the dialog ends.
void PostMouse(HWND window, UINT message, TPoint p, WPARAM keys) {
    PostMessageA(window, message, keys, MAKELPARAM(p.X, p.Y));
}

void PostClick(HWND window, TPoint p, WPARAM keys = 0) {
    PostMouse(window, WM_MOUSEMOVE, p, keys);
    PostMouse(window, WM_LBUTTONDOWN, p, keys | MK_LBUTTON);
    PostMouse(window, WM_LBUTTONUP, p, keys);
}

// Press, release, the double-click press, release.
void PostDoubleClick(HWND window, TPoint p) {
    PostClick(window, p);
    PostMouse(window, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
    PostMouse(window, WM_LBUTTONUP, p, 0);
}

// A key as the keyboard gives it; the program's loop makes its character.
void PostKey(HWND window, UINT virtualKey) {
    const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyA(virtualKey, 0)) << 16);
    PostMessageA(window, WM_KEYDOWN, virtualKey, down);
    PostMessageA(window, WM_KEYUP, virtualKey, down | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

// A chooser's list of rows, and what the list box answers about it.
HWND ListOf(HWND dialog) { return dialog ? FindWindowExA(dialog, nullptr, "TepListBox", nullptr) : nullptr; }
int RowCount(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }
int SelectedRow(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)); }

// The centre of a row, from messages that carry no pointer (this is
// another process).
TPoint RowCentre(HWND list, int row) {
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    RECT client{};
    GetClientRect(list, &client);
    return TPoint(client.right / 2, (row - top) * height + height / 2);
}

AnsiString WindowText(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

bool Hidden(HWND window, DWORD limitMs = 5000) {
    return SleepUntil([&] { return !IsWindowVisible(window); }, limitMs);
}

// A dialog of the program as it must appear: its size, shaped by its region
// (its corner still shows the main window as it was before, on the
// screen), and centred on the main window wherever that is.
void ExpectShapedAndCentred(HWND dialog, HWND form, const TPixelImage& before, int width, int height) {
    RECT d{}, m{};
    GetWindowRect(dialog, &d);
    GetWindowRect(form, &m);
    EXPECT_EQ(d.right - d.left, width);
    EXPECT_EQ(d.bottom - d.top, height);
    EXPECT_EQ(d.left, m.left + (m.right - m.left - width) / 2) << "centred on the main window";
    EXPECT_EQ(d.top, m.top + (m.bottom - m.top - height) / 2) << "centred on the main window";
    TGdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRgn(dialog, region.Get()), COMPLEXREGION) << "shaped";
    EXPECT_FALSE(PtInRegion(region.Get(), 1, 1)) << "the top-left corner is cut away";
    EXPECT_TRUE(PtInRegion(region.Get(), width / 2, height / 2));
    const TPoint centre(d.left - m.left + width / 2, d.top - m.top + height / 2);
    TPixelImage shown;
    EXPECT_TRUE(SleepUntil(
        [&] {
            shown = Shown(form);
            return shown.At(centre.X, centre.Y) != before.At(centre.X, centre.Y);
        },
        5000))
        << "the dialog shows";
    const TPoint corner(d.left - m.left + 1, d.top - m.top + 1);
    EXPECT_EQ(shown.At(corner.X, corner.Y), before.At(corner.X, corner.Y))
        << "the main window shows outside the dialog's shape";
}

// The confirmation's name in r of what the dialog shows: white ink on its
// colour, centred in the label, as wide as the name in the label's font.
void ExpectName(const TPixelImage& dialog, const TRect& r, const AnsiString& name) {
    SCOPED_TRACE(name.c_str());
    TRect ink(r.Right, r.Bottom, r.Left, r.Top);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (!SameColor(dialog.At(x, y), AttentionColor, 60)) {
                ink.Left = std::min<LONG>(ink.Left, x);
                ink.Right = std::max<LONG>(ink.Right, x + 1);
            }
    TGdiObject<HFONT> font(
        CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
    TWindowDC screen(nullptr);
    TSelectedObject selected(screen.Get(), font.Get());
    SIZE extent{};
    GetTextExtentPoint32A(screen.Get(), name.c_str(), static_cast<int>(name.size()), &extent);
    ASSERT_LT(ink.Left, ink.Right) << "no name shown";
    EXPECT_NEAR(ink.Right - ink.Left, extent.cx, 4) << "the whole name";
    EXPECT_NEAR((ink.Left + ink.Right) / 2, (r.Left + r.Right) / 2, 3) << "centred";
}

// Component text key of the built language library in language (its
// texts are translated elsewhere and may change).
AnsiString LibraryText(const char* key, int language) {
    CLocalizedTextResources library;
    library.loadLanguageLibrary(ExtractFilePath(Application->ExeName()) + "Velmor2Loc.dll");
    if (!library.setLanguage(language)) return "";
    for (int k = 0; k < library.getComponentCount(); ++k) {
        AnsiString name, text;
        if (library.getComponentResource(k, name, text) == 0 && SameText(name, key))
            return unescapeText(text);
    }
    return "";
}

// A note text one semitone up, as the Custom tuning stores it (sharps).
AnsiString SemitoneUp(const AnsiString& note) {
    const TNoteInfo info(parseNote(note).index + 1);
    return (info.hasAccidental ? AnsiString(1, info.sharpLetter) + "#" : AnsiString(1, info.naturalLetter)) +
           IntToStr(info.octave);
}

AnsiString ProfileText(const AnsiString& file, const AnsiString& section, const AnsiString& key) {
    char text[256] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "", text, sizeof text, file.c_str());
    return text;
}

// The names of a profile file's sections, or the key=value lines of one.
std::vector<std::string> ProfileList(const AnsiString& file, const char* section = nullptr) {
    std::vector<char> text(32768);
    const DWORD size =
        section
            ? GetPrivateProfileSectionA(section, text.data(), static_cast<DWORD>(text.size()), file.c_str())
            : GetPrivateProfileSectionNamesA(text.data(), static_cast<DWORD>(text.size()), file.c_str());
    std::vector<std::string> items;
    for (const char* item = text.data(); item < text.data() + size && *item; item += items.back().size() + 1)
        items.push_back(item);
    return items;
}

BOOL CALLBACK FindTreeView(HWND window, LPARAM data) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "SysTreeView32") != 0) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// The help viewer's contents tree, among all its windows.
HWND ContentsTree(HWND help) {
    HWND tree = nullptr;
    EnumChildWindows(help, FindTreeView, reinterpret_cast<LPARAM>(&tree));
    return tree;
}

// The program folder: the program, its language library and the named
// instrument folders; the guitars only by default, so that instrument 0
// is known.
struct TProgramFolder : TTunerFolder {
    explicit TProgramFolder(std::initializer_list<const char*> instruments = {"guitar"})
        : TTunerFolder(instruments) {
        const AnsiString bin = ExtractFilePath(Application->ExeName());
        for (const char* file : {"tuner.exe", "Velmor2Loc.dll"})
            EXPECT_TRUE(CopyFileA((bin + file).c_str(), Folder().File(file).c_str(), FALSE)) << file;
    }

    // Every instrument folder of the build's data folder, with its files.
    void CopyEveryInstrument() const {
        const AnsiString data = ExtractFilePath(Application->ExeName()) + "data\\";
        TSearchRec folder;
        ASSERT_EQ(FindFirst(data + "*", faDirectory, folder), 0) << data.c_str();
        TFindGuard folders(folder);
        do {
            if (!(folder.Attr & faDirectory) || folder.Name == "." || folder.Name == "..") continue;
            const AnsiString from = data + folder.Name + "\\", to = DataFolder() + folder.Name + "\\";
            ASSERT_TRUE(ForceDirectories(to)) << to.c_str();
            TSearchRec file;
            if (FindFirst(from + "*", faAnyFile, file) != 0) continue;
            TFindGuard files(file);
            do {
                if (!(file.Attr & faDirectory)) {
                    EXPECT_TRUE(CopyFileA((from + file.Name).c_str(), (to + file.Name).c_str(), FALSE));
                }
            } while (FindNext(file) == 0);
        } while (FindNext(folder) == 0);
    }
};

TEST(TunerProgram, HearsAToneFromTheSoundCardAndShowsIt) {
    ASSERT_EQ(realsound::MissingDevices(), "");
    TProgramFolder folder;
    TTunerProcess tuner(folder);
    HWND form = tuner.WaitWindow();
    ASSERT_NE(form, nullptr);
    std::printf("time to the first paint of the main window: %lu ms\n",
                static_cast<unsigned long>(tuner.MillisecondsToWindow()));
    WaitUntilPainted(form);
    Save(form, "tuner-start.png");
    std::printf("processor use, idle: %.1f %%\n", 100 * tuner.ProcessorUse(3000));

    // The tone sounds, the user picks the A string and turns tuner mode on.
    const int rate = 44100;
    auto player = std::make_unique<realsound::TPlayer>(Tone(110.0, rate, 20), rate, 1);
    ASSERT_EQ(player->Start(), "");
    HoverAt(form, StringButton(4));
    ClickAt(form, StringButton(4));
    ClickAt(form, TunerModeButton);

    // The needle starts at the target too, so the dot alone proves nothing:
    // the reading is there when the detected frequency shows in dark text.
    TPixelImage shown;
    const bool heard = SleepUntil(
        [&] {
            shown = Shown(form);
            return DarkTextPixels(shown) > 40;
        },
        15000);
    EXPECT_TRUE(heard) << "the detected frequency in dark text";
    // The needle averages the last readings: it settles on the target once
    // the tone's first moments have left the average.
    const bool onTarget = SleepUntil(
        [&] {
            shown = Shown(form);
            return DarkTextPixels(shown) > 40 &&
                   shown.At(NeedleDot.X, NeedleDot.Y) == static_cast<TColor>(0x00FF00);
        },
        15000);
    Save(form, "tuner-mode.png");
    EXPECT_TRUE(onTarget) << "the needle's green dot and the detected frequency";
    EXPECT_GT(CountColor(shown, LevelBar, static_cast<TColor>(0x00FF00), 40), 0) << "the level bar is lit";
    std::printf("processor use, tuner mode: %.1f %%\n", 100 * tuner.ProcessorUse(3000));

    // A new tone: how long until the new reading stands on the screen (the
    // text changes, then holds for a second).
    auto reading = [&] {
        const TPixelImage now = Shown(form);
        std::vector<uint32_t> text;
        for (int y = DetectedText.Top; y < DetectedText.Bottom; ++y)
            for (int x = DetectedText.Left; x < DetectedText.Right; ++x) text.push_back(now.Rgb(x, y));
        return text;
    };
    const std::vector<uint32_t> before = reading();
    auto second = std::make_unique<realsound::TPlayer>(Tone(147.0, rate, 10), rate, 1);
    player.reset();
    const DWORD changed = GetTickCount();
    ASSERT_EQ(second->Start(), "");
    std::vector<uint32_t> last = before;
    DWORD lastSince = changed;
    const bool settled = SleepUntil(
        [&] {
            const std::vector<uint32_t> now = reading();
            if (now != last) {
                last = now;
                lastSince = GetTickCount();
            }
            return last != before && GetTickCount() - lastSince >= 1000;
        },
        10000);
    EXPECT_TRUE(settled) << "the reading follows the new tone";
    std::printf("from a new tone to its reading on the screen: %lu ms\n",
                static_cast<unsigned long>(lastSince - changed));
    second.reset();

    ClickAt(form, EarModeButton);
    WaitUntilPainted(form);
    Save(form, "ear-mode.png");
    ClickAt(form, QuitButton);
    EXPECT_TRUE(tuner.WaitExit(15000)) << "Exit ends the program";
}

TEST(TunerProgram, LeavesTheLibrariesOfRareTasksUnloadedUntilTheyAreNeeded) {
    // The colour dialog's library and the sockets of the crash reporter's
    // mail load when a colour is picked or a report is sent.
    TProgramFolder folder;
    TTunerProcess tuner(folder);
    ASSERT_NE(tuner.WaitWindow(), nullptr);
    const std::vector<std::string> modules = tuner.Modules();
    auto loaded = [&](const char* name) { return std::count(modules.begin(), modules.end(), name) > 0; };
    EXPECT_TRUE(loaded("user32.dll")) << "the list holds the program's modules";
    for (const char* library : {"comdlg32.dll", "wsock32.dll", "ws2_32.dll"})
        EXPECT_FALSE(loaded(library)) << library << " is loaded with the window shown";
}

// The dialogs and help of the real program, each opened as a user opens
// it, with every instrument folder of the build: each dialog shaped by its
// region and centred on the main window, and shown over it in
// dlg-instrument.png (the instruments of the data folder, the first one
// current), dlg-tuning.png (the file's tunings, then Custom) and
// dlg-attention.png (the instrument's and the tuning's names); help.png is
// the help viewer with its contents.
TEST(TunerProgram, ShowsItsDialogsAndHelp) {
    TProgramFolder folder({});
    folder.CopyEveryInstrument();
    const AnsiString chm = ExtractFilePath(Application->ExeName()) + "tuner.chm";
    ASSERT_TRUE(CopyFileA(chm.c_str(), folder.Folder().File("tuner.chm").c_str(), FALSE)) << chm.c_str();
    // What the program will list: the instruments of every description
    // file, and the first one's tunings, then Custom.
    CInstrumentList instruments;
    instruments.scanDataFolder(folder.DataFolder());
    ASSERT_GE(instruments.getCount(), 4);
    CInstrumentCfg* first = instruments.getInstrument(0);

    TTunerProcess tuner(folder);
    HWND form = tuner.WaitWindow();
    ASSERT_NE(form, nullptr);
    WaitUntilPainted(form);
    const TPixelImage plain = Shown(form);

    PostClick(form, Thumbnail);
    HWND dialog = tuner.WaitClass("TformSelectInstrument");
    ASSERT_NE(dialog, nullptr);
    WaitUntilPainted(dialog);
    ExpectShapedAndCentred(dialog, form, plain, 446, 267);
    HWND list = ListOf(dialog);
    EXPECT_EQ(RowCount(list), instruments.getCount());
    EXPECT_EQ(SelectedRow(list), 0) << "the current instrument";
    // Each row as long as its instrument's name (texts do not cross
    // processes, their lengths do).
    for (int i = 0; i < instruments.getCount(); ++i)
        EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, i, 0), instruments.getInstrument(i)->name.size()) << i;
    Save(form, "dlg-instrument.png");
    PostKey(list, VK_ESCAPE);
    EXPECT_TRUE(Hidden(dialog)) << "Esc ends the chooser";

    PostClick(form, TuningName);
    dialog = tuner.WaitClass("TfrmTuningSelector");
    ASSERT_NE(dialog, nullptr);
    WaitUntilPainted(dialog);
    ExpectShapedAndCentred(dialog, form, plain, 445, 267);
    list = ListOf(dialog);
    EXPECT_EQ(RowCount(list), static_cast<int>(first->tunings.size()));
    EXPECT_EQ(SelectedRow(list), 0) << "the current tuning";
    for (size_t i = 0; i < first->tunings.size(); ++i)
        EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, i, 0), first->tunings[i]->name.size()) << i;
    Save(form, "dlg-tuning.png");
    PostKey(list, VK_ESCAPE);
    EXPECT_TRUE(Hidden(dialog)) << "Esc ends the chooser";

    PostClick(form, TuningName, MK_CONTROL);
    dialog = tuner.WaitClass("TOKBottomDlg");
    ASSERT_NE(dialog, nullptr);
    WaitUntilPainted(dialog);
    ExpectShapedAndCentred(dialog, form, plain, 450, 270);
    const TPixelImage attention = Shown(dialog);
    ExpectName(attention, AttentionInstrument, first->name);
    ExpectName(attention, AttentionTuning, first->tunings[0]->name);
    Save(form, "dlg-attention.png");
    PostClick(dialog, DialogCancel);
    EXPECT_TRUE(Hidden(dialog)) << "Cancel ends the confirmation";

    ClickAt(form, HelpButton);
    HWND help = tuner.WaitClass("HH Parent");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(SleepUntil(
        [&] {
            HWND tree = ContentsTree(help);
            return tree && IsWindowVisible(tree) && SendMessageA(tree, TVM_GETCOUNT, 0, 0) > 0;
        },
        10000))
        << "the contents";
    WaitUntilPainted(help);
    Save(help, "help.png");

    ClickAt(form, QuitButton);
    EXPECT_TRUE(tuner.WaitExit(15000)) << "Exit ends the program";
}

// What the user changes in one run is there in the next: another
// instrument and tuning chosen through the dialogs, that tuning copied into
// Custom through the confirmation and one Custom note edited, pitch shift,
// volume, notation, the language (the dialogs speak it too) and the window
// position.
TEST(TunerProgram, TheNextRunStartsWithWhatTheUserChanged) {
    TProgramFolder folder;
    const AnsiString description = folder.DataFolder() + "guitar\\descr.txt";
    CInstrumentList guitars;
    guitars.scanDataFolder(folder.DataFolder());
    ASSERT_EQ(guitars.getCount(), 3);
    // The last guitar, its second tuning, then its Custom tuning (the last).
    const int instrument = 2, tuning = 1;
    CInstrumentCfg* chosen = guitars.getInstrument(instrument);
    const int custom = static_cast<int>(chosen->tunings.size()) - 1;
    CTuning* source = chosen->tunings[tuning];
    ASSERT_EQ(source->notes.Count(), 6);
    const AnsiString untouched = folder.Folder().File("descr-before.txt");
    ASSERT_TRUE(CopyFileA(description.c_str(), untouched.c_str(), FALSE));
    const AnsiString french[] = {LibraryText("formSelectInstrument->Caption", 1),
                                 LibraryText("frmTuningSelector->Caption", 1)};
    const AnsiString english[] = {"Instrument selection", "Tuning Selection"};
    RECT moved{};
    {
        TTunerProcess tuner(folder);
        HWND form = tuner.WaitWindow();
        ASSERT_NE(form, nullptr);
        WaitUntilPainted(form);
        // Another instrument by a double click on its row.
        PostClick(form, Thumbnail);
        HWND dialog = tuner.WaitClass("TformSelectInstrument");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(WindowText(dialog), english[0]);
        PostDoubleClick(ListOf(dialog), RowCentre(ListOf(dialog), instrument));
        ASSERT_TRUE(Hidden(dialog)) << "a double click confirms";
        // Another tuning: its row clicked, then Enter.
        PostClick(form, TuningName);
        dialog = tuner.WaitClass("TfrmTuningSelector");
        ASSERT_NE(dialog, nullptr);
        HWND list = ListOf(dialog);
        EXPECT_EQ(RowCount(list), custom + 1) << "the tunings of the chosen instrument";
        PostClick(list, RowCentre(list, tuning));
        EXPECT_TRUE(SleepUntil([&] { return SelectedRow(list) == tuning; }, 5000));
        PostKey(list, VK_RETURN);
        ASSERT_TRUE(Hidden(dialog)) << "Enter confirms";
        // Ctrl+click on the tuning's name, and OK: Custom gets its notes.
        PostClick(form, TuningName, MK_CONTROL);
        dialog = tuner.WaitClass("TOKBottomDlg");
        ASSERT_NE(dialog, nullptr);
        PostClick(dialog, DialogOk);
        ASSERT_TRUE(Hidden(dialog)) << "OK ends the confirmation";
        // A Custom note one semitone up: hover the bottom string, then "+".
        HoverAt(form, StringButton(5));
        ClickAt(form, PlusBeside(StringButton(5)));
        ClickAt(form, PitchUpArrow);
        ClickAt(form, PitchUpArrow);
        // The volume slider's thumb is at the top: a click under it is one
        // step down.
        ClickAt(form, TPoint(314, 400));
        ClickAt(form, NotationButton);
        // The second language of the combo box, chosen with the keyboard.
        POINT combo{440, 27};
        HWND box = ChildWindowFromPointEx(form, combo, CWP_SKIPINVISIBLE);
        ASSERT_NE(box, form);
        PressKey(box, VK_DOWN);
        // The window dragged by its skin.
        SendMouse(form, WM_LBUTTONDOWN, DragPoint.X, DragPoint.Y, MK_LBUTTON);
        SendMouse(form, WM_MOUSEMOVE, DragPoint.X + 40, DragPoint.Y + 30, MK_LBUTTON);
        SendMouse(form, WM_LBUTTONUP, DragPoint.X + 40, DragPoint.Y + 30);
        GetWindowRect(form, &moved);
        EXPECT_EQ(moved.left, 297 + 40);
        EXPECT_EQ(moved.top, 117 + 30);
        Save(form, "tuner-changed.png");
        ClickAt(form, QuitButton);
        ASSERT_TRUE(tuner.WaitExit(15000));
    }
    // The chosen guitar's description section: its Custom notes.
    AnsiString section;
    for (int n = 1; n <= 3 && section.empty(); ++n)
        if (ProfileText(description, "desc." + IntToStr(n), "name") == chosen->name)
            section = "desc." + IntToStr(n);
    ASSERT_FALSE(section.empty()) << chosen->name.c_str();
    auto check = [&] {
        EXPECT_EQ(folder.SettingsValue("Tuning", "instrument"), instrument);
        EXPECT_EQ(folder.SettingsValue("Tuning", "tuning"), custom);
        EXPECT_EQ(folder.SettingsValue("Tuning", "tone.shift"), 2);
        EXPECT_EQ(folder.SettingsValue("Tuning", "volume"), 9);
        EXPECT_EQ(folder.SettingsValue("Tuning", "notation"), 1);
        EXPECT_EQ(folder.SettingsValue("Custom", "language"), 1);
        EXPECT_EQ(folder.SettingsValue("Form.Position", "left"), moved.left);
        EXPECT_EQ(folder.SettingsValue("Form.Position", "top"), moved.top);
        // The copy of the chosen tuning, string 1 (the bottom one) edited;
        // the file's tunings and the other guitars' Custom notes as they were.
        for (int i = 1; i <= 6; ++i) {
            const AnsiString key = "custom." + IntToStr(i);
            const AnsiString copied = source->getNote(i - 1);
            EXPECT_EQ(ProfileText(description, section, key), i == 1 ? SemitoneUp(copied) : copied)
                << key.c_str() << "\n"
                << ReadFileText(description);
        }
        const std::vector<std::string> sections = ProfileList(untouched);
        EXPECT_EQ(ProfileList(description), sections);
        for (const std::string& name : sections)
            if (name != section.c_str()) {
                EXPECT_EQ(ProfileList(description, name.c_str()), ProfileList(untouched, name.c_str()))
                    << name;
            }
    };
    check();
    {
        TTunerProcess tuner(folder);
        HWND form = tuner.WaitWindow();
        ASSERT_NE(form, nullptr);
        RECT r{};
        GetWindowRect(form, &r);
        EXPECT_EQ(r.left, moved.left);
        EXPECT_EQ(r.top, moved.top);
        WaitUntilPainted(form);
        const TPixelImage plain = Shown(form);
        // The choosers in French, the chosen instrument and Custom current.
        PostClick(form, Thumbnail);
        HWND dialog = tuner.WaitClass("TformSelectInstrument");
        ASSERT_NE(dialog, nullptr);
        WaitUntilPainted(dialog);
        ExpectShapedAndCentred(dialog, form, plain, 446, 267);
        EXPECT_EQ(SelectedRow(ListOf(dialog)), instrument);
        EXPECT_EQ(WindowText(dialog), french[0]);
        EXPECT_NE(WindowText(dialog), english[0]);
        PostKey(ListOf(dialog), VK_ESCAPE);
        ASSERT_TRUE(Hidden(dialog));
        PostClick(form, TuningName);
        dialog = tuner.WaitClass("TfrmTuningSelector");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(SelectedRow(ListOf(dialog)), custom);
        EXPECT_EQ(WindowText(dialog), french[1]);
        EXPECT_NE(WindowText(dialog), english[1]);
        PostKey(ListOf(dialog), VK_ESCAPE);
        ASSERT_TRUE(Hidden(dialog));
        ClickAt(form, QuitButton);
        ASSERT_TRUE(tuner.WaitExit(15000));
    }
    check();
}

// A description file with thousands of tunings (the instrument chooser's
// list holds them all).
std::string ManyTunings(int count) {
    std::string text = "[common]\r\nstrings=6\r\n\r\n[desc.1]\r\nname=Many tunings\r\n";
    for (int k = 1; k <= count; ++k) {
        text += "\r\n[tuning." + std::to_string(k) + "]\r\nname=Tuning " + std::to_string(k) + "\r\n";
        for (int i = 1; i <= 6; ++i) text += "string." + std::to_string(i) + "=E2\r\n";
    }
    return text;
}

// The program closed by WM_CLOSE to its main window ends by itself, with
// exit code 0, soon (within a second where the heap check allows): each row once ended in a fault inside the
// heap at exit. The program runs under Wine's heap check, which fills freed
// blocks, so that a read of freed memory faults rather than passing unseen,
// and with its windows handed to a window manager, as Wine does by default
// (the display has none, so a window hidden on the way out holds the exit).
TEST(TunerProgram, EndsCleanlyWhenItsWindowIsClosed) {
    struct TRow {
        const char* name;
        std::function<void(const TProgramFolder&)> prepare;
        DWORD closeAfterMs;  // from the window's appearance
        // The heap check slows every free: thousands of tunings take seconds
        // to go under it (a tenth of a second without).
        DWORD endWithinMs;
    };
    const TRow rows[] = {
        {"closed the moment its window shows", [](const TProgramFolder&) {}, 0, 1000},
        {"3000 tunings in a description file",
         [](const TProgramFolder& folder) {
             ASSERT_TRUE(ForceDirectories(folder.DataFolder() + "many"));
             folder.Folder().Write("data\\many\\descr.txt", ManyTunings(3000));
         },
         0, 10000},
        {"a language library claiming 70000 texts",
         [](const TProgramFolder& folder) {
             const AnsiString library =
                 ExtractFilePath(Application->ExeName()) + "app-fixtures\\oversized-library.dll";
             ASSERT_TRUE(CopyFileA(library.c_str(), folder.Folder().File("Velmor2Loc.dll").c_str(), FALSE))
                 << library.c_str();
             folder.WriteSettings("[Custom]\r\nlanguage=0\r\n");
         },
         0, 1000},
    };
    THeapCheck heapCheck;
    TManagedWindows managed("tuner.exe");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TProgramFolder folder;
        row.prepare(folder);
        TTunerProcess tuner(folder);
        HWND form = tuner.WaitWindow();
        ASSERT_NE(form, nullptr);
        Sleep(row.closeAfterMs);
        const DWORD closed = GetTickCount();
        PostMessageA(form, WM_CLOSE, 0, 0);
        if (!tuner.WaitExit(20000)) {
            ADD_FAILURE() << "the program did not end";
            continue;
        }
        const DWORD ended = GetTickCount() - closed;
        std::printf("%s: from the close to the end of the process: %lu ms\n", row.name,
                    static_cast<unsigned long>(ended));
        EXPECT_EQ(tuner.ExitCode(), 0u) << std::hex << "exit code 0x" << tuner.ExitCode();
        EXPECT_LT(ended, row.endWithinMs) << "the process ends soon after the close";
    }
}

// Started again and again under Wine's heap check, a few at a time, the
// program shows its main window every time, without an error box, and ends
// cleanly when closed. The start loads the sound drivers on a thread of its
// own; once that thread's questions to the sound system ran beside the main
// window's (the tone generator's volume) and faulted inside the library,
// about one start in sixty under the heap check, and the form could not be
// read.
TEST(TunerProgram, StartsEveryTimeUnderTheHeapCheck) {
    constexpr int Rounds = 100;
    constexpr int AtOnce = 4;
    THeapCheck heapCheck;
    TManagedWindows managed("tuner.exe");
    // Instances of their own folders do not share a settings file.
    std::vector<std::unique_ptr<TProgramFolder>> folders;
    for (int i = 0; i < AtOnce; ++i) folders.push_back(std::make_unique<TProgramFolder>());
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<TTunerProcess>> tuners;
        for (const auto& folder : folders) tuners.push_back(std::make_unique<TTunerProcess>(*folder));
        for (const auto& tuner : tuners) {
            const HWND form = tuner->WaitWindow();
            ASSERT_NE(form, nullptr) << "a start failed: " << tuner->ShownTexts();
            PostMessageA(form, WM_CLOSE, 0, 0);
        }
        for (const auto& tuner : tuners) {
            ASSERT_TRUE(tuner->WaitExit(20000)) << "the program did not end";
            ASSERT_EQ(tuner->ExitCode(), 0u) << std::hex << "exit code 0x" << tuner->ExitCode();
        }
    }
}

// A folder's path with the long-path prefix, which the wide functions take
// for any name and any length.
std::wstring Prefixed(const std::wstring& path) { return L"\\\\?\\" + path; }

// The program, its language library and the build's guitars, copied with
// the wide functions into folder (made here) and its data folder, the
// guitars' folder named instruments.
void MakeProgramFolder(const std::wstring& folder, const std::wstring& instruments) {
    const std::wstring bin = TTunerProcess::Widen(ExtractFilePath(Application->ExeName()));
    ASSERT_TRUE(CreateDirectoryW(Prefixed(folder).c_str(), nullptr));
    for (const wchar_t* file : {L"tuner.exe", L"Velmor2Loc.dll"})
        ASSERT_TRUE(CopyFileW((bin + file).c_str(), Prefixed(folder + L"\\" + file).c_str(), FALSE));
    ASSERT_TRUE(CreateDirectoryW(Prefixed(folder + L"\\data").c_str(), nullptr));
    const std::wstring to = folder + L"\\data\\" + instruments;
    ASSERT_TRUE(CreateDirectoryW(Prefixed(to).c_str(), nullptr));
    WIN32_FIND_DATAW found;
    const TFindHandle search(FindFirstFileW((bin + L"data\\guitar\\*").c_str(), &found));
    ASSERT_TRUE(search);
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        ASSERT_TRUE(CopyFileW((bin + L"data\\guitar\\" + found.cFileName).c_str(),
                              Prefixed(to + L"\\" + found.cFileName).c_str(), FALSE));
        SetFileAttributesW(Prefixed(to + L"\\" + found.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
    } while (FindNextFileW(search.Get(), &found));
}

// The bytes of a file at any path; "" when it cannot be read.
std::string WideFileBytes(const std::wstring& path) {
    const TKernelHandle file(CreateFileW(Prefixed(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    if (!file) return "";
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

void WriteWideFile(const std::wstring& path, const std::string& bytes) {
    const TKernelHandle file(
        CreateFileW(Prefixed(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

// Whether the text of a file holds line (a whole line of it).
bool HoldsLine(const std::string& text, const std::string& line) {
    return ("\r\n" + text).find("\r\n" + line + "\r\n") != std::string::npos;
}

// A description of a harp of count strings, its Custom tuning in it.
std::string Harp(int count) {
    std::string text =
        "[common]\r\nstrings=" + std::to_string(count) + "\r\n\r\n[desc.1]\r\nname=Concert harp\r\n";
    for (int i = 1; i <= count; ++i) text += "custom." + std::to_string(i) + "=C4\r\n";
    text += "\r\n[tuning.1]\r\nname=Diatonic\r\n";
    for (int i = 1; i <= count; ++i) text += "string." + std::to_string(i) + "=C4\r\n";
    return text;
}

// The program where a user's machine may have it, and with what it may
// hold: started, shown, answering, closed by WM_CLOSE, ended with exit code
// 0, with what it keeps saved where it lies; under Wine's heap check.
TEST(TunerProgram, RunsWithWhatAUsersMachineHolds) {
    THeapCheck heapCheck;
    // Started from folder; the main window shows and answers; tuner mode
    // once when asked, the program still running a while after; closed.
    auto run = [](const std::wstring& folder, bool tunerMode) {
        TTunerProcess tuner(folder + L"\\tuner.exe", folder);
        HWND form = tuner.WaitWindow();
        ASSERT_NE(form, nullptr);
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 20000, &answer), 0)
            << "the window answers";
        if (tunerMode) {
            ClickAt(form, TunerModeButton);
            EXPECT_FALSE(SleepUntil([&] { return tuner.WaitExit(0); }, 3000))
                << "tuner mode ended the program";
        }
        PostMessageA(form, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tuner.WaitExit(20000)) << "the program did not end";
        EXPECT_EQ(tuner.ExitCode(), 0u) << std::hex << "exit code 0x" << tuner.ExitCode();
    };

    {
        SCOPED_TRACE("a harp of 47 strings");
        TProgramFolder folder({});
        ASSERT_TRUE(ForceDirectories(folder.DataFolder() + "harp"));
        std::string harp = Harp(47);
        folder.Folder().Write("data\\harp\\descr.txt", harp);
        run(TTunerProcess::Widen(ExcludeTrailingBackslash(folder.Folder().Path())), false);
        EXPECT_EQ(folder.SettingsValue("Tuning", "tuning"), 0) << "the harp was the instrument";
        EXPECT_TRUE(HoldsLine(ReadFileText(folder.DataFolder() + "harp\\descr.txt"), "custom.47=C4"));
    }
    for (const char* rate : {"1", "10", "1000000"}) {
        SCOPED_TRACE(std::string("a sample rate of ") + rate);
        TProgramFolder folder;
        folder.WriteSettings(std::string("[sampling]\r\nrate=") + rate + "\r\n");
        run(TTunerProcess::Widen(ExcludeTrailingBackslash(folder.Folder().Path())), true);
        EXPECT_NE(folder.SettingsValue("Form.Position", "left"), -99999) << "the settings are written";
        EXPECT_TRUE(HoldsLine(folder.ReadSettings(), std::string("rate=") + rate))
            << "the user's line is kept";
    }
    {
        SCOPED_TRACE("a folder and an instrument folder outside the code page");
        TTempFolder base;
        const std::wstring folder = TTunerProcess::Widen(base.Path()) +
                                    L"\x0422\x044E\x043D\x0435\x0440-\x0413\x0438\x0442\x0430\x0440\x0430";
        MakeProgramFolder(folder, L"\x0413\x0438\x0442\x0430\x0440\x044B");
        WriteWideFile(folder + L"\\tuner.ini", "[Custom]\r\nlanguage=1\r\n");
        run(folder, false);
        const std::string settings = WideFileBytes(folder + L"\\tuner.ini");
        EXPECT_TRUE(HoldsLine(settings, "tuning=0")) << "the guitars were found\n" << settings;
        EXPECT_TRUE(HoldsLine(settings, "language=1")) << "the language library was found\n" << settings;
    }
    {
        // Wine starts no program from a path beyond MAX_PATH; a module
        // loaded from there stands in for it: the path that the program
        // takes of itself (the same call) reaches the module's folder.
        SCOPED_TRACE("a module path beyond MAX_PATH");
        TTempFolder base;
        std::wstring folder = TTunerProcess::Widen(ExcludeTrailingBackslash(base.Path()));
        for (wchar_t c : {L'a', L'b', L'c'}) {
            folder += L"\\" + std::wstring(100, c);
            ASSERT_TRUE(CreateDirectoryW(Prefixed(folder).c_str(), nullptr));
        }
        const std::wstring library = folder + L"\\Velmor2Loc.dll";
        const std::wstring bin = TTunerProcess::Widen(ExtractFilePath(Application->ExeName()));
        ASSERT_TRUE(CopyFileW((bin + L"Velmor2Loc.dll").c_str(), Prefixed(library).c_str(), FALSE));
        const HMODULE module = LoadLibraryW(Prefixed(library).c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        const AnsiString path = LoadedModulePath(module);
        EXPECT_TRUE(FileExists(path)) << path.c_str();
        EXPECT_EQ(CompareText(ExtractFileName(path), "Velmor2Loc.dll"), 0) << path.c_str();
        const AnsiString settings = ChangeFileExt(path, ".ini");
        WriteWideFile(folder + L"\\Velmor2Loc.ini", "[s]\r\nk=1\r\n");
        EXPECT_EQ(GetPrivateProfileIntA("s", "k", 0, settings.c_str()), 1u) << "a file beside it is reached";
        FreeLibrary(module);
    }
}

}  // namespace
