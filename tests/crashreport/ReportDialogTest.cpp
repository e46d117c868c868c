// The report dialog under the display: its states, its four pages, its
// geometry file, the source-position mailslot, closing and the reopening
// after a vetoed termination, the choices handed to the pipeline, the
// handles it keeps, and the message box of a program without its templates.
// Each test raises a report on a thread of its own, finds the worker's
// dialog, drives it with mouse and key messages, and closes it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "crashreport/ReportDialog.h"
#include "crashreport/DialogGeometry.h"
#include "crashreport/DialogLook.h"
#include "crashreport/ReportText.h"
#include "tests/crashreport/GeometryFile.h"
#include "tests/crashreport/ReporterFixture.h"
#include "tests/crashreport/ReporterTestSupport.h"
#include "tests/support/GdiSlots.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TopWindows.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"

namespace {

// The one time limit for this file: every poll on the dialog, and the wait in Finish for a report
// to end, gives up after 10 seconds.
const DWORD DialogLimitMs = 10000;

// --- Finding and driving the dialog ------------------------------------------------------------

// The shown report dialog of this process: a dialog with its tabs.
HWND FindReportDialog() {
    // A window of this process, of the standard dialog class "#32770", visible, and holding item
    // 1000 (the tab control). A plain message box has the same class but no such item, so it does
    // not match.
    return FindTopWindow([](HWND wnd) {
        return ProcessOfWindow(wnd) == GetCurrentProcessId() && ClassOfWindow(wnd) == "#32770" &&
               IsWindowVisible(wnd) && GetDlgItem(wnd, 1000) != nullptr;
    });
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// Asks for the length first and allows one more char for the terminator. A result of zero or less
// gives an empty string.
AnsiString TextOf(HWND wnd) {
    const int length = int(SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    // WM_GETTEXT returns the count copied without the terminator, so the string is cut to that
    // count and not to the buffer.
    const int n = int(SendMessageA(wnd, WM_GETTEXT, length + 1, LPARAM(&text[0])));
    return AnsiString(text.c_str(), n > 0 ? n : 0);
}

// The point 4,4 of the item's client area lies inside even a small check box, so the click reaches
// the control itself.
void ClickItem(HWND dialog, int id) { Click(Item(dialog, id), 4, 4); }

// An item's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(Item(dialog, id), &r);
    // A count of 2 converts both corners of the RECT, left/top and right/bottom, from screen
    // coordinates to the dialog's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The check-box area below the buttons, from where the OK button sits.
int CheckBoxArea(HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    // Measured from the top of OK: 32 pixels for OK's row, and the rest below it. For example,
    // with OK's top at 300 and the client bottom at 352, the area is 20 (one row of boxes); with a
    // bottom at 366 it is 34 (two rows).
    return client.bottom - ItemRect(dialog, 2).top - 32;
}

void Unfold(HWND dialog) {
    // Item 4 (Details) toggles the dialog between folded and unfolded. A second click folds it
    // again, and some tests rely on that.
    ClickItem(dialog, 4);
    EXPECT_TRUE(IsWindowVisible(Item(dialog, 1000))) << "Details unfolds the dialog";
}

void SelectTab(HWND dialog, int index) {
    HWND tabs = Item(dialog, 1000);
    RECT r{};
    // TCM_GETITEMRECT gives the tab's rectangle in the tab control's client coordinates, which is
    // what Click takes for that window.
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, index, LPARAM(&r)));
    // A real click in the tab's centre, as a user would make it. TCM_SETCURSEL would move the
    // selection without the change notifications the dialog reacts to.
    Click(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), index);
}

// The view (edit or list) of the page shown.
HWND PageView(HWND dialog) {
    // The page is a child dialog of the tab control. A page closes when another tab is chosen (see
    // the column-width test), so the first such child is the page shown.
    HWND page = FindWindowExA(Item(dialog, 1000), nullptr, "#32770", nullptr);
    // Item 103 of the page is its edit or list view. The result is null when no page exists yet.
    return page ? GetDlgItem(page, 103) : nullptr;
}

AnsiString PageHeading(HWND dialog) {
    HWND page = FindWindowExA(Item(dialog, 1000), nullptr, "#32770", nullptr);
    // Item 102 of the page holds its heading. Without a page the result is an empty string.
    return page ? TextOf(GetDlgItem(page, 102)) : AnsiString();
}

AnsiString Cell(HWND list, int row, int column) {
    // The buffer is zeroed, so a row or column that does not exist reads as an empty string.
    char text[4096] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // For LVM_GETITEMTEXTA the row goes in wParam, and iSubItem picks the column; column 0 is the
    // item itself.
    SendMessageA(list, LVM_GETITEMTEXTA, row, LPARAM(&item));
    return text;
}

int ImageOf(HWND list, int row) {
    LVITEMA item{};
    // Only the image index is asked for, of the item itself (iSubItem stays 0).
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
    return item.iImage;
}

