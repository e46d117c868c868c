// Controls: the bases of every visible component. TControl (bounds in the
// parent's client coordinates, visibility, text, font, colour, mouse
// events, message dispatch), TWinControl (a Win32 window made on demand,
// holding one z-ordered list of graphic and windowed children, keyboard
// and focus), TGraphicControl (drawn on its parent's window), TCustomControl
// (a window with a canvas), TControlCanvas, THintWindow, the class
// library's internal messages (CM_*, and CN_* for notifications reflected
// from a parent to the child they concern) and MakeObjectInstance.
//
// Windows find their object through a window property, never through
// GWL_WNDPROC: a component may subclass a window (SetWindowLong with a
// MakeObjectInstance procedure, passing on with CallWindowProc) and the
// library never resets the procedure. Every window procedure runs its body
// through CallGuarded (Boundary.h).
//
// Paint model: a window paints its background (WM_ERASEBKGND with Brush),
// then PaintWindow, then PaintControls, which sends each visible graphic
// child, bottom to top, WM_PAINT with the DC (origin and clip moved onto
// the child). Repaint of a graphic control with csOpaque paints it and the
// graphic controls above it straight onto the parent's DC, without
// invalidating the parent.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "vcl/AnchorsAndConstraints.h"
#include "vcl/Classes.h"
#include "vcl/DragAndDrop.h"
#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"
#include "vcl/InputMethods.h"
#include "vcl/Messages.h"
#include "vcl/PopupMenus.h"

// ---------------------------------------------------------------------------
// Internal messages
// ---------------------------------------------------------------------------
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;     // WParam key code, LParam key data; 1 = used
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;    // WParam character, LParam key data; 1 = used
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;  // LParam the newly focused TWinControl
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;  // LParam point; 0 lets the point through
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;  // WParam group index, LParam the sender
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_RELEASE = CM_BASE + 33;  // posted to a form that frees itself
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;  // LParam the THintInfo; non-zero suppresses

// Notifications a parent window receives about a child window, reflected
// to the child's control as CN_BASE + the message.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

// ---------------------------------------------------------------------------
// Enumerations, sets and events
// ---------------------------------------------------------------------------
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
const TEnumInfo& EnumInfoOf(TAlign);

enum TControlStyleItem {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector
};
const TEnumInfo& EnumInfoOf(TControlStyleItem);
using TControlStyle = Set<TControlStyleItem>;

enum TControlStateItem {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle
};
const TEnumInfo& EnumInfoOf(TControlStateItem);
using TControlState = Set<TControlStateItem>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
const TEnumInfo& EnumInfoOf(TAlignment);

// Where a button's glyph sits against its caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
const TEnumInfo& EnumInfoOf(TButtonLayout);

// A speed button's state: bsDown is pressed by the mouse at this moment,
// bsExclusive is held down (its Down property).
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
const TEnumInfo& EnumInfoOf(TButtonState);

// A form's border; windowed controls with a border use bsNone and bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
const TEnumInfo& EnumInfoOf(TFormBorderStyle);

enum TMouseButton { mbLeft, mbRight, mbMiddle };
const TEnumInfo& EnumInfoOf(TMouseButton);

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
const TEnumInfo& EnumInfoOf(TShiftStateItem);
using TShiftState = Set<TShiftStateItem>;
// The shift state of a mouse message's key flags (MK_*), with Alt from the
// keyboard; and of the keyboard for key messages.
TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyboardStateToShiftState();

// True when Key (a character, as CM_DIALOGCHAR carries it) is the "&"
// accelerator of Caption; "&&" is a literal ampersand. Letters are compared
// without case.
bool IsAccel(WPARAM Key, const AnsiString& Caption);

// Cursors: 0 the window's default, negative values the system cursors.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
// The crXxx identifiers, as form streams write them.
bool CursorToIdent(TCursor cursor, AnsiString& ident);
bool IdentToCursor(const AnsiString& ident, TCursor& cursor);
// The system cursor shown for a crXxx value (null for crNone; the arrow
// for values it does not know).
HCURSOR SystemCursor(TCursor cursor);

