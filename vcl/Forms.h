// Forms: top-level windows (TCustomForm, TForm) built from their form
// resources, the application object (Application: message loop, main form,
// exception handling and display, hints) and the screen (Screen: the forms
// that exist, cursors). Wraps top-level windows, modal loops with
// EnableWindow, the thread's message queue and MessageBoxA.
//
// A form class with a form resource (named after the class, see
// FormStreams.h) calls LoadForm() first in its constructor: C++ builds the
// base classes before the derived one, so only the derived constructor can
// read its own resource. LoadForm creates the components, binds the events
// to the form's published methods, assigns every component to the form's
// published object property of the same name, calls Loaded and then
// OnCreate (an exception of OnCreate goes to the application's handling;
// the form is built all the same):
//
//     class TfrmSample : public TForm {
//     public:
//         static const TClassInfo ClassInfo;
//         TClass ClassType() const override { return &ClassInfo; }
//         explicit TfrmSample(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }
//         TLabel* Label1 = nullptr;                 // bound by LoadForm
//         void FormClose(TObject* Sender, TCloseAction& Action);
//     private:
//         static void Publish(TClassInfo& info);    // Label1, FormClose
//     };
//     Application->CreateForm(frmSample);           // the first form is MainForm
//
// A form is freed with Free, by its owner, or with Release (Close with
// caFree): OnDestroy, the window and the components then go while the
// whole form still exists, before the form class's own destructor runs. A
// form deleted directly, or whose constructor fails, ends without OnDestroy:
// by the time the class library's destructor runs only part of it is left.
#pragma once

#include <windows.h>

#include <exception>
#include <vector>

#include "vcl/Controls.h"

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
const TEnumInfo& EnumInfoOf(TPosition);
enum TCloseAction { caNone, caHide, caFree, caMinimize };
const TEnumInfo& EnumInfoOf(TCloseAction);

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;

using TCloseEvent = Closure<void(TObject* Sender, TCloseAction& Action)>;

// ---------------------------------------------------------------------------
// TCustomForm, TForm
// ---------------------------------------------------------------------------
class TCustomForm : public TWinControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // An empty, hidden form without a window; see LoadForm.
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    // Runs OnDestroy, destroys the window and then the components, once.
    void BeforeDestruction() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle Value);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition Value) { position_ = Value; }
    // Kept for the form streams; forms are not rescaled (the screen and the
    // designs both use 96 pixels per inch).
    bool Scaled() const { return scaled_; }
    void SetScaled(bool Value) { scaled_ = Value; }
    // The form sees every key of its controls first (OnKeyDown, OnKeyPress).
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool Value) { keyPreview_ = Value; }
    // The control that has, or gets, the focus when the form is active.
    // EInvalidOperation when it cannot take the focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* Value);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult Value) { modalResult_ = Value; }
    // The form's window is the active window.
    bool Active() const;
    bool Modal() const { return modal_; }

    // Shows the form and makes it active.
    void Show();
    // Shows the form modally: other windows of the program are disabled
    // until ModalResult becomes non-zero (or Close). Answers ModalResult;
    // a form released meanwhile ends the loop as mrCancel and is freed once
    // ShowModal has returned. EInvalidOperation when the form is already
    // visible or modal.
    int ShowModal();
    // Asks OnClose what to do (caHide by default): hide, free later, or
    // nothing; closing the main form ends the application. A modal form
    // gets ModalResult mrCancel instead.
    void Close();
    // Frees the form once the messages now queued are handled; a form in
    // its modal loop ends the loop first (see ShowModal).
    void Release();

    void SetVisible(bool Value) override;
    TRect ClientRect() const override;
    void SetClientWidth(int Value) override;
    void SetClientHeight(int Value) override;
    void RecreateWnd() override;
    void Loaded() override;
    void Dispatch(TMessage& Message) override;

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;

    // Focus bookkeeping, called by the controls.
    bool SetFocusedControl(TWinControl* Control);
    void DefocusControl(TWinControl* Control, bool Removing);
    void FocusControl(TWinControl* Control);
    void SetFocus() override;

protected:
    // Reads the form resource named after the class (FormStreams.h) into
    // this form, then runs OnCreate; EResNotFound "Resource <class> not
    // found" when there is none, EReadError when it is malformed.
    void LoadForm();
    void CreateParams(TCreateParams& Params) override;
    virtual void DoCreate();
    virtual void DoClose(TCloseAction& Action);
    virtual void DoDestroy();
    virtual bool CloseQuery() { return true; }

private:
    static void Publish(TClassInfo& info);
    void WindowStyles(DWORD& style, DWORD& exStyle) const;
    void ApplyPosition();
    void SetWindowFocus();
    void CloseModal();
    void Dismantle(bool runOnDestroy);

    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    bool scaled_ = true;
    bool keyPreview_ = false;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focusedControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool destructionBegun_ = false;
    bool releasedWhileModal_ = false;
    int pendingClientWidth_ = -1;  // set while loading, applied by Loaded
    int pendingClientHeight_ = -1;
};

class TForm : public TCustomForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The form that (directly or through parents) holds Control; a form is its
// own parent form. Null when there is none.
TCustomForm* GetParentForm(TControl* Control);

// ---------------------------------------------------------------------------
// Hints
// ---------------------------------------------------------------------------

// What a hint about to be shown is about; OnShowHint may change any of it.
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos;        // screen position of the hint window
    int HintMaxWidth = 0;  // lines break at this width
    TColor HintColor = clInfoBk;
    TRect CursorRect;       // the hint stays while the mouse is inside (control coordinates)
    TPoint CursorPos;       // the mouse in the control's coordinates
    int ReshowTimeout = 0;  // ms until the hint is asked for again; 0 = never
    int HideTimeout = 0;    // ms until the hint hides
    AnsiString HintStr;
    void* HintData = nullptr;
};
using TShowHintEvent = Closure<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// The class of the application's hint window: THintWindow or a descendant
// (registered, with virtual construction).
extern TClass HintWindowClass;

