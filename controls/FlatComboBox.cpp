// The combo box drawn flat (see FlatComboBox.h).
#include "controls/FlatComboBox.h"

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/HandleOwners.h"

// Gives the registry the class name, the combo box base's info, VirtualCreate's factory and
// Publish, which lists the properties a form may state.
const TClassInfo TFlatComboBox::ClassInfo{"TFlatComboBox", &TCustomComboBox::ClassInfo,
                                          VirtualCreate<TFlatComboBox>, &TFlatComboBox::Publish};

namespace {

const TClassRegistration registration{&TFlatComboBox::ClassInfo};

// The names follow the enumerators' order, so a name's position is its value: reorder one and the
// other must follow.
const TEnumInfo biDiModeInfo{
    "TBiDiMode", {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};

}  // namespace

const TEnumInfo& EnumInfoOf(TBiDiMode) { return biDiModeInfo; }

// The vertical scroll bar width stands for the system's own drop-down button, the strip that
// ExcludeSystemButton and WMPaint keep the system's drawing out of.
TFlatComboBox::TFlatComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), systemButtonWidth_(GetSystemMetrics(SM_CXVSCROLL)) {
    SetItemHeight(13);
    // Dropping csFixedHeight lets the height be set freely; csOpaque marks the whole face as
    // painted by the control.
    SetControlStyle(ControlStyle() - TControlStyle{csFixedHeight} + TControlStyle{csOpaque});
    SetColor(static_cast<TColor>(0xE1EAEB));
}

// Index 0 .. 2 as the header maps them. Nothing is derived here, so with UseAdvColors on, the next
// CalcAdvColors overwrites a value set at index 1 or 2.
void TFlatComboBox::SetColors(int Index, TColor Value) {
    colors_[Index] = Value;
    Invalidate();
}

void TFlatComboBox::SetAdvColors(int Index, TAdvColors Value) {
    advColors_[Index] = Value;
    CalcAdvColors();
    Invalidate();
}

// Switching off keeps whatever colours were last derived: CalcAdvColors then returns at once and
// nothing restores earlier ones.
void TFlatComboBox::SetUseAdvColors(bool Value) {
    if (Value == useAdvColors_) return;
    useAdvColors_ = Value;
    CalcAdvColors();
    Invalidate();
}

// Both colours are darkened from the parent's colour, or the control's own without a parent.
// Example: a parent of lightness 200 and AdvColorBorder 50 give a border of lightness 200 + 10 -
// 50 = 160; a percentage of 0 keeps the current colour.
void TFlatComboBox::CalcAdvColors() {
    if (!useAdvColors_) return;
    const TColor parent = Parent() ? Parent()->Color() : Color();
    colors_[2] = CalcAdvancedColor(parent, colors_[2], advColors_[0], darken);
    colors_[1] = CalcAdvancedColor(parent, colors_[1], advColors_[1], darken);
}

// Width and height come from the whole window, the left edge from the client width: a client width
// of 121 in a 125 x 21 window makes r (110, 0, 125, 21) and the result (109, 0, 124, 21).
TRect TFlatComboBox::GetButtonRect() {
    RECT window;
    GetWindowRect(Handle(), &window);
    TRect r(0, 0, window.right - window.left, window.bottom - window.top);
    r.Left = ClientWidth() - arrowWidth_;
    return TRect(r.Left - 1, r.Top, r.Right - 1, r.Bottom);
}

// The clip stays on the canvas's device context, so everything drawn through it afterwards misses
// the strip systemButtonWidth_ + extra wide at the client's right edge.
void TFlatComboBox::ExcludeSystemButton(int extra) {
    ExcludeClipRect(Canvas()->Handle(), ClientWidth() - systemButtonWidth_ - extra, 0, ClientWidth(),
                    ClientHeight());
}