using TMouseEvent = Closure<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = Closure<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = Closure<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = Closure<void(TObject* Sender, char& Key)>;

class TWinControl;
class TControlCanvas;

// The positions and sizes a Win32 window can hold. SetBounds clamps to
// them, and a form that states a control's bounds outside them is refused.
const int MinControlPos = -32768;
const int MaxControlPos = 32767;
const int MaxControlSize = 32767;

// ---------------------------------------------------------------------------
// TControl
// ---------------------------------------------------------------------------
class TControl : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // --- Placement (in the parent's client coordinates) ---
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* AParent);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int Value) { SetBounds(Value, top_, width_, height_); }
    void SetTop(int Value) { SetBounds(left_, Value, width_, height_); }
    void SetWidth(int Value) { SetBounds(left_, top_, Value, height_); }
    void SetHeight(int Value) { SetBounds(left_, top_, width_, Value); }
    // Positions and sizes beyond the limits above are clamped to them.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Right; }
    int ClientHeight() const { return ClientRect().Bottom; }
    virtual void SetClientWidth(int Value);
    virtual void SetClientHeight(int Value);
    // Screen position of the client area's top-left corner.
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    TAlign Align() const { return align_; }
    void SetAlign(TAlign Value);
    // Moves the control to the top (last) or bottom (first) of its parent's
    // Controls list, and its window with it.
    void BringToFront();
    void SendToBack();

    // --- State ---
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent visible (a form: its window is shown).
    virtual bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool Value);
    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle Value) { controlStyle_ = Value; }
    TControlState ControlState() const { return controlState_; }
    void SetControlState(TControlState Value) { controlState_ = Value; }

    // --- Text, hint, font, colour, cursor ---
    // Caption and Text name the same text; a class publishes one of them.
    AnsiString Caption() const { return GetText(); }
    void SetCaption(const AnsiString& Value) { SetText(Value); }
    AnsiString Text() const { return GetText(); }
    void SetText(const AnsiString& Value);
    AnsiString Hint() const { return hint_; }
    void SetHint(const AnsiString& Value) { hint_ = Value; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool Value);
    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* Value) { font_->Assign(Value); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool Value);
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool Value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    bool IsColorStored() const { return !parentColor_; }
    bool IsFontStored() const { return !parentFont_; }
    bool IsShowHintStored() const { return !parentShowHint_; }

    // --- Pop-up menu, drag and dock, anchors and size limits ---
    // The menu a right click or the menu key shows (the parent's when null);
    // cleared when the menu goes.
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* Value);
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode Value) { dragMode_ = Value; }
    // The cursor over a target that accepts the drag.
    TCursor DragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor Value) { dragCursor_ = Value; }
    TDragKind DragKind() const { return dragKind_; }
    void SetDragKind(TDragKind Value) { dragKind_ = Value; }
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors Value);
    TSizeConstraints* Constraints() const { return constraints_.get(); }
    void SetConstraints(TSizeConstraints* Value) { constraints_->Assign(Value); }
    // Starts a drag of the control (a dock drag with dkDock) now, or once
    // the pointer has moved Threshold pixels (-1: the system's distance).
    void BeginDrag(bool Immediately, int Threshold = -1);
    // Ends the drag under way: on the target that accepts it when Drop.
    void EndDrag(bool Drop);
    bool Dragging() const;

    // --- Messages ---
    // Sends a message straight to the control's WndProc; answers Result.
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    // The control's message entry: mouse preprocessing, then Dispatch.
    virtual void WndProc(TMessage& Message);
    // Message handlers: each class handles its messages and passes the
    // others (and "inherited" handling) to its base class's Dispatch; the
    // chain ends in DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    // --- Painting ---
    // Marks the control's area for painting (the parent's area for a
    // graphic control; erased unless the control is csOpaque).
    virtual void Invalidate();
    // Paints pending areas now.
    virtual void Update();
    // Paints the control now: see the paint model above.
    virtual void Repaint();
    void Refresh() { Repaint(); }

    // --- Mouse ---
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TContextPopupEvent OnContextPopup;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    TStartDockEvent OnStartDock;
    TEndDragEvent OnEndDock;

    void SetName(const AnsiString& NewName) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    virtual AnsiString GetText() const { return text_; }
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // What a drag calls (DragAndDrop.cpp). DragOver's Accept holds whether
    // the control has an OnDragOver handler unless the handler decides.
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual void DoStartDock(TDragDockObject*& DragObject);
    virtual void DoEndDock(TObject* Target, int X, int Y);
    // Sends Msg to the children (nothing for a graphic control).
    void NotifyControls(UINT Msg);
    // Invalidates the control's area of its parent.
    void InvalidateControl(bool IsVisible, bool IsOpaque);
    // Asks the parent to lay out its aligned children again.
    virtual void RequestAlign();
    // Freed while it runs its own code (a handler of its events, a message
    // to it), a control is freed once the thread next dispatches messages
    // and that code has returned. Its guards (TControlGuard) count it gone
    // at once. Freed while its owner goes, it goes at once with the owner.
    bool FreeLater() noexcept override;

    AnsiString text_;

