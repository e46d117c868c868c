// The drag and dock operations of controls.
#include "vcl/DragAndDrop.h"

#include "vcl/Controls.h"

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
