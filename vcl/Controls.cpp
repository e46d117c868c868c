// The control bases (see Controls.h).
#include "vcl/Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "vcl/Boundary.h"
#include "vcl/FormStreams.h"
#include "vcl/Forms.h"
#include "vcl/HiddenWindow.h"

const TClassInfo TControl::ClassInfo{"TControl", &TComponent::ClassInfo, nullptr, &TControl::Publish};
const TClassInfo TWinControl::ClassInfo{"TWinControl", &TControl::ClassInfo};
const TClassInfo TControlCanvas::ClassInfo{"TControlCanvas", &TCanvas::ClassInfo};
const TClassInfo TGraphicControl::ClassInfo{"TGraphicControl", &TControl::ClassInfo};
const TClassInfo TCustomControl::ClassInfo{"TCustomControl", &TWinControl::ClassInfo};
const TClassInfo THintWindow::ClassInfo{"THintWindow", &TCustomControl::ClassInfo,
                                        VirtualCreate<THintWindow>};

namespace {

// A static TClassRegistration built with THintWindow's class record during static initialization.
const TClassRegistration registration{&THintWindow::ClassInfo};

// Runs once during static initialization: Left and Top get MinControlPos to MaxControlPos and the
// four sizes get 0 to MaxControlSize, the same limits that ClampBounds applies.
const bool rangesRegistered = [] {
    for (const char* name : {"Left", "Top"})
        RegisterIntegerRange(&TControl::ClassInfo, name, MinControlPos, MaxControlPos);
    // The client sizes are published by the forms.
    for (const char* name : {"Width", "Height", "ClientWidth", "ClientHeight"})
        RegisterIntegerRange(&TControl::ClassInfo, name, 0, MaxControlSize);
    return true;
}();

// Works in 64 bits so callers can pass sums such as Value + width_ - ClientWidth() without
// overflow; the result fits an int because both limits do. Example: Clamp(-5, 0, 100) is 0.
int Clamp(int64_t value, int low, int high) {
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, low), high));
}

// Beyond these a window cannot follow, and sums like Top + Height overflow.
void ClampBounds(int& left, int& top, int& width, int& height) {
    left = Clamp(left, MinControlPos, MaxControlPos);
    top = Clamp(top, MinControlPos, MaxControlPos);
    width = Clamp(width, 0, MaxControlSize);
    height = Clamp(height, 0, MaxControlSize);
}

// Type names and value names for the library's enumerations and sets, handed out by the EnumInfoOf
// overloads below.
const TEnumInfo alignInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};
const TEnumInfo controlStyleInfo{
    "TControlStyle",
    {"csAcceptsControls", "csCaptureMouse", "csDesignInteractive", "csClickEvents", "csFramed",
     "csSetCaption", "csOpaque", "csDoubleClicks", "csFixedWidth", "csFixedHeight", "csNoDesignVisible",
     "csReplicatable", "csNoStdEvents", "csDisplayDragImage", "csReflector"}};
const TEnumInfo controlStateInfo{
    "TControlState",
    {"csLButtonDown", "csClicked", "csPalette", "csReadingState", "csAlignmentNeeded", "csFocusing",
     "csCreating", "csPaintCopy", "csCustomPaint", "csDestroyingHandle"}};
const TEnumInfo alignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo buttonLayoutInfo{"TButtonLayout",
                                 {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};
const TEnumInfo buttonStateInfo{"TButtonState", {"bsUp", "bsDisabled", "bsDown", "bsExclusive"}};
const TEnumInfo borderStyleInfo{
    "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo mouseButtonInfo{"TMouseButton", {"mbLeft", "mbRight", "mbMiddle"}};
const TEnumInfo shiftStateInfo{"TShiftState",
                               {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"}};

// A TCursor value, its identifier for form streams and the system cursor shown for it.
struct CursorIdent {
    TCursor Cursor;
    const char* Name;
    LPCSTR System;  // the system cursor it shows
};
// Searched linearly by CursorToIdent, IdentToCursor and SystemCursor. Several values share one
// system cursor: crDefault, crArrow and crDrag all show the arrow, crNoDrop and crNo the same
// shape; crNone shows none.
const CursorIdent cursorIdents[] = {
    {crDefault, "crDefault", IDC_ARROW},
    {crNone, "crNone", nullptr},
    {crArrow, "crArrow", IDC_ARROW},
    {crCross, "crCross", IDC_CROSS},
    {crIBeam, "crIBeam", IDC_IBEAM},
    {crSizeNESW, "crSizeNESW", IDC_SIZENESW},
    {crSizeNS, "crSizeNS", IDC_SIZENS},
    {crSizeNWSE, "crSizeNWSE", IDC_SIZENWSE},
    {crSizeWE, "crSizeWE", IDC_SIZEWE},
    {crUpArrow, "crUpArrow", IDC_UPARROW},
    {crHourGlass, "crHourGlass", IDC_WAIT},
    {crDrag, "crDrag", IDC_ARROW},
    {crNoDrop, "crNoDrop", IDC_NO},
    {crNo, "crNo", IDC_NO},
    {crAppStart, "crAppStart", IDC_APPSTARTING},
    {crHelp, "crHelp", IDC_HELP},
    {crHandPoint, "crHandPoint", IDC_HAND},
    {crSizeAll, "crSizeAll", IDC_SIZEALL},
};

// Which control each window of this process belongs to. A table of the
// process rather than a window property: the system answers every property
// query with a round trip to its server, and every message of every control
// asks. Another process's windows are never in it.
class WindowControls {
public:
    // Every access takes the mutex because windows of other threads use the same table; an unknown
    // window gives null.
    TWinControl* Find(HWND wnd) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = controls_.find(wnd);
        return found == controls_.end() ? nullptr : found->second;
    }
    void Attach(HWND wnd, TWinControl* control) {
        std::lock_guard<std::mutex> guard(lock_);
        // Overwrites any earlier entry, so a handle the system has reused maps to its newest
        // control.
        controls_[wnd] = control;
    }
    // Only the control's own entry goes: the window may already belong to
    // another.
    void Detach(HWND wnd, TWinControl* control) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = controls_.find(wnd);
        if (found != controls_.end() && found->second == control) controls_.erase(found);
    }

private:
    std::mutex lock_;
    std::unordered_map<HWND, TWinControl*> controls_;
};

// Never destroyed: windows of other threads may still be destroyed, and
// their messages still looked up, while the run-time ends the program.
WindowControls& windowControls() {
    // A heap object held by a function-local static: made once on first use, initialized in a
    // thread-safe way by the language, and never deleted.
    static WindowControls* table = new WindowControls;
    return *table;
}

// The control whose window CreateWindowExA is making: it adopts the first
// message of the new window.
TWinControl* creationControl = nullptr;
// A graphic control holding the capture through its parent's window.
TControl* captureControl = nullptr;
// The control under the mouse (for CM_MOUSEENTER / CM_MOUSELEAVE).
TControl* mouseControl = nullptr;
// Child window identifiers: unique among siblings (WM_MEASUREITEM names
// its item by identifier).
UINT nextControlId = 0x100;

// Windowed means derived from TWinControl; anything else is a graphic control painted on its
// parent's window.
bool isWindowed(const TControl* c) { return dynamic_cast<const TWinControl*>(c) != nullptr; }

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so a captured mouse left of or above the window gives
// negative coordinates rather than large positive ones.
POINT messagePoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Locks the canvas for the scope of a paint; the destructor unlocks it even when Paint throws.
class CanvasLock {
public:
    explicit CanvasLock(TCanvas* canvas) : canvas_(canvas) { canvas_->Lock(); }
    ~CanvasLock() { canvas_->Unlock(); }
    CanvasLock(const CanvasLock&) = delete;
    CanvasLock& operator=(const CanvasLock&) = delete;

private:
    TCanvas* canvas_;
};

// Shifts the DC's window origin so that logical (0,0) falls at (dx,dy) in the previous
// coordinates. Example, with no scaling: origin (0,0), dx = 10 gives origin (-10,0), and logical 0
// then maps to device 10.
void moveWindowOrg(HDC dc, int dx, int dy) {
    POINT org;
    GetWindowOrgEx(dc, &org);
    SetWindowOrgEx(dc, org.x - dx, org.y - dy, nullptr);
}

// Control canvases that made their own DC, oldest first. Plain data,
// filled in before the program starts and never destroyed: a form freed
// while the program's static objects go (after main has returned) still
// finds it whole.
struct TCanvasCache {
    // At most four canvases keep a DC of their own at once; TControlCanvas::CreateHandle frees the
    // oldest to make room.
    static constexpr int Size = 4;
    TControlCanvas* Items[Size];
    int Count;

    // Add does not check the size; CreateHandle frees one first when the cache is full.
    void Add(TControlCanvas* canvas) { Items[Count++] = canvas; }
    // Compacts in place and keeps the order; removing a canvas that is not cached leaves the cache
    // as it was.
    void Remove(TControlCanvas* canvas) {
        int kept = 0;
        for (int i = 0; i < Count; ++i)
            if (Items[i] != canvas) Items[kept++] = Items[i];
        Count = kept;
    }
};
// Zero-initialized plain aggregate, so it is usable before and after every dynamically initialized
// object.
TCanvasCache canvasCache{};

TCustomForm* formOf(TControl* c) { return GetParentForm(c); }

// While a form is read its controls neither paint nor invalidate: every
// property would mark the same area again, and the window paints whole
// when it is shown.
bool readingForm(const TControl* control) {
    // Walks the Parent chain starting at the control itself: loading anywhere above counts.
    for (const TControl* c = control; c; c = c->Parent())
        if (c->ComponentState().Contains(csLoading)) return true;
    return false;
}

// Whether marking or painting the control on window would be lost: while
// its form is read, or while the window is not on the screen (it paints
// whole when it shows).
bool paintsNothing(const TControl* control, HWND window) {
    return !IsWindowVisible(window) || readingForm(control);
}

// Tells the control under the mouse that it has it, and the one before it
// that it lost it. While a control holds the capture only that control
// hears of its own entering and leaving.
void setMouseControl(TControl* control) {
    if (control == mouseControl) return;
    TControl* capture = GetCaptureControl();
    TControl* old = mouseControl;
    mouseControl = control;
    // mouseControl is updated before either message, so handlers already see the new value.
    // Example: A holds the capture and the mouse moves from A onto B; A hears CM_MOUSELEAVE and B
    // hears nothing.
    if (old && (!capture || old == capture)) old->Perform(CM_MOUSELEAVE, 0, 0);
    // The handler may have moved the mouse control on again.
    if (control && mouseControl == control && (!capture || control == capture))
        control->Perform(CM_MOUSEENTER, 0, 0);
}

// Controls freed while they ran their own code (TControl::FreeLater), kept
// for the thread that freed them, since only that thread knows when their
// code has returned: a message posted to a window of that thread's own frees
// them once the thread dispatches it; one still running then is tried again
// a little later. A window ends with its thread, and a later thread of the
// same id makes its own anew. Never destroyed: controls freed at the end of
// the program still find it.
class TPendingFrees {
public:
    void Add(TControl* control) {
        TThreadFrees& own = OfThisThread();
        // Only this thread touches its window.
        if (!own.window || !IsWindow(own.window) ||
            GetWindowThreadProcessId(own.window, nullptr) != GetCurrentThreadId())
            own.window = AllocateHWnd(TWndMethod::Of<&TThreadFrees::WndProc>(&own));
        {
            // The list is kept free of duplicates, so a control put off twice is freed once.
            const std::lock_guard<std::mutex> hold(lock_);
            if (std::find(own.controls.begin(), own.controls.end(), control) == own.controls.end())
                own.controls.push_back(control);
        }
        // One WM_USER for each Add; a post that arrives after the list has emptied finds nothing
        // to take.
        PostMessageA(own.window, WM_USER, 0, 0);
    }
    // From whichever thread's list holds it.
    void Remove(TControl* control) {
        // Called from TControl's destructor, so a control freed some other way drops out of every
        // list and is not freed a second time.
        const std::lock_guard<std::mutex> hold(lock_);
        for (TThreadFrees* list : threads_)
            list->controls.erase(std::remove(list->controls.begin(), list->controls.end(), control),
                                 list->controls.end());
    }

private:
    struct TThreadFrees : TObject {
        // Timer 1 retries a pass after 10 milliseconds while freed controls are still running.
        static constexpr UINT_PTR RetryTimer = 1;
        TThreadFrees(TPendingFrees& owner, DWORD thread) : owner(owner), thread(thread) {}

        void WndProc(TMessage& Message) {
            // The window serves only this queue; every other message takes the default handling.
            if (Message.Msg != WM_USER && Message.Msg != WM_TIMER) {
                DefaultHandling(window, Message);
                return;
            }
            // The timer is killed first, so a retry is armed only when this pass leaves something
            // behind.
            KillTimer(window, RetryTimer);
            // Freeing one may free others (its children): look again each time.
            while (TControl* control = owner.TakeFreeable(*this)) control->Free();
            // Controls still running (TRunningScope) stay in the list for the next pass.
            if (!owner.Empty(*this)) SetTimer(window, RetryTimer, 10, nullptr);
        }

        TPendingFrees& owner;
        const DWORD thread;
        HWND window = nullptr;
        std::vector<TControl*> controls;  // under the owner's lock
    };

    TThreadFrees& OfThisThread() {
        // Finds or creates this thread's list under the lock. Lists are never deleted, so the
        // returned reference stays valid for the rest of the program.
        const DWORD thread = GetCurrentThreadId();
        const std::lock_guard<std::mutex> hold(lock_);
        for (TThreadFrees* list : threads_)
            if (list->thread == thread) return *list;
        threads_.push_back(new TThreadFrees(*this, thread));
        return *threads_.back();
    }
    // The next of the list's controls whose code no longer runs, taken off.
    TControl* TakeFreeable(TThreadFrees& list) {
        // Taken off under the lock but freed outside it by WndProc, because the control's
        // destructor calls Remove, which takes the same non-recursive mutex again.
        const std::lock_guard<std::mutex> hold(lock_);
        auto next = std::find_if(list.controls.begin(), list.controls.end(),
                                 [](TControl* c) { return !TRunningScope::Running(c); });
        if (next == list.controls.end()) return nullptr;
        TControl* control = *next;
        list.controls.erase(next);
        return control;
    }
    bool Empty(TThreadFrees& list) {
        const std::lock_guard<std::mutex> hold(lock_);
        return list.controls.empty();
    }

    std::mutex lock_;
    std::vector<TThreadFrees*> threads_;  // one for each thread id that put a free off
};

TPendingFrees& pendingFrees() {
    // Same lifetime rule as the window table: made once and never deleted, so controls freed at
    // the end of the program still find it.
    static TPendingFrees* pending = new TPendingFrees;
    return *pending;
}

}  // namespace

void FreeDeviceContexts() {
    // Each canvas leaves the cache as it lets its DC go.
    const TCanvasCache cache = canvasCache;
    // Iterates over a copy: each FreeHandle call removes its canvas from canvasCache while the
    // loop runs.
    for (int i = 0; i < cache.Count; ++i) cache.Items[i]->FreeHandle();
}

// One overload per enumeration type; the argument's type alone picks the names.
const TEnumInfo& EnumInfoOf(TAlign) { return alignInfo; }
const TEnumInfo& EnumInfoOf(TControlStyleItem) { return controlStyleInfo; }
const TEnumInfo& EnumInfoOf(TControlStateItem) { return controlStateInfo; }
const TEnumInfo& EnumInfoOf(TAlignment) { return alignmentInfo; }
const TEnumInfo& EnumInfoOf(TButtonLayout) { return buttonLayoutInfo; }
const TEnumInfo& EnumInfoOf(TButtonState) { return buttonStateInfo; }
const TEnumInfo& EnumInfoOf(TFormBorderStyle) { return borderStyleInfo; }
const TEnumInfo& EnumInfoOf(TMouseButton) { return mouseButtonInfo; }
const TEnumInfo& EnumInfoOf(TShiftStateItem) { return shiftStateInfo; }

bool IsAccel(WPARAM Key, const AnsiString& Caption) {
    // Only single-byte keys can match. "&&" stands for a literal ampersand and is skipped, and the
    // first single '&' decides. Example: "&File" with Key 'f' upper-cases both to 'F' and matches;
    // "Save && Exit" has no accelerator and gives false; a trailing '&' is never examined.
    if (Key > 0xFF) return false;
    const std::string& s = Caption;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&') continue;
        if (s[i + 1] == '&') {
            ++i;
            continue;
        }
        // The code page's own case mapping, so accented letters match too.
        char pair[2] = {s[i + 1], static_cast<char>(Key)};
        CharUpperBuffA(pair, 2);
        return pair[0] == pair[1];
    }
    return false;
}