int Rows(HWND list) { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// The window as the screen shows it, caption and frame included.
void SaveDialogPicture(HWND dialog, const AnsiString& name) {
    // A full repaint, frame and children included, before capture. The picture is taken from the
    // screen's DC, so it holds what the screen shows at the window's rectangle.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    WaitUntilPainted(dialog);
    RECT r;
    GetWindowRect(dialog, &r);
    HDC screen = GetDC(nullptr);
    // The window rectangle is in screen coordinates, which is what a capture of the whole screen's
    // DC needs.
    TPixelImage image = CaptureDC(screen, TRect(r));
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(SavePng(image, ScreenshotPath(name)));
}

// The dialog lives in the report's worker thread: waits for it are polled,
// with the dialog's own limit.
bool Await(const std::function<bool()>& done, DWORD limitMs = DialogLimitMs,
           const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    // The caller's file and line, filled in as default arguments at the call site, are handed on
    // with the predicate and the limit.
    return PumpPollUntil(done, limitMs, file, line);
}

DWORD WINAPI RaiseReport(void* exception) {
    // The argument is the exception owned by TShownReport. The report runs entirely in this
    // thread, and ExceptionManager's result becomes the thread's exit code.
    return ExceptionManager(static_cast<Exception*>(exception), 0, rtUnknown);
}

// One report on a thread of its own. Whatever the test does, the report
// ends before the object goes: a dialog left open is closed with OK.
class TShownReport {
public:
    explicit TShownReport(const AnsiString& message) : exception_(message) {
        // The thread gets the address of exception_, which is fully built by now. For that reason
        // the object can't be copied, and its destructor waits for the thread to end.
        thread_ = CreateThread(nullptr, 0, RaiseReport, &exception_, 0, nullptr);
        EXPECT_NE(thread_, nullptr);
    }
    // Runs Finish, so the exception the thread points at is not destroyed while the report may
    // still use it.
    ~TShownReport() { Finish(); }
    TShownReport(const TShownReport&) = delete;
    TShownReport& operator=(const TShownReport&) = delete;

    // The dialog, once shown (null, and a failure, when it does not come).
    HWND Dialog() {
        HWND dialog = nullptr;
        // The predicate stores each search's result, so dialog holds the found window when the
        // wait succeeds and stays null when the limit passes.
        Await([&] { return (dialog = FindReportDialog()) != nullptr; });
        // Clicks and pixel checks that follow meet a dialog that has been drawn.
        if (dialog) WaitUntilPainted(dialog);
        return dialog;
    }
    // Clicks OK and waits for the report to end.
    void PressOK(HWND dialog) {
        // Item 2 is OK.
        ClickItem(dialog, 2);
        EXPECT_TRUE(Finish()) << "the report did not end after OK";
    }
    // Waits for the report to end, closing dialogs left open; false when
    // it did not end within the limit.
    bool Finish() {
        // Once a call has run, thread_ is null. The destructor's call after PressOK therefore
        // returns at once with true.
        if (!thread_) return true;
        const DWORD start = GetTickCount();
        bool ended = false;
        // A wait of 0 only tests whether the thread has ended. The unsigned difference of
        // GetTickCount values stays correct across its wrap-around.
        while (!(ended = WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0) &&
               GetTickCount() - start < DialogLimitMs) {
            // Keeps this thread's messages moving between the checks, 20 ms at a time.
            PumpFor(20);
            // After half a second, any report dialog still shown is cancelled. The message is
            // posted, not sent, so this thread never blocks on the worker's window. Later rounds
            // close a dialog that reopens the same way.
            if (GetTickCount() - start > 500)
                if (HWND left = FindReportDialog()) PostMessageA(left, WM_COMMAND, IDCANCEL, 0);
        }
        // The handle is closed and cleared whether or not the thread ended in time. A thread still
        // running is left as it is.
        CloseHandle(thread_);
        thread_ = nullptr;
        return ended;
    }

private:
    // Declared before thread_, and its address is the thread's argument. It must live until the
    // thread has ended.
    EConvertError exception_;
    HANDLE thread_ = nullptr;
};

RECT WindowRectOf(HWND wnd) {
    // Zeroed, so a window that is gone gives an empty rectangle.
    RECT r{};
    GetWindowRect(wnd, &r);
    return r;
}

// Moves and sizes the dialog, and waits until it stands at the place asked
// and has painted there. The size is not waited for: the dialog may keep a
// least size of its own.
void PlaceDialog(HWND dialog, int left, int top, int width, int height) {
    // SWP_NOACTIVATE leaves activation as it is. Only the position is awaited below, because the
    // dialog may enforce a least size.
    SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(Await([&] {
        const RECT r = WindowRectOf(dialog);
        return r.left == left && r.top == top;
    }));
    WaitUntilPainted(dialog);
}

// Maximizes the dialog and waits until it is maximized, covers the work
// area and has painted so.
void MaximizeDialog(HWND dialog) {
    // Maximizes through WM_SYSCOMMAND, the same route the caption's button takes.
    SendMessageA(dialog, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(Await([&] {
        const RECT r = WindowRectOf(dialog);
        // A maximized window's frame reaches beyond the work area, so the check uses <= and >=
        // instead of equality.
        return IsZoomed(dialog) && r.left <= work.left && r.top <= work.top && r.right >= work.right &&
               r.bottom >= work.bottom;
    })) << "the dialog did not maximize";
    WaitUntilPainted(dialog);
}

// --- Recording what the dialog hands on ---------------------------------------------------------------

struct TMailSeen {
    // Mails counts the calls to the send step. Attach keeps the screenshot flag of the last call.
    int Mails = 0;
    bool Attach = false;
};
// A global, because the pipeline step is a plain function with no context. SetUp and each table
// row reset it.
TMailSeen mailSeen;
// Takes the place of the send step: it records the call and answers success, so nothing is sent.
bool SeeMail(const TReportInput&, const AnsiString&, bool attachScreenshot) {
    ++mailSeen.Mails;
    mailSeen.Attach = attachScreenshot;
    return true;
}

// A call stack that the test plants: entries of every detail in modules of
// every type.
std::vector<TTavrinDebugInfo> plantedStack;
void PlantedCallStack(TTavrinStackList* list, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t,
                      uint32_t) {
    // Ignores the thread and context arguments and appends a new copy of each planted entry to the
    // list, in the planted order.
    for (const TTavrinDebugInfo& d : plantedStack) list->Add(new TTavrinDebugInfo(d));
}

class DialogTest : public ReporterTest {
protected:
    void SetUp() override {
        // The real log body builder and the real dialog step are kept, and only the mail step
        // records. The options show the dialog, write no log file and use the look.
        ReporterTest::SetUp();
        ReportSteps.BuildLogBody = BuiltInReportSteps.BuildLogBody;
        ReportSteps.RunExceptionDialog = RunExceptionDialog;
        ReportSteps.SendReportMail = SeeMail;
        // Clears the records, so no test sees the mails or the stack of an earlier test.
        mailSeen = TMailSeen();
        plantedStack.clear();
        Options()->SetShowExceptionDialog(true);
        Options()->SetSaveLogFile(false);
        Options()->SetTavrinLogLook(true);
        // The count of reports is the process's: tests that want the
        // Terminate button set their own limit.
        Options()->SetErrorsNumberToShowTerminateBtn(1 << 30);
    }
    void TearDown() override {
        plantedStack.clear();
        ReporterTest::TearDown();
    }
    // The send and screenshot boxes shown.
    void Sending() {
        // The SMTP client option is enough to show the send box (see "sending without a
        // screenshot"). The screenshot option also shows the screenshot box and gives the 34-pixel
        // check-box area.
        Options()->SetEMailSendOptions(esoSMTPClient);
        Options()->SetAttachScreenshot(true);
    }
    // Reads and writes the keys of the dialog's geometry file (Width, Height, Left, Top,
    // WindowsState, Col…, ColMod…) through Get, Set and Remove.
    TGeometryFile geometry_;
};

}  // namespace

// --- The record for the plug-in, and the version text ------------------------------------------

TEST(SourcePositionRecord, HoldsTheUnitCutToFitItsZeroAndTheLine) {
    const struct {
        size_t length;
        size_t kept;
    } rows[] = {{0, 0}, {9, 9}, {2047, 2047}, {2048, 2047}, {3000, 2047}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        AnsiString unit(row.length, 'u');
        TSourcePosition record = MakeSourcePosition(unit, -17);
        // strnlen is bounded by the field's size, so a field filled without a terminator still
        // compares at its full length.
        EXPECT_EQ(std::string(record.UnitName, strnlen(record.UnitName, sizeof record.UnitName)),
                  std::string(row.kept, 'u'));
        // Every byte after the kept text is zero, not just the first one. The mailslot test reads
        // the same layout byte by byte.
        for (size_t i = row.kept; i < sizeof record.UnitName; ++i) ASSERT_EQ(record.UnitName[i], 0) << i;
        EXPECT_EQ(record.Line, -17);
    }
    // No mailslot: nothing happens.
    EXPECT_FALSE(SendToSourceViewer("TavrinLogNobodyReads", MakeSourcePosition("Unit.cpp", 1)));
}

TEST(ModuleVersionText, IsCutAfterItsSecondDot) {
    // Four- and three-part versions keep their first two parts followed by ".x". Two parts or
    // fewer, and the empty string, come back as they are.
    const char* const rows[][2] = {
        {"5.0.2195.6601", "5.0.x"}, {"1.2.3", "1.2.x"}, {"10.22", "10.22"}, {"7", "7"}, {"", ""}};
    for (const auto& row : rows) EXPECT_EQ(ShortModuleVersion(row[0]), row[1]) << row[0];
}

TEST(DialogPictures, AreTwentyFourBitBitmapsOfTheirSizes) {
    const struct {
        const char* name;
        int size;
    } rows[] = {{"DLL", 16}, {"BPL", 16}, {"VCL", 16}, {"PAS", 16}, {"MONITOR", 32}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TGdiObject<HBITMAP> picture(HBITMAP(
            LoadImageA(GetModuleHandleA(nullptr), row.name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        ASSERT_TRUE(picture);
        BITMAP info{};
        GetObjectA(picture.Get(), sizeof info, &info);
        EXPECT_EQ(info.bmWidth, row.size);
        EXPECT_EQ(info.bmHeight, row.size);
        EXPECT_EQ(info.bmBitsPixel, 24);
    }
}

// --- States ---------------------------------------------------------------------------------------------

TEST_F(DialogTest, StatesFollowTheOptionsTheReportAndTheCount) {
    // area is the expected CheckBoxArea: 34 when the screenshot box adds a second row of boxes, 20
    // otherwise.
    struct TRow {
        const char* name;
        std::function<void()> arrange;
        bool terminateShown;
        const char* terminateCaption;
        bool sendShown, screenshotShown;
        int area;
    };
    const TRow rows[] = {
        {"no sending", [] {}, false, "&Restart", false, false, 20},
        {"sending with a screenshot", [this] { Sending(); }, false, "&Restart", true, true, 34},
        {"sending without a screenshot", [this] { Options()->SetEMailSendOptions(esoSMTPClient); }, false,
         "&Restart", true, false, 20},
        {"a duplicate",
         [this] {
             Sending();
             Options()->SetLogOptions({loNoDuplicateErrors});
             // Marks this report as a duplicate. With loNoDuplicateErrors set, the send and
             // screenshot boxes stay hidden even though Sending asked for them.
             Recording().Duplicate = true;
         },
         false, "&Restart", false, false, 20},
        {"the count above the limit, tbTerminate",
         [this] {
             // A limit equal to the count so far: the report raised next brings the count above
             // it.
             Options()->SetErrorsNumberToShowTerminateBtn(ReportCount());
             Options()->SetTerminateBtnOperation(tbTerminate);
         },
         true, "&Terminate", false, false, 20},
        {"the count above the limit, tbRestart",
         [this] { Options()->SetErrorsNumberToShowTerminateBtn(ReportCount()); }, true, "&Restart", false,
         false, 20},
        {"the button switched off",
         [this] {
             // A limit of -1 alone shows the button (the vetoed-termination test relies on that).
             // Here only the switched-off option hides it.
             Options()->SetErrorsNumberToShowTerminateBtn(-1);
             Options()->SetShowTerminateBtn(false);
         },
         false, "&Restart", false, false, 20},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh fixture, the base TearDown followed by this fixture's
        // SetUp. Options changed by the row before do not carry over.
        ReporterTest::TearDown();
        SetUp();
        row.arrange();
        TShownReport report("A state of the dialog");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(IsWindowVisible(Item(dialog, 3)) != 0, row.terminateShown);
        // The caption is checked even when the button is hidden. It follows the Terminate button
        // operation: tbTerminate gives "&Terminate", and the default gives "&Restart".
        EXPECT_EQ(TextOf(Item(dialog, 3)), row.terminateCaption);
        EXPECT_EQ(IsWindowVisible(Item(dialog, 3000)) != 0, row.sendShown);
        EXPECT_EQ(IsWindowVisible(Item(dialog, 4000)) != 0, row.screenshotShown);
        // Item 5000, the copy box, is shown in every state.
        EXPECT_TRUE(IsWindowVisible(Item(dialog, 5000)));
        EXPECT_FALSE(IsWindowVisible(Item(dialog, 1000))) << "folded at start";
        EXPECT_EQ(CheckBoxArea(dialog), row.area);
        // The buttons' row: Terminate at the left, OK centred, Details at
        // the right, all as wide; the boxes below it.
        RECT client;
        GetClientRect(dialog, &client);
        const RECT ok = ItemRect(dialog, 2), kill = ItemRect(dialog, 3), details = ItemRect(dialog, 4);
        EXPECT_EQ(kill.left, 5);
        EXPECT_EQ(details.right, client.right - 5);
        // OK sits centred by integer division. For example, a client 400 wide and OK 75 wide give
        // a left of 162.
        EXPECT_EQ(ok.left, (client.right - (ok.right - ok.left)) / 2);
        EXPECT_GE(ok.right - ok.left, 75);
        EXPECT_EQ(ok.right - ok.left, details.right - details.left);
        EXPECT_EQ(ok.bottom - ok.top, 25);
        // The send and copy boxes share the first row, 34 pixels below OK's top; the screenshot
        // box sits 16 pixels lower, in the second row.
        EXPECT_EQ(ItemRect(dialog, 3000).top, ok.top + 34);
        EXPECT_EQ(ItemRect(dialog, 5000).top, ok.top + 34);
        EXPECT_EQ(ItemRect(dialog, 4000).top, ok.top + 50);
        // The dialog adds a period to the message, and its caption is "Error.".
        EXPECT_EQ(TextOf(Item(dialog, 101)), "A state of the dialog.");
        EXPECT_EQ(TextOf(dialog), "Error.");
        report.PressOK(dialog);
    }
}

TEST_F(DialogTest, TheFourthReportShowsTheTerminateButton) {
    // The count is the process's: the limit is set so that the next four
    // reports are the first to fourth of the run with the default of 3.
    Options()->SetErrorsNumberToShowTerminateBtn(ReportCount() + 3);
    for (int report = 1; report <= 4; ++report) {
        SCOPED_TRACE(report);
        TShownReport shown("Report " + IntToStr(report));
        HWND dialog = shown.Dialog();
        ASSERT_NE(dialog, nullptr);
        // Only the fourth report brings the count above the limit, so only it shows item 3.
        EXPECT_EQ(IsWindowVisible(Item(dialog, 3)) != 0, report == 4);
        if (report == 4) SaveDialogPicture(dialog, "crash-dialog-restart.png");
        shown.PressOK(dialog);
    }
}

TEST_F(DialogTest, UntickingSendDisablesTheScreenshotBox) {
    Sending();
    TShownReport report("Send and screenshot");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    SaveDialogPicture(dialog, "crash-dialog-folded.png");
    // The monitor at 8,8 without its background colour: the case's grey
    // shows, the magenta around it does not.
    TPixelImage pixels = CaptureWindow(dialog);
    const TRect monitor(8, 8, 40, 40);
    // At least 150 of the 1024 pixels of the 32 by 32 square at 8,8 must show the case's grey.
    EXPECT_GT(CountColor(pixels, monitor, TColor(RGB(196, 198, 204))), 150);
    EXPECT_EQ(CountColor(pixels, monitor, TColor(RGB(255, 0, 255))), 0);
    EXPECT_TRUE(IsWindowEnabled(Item(dialog, 4000)));
    // Unticking the send box disables the screenshot box, and ticking it again enables it.
    ClickItem(dialog, 3000);
    EXPECT_FALSE(IsWindowEnabled(Item(dialog, 4000)));
    ClickItem(dialog, 3000);
    EXPECT_TRUE(IsWindowEnabled(Item(dialog, 4000)));
    report.PressOK(dialog);
}

TEST_F(DialogTest, TheFoldedWindowIsAtLeast250WideAndWithinTheWorkArea) {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    AnsiString tall;
    // 200 lines make a message far taller than the screen. The test expects the window to keep
    // within the work area anyway.
    for (int i = 0; i < 200; ++i) tall += "Line " + IntToStr(i) + " of a long message\r\n";
    const struct {
        const char* name;
        AnsiString message;
    } rows[] = {{"short", "x"}, {"200 lines", tall}};
    // Short check-box texts, so that only the message sets the width.
    Options()->SetCustomizedTexts(mtDialog_EmailMessage, "a");
    Options()->SetCustomizedTexts(mtDialog_CopyMessage, "b");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TShownReport report(row.message);
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        const RECT r = WindowRectOf(dialog);
        // At least 250 wide even for the one-char message "x".
        EXPECT_GE(r.right - r.left, 250);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.bottom, work.bottom);
        // The buttons stay inside the window, below the message.
        const RECT ok = ItemRect(dialog, 2), message = ItemRect(dialog, 101);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_LE(ok.bottom, client.bottom);
        EXPECT_LE(message.bottom, ok.top);
        report.PressOK(dialog);
    }
}

// --- Pages -------------------------------------------------------------------------------------------------

TEST_F(DialogTest, TheGeneralAndCpuPagesShowTheirTextsBlackOnWhite) {
    Sending();
    TShownReport report("Pages");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    const struct {
        int tab;
        const char* heading;
        AnsiString TReportTexts::*text;
        const char* picture;
    } rows[] = {{0, "General Information", &TReportTexts::HeaderText, "crash-dialog-general.png"},
                {3, "CPU Information", &TReportTexts::CPUText, "crash-dialog-cpu.png"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.heading);
        SelectTab(dialog, row.tab);
        HWND edit = PageView(dialog);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(PageHeading(dialog), row.heading);
        // The texts of the report now shown, read through the pointer to member.
        const AnsiString expected = CurrentReportTexts().*row.text;
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(TextOf(edit), expected);
        // The edit uses the dialog's fixed font, the same object DialogFixedFont returns.
        EXPECT_EQ(HFONT(SendMessageA(edit, WM_GETFONT, 0, 0)), DialogFixedFont());
        // Black text on white: the edit's pixels are white and black only
        // (the font may smooth its edges) and hold both.
        SaveDialogPicture(dialog, row.picture);
        TPixelImage pixels = CaptureWindow(edit);
        const TRect all(0, 0, pixels.Width, pixels.Height);
        const int white = CountColor(pixels, all, clWhite), black = CountColor(pixels, all, clBlack, 80);
        // White must cover more than half the edit, and black more than 20 pixels, so the check
        // holds for any length of text.
        EXPECT_GT(white, pixels.Width * pixels.Height / 2);
        EXPECT_GT(black, 20);
    }
    report.PressOK(dialog);
}

TEST_F(DialogTest, TheCallStackPageListsTheFilteredEntriesWithTheirImages) {
    TTavrinModulesList* modules = TavrinModulesList();
    ASSERT_NE(modules, nullptr);
    // Fills the modules list, so the program's own module is found and typed as the main module.
    BuildModulesList();
    TTavrinModuleInfo* program = GetModuleInfo(GetModuleHandleA(nullptr));
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->ModuleType, mtMainModule);
    // Records of this test for the other types (not in the list).
    TTavrinModuleInfo package, library, unknown;
    package.FileName = "C:\\pkg\\runtime.bpl";
    package.ModuleType = mtRuntimePackage;
    library.FileName = "C:\\windows\\system32\\user32.dll";
    library.ModuleType = mtOSLibrary;
    unknown.FileName = "C:\\odd\\odd.dll";
    unknown.ModuleType = mtUnknown;
    // Builds one stack entry from its debug detail, module, address, unit, procedure and line.
    auto entry = [](TTavrinDebugDetail detail, TTavrinModuleInfo* module, uint32_t address, const char* unit,
                    const char* procedure, int line) {
        TTavrinDebugInfo d;
        d.DebugDetail = detail;
        d.ModuleInfo = module;
        d.Address = address;
        d.UnitName = unit;
        d.ProcedureName = procedure;
        d.LineNumber = line;
        return d;
    };
    // The expected table below follows the filter: entries with no detail or module detail only
    // give no row, and neither does a unit-and-procedure entry of the main module. Every other
    // entry gives a row, in the planted order.
    plantedStack = {
        entry(ddSourceCode, program, 0x00401234, "Tuner.cpp", "Run", 42),
        entry(ddUnitAndProcedure, program, 0x00401300, "Tuner.cpp", "Hidden", 0),  // main module: no row
        entry(ddProcedure, program, 0x00401400, "", "Exported", 0),
        entry(ddUnitAndProcedure, &package, 0x40001000, "Classes", "TList.Get", 0),
        entry(ddNone, &library, 0x70001000, "", "", 0),    // no row
        entry(ddModule, &library, 0x70002000, "", "", 0),  // no row
        entry(ddProcedure, &library, 0x70003000, "", "SendMessageA", 0),
        entry(ddUnitAndProcedure, &unknown, 0x60001000, "Odd", "Odd", 0),
        entry(ddSourceCode, &package, 0x40002000, "Panels.pas", "TForm.Show", 7),
    };
    // The stack builder is replaced, so the report's call stack holds the planted entries first.
    ReportSteps.BuildCallStack = PlantedCallStack;
    Sending();
    TShownReport report("Call stack rows");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    SelectTab(dialog, 1);
    HWND list = PageView(dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(PageHeading(dialog), "Call Stack Information");
    const struct {
        const char* address;
        const char* module;
        const char* unit;
        const char* procedure;
        const char* line;
        int image;
    } expected[] = {
        {"00401234", "", "Tuner.cpp", "Run", "42", 3},
        {"00401400", "", "", "Exported", "", 2},
        {"40001000", "runtime.bpl", "Classes", "TList.Get", "", 1},
        {"70003000", "user32.dll", "", "SendMessageA", "", 0},
        {"60001000", "odd.dll", "Odd", "Odd", "", 0},
        {"40002000", "runtime.bpl", "Panels.pas", "TForm.Show", "7", 3},
    };
    const AnsiString programName = ExtractFileName(program->FileName);
    // The raising thread's creator adds its own rows after the report's.
    ASSERT_GE(Rows(list), int(std::size(expected)));
    // The filtered addresses must be absent from all rows, the creator's rows included.
    for (int i = 0; i < Rows(list); ++i) {
        const AnsiString address = Cell(list, i, 0);
        EXPECT_TRUE(address != "00401300" && address != "70001000" && address != "70002000") << address;
    }
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Cell(list, i, 0), expected[i].address);
        // An empty module in the table stands for the program's own file name, which depends on
        // where the test runs.
        EXPECT_EQ(Cell(list, i, 1), *expected[i].module ? AnsiString(expected[i].module) : programName);
        EXPECT_EQ(Cell(list, i, 2), expected[i].unit);
        // Column 3 is not checked here; column 4 holds the procedure and column 5 the line.
        EXPECT_EQ(Cell(list, i, 4), expected[i].procedure);
        EXPECT_EQ(Cell(list, i, 5), expected[i].line);
        EXPECT_EQ(ImageOf(list, i), expected[i].image);
    }
    EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT,
              LVS_EX_FULLROWSELECT);
    EXPECT_EQ(COLORREF(SendMessageA(list, LVM_GETBKCOLOR, 0, 0)), RGB(255, 255, 255));
    EXPECT_EQ(COLORREF(SendMessageA(list, LVM_GETTEXTCOLOR, 0, 0)), RGB(0, 0, 0));
    // The images are the dialog's four pictures.
    HIMAGELIST images = HIMAGELIST(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    // One image for each of the four 16-pixel pictures.
    EXPECT_EQ(ImageList_GetImageCount(images), 4);
    SaveDialogPicture(dialog, "crash-dialog-callstack.png");
    report.PressOK(dialog);
}

