// Window skinning. TepRegionForm, dropped on a form, makes it a
// skinned, region-shaped, borderless and draggable window:
//  - the window region comes from the binary form-stream property "Region"
//    (an int32 byte count, then a Win32 region data block), built at design
//    time from the black pixels of Mask; at run time no mask is scanned;
//  - the skin Picture is painted over the form, or, without one, a plain
//    face inside the region with an optional title band and bevel;
//  - the owner form's window procedure is hooked to swallow background
//    erasing (the skin covers it) and to repaint the title on activation;
//  - dragging the component moves the form.
// A region handed to the window with SetWindowRgn belongs to the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"

// The region of a mask's NON-WHITE pixels (the convention of the region-
// shaped controls): every pixel that is not pure white, scanned as
// BitmapHelpers' mask scanner scans black ones. Null for an empty mask; the
// caller owns the region.
HRGN CreateRgnFromNonWhite(TBitmap* Mask);

class TRegionHook;

// One region handle and the control it belongs to.
class TepRegionType : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepRegionType(TControl* AControl) : Control(AControl) {}

    HRGN RegionHandle = nullptr;
    TControl* Control;
};

class TepRegionForm : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    // AOwner must be a windowed control (EInvalidCast otherwise); unless
    // designing, its window procedure is hooked.
    explicit TepRegionForm(TComponent* AOwner);
    ~TepRegionForm() override;

    bool Draggable = true;
    TBitmap* Mask() const { return mask_.get(); }
    // Copies Value and, from its black pixels, gives the owner a region and
    // the mask's client size.
    void SetMask(TBitmap* Value);
    TPicture* Picture() const { return picture_.get(); }
    // Copies Value; a picture switches the title and the bevel off.
    void SetPicture(TPicture* Value);
    bool ShowTitle() const { return showTitle_; }
    void SetShowTitle(bool Value);
    bool ShowBevel() const { return showBevel_; }
    void SetShowBevel(bool Value);
    int TitleHeight = 17;

    // Makes the window region and the four drawing regions from Count bytes
    // of region data. A block whose rectangles hold no pixel changes nothing.
    void NewRegion(int Count, const void* Data);
    TepRegionType* WindowRegion() const { return windowRegion_.get(); }
    HRGN FrameRegion() const { return frameRegion_.Get(); }
    HRGN HighlightRegion() const { return highlightRegion_.Get(); }
    HRGN ShadowRegion() const { return shadowRegion_.Get(); }
    HRGN ClientRegion() const { return clientRegion_.Get(); }

    // Only forms take the component: anything else raises "Drop the
    // RegionForm on a FORM!". A form becomes borderless and unscaled.
    void SetParent(TWinControl* AParent) override;

    // The drag in progress.
    bool Dragging = false;
    int DragX = 0;
    int DragY = 0;

    // The owner window's previous procedure and the hook in its place.
    WNDPROC OldWindowProc = nullptr;
    WNDPROC HookProc = nullptr;

protected:
    void DefineProperties(TFiler* Filer) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The "Region" value: validated before use; a bad or empty block leaves
    // the form without a region.
    virtual void ReadData(TStream* Stream);
    virtual void WriteData(TStream* Stream);
    // The owner window's procedure while hooked.
    void WndProc1(TMessage& Message);

private:
    friend class TRegionHook;
    static void Publish(TClassInfo& info);
    TWinControl* OwnerControl() const;
    // Ends the hook: the window's procedure is restored when the hook is on
    // top of its chain; otherwise the hook stays as a plain pass-through.
    void Unhook();
    // Whether the window holds windowRegion_'s handle.
    bool RegionHanded() const { return windowRegion_->RegionHandle && !keptRegion_; }

    std::unique_ptr<TBitmap> mask_;
    std::unique_ptr<TPicture> picture_;
    bool showTitle_ = true;
    bool showBevel_ = false;
    std::unique_ptr<TepRegionType> windowRegion_;
    // windowRegion_'s handle while no window holds it. One handed to the
    // window with SetWindowRgn is the window's and is never held here.
    TGdiObject<HRGN> keptRegion_;
    TGdiObject<HRGN> frameRegion_;
    TGdiObject<HRGN> highlightRegion_;
    TGdiObject<HRGN> shadowRegion_;
    TGdiObject<HRGN> clientRegion_;
    HWND hookedWindow_ = nullptr;
    std::unique_ptr<TRegionHook> hook_;
};
