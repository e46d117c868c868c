// The look that the reporter's dialogs share: fonts chosen by the user's
// character set, the frame set up at a dialog's start, flat or 3D buttons,
// the background colours, and the caption and border the reporter paints
// itself when its own look is on. One dialog uses it at a time.
#pragma once

#include <windows.h>

#include "crashreport/OptionTypes.h"

// Registers the common-control classes that the reporter's dialog
// templates use (tab, list view, progress bar); call before a dialog runs.
void InitDialogControlClasses();

// Whether the reporter's own look is on for the dialog about to start
// (the report's TavrinLogLook option); set by each dialog before it runs.
void SetDialogLook(bool look);
bool DialogLook();

// The three fonts, made when a dialog starts (dialog's device gives the
// fixed font's height) and deleted when it is destroyed.
void CreateDialogFonts(HWND dialog);
void DeleteDialogFonts();
HFONT DialogCaptionFont();
HFONT DialogMessageFont();
HFONT DialogFixedFont();

// The background brush (red 212, green 208, blue 200) and the white brush,
// made on first use and kept for the process.
HBRUSH DialogBackgroundBrush();
HBRUSH DialogWhiteBrush();

// At a dialog's start: the caption height by the look (small caption with
// it; without it the tool-window style goes and the caption is the normal
// one), and the window's height becomes its height as created plus that
// caption height minus 18.
void SetupDialogFrame(HWND dialog);
int DialogCaptionHeight();

// Without the look, the flat style goes from the report dialog's buttons
// 2, 3, 4 and check boxes 3000, 4000, 5000; with it they stay flat.
void RestyleDialogButtons(HWND dialog);

// The report dialog's unfolded flag; the frame lines of all three dialogs
// follow it.
void SetReportDialogUnfolded(bool unfolded);
bool ReportDialogUnfolded();

// Answers the look's messages for a dialog procedure: WM_CTLCOLORDLG and
// WM_CTLCOLORSTATIC (background), WM_NCPAINT and WM_NCACTIVATE (caption
// and border painted with the title from the customisable texts). A
// read-only edit asking with WM_CTLCOLORSTATIC always gets black on white,
// with or without the look, so a page dialog holding one passes its
// messages here too. True when the message was handled; *result is then
// the dialog procedure's answer (a brush, or TRUE; for the painting
// messages the dialog's DWLP_MSGRESULT is set to TRUE as well).
bool HandleDialogLookMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, TMessageType title,
                             INT_PTR* result);
