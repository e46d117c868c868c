// The reporter dialogs' shared look (frame, caption and border read from
// the screen, fonts read back from the controls, flat buttons), the request
// for the steps to reproduce through a real report, and the SMTP progress
// dialog with its thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "crashreport/DialogLook.h"
#include "crashreport/ProgressDialog.h"
#include "crashreport/RequestDialog.h"
#include "crashreport/UserCharSet.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TopWindows.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"

namespace {

// Long enough for a dialog to come up on a loaded machine.
const DWORD DialogLimitMs = 10000;

// --- Finding and ending the reporter's dialogs -------------------------------------------

// The visible dialog of this process with the title, or null.
HWND FindDialog(const AnsiString& title) {
    return FindTopWindow([&](HWND wnd) {
        return ProcessOfWindow(wnd) == GetCurrentProcessId() && IsWindowVisible(wnd) &&
               ClassOfWindow(wnd) == "#32770" && TextOfWindow(wnd) == title;
    });
}

HWND WaitForDialog(const AnsiString& title, DWORD limitMs = DialogLimitMs) {
    HWND found = nullptr;
    SleepUntil([&] { return (found = FindDialog(title)) != nullptr; }, limitMs);
    return found;
}

// Ends whatever reporter dialog is still up: the request takes its command 2,
// the progress dialog its end message.
void EndReporterDialogs() {
    for (const char* title : {"Request", "SMTP."}) {
        while (HWND dialog = FindDialog(title)) {
            DWORD_PTR answer = 0;
            PostMessageA(dialog, WM_COMMAND, 2, 0);
            SendMessageTimeoutA(dialog, SmtpDialogEndMessage, 0, 0, SMTO_NORMAL, 2000, &answer);
            if (!SleepUntil([&] { return !IsWindow(dialog); }, 5000)) break;
        }
    }
}

// Ends the reporter dialogs still up when a test leaves, failed or not.
struct TEndDialogsOnExit {
    ~TEndDialogsOnExit() { EndReporterDialogs(); }
};

// Runs body on a thread of its own while the test drives the dialogs it
// shows. Whatever the test's outcome, the dialogs end and the thread is
// waited for, within a limit, when the object goes.
class TDialogThread {
public:
    explicit TDialogThread(std::function<void()> body) : body_(std::move(body)) {
        handle_.Reset(CreateThread(nullptr, 0, Run, this, 0, &id_));
    }
    ~TDialogThread() {
        if (!handle_) return;
        if (!Ended(0)) {
            EndReporterDialogs();
            Ended(DialogLimitMs);
        }
    }
    TDialogThread(const TDialogThread&) = delete;
    TDialogThread& operator=(const TDialogThread&) = delete;