TEST_F(DialogTest, TheModulesPageShowsShortVersionsAndKilobytes) {
    Sending();
    TShownReport report("Modules rows");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    SelectTab(dialog, 2);
    HWND list = PageView(dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(PageHeading(dialog), "Modules Information");
    TTavrinModulesList* modules = TavrinModulesList();
    // One row for each entry of the modules list, in the list's order.
    ASSERT_EQ(Rows(list), modules->Count());
    int versioned = 0;
    for (int i = 0; i < modules->Count(); ++i) {
        const TTavrinModuleInfo* m = modules->GetItem(i);
        SCOPED_TRACE(m->FileName);
        // The handle as 8 hex digits, cut to 32 bits.
        EXPECT_EQ(Cell(list, i, 0), IntToHex(unsigned(uintptr_t(m->Handle)), 8));
        EXPECT_EQ(Cell(list, i, 1), ExtractFileName(m->FileName));
        // a.b.c.d shows as a.b.x.
        unsigned a = 0, b = 0, c = 0, d = 0;
        // Only versions of exactly four numeric parts are compared. versioned makes sure at least
        // one row was checked at all.
        if (std::sscanf(m->Version.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
            EXPECT_EQ(Cell(list, i, 3), IntToStr(int(a)) + "." + IntToStr(int(b)) + ".x");
            ++versioned;
        }
        // Kilobytes rounded half up. For example, 1536 bytes give 1.5 + 0.5, so "2 Kb", while 1535
        // bytes give "1 Kb".
        EXPECT_EQ(Cell(list, i, 4), IntToStr(int((double(uint32_t(m->Size)) / 1024) + 0.5)) + " Kb");
        const AnsiString extension = UpperCase(ExtractFileExt(m->FileName));
        // Files ending in .EXE get image 2, and every other module gets image 0.
        EXPECT_EQ(ImageOf(list, i), extension == ".EXE" ? 2 : 0);
    }
    EXPECT_GT(versioned, 0) << "no module with a four-part version to check";
    EXPECT_EQ(Cell(list, 0, 0), "00400000") << "the program comes first";
    SaveDialogPicture(dialog, "crash-dialog-modules.png");
    report.PressOK(dialog);
}

// --- Geometry
// -------------------------------------------------------------------------------------------------

TEST_F(DialogTest, TheDefaultGeometryCentresAStandardSize) {
    // The default size is 640 by 385, plus the check-box area, centred on the screen (not the work
    // area) by integer division. For example, a 1024 by 768 screen gives a left of 192 and a top
    // of (768 - 419) / 2 = 174.
    Sending();  // the 34-pixel area
    TShownReport report("Defaults");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const RECT r = WindowRectOf(dialog);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 385 + 34);
    EXPECT_EQ(r.left, (sw - 640) / 2);
    EXPECT_EQ(r.top, (sh - (385 + 34)) / 2);
    EXPECT_EQ(CheckBoxArea(dialog), 34);
    // OK writes the geometry. The stored height leaves out the 34-pixel area, and WindowsState "1"
    // is the state stored for a dialog that is not maximized.
    report.PressOK(dialog);
    EXPECT_EQ(geometry_.Get("Width"), "640");
    EXPECT_EQ(geometry_.Get("Height"), "385");
    EXPECT_EQ(geometry_.Get("Left"), IntToStr((sw - 640) / 2));
    EXPECT_EQ(geometry_.Get("Top"), IntToStr((sh - (385 + 34)) / 2));
    EXPECT_EQ(geometry_.Get("WindowsState"), "1");
}

TEST_F(DialogTest, AMovedAndResizedDialogComesBackAsItWasLeft) {
    Sending();
    {
        TShownReport report("Moved");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        Unfold(dialog);
        PlaceDialog(dialog, 37, 41, 700, 450);
        report.PressOK(dialog);
    }
    // 450 minus the 34-pixel area gives 416.
    EXPECT_EQ(geometry_.Get("Height"), "416") << "without the check-box area";
    TShownReport report("Back");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    const RECT r = WindowRectOf(dialog);
    EXPECT_EQ(r.left, 37);
    EXPECT_EQ(r.top, 41);
    EXPECT_EQ(r.right - r.left, 700);
    EXPECT_EQ(r.bottom - r.top, 450);
    // The layout follows the size.
    const RECT tabs = ItemRect(dialog, 1000);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(tabs.right - tabs.left, client.right - 8);
    // The tab control fills the client width less 8, and the height less 90 and the check-box
    // area.
    EXPECT_EQ(tabs.bottom - tabs.top, client.bottom - 90 - 34);
    // Folding saves as well.
    PlaceDialog(dialog, 50, 60, 660, 400);
    // Folding writes the geometry at once, before OK, as the checks that follow show.
    ClickItem(dialog, 4);
    EXPECT_EQ(geometry_.Get("Left"), "50");
    EXPECT_EQ(geometry_.Get("Width"), "660");
    report.PressOK(dialog);
}

TEST_F(DialogTest, AMaximizedDialogStoresOnlyItsState) {
    // Stored values set beforehand, to show that maximizing does not overwrite them.
    geometry_.Set("Width", "610");
    geometry_.Set("Height", "380");
    geometry_.Set("Left", "11");
    geometry_.Set("Top", "12");
    {
        TShownReport report("Maximized");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        Unfold(dialog);
        // Moved and resized first: the maximized dialog keeps the size
        // stored before.
        PlaceDialog(dialog, 100, 90, 650, 430);
        MaximizeDialog(dialog);
        report.PressOK(dialog);
    }
    // "3" marks the maximized state, and the four stored values stay as they were set.
    EXPECT_EQ(geometry_.Get("WindowsState"), "3");
    EXPECT_EQ(geometry_.Get("Width"), "610");
    EXPECT_EQ(geometry_.Get("Height"), "380");
    EXPECT_EQ(geometry_.Get("Left"), "11");
    EXPECT_EQ(geometry_.Get("Top"), "12");
    // And the next unfolding is maximized.
    TShownReport report("Maximized again");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    // The stored state applies when the dialog unfolds again.
    EXPECT_TRUE(IsZoomed(dialog));
    report.PressOK(dialog);
}

TEST_F(DialogTest, StoredValuesAreKeptOnTheScreen) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const struct {
        const char* name;
        const char *left, *top, *width;
        int expectLeft, expectTop, expectWidth;
    } rows[] = {
        {"the bottom below the screen is pulled up", "10", "", "640", 10, sh - (385 + 34), 640},
        {"the right edge beyond the screen is pulled in", "", "10", "640", sw - 640, 10, 640},
        {"negative values become 0", "-50", "-20", "640", 0, 0, 640},
        {"Width=abc gives 640", "10", "10", "abc", 10, 10, 640},
        {"Width=640.5 gives 640", "10", "10", "640.5", 10, 10, 640},
        {"a good width is taken", "10", "10", "600", 10, 10, 600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        geometry_.Remove();
        // An empty left or top in the table means the screen's size less 100, far enough in that a
        // 640-wide or 419-high dialog would spill off the screen.
        geometry_.Set("Left", *row.left ? AnsiString(row.left) : IntToStr(sw - 100));
        geometry_.Set("Top", *row.top ? AnsiString(row.top) : IntToStr(sh - 100));
        // Values that are not whole numbers, such as "abc" or "640.5", fall back to the default of
        // 640.
        geometry_.Set("Width", row.width);
        // Set in every row, so the expected pulled-up top, sh - (385 + 34), includes the 34-pixel
        // area.
        Sending();
        TShownReport report("Kept on the screen");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        Unfold(dialog);
        const RECT r = WindowRectOf(dialog);
        EXPECT_EQ(r.left, row.expectLeft);
        EXPECT_EQ(r.top, row.expectTop);
        EXPECT_EQ(r.right - r.left, row.expectWidth);
        report.PressOK(dialog);
    }
}

// The unfolded window lies on the screen, no larger than the work area,
// and shows OK and Details whole, side by side.
void ExpectUsable(HWND dialog) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Starts as the whole screen, so a failing SystemParametersInfoA still leaves bounds to check
    // against.
    RECT work{0, 0, sw, sh};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = WindowRectOf(dialog);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, sw);
    EXPECT_LE(r.bottom, sh);
    EXPECT_LE(r.right - r.left, work.right - work.left);
    EXPECT_LE(r.bottom - r.top, work.bottom - work.top);
    RECT client;
    GetClientRect(dialog, &client);
    const RECT ok = ItemRect(dialog, 2), details = ItemRect(dialog, 4);
    for (const RECT& button : {ok, details}) {
        EXPECT_GE(button.left, 0);
        // Both buttons lie at least 52 pixels down the client area, below the message.
        EXPECT_GE(button.top, 52) << "below the message";
        EXPECT_LE(button.right, client.right);
        EXPECT_LE(button.bottom, client.bottom);
    }
    // OK lies wholly to the left of Details, with no overlap.
    EXPECT_LE(ok.right, details.left);
}