void TFlatComboBox::PaintBorder() {
    // The window's DC: the border covers the system's non-client edge.
    const TWindowDC window = TWindowDC::OfWholeWindow(Handle());
    // The frame stops arrowWidth_ + 1 pixels short of the right edge, leaving the narrow button's
    // column to PaintButton.
    RECT r{0, 0, Width() - arrowWidth_ - 1, Height()};
    const TGdiObject<HBRUSH> border(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(ColorBorder()))));
    const TGdiObject<HBRUSH> face(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color()))));
    FrameRect(window.Get(), &r, border.Get());
    // Two rings in Color, each a pixel further in than the one before, inside the ColorBorder
    // ring, covering the system's sunken edge.
    for (int ring = 0; ring < 2; ++ring) {
        InflateRect(&r, -1, -1);
        FrameRect(window.Get(), &r, face.Get());
    }
}

void TFlatComboBox::PaintButton() {
    TCanvas* canvas = Canvas();
    TRect r = GetButtonRect();
    r.Left -= 1;
    r.Right += 1;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(ColorArrowBackground());
    canvas->FillRect(r);
    canvas->Brush()->SetColor(ColorBorder());
    canvas->FrameRect(r);
    // x0 and y0 sit 6 left of and 1 above the centre, so the triangle reaches 2 pixels either side
    // of the centre and is 2 pixels high.
    const int x0 = r.Left + r.Width() / 2 - 6;
    const int y0 = r.Top + r.Height() / 2 - 1;
    const bool up = DroppedDown();
    auto triangle = [&](int d, TColor color) {
        canvas->Brush()->SetColor(color);
        canvas->Pen()->SetColor(color);
        if (up)
            canvas->Polygon(
                {TPoint(x0 + 4 + d, y0 + 2 + d), TPoint(x0 + 8 + d, y0 + 2 + d), TPoint(x0 + 6 + d, y0 + d)});
        else
            canvas->Polygon(
                {TPoint(x0 + 4 + d, y0 + d), TPoint(x0 + 8 + d, y0 + d), TPoint(x0 + 6 + d, y0 + 2 + d)});
    };
    if (Enabled()) {
        triangle(0, ColorArrow());
    } else {
        // Disabled: a white copy one pixel right and down, then the grey one over it, leaving a
        // white edge below and to the right.
        triangle(1, clWhite);
        triangle(0, static_cast<TColor>(0x808080));
    }
    // Clipping the system's button strip here keeps the system's later paint through this context
    // from drawing its own button over the narrow one.
    ExcludeSystemButton(0);
}

void TFlatComboBox::RedrawBorders() {
    // Without a window there is nothing to draw on; a csSimple box has no drop-down button to
    // cover.
    if (!HandleAllocated()) return;
    PaintBorder();
    if (Style() != csSimple) PaintButton();
}

void TFlatComboBox::InvalidateSelection() {
    TCanvas* canvas = Canvas();
    const TRect r(2, 3, ClientWidth() - 2, ClientHeight() - 3);
    const bool highlighted = Focused() && !DroppedDown();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(highlighted ? clHighlight : Color());
    // The gap between the system's selection area and the narrow button,
    // never over the selection itself: the system draws the current item
    // inside its rectangle less a pixel, and a long text reaches that edge.
    int gapLeft = r.Right - arrowWidth_ - 8;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (HandleAllocated() && GetComboBoxInfo(Handle(), &info))
        gapLeft = std::max<int>(gapLeft, info.rcItem.right - 1);
    // Example: a client width of 121 gives r.Right 119 and a strip from 100 to 104; an item
    // rectangle ending at 103 moves the start to 102.
    canvas->FillRect(TRect(gapLeft, r.Top, r.Right - arrowWidth_ - 4, r.Bottom));
    if (highlighted) {
        // The focus frame, in the highlight brush, ends arrowWidth_ + 6 pixels left of the client
        // edge; the brush is then left as clWindow for what draws next.
        canvas->FrameRect(TRect(3, 3, ClientWidth() - 3 - (arrowWidth_ + 3), ClientHeight() - 3));
        canvas->Brush()->SetColor(clWindow);
    }
    ExcludeSystemButton(2);
}

bool TFlatComboBox::GetSolidBorder() {
    // At design time the border is solid exactly while the control is enabled.
    if (Designing()) return Enabled();
    const HWND focus = GetFocus();
    // The EditHandle test keeps a null focus from matching a list-style box, which has no edit
    // child.
    return DroppedDown() || focus == Handle() || (EditHandle() && focus == EditHandle());
}

