// Skinned hints: TepHint, a component placed on the main form that styles
// the application's hints (colour, font, glyph, wallpaper, frame, a right
// edge fading into the screen) and routes the application's OnShowHint
// through itself; TepHintWindow, the hint window class that draws them.
#pragma once

#include <memory>

#include "controls/MediaLibrary.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

class TepHint : public TComponent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // Outside the designer: makes TepHintWindow the application's hint
    // window class and takes the application's OnShowHint route.
    explicit TepHint(TComponent* AOwner);
    // Gives the route back (clears it) when it is this component's.
    ~TepHint() override;

    // Only the first active hint of the main form styles the hints. Making
    // one active deactivates the main form's others and takes the route.
    bool Active() const { return active_; }
    void SetActive(bool Value);
    TColor Color = 0;
    // Owned; the setters copy.
    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* Value) { font_->Assign(Value); }
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }
    // Referenced, not owned; cleared when the picture holder goes away,
    // whichever form owns it.
    TepBitmap* WallPaper() const { return wallPaper_; }
    void SetWallPaper(TepBitmap* Value);
    bool MergeEffect = false;
    uint8_t MergeWidth = 50;
    bool Frame = false;
    TColor FrameInnerColor = 0;
    TColor FrameOuterColor = 0;
    TShowHintEvent OnShowHint;

    // The application's OnShowHint while this component holds the route:
    // hands the three arguments to OnShowHint.
    void SelfOnShowHint(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void Publish(TClassInfo& info);
    bool Designing() const;
    void TakeRoute();

    TepBitmap* wallPaper_ = nullptr;
    std::unique_ptr<TBitmap> glyph_;
    std::unique_ptr<TFont> font_;
    bool active_ = false;
};

class TepHintWindow : public THintWindow {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TepHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

    // The first active TepHint owned by the main form, in component order;
    // null without a main form.
    static TepHint* FindHintComponent();
    // The hint that styles the hint shown (null before the first and once
    // that component is gone).
    TepHint* HintComponent() const { return hint_; }

    // The text's measured size, plus 4 in width and 1 in height.
    static void CalcTextSize(TCanvas* Canvas, const AnsiString& Text, int& Width, int& Height);
    // The window's size for Text with Hint's glyph and merge strip.
    static void CalcHintSize(TepHint* Hint, TCanvas* Canvas, const AnsiString& Text, int& Width, int& Height);

    // Without an active TepHint on the main form nothing is shown.
    // Otherwise the window takes the hint's font, the size CalcHintSize
    // gives and Rect's top-left corner, and shows without activation (it is
    // not moved to stay on the screen).
    void ActivateHint(const TRect& Rect, const AnsiString& AHint) override;

    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;

private:
    void SetHintComponent(TepHint* Value);
    // The screen under the window with the right edge faded into it.
    void Merge(TBitmap* Image);

    TepHint* hint_ = nullptr;
    // What the screen showed under the window before it appeared.
    std::unique_ptr<TBitmap> screen_;
};