    // Whether the body has returned, running this thread's messages while
    // waiting (a report may send to them).
    bool Ended(DWORD limitMs) { return PumpUntilSignalled(handle_.Get(), limitMs); }

private:
    static DWORD WINAPI Run(void* self) {
        static_cast<TDialogThread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    TKernelHandle handle_;
    DWORD id_ = 0;
};

// --- Pixels --------------------------------------------------------------------------------------

// The whole window (caption and border included) as the screen shows it.
TPixelImage CaptureWholeWindow(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    HDC dc = GetWindowDC(window);
    TPixelImage image = CaptureDC(dc, Rect(0, 0, r.right - r.left, r.bottom - r.top));
    ReleaseDC(window, dc);
    return image;
}

struct TLookColors {
    TColor Frame, Border, CaptionStart, Title;
};
const TLookColors ActiveLook{0x404040, 0x808080, 0xC29B82, 0xFFFFFF};
const TLookColors InactiveLook{0x303030, 0x606060, 0x979797, 0xE0E0E0};

// The caption colour after n darkening steps of 4 per cent each, every
// step rounded.
TColor GradientColor(TColor start, int steps) {
    int c[3] = {int(start & 0xFF), int((start >> 8) & 0xFF), int((start >> 16) & 0xFF)};
    for (int i = 0; i < steps; ++i)
        for (int& v : c) v = std::min(255, int(std::floor(v * 96 / 100.0 + 0.5)));
    return TColor(c[0] | (c[1] << 8) | (c[2] << 16));
}

// Where the caption lies in window coordinates.
struct TCaptionBox {
    int Left, Top, Right, Bottom;  // right and bottom exclusive
};
TCaptionBox CaptionOf(const TPixelImage& image) {
    const int fx = GetSystemMetrics(SM_CXFRAME) - 1, fy = GetSystemMetrics(SM_CYFRAME) - 1;
    const int top = fy + 1;
    return {fx + 1, top, image.Width - fx - 1, top + GetSystemMetrics(SM_CYSMCAPTION) - 1};
}

// The colour that the caption's gradient leaves in column x.
TColor ExpectedCaptionColor(const TCaptionBox& c, int x, TColor start) {
    const int bands = (c.Right - c.Left) / 5;
    const int fromEdge = std::min(x - c.Left, c.Right - 1 - x);
    return GradientColor(start, std::min(fromEdge / 2 + 1, bands));
}

// --- Dialog helpers -----------------------------------------------------------------------------

// Options for a dialog shown outside a report.
std::unique_ptr<TTavrinModuleOptions> DialogOptions(bool look) {
    std::unique_ptr<TTavrinModuleOptions> options(new TTavrinModuleOptions(AnsiString(), false));
    options->SetTavrinLogLook(look);
    options->SetSMTPShowDialog(true);
    options->SetEMailSendOptions(esoSMTPClient);
    return options;
}

// A dialog procedure that starts nothing: the templates as the system
// makes them.
INT_PTR CALLBACK BareProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
// The height of a template's window as the system makes it.
int BareTemplateHeight(const char* name) {
    HWND bare = CreateDialogParamA(GetModuleHandleA(nullptr), name, nullptr, BareProc, 0);
    if (!bare) return 0;
    RECT r{};
    GetWindowRect(bare, &r);
    DestroyWindow(bare);
    return r.bottom - r.top;
}

struct TFontSeen {
    AnsiString Face;
    int Points = 0;
    int Weight = 0;
    int Height = 0;
};
TFontSeen FontSeen(HFONT font) {
    TFontSeen seen;
    LOGFONTA lf{};
    if (!font || !GetObjectA(font, sizeof lf, &lf)) return seen;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    seen.Face = lf.lfFaceName;
    seen.Height = lf.lfHeight;
    seen.Points = lf.lfHeight < 0 ? MulDiv(-lf.lfHeight, 72, dpi) : 0;
    seen.Weight = lf.lfWeight;
    return seen;
}
TFontSeen ControlFont(HWND dialog, int id) {
    return FontSeen(reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, id, WM_GETFONT, 0, 0)));
}

// The fonts a REQUEST dialog shows, read back while it is up.
struct TDialogFonts {
    int CharSet = -1;
    TFontSeen Caption, Message, Fixed;
};
TDialogFonts ReadRequestFonts() {
    TDialogFonts fonts;
    fonts.CharSet = UserCharSet();
    auto options = DialogOptions(true);
    TReportInput input;
    input.Options = options.get();
    TDialogThread run([&] { ShowRequestDialog(input); });
    HWND dialog = WaitForDialog("Request");
    if (!dialog) {
        ADD_FAILURE() << "no request dialog";
        return fonts;
    }
    fonts.Caption = FontSeen(DialogCaptionFont());
    fonts.Message = ControlFont(dialog, 100);
    fonts.Fixed = ControlFont(dialog, 101);
    PostMessageA(dialog, WM_COMMAND, 2, 0);
    run.Ended(DialogLimitMs);
    return fonts;
}

}  // namespace

// --- The frame and the caption ------------------------------------------------------------------