void TFlatComboBox::SetSolidBorder() {
    const bool solid = GetSolidBorder();
    if (solid == solidBorder_) return;
    solidBorder_ = solid;
    RedrawBorders();
}

void TFlatComboBox::WMPaint(TMessage& Message) {
    {
        TPaintDC cycle;  // a paint cycle of its own when no DC comes with the message
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        RECT painted;
        if (dc) {
            // A DC handed in WParam is drawn on as it is; its clip box stands for the area to
            // paint.
            GetClipBox(dc, &painted);
        } else {
            cycle = TPaintDC(Handle());
            dc = cycle.Get();
            painted = cycle.Info().rcPaint;
        }
        TControlCanvas::TLend lend(Canvas(), dc);
        RECT update = painted;
        // The fill stops arrowWidth_ + 2 pixels short of the right edge, so the button column is
        // left to PaintButton.
        update.right = std::min<LONG>(update.right, Width() - arrowWidth_ - 2);
        FillRect(dc, &update, Brush()->Handle());
        if (RectInRect(GetButtonRect(), painted)) PaintButton();
        // Cut out before the default paint, so the system draws its face everywhere but over its
        // own button.
        ExcludeClipRect(dc, ClientWidth() - systemButtonWidth_ - 2, 0, ClientWidth(), ClientHeight());
        TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
        DefaultHandler(paint);  // the system's face; owner-draw styles draw the selection here
        // While a drop-down's list is open a clWindow frame goes just inside the border; the other
        // styles get the gap and focus mark from InvalidateSelection.
        if (Style() == csDropDown) {
            if (DroppedDown()) {
                Canvas()->Brush()->SetColor(clWindow);
                Canvas()->FrameRect(TRect(2, 2, Width() - arrowWidth_ - 3, ClientHeight() - 2));
            }
        } else {
            InvalidateSelection();
        }
    }
    // The border and button go last, after this block's DC and lent canvas are gone, over whatever
    // the system drew at the edges.
    RedrawBorders();
    Message.Result = 0;
}

void TFlatComboBox::WndProc(TMessage& Message) {
    // Before each move or size the edit child is fitted from the control's current size: a client
    // width of 121 and a height of 21 give an edit 102 wide and 15 high.
    if (Message.Msg == WM_WINDOWPOSCHANGING && (Style() == csDropDown || Style() == csSimple) && EditHandle())
        SetWindowPos(EditHandle(), nullptr, 0, 0, ClientWidth() - arrowWidth_ - 8, Height() - 6,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    TCustomComboBox::WndProc(Message);
}

void TFlatComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) {
    // Messages of the combo's child windows come here after the base has handled them, so the
    // border also follows focus moving into or out of the edit child.
    TCustomComboBox::ComboWndProc(Message, ComboWnd, ComboProc);
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) SetSolidBorder();
}

void TFlatComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The base handles the focus change first, so GetSolidBorder sees the new focus.
            TCustomComboBox::Dispatch(Message);
            if (!Designing()) {
                SetSolidBorder();
                if (ListStyle()) InvalidateSelection();
            }
            return;
        case WM_KEYDOWN: {
            // Only keys that change a list-style box's text repaint its selection area.
            const AnsiString before = Text();
            TCustomComboBox::Dispatch(Message);
            if (ListStyle() && Text() != before) InvalidateSelection();
            return;
        }
        case WM_PAINT:
            WMPaint(Message);
            return;
        case WM_NCPAINT:
            // The system paints its non-client edge first, then RedrawBorders paints over it.
            TCustomComboBox::Dispatch(Message);
            RedrawBorders();
            return;
        case CM_ENABLEDCHANGED:
            TCustomComboBox::Dispatch(Message);
            Invalidate();
            return;
        case CM_FONTCHANGED: {
            TCustomComboBox::Dispatch(Message);
            // The window is made again for the new font, whatever the style,
            // once: an owner-draw box whose item height changes is made
            // again by SetItemHeight itself.
            const bool remade = IsOwnerDraw() && ItemHeight() != 13;
            // Example: an owner-draw box at item height 16 is remade by SetItemHeight(13) and
            // skips RecreateWnd; any other box, or one already at 13, is remade by RecreateWnd.
            SetItemHeight(13);
            if (!remade) RecreateWnd();
            return;
        }
        case CM_SYSCOLORCHANGE:
            TCustomComboBox::Dispatch(Message);
            [[fallthrough]];
        // System colour changes go to the base first; both cases then derive the colours again and
        // repaint.
        case CM_PARENTCOLORCHANGED:  // the parent's colour is not taken over
            CalcAdvColors();
            Invalidate();
            return;
        case CN_COMMAND:
            TCustomComboBox::Dispatch(Message);
            switch (HIWORD(Message.WParam)) {
                case CBN_SELCHANGE:
                case CBN_DROPDOWN:
                case CBN_SELENDOK:
                    if (ListStyle()) InvalidateSelection();
                    break;
                case CBN_CLOSEUP: {
                    TRect button = GetButtonRect();
                    // Widened 2 pixels left; FALSE leaves the area unerased, and the repaint turns
                    // the triangle back down.
                    button.Left -= 2;
                    const RECT r = button;
                    InvalidateRect(Handle(), &r, FALSE);
                    break;
                }
            }
            return;
        default:
            TCustomComboBox::Dispatch(Message);
    }
}

void TFlatComboBox::SetBiDiMode(TBiDiMode Value) {
    // Stored only; the window's reading order does not change.
    biDiMode_ = Value;
    parentBiDiMode_ = false;
}

void TFlatComboBox::SetParentBiDiMode(bool Value) {
    parentBiDiMode_ = Value;
    if (Value) biDiMode_ = bdLeftToRight;
}

void TFlatComboBox::Publish(TClassInfo& info) {
    TComboBoxPublisher<TFlatComboBox> p(info);
    p.Field<&TFlatComboBox::BorderDisable>("BorderDisable").Default(false);
    p.Color(static_cast<TColor>(0xE1EAEB));
    const char* colorNames[] = {"ColorArrow", "ColorArrowBackground", "ColorBorder"};
    const TColor colorDefaults[] = {clBlack, static_cast<TColor>(0xC5D6D9), static_cast<TColor>(0x8396A0)};
    // Each lambda holds its own copy of i, so the three properties reach colors_ 0, 1 and 2 in
    // colorNames' order; the defaults match the header's initial values.
    for (int i = 0; i < 3; ++i)
        p.Prop<TColor>(
             colorNames[i], [i](TFlatComboBox* c) { return c->colors_[i]; },
             [i](TFlatComboBox* c, TColor v) { c->SetColors(i, v); })
            .Type("TColor")
            .Default(colorDefaults[i]);
    const char* advNames[] = {"AdvColorBorder", "AdvColorArrowBackground"};
    const int advDefaults[] = {50, 10};
    for (int i = 0; i < 2; ++i)
        p.Prop<TAdvColors>(
             advNames[i], [i](TFlatComboBox* c) { return c->advColors_[i]; },
             [i](TFlatComboBox* c, TAdvColors v) { c->SetAdvColors(i, v); })
            .Type("TAdvColors")
            .Default(advDefaults[i]);
    p.Prop<&TFlatComboBox::UseAdvColors, &TFlatComboBox::SetUseAdvColors>("UseAdvColors").Default(false);
    p.Style();
    p.ComboBoxProperties({cpSorted});
    p.Anchors();
    // Stored only while the control does not follow its parent's mode.
    p.Prop<&TFlatComboBox::BiDiMode, &TFlatComboBox::SetBiDiMode>("BiDiMode")
        .Type("TBiDiMode")
        .StoredIf<&TFlatComboBox::IsBiDiModeStored>();
    p.Constraints();
    p.DragKind();
    p.Prop<&TFlatComboBox::ParentBiDiMode, &TFlatComboBox::SetParentBiDiMode>("ParentBiDiMode").Default(true);
    p.ComboBoxEvents({cpOnMeasureItem, cpDock});
}
