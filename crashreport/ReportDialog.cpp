// The report dialog and the source-position record (see ReportDialog.h).
#include "crashreport/ReportDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "crashreport/DialogGeometry.h"
#include "crashreport/ReportEvents.h"
#include "crashreport/DialogLook.h"
#include "crashreport/ReportText.h"
#include "vcl/HandleOwners.h"

const char* const SourceViewerMailslot = "TavrinLog";

namespace {

// Control ids of the templates.
enum : int {
    // The value 2 is also IDCANCEL, so Escape and the close box reach the same WM_COMMAND case as
    // the OK button.
    idOK = 2,
    idTerminate = 3,
    idDetails = 4,
    idMessage = 101,
    idHeading = 102,
    idView = 103,
    idTabs = 1000,
    idRule = 2000,
    idSend = 3000,
    idScreenshot = 4000,
    idCopy = 5000,
};

// Indexed by the tab index: 0 General, 1 call stack, 2 modules, 3 CPU, matching the captions
// StartDialog inserts; PageProc treats 0 and 3 as text pages and 1 and 2 as list pages.
const char* const PageTemplates[4] = {"TAB_MEMO", "TAB_LIST", "TAB_LIST1", "TAB_MEMO1"};
// LoadPictures adds these in this order, so each image's position in the list is its index in the
// enum below.
const char* const ImageNames[4] = {"DLL", "BPL", "VCL", "PAS"};
enum : int { imageLibrary = 0, imagePackage = 1, imageProgram = 2, imageSource = 3 };

// The process-wide state of the one dialog shown at a time.
struct TDialogState {
    // Points at the caller's input only while RunExceptionDialog runs; it is reset to null before
    // that function returns.
    const TReportInput* Input = nullptr;
    TTavrinModuleOptions* Options = nullptr;
    AnsiString Message;  // the dialog message
    HWND Dialog = nullptr;
    // Sending is offered only when mail is configured and the report is not a duplicate.
    bool Sendable = false;
    // These take the check boxes' states when the dialog closes and are handed back through the
    // choices.
    bool Send = false, Screenshot = false, Copy = false;
    bool Unfolded = false;
    bool Painted = false;
    bool Terminate = false;
    // Set by Layout: 1 for a normal unfolded window, 3 for maximized, 6 for minimized; saved under
    // the name "WindowsState".
    int WindowState = 1;
    // Becomes true only once Layout has seen an unfolded window at its normal size; before that
    // SaveGeometry writes nothing.
    bool SizeRemembered = false;
    // Width and Height are the whole window including CheckBoxArea; Left and Top follow WM_MOVE
    // and the geometry that was read.
    int Width = 0, Height = 0, Left = 0, Top = 0;
    // StartDialog sets this to 34 when the screenshot check box shows, otherwise to 20; the layout
    // keeps this many pixels for the check boxes.
    int CheckBoxArea = 20;
    TImageListHandle Images;
    TGdiObject<HBITMAP> Monitor;
    // The current tab page, a child of the tab control; null while there is none.
    HWND Page = nullptr;
    // An exception inside the dialog, raised again once it has gone.
    std::exception_ptr Error;
};

// The single instance is used by DialogProc and PageProc without any lock, so only one dialog can
// run at a time.
TDialogState state;

// Gives an empty text when there are no options.
AnsiString Text(TMessageType type) { return state.Options ? state.Options->GetCustomizedTexts(type) : ""; }

HINSTANCE ResourceModule() { return ReporterModule(); }

// An exception must not leave a dialog procedure, nor go to the
// application's handler (a report from here would wait for the lock that
// the raising thread holds): the dialog keeps it and ends.
void KeepError() {
    // Only the first exception is kept; any later ones are dropped.
    if (!state.Error) state.Error = std::current_exception();
    if (state.Dialog) EndDialog(state.Dialog, 0);
}

void SetItemText(HWND dialog, int id, const AnsiString& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

void SetItemFont(HWND dialog, int id, HFONT font) {
    SendDlgItemMessageA(dialog, id, WM_SETFONT, WPARAM(font), FALSE);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Place(HWND dialog, int id, int x, int y, int w, int h) {
    if (HWND item = GetDlgItem(dialog, id)) MoveWindow(item, x, y, w, h, TRUE);
}

// --- Geometry ---------------------------------------------------------------------------------

TGeometryBounds GeometryBounds(HWND dialog);

void SaveGeometry(HWND dialog) {
    // With no normal unfolded size seen yet, nothing is written, not even the window state.
    if (!state.SizeRemembered) return;
    if (state.WindowState == 1) {
        // A dialog shrunk below its buttons comes back with them.
        TDialogGeometry g;
        g.Width = state.Width;
        // The height is stored without the check-box area, because Unfold adds it back;
        // FitDialogSize then clamps the size to at least the minimum and at most the screen.
        g.Height = state.Height - state.CheckBoxArea;
        FitDialogSize(g, state.CheckBoxArea, GeometryBounds(dialog));
        WriteGeometryValue("Width", g.Width);
        WriteGeometryValue("Height", g.Height);
        WriteGeometryValue("Left", state.Left);
        WriteGeometryValue("Top", state.Top);
    }
    WriteGeometryValue("WindowsState", state.WindowState);
}

// --- The pages ----------------------------------------------------------------------------------

void ListColumns(HWND list, const AnsiString* titles, const bool* right, TGeometryList which) {
    int widths[6];
    // ReadColumnWidths fills six widths, so titles and right must also have six entries each.
    ReadColumnWidths(which, widths);
    for (int i = 0; i < 6; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = right[i] ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = widths[i];
        column.iSubItem = i;
        column.pszText = const_cast<char*>(titles[i].c_str());
        SendMessageA(list, LVM_INSERTCOLUMNA, i, LPARAM(&column));
    }
}

void ListRow(HWND list, int image, const AnsiString* cells) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // Inserting at the current item count appends the row at the end.
    item.iItem = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    item.iImage = image;
    item.pszText = const_cast<char*>(cells[0].c_str());
    const int row = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
    // If the insert fails, the sub-items are skipped.
    if (row < 0) return;
    for (int i = 1; i < 6; ++i) {
        LVITEMA sub{};
        sub.iSubItem = i;
        sub.pszText = const_cast<char*>(cells[i].c_str());
        SendMessageA(list, LVM_SETITEMTEXTA, row, LPARAM(&sub));
    }
}

int ModuleImage(const TTavrinModuleInfo* module) {
    // A null module gets the library image.
    if (!module) return imageLibrary;
    switch (module->ModuleType) {
        case mtMainModule:
            return imageProgram;
        case mtRuntimePackage:
            return imagePackage;
        default:
            return imageLibrary;
    }
}

void FillCallStack(HWND list) {
    const AnsiString titles[6] = {Text(mtCallStack_Address),   Text(mtCallStack_Name),
                                  Text(mtCallStack_Unit),      Text(mtCallStack_Class),
                                  Text(mtCallStack_Procedure), Text(mtCallStack_Line)};
    const bool right[6] = {false, false, false, false, false, true};
    ListColumns(list, titles, right, TGeometryList::CallStack);
    const TTavrinStackList* stack = state.Input ? state.Input->CallStack : nullptr;
    if (!stack) return;
    for (int i = 0; i < stack->Count(); ++i) {
        const TTavrinDebugInfo* d = stack->GetItem(i);
        const bool mainModule = d->ModuleInfo && d->ModuleInfo->ModuleType == mtMainModule;
        // Only entries with at least procedure detail become rows; unit-and-procedure entries of
        // the main module are skipped as well.
        if (d->DebugDetail != ddProcedure && d->DebugDetail != ddUnitAndProcedure &&
            d->DebugDetail != ddSourceCode)
            continue;
        if (d->DebugDetail == ddUnitAndProcedure && mainModule) continue;
        // The address is shown as 8 hex digits; the line cell stays empty when LineNumber is 0,
        // and SendRow relies on that.
        const AnsiString cells[6] = {IntToHex(unsigned(d->Address), 8),
                                     d->ModuleInfo ? ExtractFileName(d->ModuleInfo->FileName) : AnsiString(),
                                     d->UnitName,
                                     d->ClassName,
                                     d->ProcedureName,
                                     d->LineNumber ? IntToStr(d->LineNumber) : AnsiString()};
        // Entries with source-code detail get the source picture; all others get their module's
        // picture.
        ListRow(list, d->DebugDetail == ddSourceCode ? imageSource : ModuleImage(d->ModuleInfo), cells);
    }
}

void FillModules(HWND list) {
    const AnsiString titles[6] = {Text(mtModules_Handle),  Text(mtModules_Name), Text(mtModules_Description),
                                  Text(mtModules_Version), Text(mtModules_Size), Text(mtModules_Path)};
    const bool right[6] = {false, false, false, true, true, false};
    ListColumns(list, titles, right, TGeometryList::Modules);
    const TTavrinModulesList* modules = state.Input ? state.Input->Modules : nullptr;
    if (!modules) return;
    for (int i = 0; i < modules->Count(); ++i) {
        const TTavrinModuleInfo* m = modules->GetItem(i);
        const AnsiString extension = UpperCase(ExtractFileExt(m->FileName));
        // Compared in upper case: .BPL and .DPL give the package image, .EXE the program image,
        // and anything else the library image.
        const int image = extension == ".BPL" || extension == ".DPL" ? imagePackage
                          : extension == ".EXE"                      ? imageProgram
                                                                     : imageLibrary;
        // Sizes are rounded to the nearest kilobyte in 64-bit arithmetic: 1536 bytes gives
        // (1536+512)/1024 = 2 Kb, and 1535 gives 1 Kb.
        const AnsiString cells[6] = {IntToHex(unsigned(uintptr_t(m->Handle)), 8),
                                     ExtractFileName(m->FileName),
                                     m->Description,
                                     ShortModuleVersion(m->Version),
                                     IntToStr(int((int64_t(uint32_t(m->Size)) + 512) / 1024)) + " Kb",
                                     ModuleFolder(m->FileName)};
        ListRow(list, image, cells);
    }
}

// Only called for the list pages 1 and 2; every index other than 1 maps to the modules list.
TGeometryList PageList(int index) { return index == 1 ? TGeometryList::CallStack : TGeometryList::Modules; }

// The activated call-stack row goes to the plug-in, when it has a line.
void SendRow(HWND list, int row) {
    // The notification can carry -1; the first selected row is used instead.
    if (row < 0) row = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (row < 0) return;
    // Sub-items 2 and 5 are the unit and line columns in FillCallStack's order. A row whose line
    // cell is empty is not sent, and a line that is not a number is sent as 0.
    char unit[2048] = {}, line[64] = {};
    LVITEMA item{};
    item.iSubItem = 2;
    item.pszText = unit;
    item.cchTextMax = sizeof unit;
    SendMessageA(list, LVM_GETITEMTEXTA, row, LPARAM(&item));
    item.iSubItem = 5;
    item.pszText = line;
    item.cchTextMax = sizeof line;
    SendMessageA(list, LVM_GETITEMTEXTA, row, LPARAM(&item));
    if (!line[0]) return;
    SendToSourceViewer(SourceViewerMailslot, MakeSourcePosition(unit, StrToIntDef(Trim(line), 0)));
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        // This is read before the switch; during WM_INITDIALOG it is not yet set, which is why
        // that case uses lParam.
        const int index = int(GetWindowLongPtrA(page, GWLP_USERDATA));
        switch (message) {
            case WM_INITDIALOG: {
                SetWindowLongPtrA(page, GWLP_USERDATA, lParam);
                // lParam is the page index passed by ShowPage, which keeps it within 0 to 3.
                static const TMessageType headings[4] = {mtDialog_GeneralHeader, mtDialog_CallStackHeader,
                                                         mtDialog_ModulesHeader, mtDialog_CPUHeader};
                SetItemFont(page, idHeading, DialogMessageFont());
                SetItemText(page, idHeading, Text(headings[lParam]));
                HWND view = GetDlgItem(page, idView);
                SendMessageA(view, WM_SETFONT, WPARAM(DialogFixedFont()), FALSE);
                // Pages 0 and 3 show the report's header text and CPU text; pages 1 and 2 get a
                // list.
                if (lParam == 0 || lParam == 3) {
                    const TReportTexts& texts = CurrentReportTexts();
                    SetWindowTextA(view, (lParam == 0 ? texts.HeaderText : texts.CPUText).c_str());
                } else {
                    // The dialog owns the pictures: the list must not free them.
                    SetWindowLongA(view, GWL_STYLE, GetWindowLongA(view, GWL_STYLE) | LVS_SHAREIMAGELISTS);
                    // The list's colours are fixed at white and black, matching the white brush
                    // the text pages use.
                    SendMessageA(view, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
                    SendMessageA(view, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
                    SendMessageA(view, LVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
                    SendMessageA(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                                 LVS_EX_FULLROWSELECT);
                    SendMessageA(view, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(state.Images.Get()));
                    if (lParam == 1)
                        FillCallStack(view);
                    else
                        FillModules(view);
                }
                return FALSE;
            }
            case WM_CTLCOLORSTATIC:
                // Only the page's view is painted white; other static controls fall through to the
                // look handler.
                if (HWND(lParam) == GetDlgItem(page, idView)) {
                    HDC dc = HDC(wParam);
                    SetBkMode(dc, OPAQUE);
                    SetBkColor(dc, RGB(255, 255, 255));
                    SetTextColor(dc, RGB(0, 0, 0));
                    return INT_PTR(DialogWhiteBrush());
                }
                [[fallthrough]];
            case WM_CTLCOLORDLG: {
                INT_PTR result = 0;
                if (HandleDialogLookMessage(page, message, wParam, lParam, mtDialog_Caption, &result))
                    return result;
                return FALSE;
            }
            case WM_NOTIFY: {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                // Only an activated row in the call-stack page's list is forwarded.
                if (index == 1 && header->idFrom == UINT_PTR(idView) && header->code == LVN_ITEMACTIVATE)
                    SendRow(header->hwndFrom, reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
                return FALSE;
            }
            case WM_DESTROY:
                // The list pages store their column widths when destroyed, and ListColumns reads
                // them back the next time a list is built.
                if (index == 1 || index == 2) {
                    HWND list = GetDlgItem(page, idView);
                    int widths[6];
                    for (int i = 0; i < 6; ++i) widths[i] = int(SendMessageA(list, LVM_GETCOLUMNWIDTH, i, 0));
                    WriteColumnWidths(PageList(index), widths);
                }
                return FALSE;
        }
    } catch (...) {
        KeepError();
    }
    return FALSE;
}

// The current page fitted to the tab control's display area.
void FitPage(HWND dialog) {
    if (!state.Page) return;
    HWND tabs = GetDlgItem(dialog, idTabs);
    RECT area;
    GetClientRect(tabs, &area);
    // TCM_ADJUSTRECT with FALSE turns the tab control's client rectangle into its display area.
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&area));
    const int left = area.left - 3, top = area.top - 1;
    const int width = area.right - area.left, height = area.bottom - area.top;
    MoveWindow(state.Page, left, top, width, height, TRUE);
    if (HWND heading = GetDlgItem(state.Page, idHeading)) {
        RECT r;
        GetWindowRect(heading, &r);
        // The heading's screen rectangle is mapped into page coordinates so that it keeps its
        // position and height while only its width follows the page.
        MapWindowPoints(nullptr, state.Page, reinterpret_cast<POINT*>(&r), 2);
        MoveWindow(heading, r.left, r.top, std::max(0, width - 8), r.bottom - r.top, TRUE);
    }
    // The view sits below the heading, 20 pixels from the page top, and never gets a negative
    // size.
    Place(state.Page, idView, 3, 20, std::max(0, width - 8), std::max(0, height - 24));
}

void ShowPage(HWND dialog, int index) {
    if (state.Page) {
        HWND old = state.Page;
        // The field is cleared before the window is destroyed; an index out of range then leaves
        // no page at all, and FitPage does nothing.
        state.Page = nullptr;
        DestroyWindow(old);
    }
    // TCM_GETCURSEL gives -1 when no tab is selected; that ends up here with no page shown.
    if (index < 0 || index > 3) return;
    // The page is a child of the tab control, and its index becomes the lParam that PageProc
    // stores.
    state.Page = CreateDialogParamA(ResourceModule(), PageTemplates[index], GetDlgItem(dialog, idTabs),
                                    PageProc, index);
    FitPage(dialog);
}

// --- Layout -----------------------------------------------------------------------------------------

int ButtonWidth(HWND dialog) {
    TWindowDC dc(dialog);
    TSelectedObject font(dc.Get(), DialogMessageFont());
    // Every button gets the width of the widest caption plus one letter, but never less than 75
    // pixels.
    int widest = 75;
    for (TMessageType t : {mtDialog_OKButtonCaption, mtDialog_TerminateButtonCaption,
                           mtDialog_RestartButtonCaption, mtDialog_DetailsButtonCaption}) {
        const AnsiString caption = Text(t) + "O";
        SIZE size{};
        GetTextExtentPoint32A(dc.Get(), caption.c_str(), int(caption.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    return widest;
}

// The least unfolded window shows the three buttons side by side (5 pixels
// from the sides and apart) above the check-box area, the tab control
// shrunk to nothing; the frame is the one the window has now.
TGeometryBounds GeometryBounds(HWND dialog) {
    TGeometryBounds bounds;
    RECT window{}, client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    // Three buttons with four 5-pixel gaps plus the frame: with buttons 80 wide and a frame of 8,
    // the minimum is 3*80+20+8 = 268.
    bounds.Minimum.cx = 3 * ButtonWidth(dialog) + 4 * 5 + frameWidth;
    // Layout keeps 90 client pixels plus the check-box area outside the tab control, so at this
    // height the tabs get a height of zero.
    bounds.Minimum.cy = 90 + state.CheckBoxArea + frameHeight;
    bounds.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    bounds.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    bounds.WorkArea = {0, 0, bounds.ScreenWidth, bounds.ScreenHeight};
    // If the call fails, the work area stays the whole screen.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &bounds.WorkArea, 0);
    return bounds;
}

bool TerminateButtonShown() {
    // The button shows only after more reports than the configured number: with 0, it shows from
    // the first report on.
    return state.Options && state.Options->ShowTerminateBtn() &&
           ReportCount() > state.Options->ErrorsNumberToShowTerminateBtn();
}

void Layout(HWND dialog, WPARAM sizeType) {
    RECT client;
    GetClientRect(dialog, &client);
    const int w = client.right, h = client.bottom;
    const int area = state.CheckBoxArea;
    // The tab control runs from y 52 down to the button row; Layout keeps 90 pixels plus the
    // check-box area outside it.
    Place(dialog, idTabs, 4, 52, w - 8, h - 90 - area);
    // When folded, Fold places the message itself at its measured size.
    if (state.Unfolded) Place(dialog, idMessage, 48, 8, w - 56, 42);
    const int b = ButtonWidth(dialog);
    // Buttons are 25 pixels high and placed 32 above the check-box area; the check-box rows follow
    // at y+34 and y+50.
    const int y = h - area - 32;
    Place(dialog, idOK, (w - b) / 2, y, b, 25);
    Place(dialog, idTerminate, 5, y, b, 25);
    Place(dialog, idDetails, w - b - 5, y, b, 25);
    ShowWindow(GetDlgItem(dialog, idTerminate), TerminateButtonShown() ? SW_SHOW : SW_HIDE);
    const int half = (w - 8) / 2;
    Place(dialog, idSend, 4, y + 34, half, 13);
    SetItemText(dialog, idSend, Text(mtDialog_EmailMessage));
    Place(dialog, idCopy, w - half - 4, y + 34, half, 13);
    SetItemText(dialog, idCopy, Text(mtDialog_CopyMessage));
    Place(dialog, idScreenshot, 23, y + 50, w - 23, 13);
    SetItemText(dialog, idScreenshot, Text(mtDialog_ScreenshotMessage));
    ShowWindow(GetDlgItem(dialog, idRule), SW_HIDE);
    // Maximized and minimized states are recorded without size; only a normal unfolded window
    // updates the remembered size.
    if (sizeType == SIZE_MAXIMIZED) {
        state.WindowState = 3;
    } else if (sizeType == SIZE_MINIMIZED) {
        state.WindowState = 6;
    } else if (state.Unfolded) {
        state.WindowState = 1;
        RECT r;
        GetWindowRect(dialog, &r);
        state.Width = r.right - r.left;
        state.Height = r.bottom - r.top;
        state.SizeRemembered = true;
    }
    FitPage(dialog);
}

// --- Folding ---------------------------------------------------------------------------------------

void SetStyle(HWND dialog, bool unfolded) {
    LONG extra = WS_THICKFRAME | WS_MAXIMIZEBOX;
    // The system menu is switched only when the custom look is off; with the look on, it is left
    // unchanged.
    if (!DialogLook()) extra |= WS_SYSMENU;
    LONG style = GetWindowLongA(dialog, GWL_STYLE);
    style = unfolded ? style | extra : style & ~extra;
    SetWindowLongA(dialog, GWL_STYLE, style);
    // Without SWP_FRAMECHANGED, the new frame styles would not take effect on the window.
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void PlaceNormal(HWND dialog, int left, int top, int width, int height, int showCommand) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(dialog, &placement);
    // rcNormalPosition is the restored rectangle, so a window shown maximized or minimized still
    // gets this size when it is restored.
    placement.flags = 0;
    placement.showCmd = showCommand;
    placement.rcNormalPosition = {left, top, left + width, top + height};
    SetWindowPlacement(dialog, &placement);
}

void Unfold(HWND dialog) {
    SetItemText(dialog, idDetails, "<< " + Text(mtDialog_DetailsButtonCaption));
    SetItemText(dialog, idMessage, Text(mtDialog_ErrorMsgCaption));
    // The geometry that is read excludes the check-box area; the call to PlaceNormal below adds it
    // back.
    const TDialogGeometry g = ReadDialogGeometry(state.CheckBoxArea, GeometryBounds(dialog));
    state.Left = g.Left;
    state.Top = g.Top;
    const int show = g.WindowsState == 3   ? SW_SHOWMAXIMIZED
                     : g.WindowsState == 6 ? SW_MINIMIZE
                                           : SW_SHOWNORMAL;
    ShowWindow(GetDlgItem(dialog, idTabs), SW_SHOW);
    PlaceNormal(dialog, g.Left, g.Top, g.Width, g.Height + state.CheckBoxArea, show);
}

void Fold(HWND dialog) {
    SetItemText(dialog, idDetails, Text(mtDialog_DetailsButtonCaption) + " >>");
    SetItemText(dialog, idMessage, state.Message);
    // The message's lines and the check boxes' line, measured with its font.
    TStringList lines;
    lines.SetText(state.Message);
    // Besides the message, the measured lines include the check-box captions, so the window is
    // wide enough for them.
    lines.Add(Text(mtDialog_EmailMessage) + "    " + Text(mtDialog_CopyMessage));
    int textWidth = 0, textHeight = 0;
    const int frameWidth = GetSystemMetrics(SM_CXFRAME), frameHeight = GetSystemMetrics(SM_CYFRAME);
    const int margin = 2 * (frameWidth - 1) + 60;
    // A line may take up to 640 pixels less the margin; wider lines wrap.
    const int limit = 640 - margin;
    {
        TWindowDC dc(dialog);
        TSelectedObject font(dc.Get(), DialogMessageFont());
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc.Get(), &metrics);
        const int lineHeight = metrics.tmHeight;
        for (int i = 0; i < lines.Count(); ++i) {
            AnsiString line = lines.Get(i);
            if (line.empty()) line = " ";
            SIZE size{};
            GetTextExtentPoint32A(dc.Get(), line.c_str(), int(line.size()), &size);
            int width = size.cx + 16;
            if (width > limit) {
                // A line that is too wide adds wrapped lines: with a limit of 560 and a width of
                // 1200, (640/560+1) = 2 extra lines.
                textHeight += ((width - limit) / limit + 1) * lineHeight;
                width = limit;
            }
            textWidth = std::max(textWidth, width);
            textHeight += lineHeight;
        }
    }
    // The folded window is at least 250 pixels wide.
    const int width = std::max(250, textWidth + margin);
    // Text beyond 39 pixels grows the window; the frame, the caption and a fixed 86 pixels make up
    // the rest.
    int height = std::max(0, textHeight - 39) + 2 * frameHeight + DialogCaptionHeight() + 86;
    int total = height + state.CheckBoxArea;
    // Never taller than the work area: the message is cut at its bottom
    // (the General page keeps all of it).
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int workHeight = work.bottom - work.top;
    int fieldHeight = textHeight;
    // With a total of 900 and a work-area height of 800, the message field loses 100 pixels and
    // the window is 800 high.
    if (total > workHeight) {
        fieldHeight -= total - workHeight;
        total = workHeight;
    }
    Place(dialog, idMessage, 48, 8, textWidth, std::max(0, fieldHeight));
    // The window is centred on the screen, then its top is clamped inside the work area.
    int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - total) / 2;
    top = std::max<int>(work.top, std::min<int>(top, work.bottom - total));
    ShowWindow(GetDlgItem(dialog, idTabs), SW_HIDE);
    PlaceNormal(dialog, left, top, width, total, SW_SHOWNORMAL);
}

void SetFolding(HWND dialog, bool unfold) {
    RestyleDialogButtons(dialog);
    state.Unfolded = unfold;
    SetReportDialogUnfolded(unfold);
    SetStyle(dialog, unfold);
    if (unfold)
        Unfold(dialog);
    else
        Fold(dialog);
    // The page is hidden while the dialog is folded.
    if (state.Page) ShowWindow(state.Page, unfold ? SW_SHOW : SW_HIDE);
}

// --- The dialog ----------------------------------------------------------------------------------------

void LoadPictures() {
    // The image list holds 16x16 pictures, with room for four.
    state.Images.Reset(ImageList_Create(16, 16, ILC_COLOR24, 4, 0));
    for (const char* name : ImageNames) {
        TGdiObject<HBITMAP> picture(
            HBITMAP(LoadImageA(ResourceModule(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        // The image list keeps its own copy of each picture, so each bitmap is freed at the end of
        // its loop pass.
        if (picture && state.Images) ImageList_Add(state.Images.Get(), picture.Get(), nullptr);
    }
    state.Monitor.Reset(
        HBITMAP(LoadImageA(ResourceModule(), "MONITOR", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

// The monitor beside the message, without its background (the colour of
// its bottom-left pixel).
void PaintMonitor(HDC dc) {
    if (!state.Monitor) return;
    BITMAP info{};
    GetObjectA(state.Monitor.Get(), sizeof info, &info);
    TMemoryDC memory(dc);
    TSelectedObject picture(memory.Get(), state.Monitor.Get());
    // The bottom-left pixel's colour is taken as the transparent colour for the blit.
    const COLORREF background = GetPixel(memory.Get(), 0, info.bmHeight - 1);
    GdiTransparentBlt(dc, 8, 8, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, info.bmWidth, info.bmHeight,
                      background);
}

void StartDialog(HWND dialog) {
    state.Dialog = dialog;
    TTavrinModuleOptions* o = state.Options;
    SetupDialogFrame(dialog);
    CreateDialogFonts(dialog);
    state.Sendable = o && o->EMailSendOptions() != esoNoSend && !ReportIsDuplicate();
    // 34 pixels make room for the screenshot row under the send and copy row; otherwise only that
    // one row needs space.
    state.CheckBoxArea = state.Sendable && o->AttachScreenshot() ? 34 : 20;
    // Brings the dialog to the front; RunExceptionDialog restores the earlier foreground window
    // afterwards.
    SetForegroundWindow(dialog);
    state.Unfolded = false;
    SetReportDialogUnfolded(false);
    LoadPictures();

    HFONT font = DialogMessageFont();
    for (int id : {idMessage, idOK, idTerminate, idDetails, idSend, idScreenshot, idCopy})
        SetItemFont(dialog, id, font);
    SetItemText(dialog, idOK, Text(mtDialog_OKButtonCaption));
    SetItemText(dialog, idTerminate,
                Text(o && o->TerminateBtnOperation() == tbRestart ? mtDialog_RestartButtonCaption
                                                                  : mtDialog_TerminateButtonCaption));
    SetItemText(dialog, idDetails, Text(mtDialog_DetailsButtonCaption));
    SetWindowTextA(dialog, Text(mtDialog_Caption).c_str());

    // The check boxes start from the options; the copies that came from the choices are
    // overwritten when CloseDialog reads the boxes.
    const bool send = o && o->EMailSendOptions() != esoNoSend;
    const bool screenshot = o && o->AttachScreenshot();
    CheckDlgButton(dialog, idSend, send ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, idScreenshot, screenshot ? BST_CHECKED : BST_UNCHECKED);
    // The screenshot box is usable only while sending is checked; the idSend command keeps it in
    // step.
    EnableWindow(GetDlgItem(dialog, idScreenshot), send);
    ShowWindow(GetDlgItem(dialog, idSend), state.Sendable ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, idScreenshot), state.Sendable && screenshot ? SW_SHOW : SW_HIDE);
    CheckDlgButton(dialog, idCopy, BST_UNCHECKED);
    ShowWindow(GetDlgItem(dialog, idCopy), SW_SHOW);

    HWND tabs = GetDlgItem(dialog, idTabs);
    const TMessageType captions[4] = {mtDialog_GeneralCaption, mtDialog_CallStackCaption,
                                      mtDialog_ModulesCaption, mtDialog_CPUCaption};
    for (int i = 0; i < 4; ++i) {
        const AnsiString caption = Text(captions[i]);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(caption.c_str());
        SendMessageA(tabs, TCM_INSERTITEMA, i, LPARAM(&item));
    }
    // The options choose which tab is open first; without options it is the General page.
    const int tab = o ? int(o->ForegroundTab()) : 0;
    SendMessageA(tabs, TCM_SETCURSEL, tab, 0);
    ShowPage(dialog, tab);
    // The focus goes to OK; WM_INITDIALOG then returns FALSE so that the system leaves it there.
    SetFocus(GetDlgItem(dialog, idOK));

    // The dialog always starts folded.
    SetFolding(dialog, false);
    // This 1 ms timer fires after the first queued paint, so a dialog that got no WM_PAINT by then
    // is ended.
    SetTimer(dialog, 1, 1, nullptr);
}

void CloseDialog(HWND dialog) {
    KillTimer(dialog, 1);
    // The check boxes are read here, while the controls still exist.
    state.Send = Checked(dialog, idSend);
    state.Screenshot = Checked(dialog, idScreenshot);
    state.Copy = Checked(dialog, idCopy);
    if (state.Page) {
        HWND page = state.Page;
        state.Page = nullptr;
        DestroyWindow(page);
    }
    state.Images.Reset();
    state.Monitor.Reset();
    // Geometry is saved only when the dialog closes unfolded; a folded close keeps what was saved
    // before.
    if (state.Unfolded) SaveGeometry(dialog);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
            case WM_INITDIALOG:
                StartDialog(dialog);
                // FALSE keeps the focus on OK, where StartDialog put it.
                return FALSE;  // the focus is on OK
            case WM_TIMER:
                if (wParam == 1) {
                    KillTimer(dialog, 1);
                    // Not painted by now: a desktop that cannot show it.
                    if (!state.Painted) EndDialog(dialog, 0);
                }
                return TRUE;
            case WM_PAINT: {
                TPaintDC paint(dialog);
                PaintMonitor(paint.Get());
                // Painted is what the timer and RunExceptionDialog use to tell whether the dialog
                // could be shown.
                state.Painted = true;
                return TRUE;
            }
            case WM_SIZE:
                Layout(dialog, wParam);
                return TRUE;
            case WM_MOVE:
                // The position is remembered only for an unfolded window at its normal size.
                if (state.Unfolded && !IsZoomed(dialog) && !IsIconic(dialog)) {
                    RECT r;
                    GetWindowRect(dialog, &r);
                    state.Left = r.left;
                    state.Top = r.top;
                }
                return TRUE;
            case WM_NOTIFY: {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                if (header->idFrom == UINT_PTR(idTabs) && header->code == TCN_SELCHANGE) {
                    ShowPage(dialog, int(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
                    // A new page is visible only while the dialog is unfolded.
                    if (state.Page) ShowWindow(state.Page, state.Unfolded ? SW_SHOW : SW_HIDE);
                }
                return FALSE;
            }
            case WM_COMMAND:
                switch (LOWORD(wParam)) {
                    // IDCANCEL has idOK's value, so Enter, Escape and the OK button all end the
                    // dialog as OK.
                    case IDOK:
                    case idOK:
                        EndDialog(dialog, idOK);
                        return TRUE;
                    case idTerminate:
                        state.Terminate = true;
                        EndDialog(dialog, idTerminate);
                        return TRUE;
                    case idDetails:
                        // The unfolded size is saved before folding, because Fold resizes the
                        // window.
                        if (state.Unfolded) SaveGeometry(dialog);
                        SetFolding(dialog, !state.Unfolded);
                        RedrawWindow(dialog, nullptr, nullptr,
                                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
                        return TRUE;
                    case idSend:
                        // Each click enables the screenshot box only while sending is checked.
                        if (HIWORD(wParam) == BN_CLICKED)
                            EnableWindow(GetDlgItem(dialog, idScreenshot), Checked(dialog, idSend));
                        return TRUE;
                }
                return FALSE;
            case WM_DESTROY:
                CloseDialog(dialog);
                return FALSE;
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSTATIC:
            case WM_NCPAINT:
            case WM_NCACTIVATE: {
                INT_PTR result = 0;
                if (!HandleDialogLookMessage(dialog, message, wParam, lParam, mtDialog_Caption, &result))
                    return FALSE;
                // For non-client messages, the look handler's result has to go through
                // DWLP_MSGRESULT, because the dialog procedure itself returns only TRUE.
                if (message == WM_NCPAINT || message == WM_NCACTIVATE) {
                    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
                    return TRUE;
                }
                return result;
            }
        }
    } catch (...) {
        KeepError();
    }
    return FALSE;
}

// --- The termination notification ------------------------------------------------------------------------

TTavrinExceptionRecord terminatingRecord;
// Starts each notification round as true; any handler may clear it.
bool terminatingExecute = true;

bool AnyActionHandler() {
    // The global handler alone is enough; otherwise any component in the log list that has one
    // counts.
    if (ExceptionActionNotify) return true;
    if (TTavrinLogList* list = Installation().LogList.get())
        for (int i = 0; i < list->Count(); ++i)
            if (list->GetItem(i)->OnExceptionActionNotify) return true;
    return false;
}

// In the raising thread: components last to first, then the global one.
void NotifyTerminating() {
    // Each handler gets the value the previous one left, so a later handler can undo an earlier
    // refusal.
    bool execute = terminatingExecute;
    if (TTavrinLogList* list = Installation().LogList.get())
        for (int i = list->Count() - 1; i >= 0; --i)
            if (list->GetItem(i)->OnExceptionActionNotify)
                list->GetItem(i)->OnExceptionActionNotify(terminatingRecord, atTerminating, execute);
    if (ExceptionActionNotify) ExceptionActionNotify(terminatingRecord, atTerminating, execute);
    terminatingExecute = execute;
}

// Whether the handlers let the program end.
bool TerminationAllowed(const TReportInput& input, const AnsiString& text) {
    // The record is rebuilt for every request, so it carries this report's data and no earlier
    // one's.
    terminatingRecord = TTavrinExceptionRecord();
    terminatingRecord.ExceptionObject = input.ExceptionObject;
    terminatingRecord.ExceptionAddress = input.Address;
    terminatingRecord.ThreadID = input.ThreadID;
    terminatingRecord.LogText = text;
    terminatingRecord.ModulesList = input.Modules;
    terminatingRecord.CallStack = input.CallStack;
    terminatingRecord.CurrentModuleOptions = input.Options;
    terminatingExecute = true;
    // The answer is read from terminatingExecute once the call returns.
    CallInRaisingThread(NotifyTerminating);
    return terminatingExecute;
}

// The high bit of GetVersion's result is clear on NT-family systems.
bool IsNT() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

bool RunExceptionDialog(const TReportInput& input, const AnsiString& text, TDialogChoices& choices) {
    // This window gets the foreground back when the dialog ends, error or not.
    HWND previous = GetForegroundWindow();
    MessageBeep(MB_ICONHAND);
    state.Input = &input;
    state.Options = input.Options;
    state.Message = ReportDisplayMessage();
    state.Send = choices.Send;
    state.Screenshot = choices.AttachScreenshot;
    state.Copy = choices.CopyToClipboard;
    state.SizeRemembered = false;
    state.WindowState = 1;
    // A stale error from an earlier dialog must not end this one.
    state.Error = nullptr;
    SetDialogLook(input.Options && input.Options->TavrinLogLook());
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    // Registers the tab, list-view and progress-bar classes that the dialog templates use.
    InitCommonControlsEx(&classes);
    bool painted = false;
    // One pass per showing: if the user asks to terminate and a handler refuses, the dialog is
    // shown again.
    for (;;) {
        state.Painted = false;
        state.Terminate = false;
        state.Dialog = nullptr;
        DialogBoxParamA(ResourceModule(), "DIALOG", nullptr, DialogProc, 0);
        state.Dialog = nullptr;
        // The fonts go once the controls that use them have gone too.
        DeleteDialogFonts();
        // After an exception, the loop is left at once; the error is raised again once the
        // foreground window has been restored.
        if (state.Error) break;
        painted = state.Painted;
        // An unpainted dialog falls back to a plain message box with the message, on NT-family
        // systems only.
        if (!painted && IsNT())
            MessageBoxA(nullptr, state.Message.c_str(), Text(mtDialog_Caption).c_str(), 0x242010);
        if (state.Terminate && AnyActionHandler() && !TerminationAllowed(input, text)) continue;
        // The warning is given only when the dialog never painted and the loop is not repeating.
        if (!painted) ReportWarning(eeShowError, "Cannot show the DialogBox window.");
        break;
    }
    state.Input = nullptr;
    if (previous) SetForegroundWindow(previous);
    // exchange clears the stored error before it is raised again; the choices are left unchanged
    // in that case.
    if (std::exception_ptr error = std::exchange(state.Error, nullptr)) std::rethrow_exception(error);
    choices.Send = state.Send;
    choices.AttachScreenshot = state.Screenshot;
    choices.CopyToClipboard = state.Copy;
    choices.Terminate = state.Terminate;
    // Returns true whenever no error is raised.
    return true;
}

TSourcePosition MakeSourcePosition(const AnsiString& unitName, int32_t line) {
    TSourcePosition record;
    // Zeroing the whole record keeps UnitName NUL-terminated and sends zero padding; names longer
    // than the field lose their end.
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.UnitName, unitName.data(),
                std::min<size_t>(unitName.size(), sizeof record.UnitName - 1));
    record.Line = line;
    return record;
}

bool SendToSourceViewer(const AnsiString& name, const TSourcePosition& record) {
    // With "TavrinLog", the path is \\.\mailslot\TavrinLog.
    const AnsiString path = "\\\\.\\mailslot\\" + name;
    TKernelHandle slot(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    // Returns false when no mailslot by that name is open, since OPEN_EXISTING creates nothing.
    if (!slot) return false;
    DWORD written = 0;
    // Succeeds only when the whole record was written.
    return WriteFile(slot.Get(), &record, sizeof record, &written, nullptr) && written == sizeof record;
}

AnsiString ShortModuleVersion(const AnsiString& version) {
    const size_t first = version.find('.');
    if (first == AnsiString::npos) return version;
    const size_t second = version.find('.', first + 1);
    if (second == AnsiString::npos) return version;
    return version.substr(0, second + 1) + "x";
}