private:
    static void Publish(TClassInfo& info);
    void FontChanged(TObject* Sender);
    void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
    void DoMouseUp(TMessage& Message, TMouseButton Button);
    void WMMouseButton(TMessage& Message);
    // The capture went elsewhere during a left-button press: the press ends
    // without a click. The control hears a release outside itself at
    // (-1, -1), so that a control tracking the press ends it too.
    void MouseCaptureLost();
    // Anchors and size limits (AnchorsAndConstraints.cpp): the size brought
    // within Constraints; the bounds and parent client size that the
    // anchors keep to, taken when the bounds are set from outside and again
    // once the parent has a window.
    void ConstrainSize(int& AWidth, int& AHeight) const;
    void ConstraintsChanged(TObject* Sender);
    void KeepAnchorRules(int ALeft, int ATop, int AWidth, int AHeight);
    // After OnContextPopup, shows the menu of the control or of its nearest
    // parent with one (PopupMenus.cpp); ScreenPos is (-1, -1) for the menu
    // key. True when the request was taken.
    bool ContextPopup(const TPoint& ScreenPos);

    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState controlState_;
    AnsiString hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TCursor cursor_ = crDefault;
    TPopupMenu* popupMenu_ = nullptr;
    TDragMode dragMode_ = dmManual;
    TCursor dragCursor_ = crDrag;
    TDragKind dragKind_ = dkDrag;
    TAnchors anchors_{akLeft, akTop};
    std::unique_ptr<TSizeConstraints> constraints_ = std::make_unique<TSizeConstraints>();
    TRect anchorBounds_;
    TPoint anchorParentSize_{-1, -1};  // none yet
    bool anchoring_ = false;           // the parent is moving the control by its anchors
    // Goes with the control, or when its freeing is put off: TControlGuard
    // watches it.
    std::shared_ptr<char> lifeToken_ = std::make_shared<char>();

    friend class TWinControl;
    friend class TControlGuard;
    friend class TDragOperation;
};

// Whether a control still exists after it raised an event: a handler may
// free the control that called it. Take a guard before raising the event
// and ask Alive afterwards; once the control is gone, its code touches
// nothing of it and returns.
class TControlGuard {
public:
    explicit TControlGuard(const TControl* Control) : token_(Control->lifeToken_) {}
    bool Alive() const { return !token_.expired(); }

private:
    std::weak_ptr<char> token_;
};