// ---------------------------------------------------------------------------
// TApplication
// ---------------------------------------------------------------------------
class TApplication;

using TExceptionEvent = Closure<void(TObject* Sender, Exception* E)>;

// The application's exception handling and its standard error box, as
// replaceable procedures: the crash reporter installs its own and calls the
// standard ones when the normal handling is to go on.
using THandleExceptionProc = void (*)(TApplication* App, TObject* Sender, const std::exception_ptr& Error);
using TShowExceptionProc = void (*)(TApplication* App, Exception* E);
extern THandleExceptionProc HandleExceptionProc;
extern TShowExceptionProc ShowExceptionProc;
// EAbort: nothing; an Exception: OnException when assigned, else
// ShowException; anything else: the error box with its description.
void StandardHandleException(TApplication* App, TObject* Sender, const std::exception_ptr& Error);
// The error box: the message (with a final "." when it ends otherwise),
// the application's title as caption, a stop icon and an OK button.
void StandardShowException(TApplication* App, Exception* E);

class TApplication : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize() {}
    // Creates a form of class T owned by the application; the first form
    // created becomes MainForm.
    template <typename T>
    void CreateForm(T*& Reference) {
        T* form = new T(this);
        Reference = form;
        if (!mainForm_) {
            form->HandleNeeded();
            mainForm_ = form;
        }
    }
    TCustomForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until Terminate (does
    // nothing without a main form).
    void Run();
    // Handles one message, or waits for the next when there is none.
    void HandleMessage();
    // Handles every message waiting now, and calls queued Synchronize
    // calls. May be called from inside a handler.
    void ProcessMessages();
    // Ends the message loop (the quit message arrives through the queue).
    void Terminate();
    bool Terminated() const { return terminated_; }

    AnsiString ExeName() const;
    AnsiString Title() const;
    void SetTitle(const AnsiString& Value) { title_ = Value; }
    // The application's own hidden window (hint timers, releases, wake-ups),
    // made on first use.
    HWND Handle();
    // One of the application's windows is the active window.
    bool Active() const;

    // For use inside a catch block: the current exception goes to
    // HandleExceptionProc, in the class library's form (TranslateException).
    // Only on the main thread: on another one it stays with its TThread as
    // FatalException (or is only traced), so no error box or OnException
    // ever runs on a worker.
    void HandleException(TObject* Sender);
    void HandleException(TObject* Sender, const std::exception_ptr& Error);
    void ShowException(Exception* E);
    TExceptionEvent OnException;

    // Hints.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool Value);
    TShowHintEvent OnShowHint;
    int HintPause() const { return hintPause_; }
    void SetHintPause(int Value) { hintPause_ = Value; }
    int HintShortPause() const { return hintShortPause_; }
    void SetHintShortPause(int Value) { hintShortPause_ = Value; }
    int HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int Value) { hintHidePause_ = Value; }
    TColor HintColor() const { return hintColor_; }
    void SetHintColor(TColor Value) { hintColor_ = Value; }
    // Hides the hint and forgets its control.
    void CancelHint();
    void HideHint();
    // Shows the hint of the control under CursorPos (screen) now.
    void ActivateHint(const TPoint& CursorPos);
    // The mouse moved over Control: the hint timers follow it.
    void HintMouseMessage(TControl* Control, TMessage& Message);

    // A control is going away: forget it.
    void ControlDestroyed(TControl* Control);
    // A control is hidden: its hint goes, and the hint of any control in it.
    void ControlHidden(TControl* Control);

private:
    enum THintTimerMode { htmShowHint, htmHideHint };

    bool ProcessMessage(MSG& Msg);
    void Idle();
    bool IsKeyMsg(MSG& Msg);
    void IsHintMsg(const MSG& Msg);
    void WndProc(TMessage& Message);
    void WakeMain(TObject* Sender);
    void StartHintTimer(int Value, THintTimerMode Mode);
    void StopHintTimer();
    THintWindow* EnsureHintWindow();

    HWND handle_ = nullptr;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
    AnsiString title_;
    bool showHint_ = true;
    THintWindow* hintWindow_ = nullptr;
    TControl* hintControl_ = nullptr;
    bool hintActive_ = false;
    TRect hintCursorRect_;
    THintTimerMode hintTimerMode_ = htmShowHint;
    bool hintTimerRunning_ = false;
    int hintPause_ = 500;
    int hintShortPause_ = 50;
    int hintHidePause_ = 2500;
    TColor hintColor_ = clInfoBk;
};

extern TApplication* Application;

// ---------------------------------------------------------------------------
// TScreen
// ---------------------------------------------------------------------------
class TScreen : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}

    // Every form that exists, in creation order.
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int Index) const;
    bool HasForm(const TCustomForm* Form) const;
    // A cursor for the whole program while not crDefault.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    // The cursor handle of a crXxx value or of a cursor added under a
    // positive index (the screen then owns it).
    HCURSOR Cursors(TCursor Index) const;
    void SetCursors(TCursor Index, HCURSOR Handle);
    int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
    int Height() const { return GetSystemMetrics(SM_CYSCREEN); }

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form) { forms_.push_back(Form); }
    void RemoveForm(TCustomForm* Form);

    std::vector<TCustomForm*> forms_;
    TCursor cursor_ = crDefault;
    std::vector<std::pair<TCursor, TCursorHandle>> custom_;
};

extern TScreen* Screen;