TEST(ReporterLook, TheFrameSetupFollowsTheLook) {
    const int bareHeight = BareTemplateHeight("REQUEST");
    ASSERT_GT(bareHeight, 0);
    struct TRow {
        bool look;
        bool toolWindow;
        int captionMetric;
    };
    for (const TRow& row : {TRow{true, true, SM_CYSMCAPTION}, TRow{false, false, SM_CYCAPTION}}) {
        SCOPED_TRACE(row.look ? "look on" : "look off");
        auto options = DialogOptions(row.look);
        TReportInput input;
        input.Options = options.get();
        TDialogThread run([&] { ShowRequestDialog(input); });
        HWND dialog = WaitForDialog("Request");
        ASSERT_TRUE(dialog);
        EXPECT_EQ((GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0, row.toolWindow);
        RECT r{};
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.bottom - r.top, bareHeight + GetSystemMetrics(row.captionMetric) - 18);
        PostMessageA(dialog, WM_COMMAND, 2, 0);
        EXPECT_TRUE(run.Ended(DialogLimitMs));
    }
}

namespace {

// Checks the reporter's own frame as image shows it: the frame and border
// rings exact, the caption area's frame lines, the gradient in every column
// of the caption's right half and in every strip on that side, and the
// title's ink (in the title colour) inside the caption's left half.
void ExpectCustomFrame(const TPixelImage& image, const TLookColors& colors, bool unfolded) {
    const int w = image.Width, h = image.Height;
    const int fx = GetSystemMetrics(SM_CXFRAME) - 1, fy = GetSystemMetrics(SM_CYFRAME) - 1;
    const TCaptionBox c = CaptionOf(image);
    int wrong = 0;
    auto expect = [&](int x, int y, TColor color, const char* what) {
        if (image.At(x, y) != color && ++wrong <= 5)
            ADD_FAILURE() << what << " at (" << x << "," << y << "): " << std::hex << image.At(x, y)
                          << " instead of " << color;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ring = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            if (ring == 0)
                expect(x, y, colors.Frame, "outer frame");
            else if (x < fx || w - 1 - x < fx || y < fy || h - 1 - y < fy)
                expect(x, y, colors.Border, "border");
        }
    // The caption area's frame: its top and sides above the client, and,
    // folded, its bottom over the caption's last row.
    const int areaBottom = unfolded ? c.Bottom : c.Bottom - 1;
    for (int x = fx; x < w - fx; ++x) expect(x, fy, colors.Frame, "caption frame top");
    for (int y = fy; y < c.Bottom; ++y) {
        expect(fx, y, colors.Frame, "caption frame left");
        expect(w - 1 - fx, y, colors.Frame, "caption frame right");
    }
    if (!unfolded)
        for (int x = fx; x < w - fx; ++x) expect(x, areaBottom, colors.Frame, "caption frame bottom");
    // The gradient: right half whole, and the last caption row too when
    // unfolded.
    const int middle = (c.Left + c.Right) / 2;
    for (int y = c.Top; y < areaBottom; ++y)
        for (int x = middle; x < c.Right; ++x)
            expect(x, y, ExpectedCaptionColor(c, x, colors.CaptionStart), "caption gradient");
    if (unfolded)
        for (int x = c.Left; x < c.Right; ++x)
            expect(x, c.Bottom - 1, ExpectedCaptionColor(c, x, colors.CaptionStart), "caption's last row");
    EXPECT_GT(CountColor(image, Rect(c.Left, c.Top, middle, c.Bottom), colors.Title), 0) << "the title";
    EXPECT_EQ(CountColor(image, Rect(0, 0, w, c.Top), colors.Title), 0) << "title ink above the caption";
}

// The window once it shows a frame of this colour. The dialog paints in
// its own thread, so this one looks every 20 ms, running its messages
// meanwhile; an empty image, and a failure, when it never does.
TPixelImage WaitForFrame(HWND dialog, TColor frame) {
    const DWORD start = GetTickCount();
    do {
        TPixelImage image = CaptureWholeWindow(dialog);
        if (image.Width > 0 && image.At(0, image.Height / 2) == frame) return image;
        PumpFor(20);
    } while (GetTickCount() - start < DialogLimitMs);
    ADD_FAILURE() << "the dialog never showed the frame colour " << std::hex << frame;
    return TPixelImage();
}

// Tells the dialog that it is active or not, as the system does when the
// activation moves, and answers how it then looks. Wine activates a new
// window before it counts as the foreground window and tells it "not
// active", and activating it again from another thread sends nothing, so
// the test sends the message itself. A handled change must answer TRUE:
// FALSE would keep the dialog from losing its activation.
TPixelImage ShowAs(HWND dialog, bool active) {
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_NCACTIVATE, active, 0, SMTO_NORMAL, 2000, &answer));
    EXPECT_EQ(answer, DWORD_PTR(TRUE));
    return WaitForFrame(dialog, active ? ActiveLook.Frame : InactiveLook.Frame);
}

}  // namespace

