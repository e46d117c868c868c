#include "controls/RegionForm.h"

#include <cstring>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "vcl/Forms.h"

const TClassInfo TepRegionType::ClassInfo{"TepRegionType", &TPersistent::ClassInfo};
const TClassInfo TepRegionForm::ClassInfo{"TepRegionForm", &TGraphicControl::ClassInfo, VirtualCreate<TepRegionForm>,
                                          &TepRegionForm::Publish};

namespace {

const bool registered = [] {
    RegisterClass(&TepRegionForm::ClassInfo);
    return true;
}();

bool Designing(const TComponent* component) {
    return component && component->ComponentState().Contains(csDesigning);
}

// A copy of rgn moved by (dx, dy); null for no region.
HRGN MovedCopy(HRGN rgn, int dx, int dy) {
    if (!rgn) return nullptr;
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    if (!copy) return nullptr;
    CombineRgn(copy, rgn, nullptr, RGN_COPY);
    OffsetRgn(copy, dx, dy);
    return copy;
}

void FillRegion(HDC dc, HRGN rgn, TColor color) {
    if (!rgn) return;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    FillRgn(dc, rgn, brush);
    DeleteObject(brush);
}

void OutlineRegion(HDC dc, HRGN rgn, TColor color) {
    if (!rgn) return;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    FrameRgn(dc, rgn, brush, 1, 1);
    DeleteObject(brush);
}

void DeleteRegion(HRGN& rgn) {
    if (rgn) DeleteObject(rgn);
    rgn = nullptr;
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
    const TFBitmap pixels(Mask->Handle());
    const int w = pixels.PixelWidth, h = pixels.PixelHeight;
    HRGN region = CreateRectRgn(0, 0, w, h);
    auto white = [&](int x, int y) {
        const uint8_t* p = pixels.RowTable[y] + 3 * x;
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    for (int x = 0; x < w; ++x) {
        int y = 0;
        while (y < h) {
            if (!white(x, y)) {
                ++y;
                continue;
            }
            const int start = y;
            while (y < h && white(x, y)) ++y;
            HRGN run = CreateRectRgn(x, start, x + 1, y);
            CombineRgn(region, region, run, RGN_DIFF);
            DeleteObject(run);
        }
    }
    return region;
}

TepRegionForm::TepRegionForm(TComponent* AOwner)
    : TGraphicControl(AOwner), mask_(nullptr), picture_(nullptr), windowRegion_(nullptr) {
    TWinControl* owner = OwnerControl();
    if (!owner) throw EInvalidCast("Invalid class typecast");
    SetAlign(alClient);
    windowRegion_ = new TepRegionType(this);
    SetColor(clBtnFace);
    mask_ = new TBitmap;
    picture_ = new TPicture;
    if (!Designing(this) && !Designing(AOwner)) {
        hook_ = new TRegionHook(this);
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
    DeleteDrawingRegions();
    if (windowRegion_ && windowRegion_->RegionHandle && !regionHanded_) DeleteObject(windowRegion_->RegionHandle);
    delete picture_;
    delete mask_;
    delete windowRegion_;
}

TWinControl* TepRegionForm::OwnerControl() const { return dynamic_cast<TWinControl*>(Owner()); }

void TepRegionForm::Unhook() {
    const bool alive = IsWindow(hookedWindow_) != FALSE;
    const bool onTop = alive && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hookedWindow_, GWLP_WNDPROC)) == HookProc;
    if (onTop) SetWindowLongPtrA(hookedWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldWindowProc));
    if (onTop || !alive) {
        delete hook_;
        FreeObjectInstance(HookProc);
    } else {
        hook_->Form = nullptr;  // still in the window's chain: it passes messages on from now
    }
    hook_ = nullptr;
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
    const int32_t size = CreateRgnFromBmp(mask_, data);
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

void TepRegionForm::DeleteDrawingRegions() {
    DeleteRegion(frameRegion_);
    DeleteRegion(highlightRegion_);
    DeleteRegion(shadowRegion_);
    DeleteRegion(clientRegion_);
}

void TepRegionForm::NewRegion(int Count, const void* Data) {
    // A block GDI would read past counts as no region.
    if (!IsValidRegionData(Data, Count)) return;
    // Read once and copied: GDI's cost of reading a block grows steeply with
    // its rectangle count.
    HRGN window = ExtCreateRegion(nullptr, static_cast<DWORD>(Count), static_cast<const RGNDATA*>(Data));
    RECT box;
    if (window && GetRgnBox(window, &box) == NULLREGION) {
        // No rectangle holds a pixel (none at all, or all empty or inverted):
        // as a window region it would leave nothing of the form visible.
        DeleteObject(window);
        return;
    }
    HRGN frame = MovedCopy(window, -Left(), -Top());
    HRGN highlight = MovedCopy(window, 1 - Left(), 1 - Top());
    HRGN shadow = MovedCopy(window, -1 - Left(), -1 - Top());
    HRGN client = MovedCopy(window, -Left(), TitleHeight - Top());
    bool handed = false;
    if (!Designing(this) && window) {
        SetWindowRgn(OwnerControl()->Handle(), window, TRUE);
        handed = true;
    }
    DeleteDrawingRegions();
    frameRegion_ = frame;
    highlightRegion_ = highlight;
    shadowRegion_ = shadow;
    clientRegion_ = client;
    // A region the window took over is the window's to delete.
    if (windowRegion_->RegionHandle && !regionHanded_) DeleteObject(windowRegion_->RegionHandle);
    windowRegion_->RegionHandle = window;
    regionHanded_ = handed;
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
    if (!regionHanded_ || !windowRegion_->RegionHandle) {
        WriteRegionData(Stream, windowRegion_->RegionHandle);
        return;
    }
    // The handle handed over is the window's now (the system may already
    // have replaced it): read the window's own copy.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(OwnerControl()->Handle(), copy) != ERROR;
    WriteRegionData(Stream, has ? copy : nullptr);
    DeleteObject(copy);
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
    TBitmap face;
    face.SetSize(Width(), Height());
    TCanvas* fc = face.Canvas();
    fc->Brush()->SetColor(clBtnFace);
    fc->Rectangle(0, 0, Width(), Height());
    HDC dc = fc->Handle();
    if (showTitle_) {
        FillRegion(dc, frameRegion_, Application->Active() ? clActiveCaption : clInactiveCaption);
        FillRegion(dc, clientRegion_, clBtnFace);
    } else {
        FillRegion(dc, frameRegion_, clBtnFace);
    }
    if (showBevel_) {
        OutlineRegion(dc, highlightRegion_, clBtnHighlight);
        OutlineRegion(dc, shadowRegion_, clBtnShadow);
    }
    OutlineRegion(dc, frameRegion_, clBlack);
    face.Changed();
    canvas->Draw(0, 0, &face);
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
