// The reporter dialogs' shared look: the frame, caption and border read
// from the screen, fonts read back from the controls, flat buttons and the
// background colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "crashreport/DialogLook.h"
#include "crashreport/RequestDialog.h"
#include "crashreport/UserCharSet.h"
#include "tests/crashreport/ReporterDialogs.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"

namespace {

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
