// InputMethods: the input-method mode a windowed control asks for when it
// takes the focus (TImeMode) and the keyboard layout named by its ImeName.
#pragma once

#include <windows.h>

#include "vcl/TypInfo.h"

enum TImeMode {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel
};
const TEnumInfo& EnumInfoOf(TImeMode);

using TImeName = AnsiString;