// Publishes the standard properties and events of the control bases for a
// descendant class C, each with its stream default and stored condition:
//     TControlPublisher<TFoo> p(info);
//     p.Align(); p.Caption(); p.Color(); p.OnClick();
template <typename C>
class TControlPublisher : public TPublisher<C> {
public:
    using TPublisher<C>::TPublisher;
    TPropBuilder<C> Align() { return this->template Prop<&C::Align, &C::SetAlign>("Align").Default(alNone); }
    TPropBuilder<C> Caption() {
        return this->template Prop<&C::Caption, &C::SetCaption>("Caption").Type("TCaption");
    }
    TPropBuilder<C> Text() { return this->template Prop<&C::Text, &C::SetText>("Text").Type("TCaption"); }
    TPropBuilder<C> Color(TColor def = clWindow) {
        return this->template Prop<&C::Color, &C::SetColor>("Color")
            .Type("TColor")
            .Default(def)
            .template StoredIf<&C::IsColorStored>();
    }
    TPropBuilder<C> Enabled() {
        return this->template Prop<&C::Enabled, &C::SetEnabled>("Enabled").Default(true);
    }
    TPropBuilder<C> Font() {
        return this->template Prop<&C::Font, &C::SetFont>("Font").template StoredIf<&C::IsFontStored>();
    }
    TPropBuilder<C> ParentColor() {
        return this->template Prop<&C::ParentColor, &C::SetParentColor>("ParentColor").Default(true);
    }
    TPropBuilder<C> ParentFont() {
        return this->template Prop<&C::ParentFont, &C::SetParentFont>("ParentFont").Default(true);
    }
    TPropBuilder<C> ParentShowHint() {
        return this->template Prop<&C::ParentShowHint, &C::SetParentShowHint>("ParentShowHint").Default(true);
    }
    TPropBuilder<C> ShowHint() {
        return this->template Prop<&C::ShowHint, &C::SetShowHint>("ShowHint")
            .template StoredIf<&C::IsShowHintStored>();
    }
    TPropBuilder<C> Visible() {
        return this->template Prop<&C::Visible, &C::SetVisible>("Visible").Default(true);
    }
    TPropBuilder<C> TabOrder() {
        return this->template Prop<&C::TabOrder, &C::SetTabOrder>("TabOrder").Type("TTabOrder").Default(-1);
    }
    TPropBuilder<C> TabStop() {
        return this->template Prop<&C::TabStop, &C::SetTabStop>("TabStop").Default(false);
    }
    TPropBuilder<C> OnClick() { return this->template Field<&C::OnClick>("OnClick"); }
    TPropBuilder<C> OnDblClick() { return this->template Field<&C::OnDblClick>("OnDblClick"); }
    TPropBuilder<C> OnMouseDown() {
        return this->template Field<&C::OnMouseDown>("OnMouseDown").Type("TMouseEvent");
    }
    TPropBuilder<C> OnMouseMove() {
        return this->template Field<&C::OnMouseMove>("OnMouseMove").Type("TMouseMoveEvent");
    }
    TPropBuilder<C> OnMouseUp() {
        return this->template Field<&C::OnMouseUp>("OnMouseUp").Type("TMouseEvent");
    }
    TPropBuilder<C> OnEnter() { return this->template Field<&C::OnEnter>("OnEnter"); }
    TPropBuilder<C> OnExit() { return this->template Field<&C::OnExit>("OnExit"); }
    TPropBuilder<C> OnKeyDown() { return this->template Field<&C::OnKeyDown>("OnKeyDown").Type("TKeyEvent"); }
    TPropBuilder<C> OnKeyUp() { return this->template Field<&C::OnKeyUp>("OnKeyUp").Type("TKeyEvent"); }
    TPropBuilder<C> OnKeyPress() {
        return this->template Field<&C::OnKeyPress>("OnKeyPress").Type("TKeyPressEvent");
    }
    TPropBuilder<C> PopupMenu() { return this->template Prop<&C::PopupMenu, &C::SetPopupMenu>("PopupMenu"); }
    TPropBuilder<C> OnContextPopup() {
        return this->template Field<&C::OnContextPopup>("OnContextPopup").Type("TContextPopupEvent");
    }
    TPropBuilder<C> DragMode() {
        return this->template Prop<&C::DragMode, &C::SetDragMode>("DragMode").Default(dmManual);
    }
    TPropBuilder<C> DragCursor() {
        return this->template Prop<&C::DragCursor, &C::SetDragCursor>("DragCursor")
            .Type("TCursor")
            .Default(crDrag);
    }
    TPropBuilder<C> DragKind() {
        return this->template Prop<&C::DragKind, &C::SetDragKind>("DragKind").Default(dkDrag);
    }
    TPropBuilder<C> OnStartDrag() {
        return this->template Field<&C::OnStartDrag>("OnStartDrag").Type("TStartDragEvent");
    }
    TPropBuilder<C> OnDragOver() {
        return this->template Field<&C::OnDragOver>("OnDragOver").Type("TDragOverEvent");
    }
    TPropBuilder<C> OnDragDrop() {
        return this->template Field<&C::OnDragDrop>("OnDragDrop").Type("TDragDropEvent");
    }
    TPropBuilder<C> OnEndDrag() {
        return this->template Field<&C::OnEndDrag>("OnEndDrag").Type("TEndDragEvent");
    }
    TPropBuilder<C> OnStartDock() {
        return this->template Field<&C::OnStartDock>("OnStartDock").Type("TStartDockEvent");
    }
    TPropBuilder<C> OnEndDock() {
        return this->template Field<&C::OnEndDock>("OnEndDock").Type("TEndDockEvent");
    }
    TPropBuilder<C> Anchors() {
        return this->template Prop<&C::Anchors, &C::SetAnchors>("Anchors").Default(TAnchors{akLeft, akTop});
    }
    TPropBuilder<C> Constraints() {
        return this->template Prop<&C::Constraints, &C::SetConstraints>("Constraints");
    }
    // Windowed controls only.
    TPropBuilder<C> Ctl3D() {
        return this->template Prop<&C::Ctl3D, &C::SetCtl3D>("Ctl3D").template StoredIf<&C::IsCtl3DStored>();
    }
    TPropBuilder<C> ParentCtl3D() {
        return this->template Prop<&C::ParentCtl3D, &C::SetParentCtl3D>("ParentCtl3D").Default(true);
    }
    TPropBuilder<C> ImeMode() {
        return this->template Prop<&C::ImeMode, &C::SetImeMode>("ImeMode").Default(imDontCare);
    }
    TPropBuilder<C> ImeName() {
        return this->template Prop<&C::ImeName, &C::SetImeName>("ImeName").Type("TImeName");
    }
    // The drag events in the order most controls publish them.
    void DragEvents() {
        OnDragDrop();
        OnDragOver();
        OnEndDrag();
        OnStartDrag();
    }
    // The mouse events and the click events together, the usual set.
    void MouseEvents() {
        OnClick();
        OnDblClick();
        OnMouseDown();
        OnMouseMove();
        OnMouseUp();
    }
    // The click, drag and mouse events in alphabetical order.
    void MouseAndDragEvents() {
        OnClick();
        OnDblClick();
        OnDragDrop();
        OnDragOver();
        OnEndDrag();
        OnMouseDown();
        OnMouseMove();
        OnMouseUp();
        OnStartDrag();
    }
};

