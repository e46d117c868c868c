// Shared by the form tests: message pumping through the application's own
// loop (so that key messages take the library's route), and forms placed
// on the screen where their pixels can be read back.
#pragma once

#include <windows.h>

#include <functional>

#include "vcl/Forms.h"

// Handles the application's messages until condition holds or timeoutMs
// passes; answers the condition's last value.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 2000) {
    DWORD start = GetTickCount();
    for (;;) {
        Application->ProcessMessages();
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline void PumpFor(DWORD milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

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
