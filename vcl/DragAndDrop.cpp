// The drag and dock operations of controls.
#include "vcl/DragAndDrop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "vcl/Boundary.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/HiddenWindow.h"

const TEnumInfo& EnumInfoOf(TDragMode) {
    static const TEnumInfo info{"TDragMode", {"dmManual", "dmAutomatic"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TDragKind) {
    static const TEnumInfo info{"TDragKind", {"dkDrag", "dkDock"}};
    return info;
}

const TEnumInfo& EnumInfoOf(TDragState) {
    static const TEnumInfo info{"TDragState", {"dsDragEnter", "dsDragLeave", "dsDragMove"}};
    return info;
}

const TClassInfo TDragObject::ClassInfo{"TDragObject", &TObject::ClassInfo};
const TClassInfo TDragDockObject::ClassInfo{"TDragDockObject", &TDragObject::ClassInfo};

// ---------------------------------------------------------------------------
// Floating controls
// ---------------------------------------------------------------------------

// The small tool window a control floats in after a dock drag away from
// its parent, and that parent, which it docks back to. Owned by the
// control, so that it goes with it.
class TDockFloat : public TForm {
public:
    TDockFloat(TControl* Control, TWinControl* Host) : TForm(Control), control_(Control), host_(Host) {
        SetBorderStyle(bsToolWindow);
        floats().push_back(this);
    }
    ~TDockFloat() override {
        auto& all = floats();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    TWinControl* Host() const { return host_; }

    // The window control floats in, or null.
    static TDockFloat* Of(const TControl* Control) {
        for (TDockFloat* f : floats())
            if (f->control_ == Control) return f;
        return nullptr;
    }

    // Control, docked in host or floating already, floats with its top left
    // corner at the screen point.
    static void Float(TControl* Control, TWinControl* Host, const TPoint& TopLeft) {
        TDockFloat* window = Of(Control);
        if (!window) {
            window = new TDockFloat(Control, Host);
            window->SetClientWidth(Control->Width());
            window->SetClientHeight(Control->Height());
            Control->SetParent(window);
            Control->SetBounds(0, 0, Control->Width(), Control->Height());
        }
        // The window's frame lies around the control.
        window->HandleNeeded();
        const TPoint client = window->ClientOrigin();
        window->SetBounds(TopLeft.X - (client.X - window->Left()), TopLeft.Y - (client.Y - window->Top()),
                          window->Width(), window->Height());
        window->Show();
    }

    // Puts the control back in its host and frees the window.
    void Dock() {
        control_->SetParent(host_);
        Release();
    }

private:
    static std::vector<TDockFloat*>& floats() {
        static std::vector<TDockFloat*> all;
        return all;
    }

    TControl* control_;
    TWinControl* host_;
};

// ---------------------------------------------------------------------------
// One drag at a time
// ---------------------------------------------------------------------------

// The drag under way: the mouse is captured by a hidden window of its own,
// whose messages move the drag; Esc, typed anywhere in the thread, ends it
// without a target, and so does the capture going elsewhere.
class TDragOperation : public TObject {
public:
    TDragOperation(TControl* Source, bool Dock, bool Immediately, int Threshold)
        : source_(Source), sourceAlive_(Source), dock_(Dock), threshold_(Threshold) {
        POINT p;
        GetCursorPos(&p);
        start_ = p;
        grab_ = Source->ScreenToClient(start_);
        capture_ = AllocateHWnd(TWndMethod::Of<&TDragOperation::CaptureProc>(this));
        keyHook_ = SetWindowsHookExA(WH_GETMESSAGE, &TDragOperation::KeyHook, nullptr, GetCurrentThreadId());
        SetCapture(capture_);
        current = this;
        immediately_ = Immediately;
    }
    ~TDragOperation() {
        current = nullptr;
        if (keyHook_) UnhookWindowsHookEx(keyHook_);
        HWND capture = capture_;
        capture_ = nullptr;
        if (GetCapture() == capture) ReleaseCapture();
        DeallocateHWnd(capture);
    }
    TDragOperation(const TDragOperation&) = delete;
    TDragOperation& operator=(const TDragOperation&) = delete;

    TControl* Source() const { return source_; }

    bool Finished() const { return finishing_; }
    // Once started, the operation frees itself when the drag ends.
    void OwnItself() { ownsItself_ = true; }

    // OnStartDrag or OnStartDock, and with Immediately the drag itself.
    void Start() {
        StartObject();
        if (immediately_ && !finishing_) Begin();
    }

    // Ends the drag: on the target that accepts it when Drop, else on none.
    // Frees the operation.
    void Finish(bool Drop) {
        if (finishing_) return;
        finishing_ = true;
        const std::unique_ptr<TDragOperation> self(ownsItself_ ? this : nullptr);
        ReleaseCapture();
        TControl* target = TargetAlive() ? target_ : nullptr;
        const bool dropped = Drop && started_ && target && accepted_;
        const TPoint at = target ? target->ScreenToClient(pos_) : TPoint();
        if (target && !dropped && sourceAlive_.Alive()) Over(target, dsDragLeave);
        if (dock_ && started_ && Drop && sourceAlive_.Alive()) {
            EndDock();
            return;
        }
        // A start handler may end the drag before there is a drag object.
        if (object_) object_->SetDropped(dropped);
        if (dropped) {
            object_->SetDragTarget(target);
            target->DragDrop(source_, at.X, at.Y);
        }
        if (!sourceAlive_.Alive()) return;
        if (dropped && !TargetAlive()) target = nullptr;
        source_->DoEndDrag(dropped ? target : nullptr, dropped ? at.X : 0, dropped ? at.Y : 0);
    }

    static TDragOperation* current;

private:
    void StartObject() {
        if (dock_) {
            TDragDockObject* dockObject = nullptr;
            source_->DoStartDock(dockObject);
            object_ = dockObject;
        } else {
            TDragObject* dragObject = nullptr;
            source_->DoStartDrag(dragObject);
            object_ = dragObject;
        }
        if (!object_) {
            ownObject_ = dock_ ? std::make_unique<TDragDockObject>() : std::make_unique<TDragObject>();
            object_ = ownObject_.get();
        }
        object_->SetControl(source_);
        object_->SetDragPos(start_);
    }

    void Begin() {
        started_ = true;
        MoveTo(start_);
    }

    // The control under the point that a drag may go to: not the dragged
    // control itself, nor one inside it.
    TControl* TargetAt(const TPoint& Pos) const {
        TControl* c = FindDragTarget(Pos, false);
        for (TControl* p = c; p; p = p->Parent())
            if (p == source_) return nullptr;
        return c;
    }

    // Asks target whether it takes the drag at the current point.
    bool Over(TControl* Target, TDragState State) {
        const TPoint at = Target->ScreenToClient(pos_);
        bool accept = false;
        Target->DragOver(source_, at.X, at.Y, State, accept);
        return accept;
    }

    void MoveTo(const TPoint& Pos) {
        // A source freed while it was dragged ends the drag.
        if (!sourceAlive_.Alive()) {
            Finish(false);
            return;
        }
        pos_ = Pos;
        object_->SetDragPos(Pos);
        if (!started_) {
            const int threshold = threshold_ >= 0 ? threshold_ : GetSystemMetrics(SM_CXDRAG);
            if (std::abs(Pos.X - start_.X) < threshold && std::abs(Pos.Y - start_.Y) < threshold) return;
            started_ = true;
        }
        if (dock_) {
            SetCursor(SystemCursor(crSizeAll));
            return;
        }
        TControl* target = TargetAt(Pos);
        TControl* previous = TargetAlive() ? target_ : nullptr;
        if (target != previous) {
            if (previous) Over(previous, dsDragLeave);
            target_ = target;
            targetAlive_.reset();
            if (target) targetAlive_.emplace(target);
            object_->SetDragTarget(target);
            accepted_ = target && Over(target, dsDragEnter);
            if (!sourceAlive_.Alive()) {
                Finish(false);
                return;
            }
        }
        if (target && TargetAlive()) accepted_ = Over(target, dsDragMove);
        if (!sourceAlive_.Alive()) {
            Finish(false);
            return;
        }
        SetCursor(SystemCursor(accepted_ ? source_->DragCursor() : crNoDrop));
    }

    // A dock drag dropped: back on the parent it came from it docks there,
    // anywhere else it floats in a tool window of its own.
    void EndDock() {
        TControl* control = source_;
        TDockFloat* floating = TDockFloat::Of(control);
        TWinControl* host = floating ? floating->Host() : control->Parent();
        const TPoint topLeft(pos_.X - grab_.X, pos_.Y - grab_.Y);
        TControl* target = nullptr;
        TPoint at;
        const TPoint onHost = host ? host->ScreenToClient(pos_) : TPoint(-1, -1);
        const TRect client = host ? host->ClientRect() : TRect();
        if (host && host->HandleAllocated() && onHost.X >= 0 && onHost.Y >= 0 && onHost.X < client.Right &&
            onHost.Y < client.Bottom) {
            const TPoint local = host->ScreenToClient(topLeft);
            if (floating) floating->Dock();
            control->SetBounds(local.X, local.Y, control->Width(), control->Height());
            target = host;
            at = host->ScreenToClient(pos_);
        } else {
            TDockFloat::Float(control, host, topLeft);
        }
        object_->SetDropped(target != nullptr);
        object_->SetDragTarget(target);
        if (sourceAlive_.Alive()) control->DoEndDock(target, at.X, at.Y);
    }

    void CaptureProc(TMessage& Message) {
        // The window's last messages come while the operation is going.
        if (!capture_) return;
        switch (Message.Msg) {
            case WM_MOUSEMOVE: {
                POINT p;
                GetCursorPos(&p);
                MoveTo(p);
                return;
            }
            case WM_LBUTTONUP: {
                POINT p;
                GetCursorPos(&p);
                if (started_) MoveTo(p);
                Finish(true);
                return;
            }
            case WM_RBUTTONDOWN:
            case WM_CAPTURECHANGED:
                if (capture_) Finish(false);
                return;
        }
        DefaultHandling(capture_, Message);
    }

    static LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam) {
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_KEYDOWN &&
            msg->wParam == VK_ESCAPE && current) {
            msg->message = WM_NULL;
            CallGuarded([] { current->Finish(false); });
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    TControl* source_;
    TControlGuard sourceAlive_;
    bool dock_;
    int threshold_;
    TPoint start_;
    TPoint grab_;
    TPoint pos_;
    bool immediately_ = false;
    bool ownsItself_ = false;
    bool started_ = false;
    bool finishing_ = false;
    TDragObject* object_ = nullptr;
    std::unique_ptr<TDragObject> ownObject_;
    bool TargetAlive() const { return targetAlive_ && targetAlive_->Alive(); }

    TControl* target_ = nullptr;
    std::optional<TControlGuard> targetAlive_;
    bool accepted_ = false;
    HWND capture_ = nullptr;
    HHOOK keyHook_ = nullptr;
};

TDragOperation* TDragOperation::current = nullptr;

// ---------------------------------------------------------------------------
// The control's drag
// ---------------------------------------------------------------------------

void TControl::BeginDrag(bool Immediately, int Threshold) {
    if (TDragOperation::current) return;
    auto operation = std::make_unique<TDragOperation>(this, dragKind_ == dkDock, Immediately, Threshold);
    operation->Start();
    // A drag that a start handler already ended goes here.
    if (!operation->Finished()) operation.release()->OwnItself();
}

void TControl::EndDrag(bool Drop) {
    if (TDragOperation::current && TDragOperation::current->Source() == this)
        TDragOperation::current->Finish(Drop);
}

bool TControl::Dragging() const {
    return TDragOperation::current && !TDragOperation::current->Finished() &&
           TDragOperation::current->Source() == this;
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
    if (OnStartDrag.Assigned()) OnStartDrag(this, DragObject);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without a handler a control takes nothing.
    Accept = OnDragOver.Assigned();
    if (Accept) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop.Assigned()) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag.Assigned()) OnEndDrag(this, Target, X, Y);
}

void TControl::DoStartDock(TDragDockObject*& DragObject) {
    if (OnStartDock.Assigned()) OnStartDock(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, int X, int Y) {
    if (OnEndDock.Assigned()) OnEndDock(this, Target, X, Y);
}