// ---------------------------------------------------------------------------
// TWinControl
// ---------------------------------------------------------------------------

// What CreateParams fills for CreateWindowExA. WindowClass describes the
// class registered under WinClassName (lpfnWndProc is replaced by the
// library's procedure; CreateSubClass takes a system class as the default
// procedure).
struct TCreateParams {
    AnsiString Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSA WindowClass{};
    AnsiString WinClassName;
};

class TWinControl : public TControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window, created on first request (its parents' windows first).
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window (children's windows go with it); the control
    // keeps its state and makes a new window when one is needed.
    void DestroyHandle();
    // Destroys the window and makes a new one (only if it had one).
    virtual void RecreateWnd();

    // Children, graphic and windowed, bottom of the z-order first.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int Index) const;
    // The topmost visible graphic child at p (client coordinates) that is
    // enabled (or AllowDisabled) and answers CM_HITTEST; with
    // AllowWinControls windowed children count as well.
    TControl* ControlAtPos(const TPoint& p, bool AllowDisabled, bool AllowWinControls = false) const;
    bool ContainsControl(const TControl* Control) const;

    // Sends Message to every child (stops early when one sets Result).
    void Broadcast(TMessage& Message);

    // The paint model.
    void PaintControls(HDC DC, TControl* First);
    virtual void PaintWindow(HDC DC);
    // Paints the window and its children, windows included, into DC at (X, Y).
    void PaintTo(HDC DC, int X, int Y);

    // Focus and keyboard.
    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool Value);
    int TabOrder() const;
    void SetTabOrder(int Value);
    // The windowed children that take part in tabbing, in tab order.
    std::vector<TWinControl*> TabList() const;
    // The next (or previous) focusable control after CurControl among this
    // control's descendants, wrapping around; null when none.
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop) const;
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    // Focuses the first tab-stop descendant in tab order; false when none
    // can take the focus.
    bool SelectFirst();

    TBrush* Brush() const { return brush_.get(); }
    TRect ClientRect() const override;
    TPoint ClientOrigin() const override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    bool Showing() const override;
    void SetEnabled(bool Value) override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    // Lays out the aligned children again.
    void Realign();

    // The sunken client edge of the windows that have one, taken from the
    // parent while ParentCtl3D.
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool Value);
    bool ParentCtl3D() const { return parentCtl3D_; }
    void SetParentCtl3D(bool Value);
    bool IsCtl3DStored() const { return !parentCtl3D_; }
    // The input method's state and keyboard layout when the control takes
    // the focus.
    TImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode Value) { imeMode_ = Value; }
    TImeName ImeName() const { return imeName_; }
    void SetImeName(const TImeName& Value) { imeName_ = Value; }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void Loaded() override;

