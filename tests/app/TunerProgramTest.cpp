// The real tuner.exe, run from a temporary copy of the program folder and
// driven from outside with real messages: it hears a tone played into the
// run's sound server through Wine's real wave input, shows it, keeps what
// the user changed across two runs, and the figures of its use (processor,
// first paint, reaction to a new tone) are printed. Saves
// build/screenshots/tuner-start.png, tuner-mode.png and ear-mode.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/TunerFixture.h"
#include "tests/core/SyntheticSound.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/RealSound.h"
#include "tests/support/Screenshot.h"
#include "vcl/HandleOwners.h"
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

std::string ReadFile(const AnsiString& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TFindWindow {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM data) {
    auto* find = reinterpret_cast<TFindWindow*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    RECT r{};
    GetWindowRect(window, &r);
    if (process == find->process && IsWindowVisible(window) && r.right - r.left == 650 &&
        r.bottom - r.top == 451) {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

double Seconds(const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return v.QuadPart / 1e7;
}

// tuner.exe started from a program folder; ended by its id when the test
// has not closed it.
class TTunerProcess {
public:
    explicit TTunerProcess(const TTunerFolder& folder) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::string command = "\"" + std::string(folder.ProgramPath().c_str()) + "\"";
        started_ = GetTickCount();
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.Folder().Path().c_str(), &startup, &info)) {
            ADD_FAILURE() << "tuner.exe did not start: " << GetLastError();
            return;
        }
        process_.Reset(info.hProcess);
        thread_.Reset(info.hThread);
        id_ = info.dwProcessId;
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
            TFindWindow find{id_, nullptr};
            EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&find));
            if (find.found) {
                shown_ = GetTickCount();
                return find.found;
            }
            if (WaitForSingleObject(process_.Get(), 20) != WAIT_TIMEOUT) break;
        }
        ADD_FAILURE() << "no main window of tuner.exe within " << limitMs << " ms";
        return nullptr;
    }
    DWORD MillisecondsToWindow() const { return shown_ - started_; }

    bool WaitExit(DWORD limitMs) { return WaitForSingleObject(process_.Get(), limitMs) == WAIT_OBJECT_0; }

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

bool Waited(const std::function<bool()>& done, DWORD limitMs) {
    const DWORD end = GetTickCount() + limitMs;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        Sleep(50);
    }
    return true;
}

std::vector<int16_t> Tone(double frequency, int rate, int seconds) {
    const std::vector<double> tone = synth::render({frequency, 4, 0.5}, rate, seconds * rate);
    std::vector<int16_t> pcm(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(tone[i] * 32767));
    return pcm;
}

// The program folder: the program, its language library and the guitars
// only, so that instrument 0 is known.
struct TProgramFolder : TTunerFolder {
    TProgramFolder() : TTunerFolder({"guitar"}) {
        const AnsiString bin = ExtractFilePath(Application->ExeName());
        for (const char* file : {"tuner.exe", "Velmor2Loc.dll"})
            EXPECT_TRUE(CopyFileA((bin + file).c_str(), Folder().File(file).c_str(), FALSE)) << file;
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
    Sleep(1500);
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
    const bool heard = Waited(
        [&] {
            shown = Shown(form);
            return DarkTextPixels(shown) > 40;
        },
        15000);
    Sleep(1500);
    shown = Shown(form);
    Save(form, "tuner-mode.png");
    EXPECT_TRUE(heard) << "the detected frequency in dark text";
    EXPECT_GT(DarkTextPixels(shown), 40) << "the detected frequency in dark text";
    EXPECT_EQ(shown.At(NeedleDot.X, NeedleDot.Y), static_cast<TColor>(0x00FF00)) << "the needle's green dot";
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
    const bool settled = Waited(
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
    Sleep(1500);
    Save(form, "ear-mode.png");
    ClickAt(form, QuitButton);
    EXPECT_TRUE(tuner.WaitExit(15000)) << "Exit ends the program";
}

// What the user changes in one run is there in the next: pitch shift,
// volume, notation, language, window position and a Custom note.
TEST(TunerProgram, TheNextRunStartsWithWhatTheUserChanged) {
    TProgramFolder folder;
    // Custom is the last of the acoustic guitar's tunings (seven in its file).
    folder.WriteSettings("[Tuning]\r\ninstrument=0\r\ntuning=7\r\n");
    const AnsiString description = folder.DataFolder() + "guitar\\descr.txt";
    RECT moved{};
    {
        TTunerProcess tuner(folder);
        HWND form = tuner.WaitWindow();
        ASSERT_NE(form, nullptr);
        Sleep(500);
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
        // A Custom note one semitone up: hover the bottom string, then "+".
        HoverAt(form, StringButton(5));
        ClickAt(form, TPoint(84, StringButton(5).Y));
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
    auto check = [&] {
        EXPECT_EQ(folder.SettingsValue("Tuning", "tone.shift"), 2);
        EXPECT_EQ(folder.SettingsValue("Tuning", "volume"), 9);
        EXPECT_EQ(folder.SettingsValue("Tuning", "notation"), 1);
        EXPECT_EQ(folder.SettingsValue("Custom", "language"), 1);
        EXPECT_EQ(folder.SettingsValue("Tuning", "tuning"), 7);
        EXPECT_EQ(folder.SettingsValue("Form.Position", "left"), moved.left);
        EXPECT_EQ(folder.SettingsValue("Form.Position", "top"), moved.top);
        EXPECT_NE(ReadFile(description).find("custom.1=F2"), std::string::npos) << ReadFile(description);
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
        Sleep(500);
        ClickAt(form, QuitButton);
        ASSERT_TRUE(tuner.WaitExit(15000));
    }
    check();
}

}  // namespace
