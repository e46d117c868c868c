// The picture behind a control, 3D frames and screen copies.
#include "controls/ParentImage.h"

#include <cmath>

#include "vcl/Controls.h"
#include "vcl/HandleOwners.h"

namespace {

// Paints one picture into dc with the viewport origin moved to (dx, dy) and
// the drawing clipped to (0, 0, w, h), leaving the context as it was.
template <typename Paint>
void PaintShifted(HDC dc, int dx, int dy, int w, int h, Paint paint) {
    const TSavedDC saved(dc);
    POINT old;
    GetViewportOrgEx(dc, &old);
    SetViewportOrgEx(dc, old.x + dx, old.y + dy, nullptr);
    IntersectClipRect(dc, 0, 0, w, h);
    paint();
}

bool Intersects(const TRect& a, const TRect& b) {
    RECT out;
    const RECT ra = a, rb = b;
    return IntersectRect(&out, &ra, &rb) != FALSE;
}

// The sibling being painted as the background of another control, and the
// context it paints into. That context already holds everything below the
// sibling, so its own background is copied from there: were it to paint
// its parent and its own lower siblings again, each of which would do the
// same, overlapping controls would cost exponentially many paints.
struct TBackgroundPass {
    TControl* sibling = nullptr;
    HDC dc = nullptr;
};
TBackgroundPass backgroundPass;

// The graphic siblings below Control, which has a parent.
void PaintGraphicSiblingsBelow(TControl* Control, HDC dc) {
    TWinControl* parent = Control->Parent();
    const TRect self = Control->BoundsRect();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* sibling = parent->Controls(i);
        if (!sibling || sibling->InheritsFrom(&TWinControl::ClassInfo)) continue;
        if (sibling == Control) break;
        if (!sibling->Visible() || !Intersects(sibling->BoundsRect(), self)) continue;
        PaintShifted(dc, sibling->Left() - Control->Left(), sibling->Top() - Control->Top(), sibling->Width(),
                     sibling->Height(), [&] {
                         const TBackgroundPass outer = backgroundPass;
                         backgroundPass = TBackgroundPass{sibling, dc};
                         try {
                             sibling->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
                         } catch (...) {
                             backgroundPass = outer;
                             throw;
                         }
                         backgroundPass = outer;
                     });
    }
}

// Control's background when Control is being painted as the background of
// another: what the pass's context holds where Control lies.
bool CopyFromBackgroundPass(TControl* Control, HDC dc) {
    if (!backgroundPass.sibling || backgroundPass.sibling != Control) return false;
    BitBlt(dc, 0, 0, Control->Width(), Control->Height(), backgroundPass.dc, 0, 0, SRCCOPY);
    return true;
}

void Line(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

}  // namespace

void PaintParentBehind(TControl* Control, HDC DC, TParentPaint How) {
    TWinControl* parent = Control ? Control->Parent() : nullptr;
    if (!parent) return;
    PaintShifted(DC, -Control->Left(), -Control->Top(), parent->ClientWidth(), parent->ClientHeight(), [&] {
        if (How == ppPaintWindow) {
            parent->PaintWindow(DC);
            return;
        }
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    });
}

void CopyParentImage(TControl* Control, TCanvas* Canvas) {
    if (!Control || !Control->Parent()) return;
    HDC dc = Canvas->Handle();
    if (CopyFromBackgroundPass(Control, dc)) return;
    PaintParentBehind(Control, dc, ppPaintWindow);
    PaintGraphicSiblingsBelow(Control, dc);
}

void CopyParentImage1(TControl* Control, TCanvas* Canvas) {
    if (!Control || !Control->Parent()) return;
    CopyParentImage(Control, Canvas);
    HDC dc = Canvas->Handle();
    TWinControl* parent = Control->Parent();
    const TRect self = Control->BoundsRect();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* sibling = parent->Controls(i);
        if (!sibling || !sibling->InheritsFrom(&TCustomControl::ClassInfo)) continue;
        if (sibling == Control) break;
        if (!sibling->Visible() || !Intersects(sibling->BoundsRect(), self)) continue;
        static_cast<TWinControl*>(sibling)->PaintTo(dc, sibling->Left() - Control->Left(),
                                                    sibling->Top() - Control->Top());
    }
}