// The mouse message's key flags give Shift, Ctrl and the buttons; they carry no Alt, so Alt comes
// from the keyboard state, where a negative value means the key is down.
TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s.Include(ssShift);
    if (keys & MK_CONTROL) s.Include(ssCtrl);
    if (keys & MK_LBUTTON) s.Include(ssLeft);
    if (keys & MK_RBUTTON) s.Include(ssRight);
    if (keys & MK_MBUTTON) s.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

// Keyboard modifiers only, without mouse buttons: for code that has no message at hand.
TShiftState KeyboardStateToShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

namespace {
// Key messages carry Alt in bit 29 of their key data.
TShiftState keyDataToShiftState(LPARAM keyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    // The Alt bit of the key data says Alt was down for this very message, whatever the keyboard
    // state is now.
    if (keyData & 0x20000000) s.Include(ssAlt);
    return s;
}
}  // namespace

// First entry with the value wins; on false, ident is left untouched.
bool CursorToIdent(TCursor cursor, AnsiString& ident) {
    for (const CursorIdent& c : cursorIdents)
        if (c.Cursor == cursor) {
            ident = c.Name;
            return true;
        }
    return false;
}

// Case-insensitive, so "CRARROW" gives crArrow; on false, cursor is left untouched.
bool IdentToCursor(const AnsiString& ident, TCursor& cursor) {
    for (const CursorIdent& c : cursorIdents)
        if (SameText(c.Name, ident)) {
            cursor = c.Cursor;
            return true;
        }
    return false;
}

HCURSOR SystemCursor(TCursor cursor) {
    for (const CursorIdent& c : cursorIdents)
        if (c.Cursor == cursor) return c.System ? LoadCursorA(nullptr, c.System) : nullptr;
    return LoadCursorA(nullptr, IDC_ARROW);
}

// ---------------------------------------------------------------------------
// Window procedure and lookup
// ---------------------------------------------------------------------------

TWinControl* FindControl(HWND wnd) {
    // A null handle answers at once without taking the table's lock.
    if (!wnd) return nullptr;
    return windowControls().Find(wnd);
}

void AttachCreatedWindow(TWinControl* control, HWND wnd) {
    // handle_ is set before the table entry, so a lookup that finds the control sees its handle.
    control->handle_ = wnd;
    windowControls().Attach(wnd, control);
}

// The procedure of every window class of the library. It finds the control
// by its window, so that it works the same when a component has subclassed
// the window and calls it through CallWindowProc.
LRESULT CALLBACK ControlWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages such as WM_NCCREATE arrive while CreateWindowExA is still running, before it
    // returns the handle; the first message for an unknown window therefore adopts
    // creationControl. The pointer is cleared at once, so a window created inside that control's
    // handlers does not bind to it too.
    TWinControl* control = FindControl(wnd);
    if (!control && creationControl) {
        control = creationControl;
        creationControl = nullptr;
        AttachCreatedWindow(control, wnd);
    }
    if (!control) return DefWindowProcA(wnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    // TRunningScope marks the control as running, so FreeLater waits until WndProc has returned;
    // CallGuarded stops exceptions at the system boundary, leaving message.Result at whatever it
    // held then.
    CallGuarded([&] {
        const TRunningScope running(control);
        control->WndProc(message);
    });
    // WM_NCDESTROY is a window's last message. The lookup confirms the window still belongs to
    // this control, since handlers may have detached it already or handed the handle to another
    // control.
    if (msg == WM_NCDESTROY && FindControl(wnd) == control) control->WindowDestroyed();
    return message.Result;
}

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
    HWND wnd = WindowFromPoint(POINT(Pos));
    TWinControl* window = nullptr;
    // Climbs from the window under the point to the nearest window in the table, so a native child
    // that is not a library control yields its library parent.
    for (; wnd && !window; wnd = GetParent(wnd)) window = FindControl(wnd);
    if (!window) return nullptr;
    // Prefers a graphic child of that window at the point; otherwise the window's own control.
    TControl* graphic = window->ControlAtPos(window->ScreenToClient(Pos), AllowDisabled);
    return graphic ? graphic : window;
}

