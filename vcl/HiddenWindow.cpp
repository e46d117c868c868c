// Hidden windows with closure window procedures (see HiddenWindow.h).
#include "vcl/HiddenWindow.h"

#include <memory>

#include "vcl/Boundary.h"
#include "vcl/SysUtils.h"

namespace {

const char kClassName[] = "VclHiddenWindow";

// The closure lives in a heap record that the window owns: it is freed with
// the window's last message, whoever destroys the window.
struct WindowRecord {
    TWndMethod Method;
};

WindowRecord* recordOf(HWND wnd) {
    return reinterpret_cast<WindowRecord*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
}

LRESULT CALLBACK HiddenWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = recordOf(wnd);
    if (!record) return DefWindowProcA(wnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
    // A copy: the method may deallocate its own window while it runs.
    TWndMethod method = record->Method;
    TMessage message{msg, wParam, lParam, 0};
    LRESULT result = CallGuarded(
        [&]() -> LRESULT {
            if (method.Assigned())
                method(message);
            else
                DefaultHandling(wnd, message);
            return message.Result;
        },
        LRESULT(0));
    if (msg == WM_NCDESTROY) delete record;
    return result;
}

// Registered once per process; the class stays until the process ends.
void registerClassOnce() {
    static const ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HiddenWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassA(&wc);
    }();
    if (!atom) RaiseLastOSError();
}

}  // namespace

HWND AllocateHWnd(TWndMethod method) {
    registerClassOnce();
    auto record = std::make_unique<WindowRecord>(WindowRecord{method});
    // A plain hidden top-level window rather than a message-only one, so
    // that broadcasts such as WM_QUERYENDSESSION reach it as well.
    HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!wnd) RaiseOutOfResources("CreateWindowExA", "Error creating window");
    // From here on the window owns the record.
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record.release()));
    return wnd;
}

void DeallocateHWnd(HWND wnd) {
    if (wnd) DestroyWindow(wnd);
}

void DefaultHandling(HWND wnd, TMessage& message) {
    message.Result = DefWindowProcA(wnd, message.Msg, message.WParam, message.LParam);
}
