// DragAndDrop: the types of the controls' drag and dock operations: the
// drag mode and kind, the drag states a target hears, the drag objects and
// the events of the source and the target.
#pragma once

#include "vcl/Graphics.h"
#include "vcl/TypInfo.h"

class TControl;

// dmAutomatic starts a drag when the left button goes down on the control.
enum TDragMode { dmManual, dmAutomatic };
const TEnumInfo& EnumInfoOf(TDragMode);

// dkDock makes a drag a dock drag: the control itself moves.
enum TDragKind { dkDrag, dkDock };
const TEnumInfo& EnumInfoOf(TDragKind);

// What a target hears while a drag passes over it.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
const TEnumInfo& EnumInfoOf(TDragState);

// The object of one drag: what it drags, where it is and who may take it.
class TDragObject : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    ~TDragObject() override = default;

    // The control the drag started from.
    TControl* Control() const { return control_; }
    void SetControl(TControl* Value) { control_ = Value; }
    // The current target (null while over none) and the mouse position.
    TControl* DragTarget() const { return dragTarget_; }
    void SetDragTarget(TControl* Value) { dragTarget_ = Value; }
    TPoint DragPos() const { return dragPos_; }
    void SetDragPos(const TPoint& Value) { dragPos_ = Value; }
    // Whether the drag ended on a target that accepted it.
    bool Dropped() const { return dropped_; }
    void SetDropped(bool Value) { dropped_ = Value; }

private:
    TControl* control_ = nullptr;
    TControl* dragTarget_ = nullptr;
    TPoint dragPos_;
    bool dropped_ = false;
};

// The object of a dock drag.
class TDragDockObject : public TDragObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // Where the control would go, in screen coordinates.
    TRect DockRect() const { return dockRect_; }
    void SetDockRect(const TRect& Value) { dockRect_ = Value; }

private:
    TRect dockRect_;
};

using TDragOverEvent =
    Closure<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = Closure<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = Closure<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = Closure<void(TObject* Sender, TDragObject*& DragObject)>;
using TStartDockEvent = Closure<void(TObject* Sender, TDragDockObject*& DragObject)>;