TControl* GetCaptureControl() {
    TControl* result = FindControl(GetCapture());
    // The capture belongs to a window; when captureControl is a graphic child of that window, it
    // is the child that actually holds it.
    if (result && captureControl && captureControl->Parent() == result) result = captureControl;
    return result;
}

void SetCaptureControl(TControl* Control) {
    // Cleared first: the capture change that ReleaseCapture reports ends
    // no press (see WM_CAPTURECHANGED).
    captureControl = nullptr;
    ReleaseCapture();
    if (!Control) return;
    // A windowed control captures its own window. A graphic control captures through its parent's
    // window; one with no parent only ends the old capture.
    TWinControl* window = dynamic_cast<TWinControl*>(Control);
    if (!window) {
        if (!Control->Parent()) return;
        captureControl = Control;
        window = Control->Parent();
    }
    SetCapture(window->Handle());
}

// ---------------------------------------------------------------------------
// MakeObjectInstance: a small machine-code stub per instance that puts the
// instance record where the window handle was on the stack and jumps to
// one common procedure. 32-bit x86 only.
// ---------------------------------------------------------------------------
static_assert(sizeof(void*) == 4, "object instances are 32-bit x86 code");

namespace {

#pragma pack(push, 1)
// Packed so the instruction bytes lie contiguous in memory and the stub can execute as written.
struct ObjectInstance {
    uint8_t MovOpcode[4];  // mov dword ptr [esp+4], imm32
    ObjectInstance* Self;  // imm32: replaces the window handle argument
    uint8_t JmpOpcode;     // jmp rel32
    int32_t JmpOffset;
    TWndMethod Method;
};
#pragma pack(pop)

// Reached through the stub: the first argument holds the instance record, not a window handle, so
// the bound method receives the message alone.
LRESULT CALLBACK ObjectInstanceProc(ObjectInstance* self, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    TWndMethod method = self->Method;
    CallGuarded([&] { method(message); });
    return message.Result;
}

// Instances live in a heap whose pages may be executed.
HANDLE instanceHeap() {
    // Made once on first use; null when HeapCreate fails, which MakeObjectInstance reports as
    // running out of resources.
    static HANDLE heap = HeapCreate(HEAP_CREATE_ENABLE_EXECUTE, 0, 0);
    return heap;
}

}  // namespace

WNDPROC MakeObjectInstance(TWndMethod Method) {
    HANDLE heap = instanceHeap();
    void* memory = heap ? HeapAlloc(heap, 0, sizeof(ObjectInstance)) : nullptr;
    // No error code is left to read here (HeapAlloc sets none, the heap is
    // made once), and either fails only for want of memory.
    if (!memory)
        RaiseOutOfResources(heap ? "HeapAlloc" : "HeapCreate", "Out of system resources",
                            ERROR_NOT_ENOUGH_MEMORY);
    // Placement new constructs the record, including its TWndMethod, in the executable heap's
    // memory.
    ObjectInstance* instance = new (memory) ObjectInstance;
    const uint8_t mov[4] = {0xC7, 0x44, 0x24, 0x04};
    std::memcpy(instance->MovOpcode, mov, sizeof(mov));
    instance->Self = instance;
    instance->JmpOpcode = 0xE9;
    auto target = reinterpret_cast<intptr_t>(&ObjectInstanceProc);
    // A relative jump counts from the end of its own offset field. Example: target 0x1000 and
    // JmpOffset at 0x2005 give next 0x2009 and an offset of -0x1009.
    auto next = reinterpret_cast<intptr_t>(&instance->JmpOffset) + 4;
    instance->JmpOffset = static_cast<int32_t>(target - next);
    instance->Method = Method;
    // The bytes were written as data; flushing makes them visible as instructions before any
    // window calls the stub.
    FlushInstructionCache(GetCurrentProcess(), instance, sizeof(ObjectInstance));
    return reinterpret_cast<WNDPROC>(instance);
}

void FreeObjectInstance(WNDPROC Instance) {
    if (!Instance) return;
    auto* instance = reinterpret_cast<ObjectInstance*>(Instance);
    // The destructor of the record, and so of its TWndMethod, runs before the memory goes back to
    // the heap; a null instance returns earlier.
    instance->~ObjectInstance();
    HeapFree(instanceHeap(), 0, instance);
}

// ---------------------------------------------------------------------------
// TControl
// ---------------------------------------------------------------------------

void TControl::Publish(TClassInfo& info) {
    TPublisher<TControl> p(info);
    p.Prop<&TControl::Left, &TControl::SetLeft>("Left");
    p.Prop<&TControl::Top, &TControl::SetTop>("Top");
    p.Prop<&TControl::Width, &TControl::SetWidth>("Width");
    p.Prop<&TControl::Height, &TControl::SetHeight>("Height");
    // Only Cursor declares a default; the four bounds carry the ranges registered above.
    p.Prop<&TControl::Cursor, &TControl::SetCursor>("Cursor").Type("TCursor").Default(crDefault);
    p.Prop<&TControl::Hint, &TControl::SetHint>("Hint");
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>()) {
    // Any change to the font (also one made through SetFont) reaches FontChanged, which clears
    // parentFont_.
    font_->OnChange = TNotifyEvent::Of<&TControl::FontChanged>(this);
    constraints_->OnChange = TNotifyEvent::Of<&TControl::ConstraintsChanged>(this);
}

TControl::~TControl() {
    // Clears every process-wide reference to this control (pending frees, mouse and capture
    // pointers, the application's records) before leaving the parent, so nothing left behind
    // points at freed memory.
    pendingFrees().Remove(this);
    if (mouseControl == this) mouseControl = nullptr;
    if (captureControl == this) SetCaptureControl(nullptr);
    if (Application) Application->ControlDestroyed(this);
    SetParent(nullptr);
}

void TControl::SetParent(TWinControl* AParent) {
    if (parent_ == AParent) return;
    // The old parent lets go before the new one inserts, so the control is in one Controls list at
    // a time.
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Size constraints, clamping and anchor rules come before the comparison, so a request that
    // ends up equal to the current bounds changes nothing.
    ConstrainSize(AWidth, AHeight);
    ClampBounds(ALeft, ATop, AWidth, AHeight);
    KeepAnchorRules(ALeft, ATop, AWidth, AHeight);
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    bool moved = ALeft != left_ || ATop != top_;
    bool sized = AWidth != width_ || AHeight != height_;
    // The old area is marked before the fields change and the new one after, so the parent
    // repaints both places.
    InvalidateControl(visible_, false);
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    Invalidate();
    // A graphic control hears of its move and size as a window would.
    if (moved) Perform(WM_MOVE, 0, MAKELPARAM(left_, top_));
    if (sized) Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_, height_));
    // The parent realigns, since a moved or resized control can change the space left to its
    // aligned siblings.
    RequestAlign();
}

TRect TControl::ClientRect() const { return TRect(0, 0, width_, height_); }

void TControl::SetClientWidth(int Value) {
    // Keeps the border: the new width is the client width plus the difference between width and
    // client width. Example: width 100 with client 96; setting 200 gives width 204.
    SetWidth(Clamp(int64_t(Value) + width_ - ClientWidth(), 0, MaxControlSize));
}
void TControl::SetClientHeight(int Value) {
    SetHeight(Clamp(int64_t(Value) + height_ - ClientHeight(), 0, MaxControlSize));
}

