// The reporter dialogs' shared look (see DialogLook.h).
#include "crashreport/DialogLook.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "crashreport/SharedState.h"
#include "crashreport/Options.h"
#include "crashreport/FixedTexts.h"
#include "crashreport/UserCharSet.h"
#include "vcl/HandleOwners.h"

namespace {

// The look state: one dialog uses it at a time, so plain globals serve.
struct TLookState {
    // When false, the system draws the frame and most messages are left to the default handling.
    bool Look = false;
    // Chooses which frame lines PaintCaptionAndBorder draws around the caption area.
    bool Unfolded = false;
    bool Active = false;  // of the custom caption; WM_NCACTIVATE sets it
    // Stays 0 until SetupDialogFrame sets it; DialogCaptionHeight then falls back to the system
    // metric.
    int CaptionHeight = 0;
    // Owned here: CreateDialogFonts replaces them and DeleteDialogFonts releases them.
    TGdiObject<HFONT> CaptionFont, MessageFont, FixedFont;
};

TLookState& Look() {
    // Never destroyed: a dialog of a late report may still run while the
    // program's statics are torn down.
    static TLookState* state = new TLookState;
    return *state;
}

// The structure size of the system's non-client metrics before the padded
// border field was added; every system accepts it.
const UINT ClassicNonClientMetricsSize = 340;

const LONG FlatButtonStyle = 0x8000;
// Control IDs that RestyleDialogButtons visits; an ID the dialog lacks is skipped.
const int ReportDialogButtons[] = {2, 3, 4, 3000, 4000, 5000};

const COLORREF BackgroundColor = 0xC8D0D4;

struct TCaptionColors {
    COLORREF Frame, Border, CaptionStart;
};
// Frame outlines the window and caption area, Border fills the strips between the outer edge and
// the inner frame, and CaptionStart is darkened once before the first band is filled.
const TCaptionColors ActiveColors{0x404040, 0x808080, 0xC29B82};
const TCaptionColors InactiveColors{0x303030, 0x606060, 0x979797};

// One gradient step: each of red, green and blue times 0.96, rounded.
COLORREF Darken(COLORREF color) {
    // A channel of 200 becomes 192; each band applies this once more than the band around it.
    auto channel = [](int value) { return std::min(255, static_cast<int>(std::lround(value * 0.96))); };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
    SetDCBrushColor(dc, color);
    // The stock DC brush takes the colour set just before it, so no brush is created or freed per
    // call.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Frame(HDC dc, const RECT& r, COLORREF color) {
    SetDCBrushColor(dc, color);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

AnsiString TitleText(TMessageType title) {
    // During a report these are the report's options; a dialog shown
    // outside one takes the current (default) texts.
    if (TTavrinModuleOptions* options = PipelineOptions()) return options->GetCustomizedTexts(title);
    return title < MessageTypeCount ? AnsiString(EVals[title]) : AnsiString();
}

// The caption, frame lines, border strips and title, in window coordinates.
void PaintCaptionAndBorder(HWND dialog, TMessageType title) {
    TLookState& s = Look();
    RECT bounds{};
    GetWindowRect(dialog, &bounds);
    const RECT w{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    // The inner rectangle lies one pixel inside the system frame width; the caption starts one
    // more pixel in and is DialogCaptionHeight minus one high.
    const int fx = GetSystemMetrics(SM_CXFRAME) - 1;
    const int fy = GetSystemMetrics(SM_CYFRAME) - 1;
    const RECT inner{w.left + fx, w.top + fy, w.right - fx, w.bottom - fy};
    RECT caption{w.left + fx + 1, w.top + fy + 1, w.right - fx - 1, 0};
    caption.bottom = caption.top + DialogCaptionHeight() - 1;
    RECT area = inner;
    // The caption area is the inner rectangle cut off one pixel below the caption.
    area.bottom = caption.bottom + 1;
    const TCaptionColors& colors = s.Active ? ActiveColors : InactiveColors;

    TWindowDC dc = TWindowDC::OfWholeWindow(dialog);
    TSavedDC saved(dc.Get());

    // The caption darkens toward its middle: every band is darker than the
    // one around it, the first one included.
    RECT band = caption;
    COLORREF color = colors.CaptionStart;
    // There is one band per 5 pixels of width, and each band shrinks by 2 on each side. A 300-wide
    // caption gets 60 bands, the last 64 wide, so the bands never cross.
    for (int i = (caption.right - caption.left) / 5; i > 0; --i) {
        color = Darken(color);
        Fill(dc.Get(), band, color);
        band.left += 2;
        band.right -= 2;
    }

    Frame(dc.Get(), w, colors.Frame);
    // Unfolded, both the caption area and the whole inner rectangle are framed; folded, only the
    // caption area is framed, one pixel shorter.
    if (s.Unfolded) {
        Frame(dc.Get(), area, colors.Frame);
        Frame(dc.Get(), inner, colors.Frame);
    } else {
        RECT shorter = area;
        --shorter.bottom;
        Frame(dc.Get(), shorter, colors.Frame);
    }

    const RECT outer{w.left + 1, w.top + 1, w.right - 1, w.bottom - 1};
    // The four strips, left, top, bottom and right, fill the space between the one-pixel outer
    // line and the inner rectangle.
    Fill(dc.Get(), RECT{outer.left, outer.top, inner.left, outer.bottom}, colors.Border);
    Fill(dc.Get(), RECT{outer.left, outer.top, outer.right, inner.top}, colors.Border);
    Fill(dc.Get(), RECT{outer.left, inner.bottom, outer.right, outer.bottom}, colors.Border);
    Fill(dc.Get(), RECT{inner.right, outer.top, outer.right, outer.bottom}, colors.Border);

    const AnsiString text = TitleText(title);
    // Before CreateDialogFonts the stock GUI font draws the title.
    TSelectedObject font(dc.Get(), s.CaptionFont ? s.CaptionFont.Get() : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc.Get(), TRANSPARENT);
    RECT line = caption;
    // The text is lifted one pixel above the caption's centre.
    OffsetRect(&line, 0, -1);
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    auto draw = [&](int left, COLORREF textColor) {
        RECT r = line;
        r.left = left;
        SetTextColor(dc.Get(), textColor);
        DrawTextA(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r, format);
    };
    // When active, a dark copy one pixel to the right sits under the white text as a shadow; when
    // inactive, a single light grey pass is drawn.
    if (s.Active) {
        draw(caption.left + 5, 0x222222);
        draw(caption.left + 4, 0xFFFFFF);
    } else {
        draw(caption.left + 4, 0xE0E0E0);
    }
}

bool IsReadOnlyEdit(HWND control) {
    char name[16] = {};
    // A class name longer than the buffer is cut short; the compare ignores case.
    GetClassNameA(control, name, sizeof name);
    return lstrcmpiA(name, "Edit") == 0 && (GetWindowLongA(control, GWL_STYLE) & ES_READONLY);
}

}  // namespace

void InitDialogControlClasses() {
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    // Registers the tab, list-view and progress control classes the dialogs use.
    classes.dwICC = ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&classes);
}

void SetDialogLook(bool value) { Look().Look = value; }
bool DialogLook() { return Look().Look; }

void CreateDialogFonts(HWND dialog) {
    TLookState& s = Look();
    // The old fonts are released first, so a repeated call replaces them instead of adding more.
    DeleteDialogFonts();
    // Another character set than Western gets the faces that carry it.
    const bool otherCharSet = UserCharSet() != ANSI_CHARSET;
    // The size in points applies to the fixed font only; the other two follow the system metrics.
    const int size = otherCharSet ? 10 : 8;
    const char* captionFace = otherCharSet ? "MS Sans Serif" : "Verdana";
    const char* fixedFace = otherCharSet ? "Courier New" : "Lucida Console";

    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = ClassicNonClientMetricsSize;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, ClassicNonClientMetricsSize, &metrics, 0);

