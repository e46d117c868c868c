// Window skinning: the region-shaped, draggable window (see RegionForm.h).
#include "controls/RegionForm.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "vcl/Forms.h"

const TClassInfo TepRegionType::ClassInfo{"TepRegionType", &TPersistent::ClassInfo};
const TClassInfo TepRegionForm::ClassInfo{"TepRegionForm", &TGraphicControl::ClassInfo,
                                          VirtualCreate<TepRegionForm>, &TepRegionForm::Publish};

namespace {

const TClassRegistration registration{&TepRegionForm::ClassInfo};

bool Designing(const TComponent* component) {
    return component && component->ComponentState().Contains(csDesigning);
}

// A copy of rgn moved by (dx, dy); none for no region.
TGdiObject<HRGN> MovedCopy(HRGN rgn, int dx, int dy) {
    if (!rgn) return {};
    TGdiObject<HRGN> copy(CreateRectRgn(0, 0, 0, 0));
    if (!copy) return {};
    CombineRgn(copy.Get(), rgn, nullptr, RGN_COPY);
    OffsetRgn(copy.Get(), dx, dy);
    return copy;
}

void FillRegion(HDC dc, HRGN rgn, TColor color) {
    if (!rgn) return;
    const TGdiObject<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
    FillRgn(dc, rgn, brush.Get());
}

void OutlineRegion(HDC dc, HRGN rgn, TColor color) {
    if (!rgn) return;
    const TGdiObject<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
    FrameRgn(dc, rgn, brush.Get(), 1, 1);
}

}  // namespace

// The object behind HookProc. It hands the window's messages to its
// component; a component freed while another hook sits above this one in
// the window's chain leaves it behind as a plain pass-through, which goes
// with the window.
class TRegionHook : public TObject {
public:
    explicit TRegionHook(TepRegionForm* form) : Form(form) {
        Proc = MakeObjectInstance(TWndMethod::Of<&TRegionHook::WndProc>(this));
    }

    void WndProc(TMessage& Message) {
        if (Form) {
            Form->WndProc1(Message);
            return;
        }
        Message.Result = CallWindowProcA(Old, Window, Message.Msg, Message.WParam, Message.LParam);
        if (Message.Msg == WM_NCDESTROY) {
            WNDPROC proc = Proc;
            delete this;
            FreeObjectInstance(proc);
        }
    }

    TepRegionForm* Form;
    HWND Window = nullptr;
    WNDPROC Old = nullptr;
    WNDPROC Proc = nullptr;
};

HRGN CreateRgnFromNonWhite(TBitmap* Mask) {
    if (!Mask || Mask->Empty()) return nullptr;
    std::vector<uint8_t> data;
    {
        const TFBitmap pixels(Mask->Handle());
        ScanRegionData(
            pixels.PixelWidth, pixels.PixelHeight,
            [&](int x, int y) {
                const uint8_t* p = pixels.RowTable[y] + 3 * x;
                return !(p[0] == 255 && p[1] == 255 && p[2] == 255);
            },
            data);
    }
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                           reinterpret_cast<const RGNDATA*>(data.data()));
}

TepRegionForm::TepRegionForm(TComponent* AOwner)
    : TGraphicControl(AOwner),
      mask_(std::make_unique<TBitmap>()),
      picture_(std::make_unique<TPicture>()),
      windowRegion_(std::make_unique<TepRegionType>(this)) {
    TWinControl* owner = OwnerControl();
    if (!owner) throw EInvalidCast("Invalid class typecast");
    SetAlign(alClient);
    SetColor(clBtnFace);
    if (!Designing(this) && !Designing(AOwner)) {
        hook_ = std::make_unique<TRegionHook>(this);
        HookProc = hook_->Proc;
        hookedWindow_ = owner->Handle();
        OldWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hookedWindow_, GWLP_WNDPROC));
        hook_->Window = hookedWindow_;
        hook_->Old = OldWindowProc;
        SetWindowLongPtrA(hookedWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HookProc));
    }
}

TepRegionForm::~TepRegionForm() {
    // Freed while the owner window lives: the window must not call into a
    // freed component.
    if (hookedWindow_) Unhook();
}

TWinControl* TepRegionForm::OwnerControl() const { return dynamic_cast<TWinControl*>(Owner()); }