TPoint TControl::ClientOrigin() const {
    // Adds this control's position to the parent's client origin, recursively up to a window that
    // knows its screen place.
    if (!parent_) throw EInvalidOperation(Format("Control '%s' has no parent window", Name()));
    TPoint p = parent_->ClientOrigin();
    return TPoint(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
    TPoint o = ClientOrigin();
    return TPoint(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
    TPoint o = ClientOrigin();
    return TPoint(p.X - o.X, p.Y - o.Y);
}

void TControl::SetAlign(TAlign Value) {
    if (align_ == Value) return;
    align_ = Value;
    RequestAlign();
}

void TControl::RequestAlign() {
    if (parent_) parent_->Realign();
}

void TControl::BringToFront() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    // Paint and hit-test order follow the parent's Controls list, later entries on top, so moving
    // to the end brings the control to the front. A windowed control also needs its window
    // restacked.
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    if (TWinControl* w = dynamic_cast<TWinControl*>(this))
        parent_->SetZOrderOfWindow(w);
    else
        Invalidate();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The same with the control moved to the start of the list, under all its siblings.
    list.insert(list.begin(), this);
    if (TWinControl* w = dynamic_cast<TWinControl*>(this))
        parent_->SetZOrderOfWindow(w);
    else
        Invalidate();
}

void TControl::SetVisible(bool Value) {
    if (visible_ == Value) return;
    visible_ = Value;
    // A hint goes with its control.
    if (!Value && Application) Application->ControlHidden(this);
    // CM_VISIBLECHANGED runs before the realign, so the control repaints in its old place before
    // the siblings move.
    Perform(CM_VISIBLECHANGED, Value, 0);
    RequestAlign();
}

// Needs this control and every ancestor visible; a control without a parent does not show.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    enabled_ = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const AnsiString& Value) {
    if (GetText() == Value) return;
    // Goes through Perform, so a TWinControl stores the text and passes it on to its window, where
    // one exists.
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
    if (showHint_ == Value) return;
    showHint_ = Value;
    // An explicit value ends inheriting from the parent; the CM_PARENTSHOWHINTCHANGED handler sets
    // the flag back after it calls this setter itself.
    parentShowHint_ = false;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
    if (parentShowHint_ == Value) return;
    parentShowHint_ = Value;
    // Turning inheritance on takes the parent's value at once; turning it off keeps the current
    // value.
    if (parent_ && Value) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    if (parentFont_ == Value) return;
    parentFont_ = Value;
    if (parent_ && Value) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    if (color_ == Value) return;
    color_ = Value;
    // Like SetShowHint: an explicit color ends the inheritance of the parent's color.
    parentColor_ = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
    if (parentColor_ == Value) return;
    parentColor_ = Value;
    if (parent_ && Value) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
    if (cursor_ == Value) return;
    cursor_ = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*) {
    parentFont_ = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetName(const AnsiString& NewName) {
    // A control created in code shows its name until given a text.
    bool changeText =
        controlStyle_.Contains(csSetCaption) && !ComponentState().Contains(csLoading) && Name() == GetText();
    if (changeText && Owner()) {
        // Also kept when the owning control is still being read, which sets the caption itself.
        if (TControl* owner = dynamic_cast<TControl*>(Owner()))
            changeText = !owner->ComponentState().Contains(csLoading);
    }
    TComponent::SetName(NewName);
    if (changeText) SetText(NewName);
}

void TControl::Loaded() {
    TComponent::Loaded();
    // Constraints read from the stream take effect now, and an aligned control asks its parent to
    // realign.
    ConstraintsChanged(constraints_.get());
    if (align_ != alNone) RequestAlign();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The popup menu reference is dropped when that component goes, so no freed menu is reached
    // later.
    if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage message{Msg, WParam, LParam, 0};
    // Marks the control as running, so a FreeLater from inside its handlers waits until this call
    // has returned.
    const TRunningScope running(this);
    WndProc(message);
    return message.Result;
}

bool TControl::FreeLater() noexcept {
    // Returns false without queueing when the owner is already being destroyed or when queueing
    // throws.
    if (Owner() && Owner()->ComponentState().Contains(csDestroying)) return false;
    try {
        pendingFrees().Add(this);
    } catch (...) {
        return false;
    }
    lifeToken_.reset();
    return true;
}

void TControl::WndProc(TMessage& Message) {
    UINT& msg = Message.Msg;
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        // Without csDoubleClicks a second click is just another press.
        if (!controlStyle_.Contains(csDoubleClicks) &&
            (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK))
            msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        switch (msg) {
            case WM_MOUSEMOVE:
                if (Application) Application->HintMouseMessage(this, Message);
                break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                // An automatic drag takes the press.
                if (dragMode_ == dmAutomatic && !ComponentState().Contains(csDesigning)) {
                    BeginDrag(false);
                    return;
                }
                // csLButtonDown lets MouseCaptureLost tell whether a press is pending.
                controlState_.Include(csLButtonDown);
                break;
            case WM_LBUTTONUP:
                controlState_.Exclude(csLButtonDown);
                break;
        }
    }
    Dispatch(Message);
}

void TControl::WMMouseButton(TMessage& Message) {
    const UINT msg = Message.Msg;
    const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
    const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
    TMouseButton button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_LBUTTONUP) ? mbLeft
                          : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK || msg == WM_RBUTTONUP)
                              ? mbRight
                              : mbMiddle;
    // The default handling runs first, before any event handler can free the control.
    DefaultHandler(Message);
    // A handler may free this control: nothing of it is touched after that.
    const TControlGuard alive(this);
    if (down || dbl) {
        if (button == mbLeft) {
            if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
            // csClicked marks a press that can still become a Click on release; a double click
            // never sets it.
            if (down && controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
            if (dbl && controlStyle_.Contains(csClickEvents)) DblClick();
            if (!alive.Alive()) return;
        }
        // A double click adds ssDouble to the shift state taken from the message's key flags.
        DoMouseDown(Message, button, dbl ? TShiftState{ssDouble} : TShiftState{});
        return;
    }
    if (button == mbLeft) {
        if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
        // Clicks only when this control saw the press and the release lies in its client
        // rectangle. Example: pressed at (5,5) and released at (-3,5), the flag is cleared and no
        // Click fires.
        if (controlState_.Contains(csClicked)) {
            controlState_.Exclude(csClicked);
            POINT p = messagePoint(Message.LParam);
            RECT client = ClientRect();
            if (PtInRect(&client, p)) Click();
            if (!alive.Alive()) return;
        }
    }
    DoMouseUp(Message, button);
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
    // With csNoStdEvents the mouse down and up events are not raised; the capture and click
    // handling above still run.
    if (controlStyle_.Contains(csNoStdEvents)) return;
    POINT p = messagePoint(Message.LParam);
    MouseDown(Button, KeysToShiftState(Message.WParam) + Shift, p.x, p.y);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    if (controlStyle_.Contains(csNoStdEvents)) return;
    POINT p = messagePoint(Message.LParam);
    MouseUp(Button, KeysToShiftState(Message.WParam), p.x, p.y);
}

void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_MBUTTONUP:
            WMMouseButton(Message);
            break;
        case WM_MOUSEMOVE: {
            DefaultHandler(Message);
            if (!controlStyle_.Contains(csNoStdEvents)) {
                POINT p = messagePoint(Message.LParam);
                MouseMove(KeysToShiftState(Message.WParam), p.x, p.y);
            }
            break;
        }
        case WM_CANCELMODE:
            // When a mode is cancelled, a control holding the capture lets it go and ends its
            // press through MouseCaptureLost.
            if (MouseCapture()) {
                const TControlGuard alive(this);
                SetMouseCapture(false);
                if (alive.Alive()) MouseCaptureLost();
            } else {
                DefaultHandler(Message);
            }
            break;
        case CM_VISIBLECHANGED:
            // IsVisible is passed as true even when hiding, so the area the control leaves is
            // repainted; it counts as opaque only when becoming visible.
            InvalidateControl(true, visible_ && controlStyle_.Contains(csOpaque));
            break;
        case CM_ENABLEDCHANGED:
        case CM_FONTCHANGED:
        case CM_COLORCHANGED:
            Invalidate();
            break;
        case CM_PARENTFONTCHANGED:
            if (parentFont_ && parent_) {
                // SetFont and SetColor clear the inherit flags through the change notifications;
                // setting the flag again afterwards keeps the control following its parent.
                SetFont(parent_->Font());
                parentFont_ = true;
            }
            break;
        case CM_PARENTCOLORCHANGED:
            if (parentColor_ && parent_) {
                SetColor(parent_->Color());
                parentColor_ = true;
            }
            break;
        case CM_PARENTSHOWHINTCHANGED:
            if (parentShowHint_ && parent_) {
                SetShowHint(parent_->ShowHint());
                parentShowHint_ = true;
            }
            break;
        case CM_HITTEST:
            // A nonzero hit test makes ControlAtPos take the control at that point; an override
            // returning 0 lets the point fall through to the controls below.
            Message.Result = HTCLIENT;
            break;
        default:
            DefaultHandler(Message);
    }
}

void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETTEXT: {
            int size = static_cast<int>(Message.WParam);
            char* buffer = reinterpret_cast<char*>(Message.LParam);
            if (size <= 0 || !buffer) break;
            // Copies at most size - 1 bytes and terminates. Example: size 4 and text "Hello" give
            // "Hel" with Result 3; a size of zero or a null buffer leaves Result at 0.
            int n = std::min<int>(size - 1, static_cast<int>(text_.size()));
            std::memcpy(buffer, text_.data(), n);
            buffer[n] = '\0';
            Message.Result = n;
            break;
        }
        case WM_GETTEXTLENGTH:
            Message.Result = static_cast<LRESULT>(text_.size());
            break;
        case WM_SETTEXT:
            text_ = Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "";
            Message.Result = TRUE;
            break;
    }
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    // Marks the control's rectangle on its parent's window; nothing happens when hidden, without a
    // parent window, or while painting would be lost.
    if (!IsVisible || !parent_ || !parent_->HandleAllocated() || paintsNothing(this, parent_->Handle()))
        return;
    RECT r = BoundsRect();
    // The background is erased unless the control or its parent paints all of its area itself.
    bool erase = !(IsOpaque || parent_->ControlStyle().Contains(csOpaque));
    InvalidateRect(parent_->Handle(), &r, erase);
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::Update() {
    // A graphic control has no window of its own: updating means flushing the parent's pending
    // paint.
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    if (!visible_ || !parent_ || !parent_->HandleAllocated() || paintsNothing(this, parent_->Handle()))
        return;
    if (!controlStyle_.Contains(csOpaque)) {
        // A see-through control repaints through its parent, so whatever lies below it is painted
        // first.
        Invalidate();
        Update();
        return;
    }
    // Straight onto the parent's window: this control and the graphic
    // controls above it, with no erase and no paint of the parent.
    TWindowDC dc(parent_->Handle());
    IntersectClipRect(dc.Get(), left_, top_, left_ + width_, top_ + height_);
    parent_->PaintControls(dc.Get(), this);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
    if (MouseCapture() == Value) return;
    SetCaptureControl(Value ? this : nullptr);
}

void TControl::MouseCaptureLost() {
    // Only a pending left press is ended, and not during destruction. csClicked is cleared so the
    // made-up button-up fires no Click; its point, (-1,-1), lies outside the client area.
    if (!controlState_.Contains(csLButtonDown) || ComponentState().Contains(csDestroying)) return;
    controlState_.Exclude(csClicked);
    Perform(WM_LBUTTONUP, 0, -1);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::NotifyControls(UINT Msg) {
    TWinControl* self = dynamic_cast<TWinControl*>(this);
    if (!self) return;
    TMessage message{Msg, 0, 0, 0};
    // Children may go away in their handlers: walk a copy.
    std::vector<TControl*> children = self->controls_;
    for (TControl* c : children)
        if (self->ContainsControl(c)) {
            const TRunningScope running(c);
            c->WndProc(message);
        }
}

// ---------------------------------------------------------------------------
// TWinControl
// ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), brush_(std::make_unique<TBrush>()) {
    // The brush starts with the control's color and, through BrushChanged, repaints when it
    // changes.
    brush_->SetColor(Color());
    brush_->OnChange = TNotifyEvent::Of<&TWinControl::BrushChanged>(this);
}

