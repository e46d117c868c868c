// Dialogs: the system's colour picker (ChooseColorA of comdlg32) as a
// component.
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

enum TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
const TEnumInfo& EnumInfoOf(TColorDialogOption);
using TColorDialogOptions = Set<TColorDialogOption>;

class TColorDialog : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TColorDialog(TComponent* AOwner);
    ~TColorDialog() override;

    // The colour shown first, and the one picked.
    TColor Color() const { return color_; }
    void SetColor(TColor Value) { color_ = Value; }
    // The sixteen custom colours as lines "ColorA=RRGGBB"... "ColorP=..."
    // (hexadecimal, blue in the high byte as in a TColor); missing or
    // unreadable lines are white.
    TStrings* CustomColors() const { return customColors_.get(); }
    void SetCustomColors(TStrings* Value) { customColors_->Assign(Value); }
    TColorDialogOptions Options() const { return options_; }
    void SetOptions(TColorDialogOptions Value) { options_ = Value; }

    // Shows the dialog over the active window; true when a colour was
    // picked (Color and CustomColors then hold the choice).
    bool Execute();

private:
    static void Publish(TClassInfo& info);

    TColor color_ = clBlack;
    std::unique_ptr<TStrings> customColors_;
    TColorDialogOptions options_;
};