void TepRegionForm::Unhook() {
    const bool alive = IsWindow(hookedWindow_) != FALSE;
    const bool onTop =
        alive && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hookedWindow_, GWLP_WNDPROC)) == HookProc;
    if (onTop) SetWindowLongPtrA(hookedWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldWindowProc));
    if (onTop || !alive) {
        hook_.reset();
        FreeObjectInstance(HookProc);
    } else {
        // Still in the window's chain: from now on it passes messages on and
        // frees itself with the window.
        hook_.release()->Form = nullptr;
    }
    HookProc = nullptr;
    hookedWindow_ = nullptr;
}

void TepRegionForm::WndProc1(TMessage& Message) {
    HWND window = hookedWindow_;
    WNDPROC old = OldWindowProc;
    switch (Message.Msg) {
        case WM_DESTROY:
            Unhook();
            break;
        case WM_ACTIVATE:  // the title colour follows the activation
            if (showBevel_ || showTitle_) OwnerControl()->Invalidate();
            break;
        case WM_ERASEBKGND:  // the skin covers the whole form
            Message.Result = 0;
            return;
    }
    Message.Result = CallWindowProcA(old, window, Message.Msg, Message.WParam, Message.LParam);
}

void TepRegionForm::SetMask(TBitmap* Value) {
    mask_->Assign(Value);
    std::vector<uint8_t> data;
    const int32_t size = CreateRgnFromBmp(mask_.get(), data);
    if (size <= 0) return;
    TWinControl* owner = OwnerControl();
    owner->SetClientWidth(mask_->Width());
    owner->SetClientHeight(mask_->Height());
    NewRegion(size, data.data());
}

void TepRegionForm::SetPicture(TPicture* Value) {
    if (Value)
        picture_->Assign(Value);
    else
        picture_->SetGraphic(nullptr);
    if (Value) {
        showTitle_ = false;
        showBevel_ = false;
    }
    OwnerControl()->Invalidate();
}

void TepRegionForm::SetShowTitle(bool Value) {
    if (Value == showTitle_) return;
    showTitle_ = Value;
    OwnerControl()->Invalidate();
}

void TepRegionForm::SetShowBevel(bool Value) {
    if (Value == showBevel_) return;
    showBevel_ = Value;
    OwnerControl()->Invalidate();
}

void TepRegionForm::NewRegion(int Count, const void* Data) {
    // A block GDI would read past counts as no region.
    if (!IsValidRegionData(Data, Count)) return;
    // Read once and copied: GDI's cost of reading a block grows steeply with
    // its rectangle count.
    TGdiObject<HRGN> window(
        ExtCreateRegion(nullptr, static_cast<DWORD>(Count), static_cast<const RGNDATA*>(Data)));
    RECT box;
    // No rectangle holds a pixel (none at all, or all empty or inverted): as
    // a window region it would leave nothing of the form visible.
    if (window && GetRgnBox(window.Get(), &box) == NULLREGION) return;
    TGdiObject<HRGN> frame = MovedCopy(window.Get(), -Left(), -Top());
    TGdiObject<HRGN> highlight = MovedCopy(window.Get(), 1 - Left(), 1 - Top());
    TGdiObject<HRGN> shadow = MovedCopy(window.Get(), -1 - Left(), -1 - Top());
    TGdiObject<HRGN> client = MovedCopy(window.Get(), -Left(), TitleHeight - Top());
    HRGN handle = window.Get();
    // Handed over, the region is the window's to delete: its owner lets go
    // of it first.
    if (!Designing(this) && window) SetWindowRgn(OwnerControl()->Handle(), window.Release(), TRUE);
    frameRegion_ = std::move(frame);
    highlightRegion_ = std::move(highlight);
    shadowRegion_ = std::move(shadow);
    clientRegion_ = std::move(client);
    // The previous region goes with keptRegion_ unless the window holds it.
    keptRegion_ = std::move(window);
    windowRegion_->RegionHandle = handle;
}

void TepRegionForm::ReadData(TStream* Stream) {
    int32_t count = 0;
    if (Stream->Read(&count, sizeof(count)) != sizeof(count) || count <= 0) return;
    if (count > Stream->Size() - Stream->Position()) return;  // claims more than the block holds
    std::vector<uint8_t> block(static_cast<size_t>(count));
    Stream->ReadBuffer(block.data(), count);
    NewRegion(count, block.data());
}