TWinControl::~TWinControl() {
    // Marks the whole owned subtree as destroying (so Realign stops) and takes focus away before
    // the window goes.
    Destroying();
    if (TCustomForm* form = formOf(this))
        if (form != this) form->DefocusControl(this, true);
    if (Parent()) Parent()->RemoveControl(this);
    DestroyHandle();
    // Children go with their parent, whoever owns them.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        // Removed from the list first so the loop moves on; children go whether or not this
        // control owns them.
        RemoveControl(child);
        child->Free();
    }
}

void TWinControl::BrushChanged(TObject*) {
    // A brush change repaints the whole client area, background included.
    if (HandleAllocated() && !paintsNothing(this, handle_)) InvalidateRect(handle_, nullptr, TRUE);
}

HWND TWinControl::Handle() {
    if (!handle_) {
        // The parent's window comes first, since a child window needs it as its WndParent.
        if (Parent()) Parent()->HandleNeeded();
        // The parent's window may have made this one on its way.
        if (!handle_) CreateWnd();
    }
    return handle_;
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params.Caption = text_;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle().Contains(csAcceptsControls)) {
        // A container clips its children and joins the dialog navigation of its own children.
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!Enabled()) Params.Style |= WS_DISABLED;
    if (tabStop_) Params.Style |= WS_TABSTOP;
    if (Visible()) Params.Style |= WS_VISIBLE;
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
    // Parent()->Handle() may create the parent's window on the way.
    Params.WndParent = Parent() ? Parent()->Handle() : nullptr;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    Params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    Params.WindowClass.hbrBackground = nullptr;
    // Each library class registers its own window class under its class name.
    Params.WinClassName = ClassName();
    // Library windows fall back to DefWindowProcA; CreateSubClass replaces this with a system
    // class's procedure.
    defWndProc_ = DefWindowProcA;
}

void TWinControl::CreateSubClass(TCreateParams& Params, const char* ClassName) {
    WNDCLASSA system{};
    // A system class is looked up with a null instance; a missing class raises with the system's
    // error code.
    if (!GetClassInfoA(nullptr, ClassName, &system)) {
        const DWORD code = GetLastError();
        RaiseOutOfResources("GetClassInfoA", Format("Window class %s is missing", ClassName), code);
    }
    defWndProc_ = system.lpfnWndProc;
    // Keep the system class's style, extra bytes and cursor: its procedure
    // relies on them.
    Params.WindowClass = system;
}

namespace {

void registerWindowClass(TCreateParams& params) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing{};
    // A class of that name that already runs ControlWindowProc is reused as it stands.
    if (GetClassInfoA(instance, params.WinClassName.c_str(), &existing) &&
        existing.lpfnWndProc == ControlWindowProc)
        return;
    WNDCLASSA wc = params.WindowClass;
    // Every library class runs ControlWindowProc; a system class's own procedure stays in
    // defWndProc_ and is reached through CallWindowProcA in DefaultHandler.
    wc.lpfnWndProc = ControlWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = params.WinClassName.c_str();
    wc.lpszMenuName = nullptr;
    if (!RegisterClassA(&wc)) RaiseLastOSError();
}

}  // namespace

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // Rejected before any class is registered or window made.
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation(Format("Control '%s' has no parent window", Name()));
    registerWindowClass(params);
    HMENU id = nullptr;
    if (params.Style & WS_CHILD) {
        id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nextControlId));
        // Child identifiers run from 0x100 up; after 0xFFF0 the next is 0x100 again. Top-level
        // windows get no identifier.
        nextControlId = nextControlId >= 0xFFF0 ? 0x100 : nextControlId + 1;
    }
    // Lets ControlWindowProc adopt the window from its first message; cleared again whether or not
    // one arrived.
    creationControl = this;
    HWND wnd = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                               params.Style, params.X, params.Y, params.Width, params.Height,
                               params.WndParent, id, GetModuleHandleA(nullptr), params.Param);
    creationControl = nullptr;
    if (!wnd) {
        const DWORD code = GetLastError();
        RaiseOutOfResources("CreateWindowExA", Format("Error creating window of %s", ClassName()), code);
    }
    // Attaches the window here when no message during creation adopted it.
    if (handle_ != wnd) AttachCreatedWindow(this, wnd);
    CreateWindowHandle(params);
    // The children's anchors hold from the size the window is made with.
    AnchorControls();
}

void TWinControl::CreateWindowHandle(const TCreateParams&) {
    // The window gets the font, its place among its siblings, and the control reads back the
    // bounds the window actually has.
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
    if (Parent()) Parent()->SetZOrderOfWindow(this);
    UpdateBounds();
}

void TWinControl::DestroyWnd() {
    // The text is kept so that a window made again gets it back through CreateParams.
    text_ = GetText();
    DestroyWindow(handle_);
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    // csDestroyingHandle is set for exactly the time of DestroyWnd, so handlers can tell this
    // destruction apart.
    SetControlState(ControlState() + TControlState{csDestroyingHandle});
    DestroyWnd();
    SetControlState(ControlState() - TControlState{csDestroyingHandle});
    // A window destroyed by someone else's hand is detached here as well.
    if (handle_) WindowDestroyed();
}

void TWinControl::WindowDestroyed() {
    // Only this control's table entry goes, and every cached canvas lets its DC go, since any of
    // them may be drawing on this window.
    if (handle_) {
        windowControls().Detach(handle_, this);
        FreeDeviceContexts();
    }
    handle_ = nullptr;
    // A leave tracking request ends with its window; the next mouse move asks again.
    trackingMouse_ = false;
}

void TWinControl::RecreateWnd() {
    // Without a window there is nothing to recreate; UpdateShowing makes the windows of what is
    // visible again.
    if (!handle_) return;
    DestroyHandle();
    UpdateShowing();
}

void TWinControl::UpdateShowing() {
    // A hidden child stops here; a top-level control goes on whatever its Visible says.
    if (!Visible() && Parent()) return;
    HandleNeeded();
    // Iterates over a copy and checks membership, because creating windows runs handlers that may
    // change the list.
    std::vector<TControl*> children = controls_;
    for (TControl* c : children)
        if (TWinControl* w = dynamic_cast<TWinControl*>(c))
            if (w->Visible() && ContainsControl(w)) w->UpdateShowing();
}

bool TWinControl::Showing() const {
    if (!Visible()) return false;
    if (Parent()) return Parent()->Showing();
    // A top-level control shows when its window is on the screen.
    return handle_ && IsWindowVisible(handle_);
}

