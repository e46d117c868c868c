// The dialog watch (see DialogWatch.h).
#include "tests/support/DialogWatch.h"

#include "tests/support/Input.h"

namespace {

// Reached by Tick, since a thread timer's callback gets no object pointer.
TDialogWatch* current = nullptr;

}  // namespace

TDialogWatch::TDialogWatch(std::function<void(HWND dialog)> answer) : answer_(std::move(answer)) {
    current = this;
    // A timer with no window ticks only while this thread dispatches messages, as the dialog's
    // modal loop does.
    timer_ = SetTimer(nullptr, 0, 50, &TDialogWatch::Tick);
}

TDialogWatch::~TDialogWatch() {
    KillTimer(nullptr, timer_);
    current = nullptr;
}

void CALLBACK TDialogWatch::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!current) return;
    if (HWND dialog = VisibleThreadWindow("#32770")) current->answer_(dialog);
}
