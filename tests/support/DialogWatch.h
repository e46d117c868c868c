// A dialog answered while the test's own call runs the dialog's modal loop:
// while a TDialogWatch lives, a timer of the calling thread looks every
// 50 ms for a visible dialog ("#32770", as message boxes and the common
// dialogs are) of the thread and hands it to answer, which posts the
// dialog's command. One watch at a time.
#pragma once

#include <windows.h>

#include <functional>

class TDialogWatch {
public:
    explicit TDialogWatch(std::function<void(HWND dialog)> answer);
    ~TDialogWatch();
    TDialogWatch(const TDialogWatch&) = delete;
    TDialogWatch& operator=(const TDialogWatch&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

    std::function<void(HWND)> answer_;
    UINT_PTR timer_ = 0;
};