AnsiString TWinControl::GetText() const {
    if (!handle_) return text_;
    // Example: "OK" has length 2, so a buffer of 3 bytes is read and cut to the 2 bytes copied.
    int length = GetWindowTextLengthA(handle_);
    AnsiString s(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    int n = GetWindowTextA(handle_, &s[0], length + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return controls_[Index];
}

bool TWinControl::ContainsControl(const TControl* Control) const {
    return std::find(controls_.begin(), controls_.end(), Control) != controls_.end();
}

void TWinControl::InsertControl(TControl* AControl) {
    controls_.push_back(AControl);
    AControl->parent_ = this;
    // Windowed children also join the end of the tab order.
    if (TWinControl* w = dynamic_cast<TWinControl*>(AControl)) tabList_.push_back(w);
    // Each child applies only the properties whose inherit flag is set.
    AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    if (TWinControl* w = dynamic_cast<TWinControl*>(AControl)) w->TakeParentCtl3D();
    // Taken again against this parent, from its window's size when it has one.
    AControl->KeepAnchorRules(AControl->left_, AControl->top_, AControl->width_, AControl->height_);
    if (AControl->Align() != alNone) Realign();
    if (TWinControl* w = dynamic_cast<TWinControl*>(AControl)) {
        // The child's window is made only while this control shows and the child is visible.
        if (Showing() && w->Visible()) w->UpdateShowing();
    } else {
        AControl->Invalidate();
    }
}

void TWinControl::RemoveControl(TControl* AControl) {
    // A control that is not a child here is ignored.
    if (!ContainsControl(AControl)) return;
    if (TWinControl* w = dynamic_cast<TWinControl*>(AControl)) {
        if (TCustomForm* form = formOf(this)) form->DefocusControl(w, true);
        // A windowed child loses focus and its window before leaving, since its window hangs on
        // this one.
        w->DestroyHandle();
        tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
    } else {
        // A graphic child's area on this window is marked, so what it covered repaints.
        AControl->InvalidateControl(AControl->Visible(), false);
    }
    // mouseControl must not point at a control that no longer has this parent.
    if (mouseControl == AControl) mouseControl = nullptr;
    controls_.erase(std::find(controls_.begin(), controls_.end(), AControl));
    AControl->parent_ = nullptr;
    if (AControl->Align() != alNone) Realign();
}

// Puts a child window just below the nearest windowed sibling above it in
// the Controls list (or on top when there is none).
void TWinControl::SetZOrderOfWindow(TWinControl* Child) {
    if (!Child->HandleAllocated()) return;
    auto it = std::find(controls_.begin(), controls_.end(), Child);
    HWND after = HWND_TOP;
    // Example: Controls [A windowed, B graphic, C windowed], all with windows: A goes below C; C,
    // with nothing windowed after it, goes to the top.
    for (++it; it != controls_.end(); ++it)
        if (TWinControl* w = dynamic_cast<TWinControl*>(*it))
            if (w->HandleAllocated()) {
                after = w->handle_;
                break;
            }
    // A window made in its place (as children made in list order are)
    // stays: moving it there would ask the system about the screen again.
    if (GetWindow(Child->handle_, GW_HWNDPREV) == (after == HWND_TOP ? nullptr : after)) return;
    SetWindowPos(Child->handle_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TControl* TWinControl::ControlAtPos(const TPoint& p, bool AllowDisabled, bool AllowWinControls) const {
    // From last to first: the topmost in paint order wins.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!AllowWinControls && isWindowed(c)) continue;
        if (!c->Visible() || !(c->Enabled() || AllowDisabled)) continue;
        RECT r = c->BoundsRect();
        if (!PtInRect(&r, POINT(p))) continue;
        LPARAM local = MAKELPARAM(p.X - c->Left(), p.Y - c->Top());
        // The hit test gets the point relative to the control's own top-left.
        if (c->Perform(CM_HITTEST, 0, local) != 0) return c;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    std::vector<TControl*> children = controls_;
    for (TControl* c : children) {
        if (!ContainsControl(c)) continue;
        const TRunningScope running(c);
        c->WndProc(Message);
        // The first child that sets a nonzero Result ends the broadcast.
        if (Message.Result != 0) return;
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainSize(AWidth, AHeight);
    ClampBounds(ALeft, ATop, AWidth, AHeight);
    KeepAnchorRules(ALeft, ATop, AWidth, AHeight);
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    // The window is moved, and the new bounds come back via WM_WINDOWPOSCHANGED; a minimized
    // window keeps its place and only the fields change.
    if (handle_ && !IsIconic(handle_)) {
        // WM_WINDOWPOSCHANGED brings the new bounds back (UpdateBounds).
        SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    bool sized = AWidth != Width() || AHeight != Height();
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    // A size change realigns this control's children; any change lets the parent realign the
    // siblings.
    if (sized) Realign();
    RequestAlign();
}

void TWinControl::UpdateBounds() {
    // A minimized window's rectangle is not the control's place, so it is not read.
    if (!handle_ || IsIconic(handle_)) return;
    RECT r;
    GetWindowRect(handle_, &r);
    if (GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetParent(handle_);
        // Converts the rectangle's two corners from screen coordinates to the parent's client
        // coordinates.
        if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    }
    bool sized = r.right - r.left != Width() || r.bottom - r.top != Height();
    bool moved = r.left != Left() || r.top != Top();
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    if (sized) Realign();
    // The window moved or sized itself (SetBounds hands the change to the
    // window and returns): the siblings it shares the parent with make room.
    if (sized || moved) RequestAlign();
}

TRect TWinControl::ClientRect() const {
    if (handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        return r;
    }
    return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
    if (!handle_) {
        // Without a window or a parent, Left and Top are taken as screen coordinates.
        if (!Parent()) return TPoint(Left(), Top());
        return TControl::ClientOrigin();
    }
    POINT p{0, 0};
    ::ClientToScreen(handle_, &p);
    return p;
}

void TWinControl::SetVisible(bool Value) {
    if (Visible() == Value) return;
    TControl::SetVisible(Value);
    if (!Parent()) return;  // forms show their windows themselves
    if (Value) {
        // The window is made if the parent shows, then shown without being activated.
        if (Parent()->Showing()) UpdateShowing();
        if (handle_)
            SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else if (handle_) {
        // Focus leaves the control before its window hides.
        if (TCustomForm* form = formOf(this)) form->DefocusControl(this, false);
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    }
}

void TWinControl::SetEnabled(bool Value) {
    if (Enabled() == Value) return;
    // Focus leaves before disabling; a form does not defocus itself.
    if (!Value)
        if (TCustomForm* form = formOf(this))
            if (form != this) form->DefocusControl(this, false);
    TControl::SetEnabled(Value);
}

void TWinControl::Invalidate() {
    if (handle_ && !paintsNothing(this, handle_))
        InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
    if (handle_ && !paintsNothing(this, handle_)) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Runs after TControl::Loaded has cleared csLoading; before that Realign would return at once.
    Realign();
    // A window already on the screen when its form was read shows what was
    // read once the whole form is in place.
    if (handle_ && !readingForm(this) && IsWindowVisible(handle_))
        RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TWinControl::SetCtl3D(bool Value) {
    // An explicit call ends inheritance even when the value is already set.
    parentCtl3D_ = false;
    if (ctl3D_ == Value) return;
    ctl3D_ = Value;
    // The 3D look is fixed at window creation, so the window is made again.
    if (handle_) RecreateWnd();
    for (TControl* child : controls_)
        if (TWinControl* w = dynamic_cast<TWinControl*>(child)) w->TakeParentCtl3D();
}

void TWinControl::SetParentCtl3D(bool Value) {
    if (parentCtl3D_ == Value) return;
    parentCtl3D_ = Value;
    TakeParentCtl3D();
}

void TWinControl::TakeParentCtl3D() {
    if (!parentCtl3D_ || !Parent()) return;
    SetCtl3D(Parent()->Ctl3D());
    parentCtl3D_ = true;
}

void TWinControl::Realign() {
    // Skipped while reading or destroying. alignLevel_ also stops re-entry: children moved by
    // AlignControls request a realign of this control, which then returns.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
    if (alignLevel_ > 0) return;
    ++alignLevel_;
    try {
        TRect r = ClientRect();
        AlignControls(nullptr, r);
        AnchorControls();
    } catch (...) {
        // Restores the level before rethrowing, so later realigns still run.
        --alignLevel_;
        throw;
    }
    --alignLevel_;
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
    // Each pass takes a strip off what is left. Example: client (0,0,300,200); an alTop of height
    // 30 gets (0,0) 300x30, an alLeft of width 50 gets (0,30) 50x170, and an alClient gets (50,30)
    // 250x170.
    const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign align : order) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == align && c->Visible()) list.push_back(c);
        // Controls of one alignment keep their order along the edge.
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            switch (align) {
                case alTop:
                    return a->Top() < b->Top();
                case alBottom:
                    // alBottom sorts by bottom edge, lowest first, so the lowest control takes the
                    // bottom strip.
                    return a->Top() + a->Height() > b->Top() + b->Height();
                case alLeft:
                    return a->Left() < b->Left();
                case alRight:
                    return a->Left() + a->Width() > b->Left() + b->Width();
                default:
                    return false;
            }
        });
        for (TControl* c : list) {
            int w = c->Width();
            int h = c->Height();
            switch (align) {
                case alTop:
                    c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), h);
                    Rect.Top += h;
                    break;
                case alBottom:
                    c->SetBounds(Rect.Left, Rect.Bottom - h, Rect.Width(), h);
                    Rect.Bottom -= h;
                    break;
                case alLeft:
                    c->SetBounds(Rect.Left, Rect.Top, w, Rect.Height());
                    Rect.Left += w;
                    break;
                case alRight:
                    c->SetBounds(Rect.Right - w, Rect.Top, w, Rect.Height());
                    Rect.Right -= w;
                    break;
                default:
                    // Each alClient control gets the whole remaining rectangle; they overlap.
                    c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
                    break;
            }
        }
    }
}

// --- Paint model ---------------------------------------------------------

void TWinControl::PaintControls(HDC DC, TControl* First) {
    // Painting starts at First, so Repaint paints a control and those above it in order.
    size_t start = 0;
    if (First) {
        auto it = std::find(controls_.begin(), controls_.end(), First);
        if (it != controls_.end()) start = static_cast<size_t>(it - controls_.begin());
    }
    std::vector<TControl*> children = controls_;
    for (size_t i = start; i < children.size(); ++i) {
        TControl* c = children[i];
        // Windowed children paint themselves; those removed by earlier paints are skipped.
        if (isWindowed(c) || !c->Visible() || !ContainsControl(c)) continue;
        RECT r = c->BoundsRect();
        // Children entirely outside the DC's clip region are not painted.
        if (!RectVisible(DC, &r)) continue;
        // Each child's origin and clip are set from scratch and restored afterwards.
        TSavedDC saved(DC);
        moveWindowOrg(DC, c->Left(), c->Top());
        IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    }
}

void TWinControl::PaintWindow(HDC DC) {
    // A system control paints itself into a given DC; the library's own
    // window classes have nothing of their own to paint.
    if (defWndProc_ == DefWindowProcA) return;
    TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(message);
}

void TWinControl::PaintHandler(TMessage& Message) {
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    // Default-constructed; it starts a paint cycle only when assigned below.
    TPaintDC paint;  // a paint cycle of its own when no DC comes with the message
    if (!dc) {
        paint = TPaintDC(handle_);
        dc = paint.Get();
    }
    {
        TSavedDC saved(dc);
        // Opaque graphic children cover their area: no need to paint under them.
        int clip = SIMPLEREGION;
        // Opaque graphic children are cut from the clip for the window's own paint; when nothing
        // remains, PaintWindow is skipped.
        for (TControl* c : controls_)
            if (!isWindowed(c) && c->Visible() && c->ControlStyle().Contains(csOpaque)) {
                clip =
                    ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
                if (clip == NULLREGION) break;
            }
        if (clip != NULLREGION) PaintWindow(dc);
    }
    // Graphic children paint after the clip is restored, over what the window painted.
    PaintControls(dc, nullptr);
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
    HandleNeeded();
    // csPaintCopy is set while the control paints into a foreign DC.
    SetControlState(ControlState() + TControlState{csPaintCopy});
    {
        TSavedDC saved(DC);
        moveWindowOrg(DC, X, Y);
        IntersectClipRect(DC, 0, 0, Width(), Height());
        LONG exStyle = GetWindowLongA(handle_, GWL_EXSTYLE);
        LONG style = GetWindowLongA(handle_, GWL_STYLE);
        UINT edge = 0;
        UINT flags = 0;
        // Borders are non-client and not painted by WM_PAINT, so they are drawn here; BF_ADJUST
        // shrinks r to the inside, where the origin then moves.
        if (exStyle & WS_EX_CLIENTEDGE) {
            edge = EDGE_SUNKEN;
            flags = BF_RECT | BF_ADJUST;
        } else if (style & WS_BORDER) {
            edge = BDR_OUTER;
            flags = BF_RECT | BF_ADJUST | BF_MONO;
        }
        if (flags) {
            RECT r{0, 0, Width(), Height()};
            DrawEdge(DC, &r, edge, flags);
            moveWindowOrg(DC, r.left, r.top);
            IntersectClipRect(DC, 0, 0, r.right - r.left, r.bottom - r.top);
        }
        // Background and content arrive by messages carrying the DC, just as a real paint would.
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        std::vector<TControl*> children = controls_;
        // Windowed children paint recursively at their places; graphic children paint inside the
        // WM_PAINT above.
        for (TControl* c : children)
            if (TWinControl* w = dynamic_cast<TWinControl*>(c))
                if (w->Visible() && ContainsControl(w)) w->PaintTo(DC, w->Left(), w->Top());
    }
    SetControlState(ControlState() - TControlState{csPaintCopy});
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    RECT r = ClientRect();
    // Fills the client area with the control's brush; Result 1 tells the system the background is
    // done.
    FillRect(dc, &r, brush_->Handle());
    Message.Result = 1;
}

// --- Focus and keyboard ----------------------------------------------------

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

bool TWinControl::CanFocus() const {
    TCustomForm* form = formOf(const_cast<TWinControl*>(this));
    if (!form) return false;
    // Needs a form, and this control and every ancestor visible and enabled.
    for (const TWinControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (TCustomForm* form = formOf(this))
        form->FocusControl(this);
    else
        ::SetFocus(Handle());
}

void TWinControl::SetTabStop(bool Value) {
    if (tabStop_ == Value) return;
    tabStop_ = Value;
    if (handle_) {
        LONG style = GetWindowLongA(handle_, GWL_STYLE);
        // Updates the live window's style, so no new window is needed.
        SetWindowLongA(handle_, GWL_STYLE, Value ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

int TWinControl::TabOrder() const {
    // Position among the parent's windowed children; -1 without a parent.
    if (!Parent()) return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!Parent()) return;
    auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    int n = static_cast<int>(list.size());
    // Out-of-range values go to the end. Example: three windowed children, moving one leaves two;
    // Value 5 becomes 2, the last place.
    if (Value < 0 || Value > n) Value = n;
    list.insert(list.begin() + Value, this);
}

std::vector<TWinControl*> TWinControl::TabList() const { return tabList_; }

namespace {
// Depth first: each control is followed by its own children's tab order.
void collectTabOrder(const TWinControl* parent, std::vector<TWinControl*>& out) {
    for (TWinControl* c : parent->TabList()) {
        out.push_back(c);
        collectTabOrder(c, out);
    }
}
}  // namespace

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop) const {
    std::vector<TWinControl*> list;
    collectTabOrder(this, list);
    if (list.empty()) return nullptr;
    int n = static_cast<int>(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[i] == CurControl) start = i;
    // When CurControl is not found, the start is set so that the first step lands on the first
    // control going forward or the last going back.
    if (start < 0) start = GoForward ? n - 1 : 0;
    for (int step = 1; step <= n; ++step) {
        // Wraps around. Example: n = 4 and start 3, forward: step 1 gives index 0.
        int i = GoForward ? (start + step) % n : (start - step + n) % n;
        TWinControl* c = list[i];
        if (c == CurControl) continue;
        // Checks each control once; null when none qualifies.
        if ((!CheckTabStop || c->TabStop()) && c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop)) next->SetFocus();
}

bool TWinControl::SelectFirst() {
    TWinControl* first = FindNextControl(nullptr, true, true);
    if (first) first->SetFocus();
    return first != nullptr;
}

bool TWinControl::WantsKey(WORD Key) {
    // Asks the window itself which keys it wants to handle.
    LRESULT code = Perform(WM_GETDLGCODE, 0, 0);
    switch (Key) {
        case VK_TAB:
            return (code & DLGC_WANTTAB) != 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            return (code & DLGC_WANTARROWS) != 0;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            return (code & DLGC_WANTALLKEYS) != 0;
        default:
            // Any other key goes to the control.
            return true;
    }
}

void TWinControl::CNKeyDown(TMessage& Message) {
    // Dialog keys the window does not want go to the form (tabbing, buttons).
    Message.Result = 1;
    WORD key = static_cast<WORD>(Message.WParam);
    if (!WantsKey(key)) {
        TCustomForm* form = formOf(this);
        if (form && form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0) return;
    }
    Message.Result = 0;
}

void TWinControl::CNChar(TMessage& Message) {
    Message.Result = 1;
    if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = formOf(this);
        if (form && form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
    }
    Message.Result = 0;
}

bool TWinControl::DoKeyDown(TMessage& Message) {
    TCustomForm* form = formOf(this);
    // With KeyPreview the form sees the key first; when it swallows the key, the control never
    // does.
    if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyDown(Message))
        return true;
    if (!ControlStyle().Contains(csNoStdEvents)) {
        WORD key = static_cast<WORD>(Message.WParam);
        KeyDown(key, keyDataToShiftState(Message.LParam));
        // A handler may change the key; setting it to 0 swallows it.
        Message.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    TCustomForm* form = formOf(this);
    if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyUp(Message))
        return true;
    if (!ControlStyle().Contains(csNoStdEvents)) {
        WORD key = static_cast<WORD>(Message.WParam);
        KeyUp(key, keyDataToShiftState(Message.LParam));
        Message.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    TCustomForm* form = formOf(this);
    if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyPress(Message))
        return true;
    if (!ControlStyle().Contains(csNoStdEvents)) {
        char ch = static_cast<char>(Message.WParam);
        KeyPress(ch);
        Message.WParam = static_cast<unsigned char>(ch);
        // A handler that sets the character to zero swallows it.
        if (ch == '\0') return true;
    }
    return false;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }

// --- Mouse ---------------------------------------------------------------

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
    TControl* control = nullptr;
    // While this window holds the capture, only the captured graphic child gets mouse messages;
    // otherwise the enabled graphic child at the point.
    if (GetCapture() == handle_) {
        if (captureControl && captureControl->Parent() == this) control = captureControl;
    } else {
        POINT p = messagePoint(Message.LParam);
        control = ControlAtPos(p, false);
    }
    if (!control) return false;
    POINT p = messagePoint(Message.LParam);
    // Coordinates are translated into the child's own.
    Message.Result = control->Perform(Message.Msg, Message.WParam,
                                      MAKELPARAM(p.x - control->Left(), p.y - control->Top()));
    return true;
}

void TWinControl::TrackMouse(TMessage& Message) {
    POINT p = messagePoint(Message.LParam);
    ::ClientToScreen(handle_, &p);
    // Disabled controls count, so they also hear of the mouse entering and leaving.
    setMouseControl(FindDragTarget(p, true));
    // Asks for one WM_MOUSELEAVE; set again after each leave.
    if (!trackingMouse_ && handle_) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, handle_, 0};
        trackingMouse_ = TrackMouseEvent(&tme) != FALSE;
    }
}