TEST_F(DialogTest, ExtremeStoredValuesGiveAUsableWindow) {
    const struct {
        const char *name, *value;
    } rows[] = {
        {"the largest numbers", "2147483647"},
        {"zero", "0"},
        {"the smallest numbers", "-2147483648"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        geometry_.Remove();
        // All four keys take the same value. The dialog is expected to turn the largest, zero and
        // the smallest 32-bit values into a window that can still be used.
        for (const char* key : {"Width", "Height", "Left", "Top"}) geometry_.Set(key, row.value);
        Sending();
        TShownReport report("Extreme geometry");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        Unfold(dialog);
        ExpectUsable(dialog);
        report.PressOK(dialog);
    }
}

TEST_F(DialogTest, AShrunkDialogStoresASizeThatShowsItsButtons) {
    Sending();
    {
        TShownReport report("Shrunk");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        Unfold(dialog);
        // Asks for 20 by 10, far below what the dialog allows.
        PlaceDialog(dialog, 30, 30, 20, 10);
        report.PressOK(dialog);
    }
    EXPECT_GT(StrToIntDef(geometry_.Get("Height"), 0), 90) << geometry_.Get("Height");
    // At least 3 * 75 + 20 = 245 wide, the width of three 75-pixel buttons and 20 more. The stored
    // height must be more than 90.
    EXPECT_GE(StrToIntDef(geometry_.Get("Width"), 0), 3 * 75 + 20) << geometry_.Get("Width");
    TShownReport report("Shown again");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    ExpectUsable(dialog);
    report.PressOK(dialog);
}

TEST_F(DialogTest, ColumnWidthsAreStoredWhenAPageClosesAndReadBack) {
    // The dialog unfolds on the call-stack page, so PageView gives its list at once.
    Options()->SetForegroundTab(ftCallStack);
    {
        TShownReport report("Columns");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        Unfold(dialog);
        HWND list = PageView(dialog);
        ASSERT_NE(list, nullptr);
        // The call-stack page's defaults are 80 for Col0 and 48 for Col5.
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 80) << "Col0's default";
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 5, 0), 48) << "Col5's default";
        SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, 91);
        SendMessageA(list, LVM_SETCOLUMNWIDTH, 5, 57);
        // Leaving the page closes it, and closing writes its column widths.
        SelectTab(dialog, 2);  // the call-stack page closes
        EXPECT_EQ(geometry_.Get("Col0"), "91");
        EXPECT_EQ(geometry_.Get("Col5"), "57");
        EXPECT_EQ(geometry_.Get("ColMod0"), "<none>");
        list = PageView(dialog);
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 5, 0), 150) << "ColMod5's default";
        SendMessageA(list, LVM_SETCOLUMNWIDTH, 5, 163);
        // The modules page closes with the dialog, which writes ColMod5.
        report.PressOK(dialog);  // the modules page closes with the dialog
        EXPECT_EQ(geometry_.Get("ColMod5"), "163");
    }
    TShownReport report("Columns again");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    // The stored widths are read back when each page opens.
    EXPECT_EQ(SendMessageA(PageView(dialog), LVM_GETCOLUMNWIDTH, 0, 0), 91);
    SelectTab(dialog, 2);
    EXPECT_EQ(SendMessageA(PageView(dialog), LVM_GETCOLUMNWIDTH, 5, 0), 163);
    report.PressOK(dialog);
}