TEST(ReporterLook, TheOwnCaptionAndBorderAreExact) {
    struct TRow {
        const char* name;
        bool active, unfolded;
    };
    const TRow rows[] = {
        {"active, folded", true, false},
        {"inactive, folded", false, false},
        {"active, unfolded", true, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        SetReportDialogUnfolded(row.unfolded);
        auto options = DialogOptions(true);
        TReportInput input;
        input.Options = options.get();
        TDialogThread run([&] { ShowRequestDialog(input); });
        HWND dialog = WaitForDialog("Request");
        ASSERT_TRUE(dialog);
        const TPixelImage image = ShowAs(dialog, row.active);
        if (image.Width) ExpectCustomFrame(image, row.active ? ActiveLook : InactiveLook, row.unfolded);
        PostMessageA(dialog, WM_COMMAND, 2, 0);
        EXPECT_TRUE(run.Ended(DialogLimitMs));
    }
    SetReportDialogUnfolded(false);
}

TEST(ReporterLook, WithoutTheLookTheSystemPaintsTheFrame) {
    auto options = DialogOptions(false);
    TReportInput input;
    input.Options = options.get();
    TDialogThread run([&] { ShowRequestDialog(input); });
    HWND dialog = WaitForDialog("Request");
    ASSERT_TRUE(dialog);
    SetForegroundWindow(dialog);
    PumpFor(300);
    const TPixelImage image = CaptureWholeWindow(dialog);
    const int captionRow = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (const TLookColors* colors : {&ActiveLook, &InactiveLook}) {
        EXPECT_NE(image.At(1, image.Height / 2), colors->Border);
        EXPECT_NE(image.At(image.Width - 20, captionRow), GradientColor(colors->CaptionStart, 1));
    }
    PostMessageA(dialog, WM_COMMAND, 2, 0);
    EXPECT_TRUE(run.Ended(DialogLimitMs));
}

TEST(ReporterLook, WithoutTheLookTheReportButtonsLoseTheFlatStyle) {
    InitDialogControlClasses();
    const int ids[] = {2, 3, 4, 3000, 4000, 5000};
    for (bool look : {true, false}) {
        SCOPED_TRACE(look ? "look on" : "look off");
        HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "DIALOG", nullptr, BareProc, 0);
        ASSERT_TRUE(dialog);
        SetDialogLook(look);
        RestyleDialogButtons(dialog);
        for (int id : ids)
            EXPECT_EQ((GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_FLAT) != 0, look)
                << "item " << id;
        DestroyWindow(dialog);
    }
    SetDialogLook(false);
}

namespace {

// A page dialog that answers its colours through the look.
INT_PTR CALLBACK LookPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (message == WM_INITDIALOG) return TRUE;
    return HandleDialogLookMessage(dialog, message, wParam, lParam, mtDialog_Caption, &result) ? result
                                                                                               : FALSE;
}

}  // namespace