protected:
    virtual void CreateParams(TCreateParams& Params);
    // Makes the window class a superclass of the system class ClassName
    // (LISTBOX, COMBOBOX...): its procedure becomes the default handling.
    void CreateSubClass(TCreateParams& Params, const char* ClassName);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // The window has just been made: send it its font, state and place.
    virtual void CreateWindowHandle(const TCreateParams& Params);
    AnsiString GetText() const override;

    virtual void AlignControls(TControl* AControl, TRect& Rect);
    // Children windows are made once the control shows.
    void UpdateShowing();

    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    // A key message's way: the form first when it previews keys, then
    // KeyDown / KeyUp / KeyPress; true when the key was used up (zeroed).
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    virtual void DoEnter();
    virtual void DoExit();
    // Whether the window wants the dialog keys itself (WM_GETDLGCODE).
    bool WantsKey(WORD Key);

    // Reads the bounds back from the window.
    void UpdateBounds();
    // The system procedure behind a superclassed window (DefWindowProcA for
    // the library's own classes).
    WNDPROC DefWndProc() const { return defWndProc_; }

private:
    friend class TControl;
    friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend void AttachCreatedWindow(TWinControl*, HWND);

    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    void SetZOrderOfWindow(TWinControl* Child);
    // With ParentCtl3D, the parent's Ctl3D.
    void TakeParentCtl3D();
    // Moves and sizes the children by their anchors for the client size now.
    void AnchorControls();
    // The context menu asked for at a screen point, or by the menu key.
    void WMContextMenu(TMessage& Message);
    // The input method's state and layout for ImeMode and ImeName
    // (InputMethods.cpp), when the window takes the focus.
    void ApplyInputMethod();
    void WindowDestroyed();
    void PaintHandler(TMessage& Message);
    void ReflectNotification(TMessage& Message);
    bool IsControlMouseMsg(TMessage& Message);
    void TrackMouse(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void CMFocusChanged(TMessage& Message);
    void CNKeyDown(TMessage& Message);
    void CNChar(TMessage& Message);
    void BrushChanged(TObject* Sender);

    HWND handle_ = nullptr;
    WNDPROC defWndProc_ = DefWindowProcA;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    std::unique_ptr<TBrush> brush_;
    bool tabStop_ = false;
    bool trackingMouse_ = false;
    int alignLevel_ = 0;
    bool ctl3D_ = true;
    bool parentCtl3D_ = true;
    TImeMode imeMode_ = imDontCare;
    TImeName imeName_;
};

