// Shared by the form tests: forms placed on the screen where their pixels
// can be read back. Waits run the messages through the application's own
// loop (tests/support/Wait.h), so that key messages take the library's
// route.
#pragma once

#include <windows.h>

#include "tests/support/Wait.h"
#include "vcl/Forms.h"

// A borderless form of the given colour at a place on the screen (not yet
// shown), owned by the application.
template <typename TFormClass = TForm>
TFormClass* NewTestForm(int left, int top, int width, int height, TColor color = clBtnFace) {
    auto* form = new TFormClass(Application);
    form->SetBorderStyle(bsNone);
    form->SetBounds(left, top, width, height);
    form->SetColor(color);
    return form;
}

// Shows form and waits until it has painted.
inline void ShowAndPaint(TCustomForm* form) {
    form->Show();
    PumpUntil([form] { return IsWindowVisible(form->Handle()) != FALSE; });
    UpdateWindow(form->Handle());
    PumpFor(50);
}