TEST(ReporterLook, BackgroundColoursFollowTheLookAndReadOnlyEditsStayWhite) {
    const TColor face = ColorToRGB(TColor(GetSysColor(COLOR_BTNFACE)));
    struct TRow {
        bool look;
        TColor background;
    };
    for (const TRow& row : {TRow{true, TColor(0xC8D0D4)}, TRow{false, face}}) {
        SCOPED_TRACE(row.look ? "look on" : "look off");
        SetDialogLook(row.look);
        HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 400, nullptr,
                                      nullptr, nullptr, nullptr);
        HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), "TAB_MEMO", parent, LookPageProc, 0);
        ASSERT_TRUE(page);
        HWND label = GetDlgItem(page, 102), edit = GetDlgItem(page, 103);
        PumpFor(100);
        const TPixelImage pageImage = CaptureWindow(page);
        const TPixelImage labelImage = CaptureWindow(label);
        const TPixelImage editImage = CaptureWindow(edit);
        EXPECT_EQ(pageImage.At(1, pageImage.Height - 2), row.background) << "the page";
        EXPECT_EQ(labelImage.At(labelImage.Width - 2, labelImage.Height / 2), row.background) << "the label";
        EXPECT_EQ(editImage.At(editImage.Width / 2, editImage.Height / 2), TColor(0xFFFFFF)) << "the edit";
        DestroyWindow(page);
        DestroyWindow(parent);
    }
    SetDialogLook(false);
}

// --- Fonts ------------------------------------------------------------------------------------------

// The default run's Western character set.
TEST(ReporterLook, FontsOfTheWesternCharacterSet) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = 340;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0));
    const TDialogFonts fonts = ReadRequestFonts();
    if (fonts.CharSet != ANSI_CHARSET) GTEST_SKIP() << "this run's user has character set " << fonts.CharSet;
    EXPECT_EQ(fonts.Caption.Face, "Verdana");
    EXPECT_EQ(fonts.Caption.Weight, FW_BOLD);
    EXPECT_EQ(fonts.Caption.Height, metrics.lfCaptionFont.lfHeight);
    EXPECT_EQ(fonts.Fixed.Face, "Lucida Console");
    EXPECT_EQ(fonts.Fixed.Points, 8);
    EXPECT_EQ(fonts.Message.Face, AnsiString(metrics.lfMessageFont.lfFaceName));
}

// A Russian user (code page 1251, character set 204). Wine takes the
// locale from the environment of the run it starts, not from a child's:
// the test program runs a second time under LC_ALL=ru_RU.UTF-8
// (crashreport_look_russian), which sets TUNER_LOOK_LOCALE to ru.
TEST(ReporterLookRussian, FontsOfAnotherCharacterSet) {
    char locale[16] = {};
    GetEnvironmentVariableA("TUNER_LOOK_LOCALE", locale, sizeof locale);
    if (lstrcmpA(locale, "ru") != 0) GTEST_SKIP() << "runs as crashreport_look_russian";
    const TDialogFonts fonts = ReadRequestFonts();
    EXPECT_EQ(fonts.CharSet, RUSSIAN_CHARSET);
    EXPECT_EQ(fonts.Caption.Face, "MS Sans Serif");
    EXPECT_EQ(fonts.Caption.Weight, FW_BOLD);
    EXPECT_EQ(fonts.Fixed.Face, "Courier New");
    EXPECT_EQ(fonts.Fixed.Points, 10);
}

// --- The request for the steps to reproduce, in a report ----------------------------------------