void TWinControl::WMSetCursor(TMessage& Message) {
    // Only for this window's client area. A screen cursor other than crDefault overrides
    // everything; next comes the graphic child at the point, then this control's own.
    if (reinterpret_cast<HWND>(Message.WParam) == handle_ && LOWORD(Message.LParam) == HTCLIENT) {
        TCursor cursor = Screen ? Screen->Cursor() : crDefault;
        if (cursor == crDefault) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(handle_, &p);
            TControl* control = ControlAtPos(p, false);
            if (control) cursor = control->Cursor();
            if (cursor == crDefault) cursor = Cursor();
        }
        if (cursor != crDefault) {
            ::SetCursor(Screen ? Screen->Cursors(cursor) : SystemCursor(cursor));
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

// --- Messages ------------------------------------------------------------

void TWinControl::WndProc(TMessage& Message) {
    const UINT msg = Message.Msg;
    if (msg == WM_SETFOCUS) {
        TCustomForm* form = formOf(this);
        // The form may refuse the focus change; then the control does not handle WM_SETFOCUS.
        if (form && !form->SetFocusedControl(this)) return;
        ApplyInputMethod();
    } else if (msg == WM_KILLFOCUS) {
        // csFocusing suppresses WM_KILLFOCUS.
        if (ControlState().Contains(csFocusing)) return;
    } else if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        if (msg == WM_MOUSEMOVE) TrackMouse(Message);
        if (IsControlMouseMsg(Message)) {
            // A message a graphic child handled and left at zero also gets the default window
            // handling.
            if (Message.Result == 0 && handle_)
                DefWindowProcA(handle_, Message.Msg, Message.WParam, Message.LParam);
            return;
        }
    } else if (msg == WM_MOUSELEAVE) {
        trackingMouse_ = false;
        // A windowed child has its own leave; here only this control or a graphic child loses the
        // mouse.
        bool mine = mouseControl == this ||
                    (mouseControl && mouseControl->Parent() == this && !isWindowed(mouseControl));
        if (mine) setMouseControl(nullptr);
    } else if (msg == WM_CANCELMODE) {
        // The captured graphic child gets the cancel too, so its press ends.
        if (GetCapture() == handle_ && captureControl && captureControl->Parent() == this)
            captureControl->Perform(WM_CANCELMODE, 0, 0);
    } else if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(Message.LParam) != handle_) {
        // Another window took the capture: a press held by this window, for
        // itself or for a graphic child, ends there.
        TControl* pressed = this;
        if (captureControl && captureControl->Parent() == this) {
            pressed = captureControl;
            captureControl = nullptr;
        }
        // The press may free the control; no later handler runs then.
        const TControlGuard alive(this);
        if (pressed->ControlStyle().Contains(csCaptureMouse)) pressed->MouseCaptureLost();
        if (!alive.Alive()) return;
    }
    TControl::WndProc(Message);
}

