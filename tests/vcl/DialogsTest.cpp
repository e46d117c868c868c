// The colour dialog: the system's dialog opens on Color and the custom
// colours; OK answers them (the sixteen custom colours as ColorA..ColorP
// lines), Cancel changes nothing. The dialog is answered from a timer.
#include <gtest/gtest.h>

#include "tests/support/DialogWatch.h"
#include "tests/vcl/FormTestSupport.h"
#include "vcl/Dialogs.h"

namespace {

bool runAnswered(TColorDialog& dialog, WPARAM button) {
    TDialogWatch watch([button](HWND shown) { PostMessageA(shown, WM_COMMAND, button, 0); });
    return dialog.Execute();
}

// A program that never picks a colour never loads the dialog's library; it
// is there once a colour has been picked. (The first test of this program,
// before any other opens the dialog.)
TEST(ColorDialog, ItsLibraryLoadsWhenAColourIsFirstPicked) {
    TColorDialog dialog(nullptr);
    dialog.SetColor(clRed);
    EXPECT_EQ(GetModuleHandleA("comdlg32.dll"), nullptr);
    EXPECT_FALSE(runAnswered(dialog, IDCANCEL));
    EXPECT_NE(GetModuleHandleA("comdlg32.dll"), nullptr);
    EXPECT_EQ(dialog.Color(), clRed);
}

TEST(ColorDialog, OkAnswersTheColourAndTheCustomColoursCancelKeepsThem) {
    TColorDialog dialog(nullptr);
    dialog.SetColor(RGB(0x12, 0x34, 0x56));
    dialog.CustomColors()->Add("ColorB=00FF8000");
    ASSERT_TRUE(runAnswered(dialog, IDOK));
    EXPECT_EQ(dialog.Color(), RGB(0x12, 0x34, 0x56));
    ASSERT_EQ(dialog.CustomColors()->Count(), 16);
    EXPECT_EQ(dialog.CustomColors()->Values("ColorA"), "FFFFFF");
    EXPECT_EQ(dialog.CustomColors()->Values("ColorB"), "FF8000");

    dialog.SetColor(clRed);
    EXPECT_FALSE(runAnswered(dialog, IDCANCEL));
    EXPECT_EQ(dialog.Color(), clRed);
}

}  // namespace