namespace {

// What the log step was given, and how often the request was shown.
AnsiString savedText;
int requestsShown = 0;

bool KeepSavedText(const AnsiString&, const AnsiString& text, int, bool) {
    savedText = text;
    return true;
}
AnsiString CountedRequest(const TReportInput& input) {
    ++requestsShown;
    return ShowRequestDialog(input);
}

// A report on a thread of its own, running the real request step; the log
// step keeps the text it is given.
class ReporterRequestTest : public ReporterTest {
protected:
    void SetUp() override {
        ReporterTest::SetUp();
        ReportSteps.ShowRequestDialog = CountedRequest;
        ReportSteps.SaveLog = KeepSavedText;
        savedText.clear();
        requestsShown = 0;
        Options()->SetLogOptions(TLogOptions{loAppendReproduceText});
        Options()->SetSaveLogFile(true);
        Options()->SetEMailSendOptions(esoNoSend);
        Options()->SetTavrinLogLook(true);
    }
    // Starts a report of an EReadError; the caller ends it.
    std::unique_ptr<TDialogThread> StartReport() {
        return std::unique_ptr<TDialogThread>(
            new TDialogThread([this] { ExceptionManager(&error_, 0, rtUnknown); }));
    }

private:
    EReadError error_{"The file cannot be read."};
};

void Type(HWND edit, const char* text) {
    for (const char* p = text; *p; ++p) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
}

// Esc as the keyboard gives it, through the dialog's own message loop.
void PostEscape(HWND window) {
    const LPARAM down = 1 | (LPARAM(MapVirtualKeyA(VK_ESCAPE, 0)) << 16);
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, down);
    PostMessageA(window, WM_KEYUP, VK_ESCAPE, down | (LPARAM(3) << 30));
}

}  // namespace

TEST_F(ReporterRequestTest, TheRequestAppearsOnlyWhenItsTextGoesSomewhere) {
    struct TRow {
        const char* name;
        bool appendOption, duplicate, save;
        TEmailSendOptions send;
        bool shown;
    };
    const TRow rows[] = {
        {"saved", true, false, true, esoNoSend, true},
        {"sent", true, false, false, esoSMTPClient, true},
        {"the option off", false, false, true, esoSMTPClient, false},
        {"a duplicate", true, true, true, esoSMTPClient, false},
        {"neither saved nor sent", true, false, false, esoNoSend, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        requestsShown = 0;
        Recording().Duplicate = row.duplicate;
        Options()->SetLogOptions(row.appendOption ? TLogOptions{loNoDuplicateErrors, loAppendReproduceText}
                                                  : TLogOptions{loNoDuplicateErrors});
        Options()->SetSaveLogFile(row.save);
        Options()->SetEMailSendOptions(row.send);
        auto report = StartReport();
        if (row.shown) {
            HWND dialog = WaitForDialog("Request");
            EXPECT_TRUE(dialog);
            if (dialog) PostMessageA(dialog, WM_COMMAND, 2, 0);
        }
        EXPECT_TRUE(report->Ended(DialogLimitMs));
        EXPECT_EQ(requestsShown, row.shown ? 1 : 0);
    }
}

TEST_F(ReporterRequestTest, TypedStepsClosedWithEscapeAreTrimmedAndAppended) {
    struct TRow {
        const char* name;
        const char* typed;
        const char* appended;  // null: nothing
    };
    const TRow rows[] = {
        {"steps", "  \tOpened the file twice.\rThen saved it.  \r\r",
         "Opened the file twice.\r\nThen saved it."},
        {"blanks only", "   \r  \t ", nullptr},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        savedText.clear();
        auto report = StartReport();
        HWND dialog = WaitForDialog("Request");
        ASSERT_TRUE(dialog);
        HWND edit = GetDlgItem(dialog, 101);
        Type(edit, row.typed);
        if (row.appended) {
            EXPECT_TRUE(SavePng(ShowAs(dialog, true), ScreenshotPath("crash-request.png")));
        }
        PostEscape(edit);
        ASSERT_TRUE(report->Ended(DialogLimitMs));
        const AnsiString body = Recording().Text;
        ASSERT_FALSE(body.empty());
        if (!row.appended) {
            EXPECT_EQ(savedText, body);
            continue;
        }
        const AnsiString section = "\r\n" + Options()->GetCustomizedTexts(mtReproduceDialog_Caption) +
                                   ":\r\n" + AnsiString(40, '-') + "\r\n" + row.appended;
        EXPECT_EQ(savedText, body + section);
    }
}

// --- The SMTP progress dialog --------------------------------------------------------------------

namespace {

HANDLE OpenWindowThread(HWND window) {
    return OpenThread(SYNCHRONIZE, FALSE, GetWindowThreadProcessId(window, nullptr));
}

// How far the bar is filled: its rightmost column in the bar colour, as
// a fraction of its inner width.
double BarFill(HWND bar) {
    const TPixelImage image = CaptureWholeWindow(bar);
    const TColor fill = ColorToRGB(TColor(GetSysColor(COLOR_HIGHLIGHT)));
    int right = -1;
    for (int x = 0; x < image.Width; ++x)
        if (image.At(x, image.Height / 2) == fill) right = x;
    return image.Width > 2 ? double(right) / (image.Width - 2) : 0;
}

}  // namespace

TEST(ReporterProgress, TheDialogHasTheFocusShowsProgressAndEndsWithItsThread) {
    TEndDialogsOnExit endDialogs;
    auto options = DialogOptions(true);
    ShowSMTPDialog(options.get());
    HWND dialog = SmtpProgressState().Dialog;
    ASSERT_TRUE(dialog);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    EXPECT_TRUE(gui.hwndFocus == dialog || IsChild(dialog, gui.hwndFocus)) << "the focus is elsewhere";
    TKernelHandle thread(OpenWindowThread(dialog));
    ASSERT_TRUE(thread);

    const char* text = "SMTP. 1/1: Sending the message...";
    SendDlgItemMessageA(dialog, SmtpDialogTextId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, SmtpDialogBarId, PBM_SETPOS, 40, 0);
    HWND bar = GetDlgItem(dialog, SmtpDialogBarId);
    HWND label = GetDlgItem(dialog, SmtpDialogTextId);
    const DWORD shown = GetTickCount();
    while (std::fabs(BarFill(bar) - 0.4) > 0.05 && GetTickCount() - shown < DialogLimitMs) PumpFor(20);
    EXPECT_NEAR(BarFill(bar), 0.4, 0.05);
    // The text in the message font, as wide as the font makes it, once the
    // dialog's thread has painted it.
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, DialogMessageFont());
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    TRect ink{};
    const auto inkAsWideAsTheText = [&] {
        const TPixelImage labelImage = CaptureWholeWindow(label);
        ink = InkBounds(labelImage, labelImage.At(labelImage.Width - 1, 0), 60);
        return std::abs(ink.Width() - extent.cx) <= 4;
    };
    PumpPollUntil(inkAsWideAsTheText, DialogLimitMs);
    EXPECT_NEAR(ink.Width(), extent.cx, 4);
    EXPECT_TRUE(SavePng(ShowAs(dialog, true), ScreenshotPath("crash-progress.png")));

    // The end message ends the dialog, and its thread with it.
    SendMessageA(dialog, SmtpDialogEndMessage, 0, 0);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), DialogLimitMs), WAIT_OBJECT_0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
    CloseSMTPDialog();  // nothing left to end
}

