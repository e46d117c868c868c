// The colour dialog (see Dialogs.h).
#include "vcl/Dialogs.h"

#include <commdlg.h>

#include "vcl/HandleOwners.h"

const TClassInfo TColorDialog::ClassInfo{"TColorDialog", &TComponent::ClassInfo, VirtualCreate<TColorDialog>,
                                         &TColorDialog::Publish};

namespace {

const TClassRegistration registration{&TColorDialog::ClassInfo};

const TEnumInfo colorDialogOptionInfo{
    "TColorDialogOption", {"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"}};

const int kCustomColorCount = 16;

// Index 0 gives "ColorA" and index 15 gives "ColorP", one letter per custom colour slot.
AnsiString customColorName(int index) { return AnsiString("Color") + static_cast<char>('A' + index); }

// comdlg32 is loaded the first time a colour is picked, not at every start
// of a program that may never pick one; it stays until the program ends.
// False, as for a cancelled dialog, when it cannot be loaded.
BOOL chooseColor(CHOOSECOLORA* cc) {
    using ChooseColorFn = BOOL(WINAPI*)(CHOOSECOLORA*);
    // Both statics are set once, on the first call. A failed load leaves function null, so every
    // later call returns FALSE without retrying.
    static const TLibraryHandle library{LoadLibraryA("comdlg32.dll")};
    static const auto function = library ? reinterpret_cast<ChooseColorFn>(reinterpret_cast<void*>(
                                               GetProcAddress(library.Get(), "ChooseColorA")))
                                         : nullptr;
    return function ? function(cc) : FALSE;
}

}  // namespace

const TEnumInfo& EnumInfoOf(TColorDialogOption) { return colorDialogOptionInfo; }

TColorDialog::TColorDialog(TComponent* AOwner)
    : TComponent(AOwner), customColors_(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
    COLORREF custom[kCustomColorCount];
    for (int i = 0; i < kCustomColorCount; ++i) {
        // Values returns the text after "ColorA=" and the like, or empty when the line is missing.
        AnsiString value = customColors_->Values(customColorName(i));
        int color = 0;
        // The "$" prefix makes TryStrToInt read hexadecimal, so "FF0000" becomes 0xFF0000, which
        // is blue because blue is the high byte. An empty value or unreadable text gives white.
        custom[i] = TryStrToInt("$" + value, color) && !value.empty() ? static_cast<COLORREF>(color)
                                                                      : RGB(255, 255, 255);
    }
    // The flags follow the order of TColorDialogOption, so option i maps to flags[i]. The loop
    // below relies on exactly five options.
    static const DWORD flags[] = {CC_FULLOPEN, CC_PREVENTFULLOPEN, CC_SHOWHELP, CC_SOLIDCOLOR, CC_ANYCOLOR};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = GetActiveWindow();
    cc.rgbResult = static_cast<COLORREF>(ColorToRGB(color_));
    cc.lpCustColors = custom;
    // CC_RGBINIT makes the dialog open on rgbResult, the current Color.
    cc.Flags = CC_RGBINIT;
    for (int i = 0; i < 5; ++i)
        if (options_.Contains(static_cast<TColorDialogOption>(i))) cc.Flags |= flags[i];
    // Color and CustomColors stay unchanged when the dialog is cancelled or comdlg32 could not be
    // loaded.
    if (!chooseColor(&cc)) return false;
    color_ = static_cast<TColor>(cc.rgbResult);
    customColors_->BeginUpdate();
    customColors_->Clear();
    for (int i = 0; i < kCustomColorCount; ++i)
        customColors_->Add(customColorName(i) + "=" + IntToHex(static_cast<int>(custom[i]), 6));
    customColors_->EndUpdate();
    return true;
}

void TColorDialog::Publish(TClassInfo& info) {
    TPublisher<TColorDialog> p(info);
    // The default matches the field's initial clBlack.
    p.Prop<&TColorDialog::Color, &TColorDialog::SetColor>("Color").Type("TColor").Default(clBlack);
    p.Prop<&TColorDialog::CustomColors, &TColorDialog::SetCustomColors>("CustomColors");
    p.Prop<&TColorDialog::Options, &TColorDialog::SetOptions>("Options");
}