void TWinControl::ReflectNotification(TMessage& Message) {
    HWND child = nullptr;
    switch (Message.Msg) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CHARTOITEM:
        case WM_VKEYTOITEM:
            child = reinterpret_cast<HWND>(Message.LParam);
            break;
        case WM_DRAWITEM:
            child = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam)->hwndItem;
            break;
        case WM_DELETEITEM:
            child = reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam)->hwndItem;
            break;
        case WM_COMPAREITEM:
            child = reinterpret_cast<COMPAREITEMSTRUCT*>(Message.LParam)->hwndItem;
            break;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
            // Items are matched by identifier, which is why child identifiers are unique; menu
            // items are not reflected.
            if (mis->CtlType != ODT_MENU) child = GetDlgItem(handle_, static_cast<int>(mis->CtlID));
            break;
        }
        case WM_NOTIFY:
            child = reinterpret_cast<NMHDR*>(Message.LParam)->hwndFrom;
            break;
    }
    // A notification is reflected to the child's control as CN_BASE + message, so each control
    // handles its own notifications; anything else dispatches here.
    TWinControl* control = child && child != handle_ ? FindControl(child) : nullptr;
    if (control)
        Message.Result = control->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
    else
        TControl::Dispatch(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            // Every cached canvas lets its DC go before each paint.
            FreeDeviceContexts();
            PaintHandler(Message);
            break;
        case WM_ERASEBKGND:
            WMEraseBkgnd(Message);
            break;
        case WM_WINDOWPOSCHANGED:
            UpdateBounds();
            DefaultHandler(Message);
            break;
        case WM_SETCURSOR:
            WMSetCursor(Message);
            break;
        case WM_CONTEXTMENU:
            WMContextMenu(Message);
            break;
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CHARTOITEM:
        case WM_VKEYTOITEM:
        case WM_DRAWITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
        case WM_MEASUREITEM:
        case WM_NOTIFY:
            ReflectNotification(Message);
            break;
        case WM_SETTEXT:
            // The text is stored in text_ as well as passed to the window.
            text_ = Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "";
            DefaultHandler(Message);
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (!DoKeyDown(Message)) DefaultHandler(Message);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (DoKeyUp(Message)) break;
            // The menu key asks for the context menu.
            if (Message.Msg == WM_KEYUP && Message.WParam == VK_APPS)
                Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle_), -1);
            else
                DefaultHandler(Message);
            break;
        case WM_CHAR:
            if (!DoKeyPress(Message)) DefaultHandler(Message);
            break;
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN:
            CNKeyDown(Message);
            break;
        case CN_CHAR:
            CNChar(Message);
            break;
        case CM_DIALOGKEY:
        case CM_DIALOGCHAR:
            Broadcast(Message);
            break;
        case CM_FOCUSCHANGED:
            CMFocusChanged(Message);
            break;
        case CM_ENTER:
            DoEnter();
            break;
        case CM_EXIT:
            DoExit();
            break;
        case CM_COLORCHANGED:
            brush_->SetColor(Color());
            NotifyControls(CM_PARENTCOLORCHANGED);
            TControl::Dispatch(Message);
            break;
        case CM_FONTCHANGED:
            // The window gets the new font and redraws.
            if (handle_) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
            NotifyControls(CM_PARENTFONTCHANGED);
            TControl::Dispatch(Message);
            break;
        case CM_SHOWHINTCHANGED:
            NotifyControls(CM_PARENTSHOWHINTCHANGED);
            break;
        case CM_ENABLEDCHANGED:
            if (handle_) EnableWindow(handle_, Enabled());
            TControl::Dispatch(Message);
            break;
        case CM_SYSCOLORCHANGE:
            NotifyControls(CM_SYSCOLORCHANGE);
            break;
        case WM_SYSCOLORCHANGE:
            // A system color change reaches every child as CM_SYSCOLORCHANGE.
            Perform(CM_SYSCOLORCHANGE, 0, 0);
            DefaultHandler(Message);
            break;
        default:
            TControl::Dispatch(Message);
    }
}

void TWinControl::DefaultHandler(TMessage& Message) {
    // Without a window, TControl keeps the text itself.
    if (!handle_) {
        TControl::DefaultHandler(Message);
        return;
    }
    const UINT msg = Message.Msg;
    // WM_CTLCOLOR messages from library children are reflected, so each child picks its own
    // colors.
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        TWinControl* child = FindControl(reinterpret_cast<HWND>(Message.LParam));
        if (child && child != this) {
            Message.Result = child->Perform(CN_BASE + msg, Message.WParam, Message.LParam);
            return;
        }
    } else if (msg >= CN_CTLCOLORMSGBOX && msg <= CN_CTLCOLORSTATIC) {
        // Text in the font's color on the brush's color; the brush handle is the result.
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
        Message.Result = reinterpret_cast<LRESULT>(brush_->Handle());
        return;
    } else if (msg >= CN_BASE && msg < CN_BASE + WM_USER) {
        // Unhandled reflections stay in the library.
        return;
    }
    // Everything else goes to the window class's own procedure.
    Message.Result = CallWindowProcA(defWndProc_, handle_, msg, Message.WParam, Message.LParam);
}

// ---------------------------------------------------------------------------
// TControlCanvas
// ---------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() {
    // The cached DC goes first, then the borrowed handle is cleared.
    FreeHandle();
    SetHandle(nullptr);
}

void TControlCanvas::SetControl(TControl* Value) {
    // A DC made for the old control would draw in the wrong place.
    if (control_ == Value) return;
    FreeHandle();
    control_ = Value;
}

void TControlCanvas::CreateHandle() {
    if (!control_) return;
    // A windowed control draws on its own window. A graphic control draws on its parent's window,
    // with the origin moved and clipped to its place, so drawing at (0,0) lands at its top-left.
    TWindowDC dc;
    if (TWinControl* w = dynamic_cast<TWinControl*>(control_)) {
        dc = TWindowDC(w->Handle());
    } else {
        TWinControl* parent = control_->Parent();
        if (!parent) throw EInvalidOperation(Format("Control '%s' has no parent window", control_->Name()));
        dc = TWindowDC(parent->Handle());
        SetViewportOrgEx(dc.Get(), control_->Left(), control_->Top(), nullptr);
        IntersectClipRect(dc.Get(), 0, 0, control_->Width(), control_->Height());
    }
    // With the cache full, the oldest canvas lets its DC go and leaves the cache. Example: four
    // cached; a fifth frees the first, Count drops to 3, then Add makes 4.
    if (canvasCache.Count == TCanvasCache::Size) canvasCache.Items[0]->FreeHandle();
    ownDC_ = std::move(dc);
    canvasCache.Add(this);
    SetHandle(ownDC_.Get());
}

void TControlCanvas::FreeHandle() {
    if (!ownDC_) return;
    TWindowDC dc = std::move(ownDC_);
    // The canvas stops using the DC before the DC is released, then it leaves the cache.
    SetHandle(nullptr);
    dc.Reset();
    canvasCache.Remove(this);
}

// The canvas's own DC goes, and the lent DC is used for the lend's scope; the earlier lent DC is
// kept so nested lends restore in order.
TControlCanvas::TLend::TLend(TControlCanvas* canvas, HDC dc) : canvas_(canvas), previous_(canvas->lentDC_) {
    canvas_->FreeHandle();
    canvas_->lentDC_ = dc;
    canvas_->SetHandle(dc);
}

TControlCanvas::TLend::~TLend() {
    canvas_->lentDC_ = previous_;
    canvas_->SetHandle(previous_);
}

// ---------------------------------------------------------------------------
// TGraphicControl, TCustomControl
// ---------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TControlCanvas>()) {
    canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
    // The parent still needs to repaint the area: leave it before the
    // canvas goes.
    SetParent(nullptr);
}

void TGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // A DC made for the old place would draw there.
    canvas_->FreeHandle();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TGraphicControl::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_PAINT) {
        // Paints only when a DC arrives in WParam, as from PaintControls.
        if (Message.WParam) {
            CanvasLock lock(canvas_.get());
            TControlCanvas::TLend lend(canvas_.get(), reinterpret_cast<HDC>(Message.WParam));
            Paint();
        }
        return;
    }
    TControl::Dispatch(Message);
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TControlCanvas>()) {
    canvas_->SetControl(this);
}

// Destroying the window here, while canvas_ still exists, lets messages sent during destruction
// use it; by the time TWinControl's destructor runs, this class's members are gone.
TCustomControl::~TCustomControl() { DestroyHandle(); }

void TCustomControl::PaintWindow(HDC DC) {
    CanvasLock lock(canvas_.get());
    TControlCanvas::TLend lend(canvas_.get(), DC);
    Paint();
}

// ---------------------------------------------------------------------------
// THintWindow
// ---------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(clInfoBk);
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof(metrics);
    // Uses the system status font when the query succeeds; otherwise the default font stays.
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        Font()->SetName(metrics.lfStatusFont.lfFaceName);
        Font()->SetHeight(metrics.lfStatusFont.lfHeight);
    }
    Font()->SetColor(clInfoText);
    // Starts hidden; ActivateHint shows it.
    SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    // A popup with no parent and no WS_CHILD, so CreateWnd requires no parent window and assigns
    // no child identifier.
    Params.WndParent = nullptr;
    Params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const AnsiString& AHint, void*) {
    RECT r{0, 0, MaxWidth, 0};
    Canvas()->SetFont(Font());
    // DT_CALCRECT measures the text wrapped at MaxWidth; 6 and 2 pixels are added. Example: text
    // measuring 120x13 gives (0,0,126,15).
    DrawTextA(Canvas()->Handle(), AHint.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r.right += 6;
    r.bottom += 2;
    return r;
}

void THintWindow::ActivateHint(const TRect& Rect, const AnsiString& AHint) {
    SetCaption(AHint);
    TRect r = Rect;
    // Keep the hint on the screen.
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    // Right and bottom edges first, then left and top, so a hint larger than the screen ends at
    // (0,0). Example: screen 1024 wide, left 1000, width 100: left becomes 924.
    if (r.Left + r.Width() > screenW) r = Bounds(screenW - r.Width(), r.Top, r.Width(), r.Height());
    if (r.Top + r.Height() > screenH) r = Bounds(r.Left, screenH - r.Height(), r.Width(), r.Height());
    if (r.Left < 0) r = Bounds(0, r.Top, r.Width(), r.Height());
    if (r.Top < 0) r = Bounds(r.Left, 0, r.Width(), r.Height());
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    // Shown topmost without activation; the sizes match SetBounds above.
    SetWindowPos(Handle(), HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
    Update();
}

void THintWindow::ReleaseHandle() {
    // Only hides the window, which is kept for the next hint.
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

bool THintWindow::IsHintShowing() const {
    return HandleAllocated() && IsWindowVisible(const_cast<THintWindow*>(this)->Handle());
}

void THintWindow::Paint() {
    RECT r = ClientRect();
    r.left += 2;
    r.top += 2;
    Canvas()->SetFont(Font());
    // The text draws without a background of its own, over the erased brush.
    Canvas()->Brush()->SetStyle(bsClear);
    AnsiString text = Caption();
    DrawTextA(Canvas()->Handle(), text.c_str(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::Dispatch(TMessage& Message) {
    // A hint never takes the activation.
    if (Message.Msg == WM_MOUSEACTIVATE) {
        Message.Result = MA_NOACTIVATE;
        return;
    }
    if (Message.Msg == WM_NCHITTEST) {
        // HTTRANSPARENT lets mouse messages pass to the window below.
        Message.Result = HTTRANSPARENT;
        return;
    }
    TCustomControl::Dispatch(Message);
}
