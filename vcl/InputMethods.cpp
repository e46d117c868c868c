// The input-method mode and name of windowed controls.
#include "vcl/InputMethods.h"

const TEnumInfo& EnumInfoOf(TImeMode) {
    static const TEnumInfo info{"TImeMode",
                                {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha",
                                 "imHira", "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"}};
    return info;
}
