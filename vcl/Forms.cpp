// Forms, the application object and the screen (see Forms.h).
#include "vcl/Forms.h"

#include <windowsx.h>

#include <algorithm>

#include "vcl/Boundary.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormStreams.h"
#include "vcl/HiddenWindow.h"
#include "vcl/MessageWait.h"
#include "vcl/ModulePath.h"
#include "vcl/StdCtrls.h"
#include "vcl/Threads.h"

const TClassInfo TCustomForm::ClassInfo{"TCustomForm", &TWinControl::ClassInfo, nullptr,
                                        &TCustomForm::Publish};
const TClassInfo TForm::ClassInfo{"TForm", &TCustomForm::ClassInfo, VirtualCreate<TForm>};
const TClassInfo TApplication::ClassInfo{"TApplication", &TComponent::ClassInfo};
const TClassInfo TScreen::ClassInfo{"TScreen", &TComponent::ClassInfo};

TClass HintWindowClass = &THintWindow::ClassInfo;
THandleExceptionProc HandleExceptionProc = StandardHandleException;
TShowExceptionProc ShowExceptionProc = StandardShowException;

namespace {

const TEnumInfo positionInfo{"TPosition",
                             {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                              "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
const TEnumInfo closeActionInfo{"TCloseAction", {"caNone", "caHide", "caFree", "caMinimize"}};

const UINT_PTR kHintTimer = 1;

// The controls unit makes controls read from a form the children of the
// windowed control they are written in.
void formReaderParentHook(TComponent* child, TComponent* parent) {
    if (auto* item = dynamic_cast<TMenuItem*>(child)) {
        item->SetParentComponent(parent);
        return;
    }
    TControl* control = dynamic_cast<TControl*>(child);
    if (!control) return;
    TWinControl* window = dynamic_cast<TWinControl*>(parent);
    if (!window)
        throw EReadError(Format("%s cannot hold the control %s", parent->ClassName(), child->Name()));
    control->SetParent(window);
}

bool identToCursorInt(const AnsiString& ident, int& value) { return IdentToCursor(ident, value); }

// TForm, and the standard controls, which a form may name although the
// program's code never does: naming them here links their units into every
// program that has forms (a static library leaves out units nobody refers
// to). Each of those units registers its classes as well.
const TClassRegistration registration{&TForm::ClassInfo,       &THintWindow::ClassInfo, &TLabel::ClassInfo,
                                      &TListBox::ClassInfo,    &TComboBox::ClassInfo,   &TPanel::ClassInfo,
                                      &TImage::ClassInfo,      &TPaintBox::ClassInfo,   &TTimer::ClassInfo,
                                      &TColorDialog::ClassInfo};

const bool formReaderHooked = [] {
    SetFormReaderParentHook(formReaderParentHook);
    RegisterIntegerConsts("TCursor", identToCursorInt);
    return true;
}();

// The text before "|" (the short hint).
AnsiString shortHint(const AnsiString& hint) {
    size_t bar = hint.find('|');
    return bar == AnsiString::npos ? hint : hint.substr(0, bar);
}

// The hint of a control, or of the nearest parent that has one.
AnsiString hintOf(TControl* control) {
    for (; control; control = control->Parent())
        if (!control->Hint().empty()) return control->Hint();
    return AnsiString();
}

// The control itself or the nearest parent with ShowHint.
TControl* hintControlOf(TControl* control) {
    while (control && !control->ShowHint()) control = control->Parent();
    return control;
}

// Windows disabled while a modal form runs.
struct TaskWindows {
    HWND Except;
    std::vector<HWND> Disabled;
};

BOOL CALLBACK disableTaskWindow(HWND wnd, LPARAM data) {
    return CallGuarded(
        [&] {
            auto* task = reinterpret_cast<TaskWindows*>(data);
            if (wnd != task->Except && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
                task->Disabled.push_back(wnd);
                EnableWindow(wnd, FALSE);
            }
            return TRUE;
        },
        TRUE);
}

}  // namespace

const TEnumInfo& EnumInfoOf(TPosition) { return positionInfo; }
const TEnumInfo& EnumInfoOf(TCloseAction) { return closeActionInfo; }

TCustomForm* GetParentForm(TControl* Control) {
    while (Control && Control->Parent()) Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

// ---------------------------------------------------------------------------
// TCustomForm
// ---------------------------------------------------------------------------

void TCustomForm::Publish(TClassInfo& info) {
    TControlPublisher<TCustomForm> p(info);
    p.Prop<&TCustomForm::ActiveControl, &TCustomForm::SetActiveControl>("ActiveControl");
    p.Prop<&TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle>("BorderStyle").Default(bsSizeable);
    p.Caption();
    p.Prop<&TCustomForm::ClientHeight, &TCustomForm::SetClientHeight>("ClientHeight");
    p.Prop<&TCustomForm::ClientWidth, &TCustomForm::SetClientWidth>("ClientWidth");
    p.Color(clBtnFace);
    p.Enabled();
    p.Font();
    p.Prop<&TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview>("KeyPreview").Default(false);
    p.Prop<&TCustomForm::Position, &TCustomForm::SetPosition>("Position").Default(poDesigned);
    p.Prop<&TCustomForm::Scaled, &TCustomForm::SetScaled>("Scaled").Default(true);
    p.ShowHint();
    p.Visible().Default(false);
    p.MouseEvents();
    p.Field<&TCustomForm::OnClose>("OnClose").Type("TCloseEvent");
    p.Field<&TCustomForm::OnCreate>("OnCreate");
    p.Field<&TCustomForm::OnDestroy>("OnDestroy");
    p.OnKeyDown();
    p.OnKeyPress();
    p.OnKeyUp();
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    TControl::SetVisible(false);
    SetBounds(0, 0, 320, 240);
    SetColor(clBtnFace);
    SetParentFont(false);
    if (Screen) Screen->AddForm(this);
}

// Reached without BeforeDestruction the form was deleted directly or its
// constructor failed: the form class's part is gone, and OnDestroy (code of
// that class, as a rule) must not run on what is left.
TCustomForm::~TCustomForm() {
    if (destructionBegun_) return;
    destructionBegun_ = true;
    Dismantle(false);
}

void TCustomForm::BeforeDestruction() {
    if (destructionBegun_) return;
    destructionBegun_ = true;
    TWinControl::BeforeDestruction();
    Dismantle(true);
}

void TCustomForm::Dismantle(bool runOnDestroy) {
    Destroying();
    if (Screen) Screen->RemoveForm(this);
    if (Application) Application->ControlDestroyed(this);
    // Destructors must not throw: the handler's exceptions go to the
    // application's handling.
    if (runOnDestroy) CallGuarded([&] { DoDestroy(); });
    // The window goes first: components that hooked it see it end. A shown
    // window is not hidden on its way out: the destruction takes it off the
    // screen anyway, and a hide first makes Wine's X11 driver wait, up to
    // two seconds, for a window manager to confirm it (a server without
    // one never does).
    if (HandleAllocated()) {
        HWND wnd = Handle();
        LONG style = GetWindowLongA(wnd, GWL_STYLE);
        if (style & WS_VISIBLE) SetWindowLongA(wnd, GWL_STYLE, style & ~WS_VISIBLE);
    }
    DestroyHandle();
    DestroyComponents();
}

void TCustomForm::LoadForm() {
    // The reader points the form's published fields at the components.
    if (!ReadFormResource(this)) throw EResNotFound(Format("Resource %s not found", ClassName()));
    // The form is complete once read: a failing OnCreate is reported, not
    // a reason to undo the construction.
    try {
        DoCreate();
    } catch (...) {
        if (Application)
            Application->HandleException(this);
        else
            HandleBoundaryException(std::current_exception());
    }
    // A form stored visible shows once it is created.
    if (Visible()) Show();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::WindowStyles(DWORD& style, DWORD& exStyle) const {
    style = WS_CLIPCHILDREN;
    exStyle = 0;
    switch (borderStyle_) {
        case bsNone:
            style |= WS_POPUP;
            break;
        case bsSingle:
            style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
            break;
        case bsSizeable:
            style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
            break;
        case bsDialog:
            style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
            exStyle |= WS_EX_DLGMODALFRAME;
            break;
        case bsToolWindow:
            style |= WS_CAPTION | WS_SYSMENU;
            exStyle |= WS_EX_TOOLWINDOW;
            break;
        case bsSizeToolWin:
            style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
            exStyle |= WS_EX_TOOLWINDOW;
            break;
    }
    if (!Enabled()) style |= WS_DISABLED;
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    WindowStyles(Params.Style, Params.ExStyle);
    // Dialogs stay above the main form that owns them.
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    Params.WndParent = main && main != this && main->HandleAllocated() ? main->Handle() : nullptr;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    RecreateWnd();
}

// A form's window is never made again: a component may have hooked its
// procedure (see Controls.h). The new styles are applied in place.
void TCustomForm::RecreateWnd() {
    if (!HandleAllocated()) return;
    DWORD style;
    DWORD exStyle;
    WindowStyles(style, exStyle);
    HWND wnd = Handle();
    LONG visible = GetWindowLongA(wnd, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongA(wnd, GWL_STYLE, static_cast<LONG>(style) | visible);
    SetWindowLongA(wnd, GWL_EXSTYLE, static_cast<LONG>(exStyle));
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TRect TCustomForm::ClientRect() const {
    if (HandleAllocated()) return TWinControl::ClientRect();
    DWORD style;
    DWORD exStyle;
    WindowStyles(style, exStyle);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int w = Width() - (frame.right - frame.left);
    int h = Height() - (frame.bottom - frame.top);
    return TRect(0, 0, std::max(w, 0), std::max(h, 0));
}

// While the form is read its border may still change (a region component
// makes it borderless): the client size is applied once it is loaded.
void TCustomForm::SetClientWidth(int Value) {
    if (ComponentState().Contains(csLoading))
        pendingClientWidth_ = Value;
    else
        TWinControl::SetClientWidth(Value);
}

void TCustomForm::SetClientHeight(int Value) {
    if (ComponentState().Contains(csLoading))
        pendingClientHeight_ = Value;
    else
        TWinControl::SetClientHeight(Value);
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    if (pendingClientWidth_ >= 0) TWinControl::SetClientWidth(pendingClientWidth_);
    if (pendingClientHeight_ >= 0) TWinControl::SetClientHeight(pendingClientHeight_);
    pendingClientWidth_ = -1;
    pendingClientHeight_ = -1;
}

bool TCustomForm::Active() const {
    return HandleAllocated() && GetActiveWindow() == const_cast<TCustomForm*>(this)->Handle();
}

void TCustomForm::SetActiveControl(TWinControl* Value) {
    if (activeControl_ == Value) return;
    bool loading = ComponentState().Contains(csLoading);
    if (Value && (Value == this || GetParentForm(Value) != this || (!loading && !Value->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = Value;
    if (!loading && Active()) SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
    if (!HandleAllocated()) return;
    HWND target = activeControl_ && activeControl_->CanFocus() ? activeControl_->Handle() : Handle();
    ::SetFocus(target);
}

void TCustomForm::FocusControl(TWinControl* Control) {
    SetActiveControl(Control);
    if (Showing()) SetWindowFocus();
}

void TCustomForm::SetFocus() {
    if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetWindowFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    if (Control != this) activeControl_ = Control;
    if (focusedControl_ == Control) return true;
    TWinControl* old = focusedControl_;
    focusedControl_ = Control;
    if (old && old != this) old->Perform(CM_EXIT, 0, 0);
    // The handlers may have moved the focus on; that move has told the
    // controls already, and this one must not name Control after it.
    if (focusedControl_ != Control) return false;
    if (Control != this) Control->Perform(CM_ENTER, 0, 0);
    if (focusedControl_ != Control) return false;
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    return true;
}

namespace {
bool holds(const TWinControl* outer, const TControl* inner) {
    for (const TControl* c = inner; c; c = c->Parent())
        if (c == outer) return true;
    return false;
}
}  // namespace

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    if (holds(Control, activeControl_)) activeControl_ = nullptr;
    if (holds(Control, focusedControl_)) {
        focusedControl_ = nullptr;
        // A control that stays keeps no focus it can no longer use.
        if (!Removing && HandleAllocated() && Control->Focused()) ::SetFocus(Handle());
    }
}

void TCustomForm::ApplyPosition() {
    int x = Left();
    int y = Top();
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    switch (position_) {
        case poScreenCenter:
        case poDesktopCenter:
            x = (GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
            y = (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
            break;
        case poMainFormCenter:
        case poOwnerFormCenter:
            if (main && main != this) {
                x = main->Left() + (main->Width() - Width()) / 2;
                y = main->Top() + (main->Height() - Height()) / 2;
            } else {
                x = (GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
                y = (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
            }
            break;
        default:
            return;
    }
    SetBounds(std::max(x, 0), std::max(y, 0), Width(), Height());
}

void TCustomForm::SetVisible(bool Value) {
    TControl::SetVisible(Value);
    if (ComponentState().Contains(csLoading)) return;
    if (Value) {
        if (HandleAllocated() && IsWindowVisible(Handle())) return;
        UpdateShowing();
        ApplyPosition();
        if (!activeControl_) activeControl_ = FindNextControl(nullptr, true, true);
        ShowWindow(Handle(), SW_SHOW);
        SetForegroundWindow(Handle());
        SetWindowFocus();
    } else if (HandleAllocated() && IsWindowVisible(Handle())) {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    if (HandleAllocated()) SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    HWND previousActive = GetActiveWindow();
    modal_ = true;
    if (Application) Application->CancelHint();
    TaskWindows task{HandleAllocated() ? Handle() : nullptr, {}};
    EnumThreadWindows(GetCurrentThreadId(), disableTaskWindow, reinterpret_cast<LPARAM>(&task));
    int result = mrNone;
    try {
        modalResult_ = mrNone;
        Show();
        do {
            Application->HandleMessage();
            if (Application->Terminated())
                modalResult_ = mrCancel;
            else if (modalResult_ != mrNone && !releasedWhileModal_)
                CloseModal();
        } while (modalResult_ == mrNone);
        result = modalResult_;
    } catch (...) {
        for (HWND wnd : task.Disabled) EnableWindow(wnd, TRUE);
        modal_ = false;
        if (Screen && Screen->HasForm(this)) {
            Hide();
            if (releasedWhileModal_) {
                releasedWhileModal_ = false;
                Release();
            }
        }
        throw;
    }
    // Enable the others before hiding, so that the activation goes back to
    // one of them rather than to another program.
    for (HWND wnd : task.Disabled) EnableWindow(wnd, TRUE);
    Hide();
    if (previousActive && IsWindow(previousActive)) SetActiveWindow(previousActive);
    modal_ = false;
    // Released inside the loop: freed now that nothing of the loop uses it.
    if (releasedWhileModal_) {
        releasedWhileModal_ = false;
        Release();
    }
    return result;
}

void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone)
        modalResult_ = mrNone;
    else if (action == caFree)
        Release();
}

void TCustomForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        ShowWindow(Handle(), SW_MINIMIZE);
    else
        Release();
}

// The form is freed from the application's window, outside any message of
// the form's own window. Its own modal loop still runs on it: the loop ends
// as a cancel (unless a result already ends it) and ShowModal releases the
// form on its way out.
void TCustomForm::Release() {
    if (modal_) {
        releasedWhileModal_ = true;
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return;
    }
    if (Application) PostMessageA(Application->Handle(), CM_RELEASE, 0, reinterpret_cast<LPARAM>(this));
}

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_CLOSE:
            Close();
            break;
        case WM_ACTIVATE:
            TWinControl::Dispatch(Message);
            if (LOWORD(Message.WParam) != WA_INACTIVE && !HIWORD(Message.WParam)) SetWindowFocus();
            break;
        case CM_DIALOGKEY:
            if (GetKeyState(VK_MENU) >= 0) {
                WORD key = static_cast<WORD>(Message.WParam);
                if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
                    SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
                    Message.Result = 1;
                    return;
                }
                if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
                    if (activeControl_ && activeControl_->Parent()) {
                        activeControl_->Parent()->SelectNext(activeControl_,
                                                             key == VK_RIGHT || key == VK_DOWN, false);
                        Message.Result = 1;
                    }
                    return;
                }
            }
            TWinControl::Dispatch(Message);
            break;
        default:
            TWinControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------
// Exception handling
// ---------------------------------------------------------------------------

void StandardHandleException(TApplication* App, TObject* Sender, const std::exception_ptr& Error) {
    if (!Error) return;
    if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
    try {
        std::rethrow_exception(Error);
    } catch (EAbort&) {
    } catch (Exception& e) {
        if (App && App->OnException)
            App->OnException(Sender, &e);
        else if (App)
            App->ShowException(&e);
    } catch (...) {
        TExceptionDescription d = DescribeException(Error);
        Exception shown(d.ClassName + ": " + d.Message);
        if (App) App->ShowException(&shown);
    }
}

void StandardShowException(TApplication* App, Exception* E) {
    if (!E) return;
    AnsiString message = E->Message;
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    AnsiString title = App ? App->Title() : AnsiString();
    MessageBoxA(GetActiveWindow(), message.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

// ---------------------------------------------------------------------------
// TApplication
// ---------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    // Exceptions that reach a callback boundary end in the application's
    // handling.
    SetBoundaryHandler([](const std::exception_ptr& error) {
        if (Application)
            Application->HandleException(nullptr, error);
        else
            DefaultBoundaryHandler(error);
    });
    WakeMainThread = TNotifyEvent::Of<&TApplication::WakeMain>(this);
    SetWaitMessageHandler(HandleApplicationMessage);
}

TApplication::~TApplication() {
    WakeMainThread = nullptr;
    SetWaitMessageHandler(nullptr);
    SetBoundaryHandler(nullptr);
    StopHintTimer();
    // Forms and the hint window go while the application is whole.
    DestroyComponents();
    hintWindow_ = nullptr;
    DeallocateHWnd(handle_);
}

// Made on first use on the user-interface thread, not before the program
// starts: a program without windows (a build tool) needs no display.
HWND TApplication::Handle() {
    if (!handle_) handle_ = AllocateHWnd(TWndMethod::Of<&TApplication::WndProc>(this));
    return handle_;
}

// Called from the synchronising thread: only a window that exists is woken
// (the threads unit posts to a window of its own as well).
void TApplication::WakeMain(TObject*) {
    if (HWND wnd = handle_) PostMessageA(wnd, WM_NULL, 0, 0);
}

AnsiString TApplication::ExeName() const { return LoadedModulePath(nullptr); }

AnsiString TApplication::Title() const {
    if (!title_.empty()) return title_;
    return ChangeFileExt(ExtractFileName(ExeName()), "");
}

bool TApplication::Active() const { return GetActiveWindow() != nullptr; }

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    do {
        HandleMessage();
    } while (!terminated_);
}

void TApplication::HandleMessage() {
    try {
        MSG msg;
        if (!ProcessMessage(msg)) Idle();
    } catch (...) {
        HandleException(this);
    }
}

void TApplication::ProcessMessages() {
    CheckSynchronize();
    MSG msg;
    while (ProcessMessage(msg)) {}
}

bool TApplication::ProcessMessage(MSG& Msg) {
    if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    IsHintMsg(Msg);
    if (!IsKeyMsg(Msg)) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
    return true;
}

void TApplication::Idle() {
    FreeDeviceContexts();
    CheckSynchronize();
    WaitMessage();
}

// Key messages first visit the library's control as CN_KEYDOWN / CN_CHAR:
// dialog keys and accelerators are handled there, and eaten when used.
bool TApplication::IsKeyMsg(MSG& Msg) {
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
    HWND wnd = GetCapture();
    if (!wnd) wnd = Msg.hwnd;
    while (wnd && !FindControl(wnd)) wnd = GetParent(wnd);
    if (!wnd) return false;
    return SendMessageA(wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

void TApplication::IsHintMsg(const MSG& Msg) {
    if (!hintWindow_ || !hintWindow_->IsHintShowing()) return;
    switch (Msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_ACTIVATEAPP:
            CancelHint();
            break;
    }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) { HandleException(Sender, std::current_exception()); }

void TApplication::HandleException(TObject* Sender, const std::exception_ptr& Error) {
    std::exception_ptr error = TranslateException(Error);
    // The error box and OnException belong to the main thread: a worker's
    // exception stays with its TThread, or is only traced.
    if (GetCurrentThreadId() != MainThreadID) {
        if (!TThread::KeepOnCurrentThread(error)) DefaultBoundaryHandler(error);
        return;
    }
    if (HandleExceptionProc)
        HandleExceptionProc(this, Sender, error);
    else
        StandardHandleException(this, Sender, error);
}

void TApplication::ShowException(Exception* E) {
    if (ShowExceptionProc)
        ShowExceptionProc(this, E);
    else
        StandardShowException(this, E);
}

void TApplication::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_TIMER:
            if (Message.WParam == kHintTimer) {
                StopHintTimer();
                if (hintTimerMode_ == htmShowHint) {
                    POINT p;
                    GetCursorPos(&p);
                    ActivateHint(p);
                } else {
                    CancelHint();
                }
            }
            break;
        case CM_RELEASE: {
            auto* form = reinterpret_cast<TCustomForm*>(Message.LParam);
            // The form may have gone another way meanwhile, or have been
            // made modal since it was released.
            if (Screen && Screen->HasForm(form)) {
                if (form->Modal())
                    form->Release();
                else
                    form->Free();
            }
            break;
        }
        case WM_NULL:
            CheckSynchronize();
            break;
        default:
            DefaultHandling(handle_, Message);
    }
}

// --- Hints ---------------------------------------------------------------

void TApplication::SetShowHint(bool Value) {
    if (showHint_ == Value) return;
    showHint_ = Value;
    // The window is made again (of HintWindowClass) when next needed.
    if (hintWindow_) {
        CancelHint();
        THintWindow* old = hintWindow_;
        hintWindow_ = nullptr;
        old->Free();
    }
}

THintWindow* TApplication::EnsureHintWindow() {
    TClass cls = HintWindowClass && HintWindowClass->Create ? HintWindowClass : &THintWindow::ClassInfo;
    if (hintWindow_ && hintWindow_->ClassType() != cls) {
        THintWindow* old = hintWindow_;
        hintWindow_ = nullptr;
        old->Free();
    }
    if (!hintWindow_) {
        TObject* object = cls->Create(this);
        hintWindow_ = dynamic_cast<THintWindow*>(object);
        if (!hintWindow_) {
            object->Free();
            throw EInvalidCast(Format("%s is not a hint window class", cls->Name));
        }
    }
    return hintWindow_;
}

void TApplication::StartHintTimer(int Value, THintTimerMode Mode) {
    StopHintTimer();
    hintTimerMode_ = Mode;
    if (SetTimer(Handle(), kHintTimer, static_cast<UINT>(std::max(Value, 1)), nullptr))
        hintTimerRunning_ = true;
    else
        CancelHint();
}

void TApplication::StopHintTimer() {
    if (!hintTimerRunning_) return;
    KillTimer(handle_, kHintTimer);
    hintTimerRunning_ = false;
}

void TApplication::HideHint() {
    if (hintWindow_) hintWindow_->ReleaseHandle();
}

void TApplication::CancelHint() {
    if (!hintControl_) return;
    HideHint();
    hintControl_ = nullptr;
    hintActive_ = false;
    StopHintTimer();
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
    POINT local{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    TPoint p;
    try {
        p = Control->ClientToScreen(TPoint(local));
    } catch (const EInvalidOperation&) {
        return;  // a control without a parent window has no hint
    }
    TControl* newControl = hintControlOf(FindDragTarget(p, true));
    if (!newControl) {
        CancelHint();
        return;
    }
    RECT cursorRect = hintCursorRect_;
    if (newControl != hintControl_ || !PtInRect(&cursorRect, POINT(p))) {
        bool wasActive = hintActive_;
        int pause = wasActive ? hintShortPause_ : hintPause_;
        CancelHint();
        hintActive_ = wasActive;
        hintControl_ = newControl;
        StartHintTimer(pause, htmShowHint);
    }
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
    hintActive_ = false;
    THintInfo info;
    if (showHint_ && hintControl_ && hintControl_ == hintControlOf(FindDragTarget(CursorPos, true))) {
        TControl* control = hintControl_;
        info.HintControl = control;
        info.HintPos = TPoint(CursorPos.X, CursorPos.Y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4);
        info.HintMaxWidth = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
        info.HintColor = hintColor_;
        info.CursorRect = control->ClientRect();
        info.CursorPos = control->ScreenToClient(CursorPos);
        info.HintStr = shortHint(hintOf(control));
        info.ReshowTimeout = 0;
        info.HideTimeout = hintHidePause_;
        bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
        if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
        // The handler may have freed the control.
        hintActive_ = canShow && hintControl_ != nullptr;
        if (hintActive_ && !info.HintStr.empty()) {
            THintWindow* window = EnsureHintWindow();
            TRect r = window->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
            r = Bounds(info.HintPos.X, info.HintPos.Y, r.Width(), r.Height());
            TPoint topLeft = hintControl_->ClientToScreen(info.CursorRect.TopLeft());
            TPoint bottomRight = hintControl_->ClientToScreen(info.CursorRect.BottomRight());
            hintCursorRect_ = TRect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
            window->SetColor(info.HintColor);
            window->ActivateHintData(r, info.HintStr, info.HintData);
            if (info.ReshowTimeout > 0)
                StartHintTimer(info.ReshowTimeout, htmShowHint);
            else
                StartHintTimer(info.HideTimeout, htmHideHint);
            return;
        }
    }
    if (info.ReshowTimeout > 0)
        StartHintTimer(info.ReshowTimeout, htmShowHint);
    else
        CancelHint();
}

void TApplication::ControlHidden(TControl* Control) {
    for (TControl* c = hintControl_; c; c = c->Parent())
        if (c == Control) {
            CancelHint();
            return;
        }
}

void TApplication::ControlDestroyed(TControl* Control) {
    if (Control == hintControl_) CancelHint();
    if (Control == hintWindow_) hintWindow_ = nullptr;
    if (Control == mainForm_) mainForm_ = nullptr;
}

// ---------------------------------------------------------------------------
// TScreen
// ---------------------------------------------------------------------------

TCustomForm* TScreen::Forms(int Index) const {
    if (Index < 0 || Index >= FormCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return forms_[Index];
}

bool TScreen::HasForm(const TCustomForm* Form) const {
    return std::find(forms_.begin(), forms_.end(), Form) != forms_.end();
}

void TScreen::RemoveForm(TCustomForm* Form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), Form), forms_.end());
}

void TScreen::SetCursor(TCursor Value) {
    if (cursor_ == Value) return;
    cursor_ = Value;
    ::SetCursor(Value == crDefault ? LoadCursorA(nullptr, IDC_ARROW) : Cursors(Value));
}

HCURSOR TScreen::Cursors(TCursor Index) const {
    for (const auto& c : custom_)
        if (c.first == Index) return c.second.Get();
    return SystemCursor(Index);
}

void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
    if (Index <= 0) return;  // the system cursors stay
    for (auto& c : custom_)
        if (c.first == Index) {
            c.second.Reset(Handle);
            return;
        }
    custom_.emplace_back(Index, TCursorHandle(Handle));
}

// ---------------------------------------------------------------------------
// The process's application and screen, made before main runs and freed
// (with the forms they still own) when the program ends.
// ---------------------------------------------------------------------------

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

struct ProgramObjects {
    ProgramObjects() {
        Screen = new TScreen(nullptr);
        Application = new TApplication(nullptr);
    }
    ~ProgramObjects() {
        TApplication* app = Application;
        app->Free();
        Application = nullptr;
        TScreen* screen = Screen;
        Screen = nullptr;
        screen->Free();
    }
};

ProgramObjects programObjects;

}  // namespace