// --- The mailslot
// ------------------------------------------------------------------------------------------------

TEST_F(DialogTest, ActivatingACallStackRowSendsItsUnitAndLine) {
    // Made before the report, so the dialog's writes have a reader. A maximum size of 0 takes
    // messages of any size, and a timeout of 0 lets ReadFile and GetMailslotInfo return at once.
    TKernelHandle slot(CreateMailslotA("\\\\.\\mailslot\\TavrinLog", 0, 0, nullptr));
    ASSERT_TRUE(slot) << GetLastError();
    BuildModulesList();
    TTavrinModuleInfo* program = GetModuleInfo(GetModuleHandleA(nullptr));
    TTavrinDebugInfo withLine, withoutLine;
    withLine.DebugDetail = ddSourceCode;
    withLine.ModuleInfo = program;
    withLine.UnitName = "TunerForm.cpp";
    withLine.ProcedureName = "Paint";
    withLine.LineNumber = 1234;
    withoutLine.DebugDetail = ddProcedure;
    withoutLine.ModuleInfo = program;
    withoutLine.ProcedureName = "Exported";
    plantedStack = {withLine, withoutLine};
    ReportSteps.BuildCallStack = PlantedCallStack;
    Options()->SetForegroundTab(ftCallStack);
    TShownReport report("Mailslot");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    HWND list = PageView(dialog);
    ASSERT_GE(Rows(list), 2);  // then the creator's rows
    ASSERT_EQ(Cell(list, 0, 2), "TunerForm.cpp");
    ASSERT_EQ(Cell(list, 1, 4), "Exported");
    auto doubleClick = [&](int row) {
        RECT r{};
        // LVM_GETITEMRECT takes the kind of rectangle in left; LVIR_BOUNDS asks for the whole row.
        r.left = LVIR_BOUNDS;
        SendMessageA(list, LVM_GETITEMRECT, row, LPARAM(&r));
        // 20 pixels into the row, at its vertical centre.
        const int x = r.left + 20, y = (r.top + r.bottom) / 2;
        // The full down, up, double-click and up sequence that the system delivers for a double
        // click.
        SendMouse(list, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        SendMouse(list, WM_LBUTTONUP, x, y);
        SendMouse(list, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
        SendMouse(list, WM_LBUTTONUP, x, y);
    };
    auto waiting = [&] {
        DWORD next = 0, count = 0;
        GetMailslotInfo(slot.Get(), nullptr, &next, &count, nullptr);
        // When the slot is empty the next size is MAILSLOT_NO_MESSAGE, and the count is then
        // reported as 0.
        return next == MAILSLOT_NO_MESSAGE ? 0u : count;
    };
    // The row without a line first: whatever it sent would come before the
    // record of the row with a line.
    doubleClick(1);
    doubleClick(0);
    // Waits for the record sent for row 0, which comes after anything row 1 could have sent.
    ASSERT_TRUE(Await([&] { return waiting() > 0; }));
    std::vector<char> record(4096);
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(slot.Get(), record.data(), DWORD(record.size()), &read, nullptr));
    // A 2048-byte unit field followed by a 4-byte line gives 2052 bytes.
    ASSERT_EQ(read, 2052u);
    EXPECT_STREQ(record.data(), "TunerForm.cpp");
    // The field is zero from the end of the name up to byte 2048.
    for (size_t i = strlen("TunerForm.cpp"); i < 2048; ++i) ASSERT_EQ(record[i], 0) << i;
    int32_t line = 0;
    // The line is copied into an int32_t so the read needs no alignment.
    memcpy(&line, record.data() + 2048, 4);
    EXPECT_EQ(line, 1234);
    // Nothing is left in the slot, so the row without a line sent nothing.
    EXPECT_EQ(waiting(), 0u) << "a row without a line sends nothing";
    report.PressOK(dialog);
}

// --- Closing and the loop
// -------------------------------------------------------------------------------------------

TEST_F(DialogTest, TheChoicesReachThePipeline) {
    const struct {
        const char* name;
        std::vector<int> clicks;
        int mails;
        bool attach;
        bool copied;
    } rows[] = {
        {"as they open", {}, 1, true, false},
        {"no screenshot", {4000}, 1, false, false},
        {"no mail", {3000}, 0, false, false},
        {"copied", {5000}, 1, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mailSeen = TMailSeen();
        Sending();
        // The clipboard is emptied first, so text left by an earlier row can't pass for a copy.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        TShownReport report("Choices");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        for (int id : row.clicks) ClickItem(dialog, id);
        report.PressOK(dialog);
        EXPECT_EQ(mailSeen.Mails, row.mails);
        // The screenshot flag means something only when a mail was sent.
        if (row.mails) {
            EXPECT_EQ(mailSeen.Attach, row.attach);
        }
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(CF_TEXT);
        AnsiString text = data ? AnsiString(static_cast<const char*>(GlobalLock(data))) : AnsiString();
        if (data) GlobalUnlock(data);
        CloseClipboard();
        // A copy counts only when the text starts with the log's header and contains the message
        // with the period the dialog adds.
        EXPECT_EQ(text.find("TavrinLog 4.6.6") == 0 && text.find("Choices.") != AnsiString::npos, row.copied)
            << text.substr(0, 200);
    }
}

namespace {

// Counts the termination questions the report asks.
int terminatingAsked = 0;
// Answers only atTerminating. Clearing execute vetoes the termination, and the record must carry
// its exception object.
void VetoTerminating(TTavrinExceptionRecord record, TTavrinActionType action, bool& execute) {
    if (action != atTerminating) return;
    ++terminatingAsked;
    EXPECT_NE(record.ExceptionObject, nullptr);
    execute = false;
}

}  // namespace

TEST_F(DialogTest, AVetoedTerminationShowsTheDialogAgain) {
    terminatingAsked = 0;
    ExceptionActionNotify = VetoTerminating;
    // -1 with the button left on shows Terminate from the first report (compare the switched-off
    // row of the states test).
    Options()->SetErrorsNumberToShowTerminateBtn(-1);
    TShownReport report("Vetoed");
    HWND first = report.Dialog();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(IsWindowVisible(Item(first, 3)));
    // Item 3 (Terminate) asks once. The veto makes the report show a new dialog window.
    ClickItem(first, 3);
    HWND second = nullptr;
    ASSERT_TRUE(Await([&] {
        second = FindReportDialog();
        // The new dialog must be a different window from the first and still exist.
        return second && second != first && IsWindow(second);
    }));
    EXPECT_EQ(terminatingAsked, 1);
    WaitUntilPainted(second);
    report.PressOK(second);
    EXPECT_EQ(terminatingAsked, 1) << "OK asks nothing";
    // No termination was asked of the process itself, so it went on.
    EXPECT_FALSE(TerminateAsked());
}

TEST_F(DialogTest, TheForegroundWindowComesBackAfterTheDialog) {
    HWND own = CreateWindowExA(0, "STATIC", "Before the report", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    // This window is in the foreground when the report starts.
    SetForegroundWindow(own);
    ASSERT_TRUE(Await([&] { return GetForegroundWindow() == own; }));
    HWND other = nullptr;
    {
        TShownReport report("Foreground");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(GetForegroundWindow(), dialog);
        // Another window to the front meanwhile: the remembered one, not
        // the last active one, comes back.
        other = CreateWindowExA(0, "STATIC", "Meanwhile", WS_POPUP | WS_VISIBLE, 300, 10, 200, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(other);
        EXPECT_TRUE(Await([&] { return GetForegroundWindow() == other; }));
        report.PressOK(dialog);
    }
    // The window that was in front before the report comes back, not the one in front when the
    // dialog closed.
    EXPECT_TRUE(Await([&] { return GetForegroundWindow() == own; }));
    // Both windows belong to this thread, which destroys them here.
    DestroyWindow(other);
    DestroyWindow(own);
}

// --- Handles
// ----------------------------------------------------------------------------------------------------------

// GDI objects counted by the free handle slots (GetGuiResources answers 0
// under Wine). Wine keeps a bounded cache of its own while such dialogs
// paint: some 20 to 28 objects, as many after 60 dialogs as after 150, and
// filled at random moments. So the count starts after 20 dialogs and allows
// less than one object per two dialogs; a dialog that kept one object would
// keep 60 here. The dialog's USER objects are its windows, which belong to
// the report's worker thread and go with it.
TEST_F(DialogTest, SixtyDialogsKeepNoGdiObjects) {
    Sending();
    Options()->SetForegroundTab(ftCallStack);
    // Each round unfolds on the call-stack page, then opens the modules page, so both list pages
    // are built and closed.
    auto oneDialog = [] {
        TShownReport report("Handles");
        HWND dialog = report.Dialog();
        ASSERT_NE(dialog, nullptr);
        Unfold(dialog);
        SelectTab(dialog, 2);
        report.PressOK(dialog);
    };
    // Twenty warm-up dialogs first, so the cache described above has filled before counting
    // starts.
    for (int i = 0; i < 20; ++i) oneDialog();
    const int kept = GdiObjectsKeptBy(60, oneDialog);
    std::printf("GDI objects kept by 60 dialogs (unfolded, two pages each): %d\n", kept);
    // Fewer than 30 objects, the bound described above, for 60 dialogs.
    EXPECT_LT(kept, 30);
}

// --- The look off
// -------------------------------------------------------------------------------------------------------

TEST_F(DialogTest, WithoutTheLookTheUnfoldedDialogHasASystemMenu) {
    // Without the look, the folded dialog has no sizing frame. Unfolding adds the sizing frame,
    // the maximize box and the system menu, and folding takes all three away again.
    Options()->SetTavrinLogLook(false);
    Sending();
    TShownReport report("Plain look");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME) << "folded: no sizing frame";
    Unfold(dialog);
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    SaveDialogPicture(dialog, "crash-dialog-plain.png");
    ClickItem(dialog, 4);
    // The Details click folds the dialog again.
    EXPECT_FALSE(GetWindowLongA(dialog, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_SYSMENU));
    report.PressOK(dialog);
}

TEST_F(DialogTest, WithTheLookTheUnfoldedDialogHasNoSystemMenu) {
    TShownReport report("Custom look");
    HWND dialog = report.Dialog();
    ASSERT_NE(dialog, nullptr);
    Unfold(dialog);
    // With the look, the unfolded dialog can be sized but has no system menu.
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_SYSMENU);
    report.PressOK(dialog);
}

// --- A program without the templates
// -------------------------------------------------------------------------------------

namespace {

// Appends each child's text followed by "|", so a search for "|text|" matches one child's whole
// text. Texts are read up to 511 chars.
BOOL CALLBACK CollectTexts(HWND wnd, LPARAM data) {
    char text[512] = {};
    GetWindowTextA(wnd, text, sizeof text);
    *reinterpret_cast<AnsiString*>(data) += AnsiString(text) + "|";
    // TRUE keeps the enumeration going through all children.
    return TRUE;
}

}  // namespace

TEST(ReportDialogFallback, AProgramWithoutTemplatesShowsTheMessageInABoxAndRecordsTheWarning) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The path is quoted and kept in a writable buffer, because CreateProcessA may write to its
    // command line.
    AnsiString command = "\"" + ProgramFolder() + "crashreport_nodialogs_probe.exe\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    // Both handles of the new process are owned from here on.
    TKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    HWND box = nullptr;
    // Sleeps between checks instead of pumping, since the box belongs to the other process. The
    // wait allows 20 seconds.
    const bool shown = SleepUntil(
        [&] {
            box = FindTopWindow([&](HWND wnd) {
                // Any visible dialog-class window of the probe process counts as its message box.
                return ProcessOfWindow(wnd) == process.dwProcessId && ClassOfWindow(wnd) == "#32770" &&
                       IsWindowVisible(wnd);
            });
            return box != nullptr;
        },
        20000);
    EXPECT_TRUE(shown) << "no message box";
    if (shown) {
        EXPECT_EQ(TextOfWindow(box), "Error.");
        AnsiString texts;
        EnumChildWindows(box, CollectTexts, reinterpret_cast<LPARAM>(&texts));
        // The message must be the whole text of one child of the box.
        EXPECT_NE(texts.find("|The probe's report cannot be shown.|"), AnsiString::npos) << texts;
        // Posting IDOK closes the box and lets the probe go on to its exit.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    const bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    // A probe that did not end is killed with code 99.
    if (!ended) TerminateProcess(process.hProcess, 99);
    ASSERT_TRUE(ended);
    // 99 stays if the exit code can't be read. 0 means the fallback box was shown and the warning
    // recorded, and the other codes are explained in the failure message.
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u) << "1: not installed; 2: no warning \"Cannot show the DialogBox window.\"";
}