TEST(ReporterProgress, NoDialogWhenItIsOffOrNothingIsSent) {
    struct TRow {
        const char* name;
        bool show;
        TEmailSendOptions send;
    };
    for (const TRow& row : {TRow{"dialog off", false, esoSMTPServer}, TRow{"no sending", true, esoNoSend}}) {
        SCOPED_TRACE(row.name);
        TEndDialogsOnExit endDialogs;
        auto options = DialogOptions(true);
        options->SetSMTPShowDialog(row.show);
        options->SetEMailSendOptions(row.send);
        SmtpProgressState().Recipient = 2;
        SmtpProgressState().Recipients = 3;
        ShowSMTPDialog(options.get());
        EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
        EXPECT_EQ(SmtpProgressState().Recipient, 0) << "the state is cleared";
        EXPECT_EQ(SmtpProgressState().Recipients, 0);
        PumpFor(300);
        EXPECT_EQ(FindDialog("SMTP."), nullptr);
        EXPECT_EQ(FindDialog(""), nullptr);
    }
}

TEST(ReporterProgress, TheWaitEndsWithTheDialogsThread) {
    // The probe's dialog cannot be made: its thread ends at once, and the
    // wait for the focus with it, long before its limit of 5 seconds. The
    // probe waits ten times: 50 seconds when each wait runs to its limit,
    // a small part of that when each ends with its thread.
    char folder[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    AnsiString command = "\"" + ExtractFilePath(folder) + "crashreport_look_nodialogs_probe.exe\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    const DWORD ended = WaitForSingleObject(process.hProcess, 120000);
    if (ended != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    DWORD waited = 0;
    GetExitCodeProcess(process.hProcess, &waited);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(ended, WAIT_OBJECT_0);
    EXPECT_NE(waited, 100000u) << "a dialog showed";
    EXPECT_LT(waited, 25000u) << "milliseconds waited in all";
    std::printf("[ figure ] ten waits for a dialog that cannot be made: %lu ms\n",
                static_cast<unsigned long>(waited));
}

namespace {

// A thread start held back, as on a desktop too busy to show the dialog in
// time: the next thread that starts waits before it runs until the test
// lets it go, however long the test takes to get there.
std::atomic<bool> holdNextThread{false};
std::atomic<DWORD> heldThread{0};
HANDLE releaseHeldThread = nullptr;

// Longer than any wait of the test: the held thread is let go in the end
// whatever happens.
const DWORD HoldLimitMs = 60000;
// Far beyond the dialog's own limit of 5 seconds, on any load.
const DWORD LateDialogLimitMs = 30000;

void NTAPI HoldThreadStart(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH || !holdNextThread.exchange(false)) return;
    heldThread = GetCurrentThreadId();
    WaitForSingleObject(releaseHeldThread, HoldLimitMs);
}

}  // namespace

// Called for every thread that starts, before its own code (the program's
// thread-local-storage callbacks).
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK holdThreadStartCallback =
    HoldThreadStart;

namespace {

// Shows the progress dialog while the next thread's start is held, and
// tells how long the call waited once it returns.
std::atomic<DWORD> lateWaited{0};
std::atomic<bool> lateReturned{false};
DWORD WINAPI ShowLateDialog(void* options) {
    holdNextThread = true;
    const DWORD start = GetTickCount();
    ShowSMTPDialog(static_cast<const TTavrinModuleOptions*>(options));
    lateWaited = GetTickCount() - start;
    lateReturned = true;
    return 0;
}

}  // namespace

TEST(ReporterProgress, ADialogLateForTheWaitEndsAtOnce) {
    TEndDialogsOnExit endDialogs;
    auto options = DialogOptions(true);
    TKernelHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release);
    releaseHeldThread = release.Get();
    heldThread = 0;
    lateWaited = 0;
    lateReturned = false;
    // The dialog's thread stays held until the call has returned: a wait
    // that does not give up at its limit does not return here. (The
    // caller's thread cannot end while the other is held in its start.)
    TKernelHandle caller(CreateThread(nullptr, 0, ShowLateDialog, options.get(), 0, nullptr));
    ASSERT_TRUE(caller);
    const bool returned = PumpPollUntil([] { return lateReturned.load(); }, LateDialogLimitMs);
    holdNextThread = false;
    SetEvent(release.Get());
    // Either way the call ends once the thread goes on.
    EXPECT_EQ(WaitForSingleObject(caller.Get(), HoldLimitMs), WAIT_OBJECT_0);
    ASSERT_TRUE(returned) << "the wait did not give up while the dialog's thread was held";
    ASSERT_NE(heldThread.load(), 0u) << "no thread was held back";
    // The wait gave up after its 5 seconds, with no dialog.
    EXPECT_GE(lateWaited.load(), 4900u);
    EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
    // The dialog then starts, finds the wait over and ends, and its thread
    // with it.
    TKernelHandle thread(OpenThread(SYNCHRONIZE, FALSE, heldThread));
    ASSERT_TRUE(thread);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), LateDialogLimitMs), WAIT_OBJECT_0);
    EXPECT_EQ(SmtpProgressState().Dialog, nullptr);
    releaseHeldThread = nullptr;
}