    // Takes the system caption font's height, but in bold and in the face chosen above.
    s.CaptionFont.Reset(CreateFontA(metrics.lfCaptionFont.lfHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY,
                                    VARIABLE_PITCH, captionFace));
    s.MessageFont.Reset(CreateFontIndirectA(&metrics.lfMessageFont));
    // Used when no device context can be had. At 96 pixels per inch, 8 points gives -MulDiv(8, 96,
    // 72) = -11, a character height of 11 pixels.
    int pixelsPerInch = 96;
    if (HDC dc = GetDC(dialog)) {
        pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(dialog, dc);
    }
    s.FixedFont.Reset(CreateFontA(-MulDiv(size, pixelsPerInch, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY,
                                  FIXED_PITCH | FF_MODERN, fixedFace));
}

void DeleteDialogFonts() {
    TLookState& s = Look();
    s.CaptionFont.Reset();
    s.MessageFont.Reset();
    s.FixedFont.Reset();
}

// Before a dialog's start the stock fonts stand in, so a control is never
// given a null font.
HFONT DialogCaptionFont() {
    HFONT font = Look().CaptionFont.Get();
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}
HFONT DialogMessageFont() {
    HFONT font = Look().MessageFont.Get();
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}
HFONT DialogFixedFont() {
    HFONT font = Look().FixedFont.Get();
    return font ? font : static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
}

HBRUSH DialogBackgroundBrush() {
    // Made on first use and never destroyed, like the look state.
    static TGdiObject<HBRUSH>* brush = new TGdiObject<HBRUSH>(CreateSolidBrush(BackgroundColor));
    return brush->Get();
}

HBRUSH DialogWhiteBrush() {
    static TGdiObject<HBRUSH>* brush = new TGdiObject<HBRUSH>(CreateSolidBrush(RGB(255, 255, 255)));
    return brush->Get();
}

void SetupDialogFrame(HWND dialog) {
    TLookState& s = Look();
    RECT r{};
    GetWindowRect(dialog, &r);
    const int createdHeight = r.bottom - r.top;
    if (s.Look) {
        s.CaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    } else {
        const LONG exStyle = GetWindowLongA(dialog, GWL_EXSTYLE);
        // Without the custom look, the tool-window style is dropped and SWP_FRAMECHANGED makes the
        // system recompute the frame, giving a normal caption.
        if (exStyle & WS_EX_TOOLWINDOW) {
            SetWindowLongA(dialog, GWL_EXSTYLE, exStyle & ~WS_EX_TOOLWINDOW);
            SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        s.CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    }
    // Inactive until the system activates the new window (WM_NCACTIVATE).
    s.Active = false;
    SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, createdHeight + s.CaptionHeight - 18,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int DialogCaptionHeight() {
    const TLookState& s = Look();
    if (s.CaptionHeight) return s.CaptionHeight;
    return GetSystemMetrics(s.Look ? SM_CYSMCAPTION : SM_CYCAPTION);
}

void RestyleDialogButtons(HWND dialog) {
    // Only without the custom look, the listed buttons lose the style bit and are repainted.
    if (Look().Look) return;
    for (int id : ReportDialogButtons) {
        HWND button = GetDlgItem(dialog, id);
        if (!button) continue;
        const LONG style = GetWindowLongA(button, GWL_STYLE);
        if (!(style & FlatButtonStyle)) continue;
        SetWindowLongA(button, GWL_STYLE, style & ~FlatButtonStyle);
        InvalidateRect(button, nullptr, TRUE);
    }
}

void SetReportDialogUnfolded(bool value) { Look().Unfolded = value; }
bool ReportDialogUnfolded() { return Look().Unfolded; }

bool HandleDialogLookMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, TMessageType title,
                             INT_PTR* result) {
    TLookState& s = Look();
    switch (message) {
        case WM_CTLCOLORDLG:
            if (!s.Look) return false;
            *result = reinterpret_cast<INT_PTR>(DialogBackgroundBrush());
            return true;
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Read-only edits get a white background even without the custom look, which is why
            // this test comes before the Look check.
            if (IsReadOnlyEdit(reinterpret_cast<HWND>(lParam))) {
                SetBkMode(dc, OPAQUE);
                SetBkColor(dc, RGB(255, 255, 255));
                SetTextColor(dc, RGB(0, 0, 0));
                *result = reinterpret_cast<INT_PTR>(DialogWhiteBrush());
                return true;
            }
            if (!s.Look) return false;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            *result = reinterpret_cast<INT_PTR>(DialogBackgroundBrush());
            return true;
        }
        case WM_NCACTIVATE:
        case WM_NCPAINT:
            if (!s.Look) return false;
            // The new activation state is stored before painting, so the colours chosen match it.
            if (message == WM_NCACTIVATE) s.Active = wParam != 0;
            PaintCaptionAndBorder(dialog, title);
            // Answering TRUE lets the window lose its activation.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
            *result = TRUE;
            return true;
        default:
            return false;
    }
}