void Frm3D(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    Canvas->Pen()->SetWidth(1);
    TRect r = Rect;
    r.Right -= 1;
    r.Bottom -= 1;
    for (int i = 0; i < Width; ++i) {
        Canvas->Pen()->SetColor(TopColor);
        Canvas->Polyline({TPoint(r.Left, r.Bottom), TPoint(r.Left, r.Top), TPoint(r.Right, r.Top)});
        Canvas->Pen()->SetColor(BottomColor);
        Canvas->Polyline({TPoint(r.Right, r.Top), TPoint(r.Right, r.Bottom), TPoint(r.Left - 1, r.Bottom)});
        r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
}

void RndFrm3D(TCanvas* Canvas, TColor TopColor, TColor BottomColor, const TRect& Rect, int Width) {
    const int a = Rect.Width() / 2, b = Rect.Height() / 2;
    const int m = Rect.Top + b;
    TPoint p, q;
    if (a >= b) {
        const int c = a - static_cast<int>(
                              std::lrint(std::sqrt(static_cast<double>(a) * a - static_cast<double>(b) * b)));
        const int d = c / 3;
        p = TPoint(Rect.Left + d, m + c - d);
        q = TPoint(Rect.Right - d, m - c + d);
    } else {
        const int c = b - static_cast<int>(
                              std::lrint(std::sqrt(static_cast<double>(b) * b - static_cast<double>(a) * a)));
        const int d = c / 3;
        p = TPoint(Rect.Left + d, Rect.Bottom - d);
        q = TPoint(Rect.Right - d, Rect.Top + d);
    }
    Canvas->Pen()->SetWidth(Width);
    Canvas->Pen()->SetColor(BottomColor);
    Canvas->Arc(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, p.X, p.Y, q.X, q.Y);
    Canvas->Pen()->SetColor(TopColor);
    Canvas->Arc(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, q.X, q.Y, p.X, p.Y);
}

void RndRectFrm3D(TCanvas* Canvas, const TRect& Rect, TColor TopColor, TColor BottomColor, int Corner,
                  int Width) {
    const int even = Width % 2 == 0 ? 1 : 0;
    const int L = Rect.Left + even, T = Rect.Top + even;
    const int R = Rect.Right - 1, B = Rect.Bottom - 1;
    const int r = Corner / 2;
    const int D = Corner % 2 == 1 ? Corner - 1 : Corner;
    Canvas->Pen()->SetWidth(Width);
    if (BottomColor != clNone) {
        Canvas->Pen()->SetColor(BottomColor);
        Line(Canvas, R, T + r, R, B - r);
        Line(Canvas, L + r, B, R - r, B);
        Canvas->Arc(R + 1, B + 1, R - D, B - D, R - r, B, R, B - r - 1);
        Canvas->Arc(L, B + 1, L + D + 1, B - D - 1, L, B - r, L + r, B);
    }
    if (TopColor != clNone) {
        Canvas->Pen()->SetColor(TopColor);
        Line(Canvas, L + r, T, R - r, T);
        Line(Canvas, L, T + r, L, B - r);
        Canvas->Arc(L, T, L + D + 1, T + D + 1, L + r, T, L, T + r);
        Canvas->Arc(R + 1, T, R - D - 1, T + D + 1, R, T + r, R - r - 1, T);
        Canvas->Arc(L, B + 1, L + D + 1, B - D - 1, L, B - r, L, B - r / 3);
    }
    if (BottomColor != clNone) {
        Canvas->Pen()->SetColor(BottomColor);
        Canvas->Arc(R + 1, T, R - D - 1, T + D + 1, R, T + r, R, T + r / 3);
    }
}

void GetScreenImage(int X, int Y, TBitmap* Bitmap) {
    const int w = Bitmap->Width(), h = Bitmap->Height();
    {
        // The screen's own DC: a display DC made for the call would ask the
        // system about the screen each time.
        const TWindowDC screen(nullptr);
        const TMemoryDC memory(screen.Get());
        const TGdiObject<HBITMAP> copy(CreateCompatibleBitmap(screen.Get(), w, h));
        const TSelectedObject selected(memory.Get(), copy.Get());
        BitBlt(memory.Get(), 0, 0, w, h, screen.Get(), X, Y, SRCCOPY);
        StretchBlt(Bitmap->Canvas()->Handle(), 0, 0, w, h, memory.Get(), 0, 0, w, h, SRCCOPY);
    }
    Bitmap->Changed();
}