void TepRegionForm::WriteData(TStream* Stream) {
    if (!RegionHanded()) {
        WriteRegionData(Stream, windowRegion_->RegionHandle);
        return;
    }
    // The handle handed over is the window's now (the system may already
    // have replaced it): read the window's own copy.
    const TGdiObject<HRGN> copy(CreateRectRgn(0, 0, 0, 0));
    const bool has = GetWindowRgn(OwnerControl()->Handle(), copy.Get()) != ERROR;
    WriteRegionData(Stream, has ? copy.Get() : nullptr);
}

void TepRegionForm::DefineProperties(TFiler* Filer) {
    TGraphicControl::DefineProperties(Filer);
    Filer->DefineBinaryProperty("Region", TStreamProc::Of<&TepRegionForm::ReadData>(this),
                                TStreamProc::Of<&TepRegionForm::WriteData>(this), true);
}

void TepRegionForm::SetParent(TWinControl* AParent) {
    TGraphicControl::SetParent(AParent);
    struct TAtOrigin {
        TepRegionForm* self;
        ~TAtOrigin() { self->SetBounds(0, 0, self->Width(), self->Height()); }
    } atOrigin{this};
    if (!AParent) return;
    TForm* form = dynamic_cast<TForm*>(AParent);
    if (!form) throw Exception("Drop the RegionForm on a FORM!");
    form->SetBorderStyle(bsNone);
    form->SetScaled(false);
}

void TepRegionForm::Paint() {
    TCanvas* canvas = Canvas();
    if (picture_->Graphic()) {
        if (Designing(this)) {
            canvas->Pen()->SetStyle(psDash);
            canvas->Brush()->SetStyle(bsClear);
            canvas->Rectangle(0, 0, Width(), Height());
        }
        canvas->Draw(0, 0, picture_->Graphic());
        return;
    }
    if (!windowRegion_->RegionHandle) return;
    // Only the part being painted: a window may be far larger than any
    // bitmap the system would make.
    RECT clip;
    if (GetClipBox(canvas->Handle(), &clip) == ERROR) return;
    const TRect area(std::max<int>(clip.left, 0), std::max<int>(clip.top, 0),
                     std::min<int>(clip.right, Width()), std::min<int>(clip.bottom, Height()));
    if (area.Width() <= 0 || area.Height() <= 0) return;
    TBitmap face;
    face.SetSize(area.Width(), area.Height());
    TCanvas* fc = face.Canvas();
    HDC dc = fc->Handle();
    SetWindowOrgEx(dc, area.Left, area.Top, nullptr);
    fc->Brush()->SetColor(clBtnFace);
    fc->Rectangle(0, 0, Width(), Height());
    if (showTitle_) {
        FillRegion(dc, frameRegion_.Get(), Application->Active() ? clActiveCaption : clInactiveCaption);
        FillRegion(dc, clientRegion_.Get(), clBtnFace);
    } else {
        FillRegion(dc, frameRegion_.Get(), clBtnFace);
    }
    if (showBevel_) {
        OutlineRegion(dc, highlightRegion_.Get(), clBtnHighlight);
        OutlineRegion(dc, shadowRegion_.Get(), clBtnShadow);
    }
    OutlineRegion(dc, frameRegion_.Get(), clBlack);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    face.Changed();
    canvas->Draw(area.Left, area.Top, &face);
}

void TepRegionForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Draggable) Dragging = true;
    DragX = X;
    DragY = Y;
}

void TepRegionForm::MouseMove(TShiftState, int X, int Y) {
    if (!Dragging || !Parent()) return;
    TWinControl* form = Parent();
    form->SetBounds(form->Left() + X - DragX, form->Top() + Y - DragY, form->Width(), form->Height());
}

void TepRegionForm::MouseUp(TMouseButton, TShiftState, int, int) { Dragging = false; }

void TepRegionForm::Publish(TClassInfo& info) {
    TControlPublisher<TepRegionForm> p(info);
    p.Align();
    p.Field<&TepRegionForm::Draggable>("Draggable");
    p.Prop<&TepRegionForm::Mask, &TepRegionForm::SetMask>("Mask");
    p.Prop<&TepRegionForm::Picture, &TepRegionForm::SetPicture>("Picture");
    p.Prop<&TepRegionForm::ShowTitle, &TepRegionForm::SetShowTitle>("ShowTitle");
    p.Prop<&TepRegionForm::ShowBevel, &TepRegionForm::SetShowBevel>("ShowBevel");
    p.Field<&TepRegionForm::TitleHeight>("TitleHeight");
    p.Visible();
    p.OnClick();
    p.OnDblClick();
}