// ---------------------------------------------------------------------------
// Canvas of a control
// ---------------------------------------------------------------------------

// A canvas on a control's DC: the window's own DC for a windowed control,
// the parent's DC moved and clipped onto the control for a graphic control.
// The DC is made on first drawing and kept until FreeHandle, the next paint
// of the control, or until four other control canvases hold one.
class TControlCanvas : public TCanvas {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TControlCanvas() = default;
    ~TControlCanvas() override;

    TControl* Control() const { return control_; }
    void SetControl(TControl* Value);
    // Lets a DC made by the canvas go.
    void FreeHandle();
    // Paints with a DC the caller lends (WM_PAINT); the previous DC, if the
    // canvas was lent one, comes back afterwards (paints may nest).
    class TLend {
    public:
        TLend(TControlCanvas* canvas, HDC dc);
        ~TLend();
        TLend(const TLend&) = delete;
        TLend& operator=(const TLend&) = delete;

    private:
        TControlCanvas* canvas_;
        HDC previous_;
    };

protected:
    void CreateHandle() override;

private:
    TControl* control_ = nullptr;
    TWindowDC ownDC_;  // made by CreateHandle, released by FreeHandle
    HDC lentDC_ = nullptr;
};

// ---------------------------------------------------------------------------
// TGraphicControl, TCustomControl
// ---------------------------------------------------------------------------

// A control without a window: drawn by Paint on the parent's DC (a WM_PAINT
// whose WParam is the DC, origin and clip already on the control).
class TGraphicControl : public TControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    TControlCanvas* Canvas() const { return canvas_.get(); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Dispatch(TMessage& Message) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> canvas_;
};

// A window drawn by Paint on its Canvas.
class TCustomControl : public TWinControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    TControlCanvas* Canvas() const { return canvas_.get(); }
    void PaintWindow(HDC DC) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> canvas_;
};

// ---------------------------------------------------------------------------
// Hint window
// ---------------------------------------------------------------------------

// The tooltip window of the application (Application->HintWindowClass
// names the class used): a borderless topmost popup showing Caption.
class THintWindow : public TCustomControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit THintWindow(TComponent* AOwner);

    // Shows the hint AHint over Rect (screen coordinates) without taking
    // the activation.
    virtual void ActivateHint(const TRect& Rect, const AnsiString& AHint);
    virtual void ActivateHintData(const TRect& Rect, const AnsiString& AHint, void* /*AData*/) {
        ActivateHint(Rect, AHint);
    }
    // The window rectangle at (0, 0) that shows AHint, lines broken at
    // MaxWidth.
    virtual TRect CalcHintRect(int MaxWidth, const AnsiString& AHint, void* AData);
    // Hides the window.
    void ReleaseHandle();
    bool IsHintShowing() const;

    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
};

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// The control whose window is wnd, or null.
TWinControl* FindControl(HWND wnd);
// Lets go of the DCs that control canvases keep between paints (the
// application does so when it is idle).
void FreeDeviceContexts();
// The control (graphic ones included) at a screen point, or null.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
// The control that holds the mouse capture (a graphic control whose parent
// holds it counts), or null.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

// A window procedure that calls Method: for hooking a window with
// SetWindowLong(GWL_WNDPROC). Method gets each message with Result 0 and
// sets Result; its exceptions go to the boundary handler. Free it with
// FreeObjectInstance once no window uses it.
WNDPROC MakeObjectInstance(TWndMethod Method);
void FreeObjectInstance(WNDPROC Instance);
