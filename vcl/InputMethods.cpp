// The input-method mode and name of windowed controls.
#include "vcl/InputMethods.h"

#include <imm.h>

#include <vector>

#include "vcl/Controls.h"

// The names are listed in the enum's declaration order, so a name's position equals its TImeMode
// value; a new enumerator needs its name at the same place.
const TEnumInfo& EnumInfoOf(TImeMode) {
    static const TEnumInfo info{"TImeMode",
                                {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha",
                                 "imHira", "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"}};
    return info;
}

namespace {

// The conversion mode of each mode that asks for one.
struct ModeConversion {
    TImeMode Mode;
    DWORD Conversion;
};
// Modes without an entry (imDisable, imClose, imOpen, imDontCare) set no conversion mode;
// ApplyInputMethod only opens or closes the input method for them.
const ModeConversion conversions[] = {
    {imSAlpha, IME_CMODE_ALPHANUMERIC},
    {imAlpha, IME_CMODE_ALPHANUMERIC | IME_CMODE_FULLSHAPE},
    {imHira, IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE},
    {imSKata, IME_CMODE_NATIVE | IME_CMODE_KATAKANA},
    {imKata, IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE},
    {imChinese, IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE},
    {imSHanguel, IME_CMODE_NATIVE},
    {imHanguel, IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE},
};

// The installed keyboard layout whose input method is called name, or null.
HKL LayoutNamed(const AnsiString& name) {
    // The first call, with a count of zero, only returns how many layouts are installed; the
    // second fills the vector, and the loop stops at what that call reports.
    const int count = GetKeyboardLayoutList(0, nullptr);
    if (count <= 0) return nullptr;
    std::vector<HKL> layouts(static_cast<size_t>(count));
    const int got = GetKeyboardLayoutList(count, layouts.data());
    for (int i = 0; i < got; ++i) {
        // The buffer starts zeroed and one byte less than its size is offered, so the description
        // always stays terminated; a layout for which no description is returned is skipped.
        char description[256] = {};
        if (ImmGetDescriptionA(layouts[static_cast<size_t>(i)], description, sizeof description - 1) > 0 &&
            SameText(description, name))
            return layouts[static_cast<size_t>(i)];
    }
    return nullptr;
}

}  // namespace

// Does nothing until the window has a handle. The named layout is activated first, then the mode:
// imDisable closes the input method and detaches the window from any context; every other mode
// restores the default context and, unless imDontCare, opens or closes it and sets the table's
// conversion mode.
void TWinControl::ApplyInputMethod() {
    if (!HandleAllocated()) return;
    HWND wnd = Handle();
    if (!imeName_.empty())
        if (HKL layout = LayoutNamed(imeName_)) ActivateKeyboardLayout(layout, 0);
    if (imeMode_ == imDisable) {
        if (HIMC context = ImmGetContext(wnd)) {
            ImmSetOpenStatus(context, FALSE);
            ImmReleaseContext(wnd, context);
        }
        // With no context associated, the input method cannot open in this window at all.
        ImmAssociateContextEx(wnd, nullptr, 0);
        return;
    }
    // A window that was detached before gets the thread's context back.
    ImmAssociateContextEx(wnd, nullptr, IACE_DEFAULT);
    if (imeMode_ == imDontCare) return;
    HIMC context = ImmGetContext(wnd);
    if (!context) return;
    if (imeMode_ == imClose) {
        ImmSetOpenStatus(context, FALSE);
    } else {
        ImmSetOpenStatus(context, TRUE);
        for (const ModeConversion& c : conversions) {
            if (c.Mode != imeMode_) continue;
            // The current sentence mode is read and passed back unchanged, so only the conversion
            // mode changes; if the read fails, nothing is set.
            DWORD conversion = 0, sentence = 0;
            if (ImmGetConversionStatus(context, &conversion, &sentence))
                ImmSetConversionStatus(context, c.Conversion, sentence);
        }
    }
    ImmReleaseContext(wnd, context);
}
